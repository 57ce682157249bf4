// Every text of the main window whole where it has the room: the real window (toolbar, sidebar,
// dashboard sections, territories, a graph and a comparison tab) and the account sheets, on the shared
// fixture and on the demo app, 1160 and 1900 wide. CTest runs it at the screen's scale and again at
// twice the scale. Painted texts report their cuts through TextFit's observer; labels are measured;
// tables must fit their columns' headers and values, and show no horizontal scroll bar while they
// have room to spare.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>

#include "Services/Aggregation/MetricsAggregator.h"
#include "Services/Aggregation/PeriodRow.h"
#include "Services/Storage/DataStore.h"
#include "app/AppDelegate.h"
#include "app/Common/ReplySheetOverWindow.h"
#include "app/Common/ShellWorld.h"
#include "app/MainWindow.h"
#include "app/MainWindowContext.h"
#include "app/Models/AI/AIChat.h"
#include "app/Models/Accounts/AccountSetupTestSupport.h"
#include "app/Models/Common/ScrollMemory.h"
#include "app/Models/Common/ToastCenter.h"
#include "app/Models/Common/UIStateChanges.h"
#include "app/Models/Dashboard/DashboardModel.h"
#include "app/Models/Insights/InsightListHelpers.h"
#include "app/Models/Reviews/ReviewReplyModel.h"
#include "app/Models/Reviews/ReviewTranslations.h"
#include "app/Models/Reviews/ReviewsFixture.h"
#include "app/Models/Sidebar/NavigationDestination.h"
#include "app/Services/Accounts/AccountSetupContext.h"
#include "app/Services/Agent/AgentClient.h"
#include "app/Services/Agent/AgentServiceManager.h"
#include "app/Services/Charts/BreakdownLoader.h"
#include "app/Services/Common/Analytics.h"
#include "app/Services/Dashboard/HistoryDepthCache.h"
#include "app/Services/Demo/DemoData.h"
#include "app/Services/Demo/DemoInsights.h"
#include "app/Services/Shell/LaunchStatusLog.h"
#include "app/ViewControllers/AI/AIChatViewController.h"
#include "app/ViewControllers/Accounts/AddAccountView.h"
#include "app/ViewControllers/Accounts/AppPickerViewController.h"
#include "app/ViewControllers/Insights/InsightsViewController.h"
#include "app/ViewControllers/Listing/ListingViewController.h"
#include "app/ViewControllers/Reviews/ReviewsViewController.h"
#include "app/ViewControllers/Shell/DetailTabViewController.h"
#include "app/ViewControllers/Shell/MainSplitViewController.h"
#include "app/ViewControllers/Sidebar/SidebarViewController.h"
#include "app/ViewControllers/Territories/TerritoriesViewController.h"
#include "app/Views/Common/ElidedLabel.h"
#include "app/Views/Common/SetupSheet.h"
#include "app/Views/Common/TextFit.h"
#include "app/Views/Common/TimelineHeaderView.h"
#include "app/Views/Common/ToastStackView.h"
#include "app/Views/Common/ToastView.h"
#include "app/Views/Common/WrappedText.h"
#include "app/Views/Insights/InsightsGrid.h"
#include "app/Views/Insights/InsightsView.h"
#include "app/Views/Reviews/ReviewReplyView.h"
#include "app/Views/Sidebar/SidebarAppRail.h"
#include "app/Views/Sidebar/SidebarAppRailItem.h"
#include "platform/KeychainMemoryBackend.h"
#include "support/DataStoreTestSupport.h"
#include "support/fixture/FixtureWriter.h"
#include "utils/UserDefaults.h"

namespace orvtest {
namespace {

// Where a widget is, for the failure messages: its class and object names up to the window.
QString pathOf(const QWidget* widget) {
    QStringList parts;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        QString part = QString::fromLatin1(w->metaObject()->className());
        if (!w->objectName().isEmpty()) part += u'#' + w->objectName();
        parts.prepend(part);
        if (w->isWindow()) break;
    }
    return parts.join(u'/');
}

// Whether a widget is on screen: shown and not scrolled or clipped out of its window entirely.
bool onScreen(const QWidget* widget) {
    return widget->isVisible() && !widget->visibleRegion().isEmpty();
}

class TextFit : public ::testing::Test, protected ShellWorld {
protected:
    TextFit() {
        orv::TextFit::setObserver([this](const orv::TextFit::Cut& cut) {
            if (!cut.widget || !onScreen(cut.widget)) return;
            problems << QStringLiteral("%1: \u201c%2\u201d drawn as \u201c%3\u201d in %4 of %5")
                            .arg(pathOf(cut.widget), cut.text, cut.shown)
                            .arg(cut.available, 0, 'f', 1)
                            .arg(cut.needed, 0, 'f', 1);
        });
    }
    ~TextFit() override {
        orv::TextFit::setObserver({});
        close();
    }

