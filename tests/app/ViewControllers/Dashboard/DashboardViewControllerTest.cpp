// The dashboard as a widget on the offscreen platform over a real data folder: what an app shows,
// modes remembered per app and restored with their scroll positions, each section's own selection,
// the action bar through a comparison, graphs, card menus and their saves, notice dismissal, the
// refresh against a scripted agent on a real socket (one request per app in flight, one toast per
// app), the events editor saving at once, and the action bar's modes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <variant>

#include "Services/SalesReports/SalesReportCheckMessage.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "Services/Storage/NotificationName.h"
#include "app/Common/ShellTestSupport.h"
#include "app/Common/TimelineFixture.h"
#include "app/Models/Common/AppRefresher.h"
#include "app/Models/Common/ScrollMemory.h"
#include "app/Models/Common/ToastCenter.h"
#include "app/Models/Common/UIState.h"
#include "app/Models/Dashboard/HighlightCardList.h"
#include "app/Services/Accounts/AccountSetupContext.h"
#include "app/Services/Agent/AgentClient.h"
#include "app/ViewControllers/Dashboard/DashboardParts.h"
#include "app/ViewControllers/Dashboard/DashboardReadGate.h"
#include "app/ViewControllers/Dashboard/DashboardViewController.h"
#include "app/ViewControllers/Dashboard/EventsEditorViewController.h"
#include "app/ViewControllers/Dashboard/TimelineTableController.h"
#include "app/Views/Common/DismissButton.h"
#include "app/Views/Common/LinkLabel.h"
#include "app/Views/Common/NoticeStackView.h"
#include "app/Views/Dashboard/ComparisonView.h"
#include "app/Views/Dashboard/HighlightCardsView.h"
#include "app/Views/Dashboard/SelectionActionPanel.h"
#include "app/Views/Dashboard/TimelineTableView.h"
#include "platform/JsonCoding.h"
#include "platform/KeychainMemoryBackend.h"
#include "support/DataStoreTestSupport.h"
#include "utils/UserDefaults.h"

using namespace orv;
namespace dash = orvtest::dashboard;

namespace {

// The modification time that the scripted agent reports for its executable in the refresh test.
const QDateTime agentExecutableTime(QDate(2025, 3, 1), QTime(10, 0, 0), Qt::UTC);

// A client of a scripted agent at `socketPath` whose own agent is `agentExecutable`, on a manual clock.
AgentClient::Environment clientEnvironment(const QString& socketPath, const QString& agentExecutable,
                                           TaskClock& clock) {
    // Every callback is inert: launching, registering and terminating do nothing and no running
    // agents are reported, so a test touches no real process. The version and bundle path must
    // equal the ones the refresh test's hello reply gives.
    AgentClient::Environment env;
    env.socketPath = socketPath;
    // The scripted agent runs inside the test process, so the peer check has to accept this very
    // process.
    env.agentCheck = &orvtest::admitsThisProcess;
    // Kept by address, so the clock must outlive the client; tests declare it first.
    env.clock = &clock;
    env.clientVersion = "2.0";
    env.embeddedAgentPath = agentExecutable;
    env.embeddedBundlePath = "/bundle";
    env.embeddedAgentVersion = [] { return std::optional<QString>("1.0 (5)"); };
    // This text turns up in brackets at the end of the agent notice, where a test compares it.
    env.serviceStatusReason = [] { return QStringLiteral("Not registered"); };
    env.reregisterLoginAgent = [] {};
    env.launchAgent = [] {};
    env.terminateApplication = [] {};
    env.runningAgents = [] { return QList<pid_t>(); };
    env.terminateProcess = [](pid_t) {};
    env.isReplacedAgent = [](pid_t) { return false; };
    return env;
}

// Matches the exact title. An entry that has no submenu gives null just like a missing title, and
// tests use the null to show that a submenu is absent.
QMenu* submenu(QMenu* menu, const QString& title) {
    for (QAction* action : menu->actions())
        if (action->text() == title) return action->menu();
    return nullptr;
}

// The first entry with this exact title, or null. Separators have empty titles, so they don't get
// in the way of a real one.
QAction* item(QMenu* menu, const QString& title) {
    for (QAction* action : menu->actions())
        if (action->text() == title) return action;
    return nullptr;
}

// Two tracked apps of one account with figures of different length, plus the services a dashboard
// borrows. Every dashboard made in a test shares the same defaults, toasts and scroll positions,
// so a second one stands for another window of the same application. They are members and outlive
// the dashboards, which are locals of the test bodies.
class DashboardTest : public orvtest::DataStoreFixture {
protected:
    DashboardTest() : defaults(settings.file("app.defaults.json")) {
        account = orvtest::makeAccount("Team");
        app().addAccount(account);
        for (const char* id : {"1000001", "1000002"}) {
            TrackedApp tracked = orvtest::makeApp(id, account.id);
            app().addApp(tracked);
        }
        // The lengths differ on purpose: in daily mode the row count (400 or 200) tells which
        // app's figures are on show.
        writeMetrics("1000001", 400);
        writeMetrics("1000002", 200);
    }

    // Writes the file as the agent would, through a store of its own, then makes the application's
    // store drop its copy. The days end on 2025-03-29 and reach back: 400 days start on 2024-02-24
    // and touch 14 months, while 100 days start on 2024-12-20 and touch 4. Calling it again
    // replaces the figures, which tests use as a data change.
    void writeMetrics(const QString& appID, int days) {
        auto agent = makeStore(DataStore::Program::agent);
        AppMetricsFile file;
        file.daily = orvtest::timelineDays("2025-03-29", days);
        file.generatedAt = QDateTime(QDate(2025, 3, 30), QTime(6, 0), Qt::UTC);
        agent->setMetrics(file, appID);
        app().invalidateMetrics(appID);
    }

    // The dashboard comes back sized but not shown, so a test that checks isVisible has to call
    // show() itself. Without a gate the read hook stays at its default, and without a client the
    // dashboard has no agent to ask. A given gate must outlive the result.
    std::unique_ptr<DashboardViewController> make(AgentClient* agent = nullptr,
                                                  orvtest::DashboardReadGate* gate = nullptr) {
        DashboardViewController::Services services;
        if (gate) services.readOnWorker = gate->hook();
        services.store = &app();
        services.notifications = &center;
        services.toasts = &toasts;
        services.scrollPositions = &positions;
        services.defaults = &defaults;
        services.agent = agent;
        auto dashboard = std::make_unique<DashboardViewController>(services);
        dashboard->resize(1100, 800);
        return dashboard;
    }
    // Reads the app from the store each time, so it also serves to check what was saved. The app
    // must exist, as the optional is dereferenced unchecked.
    TrackedApp tracked(const char* id) { return *app().app(QString::fromLatin1(id)); }
    // Shows the app and waits for its files to be read.
    void open(DashboardViewController& dashboard, const char* id) {
        // setApp returns while the files are still being read on a worker, so figures can be
        // checked only once the wait is over.
        dashboard.setApp(tracked(id));
        settle(dashboard);
    }
    // Runs the event loop until no read is under way. A timeout is recorded as a failure, but the
    // test goes on.
    static void settle(DashboardViewController& dashboard) {
        EXPECT_TRUE(orvtest::waitUntil([&] { return !dashboard.isReading(); }));
    }
    int rowCount(DashboardViewController& d) { return int(d.timeline()->rows().size()); }

    // Must stand before the defaults, whose file path comes from this folder in the constructor's
    // initialiser; members are initialised in the order they are declared.
    orvtest::TempDir settings;
    qsw::UserDefaults defaults;
    ToastCenter toasts;
    ScrollPositionTable positions;
    Account account;
};

}  // namespace

TEST_F(DashboardTest, ShowsTheAppsCardsAndTable) {
    auto dashboard = make();
    // A child counts as visible only when its window is shown, so the visibility checks below need
    // this.
    dashboard->show();
    EXPECT_TRUE(dash::placeholder(*dashboard)->isVisible());
    EXPECT_EQ(dash::placeholder(*dashboard)->text(), "Select an app in the sidebar");
    EXPECT_EQ(dashboard->chatViewDescription(), "App Store tab (no app selected)");

    open(*dashboard, "1000001");
    EXPECT_FALSE(dash::placeholder(*dashboard)->isVisible());
    EXPECT_TRUE(dash::segmentRow(*dashboard)->isVisible());
    EXPECT_TRUE(dash::timelineContainer(*dashboard)->isVisible());
    EXPECT_TRUE(dash::cards(*dashboard)->isVisible());
    EXPECT_EQ(dash::cards(*dashboard)->cardViews().size(), 4);
    // 400 days make about 57 weeks, so more than 50 rows is a loose check that the whole period is
    // listed by week.
    EXPECT_GT(rowCount(*dashboard), 50);
    // Nothing is stored for this app yet, so weekly is the mode an app starts with.
    EXPECT_EQ(dashboard->mode(), TimelineMode::weekly);
    EXPECT_TRUE(dash::modeButtons(*dashboard)[1]->isChecked());
    EXPECT_EQ(dash::modeButtons(*dashboard)[1]->text(), "Weekly");
    EXPECT_EQ(dash::addCardButton(*dashboard)->accessibleName(), "Add Card");
    // With the table shown and no progress row below it, the content reaches the bottom edge.
    EXPECT_EQ(dash::contentBottomInset(*dashboard), 0);
    EXPECT_EQ(dashboard->chatViewDescription(), "App Store tab, weekly timeline; no rows selected");

    // Going back to no app has to clear the cards as well as bring the placeholder back; hidden
    // leftovers would still be found by cardViews().
    dashboard->setApp(std::nullopt);
    EXPECT_TRUE(dash::placeholder(*dashboard)->isVisible());
    EXPECT_TRUE(dash::cards(*dashboard)->cardViews().isEmpty());
}

