// Screenshots of the dashboard and the events editor for review (no pixel comparison): light, dark and
// at twice the scale, each rendered by a child process of this suite so the scale factor applies from
// start-up. They land in build/screenshots/dashboard-light.png, -dark.png, -2x.png, the first frame
// while the app's files are read in dashboard-loading-*.png, and events-editor-light.png, -dark.png,
// -2x.png. The render checks that the dashboard's parts are shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTableWidget>

#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "app/Common/TimelineFixture.h"
#include "app/Models/Common/ScrollMemory.h"
#include "app/Models/Common/ToastCenter.h"
#include "app/ViewControllers/Dashboard/DashboardParts.h"
#include "app/ViewControllers/Dashboard/DashboardReadGate.h"
#include "app/ViewControllers/Dashboard/DashboardViewController.h"
#include "app/ViewControllers/Dashboard/EventsEditorViewController.h"
#include "app/ViewControllers/Dashboard/TimelineTableController.h"
#include "app/Views/Common/ApplicationStyle.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Dashboard/HighlightCardsView.h"
#include "app/Views/Dashboard/SelectionActionPanel.h"
#include "platform/DayMath.h"
#include "support/DataStoreTestSupport.h"
#include "utils/UserDefaults.h"

using namespace orv;
namespace dash = orvtest::dashboard;

namespace {

// These three variables carry the parent test's parameters to its child process. The folder
// variable is also the switch that makes RenderOne run at all.
constexpr const char* kFolderVariable = "ORV_DASHBOARD_SCREENSHOTS";
constexpr const char* kSuffixVariable = "ORV_DASHBOARD_SUFFIX";
constexpr const char* kAppearanceVariable = "ORV_DASHBOARD_APPEARANCE";

QString screenshotFolder() {
    // The macro is a string literal, so it joins the relative part at compile time; cleanPath then
    // folds the ".." away.
    return QDir::cleanPath(QStringLiteral(ORV_BUNDLE_DIR "/../screenshots"));
}

}  // namespace

// Renders one set when run by the test below; skipped otherwise.
TEST(DashboardScreenshots, RenderOne) {
    // GTEST_SKIP returns from the test, so an ordinary run of the suite leaves here before style,
    // palette or files are touched.
    if (!qEnvironmentVariableIsSet(kFolderVariable)) GTEST_SKIP() << "run by WritesLightDarkAndDoubleScale";
    // Anything other than "dark", an unset variable included, renders light.
    const Appearance appearance =
        qEnvironmentVariable(kAppearanceVariable) == "dark" ? Appearance::dark : Appearance::light;
    // Style, palette and the icon fallback are set for the whole process before the first widget
    // is built, so every widget below starts out with them.
    orv::ApplicationStyle::install();
    QApplication::setPalette(ColorRoles::palette(appearance));
    SymbolIcons::installThemeFallback();
    const QString folder = qEnvironmentVariable(kFolderVariable);
    const QString suffix = qEnvironmentVariable(kSuffixVariable);

    orvtest::TempDir data;
    orvtest::TempDir settings;
    NotificationCenter center;
    DataStore store(DataStore::Program::application, data.path(), center);
    Account account = orvtest::makeAccount("Quistral Works");
    account.vendorNumber = "85012345";
    store.addAccount(account);
    // Figures through two days ago, so the newest weeks have data whenever this runs.
    const qint64 last = QDate(1970, 1, 1).daysTo(QDateTime::currentDateTimeUtc().date()) - 2;
    // Counts back from the newest day with figures, not from today: day(0) is two days ago and
    // day(9) is eleven days ago.
    const auto day = [last](qint64 back) { return DayMath::dayString(last - back).toLatin1(); };
    TrackedApp app = orvtest::makeApp("1470000001", account.id);
    app.name = "Tally Counter";
    app.events = {orvtest::timelineEvent(day(75).constData(), "Price to $4.99", EventType::priceChange),
                  orvtest::timelineEvent(day(33).constData(), "Spring sale", EventType::campaign),
                  orvtest::timelineEvent(day(9).constData(), "New screenshots", EventType::metadata)};
    // This one is marked as coming from the version history, so the editor's picture below holds
    // an imported release beside the user's own events.
    AppEvent release = orvtest::timelineEvent(day(12).constData(), "2.0", EventType::version, QString("IOS"));
    release.origin = EventOrigin::versionHistory;
    app.events.append(release);
    store.addApp(app);
    {
        // Metrics and sync state are written as the agent, through a second store on the same
        // folder. The block ends that store before the dashboard reads anything.
        DataStore agent(DataStore::Program::agent, data.path(), center);
        AppMetricsFile file;
        file.daily = orvtest::timelineDays(DayMath::dayString(last), 420);
        file.generatedAt = QDateTime(QDate(2025, 3, 30), QTime(6, 0), Qt::UTC);
        agent.setMetrics(file, app.id);
        agent.syncState().update(app.id, nullptr, [](AppSyncState& s) { s.historyNeedsSwitchingOn = true; });
    }
    // The files changed through the other store, so the application's store is told to forget what
    // it may hold for this app.
    store.invalidateMetrics(app.id);
    store.syncState().invalidate(app.id);

    qsw::UserDefaults defaults(settings.file("app.defaults.json"));
    ToastCenter toasts;
    ScrollPositionTable positions;
    DashboardViewController::Services services;
    services.store = &store;
    services.notifications = &center;
    services.toasts = &toasts;
    services.scrollPositions = &positions;
    services.defaults = &defaults;
    // Declared before the dashboard and therefore destroyed after it, as the hook given to the
    // dashboard points into the gate.
    orvtest::DashboardReadGate gate;
    services.readOnWorker = gate.hook();
    DashboardViewController dashboard(services);
    // Destroyed before the dashboard, so a failed ASSERT below, which returns at once, still lets
    // the held read go instead of leaving the destructor waiting for it.
    const auto letGo = gate.letGo();
    dashboard.setWindowTitle("Dashboard");
    dashboard.resize(1180, 860);
    dashboard.show();
    dashboard.setApp(store.app(app.id));
    // The first frame, while the app's files are read.
    ASSERT_TRUE(orvtest::waitUntil([&] { return gate.held(app.id) == 1; }));
    // Lets pending layout and paint events run, so the grab shows the loading state as laid out
    // and not a half-built window.
    QApplication::processEvents();
    ASSERT_TRUE(dashboard.viewState().loading);
    ASSERT_TRUE(dashboard.grab().save(folder + "/dashboard-loading" + suffix + ".png"));
    gate.release(app.id);
    ASSERT_TRUE(orvtest::waitUntil([&] { return !dashboard.isReading(); }));
    const int rows = int(dashboard.timeline()->rows().size());
    // Rows run from oldest to newest, so this starts at the third newest, and the next call
    // extends the run by one. Two rows are selected and the newest stays plain.
    dash::selection(dashboard)->toggleRow(rows - 3, false, false);
    dash::selection(dashboard)->toggleRow(rows - 2, true, false);
    QApplication::processEvents();
    // Events posted while one round runs may wait for the next, so a second round lets follow-up
    // layout from the selection finish before the picture.
    QApplication::processEvents();
    ASSERT_TRUE(dash::cards(dashboard)->isVisible());
    ASSERT_EQ(dash::cards(dashboard)->cardViews().size(), 4);
    ASSERT_TRUE(dash::timelineContainer(dashboard)->isVisible());
    ASSERT_TRUE(dash::actionPanel(dashboard)->isVisible());
    ASSERT_TRUE(dashboard.grab().save(folder + "/dashboard" + suffix + ".png"));

    // As the presenter hands it over: the imported release merged in.
    EventsEditorViewController editor(store, app, DayMath::dayString(last - 3), nullptr, nullptr);
    editor.show();
    // The editor lists newest first, so row 1 is the imported 2.0 release (day 12), below New
    // screenshots (day 9).
    editor.table()->selectRow(1);
    QApplication::processEvents();
    ASSERT_TRUE(editor.grab().save(folder + "/events-editor" + suffix + ".png"));
}