    // Paints the window (the observer hears every painted text cut) and measures what is not painted,
    // once what the views load is in and laid out.
    void look(const QString& what) {
        if (!waitUntil([&] { return loadsFinished(); }, 60000))
            ADD_FAILURE() << what.toStdString() << ": the views' loads did not finish";
        drainEvents();
        // A sheet between two pages shows both in part; what counts is where they come to rest.
        for (orv::SetupSheet* sheet : window().findChildren<orv::SetupSheet*>())
            (void)waitUntil([&] { return !sheet->isSliding(); });
        const int before = int(problems.size());
        (void)window().grab();
        checkWidgets(window());
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget != &window() && widget->isVisible() && widget->isWindow()) {
                (void)widget->grab();
                checkWidgets(*widget);
            }
        for (qsizetype i = before; i < problems.size(); ++i)
            problems[i] = what + QStringLiteral(": ") + problems[i];
    }

    void checkWidgets(QWidget& root) {
        for (QLabel* label : root.findChildren<QLabel*>()) {
            checkLabel(*label);
            checkSides(*label, label->text());
        }
        for (orv::WrappedText* text : root.findChildren<orv::WrappedText*>()) checkSides(*text, text->text());
        for (QTableView* table : root.findChildren<QTableView*>()) checkTable(*table);
    }