// The first frame of an app is painted while its files are read on a worker: the dashboard says it
// is reading and shows neither figures nor an empty state, and takes section and mode changes; the
// figures follow when the read lands. A later read (a data change) leaves the shown figures until it
// lands.
TEST_F(DashboardTest, PaintsWhileTheFilesAreReadAndTheFiguresFollow) {
    // The order of the three declarations matters: the guard is destroyed first and frees the
    // reads, then the dashboard waits for them, then the gate goes.
    orvtest::DashboardReadGate gate;
    auto dashboard = make(nullptr, &gate);
    const auto letGo = gate.letGo();
    int shown = 0;
    // Counts how often figures arrive, so the test can tell a finished read that was shown from
    // one that was dropped.
    QObject::connect(dashboard.get(), &DashboardViewController::figuresShown, dashboard.get(),
                     [&] { ++shown; });
    dashboard->show();
    dashboard->setApp(tracked("1000001"));
    // A count of 1 means the real read has finished and its result is being held on the worker, so
    // the loading state lasts as long as the test wants.
    ASSERT_TRUE(orvtest::waitUntil([&] { return gate.held("1000001") == 1; }));
    // The state expected during a first read. It is a lambda because it is checked again after
    // section and mode changes, which must not bring any hidden part up early.
    const auto reading = [&] {
        EXPECT_TRUE(dashboard->viewState().loading);
        EXPECT_TRUE(dashboard->isReading());
        EXPECT_TRUE(dash::part<QWidget>(*dashboard, "dashboard.loading")->isVisible());
        EXPECT_EQ(dash::part<QWidget>(*dashboard, "dashboard.loading")->accessibleName(),
                  "Reading the app’s data");
        for (QWidget* hidden :
             {static_cast<QWidget*>(dash::segmentRow(*dashboard)), dash::timelineContainer(*dashboard),
              static_cast<QWidget*>(dash::cards(*dashboard)),
              static_cast<QWidget*>(dash::emptyStateLabel(*dashboard)),
              static_cast<QWidget*>(dash::notices(*dashboard))})
            EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
        EXPECT_TRUE(dash::notices(*dashboard)->shown().isEmpty());
        EXPECT_FALSE(dash::placeholder(*dashboard)->isVisible());
    };
    reading();
    // Grabbing paints on this thread while the worker is blocked at the gate; a dashboard that
    // waited for its read would hang here.
    EXPECT_FALSE(dashboard->grab().isNull()) << "painted with the read under way";
    EXPECT_EQ(dashboard->chatViewDescription(), "App Store tab (reading the app’s data)");
    // Two section changes and a mode change with nothing loaded. The section ends where it began,
    // while the monthly mode has to be in force when the figures land.
    dashboard->showSection(TimelineSection::sales);
    dashboard->selectMode(TimelineMode::monthly);
    dashboard->showSection(TimelineSection::appStore);
    reading();
    EXPECT_EQ(shown, 0);

    gate.release("1000001");
    ASSERT_TRUE(orvtest::waitUntil([&] { return !dashboard->isReading(); }));
    // The changes made while reading gave no extra landing: one read, one signal.
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(dashboard->viewState().loading);
    EXPECT_FALSE(dash::part<QWidget>(*dashboard, "dashboard.loading")->isVisible());
    EXPECT_TRUE(dash::timelineContainer(*dashboard)->isVisible());
    EXPECT_EQ(dash::cards(*dashboard)->cardViews().size(), 4);
    EXPECT_EQ(rowCount(*dashboard), 14) << "400 days by month, the mode chosen while reading";
    EXPECT_EQ(dashboard->chatViewDescription(), "App Store tab, monthly timeline; no rows selected");

    // A release stays in force for later reads, so the app has to be held again or the next read
    // would pass straight through.
    gate.hold("1000001");
    // The agent's write and the application's invalidation each tell of the change: the second read
    // may reach the gate beside the first, whose answer is then dropped.
    writeMetrics("1000001", 100);
    // At least one, not exactly one, because the change may start two reads.
    ASSERT_TRUE(orvtest::waitUntil([&] { return gate.held("1000001") >= 1; }));
    EXPECT_FALSE(dashboard->viewState().loading) << "the shown figures stay while the files are read again";
    EXPECT_EQ(rowCount(*dashboard), 14);
    EXPECT_TRUE(dash::timelineContainer(*dashboard)->isVisible());
    gate.release("1000001");
    ASSERT_TRUE(orvtest::waitUntil([&] { return !dashboard->isReading(); }));
    // Up by one and not by two: a read whose answer was dropped gives no signal.
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(rowCount(*dashboard), 4) << "100 days by month";
}

// A read that lands after the app changed is never shown: not for the app shown then, nor after it.
TEST_F(DashboardTest, AReadThatLandsAfterTheAppChangedIsDropped) {
    orvtest::DashboardReadGate gate;
    auto dashboard = make(nullptr, &gate);
    const auto letGo = gate.letGo();
    QList<int> shownRows;
    // Records the row count at each arrival, so even figures replaced straight afterwards would
    // leave a trace.
    QObject::connect(dashboard.get(), &DashboardViewController::figuresShown, dashboard.get(),
                     [&] { shownRows.append(rowCount(*dashboard)); });
    dashboard->show();
    dashboard->setApp(tracked("1000001"));
    // One row per day makes the apps tell apart by count: 400 rows for this one, 200 for the
    // other.
    dashboard->selectMode(TimelineMode::daily);
    ASSERT_TRUE(orvtest::waitUntil([&] { return gate.held("1000001") == 1; }));
    dashboard->setApp(tracked("1000002"));
    // The mode belongs to the app, so it has to be chosen again for the second one.
    dashboard->selectMode(TimelineMode::daily);
    ASSERT_TRUE(orvtest::waitUntil([&] { return gate.held("1000002") == 1; }));

    gate.release("1000001");
    // The outdated read leaves the gate while the current one is still held, so its answer is on
    // its way first, which is the order that could wrongly show it.
    ASSERT_TRUE(orvtest::waitUntil([&] { return gate.returned("1000001") == 1; }));
    gate.release("1000002");
    ASSERT_TRUE(orvtest::waitUntil([&] { return !dashboard->isReading(); }));
    // Handles whatever is still queued, so a late delivery of the first read would have happened
    // before the check.
    orvtest::drainEvents();
    EXPECT_EQ(shownRows, QList<int>{200}) << "only the second app's 200 days ever showed";
    EXPECT_EQ(dashboard->currentApp()->id, "1000002");
    EXPECT_EQ(rowCount(*dashboard), 200);
}

// A FIFO where the app's metrics file should be: its read blocks until a writer comes, and only the
// worker waits; the dashboard paints that it is reading. The writer's end of file gives an app
// without data.
TEST_F(DashboardTest, AFifoForTheMetricsFileBlocksOnlyTheRead) {
    TrackedApp fresh = orvtest::makeApp("1000003", account.id);
    app().addApp(fresh);
    const QByteArray fifo = QFile::encodeName(path("metrics/1000003.json"));
    // The new app has no metrics file yet, so the name is free; mkfifo fails on an existing path.
    // It must be in place before setApp starts the read.
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    auto dashboard = make();
    dashboard->show();
    dashboard->setApp(tracked("1000003"));
    // Checked straight after setApp, without running the event loop: the loading state is set in
    // the call itself.
    EXPECT_TRUE(dashboard->viewState().loading);
    EXPECT_FALSE(dashboard->grab().isNull());
    EXPECT_TRUE(dash::part<QWidget>(*dashboard, "dashboard.loading")->isVisible());
    // Opening the writer's end waits for the reader's: the read is under way on its worker.
    const int writer = ::open(fifo.constData(), O_WRONLY);
    // The descriptor is closed next without a byte written, so the reader meets the end of the
    // file at once.
    ASSERT_GE(writer, 0);
    ::close(writer);
    ASSERT_TRUE(orvtest::waitUntil([&] { return !dashboard->isReading(); }));
    // Finished and empty are separate states: loading ends although there is no data to show.
    EXPECT_FALSE(dashboard->viewState().loading);
    EXPECT_FALSE(dashboard->viewState().hasData);
    EXPECT_FALSE(dash::timelineContainer(*dashboard)->isVisible());
}

