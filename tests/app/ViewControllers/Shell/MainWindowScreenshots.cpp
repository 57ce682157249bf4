// Pictures of a main window's panes on the shared fixture (5 apps in 2 accounts, 2 years): the rail,
// the tree of views and the App Store dashboard, under a toolbar with the view's title. Light and
// dark at the screen's scale and light at twice the scale (run under xvfb-run, once as it is and once
// with QT_SCALE_FACTOR=2), saved into ORV_SCREENSHOT_DIR as main-window.png, main-window-dark.png and
// main-window-2x.png for review by eye. Nothing is compared pixel by pixel: the test checks that the
// dashboard and the sidebar's parts are there and shown, and that each picture was written.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QToolBar>
#include <functional>
#include <optional>

#include "Services/Storage/DataStore.h"
#include "app/Common/ReplySheetOverWindow.h"
#include "app/Common/WindowPictures.h"
#include "app/Models/AI/AIChat.h"
#include "app/Models/Common/ScrollMemory.h"
#include "app/Models/Common/ToastCenter.h"
#include "app/Models/Reviews/ReviewReplyModel.h"
#include "app/Models/Reviews/ReviewTranslations.h"
#include "app/Models/Reviews/ReviewsFixture.h"
#include "app/Services/Accounts/AccountSetupContext.h"
#include "app/Services/Demo/DemoData.h"
#include "app/ViewControllers/AI/AIChatViewController.h"
#include "app/ViewControllers/Dashboard/DashboardViewController.h"
#include "app/ViewControllers/Reviews/ReviewsViewController.h"
#include "app/ViewControllers/Shell/AppearanceController.h"
#include "app/ViewControllers/Shell/DetailTabViewController.h"
#include "app/ViewControllers/Shell/MainSplitViewController.h"
#include "app/ViewControllers/Shell/MainWindowPicture.h"
#include "app/ViewControllers/Sidebar/SidebarViewController.h"
#include "app/Views/Common/ApplicationStyle.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Reviews/ReviewReplyView.h"
#include "app/Views/Sidebar/SidebarAppRail.h"
#include "app/Views/Sidebar/SidebarOutlineView.h"
#include "platform/KeychainMemoryBackend.h"
#include "support/DataStoreTestSupport.h"
#include "support/TestSupport.h"
#include "support/fixture/FixtureWriter.h"
#include "utils/UserDefaults.h"

namespace {

using orv::Appearance;

TEST(MainWindowScreenshots, LightDarkAndTwice) {
    const QString folder = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    ASSERT_FALSE(folder.isEmpty()) << "ORV_SCREENSHOT_DIR names the folder for the pictures";
    ASSERT_TRUE(QDir().mkpath(folder));
    orv::ApplicationStyle::install();
    orv::SymbolIcons::installThemeFallback();
    orvtest::TempDir data;
    orvfixture::FixtureWriter::write(data.file("Orvenna"),
                                     orvfixture::FixtureWriter::Options::applicationShell());
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();

    for (const auto& [appearance, name] :
         {std::pair{Appearance::light, "main-window"}, std::pair{Appearance::dark, "main-window-dark"}}) {
        if (ratio > 1 && appearance == Appearance::dark) continue;
        QApplication::setPalette(orv::ColorRoles::palette(appearance));
        orvtest::MainWindowPicture picture(data.file("Orvenna"));
        picture.open(QSize(1440, 900), true);
        QMainWindow& window = picture.window;
        orv::MainSplitViewController& content = *picture.content;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        auto* dashboard = window.findChild<orv::DashboardViewController*>();
        ASSERT_TRUE(dashboard);
        EXPECT_TRUE(dashboard->isVisible());
        EXPECT_EQ(content.selectedTabID(), "overview.appStore");
        EXPECT_TRUE(dashboard->currentApp());
        // The first frame shows the app's files being read; the picture shows their figures.
        ASSERT_TRUE(orvtest::waitUntil([&] { return !dashboard->viewState().loading; }));
        orv::SidebarViewController& sidebar = *content.sidebarViewController();
        EXPECT_EQ(sidebar.appRail()->items().size(), 5);
        EXPECT_EQ(sidebar.appRail()->headers().size(), 2);
        EXPECT_TRUE(sidebar.outlineView()->isVisible());
        EXPECT_TRUE(sidebar.appRail()->isVisible());
        // A graph and a comparison in the sidebar (with their date badges) while the dashboard shows.
        const orv::TrackedApp app = *dashboard->currentApp();
        content.detailViewController()->openGraphFromDashboard(
            app, orv::GraphableColumn(orv::MetricKey::impressions), "2025-01-01", "2025-01-31",
            orv::GraphGranularity::week, true);
        orv::ComparisonSnapshot snapshot;
        snapshot.mode = orv::TimelineMode::monthly;
        snapshot.appID = app.id;
        snapshot.appName = app.name;
        snapshot.before.start = "2024-12-01";
        snapshot.before.end = "2024-12-31";
        snapshot.after.start = "2025-01-01";
        snapshot.after.end = "2025-01-31";
        content.detailViewController()->openComparison(app, snapshot, orv::TimelineSection::appStore);
        content.selectTab("overview.appStore", true);
        EXPECT_TRUE(dashboard->isVisible());
        // Let the posted layouts and paints run before the picture.
        QCoreApplication::processEvents();

        orvtest::saveWindowPicture(&window,
                                   ratio > 1 ? QStringLiteral("main-window") : QString::fromLatin1(name),
                                   qRound(1440 * ratio) - 2);
    }
}

// The real panes over a data folder in a window of 1160 by 860 (with the toolbar's title when
// asked), light, on the application style: the pictures' window. `fill` writes the data folder first.
struct PanesWindow : orvtest::MainWindowPicture {
    explicit PanesWindow(const std::function<void(const QString& folder)>& fill, bool withTitle = false)
        : MainWindowPicture(fill) {
        orv::ApplicationStyle::install();
        orv::SymbolIcons::installThemeFallback();
        QApplication::setPalette(orv::ColorRoles::palette(Appearance::light));
        open(QSize(1160, 860), withTitle);
    }