    // A label that is not an ElidedLabel (which reports itself) shows all of its text in its box.
    void checkLabel(QLabel& label) {
        if (!onScreen(&label) || label.text().isEmpty() || qobject_cast<orv::ElidedLabel*>(&label)) return;
        const QRect box = label.contentsRect();
        if (label.wordWrap()) {
            const int needed = label.heightForWidth(label.width());
            if (needed > label.height() + 1)
                problems << QStringLiteral("%1: \u201c%2\u201d needs %3 high, has %4")
                                .arg(pathOf(&label), label.text())
                                .arg(needed)
                                .arg(label.height());
            return;
        }
        int needed = 0;
        if (label.textFormat() == Qt::RichText ||
            (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()))) {
            QTextDocument document;
            document.setDefaultFont(label.font());
            document.setHtml(label.text());
            document.setDocumentMargin(0);
            needed = int(std::ceil(document.idealWidth() - 0.01));
        } else {
            for (const QString& line : label.text().split(u'\n'))
                needed = std::max(needed, orv::TextFit::width(label.font(), line));
        }
        if (needed > box.width())
            problems << QStringLiteral("%1: \u201c%2\u201d needs %3 wide, has %4")
                            .arg(pathOf(&label), label.text())
                            .arg(needed)
                            .arg(box.width());
    }

    // A text runs under no container's side edge ("You coul" at the window's edge), unless that
    // container scrolls sideways: one whose horizontal scroll bar is turned off does not, however
    // wide its content.
    void checkSides(QWidget& widget, const QString& text) {
        if (!onScreen(&widget) || text.isEmpty()) return;
        for (QWidget* w = widget.parentWidget(); w && !w->isWindow(); w = w->parentWidget())
            if (auto* area = qobject_cast<QAbstractScrollArea*>(w);
                area && area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff &&
                area->horizontalScrollBar()->maximum() > 0)
                return;
        const QRect visible = widget.visibleRegion().boundingRect();
        if (visible.left() > 0 || visible.right() < widget.width() - 1)
            problems << QStringLiteral("%1: \u201c%2\u201d shows %3 to %4 of its %5 wide box")
                            .arg(pathOf(&widget), text.left(40))
                            .arg(visible.left())
                            .arg(visible.right() + 1)
                            .arg(widget.width());
    }

    // Every shown column at least as wide as its header needs; no horizontal scroll bar while the
    // columns leave room unused.
    void checkTable(QTableView& table) {
        if (!onScreen(&table)) return;
        QHeaderView* header = table.horizontalHeader();
        int total = 0;
        for (int logical = 0; logical < header->count(); ++logical) {
            if (header->isSectionHidden(logical)) continue;
            total += header->sectionSize(logical);
            if (auto* timeline = qobject_cast<orv::TimelineHeaderView*>(header)) {
                const int needed = timeline->sectionWidthNeeded(logical);
                if (header->sectionSize(logical) < needed)
                    problems << QStringLiteral("%1: column \u201c%2\u201d is %3 wide, its header needs %4")
                                    .arg(pathOf(&table),
                                         table.model()->headerData(logical, Qt::Horizontal).toString())
                                    .arg(header->sectionSize(logical))
                                    .arg(needed);
            }
        }
        // Plain item tables cut their cells through the style: every shown cell's text must fit.
        // What the columns need at least (their widest cell), to tell a scroll bar that is not needed.
        int neededTotal = 0;
        if (auto* items = qobject_cast<QTableWidget*>(&table)) {
            const int margin =
                2 * (items->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, items) + 1);
            QList<int> widest(items->columnCount(), 0);
            for (int row = 0; row < items->rowCount(); ++row)
                for (int column = 0; column < items->columnCount(); ++column) {
                    const QTableWidgetItem* item = items->item(row, column);
                    if (!item || item->text().isEmpty() || header->isSectionHidden(column)) continue;
                    int needed = orv::TextFit::width(item->font(), item->text()) + margin;
                    if (!item->icon().isNull()) needed += items->iconSize().width() + 4;
                    widest[column] = std::max(widest[column], needed);
                    if (needed > header->sectionSize(column))
                        problems << QStringLiteral("%1: \u201c%2\u201d needs %3 wide, its column has %4")
                                        .arg(pathOf(&table), item->text())
                                        .arg(needed)
                                        .arg(header->sectionSize(column));
                }
            for (int column = 0; column < items->columnCount(); ++column)
                if (!header->isSectionHidden(column))
                    neededTotal += widest[column] > 0 ? widest[column] : header->sectionSize(column);
        }
        if (table.horizontalScrollBar()->isVisible() && neededTotal > 0 &&
            neededTotal <= table.viewport()->width())
            problems << QStringLiteral("%1: a horizontal scroll bar although the columns need %2 of %3")
                            .arg(pathOf(&table))
                            .arg(neededTotal)
                            .arg(table.viewport()->width());
        else if (table.horizontalScrollBar()->isVisible() && total <= table.viewport()->width())
            problems << QStringLiteral("%1: a horizontal scroll bar with %2 of %3 used (length %4, range %5)")
                            .arg(pathOf(&table))
                            .arg(total)
                            .arg(table.viewport()->width())
                            .arg(header->length())
                            .arg(table.horizontalScrollBar()->maximum());
        if (!table.horizontalScrollBar()->isVisible() && total < table.viewport()->width() - 1 &&
            header->count() > 0 && !header->stretchLastSection())
            problems << QStringLiteral("%1: the last column leaves %2 unused")
                            .arg(pathOf(&table))
                            .arg(table.viewport()->width() - total);
    }

    // Every view of the selected app at the window's width: each fixed tab of the table (the dashboard
    // sections among them), a graph and a comparison.
    void walkViews(const QString& at) {
        const std::optional<orv::TrackedApp> app = content().currentApp();
        ASSERT_TRUE(app);
        for (const orv::NavigationDestination::PinnedSection& row :
             orv::NavigationDestination::pinnedSections()) {
            content().selectTab(row.id, true);
            look(at + u' ' + app->name + u' ' + row.id);
        }
        orv::DetailTabViewController& detail = *content().detailViewController();
        detail.openGraphFromDashboard(*app, orv::GraphableColumn(orv::MetricKey::impressions),
                                      lastRowStart(*app), lastDay(*app), orv::GraphGranularity::week, true);
        look(at + u' ' + app->name + QStringLiteral(" graph"));
        // Two runs of weeks with their figures, so the cards show values and change badges.
        const QList<orv::PeriodRow> weeks =
            orv::MetricsAggregator::weeklyRows(store->dailyMetrics(app->id, true), {}, 12, lastDay(*app));
        ASSERT_GE(weeks.size(), 9);
        orv::ComparisonSnapshot snapshot;
        snapshot.mode = orv::TimelineMode::weekly;
        snapshot.appID = app->id;
        snapshot.appName = app->name;
        snapshot.before = *orv::MetricsAggregator::combine(weeks.mid(weeks.size() - 9, 4));
        snapshot.after = *orv::MetricsAggregator::combine(weeks.mid(weeks.size() - 5, 5));
        detail.openComparison(*app, snapshot, orv::TimelineSection::appStore);
        look(at + u' ' + app->name + QStringLiteral(" comparison"));
        content().selectTab(QStringLiteral("overview.appStore"), true);
    }

    QString lastDay(const orv::TrackedApp& app) const {
        const orv::DailyMetricsByDay daily = store->dailyMetrics(app.id, true);
        return daily.empty() ? QStringLiteral("2025-01-31") : daily.rbegin()->first;
    }
    QString lastRowStart(const orv::TrackedApp& app) const { return shiftDays(lastDay(app), -90); }
    static QString shiftDays(const QString& day, int days) {
        return QDate::fromString(day, Qt::ISODate).addDays(days).toString(Qt::ISODate);
    }

    void walkWindow(const QString& data, bool everyApp) {
        for (const int width : {1160, 1900}) {
            // As the user would size it (a size set from code is guarded against shrinking).
            window().setGeometry(QRect(0, 0, width, 900));
            drainEvents();
            const QString at = QStringLiteral("%1 %2 px").arg(data).arg(width);
            walkViews(at);
            if (!everyApp) continue;
            for (const orv::TrackedApp& app : store->storedApps()) {
                content().selectApp(app.id);
                look(at + u' ' + app.name);
            }
        }
    }

    // Opens the chat panel and narrows it to its minimum width; what was painted on the way is a
    // passage, not a state, and is forgotten.
    void openChatAtItsNarrowest() {
        if (!content().wantsAIPanel()) content().toggleAIPanel();
        orv::AIChatViewController* chat = content().aiChatViewController();
        ASSERT_TRUE(waitUntil([&] { return chat->isVisible() && chat->width() > 0; }));
        auto* splitter = window().findChild<QSplitter*>(QStringLiteral("MainSplitView"));
        ASSERT_TRUE(splitter);
        QList<int> sizes = splitter->sizes();
        ASSERT_EQ(sizes.size(), 3);
        sizes[1] += sizes[2] - orv::MainSplitViewController::minimumAIWidth;
        sizes[2] = orv::MainSplitViewController::minimumAIWidth;
        splitter->setSizes(sizes);
        ASSERT_TRUE(waitUntil([&] { return chat->width() == orv::MainSplitViewController::minimumAIWidth; }));
        drainEvents();
        problems.clear();
    }

    // A saved chat of the shown app, made `now`, without messages.
    orv::AIChat chatAboutTheShownApp(const QString& title, const QDateTime& now) {
        orv::AIChat chat;
        chat.id = QUuid::createUuid();
        chat.appID = content().currentApp() ? content().currentApp()->id : QString();
        chat.title = title;
        chat.createdAt = now;
        chat.updatedAt = now;
        return chat;
    }

    void installDemoApp() {
        orv::NotificationCenter installCenter;
        orv::DataStore installer(orv::DataStore::Program::application, data.file("Orvenna"), installCenter);
        ShellWorld::installDemoApp(installer);
    }

    void expectNoProblems() {
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
        problems.clear();
    }

    QStringList problems;
};

