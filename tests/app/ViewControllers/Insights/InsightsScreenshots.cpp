// Pictures of the Insights tab and a report window on the shared fixture, whose first app has a card
// of every body, a report offer, three reports, the help cards and a failed sync (its error card):
// the tab in light and dark at the screen's scale and light at twice the scale (run under xvfb-run,
// once as it is and once with QT_SCALE_FACTOR=2), a narrow tab with compact cards, and the weekly
// report's window, saved into ORV_SCREENSHOT_DIR as insights-light.png, insights-dark.png,
// insights-2x.png, insights-compact.png, report.png (and their -2x forms) for review by eye.
// Nothing is compared pixel by pixel: the test checks that the cards and the report's pictures are
// there and that each picture was written.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QToolBar>

#include "Services/Storage/DataStore.h"
#include "app/Common/WindowPictures.h"
#include "app/Models/Common/ScrollMemory.h"
#include "app/Models/Common/ToastCenter.h"
#include "app/Models/Common/UIStateChanges.h"
#include "app/Models/Insights/ErrorCardRules.h"
#include "app/Models/Insights/InsightListHelpers.h"
#include "app/Services/Demo/DemoData.h"
#include "app/Services/Demo/DemoInsights.h"
#include "app/Services/Insights/ErrorInsightsStore.h"
#include "app/ViewControllers/Insights/InsightsViewController.h"
#include "app/ViewControllers/Reports/ReportWindowController.h"
#include "app/ViewControllers/Shell/DetailTabViewController.h"
#include "app/ViewControllers/Shell/MainSplitViewController.h"
#include "app/ViewControllers/Shell/MainWindowPicture.h"
#include "app/Views/Common/ApplicationStyle.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/MarkdownPageView.h"
#include "app/Views/Common/SecondaryWindow.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Insights/InsightCardView.h"
#include "app/Views/Insights/InsightsGrid.h"
#include "app/Views/Insights/InsightsView.h"
#include "support/TestSupport.h"
#include "support/fixture/FixtureWriter.h"
#include "utils/UserDefaults.h"