// Goes back and forth between two apps: the mode is kept per app and the scroll position comes
// back, while the selection is dropped on the way.
TEST_F(DashboardTest, ModesAreRememberedPerAppWithTheirScrollPositions) {
    auto dashboard = make();
    dashboard->show();
    int contextChanges = 0;
    QObject::connect(dashboard.get(), &DashboardViewController::contextDidChange, dashboard.get(),
                     [&] { ++contextChanges; });
    open(*dashboard, "1000002");
    dashboard->selectMode(TimelineMode::monthly);
    // Loaded afresh from the defaults, so this checks what was stored and not what the dashboard
    // remembers.
    EXPECT_EQ(UIState::load(defaults).timelineModeByApp->at("1000002"), TimelineMode::monthly);

    open(*dashboard, "1000001");
    // The other app's monthly choice does not carry over; this one has no entry and starts weekly.
    EXPECT_EQ(dashboard->mode(), TimelineMode::weekly);
    dashboard->selectMode(TimelineMode::daily);
    QScrollBar* bar = dashboard->timeline()->tableView()->verticalScrollBar();
    // The scroll bar clamps to its maximum, so without this range the value 500 set next would not
    // be the one kept.
    ASSERT_GT(bar->maximum(), 500);
    bar->setValue(500);
    const int rows = rowCount(*dashboard);
    dash::selection(*dashboard)->toggleRow(rows - 30, false, false);
    EXPECT_TRUE(dashboard->selection().setA);

    // Reset, so the check after the switch counts just the changes that opening the other app
    // causes.
    contextChanges = 0;
    open(*dashboard, "1000002");
    EXPECT_GT(contextChanges, 0);
    EXPECT_EQ(dashboard->mode(), TimelineMode::monthly);
    EXPECT_TRUE(dash::modeButtons(*dashboard)[2]->isChecked()) << "the control shows Monthly";
    EXPECT_EQ(dashboard->selection(), ComparisonSelection()) << "the selection is gone";

    open(*dashboard, "1000001");
    EXPECT_EQ(dashboard->mode(), TimelineMode::daily);
    // The same scroll bar served the other app's monthly table in between, so 500 can't simply
    // have been left standing; it had to be restored.
    EXPECT_EQ(bar->value(), 500) << "the daily table's position came back";

    // A second dashboard on the same defaults has no memory of its own, so its mode must come from
    // what the first one stored.
    auto second = make();
    open(*second, "1000002");
    EXPECT_EQ(second->mode(), TimelineMode::monthly) << "a new window opens the app in its mode";
}

// Selections are kept per section until the mode changes. A row index means another period in
// another mode, so no section's selection can outlive that change.
TEST_F(DashboardTest, SectionsKeepTheirOwnSelectionAndAppChangesKeepTheView) {
    auto dashboard = make();
    dashboard->show();
    open(*dashboard, "1000001");
    const int rows = rowCount(*dashboard);
    dash::selection(*dashboard)->toggleRow(rows - 2, false, false);
    // A copy, compared later with what the section shows after a round trip through Sales.
    const ComparisonSelection appStore = dashboard->selection();
    dashboard->showSection(TimelineSection::sales);
    EXPECT_EQ(dashboard->selection(), ComparisonSelection());
    EXPECT_EQ(dashboard->timeline()->section(), TimelineSection::sales);
    // A different row from the other section's, so a selection shared by both would show when
    // switching back.
    dash::selection(*dashboard)->toggleRow(rows - 5, false, false);
    dashboard->showSection(TimelineSection::appStore);
    EXPECT_EQ(dashboard->selection(), appStore);

    // A rename reaches the dashboard through the store's notice, keeping mode and selection.
    TrackedApp renamed = tracked("1000001");
    renamed.name = "Renamed";
    // The checks follow without running the event loop, so the store's notice has to reach the
    // dashboard within this call.
    app().updateApp(renamed);
    EXPECT_EQ(dashboard->currentApp()->name, "Renamed");
    EXPECT_EQ(dashboard->selection(), appStore);

    // The mode changes in the App Store section, and the check is made in Sales, whose row was
    // picked earlier. That proves the hidden section's selection is dropped as well.
    dashboard->selectMode(TimelineMode::monthly);
    dashboard->showSection(TimelineSection::sales);
    EXPECT_EQ(dashboard->selection(), ComparisonSelection())
        << "a mode change forgets every section's selection";
}

// Walks the bar through its three modes: choosing, waiting for the second range, and ready. It
// then checks that comparing hands over a snapshot and resets everything, and that the same path
// works when the selection is driven directly.
TEST_F(DashboardTest, TheActionBarLeadsThroughAComparison) {
    auto dashboard = make();
    dashboard->show();
    open(*dashboard, "1000001");
    QList<ComparisonSnapshot> opened;
    QObject::connect(dashboard.get(), &DashboardViewController::openComparisonRequested, dashboard.get(),
                     [&](const TrackedApp& app, const ComparisonSnapshot& snapshot) {
                         // The receiver gets the app along with the snapshot, and it must be the
                         // one on show.
                         EXPECT_EQ(app.id, "1000001");
                         opened.append(snapshot);
                     });
    SelectionActionPanel* panel = dash::actionPanel(*dashboard);
    const int rows = rowCount(*dashboard);

    dash::selection(*dashboard)->toggleRow(rows - 3, false, false);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->currentMode(), SelectionActionPanel::Mode::chooseCompare);
    // A single row gives no graph button here; extending the run to several rows brings it up
    // below.
    EXPECT_FALSE(panel->graphButton()->isVisibleTo(panel));
    EXPECT_TRUE(dashboard->rect().contains(panel->geometry())) << "kept inside the dashboard";
    dash::selection(*dashboard)->toggleRow(rows - 1, true, false);
    EXPECT_TRUE(panel->graphButton()->isVisibleTo(panel));

    panel->closeButton()->click();
    EXPECT_FALSE(panel->isVisible());
    // Closing the bar hides it but leaves the run marked, which is different from clearing.
    EXPECT_TRUE(dashboard->selection().setA) << "closing keeps the selection";
    dash::selection(*dashboard)->toggleRow(rows - 2, false, false);
    EXPECT_TRUE(panel->isVisible()) << "the next click brings it back";

    // In the first mode the primary button starts the comparison; the same button then turns into
    // Cancel and later into Compare.
    panel->primaryButton()->click();
    EXPECT_EQ(panel->currentMode(), SelectionActionPanel::Mode::awaitingSecond);
    EXPECT_EQ(panel->primaryButton()->text(), "Cancel");
    EXPECT_TRUE(panel->hint()->isVisibleTo(panel));
    // The second pick is the older one (rows - 6 against rows - 2), so the before and after check
    // further down can't pass by picking order alone.
    dash::selection(*dashboard)->toggleRow(rows - 6, false, false);
    EXPECT_EQ(panel->currentMode(), SelectionActionPanel::Mode::ready);
    EXPECT_EQ(panel->primaryButton()->text(), "Compare 2 ranges");
    EXPECT_TRUE(panel->cancelButton()->isVisibleTo(panel));

    panel->primaryButton()->click();
    ASSERT_EQ(opened.size(), 1);
    // Ids start at 1 for each dashboard and go up with every comparison it opens.
    EXPECT_EQ(opened[0].id, 1);
    EXPECT_LT(opened[0].before.start, opened[0].after.start) << "before is the older run";
    EXPECT_EQ(dashboard->selection(), ComparisonSelection());
    EXPECT_FALSE(panel->isVisible());

    dash::selection(*dashboard)->toggleRow(rows - 2, false, false);
    // The same steps as the buttons take, called on the selection itself: begin, pick the second
    // run, compare.
    dash::selection(*dashboard)->beginCompareMode();
    dash::selection(*dashboard)->toggleRow(rows - 4, false, false);
    dash::selection(*dashboard)->compare();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1].id, 2) << "the next comparison gets the next id";

    // A click on the dashboard's blank area clears a selection.
    dash::selection(*dashboard)->toggleRow(rows - 2, false, false);
    // Aims at the middle of the row that holds the mode control, where the click is expected to
    // meet no control.
    QTest::mouseClick(
        dash::segmentRow(*dashboard), Qt::LeftButton, {},
        QPoint(dash::segmentRow(*dashboard)->width() / 2, dash::segmentRow(*dashboard)->height() / 2));
    EXPECT_EQ(dashboard->selection(), ComparisonSelection());

    // Escape clears a selection; with none it goes on to the parent.
    dash::selection(*dashboard)->toggleRow(rows - 2, false, false);
    QTest::keyClick(dashboard.get(), Qt::Key_Escape);
    EXPECT_EQ(dashboard->selection(), ComparisonSelection());
    // Built by hand so the accepted flag can be read afterwards. An ignored key event is what Qt
    // passes on to a parent widget.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dashboard.get(), &escape);
    EXPECT_FALSE(escape.isAccepted());
}