TEST_F(TextFit, TheFixtureWindowShowsEveryTextWhole) {
    orvfixture::FixtureWriter::write(data.file("Orvenna"),
                                     orvfixture::FixtureWriter::Options::applicationShell());
    open(data.file("Orvenna"));
    walkWindow(QStringLiteral("fixture"), true);
    expectNoProblems();
}

TEST_F(TextFit, TheDemoWindowShowsEveryTextWhole) {
    installDemoApp();
    open(data.file("Orvenna"));
    walkWindow(QStringLiteral("demo"), false);
    expectNoProblems();
}

// The demo's Insights tab once Clear All has emptied the Reports pill (the filter back at All, the
// cleared cards gone), and two toasts stacked over the window.
TEST_F(TextFit, TheInsightsTabAfterClearAllAndStackedToastsShowEveryTextWhole) {
    installDemoApp();
    open(data.file("Orvenna"));
    for (const int width : {1160, 1900}) {
        window().setGeometry(QRect(0, 0, width, 900));
        drainEvents();
        const QString at = QStringLiteral("demo %1 px").arg(width);
        content().selectTab(QStringLiteral("insights"), true);
        auto* insights = window().findChild<orv::InsightsViewController*>();
        ASSERT_TRUE(insights);
        const orv::Insight::Filter reports(orv::Insight::Category(orv::Insight::Category::reports));
        ASSERT_TRUE(waitUntil([&] { return !insights->model().insights().isEmpty(); }));
        // The first pass clears the Reports cards; the demo keeps them dismissed for the second.
        ASSERT_EQ(insights->model().availableFilters().contains(reports), width == 1160);
        if (width == 1160) {
            insights->model().chooseFilter(reports);
            drainEvents();
            insights->insightsView()->clearAllButton()->click();
            ASSERT_TRUE(insights->alert());
            for (QAbstractButton* button : insights->alert()->buttons())
                if (button->text() == QStringLiteral("Clear")) button->click();
            drainEvents();
            EXPECT_EQ(insights->model().filter(), orv::Insight::Filter(orv::Insight::Filter::Case::all));
            EXPECT_TRUE(
                waitUntil([&] { return insights->insightsView()->grid()->leavingPictures().isEmpty(); }));
        }
        look(at + QStringLiteral(" insights after Clear All under Reports"));

        toasts.show(
            {QStringLiteral("refresh-demo"), QStringLiteral("Couldn\u2019t refresh Levenry"),
             QStringLiteral("The connection to App Store Connect was lost before the reports arrived."),
             orv::Toast::Action{QStringLiteral("Try Again"), [] {}}});
        toasts.show({QStringLiteral("review-translation"), std::nullopt,
                     QStringLiteral("Couldn\u2019t translate the reviews: no AI tool is set up."),
                     std::nullopt});
        auto* stack = window().findChild<orv::ToastStackView*>();
        ASSERT_TRUE(stack);
        EXPECT_TRUE(waitUntil([&] { return !stack->isAnimating(); }));
        look(at + QStringLiteral(" stacked toasts"));
        for (orv::ToastView* card : stack->cards())
            EXPECT_TRUE(stack->rect().contains(card->geometry())) << card->toast().id.toStdString();
        toasts.dismiss(QStringLiteral("refresh-demo"));
        toasts.dismiss(QStringLiteral("review-translation"));
    }
    expectNoProblems();
}