    // Opens the chat panel and narrows it to its minimum width.
    void narrowChat() {
        if (!content->wantsAIPanel()) content->toggleAIPanel();
        orv::AIChatViewController* chat = content->aiChatViewController();
        ASSERT_TRUE(orvtest::waitUntil([&] { return chat->isVisible() && chat->width() > 0; }));
        auto* splitter = window.findChild<QSplitter*>(QStringLiteral("MainSplitView"));
        ASSERT_TRUE(splitter);
        QList<int> sizes = splitter->sizes();
        sizes[1] += sizes[2] - orv::MainSplitViewController::minimumAIWidth;
        sizes[2] = orv::MainSplitViewController::minimumAIWidth;
        splitter->setSizes(sizes);
        ASSERT_TRUE(orvtest::waitUntil(
            [&] { return chat->width() == orv::MainSplitViewController::minimumAIWidth; }));
    }
};

// The demo app in a data folder, as PanesWindow's `fill`.
void installDemoApp(const QString& folder) {
    orv::NotificationCenter center;
    orv::DataStore store(orv::DataStore::Program::application, folder, center);
    orv::DemoData::installDemoApp(store, [](const QString&, const QString&) { return true; });
}

// A new account with a key (and the vendor number, when given) and its one app, which has no data
// yet, as PanesWindow's `fill`.
std::function<void(const QString&)> newAccountApp(const std::optional<QString>& vendorNumber) {
    return [vendorNumber](const QString& folder) {
        orv::NotificationCenter center;
        orv::DataStore store(orv::DataStore::Program::application, folder, center);
        orv::Account account = orvtest::makeAccount("Acme App Co");
        account.vendorNumber = vendorNumber;
        store.addAccount(account);
        store.addApp(orvtest::makeApp("1000001", account.id));
    };
}

// A picture of the real panes beside the chat panel at its narrowest: `name`.png as the window
// opens, then `name`-dark-live.png once the palette turned dark with it open, as Settings' switch
// does it (with -2x forms). The window shows `tab` of the data folder `fill` writes; `prepare` waits
// for (or opens) what the picture shows; `eachLook`, when given, pictures more over the window in
// each look (its suffix: "" or "-dark-live").
struct BesideTheNarrowChat {
    const char* name;
    std::function<void(const QString& folder)> fill;
    const char* tab;
    std::function<void(PanesWindow& panes)> prepare;
    std::function<void(PanesWindow& panes, const QString& look)> eachLook = {};
    bool withTitle = false;
};

// Waits for a widget named `name` to show (`shows` says more of what it must show).
void waitForShown(
    PanesWindow& panes, const char* name,
    const std::function<bool(QWidget*)>& shows = [](QWidget*) { return true; }) {
    ASSERT_TRUE(orvtest::waitUntil([&] {
        auto* widget = panes.window.findChild<QWidget*>(QString::fromLatin1(name));
        return widget && widget->isVisible() && shows(widget);
    })) << name;
}

// The Listing tab's chat: a transcript holding a wide table and a question block.
void openWideTranscript(PanesWindow& panes) {
    const QString word = QStringLiteral("Downloads").repeated(8);
    const QDateTime now = QDateTime::currentDateTime();
    orv::AIChat transcript;
    transcript.id = QUuid::createUuid();
    transcript.title = QStringLiteral("Compare");
    transcript.createdAt = now;
    transcript.updatedAt = now;
    transcript.messages = {
        orv::AIChatMessage{"user",
                           "You could compare the downloads of this month with the same month last year "
                           "and tell me which countries grew the most",
                           now, false},
        orv::AIChatMessage{"assistant",
                           "You could see that downloads rose in most countries, and the rise was "
                           "strongest where the new screenshots went live first.\n\n| Country | Downloads | "
                           "Proceeds | Change | Note |\n|---|---|---|---|---|\n| United States | 1,204 | "
                           "$2,345.67 | +6% | " +
                               word +
                               " |\n| Germany | 388 | $345.00 | +15% | after the price change |\n\n"
                               "```orvenna-question\n{\"question\":\"Look at the countries behind it?\","
                               "\"options\":[{\"label\":\"Yes, by country and by week for the last quarter\","
                               "\"detail\":\"Uses the territory breakdown of the analytics reports.\"},"
                               "{\"label\":\"Not now\"}]}\n```",
                           now, false}};
    panes.content->aiChatViewController()->openChat(transcript);
}

// The reply sheet of a long French review over the window: reply-over-window`look`.png.
void pictureReplyOverWindow(PanesWindow& panes, const QString& look) {
    orvtest::ReplySheetOverWindow reply(&panes.window, 4);
    ASSERT_TRUE(reply.settle());
    orvtest::saveWindowPicture(reply.sheet(), QStringLiteral("reply-over-window") + look);
}

// The demo app's proceeds of six weeks as a graph opened from the Sales tab (its way back, the range
// and the controls in the header, and the tag of the last release, four days before the range ends,
// over the plot's right end).
void openProceedsGraph(PanesWindow& panes) {
    const std::optional<orv::TrackedApp> app = panes.content->currentApp();
    ASSERT_TRUE(app);
    QString release;
    for (const orv::AppEvent& event : app->events)
        if (event.label == QStringLiteral("4.2 — Recipe Scaling")) release = event.date;
    ASSERT_FALSE(release.isEmpty());
    const QDate end = QDate::fromString(release, Qt::ISODate).addDays(4);
    panes.content->detailViewController()->openGraphFromDashboard(
        *app, orv::GraphableColumn(orv::MetricKey::proceeds), end.addDays(-41).toString(Qt::ISODate),
        end.toString(Qt::ISODate), orv::GraphGranularity::day, true);
}

const QList<BesideTheNarrowChat>& besideTheNarrowChat() {
    static const QList<BesideTheNarrowChat> rows{
        // The demo app's Reviews tab, with a failed translation's toast clear of the sort and the
        // filters.
        {"reviews-beside-chat", installDemoApp, "reviews",
         [](PanesWindow& panes) {
             auto* reviews = panes.window.findChild<orv::ReviewsViewController*>();
             ASSERT_TRUE(reviews);
             ASSERT_TRUE(orvtest::waitUntil([&] {
                 return !reviews->model().filteredReviews().isEmpty() &&
                        !reviews->model().isRatingSummaryPending();
             }));
             panes.toasts.show({QStringLiteral("review-translation"), QStringLiteral("Couldn’t translate"),
                                QStringLiteral("The review couldn’t be translated. Try again."), std::nullopt,
                                panes.content->currentApp()->id});
         }},
        // A new account's first instructions on the dashboard: its app without data, the account
        // without a vendor number.
        {"new-account-beside-chat", newAccountApp(std::nullopt), "overview.appStore",
         [](PanesWindow& panes) { waitForShown(panes, "dashboard.salesOffer"); }},
        // The sales import under way on an app without data (a key with a vendor number, nothing
        // imported yet), on the Sales tab.
        {"importing-beside-chat", newAccountApp(QStringLiteral("85012345")), "overview.sales",
         [](PanesWindow& panes) {
             waitForShown(panes, "dashboard.emptyStateText",
                          [](QWidget* label) { return !static_cast<QLabel*>(label)->text().isEmpty(); });
         }},
        {"graph-beside-chat", installDemoApp, "overview.sales", openProceedsGraph},
        // The Listing tab under the toolbar's title, the transcript holding a wide table, and the
        // reply sheet of a French review over the window.
        {"listing-beside-chat",
         [](const QString& folder) {
             orvfixture::FixtureWriter::write(folder, orvfixture::FixtureWriter::Options::applicationShell());
         },
         "listing", openWideTranscript, pictureReplyOverWindow, true},
    };
    return rows;
}

void picture(const BesideTheNarrowChat& row) {
    PanesWindow panes(row.fill, row.withTitle);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panes.window));
    panes.content->selectTab(QString::fromLatin1(row.tab), true);
    ASSERT_NO_FATAL_FAILURE(panes.narrowChat());
    ASSERT_NO_FATAL_FAILURE(row.prepare(panes));
    for (const bool dark : {false, true}) {
        if (dark) orv::AppearanceController::install(Appearance::dark);
        const QString look = dark ? QStringLiteral("-dark-live") : QString();
        orvtest::saveWindowPicture(&panes.window, QString::fromLatin1(row.name) + look);
        if (row.eachLook) ASSERT_NO_FATAL_FAILURE(row.eachLook(panes, look));
    }
}