namespace {

using orv::Appearance;

QString folder() {
    return qEnvironmentVariable("ORV_SCREENSHOT_DIR");
}

void save(QWidget* widget, const QString& name) {
    orvtest::saveWindowPicture(widget, name, 300);
}

// Copies a folder and everything in it.
bool copyFolder(const QString& from, const QString& to) {
    if (!QDir().mkpath(to)) return false;
    const QDir source(from);
    for (const QFileInfo& entry :
         source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = to + u'/' + entry.fileName();
        if (entry.isDir() ? !copyFolder(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

class InsightsScreenshots : public ::testing::Test {
protected:
    // The fixture takes most of a run to write: it is written once, and each test works on a copy
    // (the tests add the demo app to theirs).
    static void SetUpTestSuite() {
        original = new orvtest::TempDir;
        originalWritten = orvfixture::FixtureWriter::write(
            original->file("Orvenna"), orvfixture::FixtureWriter::Options::applicationShell());
    }
    static void TearDownTestSuite() {
        delete original;
        original = nullptr;
    }

    void SetUp() override {
        ASSERT_FALSE(folder().isEmpty()) << "ORV_SCREENSHOT_DIR names the folder for the pictures";
        ASSERT_TRUE(QDir().mkpath(folder()));
        orv::ApplicationStyle::install();
        orv::SymbolIcons::installThemeFallback();
        ASSERT_TRUE(original);
        ASSERT_TRUE(copyFolder(original->file("Orvenna"), data.file("Orvenna")));
        written = originalWritten;
        ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    }

    static inline orvtest::TempDir* original = nullptr;
    static inline orvfixture::FixtureWriter::Written originalWritten;
    orvtest::TempDir data;
    orvfixture::FixtureWriter::Written written;
    qreal ratio = 1;
};

TEST_F(InsightsScreenshots, TheTabInLightAndDark) {
    for (const auto& [appearance, name] :
         {std::pair{Appearance::light, "insights-light"}, std::pair{Appearance::dark, "insights-dark"}}) {
        if (ratio > 1 && appearance == Appearance::dark) continue;
        QApplication::setPalette(orv::ColorRoles::palette(appearance));
        orvtest::MainWindowPicture picture(data.file("Orvenna"));
        orv::DataStore& store = *picture.store;
        orv::ErrorInsightsStore errorCards(store, picture.center, {});
        orv::ErrorCardRules::Sources sources;
        sources.store = &store;
        sources.agent = [] {
            return orv::ErrorCardRules::AgentState{orv::ErrorCardRules::AgentState::Kind::connected, {}};
        };
        sources.now = [] { return QDateTime(QDate(2025, 3, 2), QTime(9, 0), Qt::UTC); };
        orv::ErrorCardRules rules(sources);
        errorCards.setRules(
            {[&](orv::ErrorInsightsStore& s) { rules.evaluateAgent(s); },
             [&](orv::ErrorInsightsStore& s, const orv::TrackedApp& app) { rules.evaluate(app, s); },
             [&](orv::ErrorInsightsStore& s) { rules.evaluateReports(s); }});
        errorCards.start();
        orv::InsightListHelpers::Sources listSources;
        listSources.errorCards = [&](const QString& appID) { return errorCards.insights(appID); };
        orv::UIStateChanges uiState;
        orv::InsightListHelpers lists(store, uiState, picture.defaults, listSources);
        const auto closing = qScopeGuard([&] { picture.close(); });
        picture.services.insights = &lists;
        picture.services.errorCards = &errorCards;
        picture.open(QSize(1440, 1000), true);
        QMainWindow& window = picture.window;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        orv::MainSplitViewController& content = *picture.content;
        content.selectTab("insights", true);
        // The cards that arrive with the error cards fade in with the list's easing.
        QTest::qWait(600);

        orv::InsightsViewController* tab = content.detailViewController()->insights();
        ASSERT_TRUE(tab->isVisible());
        ASSERT_TRUE(tab->currentApp());
        const QList<orv::Insight> shown = tab->model().shownInsights();
        EXPECT_GE(shown.size(), 20);
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const orv::Insight& i) {
            return i.kind() == orv::Insight::Kind::reportOffer;
        }));
        // Errors first, then the notices (help cards and the offer).
        EXPECT_TRUE(shown.first().isError());
        EXPECT_EQ(shown.first().title, "Analytics refresh failed");
        EXPECT_EQ(tab->insightsView()->grid()->columnCount(), 3);
        save(&window, QString::fromLatin1(ratio > 1 ? "insights" : name));

        // Further down the grid, where the charts and bodies are.
        QScrollBar* bar = tab->insightsView()->scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum() / 3);
        QTest::qWait(100);
        save(&window, QString::fromLatin1(name) + QStringLiteral("-charts"));
        bar->setValue(2 * bar->maximum() / 3);
        QTest::qWait(100);
        save(&window, QString::fromLatin1(name) + QStringLiteral("-bodies"));

        if (appearance == Appearance::light) {
            window.resize(1000, 760);
            QTest::qWait(100);
            EXPECT_TRUE(tab->insightsView()->grid()->metrics().isCompact);
            bar->setValue(0);
            QTest::qWait(100);
            save(&window, QStringLiteral("insights-compact"));

            // The demo app: its error cards stay out of All, so with no insight of its own the
            // tab shows the empty state.
            window.resize(1440, 1000);
            orv::DemoData::installDemoApp(store, [](const QString&, const QString&) { return false; });
            ASSERT_TRUE(content.selectApp(QString(orv::DemoData::appID)));
            content.selectTab("insights", true);
            QTest::qWait(600);
            ASSERT_TRUE(tab->model().isDemo());
            EXPECT_TRUE(tab->insightsView()->showsEmptyState());
            // The message wraps onto its two lines, none of them cut.
            const QLabel* message = tab->insightsView()->emptyMessage();
            EXPECT_EQ(message->width(), 380);
            EXPECT_GE(message->height(), 2 * message->fontMetrics().lineSpacing());
            save(&window, QStringLiteral("insights-demo"));
        }
    }
}

TEST_F(InsightsScreenshots, TheWeeklyReport) {
    QApplication::setPalette(orv::ColorRoles::palette(Appearance::light));
    orv::NotificationCenter center;
    orv::DataStore store(orv::DataStore::Program::application, data.file("Orvenna"), center);
    orvtest::TempDir settings;
    qsw::UserDefaults defaults(settings.file("app.defaults.json"));
    orv::ReportWindowController::Environment environment;
    environment.reports = &store.reports();
    environment.defaults = &defaults;
    environment.appIcon = [](const orv::TrackedApp&) {
        return QImage(QStringLiteral(":/icons/Orvenna.svg"));
    };
    orv::ReportWindowController::setEnvironment(environment);
    const orv::TrackedApp app = written.apps.first();
    for (const orv::Insight& insight : store.storedInsights().insights(app.id)) {
        if (insight.kind() != orv::Insight::Kind::weeklyReport) continue;
        orv::ReportWindowController::show(insight, app);
        orv::ReportWindowController* report = orv::ReportWindowController::controller({app.id, insight.id()});
        ASSERT_TRUE(report);
        report->window()->resize(orv::ReportWindowController::width, 1200);
        report->window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(report->window()));
        QCoreApplication::processEvents();
        // The "At a Glance" picture and two charts.
        EXPECT_EQ(report->textView()->toPlainText().count(QChar(0xFFFC)), 3);
        save(report->window(), QStringLiteral("report"));
        report->window()->close();
        break;  // the newest week's report
    }
}