// A new account's first instructions: its app has no data yet and the account no vendor number, so
// the dashboard offers the sales import ("See your downloads and sales from the past year …"), at
// both widths and beside the chat at its narrowest.
TEST_F(TextFit, TheFirstInstructionsOfANewAccountShowEveryTextWhole) {
    const orv::Account account = makeAccount("Acme App Co");
    orv::NotificationCenter setupCenter;
    orv::DataStore setupStore(orv::DataStore::Program::application, data.file("Orvenna"), setupCenter);
    setupStore.addAccount(account);
    setupStore.addApp(makeApp("1000001", account.id));
    orv::KeychainStore keys = orv::KeychainStore::apiKeys(std::make_shared<orv::KeychainMemoryBackend>());
    orv::AccountSetupContext setup(setupStore, keys);
    setup.openURL = [](const QUrl&) {};
    services.setup = &setup;
    open(data.file("Orvenna"));
    const auto offerShown = [&] {
        auto* offer = window().findChild<QWidget*>(QStringLiteral("dashboard.salesOffer"));
        return offer && onScreen(offer);
    };
    for (const int width : {1160, 1900}) {
        window().setGeometry(QRect(0, 0, width, 900));
        drainEvents();
        content().selectTab(QStringLiteral("overview.appStore"), true);
        ASSERT_TRUE(waitUntil(offerShown)) << width;
        look(QStringLiteral("new account %1 px").arg(width));
    }
    openChatAtItsNarrowest();
    ASSERT_TRUE(waitUntil(offerShown));
    look(QStringLiteral("new account beside the chat at its narrowest"));
    expectNoProblems();
}