// Mouse clicks on the table, with and without Shift and Ctrl: what the table paints and selects is
// the dashboard's selection, two runs look like two (set A blue, set B pink, nothing between), and a
// comparison compares exactly those rows.
TEST_F(DashboardTest, ClickSequencesPaintWhatIsSelectedAndCompared) {
    auto dashboard = make();
    // Tall enough for the first 14 table rows to be in view, as real mouse positions and painted
    // pixels are used.
    dashboard->resize(1100, 1500);
    dashboard->show();
    open(*dashboard, "1000001");
    TimelineTableView* table = dashboard->timeline()->tableView();
    const int rows = rowCount(*dashboard);
    // Rows 0 to 13 are examined below, so there have to be more than 13 of them.
    ASSERT_GT(rows, 14);
    QApplication::processEvents();
    ASSERT_LT(table->rowViewportPosition(13) + table->rowHeight(13), table->viewport()->height())
        << "the rows looked at are on screen";
    // Stands in a step list for a press of the bar's primary button between two sets of clicks.
    enum Step { compareWith };
    struct Click {
        int tableRow;
        Qt::KeyboardModifiers modifiers;
    };
    struct Case {
        const char* name;
        std::vector<std::variant<Click, Step>> steps;
    };
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    // The expected runs are not written down here. Each case is judged by agreement between the
    // dashboard's selection, the table's item selection and the painted colours. No click goes
    // below row 10, which keeps row 13 free as the plain reference.
    const Case cases[] = {
        {"click, shift-click", {Click{2, {}}, Click{5, shift}}},
        {"two ranges", {Click{2, {}}, Click{4, shift}, compareWith, Click{8, {}}, Click{10, shift}}},
        {"two ranges, the second above",
         {Click{8, {}}, Click{10, shift}, compareWith, Click{3, {}}, Click{1, shift}}},
        {"ctrl-click inside the run", {Click{2, {}}, Click{6, shift}, Click{4, ctrl}}},
        {"ctrl-shift-click outside both",
         {Click{2, {}}, Click{4, shift}, compareWith, Click{8, {}}, Click{9, ctrl | shift}}},
        {"ctrl-click drops set A",
         {Click{3, {}}, compareWith, Click{7, {}}, Click{9, shift}, Click{3, ctrl}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from nothing; otherwise the runs of the case before would take part in
        // the first click.
        dash::selection(*dashboard)->clear();
        for (const auto& step : c.steps) {
            if (std::holds_alternative<Step>(step)) {
                dash::actionPanel(*dashboard)->primaryButton()->click();
                continue;
            }
            const Click click = std::get<Click>(step);
            // The middle of the row's height, in viewport coordinates, at a fixed distance from
            // the left.
            const QPoint at(
                60, table->rowViewportPosition(click.tableRow) + table->rowHeight(click.tableRow) / 2);
            QTest::mouseClick(table->viewport(), Qt::LeftButton, click.modifiers, at);
        }
        QApplication::processEvents();
        const ComparisonSelection& selection = dashboard->selection();
        // The table lists newest first while runs count from the oldest, so the index is turned
        // round: with 58 rows, table row 2 is index 55. Both ends of a run belong to it, and an
        // unset run holds nothing.
        const auto inRun = [&](const std::optional<ComparisonSelection::Span>& run, int tableRow) {
            const int index = rows - 1 - tableRow;
            return run && run->lo <= index && index <= run->hi;
        };
        // The item selection holds the runs' rows and nothing else.
        QSet<int> selected;
        for (const QModelIndex& index : table->selectionModel()->selectedRows()) selected.insert(index.row());
        QSet<int> expected;
        for (int r = 0; r < 14; ++r)
            if (inRun(selection.setA, r) || inRun(selection.setB, r)) expected.insert(r);
        // The expected set covers rows 0 to 13, but the selected set covers the whole table, so a
        // stray row selected further down fails here too.
        EXPECT_EQ(selected, expected);
        // Painted: A bluish, B pinkish, every other row the plain background, sampled above the text.
        const QImage image = table->viewport()->grab().toImage();
        // The grabbed picture is in device pixels, so widget coordinates are multiplied by this
        // before a pixel is read.
        const qreal ratio = image.devicePixelRatio();
        const auto colour = [&](int tableRow) {
            // Two pixels below the row's top edge, where the background shows and no glyph is hit.
            return image.pixelColor(int(60 * ratio), int((table->rowViewportPosition(tableRow) + 2) * ratio));
        };
        // Row 13 gives the plain background to compare with; the check below makes sure no run has
        // reached it.
        const QColor plain = colour(13);
        ASSERT_FALSE(inRun(selection.setA, 13) || inRun(selection.setB, 13));
        for (int r = 0; r < 13; ++r) {
            const QColor c = colour(r);
            // Colours are compared by the gap between blue and red, not by exact value: over 10
            // one way for set A, over 10 the other way for set B, and close to the reference
            // elsewhere.
            if (inRun(selection.setA, r))
                EXPECT_GT(c.blue() - c.red(), 10) << "row " << r << " of set A";
            else if (inRun(selection.setB, r))
                EXPECT_GT(c.red() - c.blue(), 10) << "row " << r << " of set B";
            else
                EXPECT_LE(std::abs(c.red() - plain.red()) + std::abs(c.blue() - plain.blue()), 4)
                    << "row " << r << " is in no run";
        }
    }

    // The comparison of the painted runs compares exactly their rows.
    QList<ComparisonSnapshot> opened;
    // Connected after the loop above, so the list holds just the comparison made from here on.
    QObject::connect(dashboard.get(), &DashboardViewController::openComparisonRequested, dashboard.get(),
                     [&](const TrackedApp&, const ComparisonSnapshot& s) { opened.append(s); });
    // Picks table rows 2 to 4 first and 8 to 10 second, so the later period becomes set A and the
    // earlier one set B.
    dash::selection(*dashboard)->clear();
    for (const Click& click : {Click{2, {}}, Click{4, shift}}) {
        const QPoint at(60,
                        table->rowViewportPosition(click.tableRow) + table->rowHeight(click.tableRow) / 2);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, click.modifiers, at);
    }
    dash::actionPanel(*dashboard)->primaryButton()->click();
    for (const Click& click : {Click{8, {}}, Click{10, shift}}) {
        const QPoint at(60,
                        table->rowViewportPosition(click.tableRow) + table->rowHeight(click.tableRow) / 2);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, click.modifiers, at);
    }
    const QList<PeriodRow>& periods = dashboard->timeline()->rows();
    dash::selection(*dashboard)->compare();
    ASSERT_EQ(opened.size(), 1);
    // Before is the older run, table rows 8 to 10. Its first day belongs to the lowest row, 10,
    // and its last day to the highest, 8; after is read from rows 4 and 2 in the same way.
    EXPECT_EQ(opened[0].before.start, periods[rows - 1 - 10].start);
    EXPECT_EQ(opened[0].before.end, periods[rows - 1 - 8].end);
    EXPECT_EQ(opened[0].after.start, periods[rows - 1 - 4].start);
    EXPECT_EQ(opened[0].after.end, periods[rows - 1 - 2].end);

    // Each run keeps its table colour in the comparison: the later run, picked first, in set A's
    // colour, the earlier one in set B's.
    table->setSelectionSpans(TimelineTableView::Span{rows - 1 - 4, rows - 1 - 2},
                             TimelineTableView::Span{rows - 1 - 10, rows - 1 - 8});
    // Comparing cleared the selection, so the spans were put back on the table directly. The view
    // is built from the snapshot and needs no dashboard.
    const orv::ComparisonView view(opened[0], {}, QStringLiteral("USD"), std::nullopt);
    // Roles are resolved against the table, so both sides of the comparison below use the same
    // palette.
    const auto rgb = [&](orv::ColorRole role) { return orv::ColorRoles::color(role, table).rgb(); };
    // Row 2 lies in set A's span and row 9 in set B's. A row outside both would have no tint to
    // dereference.
    ASSERT_TRUE(table->tint(2) && table->tint(9));
    EXPECT_EQ(rgb(view.laterRole()), table->tint(2)->rgb());
    EXPECT_EQ(rgb(view.earlierRole()), table->tint(9)->rgb());
}