// Each row's pictures, one window after another; a row that fails leaves the others to go on.
TEST(MainWindowScreenshots, BesideTheNarrowChat) {
    const QString folder = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    ASSERT_FALSE(folder.isEmpty()) << "ORV_SCREENSHOT_DIR names the folder for the pictures";
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const BesideTheNarrowChat& row : besideTheNarrowChat()) {
        SCOPED_TRACE(row.name);
        picture(row);
    }
}

// The reply sheet over the demo's Reviews tab once a suggestion landed (the reply box holds it, with
// the focus), then the question Return on Cancel asks: reply-suggested.png and reply-discard.png,
// light and switched to dark (-dark-live), with -2x forms.
TEST(MainWindowScreenshots, ReplySheetAfterASuggestion) {
    PanesWindow panes(installDemoApp);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panes.window));
    panes.content->selectTab(QStringLiteral("reviews"), true);
    orv::ReviewTranslations translations({"en"});
    const orv::CustomerReview review =
        orvtest::ReviewBuilder("r", 4)
            .title("Timer too quiet")
            .body(QStringLiteral(
                "Lovely app, but the proofing timer is too quiet to hear from the next room."));
    orv::ReviewReplyModel::Environment environment;
    environment.write = [](const QString&, QObject*, orv::ReviewReplyModel::AIDone done) {
        orv::AIOneShot::Outcome outcome;
        outcome.text = QStringLiteral(
            "{\"reply\":\"Thank you for baking with us! A louder timer sound is coming in the next "
            "update.\"}");
        done(outcome);
    };
    for (const bool dark : {false, true}) {
        if (dark) orv::AppearanceController::install(Appearance::dark);
        const QString look = dark ? QStringLiteral("-dark-live") : QString();
        auto* model = new orv::ReviewReplyModel(*panes.content->currentApp(), review, &translations, {}, true,
                                                environment);
        QPointer<orv::ReviewReplyView> sheet = new orv::ReviewReplyView(model, QImage());
        sheet->present(&panes.window, orv::ReviewReplyView::preferredHeight);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        sheet->activateWindow();
        QTest::keyClicks(sheet->editor(), QStringLiteral("thank them, louder timer coming"));
        QTest::mouseClick(sheet->suggestButton(), Qt::LeftButton);
        ASSERT_TRUE(orvtest::waitUntil([&] { return sheet->editor()->hasFocus(); }));
        orvtest::saveWindowPicture(sheet, QStringLiteral("reply-suggested") + look);
        sheet->cancelButton()->setFocus();
        QTest::keyClick(sheet->cancelButton(), Qt::Key_Return);
        QMessageBox* ask = nullptr;
        ASSERT_TRUE(orvtest::waitUntil([&] {
            ask = sheet->findChild<QMessageBox*>(QStringLiteral("reviewReply.discard"));
            return ask && ask->isVisible();
        }));
        orvtest::saveWindowPicture(ask, QStringLiteral("reply-discard") + look);
        ask->reject();
        delete sheet;
    }
}

}  // namespace