// Every text the dashboard's empty state gives an app without data, on the App Store and Sales tabs,
// at both widths and beside the chat at its narrowest: the sales import under way (a key with a
// vendor number, nothing imported yet), Apple's reports not switched on, and the first data still to
// come (accounts without an API key are offered no import).
TEST_F(TextFit, TheEmptyDashboardShowsEachOfItsTextsWhole) {
    {
        orv::NotificationCenter setupCenter;
        orv::DataStore setupStore(orv::DataStore::Program::application, data.file("Orvenna"), setupCenter);
        orv::Account importing = makeAccount("Acme App Co");
        importing.vendorNumber = QStringLiteral("85012345");
        setupStore.addAccount(importing);
        setupStore.addApp(makeApp("1000001", importing.id));
        orv::Account keyless = makeAccount("Bower Labs");
        keyless.keyId.clear();
        setupStore.addAccount(keyless);
        setupStore.addApp(makeApp("1000002", keyless.id));
        setupStore.addApp(makeApp("1000003", keyless.id));
        orv::DataStore agentStore(orv::DataStore::Program::agent, data.file("Orvenna"), setupCenter);
        agentStore.syncState().update(QStringLiteral("1000002"), nullptr,
                                      [](orv::AppSyncState& state) { state.reportsNeedSwitchingOn = true; });
    }
    open(data.file("Orvenna"));
    const std::pair<const char*, const char*> apps[] = {
        {"1000001", orv::DashboardModel::importingSalesText},
        {"1000002", orv::DashboardModel::reportsInactiveText},
        {"1000003", orv::DashboardModel::firstDataText},
    };
    const auto textShown = [&](const char* text) {
        auto* label = window().findChild<QLabel*>(QStringLiteral("dashboard.emptyStateText"));
        return label && onScreen(label) && label->text() == QString::fromUtf8(text);
    };
    const auto walk = [&](const QString& at) {
        for (const auto& [appID, text] : apps) {
            content().selectApp(QString::fromLatin1(appID));
            for (const char* tab : {"overview.appStore", "overview.sales"}) {
                content().selectTab(QString::fromLatin1(tab), true);
                ASSERT_TRUE(waitUntil([&] { return textShown(text); })) << appID << ' ' << tab;
                look(QStringLiteral("%1 %2 %3").arg(at, QLatin1String(appID), QLatin1String(tab)));
            }
        }
    };
    for (const int width : {1160, 1900}) {
        window().setGeometry(QRect(0, 0, width, 900));
        drainEvents();
        walk(QStringLiteral("%1 px").arg(width));
    }
    window().setGeometry(QRect(0, 0, 1160, 900));
    drainEvents();
    openChatAtItsNarrowest();
    walk(QStringLiteral("beside the chat at its narrowest"));
    expectNoProblems();
}

// The account sheets over the window: choosing how to add keys, the key page, and the app picker.
TEST_F(TextFit, TheAccountSheetsShowEveryTextWhole) {
    ScriptedASC asc;
    asc.apps({{"1000001", "Levenry Recipes"},
              {"1000002", "Sourdough Timer"},
              {"1000003", "Proofing Lab: a long app name that needs its room"}});
    asc.requests("1000001", {});
    asc.requests("1000002", {});
    asc.requests("1000003", {});
    orv::Account account = makeAccount("Acme App Co");
    account.issuerId = testIssuer;
    {
        orv::NotificationCenter setupCenter;
        orv::DataStore setupStore(orv::DataStore::Program::application, data.file("Orvenna"), setupCenter);
        setupStore.addAccount(account);
    }
    open(data.file("Orvenna"));
    orv::KeychainStore keys = orv::KeychainStore::apiKeys(std::make_shared<orv::KeychainMemoryBackend>());
    keys.set(makeECKeyPEM(), orv::KeychainStore::mainKeyAccount(account.id));
    orv::AccountSetupContext setup(*store, keys);
    setup.openURL = [](const QUrl&) {};
    setup.copyText = [](const QString&) {};
    setup.appsAdded = [](const QStringList&) {};
    for (const int width : {1160, 1900}) {
        // As the user would size it (a size set from code is guarded against shrinking).
        window().setGeometry(QRect(0, 0, width, 900));
        drainEvents();
        const QString at = QStringLiteral("%1 px").arg(width);
        {
            // As File › Add Account… shows it: at the sheet's own size over the window.
            orv::AddAccountView* sheet = orv::AddAccountView::presentSheet(setup, {}, &window());
            ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
            look(at + QStringLiteral(" add account"));
            sheet->showPage(orv::AddAccountView::Page::setup, false);
            sheet->model().loadKey(makeECKeyPEM(), "AuthKey_ABCD123456.p8", false);
            sheet->model().setIssuer(testIssuer);
            look(at + QStringLiteral(" add account keys"));
            sheet->model().setMethod(orv::AddAccountModel::Method::limitedKeys);
            sheet->showPage(orv::AddAccountView::Page::setup, false);
            look(at + QStringLiteral(" add account two keys"));
            delete sheet;
        }
        {
            QPointer<orv::AppPickerViewController> picker =
                orv::AppPickerViewController::present(setup, account, std::nullopt, &window());
            ASSERT_TRUE(waitUntil([&] { return !picker->isLoading(); }, 20000));
            look(at + QStringLiteral(" app picker"));
            delete picker;
        }
    }
    expectNoProblems();
}