// The action bar has room of its own right of the table and never covers the rows; without a
// selection the table has its whole width back.
TEST_F(DashboardTest, TheActionBarSitsBesideTheRowsNotOverThem) {
    auto dashboard = make();
    dashboard->show();
    open(*dashboard, "1000001");
    TimelineTableView* table = dashboard->timeline()->tableView();
    // Measured before the first selection, as the width the table must get back at the end.
    const int fullWidth = table->width();
    const int rows = rowCount(*dashboard);
    // Three heights, the very top row among them, where a bar centred on its row would stick out
    // above the table.
    for (const int tableRow : {0, 3, 6}) {
        SCOPED_TRACE(tableRow);
        dash::selection(*dashboard)->toggleRow(rows - 1 - tableRow, false, false);
        SelectionActionPanel* panel = dash::actionPanel(*dashboard);
        // The row's centre in the dashboard's coordinates, worked out anew at each poll because
        // the table may still move.
        const auto rowCentre = [&] {
            return table->viewport()->mapTo(dashboard.get(), QPoint(0, 0)).y() +
                   table->rowViewportPosition(tableRow) + table->rowHeight(tableRow) / 2;
        };
        // The figures' layout may still be moving the table down (the cards row above it): the bar
        // follows the table wherever it ends.
        EXPECT_TRUE(orvtest::waitUntil([&] {
            return panel->isVisible() && panel->geometry().top() <= rowCentre() &&
                   rowCentre() <= panel->geometry().bottom();
        })) << "beside its row";
        const QRect tableRect(table->mapTo(dashboard.get(), QPoint(0, 0)), table->size());
        // Checked on the geometry of both, so even an overlap with the table's edge counts as
        // covering.
        EXPECT_FALSE(panel->geometry().intersects(tableRect)) << "the bar covers the table";
        EXPECT_TRUE(dashboard->rect().contains(panel->geometry()));
    }
    dash::selection(*dashboard)->clear();
    // The table takes its width back through the layout, which needs the event loop to run.
    QApplication::processEvents();
    EXPECT_EQ(table->width(), fullWidth);
}

// A graph takes the selected run if it has several rows, and the whole period otherwise; the last
// argument of the signal tells the receiver which it was.
TEST_F(DashboardTest, GraphsCoverTheSelectionOrAllRows) {
    auto dashboard = make();
    dashboard->show();
    open(*dashboard, "1000001");
    struct Opened {
        QString start;
        QString end;
        GraphGranularity granularity;
        bool fromSelection = false;
    };
    QList<Opened> opened;
    QObject::connect(dashboard.get(), &DashboardViewController::openGraphRequested, dashboard.get(),
                     [&](const TrackedApp&, const GraphableColumn&, const QString& start, const QString& end,
                         GraphGranularity granularity, bool fromSelection) {
                         opened.append({start, end, granularity, fromSelection});
                     });
    // A copy, so the periods compared below stay put whatever the dashboard does to its own list.
    const QList<PeriodRow> rows = dashboard->timeline()->rows();
    const int count = int(rows.size());
    dash::selection(*dashboard)->toggleRow(count - 2, false, false);
    // The menu belongs to the caller, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(dash::selection(*dashboard)->graphMenu());
    ASSERT_FALSE(menu->isEmpty());
    EXPECT_EQ(menu->actions().first()->text(), "Unique impressions");
    menu->actions().first()->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].start, rows.first().start) << "one row graphs every row";
    EXPECT_FALSE(opened[0].fromSelection);

    // Extends the run back to count - 6, five rows in all, which is enough to count as a range.
    dash::selection(*dashboard)->toggleRow(count - 6, true, false);
    dash::selection(*dashboard)->openGraph(GraphableColumn(MetricKey::impressions));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1].start, rows[count - 6].start);
    EXPECT_EQ(opened[1].end, rows[count - 2].end);
    // The granularity follows the table's mode, weekly here.
    EXPECT_EQ(opened[1].granularity, GraphGranularity::week);
    EXPECT_TRUE(opened[1].fromSelection);

    // A card opens a graph of its own reading.
    const QUuid card = dashboard->viewState().cards.first().id;
    // Cleared, so that the card's period can't come from the selection.
    dash::selection(*dashboard)->clear();
    // Sends the signal the card view gives on a press, which tests the dashboard's answer without
    // a mouse.
    Q_EMIT dash::cards(*dashboard)->openRequested(card);
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[2].end, dashboard->viewState().readings.value(card).end);
    // An id that no card has, as could arrive for a card that was just removed.
    Q_EMIT dash::cards(*dashboard)->openRequested(QUuid::createUuid());
    EXPECT_EQ(opened.size(), 3) << "no card, no graph";
}

// Menus are built from the card's current state, so the test builds a new one after a change.
// Choices go through the store and are checked there, not just on screen.
TEST_F(DashboardTest, CardMenusSaveOnlyChanges) {
    auto dashboard = make();
    open(*dashboard, "1000001");
    // A copy taken before any edit; its id is what later menus are asked for.
    HighlightCard card = dashboard->viewState().cards.first();
    std::unique_ptr<QMenu> menu(dash::cardEditor(*dashboard)->cardMenu(card.id));
    ASSERT_TRUE(menu);
    QStringList titles;
    for (QAction* action : menu->actions()) titles << action->text();
    // Separators read as empty titles, so the two empty strings fix the grouping as well as the
    // order.
    EXPECT_EQ(titles, (QStringList{"Metric", "Time Span", "Compare With", "Chart", "Color", "", "Duplicate",
                                   "Remove Card", "", "Use These Cards for All Apps…"}));
    EXPECT_TRUE(item(menu.get(), "Use These Cards for All Apps…")->isEnabled()) << "two apps are tracked";
    EXPECT_TRUE(item(submenu(menu.get(), "Time Span"), "Last 30 Days")->isChecked());
    EXPECT_TRUE(item(submenu(menu.get(), "Color"), "Blue")->isChecked()) << "the default cards are blue";
    QMenu* metric = submenu(menu.get(), "Metric");
    ASSERT_TRUE(submenu(metric, "Sales")) << "other sections as submenus";
    EXPECT_FALSE(submenu(metric, "App Store")) << "the current section stands first, without a heading";

    // Empties the list of posted notifications, so the next check sees just what the trigger
    // causes.
    takePosted();
    item(submenu(menu.get(), "Time Span"), "Last 30 Days")->trigger();
    EXPECT_EQ(takePosted(), QStringList()) << "the span it already has stores nothing";
    item(submenu(menu.get(), "Time Span"), "All Time")->trigger();
    // Cards are stored per section under its key, so the App Store cards sit under "appStore".
    EXPECT_EQ(tracked("1000001").highlightCards->value("appStore").first().span,
              HighlightCard::Span::allTime);

    menu.reset(dash::cardEditor(*dashboard)->cardMenu(card.id));
    // A span of all time leaves no earlier period to compare with, so the submenu is off, yet it
    // still shows the stored choice.
    EXPECT_FALSE(submenu(menu.get(), "Compare With")->menuAction()->isEnabled());
    EXPECT_TRUE(item(submenu(menu.get(), "Compare With"), "Previous Period")->isChecked());
    item(menu.get(), "Remove Card")->trigger();
    EXPECT_EQ(dashboard->viewState().cards.size(), 3);
    // The card is gone, so asking for its menu gives null instead of an empty menu.
    EXPECT_EQ(dash::cardEditor(*dashboard)->cardMenu(card.id), nullptr);

    // Copies the three remaining cards to the other app, under the same section key.
    dash::cardEditor(*dashboard)->useCardsForAllApps(dashboard->viewState().cards, TimelineSection::appStore);
    EXPECT_EQ(tracked("1000002").highlightCards->value("appStore"), dashboard->viewState().cards);

    // A colour index of -1 marks the last palette entry; with one app left, "for all apps" is off.
    TrackedApp stored = tracked("1000001");
    // The optional is set by now, because the edits above stored cards for this app.
    QMap<QString, QList<HighlightCard>> cards = *stored.highlightCards;
    cards["appStore"][0].colorIndex = -1;
    // The card used so far was removed, so the variable moves on to the one that is now first.
    card = cards["appStore"][0];
    stored.highlightCards = cards;
    app().updateApp(stored);
    app().removeApp("1000002");
    menu.reset(dash::cardEditor(*dashboard)->cardMenu(card.id));
    EXPECT_TRUE(item(submenu(menu.get(), "Color"), "Mint")->isChecked());
    EXPECT_FALSE(item(menu.get(), "Use These Cards for All Apps…")->isEnabled());
}

TEST_F(DashboardTest, DismissedNoticesStayAwayForTheApp) {
    // No metrics are written for this app, so it has no table and shows the notice about data
    // still to come.
    TrackedApp fresh = orvtest::makeApp("1000003", account.id);
    app().addApp(fresh);
    auto dashboard = make();
    dashboard->show();
    open(*dashboard, "1000003");
    EXPECT_FALSE(dash::timelineContainer(*dashboard)->isVisible());
    EXPECT_FALSE(dash::segmentRow(*dashboard)->isVisible());
    ASSERT_EQ(dash::notices(*dashboard)->shown().size(), 1);
    const Notice collecting = dash::notices(*dashboard)->shown().first();
    EXPECT_EQ(collecting.kind, Notice::Kind::helpDataTiming);
    // The notice was copied before this, as dismissing changes the list it came from.
    Q_EMIT dash::notices(*dashboard)->dismissRequested(collecting);
    EXPECT_TRUE(dash::notices(*dashboard)->shown().isEmpty());
    // The dismissal is kept with the app in the store, by the name of the notice's kind.
    EXPECT_EQ(tracked("1000003").dismissedNotices, QStringList{"helpDataTiming"});
    // Without a table the content keeps a margin of 12 at the bottom, though no progress row is
    // shown.
    EXPECT_EQ(dash::contentBottomInset(*dashboard), 12);
}