TEST(DashboardScreenshots, WritesLightDarkAndDoubleScale) {
    QDir().mkpath(screenshotFolder());
    struct Shot {
        const char* suffix;
        const char* appearance;
        const char* scale;
    };
    for (const Shot& shot :
         {Shot{"-light", "light", "1"}, Shot{"-dark", "dark", "1"}, Shot{"-2x", "light", "2"}}) {
        // Old pictures go first, so a child that fails to write one cannot pass on a file left by
        // an earlier run.
        for (const char* name : {"dashboard", "dashboard-loading", "events-editor"})
            QFile::remove(screenshotFolder() + "/" + name + shot.suffix + ".png");
        QProcess child;
        // Starts from this process's environment, so the child keeps settings such as the platform
        // plugin and differs just in the four values added.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kFolderVariable, screenshotFolder());
        env.insert(kSuffixVariable, shot.suffix);
        env.insert(kAppearanceVariable, shot.appearance);
        // Qt reads this factor when the application object starts, which is why each scale needs a
        // process of its own.
        env.insert("QT_SCALE_FACTOR", shot.scale);
        child.setProcessEnvironment(env);
        // The filter limits the child to RenderOne; without it the child would run this test as
        // well and start children of its own.
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=DashboardScreenshots.RenderOne"});
        // False when the child is still running after 60 seconds, which ends the test before its
        // exit code is looked at.
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
        const int scale = QByteArray(shot.scale).toInt();
        const QImage dashboard(screenshotFolder() + "/dashboard" + shot.suffix + ".png");
        ASSERT_FALSE(dashboard.isNull()) << shot.suffix;
        // The grab is saved in device pixels: 1180 wide at scale 1 and 2360 at scale 2. This shows
        // that the factor reached the child.
        EXPECT_EQ(dashboard.width(), 1180 * scale);
        // A missing file loads as a null image of width 0, so this comparison also catches a
        // loading picture that was not written.
        EXPECT_EQ(QImage(screenshotFolder() + "/dashboard-loading" + shot.suffix + ".png").width(),
                  1180 * scale);
        const QImage editor(screenshotFolder() + "/events-editor" + shot.suffix + ".png");
        ASSERT_FALSE(editor.isNull()) << shot.suffix;
        // The editor is not resized by the render, so this pins its own width: 520 at scale 1 and
        // 1040 at scale 2.
        EXPECT_EQ(editor.width(), 520 * scale);
    }
}