// The demo app's Reviews tab beside the chat at its narrowest: the cards, their dates and
// "Translate", and the filters (wrapped under the sort title) stay inside the pane, which never scrolls
// sideways.
TEST_F(TextFit, TheReviewsTabBesideTheNarrowestChatShowsEveryTextWhole) {
    installDemoApp();
    open(data.file("Orvenna"));
    window().setGeometry(QRect(0, 0, 1160, 900));
    drainEvents();
    content().selectTab(QStringLiteral("reviews"), true);
    openChatAtItsNarrowest();
    auto* reviews = window().findChild<orv::ReviewsViewController*>();
    ASSERT_TRUE(reviews);
    ASSERT_TRUE(waitUntil([&] { return !reviews->model().filteredReviews().isEmpty(); }));
    look(QStringLiteral("reviews beside the chat at its narrowest"));
    for (QScrollArea* area : reviews->findChildren<QScrollArea*>()) {
        if (!onScreen(area) || !area->widget()) continue;
        EXPECT_LE(area->widget()->width(), area->viewport()->width()) << pathOf(area).toStdString();
    }
    expectNoProblems();
}

// The chat panel at its narrowest beside the Listing tab, its transcript holding a long question, a
// long answer, an unbroken word and a wide table; then the reply sheet of a review in another
// language over the window.
TEST_F(TextFit, TheChatPanelListingAndReplySheetShowEveryTextWhole) {
    orvfixture::FixtureWriter::write(data.file("Orvenna"),
                                     orvfixture::FixtureWriter::Options::applicationShell());
    open(data.file("Orvenna"));
    window().setGeometry(QRect(0, 0, 1160, 900));
    drainEvents();
    content().selectTab(QStringLiteral("listing"), true);
    openChatAtItsNarrowest();
    orv::AIChatViewController* chat = content().aiChatViewController();

    const QString word = QStringLiteral("Downloads").repeated(12);
    const QDateTime now = QDateTime::currentDateTime();
    orv::AIChat transcript = chatAboutTheShownApp(QStringLiteral("Compare"), now);
    transcript.messages = {
        orv::AIChatMessage{"user",
                           "You could compare the downloads of this month with the same month last year "
                           "and tell me which countries grew the most",
                           now, false},
        orv::AIChatMessage{
            "assistant",
            "You could see that downloads rose in most countries, and the rise was "
            "strongest where the new screenshots went live first.\n\n" +
                word +
                "\n\n| Country | Downloads | Proceeds | Change | Note |\n|---|---|---|---|---|\n"
                "| United States | 1,204 | $2,345.67 | +6% | " +
                word + " |\n| Germany | 388 | $345.00 | +15% | after the price change |\n",
            now, false},
        orv::AIChatMessage{"user", word, now, false}};
    chat->openChat(transcript);
    ASSERT_TRUE(
        waitUntil([&] { return !chat->transcript()->findChildren<QFrame*>("AIChatTable").isEmpty(); }));
    look(QStringLiteral("listing beside the chat at its narrowest"));

    // The reply sheet of a French review, under the POSIX locale, over the window.
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    {
        ReplySheetOverWindow reply(&window(), 5);
        ASSERT_TRUE(reply.settle());
        look(QStringLiteral("reply sheet"));
    }
    QLocale::setDefault(before);
    expectNoProblems();
}

}  // namespace
}  // namespace orvtest