TEST_F(DashboardTest, TheSalesOfferIsKeptWithinAnAccountAndReplacedForAnother) {
    Account other = orvtest::makeAccount("Other");
    app().addAccount(other);
    // None of the three new apps has figures, so each opens in the empty state. Two share an
    // account and the third belongs to the other one.
    app().addApp(orvtest::makeApp("1000003", account.id));
    app().addApp(orvtest::makeApp("1000004", account.id));
    app().addApp(orvtest::makeApp("1000005", other.id));
    // Keys live in memory, so the test doesn't touch the system's keychain. It is declared before
    // the dashboard that holds a pointer to it.
    AccountSetupContext setup(app(), KeychainStore::apiKeys(std::make_shared<KeychainMemoryBackend>()));
    QList<QUrl> opened;
    // Records the address instead of opening a browser.
    setup.openURL = [&](const QUrl& url) { opened << url; };
    // Filled in by hand because make() sets no setup context, and the offer depends on one.
    DashboardViewController::Services services;
    services.store = &app();
    services.notifications = &center;
    services.toasts = &toasts;
    services.scrollPositions = &positions;
    services.defaults = &defaults;
    services.setup = &setup;
    DashboardViewController dashboard(services);
    dashboard.resize(1000, 700);
    dashboard.show();

    open(dashboard, "1000003");
    // A QPointer turns null when the widget is deleted. A raw pointer could equal a new offer that
    // was given the same address, and the last comparison would then fail wrongly.
    QPointer<QWidget> offer = dash::salesOffer(dashboard);
    ASSERT_TRUE(offer);
    EXPECT_TRUE(offer->isVisible());
    EXPECT_FALSE(dash::emptyStateLabel(dashboard)->isVisible()) << "the offer stands alone";
    auto* link = offer->findChild<LinkLabel*>();
    ASSERT_TRUE(link);
    // Activates the link as a click on its text would.
    Q_EMIT link->label()->linkActivated(link->url().toString());
    EXPECT_EQ(opened, QList<QUrl>{paymentsReportsURL()}) << "the offer's link opens the reports page";
    open(dashboard, "1000004");
    EXPECT_EQ(dash::salesOffer(dashboard), offer.data()) << "same account: the same offer";
    open(dashboard, "1000005");
    // Comes before the inequality: with the old offer deleted and no new one shown, both sides
    // would be null.
    ASSERT_TRUE(dash::salesOffer(dashboard));
    EXPECT_NE(dash::salesOffer(dashboard), offer.data());
    open(dashboard, "1000001");
    EXPECT_FALSE(dash::salesOffer(dashboard)) << "an app with data gets no offer";
}

TEST_F(DashboardTest, TheAgentNoticeComesFirstAndAClosedOneStaysAwayInThatWindowOnly) {
    orvtest::ManualTaskClock clock;
    // The socket path names a file that is not there, so each attempt to connect fails.
    AgentClient client(app(), center,
                       clientEnvironment(settings.file("nobody.sock"), settings.file("OrvennaAgent"), clock));
    client.start();  // nothing listens: after the fourth loss the agent counts as unavailable
    // One failed attempt at the start and one after each of the three waits make four. Draining
    // first lets the client handle a failure and start its timer before the manual clock moves
    // past it.
    for (qint64 delay : {1000, 2000, 5000}) {
        orvtest::drainEvents();
        clock.advance(delay);
    }
    // The result of the last attempt still comes through the event loop, so it is waited for.
    ASSERT_TRUE(orvtest::waitUntil(
        [&] { return client.availability().kind() == AgentClient::Availability::Kind::unavailable; }));

    TrackedApp fresh = orvtest::makeApp("1000003", account.id);
    app().addApp(fresh);
    auto dashboard = make(&client);
    open(*dashboard, "1000003");
    // A copy, because dismissing one changes the stack's own list.
    const QList<Notice> notices = dash::notices(*dashboard)->shown();
    ASSERT_EQ(notices.size(), 2);
    // The first place goes to the agent's notice; the second is the app's own, as the app has no
    // data.
    EXPECT_EQ(notices[0].kind, Notice::Kind::agentUnavailable);
    EXPECT_EQ(notices[0].text,
              "Orvenna’s background agent isn’t running, so data isn’t being collected (Not registered).");
    Q_EMIT dash::notices(*dashboard)->dismissRequested(notices[0]);
    EXPECT_EQ(dash::notices(*dashboard)->shown().size(), 1);
    // Unlike the notice about data timing, closing this one leaves no mark on the app. It is about
    // the agent and may matter again in another window.
    EXPECT_FALSE(tracked("1000003").dismissedNotices) << "nothing stored";
    // Leaves the app and comes back, which builds the notices anew; the closed one must still be
    // missing.
    open(*dashboard, "1000001");
    open(*dashboard, "1000003");
    EXPECT_EQ(dash::notices(*dashboard)->shown().size(), 1) << "closed for this window's whole run";

    // Shares the store and defaults with the first window, so the notice showing here proves that
    // the closing was kept in the first dashboard alone.
    auto otherWindow = make(&client);
    open(*otherWindow, "1000003");
    EXPECT_EQ(dash::notices(*otherWindow)->shown().first().kind, Notice::Kind::agentUnavailable);
}