// The demo app's own insights: the planned year of cards and the sample error cards, as the
// application shows them with today fixed at 2026-12-15, then its weekly report in the report window.
TEST_F(InsightsScreenshots, TheDemoApp) {
    const QDateTime now(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);
    for (const auto& [appearance, name] :
         {std::pair{Appearance::light, "demo-insights"}, std::pair{Appearance::dark, "demo-insights-dark"}}) {
        if (ratio > 1 && appearance == Appearance::dark) continue;
        QApplication::setPalette(orv::ColorRoles::palette(appearance));
        orvtest::MainWindowPicture picture(data.file("Orvenna"));
        orv::DataStore& store = *picture.store;
        qsw::UserDefaults& defaults = picture.defaults;
        orv::DemoData::installDemoApp(
            store, [](const QString&, const QString&) { return false; }, [now] { return now; });
        orv::UIStateChanges uiState;
        orv::DemoInsights demo(uiState, [now] { return now; });
        orv::InsightListHelpers::Sources listSources;
        listSources.demoInsights = [&](const QString& appID) { return demo.insights(appID); };
        listSources.demoSeenThrough = [&](const QString& appID) { return demo.seenThrough(appID); };
        listSources.markDemoSeen = [&](const QString& appID) { return demo.markSeen(appID); };
        listSources.demoReport = [](const orv::ReportPeriod& period) -> std::optional<QString> {
            return orv::DemoData::report(period);
        };
        orv::InsightListHelpers lists(store, uiState, defaults, listSources);
        const auto closing = qScopeGuard([&] { picture.close(); });
        picture.services.insights = &lists;
        picture.services.demoInsights = &demo;
        picture.open(QSize(1440, 1000), true);
        QMainWindow& window = picture.window;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        orv::MainSplitViewController& content = *picture.content;
        ASSERT_TRUE(content.selectApp(QString(orv::DemoData::appID)));
        content.selectTab("insights", true);
        QTest::qWait(600);

        orv::InsightsViewController* tab = content.detailViewController()->insights();
        ASSERT_TRUE(tab->isVisible());
        ASSERT_TRUE(tab->model().isDemo());
        const QList<orv::Insight> shown = tab->model().shownInsights();
        // All holds the planned list; the sample error cards show under Errors.
        const qsizetype planned = 3 + orv::DemoData::plans().size() + 3;
        EXPECT_EQ(shown.size(), planned);
        EXPECT_EQ(lists.visibleInsights(*store.app(QString(orv::DemoData::appID))).size(),
                  planned + orv::DemoInsights::sampleErrorCards(orv::DemoData::utcDay(now), now).size());
        EXPECT_FALSE(tab->insightsView()->showsEmptyState());
        save(&window, QString::fromLatin1(ratio > 1 ? "demo-insights" : name));
        QScrollBar* bar = tab->insightsView()->scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum() / 3);
        QTest::qWait(100);
        save(&window, QString::fromLatin1(name) + QStringLiteral("-charts"));

        if (appearance != Appearance::light) continue;
        orv::ReportWindowController::Environment environment;
        environment.reports = &store.reports();
        environment.defaults = &defaults;
        environment.demoReport = listSources.demoReport;
        orv::ReportWindowController::setEnvironment(environment);
        const auto app = store.app(QString(orv::DemoData::appID));
        ASSERT_TRUE(app);
        for (const orv::Insight& insight : shown) {
            if (insight.kind() != orv::Insight::Kind::weeklyReport) continue;
            EXPECT_EQ(insight.day, "2026-12-13");
            orv::ReportWindowController::show(insight, *app);
            orv::ReportWindowController* report =
                orv::ReportWindowController::controller({app->id, insight.id()});
            ASSERT_TRUE(report);
            report->window()->resize(orv::ReportWindowController::width, 1200);
            report->window()->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(report->window()));
            QCoreApplication::processEvents();
            // The "At a Glance" picture and the report's text.
            EXPECT_GE(report->textView()->toPlainText().count(QChar(0xFFFC)), 1);
            EXPECT_TRUE(report->textView()->toPlainText().contains(QStringLiteral("A quiet, healthy week.")));
            save(report->window(), QStringLiteral("demo-report"));
            report->window()->close();
        }
    }
}

}  // namespace