namespace orvtest {
namespace {

// Tab goes round the window's regions, each once a round, in the order the eye reads them: the
// toolbar, the app rail's tiles and its add button, the sidebar's list, the dashboard (its mode
// control, the cards, then the table), the chat panel, back to the toolbar; Shift+Tab goes the other
// way. So it stays once the chat has made its answers and their buttons, long after the window was
// built: they take their places in the chat, in the transcript's order, before its input.
TEST_F(TextFit, TabGoesRoundTheWindowsRegionsInReadingOrder) {
    orvfixture::FixtureWriter::write(data.file("Orvenna"),
                                     orvfixture::FixtureWriter::Options::applicationShell());
    open(data.file("Orvenna"));
    window().setGeometry(QRect(0, 0, 1400, 900));
    content().toggleInspector();
    content().selectTab("overview.appStore", true);
    ASSERT_TRUE(waitUntil([&] { return loadsFinished(); }, 60000));
    drainEvents();
    QApplication::setActiveWindow(&window());
    orv::SidebarAppRail& rail = *content().sidebarViewController()->appRail();
    QWidget& detail = *content().detailViewController();
    orv::AIChatViewController& chat = *content().aiChatViewController();
    const auto regionOf = [&](const QWidget* widget) -> QString {
        if (detail.isAncestorOf(widget)) return "detail";
        if (chat.isAncestorOf(widget)) return "chat";
        if (rail.isAncestorOf(widget)) return "rail";
        if (content().sidebarViewController()->isAncestorOf(widget)) return "sidebar";
        for (const QWidget* w = widget; w; w = w->parentWidget()) {
            if (qobject_cast<const QToolBar*>(w)) return "toolbar";
            if (qobject_cast<const orv::ToastStackView*>(w)) return "toast";
        }
        return QString::fromLatin1(widget->metaObject()->className());
    };
    const QStringList round{"toolbar", "rail", "sidebar", "detail", "chat"};
    const auto walk = [&](const QString& when) {
        for (const bool forward : {true, false}) {
            SCOPED_TRACE((when + (forward ? " Tab" : " Shift+Tab")).toStdString());
            QWidget* modes = detail.findChild<QWidget*>("dashboard.modeControl");
            ASSERT_TRUE(modes);
            QWidget* first = nullptr;
            for (QWidget* w : modes->findChildren<QWidget*>())
                if (w->focusPolicy() & Qt::TabFocus) first = first ? first : w;
            ASSERT_TRUE(first);
            first->setFocus(Qt::TabFocusReason);
            QStringList regions;
            QStringList inDetail;
            QList<QWidget*> inChat;
            QSet<QWidget*> visited;
            for (int i = 0; i < 90; ++i) {
                QWidget* focused = QApplication::focusWidget();
                ASSERT_TRUE(focused);
                visited.insert(focused);
                const QString region = regionOf(focused);
                // A toast (here: the listing read without an agent) floats over the window and comes
                // and goes; its buttons are Tab stops of their own, outside the round of the regions.
                if (region != "toast" && (regions.isEmpty() || regions.last() != region)) regions << region;
                if (region == "detail" && regions.size() == 1) inDetail << focused->metaObject()->className();
                if (region == "chat" && regions.count("chat") == 1 && !inChat.contains(focused))
                    inChat << focused;
                QTest::keyClick(focused, forward ? Qt::Key_Tab : Qt::Key_Backtab);
            }
            QStringList expected;
            const qsizetype start = round.indexOf("detail");
            for (qsizetype i = 0; expected.size() < regions.size(); ++i)
                expected << round.at(((forward ? start + i : start - i) % round.size() + round.size()) %
                                     round.size());
            EXPECT_EQ(regions.join(" > ").toStdString(), expected.join(" > ").toStdString());
            EXPECT_TRUE(visited.contains(rail.addButton()));
            EXPECT_TRUE(visited.contains(rail.items().value(0)));
            if (!forward) continue;
            // The cards come before the table under them.
            const qsizetype card = inDetail.indexOf("orv::HighlightCardView");
            const qsizetype table = inDetail.indexOf("orv::TimelineTableView");
            EXPECT_GE(card, 0) << inDetail.join(", ").toStdString();
            EXPECT_LT(card, table) << inDetail.join(", ").toStdString();
            // The chat's stops as they stand: each answer's copy button before the input, the input last
            // but for its send button.
            QWidget* input = chat.inputField();
            const qsizetype inputAt = inChat.indexOf(input);
            EXPECT_GE(inputAt, inChat.size() - 2);
            for (QWidget* copy : chat.findChildren<QWidget*>(QStringLiteral("AIResponseCopyButton")))
                if (copy->isVisible()) {
                    EXPECT_TRUE(visited.contains(copy));
                    EXPECT_LT(inChat.indexOf(copy), inputAt);
                }
        }
    };
    walk(QStringLiteral("as built"));

    // Two answers made now, each with its copy button.
    const QDateTime now = QDateTime::currentDateTime();
    orv::AIChat transcript = chatAboutTheShownApp(QStringLiteral("Downloads"), now);
    transcript.messages = {
        orv::AIChatMessage{"user", "How did downloads do?", now, false},
        orv::AIChatMessage{"assistant", "Downloads are **up 15%** on the month.", now, false},
        orv::AIChatMessage{"user", "And proceeds?", now, false},
        orv::AIChatMessage{"assistant", "Proceeds rose *a little*.", now, false}};
    chat.openChat(transcript);
    ASSERT_TRUE(waitUntil(
        [&] { return chat.findChildren<QWidget*>(QStringLiteral("AIResponseCopyButton")).size() == 2; }));
    drainEvents();
    walk(QStringLiteral("after the chat's answers"));
}

}  // namespace
}  // namespace orvtest