TEST_F(DashboardTest, RefreshAsksOncePerAppAndShowsOneToastPerApp) {
    const QString socketPath = settings.file("agent.sock");
    const QString agentExecutable = settings.file("OrvennaAgent");
    // Stands for the client's own copy of the agent. Its content is never run; the test needs the
    // file for its modification time.
    orvtest::writeFile(agentExecutable, "agent");
    QFile file(agentExecutable);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // 300 ms later than the time the agent reports, and the client is still expected to connect,
    // so a difference below a second must not count as another executable.
    file.setFileTime(agentExecutableTime.addMSecs(300), QFileDevice::FileModificationTime);
    file.close();
    orvtest::ScriptedAgent agent(socketPath);
    // Version and bundle path match the client's environment, so the client has no reason to take
    // this agent for another one. No app is syncing at the start.
    agent.helloReply = QJsonObject{{"agentVersion", "1.0 (5)"},
                                   {"bundlePath", "/bundle"},
                                   {"executableModifiedAt", json::iso8601(agentExecutableTime)},
                                   {"launchedAt", "2025-03-01T09:00:00Z"},
                                   {"syncingAppIDs", QJsonArray{}},
                                   {"syncProgress", QJsonObject{}}};
    ASSERT_TRUE(agent.listen());
    orvtest::ManualTaskClock clock;
    AgentClient client(app(), center, clientEnvironment(socketPath, agentExecutable, clock));
    client.start();
    ASSERT_TRUE(orvtest::waitUntil(
        [&] { return client.availability().kind() == AgentClient::Availability::Kind::connected; }));

    auto dashboard = make(&client);
    open(*dashboard, "1000001");
    dashboard->refresh();
    // Called before the event loop has run, while the first request is still open, so one request
    // must reach the agent and not two.
    dashboard->refresh();
    ASSERT_TRUE(orvtest::waitUntil([&] { return agent.requestsFor(orvtest::AgentOp::refresh).size() == 1; }));
    EXPECT_TRUE(dashboard->refresher().isInFlight("1000001"));
    EXPECT_EQ(
        agent.requestsFor(orvtest::AgentOp::refresh)[0].value("args").toObject().value("appID").toString(),
        "1000001");
    // A text as the second argument is an error reply; the null value used further down is a
    // success.
    agent.reply(agent.lastID(orvtest::AgentOp::refresh), "No network connection.");
    ASSERT_TRUE(orvtest::waitUntil([&] { return !toasts.toasts().isEmpty(); }));
    EXPECT_FALSE(dashboard->refresher().isInFlight("1000001"));
    const Toast toast = toasts.toasts().first();
    // The id is made from the app's id, so a later failure of the same app replaces this toast
    // instead of adding one.
    EXPECT_EQ(toast.id, "refresh-1000001");
    EXPECT_EQ(toast.title, "Couldn’t refresh App 1000001");
    EXPECT_EQ(toast.message, "No network connection.");
    ASSERT_TRUE(toast.action);
    EXPECT_EQ(toast.action->title, "Try Again");

    // Runs the toast's Try Again, which must send a request just as refresh() does.
    toasts.runAction(toast.id);
    ASSERT_TRUE(orvtest::waitUntil([&] { return agent.requestsFor(orvtest::AgentOp::refresh).size() == 2; }));
    agent.reply(agent.lastID(orvtest::AgentOp::refresh), "Still no network.");
    // Waits for the new text, as a toast with the old one may still be on show when the reply is
    // sent.
    ASSERT_TRUE(orvtest::waitUntil([&] { return toasts.toasts().first().message == "Still no network."; }));
    EXPECT_EQ(toasts.toasts().size(), 1) << "one toast per app";

    // Success shows nothing; a retry after the dashboard is gone sends nothing.
    const Toast last = toasts.toasts().first();
    dashboard->refresh();
    ASSERT_TRUE(orvtest::waitUntil([&] { return agent.requestsFor(orvtest::AgentOp::refresh).size() == 3; }));
    agent.reply(agent.lastID(orvtest::AgentOp::refresh), QJsonValue());
    ASSERT_TRUE(orvtest::waitUntil([&] { return !dashboard->refresher().isInFlight("1000001"); }));
    // The one left is the second failure's; success neither adds a toast nor takes that one away.
    EXPECT_EQ(toasts.toasts().size(), 1);
    // The agent's sync and ratings events drive the progress row under the table.
    dashboard->show();
    agent.event({{"syncStateDidChange", QJsonObject{{"appID", "1000001"}, {"syncing", true}}}});
    ASSERT_TRUE(orvtest::waitUntil([&] { return dash::progressStatus(*dashboard)->isVisible(); }));
    EXPECT_EQ(dash::progressStatus(*dashboard)->text(), "Refreshing data…");
    EXPECT_TRUE(dash::progressBar(*dashboard)->isVisible());
    EXPECT_EQ(dash::progressBar(*dashboard)->accessibleName(), "Refreshing analytics data");
    EXPECT_EQ(dash::contentBottomInset(*dashboard), 12);
    // Asked while the agent says it is syncing this app. The progress event below is waited for
    // first, so a wrongly sent request would have had time to arrive.
    dashboard->refresh();
    agent.event(
        {{"syncProgressDidChange",
          QJsonObject{{"appID", "1000001"}, {"progress", QJsonObject{{"completed", 3}, {"total", 12}}}}}});
    // 3 of 12 is a quarter, and the bar counts in thousandths, so the value is 250.
    ASSERT_TRUE(orvtest::waitUntil([&] { return dash::progressBar(*dashboard)->value() == 250; }));
    EXPECT_EQ(agent.requestsFor(orvtest::AgentOp::refresh).size(), 3u)
        << "no refresh while the agent syncs the app";
    agent.event({{"syncStateDidChange", QJsonObject{{"appID", "1000001"}, {"syncing", false}}}});
    ASSERT_TRUE(orvtest::waitUntil([&] { return !dash::progressStatus(*dashboard)->isVisible(); }));
    EXPECT_EQ(dash::contentBottomInset(*dashboard), 0);
    // The event names another app, yet the row appears: ratings progress is not bound to the app
    // on show.
    agent.event(
        {{"ratingsFetchStateDidChange",
          QJsonObject{{"_0", QJsonObject{{"appID", "9"}, {"index", 3}, {"total", 12}, {"fraction", 0.3}}}}}});
    ASSERT_TRUE(orvtest::waitUntil([&] { return dash::progressStatus(*dashboard)->isVisible(); }));
    EXPECT_EQ(dash::progressStatus(*dashboard)->text(), "Updating ratings… (3 of 12)");
    EXPECT_EQ(dash::progressBar(*dashboard)->accessibleName(), "Updating ratings");
    // Taken from the fraction, 0.3 of 1000. The index and total in the text would have given 250.
    EXPECT_EQ(dash::progressBar(*dashboard)->value(), 300);

    // The saved toast still holds an action made by this dashboard, so running it now tests that
    // the action copes with its owner being gone.
    dashboard.reset();
    toasts.show(last);
    toasts.runAction(last.id);
    orvtest::drainEvents();
    EXPECT_EQ(agent.requestsFor(orvtest::AgentOp::refresh).size(), 3u);
}

TEST_F(DashboardTest, EventsEditorSavesEachChangeAtOnce) {
    TrackedApp target = tracked("1000001");
    // Given out of order on purpose, with the imported release added last, so the sorting below is
    // the editor's work.
    target.events = {orvtest::timelineEvent("2025-01-10", "Winter sale", EventType::campaign),
                     orvtest::timelineEvent("2025-03-01", "Spring", EventType::campaign)};
    AppEvent imported = orvtest::timelineEvent("2025-02-01", "2.0", EventType::version, QString("MAC_OS"));
    imported.origin = EventOrigin::versionHistory;
    target.events.append(imported);
    app().updateApp(target);

    // The day is the one the editor should offer for a new event; without it the editor starts on
    // today.
    EventsEditorViewController editor(app(), target, QString("2025-02-14"), nullptr, nullptr);
    editor.show();
    EXPECT_EQ(editor.titleLabel()->text(), "Events for App 1000001");
    EXPECT_EQ(editor.datePicker()->date(), QDate(2025, 2, 14));
    EXPECT_EQ(editor.datePicker()->text(), "Feb 14, 2025") << "days read as in the rest of the application";
    // Focus needs an active window, which the platform may not grant, so the check counts only
    // when the window is active.
    EXPECT_TRUE(editor.labelField()->hasFocus() || !editor.isActiveWindow())
        << "a given day focuses the label";
    EXPECT_EQ(editor.table()->rowCount(), 3);
    EXPECT_EQ(editor.table()->item(0, 0)->text(), "Mar 1, 2025") << "newest first";

    // Blanks and a tab, not an empty text, so this shows that the label is trimmed before it is
    // judged.
    editor.labelField()->setText(" \t  ");
    editor.addEvent();
    EXPECT_EQ(editor.events().size(), 3) << "a blank label adds nothing";

    // Index 2 is the campaign type, as the saved event confirms below.
    editor.typePopup()->setCurrentIndex(2);
    editor.labelField()->setText("  Valentine promo ");
    QTest::keyClick(editor.labelField(), Qt::Key_Return);
    ASSERT_EQ(editor.events().size(), 4);
    EXPECT_TRUE(editor.isVisible()) << "Return in the label field adds; it does not close";
    EXPECT_TRUE(editor.labelField()->text().isEmpty());
    EXPECT_EQ(editor.datePicker()->date(), QDate(2025, 2, 14)) << "the day stays for the next one";
    EXPECT_EQ(editor.table()->item(1, 0)->text(), "Feb 14, 2025") << "between the two campaigns, by day";
    // Read from the store while the editor is still open, so nothing waits for Done.
    const QList<AppEvent> saved = tracked("1000001").events;
    EXPECT_TRUE(std::any_of(saved.begin(), saved.end(), [](const AppEvent& e) {
        return e.label == "Valentine promo" && e.type == EventType::campaign && e.date == "2025-02-14";
    })) << "saved at once, trimmed";

    // The imported release: not deletable, not editable, then changed to the user's own.
    const int importedRow = 2;
    // The new event on Feb 14 went in above the release and moved it from row 1 to row 2.
    EXPECT_EQ(editor.table()->item(importedRow, 0)->text(), "Feb 1, 2025");
    editor.table()->selectRow(importedRow);
    EXPECT_FALSE(editor.deleteButton()->isEnabled());
    EXPECT_TRUE(editor.labelFieldOfRow(importedRow)->isReadOnly());
    // The platform code MAC_OS is shown as a symbol, so its tooltip is the text to check.
    EXPECT_EQ(editor.table()->cellWidget(importedRow, 2)->findChild<QLabel*>("platformSymbol")->toolTip(),
              "Mac");
    std::unique_ptr<QMenu> menu(editor.contextMenu(importedRow));
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), "Change to Manual Event");
    // A row of the user's own and a row that doesn't exist both get an empty menu, not null, so
    // the result can be used without a check.
    EXPECT_TRUE(std::unique_ptr<QMenu>(editor.contextMenu(0))->isEmpty());
    EXPECT_TRUE(std::unique_ptr<QMenu>(editor.contextMenu(-1))->isEmpty());
    // Changes the event's origin in place: the row stays where it is, its label opens for editing
    // with the text selected, and Delete Event becomes available.
    menu->actions().first()->trigger();
    EXPECT_FALSE(editor.labelFieldOfRow(importedRow)->isReadOnly());
    EXPECT_EQ(editor.labelFieldOfRow(importedRow)->selectedText(), "2.0");
    EXPECT_TRUE(editor.deleteButton()->isEnabled());

    // An inline edit: cleared restores, changed saves.
    QLineEdit* field = editor.labelFieldOfRow(0);
    field->setText("");
    // Called directly with the field, as the editor would call it when editing ends; an empty
    // label is refused and the stored one put back.
    editor.labelEdited(field);
    EXPECT_EQ(field->text(), "Spring");
    field->setText("Spring launch");
    editor.labelEdited(field);
    // Again read from the store, so the inline edit is known to be saved and not just shown.
    const QList<AppEvent> edited = tracked("1000001").events;
    EXPECT_TRUE(std::any_of(edited.begin(), edited.end(),
                            [](const AppEvent& e) { return e.label == "Spring launch"; }));

    editor.table()->selectRow(0);
    // Deletes the selected row, Spring launch of Mar 1, so four events become three and Feb 14
    // moves to the top.
    editor.deleteEvent();
    EXPECT_EQ(editor.events().size(), 3);
    EXPECT_EQ(editor.table()->item(0, 0)->text(), "Feb 14, 2025");
}

TEST_F(DashboardTest, EventsEditorWithoutADayStartsTodayAndKeepsTheOrderOfOneDay) {
    EventsEditorViewController editor(app(), tracked("1000002"), std::nullopt, nullptr, nullptr);
    editor.show();
    // Today is taken in UTC, not in local time.
    EXPECT_EQ(editor.datePicker()->date(), QDateTime::currentDateTimeUtc().date());
    // Without a given day the user has yet to choose one, so the label doesn't take the focus.
    EXPECT_FALSE(editor.labelField()->hasFocus());
    editor.datePicker()->setDate(QDate(2025, 1, 1));
    // Both go on the same date, so sorting by day alone doesn't settle their order.
    for (const char* label : {"first", "second"}) {
        editor.labelField()->setText(label);
        editor.addEvent();
    }
    EXPECT_EQ(editor.labelFieldOfRow(0)->text(), "second") << "the newer addition above the older";
    EXPECT_EQ(editor.labelFieldOfRow(1)->text(), "first");

    // A day that can't be parsed falls back to 1970-01-01 instead of leaving the picker without a
    // date.
    EventsEditorViewController malformed(app(), tracked("1000002"), QString("not a day"), nullptr, nullptr);
    EXPECT_EQ(malformed.datePicker()->date(), QDate(1970, 1, 1));
}

// A list of many releases is one stop of the Tab chain: Tab leaves it for the controls below, and
// Shift+Tab comes back to it, in one press each.
// The list is one Tab stop however many events it holds, the user's own among them (their labels are
// fields in the cells): Tab goes round the sheet's controls, each once. Return (or F2) on a row of
// the user's edits its label in place; Return there saves it and gives the list back the focus, Tab
// goes on to the next control.
TEST_F(DashboardTest, EventsEditorListIsOneTabStop) {
    TrackedApp target = tracked("1000001");
    // Days 4, 8, 12 and 16 are imported and the other twelve are the user's. Listed newest first,
    // row 0 is day 16 and imported, and row 1 is day 15 and editable.
    for (int day = 1; day <= 16; ++day) {
        const QByteArray date = QString("2025-01-%1").arg(day, 2, 10, QChar('0')).toLatin1();
        const QByteArray label = QString("1.%1").arg(day).toLatin1();
        AppEvent event = orvtest::timelineEvent(date.constData(), label.constData(), EventType::version);
        event.origin = day % 4 == 0 ? EventOrigin::versionHistory : EventOrigin::manual;
        target.events.append(event);
    }
    app().updateApp(target);
    EventsEditorViewController editor(app(), target, std::nullopt, nullptr, nullptr);
    editor.show();
    // Tab and focusWidget() work on the active window, so the walk can't start before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    ASSERT_EQ(editor.table()->rowCount(), 16);
    editor.table()->setFocus();
    editor.table()->selectRow(0);
    QList<QWidget*> stops{editor.table()};
    // The bound of 40 ends the walk if the focus is caught somewhere and never gets back to the
    // list.
    for (int step = 0; step < 40; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* at = QApplication::focusWidget();
        // Back at the list: the round is complete.
        if (at == editor.table()) break;
        // Tab walks the date's month, day and year first.
        if (at == stops.last()) continue;
        // A widget met again before the list would mean a loop that leaves the list out.
        ASSERT_FALSE(stops.contains(at)) << "a stop came round twice";
        stops.append(at);
    }
    // The loop also ends when its steps run out, so the full round has to be confirmed.
    ASSERT_EQ(QApplication::focusWidget(), editor.table());
    EXPECT_EQ(stops.at(1), editor.datePicker());
    // The date, type and label of a new event, Add Event and Done (Delete Event waits for a row of
    // the user's, which row 0 is not).
    EXPECT_EQ(stops.size(), 6);
    // The label fields of the user's rows sit inside the table, and none of them may be a stop of
    // its own.
    for (QWidget* stop : stops.mid(1))
        EXPECT_FALSE(editor.table()->isAncestorOf(stop)) << stop->metaObject()->className();
    EXPECT_EQ(editor.table()->currentRow(), 0) << "the list keeps its selection";

    // Row 1 is the user's 15th event.
    editor.table()->selectRow(1);
    QTest::keyClick(editor.table(), Qt::Key_Return);
    QLineEdit* field = editor.labelFieldOfRow(1);
    ASSERT_TRUE(field);
    EXPECT_EQ(QApplication::focusWidget(), field);
    field->setText("1.15 renamed");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), editor.table());
    // The editor's events are not in the table's order, so the row is first turned into a position
    // in the list.
    EXPECT_EQ(editor.events().at(editor.positionOfRow(1)).label, "1.15 renamed");
    QTest::keyClick(editor.table(), Qt::Key_F2);
    // The same field as before: saving the edit didn't rebuild the row.
    EXPECT_EQ(QApplication::focusWidget(), field);
    // From a cell's field, Tab goes where it would go from the list itself, not to the label of
    // the next row.
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), editor.datePicker());
    // An imported row's label is not edited.
    editor.table()->selectRow(0);
    editor.table()->setFocus();
    QTest::keyClick(editor.table(), Qt::Key_F2);
    EXPECT_EQ(QApplication::focusWidget(), editor.table());
}

// Tests the bar by itself, without a dashboard: first what each mode shows, then which signal each
// press gives.
TEST(SelectionActionPanelTest, ModesAndPresses) {
    SelectionActionPanel panel;
    panel.show();
    struct Case {
        SelectionActionPanel::Mode mode;
        bool multipleRows;
        bool hint;
        bool graph;
        const char* primary;
        bool cancel;
    };
    // The graph button needs both the first mode and several rows. The third and fourth cases pass
    // several rows in the other modes and still expect it hidden.
    for (const Case& c :
         {Case{SelectionActionPanel::Mode::chooseCompare, false, false, false, "Compare…", false},
          Case{SelectionActionPanel::Mode::chooseCompare, true, false, true, "Compare…", false},
          Case{SelectionActionPanel::Mode::awaitingSecond, true, true, false, "Cancel", false},
          Case{SelectionActionPanel::Mode::ready, true, false, false, "Compare 2 ranges", true}}) {
        panel.configure(c.mode, c.multipleRows);
        // isVisibleTo asks whether the child would show along with the panel, so the result
        // doesn't depend on the window itself being on screen.
        EXPECT_EQ(panel.hint()->isVisibleTo(&panel), c.hint);
        EXPECT_EQ(panel.graphButton()->isVisibleTo(&panel), c.graph);
        EXPECT_EQ(panel.primaryButton()->text(), c.primary);
        EXPECT_EQ(panel.cancelButton()->isVisibleTo(&panel), c.cancel);
    }
    // Unconnected: presses do nothing.
    panel.primaryButton()->click();
    panel.cancelButton()->click();
    panel.closeButton()->click();

    // Collects the signals in order, so one comparison at the end checks both what was sent and
    // that nothing was sent twice.
    QStringList calls;
    using P = SelectionActionPanel;
    QObject::connect(&panel, &P::compareWithRequested, &panel, [&] { calls << "compareWith"; });
    QObject::connect(&panel, &P::cancelCompareRequested, &panel, [&] { calls << "cancel"; });
    QObject::connect(&panel, &P::compareRequested, &panel, [&] { calls << "compare"; });
    QObject::connect(&panel, &P::dismissRequested, &panel, [&] { calls << "dismiss"; });
    // The signal hands over the button, which gives the receiver a place to open its menu at; any
    // other widget is recorded as "?".
    QObject::connect(&panel, &P::graphRequested, &panel,
                     [&](QWidget* anchor) { calls << (anchor == panel.graphButton() ? "graph" : "?"); });
    // The primary button means something else in each mode: here it cancels, in the ready mode it
    // compares, and in the first mode it starts the comparison.
    panel.configure(SelectionActionPanel::Mode::awaitingSecond, false);
    panel.primaryButton()->click();
    panel.configure(SelectionActionPanel::Mode::ready, true);
    panel.primaryButton()->click();
    // The separate Cancel button gives the same signal as the primary one did while waiting, so
    // "cancel" stands twice in the list.
    panel.cancelButton()->click();
    panel.configure(SelectionActionPanel::Mode::chooseCompare, true);
    panel.primaryButton()->click();
    panel.graphButton()->click();
    panel.closeButton()->click();
    EXPECT_EQ(calls, (QStringList{"cancel", "compare", "cancel", "compareWith", "graph", "dismiss"}));
    EXPECT_NE(panel.backgroundColor(), panel.borderColor());
}
