// The main window's panes over a real data store on the offscreen platform: the rail and its
// shortcuts, drag reordering of apps, the sidebar's tree and status line, graph and comparison tabs,
// what a relaunch restores (and what a second window leaves alone), keyboard order and accessible
// names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <thread>

#include "Services/AI/BinaryResolver.h"
#include "Services/SalesReports/SalesReportArchive.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationName.h"
#include "app/Common/ShellTestSupport.h"
#include "app/Models/AI/ChatSuggestions.h"
#include "app/Models/Common/ScrollMemory.h"
#include "app/Models/Common/ToastCenter.h"
#include "app/Models/Common/UIState.h"
#include "app/Models/Common/UIStateChanges.h"
#include "app/Models/Insights/InsightListHelpers.h"
#include "app/Models/Sidebar/SidebarText.h"
#include "app/Models/Sidebar/SidebarTreeModel.h"
#include "app/Services/AI/AIChatStore.h"
#include "app/Services/AI/AIDataExporter.h"
#include "app/Services/Accounts/AccountKeyRecheck.h"
#include "app/Services/Agent/AgentClient.h"
#include "app/Services/Common/Analytics.h"
#include "app/Services/Listing/ListingSheetServices.h"
#include "app/ViewControllers/AI/AIChatViewController.h"
#include "app/ViewControllers/Dashboard/ComparisonViewController.h"
#include "app/ViewControllers/Insights/InsightsViewController.h"
#include "app/ViewControllers/Listing/ListingViewController.h"
#include "app/ViewControllers/Shell/AppearanceController.h"
#include "app/ViewControllers/Shell/DetailTabViewController.h"
#include "app/ViewControllers/Shell/MainSplitViewController.h"
#include "app/ViewControllers/Shell/RestoredTabContent.h"
#include "app/ViewControllers/Sidebar/SidebarViewController.h"
#include "app/Views/Charts/RangeChartView.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/ToastStackView.h"
#include "app/Views/Common/ToastView.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Shell/DetailToolbarTitleView.h"
#include "app/Views/Sidebar/InsightUnseenDot.h"
#include "app/Views/Sidebar/NavigationCellDelegate.h"
#include "app/Views/Sidebar/SidebarAppRail.h"
#include "app/Views/Sidebar/SidebarAppRailHeader.h"
#include "app/Views/Sidebar/SidebarAppRailItem.h"
#include "app/Views/Sidebar/SidebarOutlineView.h"
#include "platform/KeychainMemoryBackend.h"
#include "platform/KeychainStore.h"
#include "support/DataStoreTestSupport.h"
#include "support/FakeAITools.h"
#include "support/TestSupport.h"
#include "utils/UserDefaults.h"

using namespace orv;

namespace {

ComparisonSnapshot monthlySnapshot(const QString& appID) {
    ComparisonSnapshot s;
    s.id = 1;
    s.mode = TimelineMode::monthly;
    s.appID = appID;
    s.appName = "App " + appID;
    s.before.start = "2025-01-01";
    s.before.end = "2025-01-31";
    s.after.start = "2025-02-01";
    s.after.end = "2025-02-28";
    return s;
}

struct Panes : ::testing::Test {
    Panes() : defaults(dir.file("app.defaults.json")) {
        store = std::make_unique<DataStore>(DataStore::Program::application, dir.file("data"), center);
        first = orvtest::makeAccount("First");
        second = orvtest::makeAccount("Second");
        store->addAccount(first);
        store->addAccount(second);
        for (const char* id : {"101", "102", "103"}) store->addApp(orvtest::makeApp(id, first.id));
        for (const char* id : {"201", "202"}) store->addApp(orvtest::makeApp(id, second.id));
    }
    ~Panes() override {
        windows.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    MainWindowServices services() {
        MainWindowServices s;
        s.store = store.get();
        s.notifications = &center;
        s.defaults = &defaults;
        s.scrollPositions = &positions;
        s.aiResolver = aiResolver;
        s.insights = insightLists;
        s.uiState = &uiState;
        s.toasts = toastCenter;
        s.agent = agentClient;
        return s;
    }

    // A main window holding a new content, shown; `primary` windows keep their state.
    MainSplitViewController& open(bool primary = true) {
        auto window = std::make_unique<QMainWindow>();
        auto content = std::make_unique<MainSplitViewController>(services());
        if (!primary) content->setPersistsWindowState(false);
        window->setCentralWidget(content->widget());
        window->resize(1400, 900);
        window->show();
        // The first appearance (sidebar width, chat panel) runs after the first layout.
        QApplication::processEvents();
        MainSplitViewController& ref = *content;
        contents.push_back(std::move(content));
        windows.push_back(std::move(window));
        return ref;
    }

    // The sidebar's rows below the last fixed view: the groups and rows of the tabs the user opened.
    static QStringList rowsBelowFixedViews(SidebarViewController& sidebar) {
        const QStringList ids = sidebar.treeModel()->rowIDs();
        qsizetype last = -1;
        for (const NavigationDestination::PinnedSection& row : NavigationDestination::pinnedSections())
            last = std::max(last, ids.indexOf(row.id));
        return ids.mid(last + 1);
    }
    // The tabs the user opened, in navigation order: they follow every fixed tab.
    static QStringList openedTabs(const QStringList& navigationOrder) {
        return navigationOrder.mid(fixedTabCount());
    }
    static qsizetype fixedTabCount() { return NavigationDestination::pinnedSections().size(); }
    // A graph and a comparison of app 103, opened in `window` (which saves them when it is primary).
    void openGraphAndComparisonOf103(MainSplitViewController& window) {
        window.selectApp("103");
        DetailTabViewController& detail = *window.detailViewController();
        const TrackedApp app = *store->app("103");
        detail.openGraphFromDashboard(app, GraphableColumn(MetricKey::impressions), "2025-01-01",
                                      "2025-01-31", GraphGranularity::week, true);
        detail.openComparisonFromDashboard(app, monthlySnapshot("103"));
    }

    QStringList railIDs(const SidebarAppRail& rail) const {
        QStringList ids;
        for (const SidebarAppRailItem* item : rail.items()) ids.append(item->appID());
        return ids;
    }

    orvtest::TempDir dir;
    qsw::UserDefaults defaults;
    NotificationCenter center;
    ScrollPositionTable positions;
    std::unique_ptr<DataStore> store;
    Account first, second;
    orv::UIStateChanges uiState;
    // Outlives the windows that read it.
    std::optional<InsightListHelpers> ownedLists;
    std::vector<std::unique_ptr<MainSplitViewController>> contents;
    std::vector<std::unique_ptr<QMainWindow>> windows;
    BinaryResolver* aiResolver = nullptr;
    InsightListHelpers* insightLists = nullptr;
    ToastCenter* toastCenter = nullptr;
    AgentClient* agentClient = nullptr;
};

}  // namespace

TEST_F(Panes, TheRailGroupsAppsByAccountAndCtrlDigitsSwitchApps) {
    MainSplitViewController& content = open();
    SidebarAppRail& rail = *content.sidebarViewController()->appRail();
    EXPECT_EQ(railIDs(rail), QStringList({"101", "102", "103", "201", "202"}));
    EXPECT_EQ(rail.headers().size(), 2);
    EXPECT_EQ(rail.items().at(0)->toolTip(), "App 101\nFirst\nCtrl+1");
    EXPECT_EQ(content.selectedApp()->id, "101");

    QMainWindow& window = *windows.back();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(content.selectedApp()->id, "201");
    EXPECT_EQ(content.currentApp()->id, "201");
    EXPECT_TRUE(rail.items().at(3)->isSelected());
    EXPECT_FALSE(rail.items().at(0)->isSelected());
    QTest::keyClick(&window, Qt::Key_9, Qt::ControlModifier);  // no ninth app
    EXPECT_EQ(content.selectedApp()->id, "201");
    EXPECT_EQ(UIState::load(defaults).selectedAppID, "201");
    // A hidden rail ignores its shortcuts.
    rail.hide();
    EXPECT_FALSE(rail.commandShortcut(0));
    EXPECT_EQ(content.selectedApp()->id, "201");
}

// A click on the shown app's tile leaves its tab as it is, read and built once; another tile
// selects its app.
TEST_F(Panes, AClickOnTheShownAppsTileSelectsNothingAgain) {
    MainSplitViewController& content = open();
    SidebarViewController& sidebar = *content.sidebarViewController();
    SidebarAppRail& rail = *sidebar.appRail();
    ASSERT_EQ(content.selectedApp()->id, "101");
    QSignalSpy selected(&sidebar, &SidebarViewController::appSelected);
    QTest::mouseClick(rail.items().at(0), Qt::LeftButton);
    orvtest::drainEvents();
    EXPECT_EQ(selected.count(), 0);
    EXPECT_EQ(content.selectedApp()->id, "101");
    EXPECT_TRUE(rail.items().at(0)->isSelected());
    QTest::mouseClick(rail.items().at(1), Qt::LeftButton);
    orvtest::drainEvents();
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(content.selectedApp()->id, "102");
}

// The rail's tiles and its add button are Tab stops: Return or Space on a tile selects its app (its
// focus survives the rebuild that follows), Return on the add button opens the add menu.
TEST_F(Panes, RailTilesAndTheAddButtonAnswerTheKeyboard) {
    MainSplitViewController& content = open();
    SidebarAppRail& rail = *content.sidebarViewController()->appRail();
    QMainWindow& window = *windows.back();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (const auto& [index, key] : {std::pair{2, Qt::Key_Return}, std::pair{3, Qt::Key_Space}}) {
        SidebarAppRailItem* tile = rail.items().at(index);
        EXPECT_TRUE(tile->focusPolicy() & Qt::TabFocus);
        const QString appID = tile->appID();
        tile->setFocus(Qt::TabFocusReason);
        QTest::keyClick(tile, key);
        orvtest::drainEvents();
        EXPECT_EQ(content.selectedApp()->id, appID);
        QWidget* focused = QApplication::focusWidget();
        auto* focusedTile = qobject_cast<SidebarAppRailItem*>(focused);
        ASSERT_TRUE(focusedTile);
        EXPECT_EQ(focusedTile->appID(), appID);
    }
    // From the last tile Tab reaches the add button.
    rail.items().last()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(rail.items().last(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), rail.addButton());
    // And Shift+Tab goes back to it.
    QTest::keyClick(rail.addButton(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), rail.items().last());
    rail.addButton()->setFocus(Qt::TabFocusReason);
    int menus = 0;
    rail.addMenuProvider = [&menus]() -> QMenu* {
        ++menus;
        return nullptr;
    };
    QTest::keyClick(rail.addButton(), Qt::Key_Return);
    EXPECT_EQ(menus, 1);
}

// A live switch to dark reaches every view: the window switched after it was built paints and
// resolves its colours as one built in dark does. Each widget's palette is compared with its twin's
// (by place in the tree), and the panes are compared pixel for pixel.
TEST_F(Panes, ALiveSwitchToDarkLooksAsAWindowStartedDark) {
    const QPalette original = QApplication::palette();
    const auto restore = qScopeGuard([&] { QApplication::setPalette(original); });
    AppearanceController::install(Appearance::light);
    MainSplitViewController& switched = open();
    AppearanceController::install(Appearance::dark);
    orvtest::drainEvents();
    MainSplitViewController& started = open(false);
    orvtest::drainEvents();

    // Twins by their place in the tree: class names and indexes among siblings up to the window.
    const auto place = [](const QWidget* widget) {
        QStringList parts;
        for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
            const QObjectList siblings = w->parentWidget()->children();
            parts.prepend(QString::fromLatin1(w->metaObject()->className()) + u'#' +
                          QString::number(siblings.indexOf(const_cast<QWidget*>(w))));
        }
        return parts.join(u'/');
    };
    QHash<QString, QWidget*> twins;
    for (QWidget* widget : windows.back()->findChildren<QWidget*>()) twins.insert(place(widget), widget);
    QStringList differing;
    int compared = 0;
    for (QWidget* widget : windows.front()->findChildren<QWidget*>()) {
        QWidget* twin = twins.value(place(widget));
        if (!twin || !widget->isVisible() || !twin->isVisible()) continue;
        ++compared;
        for (const QPalette::ColorRole role :
             {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text, QPalette::Button,
              QPalette::ButtonText, QPalette::PlaceholderText, QPalette::Link, QPalette::Highlight})
            if (widget->palette().color(role) != twin->palette().color(role)) {
                differing << place(widget) + QStringLiteral(" role %1: %2, started dark %3")
                                                 .arg(int(role))
                                                 .arg(widget->palette().color(role).name(),
                                                      twin->palette().color(role).name());
                break;
            }
    }
    EXPECT_GT(compared, 30);
    EXPECT_TRUE(differing.isEmpty()) << differing.join(u'\n').toStdString();

    const struct {
        const char* name;
        QWidget* switched;
        QWidget* started;
    } panes[] = {
        {"app rail", switched.sidebarViewController()->appRail(), started.sidebarViewController()->appRail()},
        {"sidebar", switched.sidebarViewController(), started.sidebarViewController()},
        {"whole window", switched.widget(), started.widget()},
    };
    // Each pane grabbed while its window is the active one, as the selection looks there.
    const auto picture = [](QWidget* pane) {
        QApplication::setActiveWindow(pane->window());
        orvtest::drainEvents();
        return pane->grab().toImage();
    };
    for (const auto& pane : panes) {
        SCOPED_TRACE(pane.name);
        ASSERT_EQ(pane.switched->size(), pane.started->size());
        EXPECT_TRUE(picture(pane.switched) == picture(pane.started));
    }
}

TEST_F(Panes, DraggingATileReordersTheAppsOfItsAccount) {
    MainSplitViewController& content = open();
    SidebarAppRail& rail = *content.sidebarViewController()->appRail();
    QApplication::processEvents();
    SidebarAppRailItem* tile = rail.items().at(0);
    const QRect second =
        QRect(rail.items().at(1)->mapTo(tile->window(), QPoint()), rail.items().at(1)->size());
    const QPoint grab = tile->mapTo(tile->window(), tile->rect().center());
    ASSERT_TRUE(rail.beginDrag(tile, grab));
    ASSERT_TRUE(rail.dragGhost());
    // Past the second tile's midpoint with the ghost's bottom edge.
    rail.continueDrag(grab + QPoint(0, second.height() / 2 + 8));
    rail.endDrag();
    EXPECT_FALSE(rail.dragGhost());
    EXPECT_EQ(railIDs(rail), QStringList({"102", "101", "103", "201", "202"}));
    QStringList stored;
    for (const TrackedApp& app : store->apps(first.id)) stored.append(app.id);
    EXPECT_EQ(stored, QStringList({"102", "101", "103"}));

    // A drag that returns to its place reports nothing; a tile never leaves its account.
    tile = rail.items().at(3);
    const QPoint again = tile->mapTo(tile->window(), tile->rect().center());
    ASSERT_TRUE(rail.beginDrag(tile, again));
    rail.continueDrag(again + QPoint(0, -400));
    EXPECT_GE(rail.dragGhost()->y(),
              tile->parentWidget()->mapTo(rail.dragGhost()->parentWidget(), QPoint()).y());
    rail.continueDrag(again);
    rail.endDrag();
    EXPECT_EQ(railIDs(rail), QStringList({"102", "101", "103", "201", "202"}));
}

// An account's name takes one line when it fits a tile's width, two (the second cut) when not.
TEST(SidebarAppRailHeader, ANameTakesOneLineWhenItFitsATile) {
    const int line = QFontMetrics(uiFont(10, QFont::Medium)).height();
    EXPECT_EQ(SidebarAppRailHeader(QStringLiteral("Fixture Account 1")).height(), line);
    EXPECT_EQ(SidebarAppRailHeader(QStringLiteral("Quistral Works Holdings International")).height(),
              2 * line);
}

TEST(SidebarAppRailDrop, DropIndexMovesPastMidpoints) {
    const QList<double> midpoints = {40, 120, 200};
    const struct {
        int current;
        double top, bottom;
        int expected;
    } cases[] = {
        {0, 80, 160, 1},   // bottom past the second midpoint
        {0, 40, 120, 0},   // exactly on it: stays
        {0, 200, 280, 2},  // far below: last
        {2, 100, 180, 1},  // top above the middle one's midpoint
        {2, 0, 80, 0},    {1, 80, 160, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SidebarAppRail::dropIndex(c.current, midpoints, c.top, c.bottom), c.expected)
            << c.current << " " << c.top;
}

TEST_F(Panes, ASingleAppCannotBeDraggedAndASingleAccountHasNoHeaders) {
    SidebarAppRail rail;
    SidebarAppRail::Section one{
        first.id, "First", {SidebarAppRail::Entry{"1", "One", "One", {}, 0, true, true}}};
    rail.update({one}, QString("1"));
    EXPECT_TRUE(rail.headers().isEmpty());
    EXPECT_EQ(rail.items().at(0)->toolTip(), "One\nCtrl+1");
    EXPECT_EQ(rail.items().at(0)->accessibleName(), "One, new errors");
    EXPECT_FALSE(rail.beginDrag(rail.items().at(0), QPoint()));
    int selected = 0;
    QObject::connect(&rail, &SidebarAppRail::appSelected, &rail, [&selected](const QString&) { ++selected; });
    QTest::mouseClick(rail.items().at(0), Qt::LeftButton);
    EXPECT_EQ(selected, 1);
    // Equal sections and a new selection keep the same tiles.
    SidebarAppRailItem* tile = rail.items().at(0);
    rail.update({one}, std::nullopt);
    EXPECT_EQ(rail.items().at(0), tile);
    EXPECT_FALSE(tile->isSelected());
}

TEST_F(Panes, EveryFixedTabShowsItsOwnViewOrTheDashboardSection) {
    MainSplitViewController& content = open();
    DetailTabViewController& detail = *content.detailViewController();
    QSet<QWidget*> views;
    for (const NavigationDestination::PinnedSection& row : NavigationDestination::pinnedSections()) {
        // A tab's view may be built when the tab is first shown.
        content.selectTab(row.id, true);
        QWidget* shown = detail.content(row.id);
        ASSERT_TRUE(shown) << row.id.toStdString();
        EXPECT_EQ(shown == detail.dashboard(), row.section.has_value()) << row.id.toStdString();
        if (!row.section) {
            EXPECT_FALSE(views.contains(shown)) << row.id.toStdString() << " shares another tab's view";
        }
        views.insert(shown);
        EXPECT_EQ(detail.shownContent(), shown) << row.id.toStdString();
    }
}

// The walk over the fixed tabs' table: the symbol each row's sidebar entry draws resolves through
// the icon helper, and each tab tells the chat a surface of its own (an opened graph or comparison
// tells the others).
TEST_F(Panes, EveryFixedTabHasItsIconAndItsOwnChatSurface) {
    SymbolIcons::installThemeFallback();
    MainSplitViewController& content = open();
    SidebarViewController& sidebar = *content.sidebarViewController();
    DetailTabViewController& detail = *content.detailViewController();
    QList<std::pair<AISurface::Kind, std::optional<TimelineSection>>> told;
    for (const NavigationDestination::PinnedSection& row : NavigationDestination::pinnedSections()) {
        const std::string name = row.id.toStdString();
        const QModelIndex entry = sidebar.treeModel()->indexOfID(row.id);
        ASSERT_TRUE(entry.isValid()) << name;
        const QString symbol = entry.data(SidebarTreeModel::SymbolRole).toString();
        EXPECT_FALSE(SymbolIcons::icon(symbol).isNull()) << name << ": " << symbol.toStdString();

        content.selectTab(row.id, true);
        const std::optional<AISurface> surface = detail.chatSurface();
        ASSERT_TRUE(surface) << name;
        EXPECT_NE(surface->kind, AISurface::Kind::graph) << name;
        EXPECT_NE(surface->kind, AISurface::Kind::comparison) << name;
        const auto mine = std::pair(surface->kind, surface->section);
        EXPECT_FALSE(told.contains(mine)) << name << " tells the chat another tab's surface";
        told.append(mine);
    }
}

TEST_F(Panes, TheSidebarListsTheViewsAndFollowsTheDetailPane) {
    MainSplitViewController& content = open();
    SidebarViewController& sidebar = *content.sidebarViewController();
    EXPECT_EQ(sidebar.appTitle()->text(), "App 101");
    EXPECT_EQ(sidebar.treeModel()->rowIDs().first(), "insights");
    content.selectTab("overview.sales", true);
    EXPECT_EQ(sidebar.selectedID(), "overview.sales");
    EXPECT_EQ(content.detailViewController()->toolbarTitleView()->title(), "Sales");

    // Picking a row selects the tab.
    const QModelIndex reviews = sidebar.treeModel()->indexOfID("reviews");
    sidebar.outlineView()->selectionModel()->setCurrentIndex(reviews, QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(content.selectedTabID(), "reviews");
    EXPECT_TRUE(content.isReviewsTabSelected());
    EXPECT_EQ(content.currentScreenDescription(), "reviews");

    // A graph: a Graphs group with its row, selected; its menu offers close and moves.
    DetailTabViewController& detail = *content.detailViewController();
    const TrackedApp app = *store->app("101");
    detail.openGraphFromDashboard(app, GraphableColumn(MetricKey::impressions), "2025-01-01", "2025-01-31",
                                  GraphGranularity::week, true);
    detail.openGraphFromDashboard(app, GraphableColumn(MetricKey::impressions), "2025-01-01", "2025-01-31",
                                  GraphGranularity::week, false);
    EXPECT_EQ(content.selectedTabID(), "t2");
    EXPECT_EQ(rowsBelowFixedViews(sidebar), QStringList({"group.graphs", "t1", "t2"}));
    QMenu menu;
    sidebar.fillDestinationMenu(menu, sidebar.treeModel()->indexOfID("t1"));
    ASSERT_EQ(menu.actions().size(), 4);
    EXPECT_EQ(menu.actions().at(0)->text(), "Close View");
    EXPECT_FALSE(menu.actions().at(2)->isEnabled());  // Move Up on the first graph
    EXPECT_TRUE(menu.actions().at(3)->isEnabled());
    sidebar.fillDestinationMenu(menu, sidebar.treeModel()->indexOfID("group.graphs"));
    EXPECT_TRUE(menu.actions().isEmpty());
    sidebar.moveDestination("t1", +1);
    EXPECT_EQ(rowsBelowFixedViews(sidebar), QStringList({"group.graphs", "t2", "t1"}));

    // Collapsing Graphs removes its rows after the delay; the delegate turns at once.
    EXPECT_FALSE(sidebar.toggleGroup("graphs"));
    EXPECT_TRUE(sidebar.pendingGroupReload().isActive());
    sidebar.runPendingGroupReload();
    EXPECT_FALSE(sidebar.treeModel()->indexOfID("t1").isValid());
    EXPECT_EQ(UIState::load(defaults).collapsedNavigationGroups, QStringList({"graphs"}));
    // Selecting a graph inside the collapsed group opens it again.
    content.selectTab("t1", true);
    EXPECT_TRUE(sidebar.treeModel()->indexOfID("t1").isValid());
    EXPECT_EQ(UIState::load(defaults).collapsedNavigationGroups, QStringList());
    EXPECT_TRUE(sidebar.outlineView()->selectionModel()->isSelected(sidebar.treeModel()->indexOfID("t1")));

    // The close button of the row closes it.
    Q_EMIT sidebar.closeDestinationRequested("t1", false);
    EXPECT_FALSE(sidebar.treeModel()->indexOfID("t1").isValid());
    EXPECT_EQ(content.selectedTabID(), "t2");
}

TEST_F(Panes, GraphAndComparisonTabs) {
    MainSplitViewController& content = open();
    DetailTabViewController& detail = *content.detailViewController();
    const TrackedApp app = *store->app("101");
    // Integration columns never get a graph tab.
    detail.openGraphFromDashboard(app, GraphableColumn::derived(GraphableColumn::Case::activeUsers),
                                  "2025-01-01", "2025-01-31", GraphGranularity::week, false);
    EXPECT_EQ(detail.model().tabs().size(), fixedTabCount());

    content.selectTab("overview.sales", true);
    detail.openComparisonFromDashboard(app, monthlySnapshot("101"));
    auto* comparison = qobject_cast<ComparisonViewController*>(detail.shownContent());
    ASSERT_TRUE(comparison);
    EXPECT_EQ(comparison->backDestinationTitle(), "Sales");
    EXPECT_EQ(content.currentScreenDescription(), "comparison monthly 2025-01-01…2025-02-28");
    EXPECT_EQ(
        detail.chatViewDescription(),
        "Compare tab, comparing 2025-01-01 to 2025-01-31 (before) against 2025-02-01 to 2025-02-28 (after)");
    Q_EMIT comparison->backRequested();
    EXPECT_EQ(content.selectedTabID(), "overview.sales");

    // A graph from the comparison: its whole span, by month, back to the comparison.
    content.selectTab("t1", true);
    Q_EMIT comparison->graphRequested(comparison->snapshot(), MetricKey::impressions);
    EXPECT_EQ(content.selectedTabID(), "t2");
    EXPECT_EQ(content.currentScreenDescription(),
              "graph metric(impressions) 2025-01-01…2025-02-28 by month from selection");
    EXPECT_EQ(detail.chatViewDescription(),
              "Graph tab, “Impressions” by month, spanning 2025-01-01 to 2025-02-28");
    ASSERT_EQ(UIState::load(defaults).tabs.size(), 2);
}

TEST_F(Panes, ARelaunchRestoresWhatThePrimaryWindowSavedAndASecondWindowChangesNothing) {
    {
        MainSplitViewController& primary = open();
        openGraphAndComparisonOf103(primary);
        primary.sidebarViewController()->toggleGroup("comparisons");
        primary.saveSidebarWidth(200);
    }
    const QByteArray savedState = defaults.value("uiState")->toString().toUtf8();
    {
        MainSplitViewController& secondary = open(false);
        EXPECT_FALSE(secondary.persistsWindowState());
        secondary.restoreTabs();
        EXPECT_EQ(secondary.detailViewController()->model().tabs().size(), fixedTabCount() + 2);
        secondary.selectApp("202");
        secondary.detailViewController()->closeAllTabs();
        secondary.sidebarViewController()->toggleGroup("graphs");
        secondary.saveSidebarWidth(300);
        EXPECT_EQ(defaults.value("uiState")->toString().toUtf8(), savedState);
    }
    contents.clear();
    windows.clear();
    MainSplitViewController& again = open();
    // The tabs just read are not written back: the state's file stays the one written before.
    const auto inode = [&] {
        struct stat status {};
        return ::stat(QFile::encodeName(defaults.filePath()).constData(), &status) == 0 ? status.st_ino : 0;
    };
    ASSERT_TRUE(defaults.flush());
    const ino_t written = inode();
    again.restoreTabs();
    ASSERT_TRUE(defaults.flush());
    EXPECT_EQ(inode(), written);
    EXPECT_EQ(again.selectedApp()->id, "103");
    EXPECT_EQ(openedTabs(again.navigationOrder()), QStringList({"t1", "t2"}));
    EXPECT_EQ(again.sidebarViewController()->collapsedGroups(), QSet<QString>({"comparisons"}));
    EXPECT_EQ(again.sidebarViewController()->width(), 200 + MainSplitViewController::railWidth);
    // Restored comparisons have no way back to a section.
    again.detailViewController()->selectTab("t2", true);
    auto* restored = qobject_cast<RestoredTabContent*>(again.detailViewController()->content("t2"));
    ASSERT_TRUE(restored);
    ASSERT_TRUE(orvtest::waitUntil([&] { return restored->view() != nullptr; }));
    auto* comparison = qobject_cast<ComparisonViewController*>(restored->view());
    ASSERT_TRUE(comparison);
    EXPECT_FALSE(comparison->backDestinationTitle());

    // An app removed meanwhile takes its tabs with it at the next restore.
    store->removeApp("103");
    contents.clear();
    windows.clear();
    MainSplitViewController& last = open();
    last.restoreTabs();
    EXPECT_EQ(last.selectedApp()->id, "101");
    EXPECT_TRUE(UIState::load(defaults).tabs.isEmpty());
}

// A window restores its tabs before its first frame: they are rows until first shown, and then their
// figures are read on a worker. A FIFO stands where their app's metrics file should be, with a writer
// thread that counts every open for reading and ends the file: a read on the main thread while
// restoring would have counted (and waited for it).
TEST_F(Panes, RestoredTabsReadNothingUntilFirstShownAndThenReadOnAWorker) {
    {
        MainSplitViewController& primary = open();
        openGraphAndComparisonOf103(primary);
        primary.selectApp("101");
    }
    contents.clear();
    windows.clear();
    // A new launch's store: nothing of the app's read yet.
    store = std::make_unique<DataStore>(DataStore::Program::application, dir.file("data"), center);
    const QByteArray fifo = QFile::encodeName(dir.file("data/metrics/103.json"));
    QFile::remove(QString::fromLocal8Bit(fifo));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    std::atomic<int> opened{0};
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (true) {
            const int end = ::open(fifo.constData(), O_WRONLY);
            if (stop) {
                if (end >= 0) ::close(end);
                return;
            }
            if (end >= 0) {
                ++opened;
                ::close(end);
            }
        }
    });
    const auto release = qScopeGuard([&] {
        stop = true;
        // A reader of our own lets the writer's last open return.
        const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
        writer.join();
        if (reader >= 0) ::close(reader);
    });

    MainSplitViewController& again = open();
    again.restoreTabs();
    QApplication::processEvents();
    DetailTabViewController& detail = *again.detailViewController();
    EXPECT_EQ(opened.load(), 0) << "nothing of the restored tabs was read";
    ASSERT_TRUE(detail.model().tab("t1") && detail.model().tab("t2"));
    EXPECT_FALSE(detail.content("t1"));
    EXPECT_FALSE(detail.content("t2"));

    again.selectApp("103");
    detail.selectTab("t1", true);
    auto* graph = qobject_cast<RestoredTabContent*>(detail.content("t1"));
    ASSERT_TRUE(graph);
    EXPECT_EQ(detail.shownContent(), graph);
    EXPECT_FALSE(graph->view()) << "a progress ring while the figures are read";
    ASSERT_TRUE(orvtest::waitUntil([&] { return graph->view() != nullptr; }));
    EXPECT_TRUE(graph->view()->findChild<RangeChartView*>());
    EXPECT_GE(opened.load(), 1);
    EXPECT_EQ(again.currentScreenDescription(),
              "graph metric(impressions) 2025-01-01…2025-01-31 by week from selection");
    EXPECT_FALSE(detail.content("t2")) << "the comparison is still a row";
}

TEST_F(Panes, TheChatPanelFollowsThePreferenceAndTheSelectedApp) {
    MainSplitViewController& content = open();
    QList<bool> reported;
    QObject::connect(&content, &MainContent::aiPanelVisibilityChanged,
                     [&reported](bool visible, bool) { reported.append(visible); });
    content.toggleInspector();
    EXPECT_TRUE(content.isAIPanelVisible());
    EXPECT_TRUE(content.aiChatViewController()->isVisible());
    EXPECT_EQ(defaults.boolean("aiPanelVisible"), true);
    // Removing every app hides the panel without changing the preference.
    for (const char* id : {"101", "102", "103", "201", "202"}) store->removeApp(id);
    EXPECT_FALSE(content.selectedApp());
    EXPECT_FALSE(content.isAIPanelVisible());
    EXPECT_EQ(defaults.boolean("aiPanelVisible"), true);
    content.toggleInspector();  // no app: nothing
    EXPECT_FALSE(content.isAIPanelVisible());
    EXPECT_EQ(reported, QList<bool>({true, false}));
    EXPECT_FALSE(content.sidebarViewController()->outlineView()->isVisible());
    EXPECT_EQ(content.sidebarViewController()->updatedLabel()->text(), "");
}

// The rail's unseen dots wait for the apps' insights files, read on a worker and handed to the
// store's cache; then every dot says what the insight lists say.
TEST_F(Panes, UnseenDotsFollowInsightsFilesReadOnAWorker) {
    InsightsStore& files = store->storedInsights();
    files.setWriter(true, nullptr);
    files.save(InsightsFile({orvtest::InsightCard("downloadsDropped", "2025-03-03")
                                 .texts("Downloads dropped", "Fewer downloads.")
                                 .created(QDateTime(QDate(2025, 3, 3), QTime(9, 0), Qt::UTC))}),
               "102");
    files.setWriter(false, nullptr);
    files.invalidateAll();
    ownedLists.emplace(*store, uiState, defaults, InsightListHelpers::Sources{});
    insightLists = &*ownedLists;
    InsightListHelpers& lists = *ownedLists;
    MainSplitViewController& content = open();
    const QList<TrackedApp> apps = store->storedApps();
    ASSERT_TRUE(orvtest::waitUntil([&] {
        return std::all_of(apps.begin(), apps.end(),
                           [&](const TrackedApp& app) { return files.isCached(app.id); });
    }));
    orvtest::drainEvents();
    SidebarAppRail& rail = *content.sidebarViewController()->appRail();
    ASSERT_EQ(rail.items().size(), apps.size());
    for (const SidebarAppRailItem* item : rail.items()) {
        const std::optional<TrackedApp> app = store->app(item->appID());
        ASSERT_TRUE(app);
        EXPECT_EQ(item->dot()->isVisibleTo(item), lists.hasUnseenInsights(*app)) << app->id.toStdString();
    }
    EXPECT_TRUE(lists.hasUnseenInsights(*store->app("102")));
}

TEST_F(Panes, TabMovesFromSidebarToDetailToChatAndControlsHaveNames) {
    MainSplitViewController& content = open();
    content.toggleInspector();
    QWidget* outline = content.sidebarViewController()->outlineView();
    QWidget* input = content.aiChatViewController()->inputField();
    int outlineAt = -1, detailAt = -1, inputAt = -1;
    QWidget* w = outline;
    for (int i = 0; i < 5000 && (inputAt < 0); ++i, w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus)) continue;
        if (w == outline) outlineAt = i;
        if (detailAt < 0 && content.detailViewController()->isAncestorOf(w)) detailAt = i;
        if (w == input) inputAt = i;
    }
    EXPECT_EQ(outlineAt, 0);
    EXPECT_GT(detailAt, outlineAt);
    EXPECT_GT(inputAt, detailAt);

    // The Insights, Reviews and Territories tabs are built when first shown; their controls take the
    // detail pane's place in the order all the same, between the list and the chat.
    using Pinned = DetailTabModel::Pinned;
    DetailTabViewController& detail = *content.detailViewController();
    EXPECT_FALSE(detail.hasBuiltInsights());
    for (const auto& [id, pinned] :
         {std::pair("insights", Pinned::insights), std::pair("reviews", Pinned::reviews),
          std::pair("territories", Pinned::territories)}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(detail.hasBuilt(pinned));
        content.selectTab(id, true);
        ASSERT_TRUE(detail.hasBuilt(pinned));
        orvtest::drainEvents();
        QWidget* tab = detail.content(QString::fromLatin1(id));
        ASSERT_TRUE(tab);
        EXPECT_EQ(detail.shownContent(), tab);
        int tabFirst = -1, tabLast = -1;
        inputAt = -1;
        w = outline;
        for (int i = 0; i < 5000 && (inputAt < 0); ++i, w = w->nextInFocusChain()) {
            if (!(w->focusPolicy() & Qt::TabFocus)) continue;
            if (tab->isAncestorOf(w)) {
                if (tabFirst < 0) tabFirst = i;
                tabLast = i;
            }
            if (w == input) inputAt = i;
        }
        EXPECT_GT(tabFirst, 0);
        EXPECT_GT(inputAt, tabLast);
    }
    EXPECT_TRUE(detail.hasBuiltInsights());

    SidebarAppRail& rail = *content.sidebarViewController()->appRail();
    EXPECT_EQ(rail.accessibleName(), "Apps");
    EXPECT_EQ(rail.addButton()->accessibleName(), "Add Apps");
    QAccessibleInterface* tile = QAccessible::queryAccessibleInterface(rail.items().at(0));
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->role(), QAccessible::Button);
    EXPECT_EQ(tile->text(QAccessible::Name), "App 101");
    EXPECT_TRUE(tile->state().selected);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&rail);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(content.sidebarViewController()->outlineView()->accessibleName(), "App navigation");
}

// A toast floats clear of the controls of the tab beneath it (the Listing header's menus and buttons,
// the dashboard's offer, the Reviews list's filters): a click on one reaches it. A toast about an app
// shows while that app is the window's, goes when another is chosen and comes back with it; one about
// no app stays.
TEST_F(Panes, ToastsKeepClearOfControlsAndGoWithTheAppTheyName) {
    ToastCenter toasts;
    toastCenter = &toasts;
    MainSplitViewController& content = open();
    // Beside the chat at its narrowest, where the pane is narrowest.
    windows.back()->resize(1160, 860);
    content.toggleInspector();
    ASSERT_TRUE(orvtest::waitUntil([&] { return content.aiChatViewController()->isVisible(); }));
    auto* splitter = windows.back()->findChild<QSplitter*>(QStringLiteral("MainSplitView"));
    ASSERT_TRUE(splitter);
    QList<int> sizes = splitter->sizes();
    sizes[1] += sizes[2] - MainSplitViewController::minimumAIWidth;
    sizes[2] = MainSplitViewController::minimumAIWidth;
    splitter->setSizes(sizes);
    ToastStackView& stack = *content.toastStack();
    stack.setReducesMotion(true);
    DetailTabViewController& detail = *content.detailViewController();
    toasts.show({"listing-101", QStringLiteral("Couldn’t read the listing"),
                 QStringLiteral("Orvenna can’t reach its background agent."),
                 Toast::Action{"Try Again", [] {}}, QStringLiteral("101")});
    toasts.show({"general", std::nullopt, QStringLiteral("Something that concerns no app."), std::nullopt});
    const auto shownCards = [&] {
        QStringList ids;
        for (ToastView* card : stack.cards())
            if (card->isVisible()) ids << card->toast().id;
        return ids;
    };
    for (const char* tab : {"listing", "reviews", "overview.appStore"}) {
        SCOPED_TRACE(tab);
        content.selectTab(QString::fromLatin1(tab), true);
        ASSERT_TRUE(orvtest::waitUntil([&] { return detail.shownContent()->isVisible(); }));
        orvtest::drainEvents();
        ASSERT_TRUE(orvtest::waitUntil([&] { return !stack.isPlacing(); }));
        // (The Reviews tab adds its own: it reads the reviews without an agent.)
        EXPECT_TRUE(shownCards().contains("general") && shownCards().contains("listing-101"));
        int controls = 0;
        for (QWidget* control : detail.shownContent()->findChildren<QWidget*>()) {
            if (!qobject_cast<QAbstractButton*>(control) && !qobject_cast<QComboBox*>(control) &&
                !qobject_cast<QLineEdit*>(control))
                continue;
            if (!control->isVisible() || control->visibleRegion().isEmpty()) continue;
            ++controls;
            const QRect shown(control->mapToGlobal(control->visibleRegion().boundingRect().topLeft()),
                              control->visibleRegion().boundingRect().size());
            for (ToastView* card : stack.cards()) {
                if (!card->isVisible()) continue;
                EXPECT_FALSE(QRect(card->mapToGlobal(QPoint(0, 0)), card->size()).intersects(shown))
                    << card->toast().id.toStdString() << " covers " << control->metaObject()->className()
                    << " \"" << control->accessibleName().toStdString() << "\"";
            }
            QWidget* hit = control->window()->childAt(control->window()->mapFromGlobal(shown.center()));
            EXPECT_TRUE(hit == control || control->isAncestorOf(hit)) << control->metaObject()->className();
        }
        EXPECT_GT(controls, 0);
    }
    // (The Listing tab of the other app fails its read as well, with a toast of its own.)
    content.selectApp("102");
    ASSERT_TRUE(orvtest::waitUntil([&] { return !stack.isPlacing(); }));
    EXPECT_TRUE(shownCards().contains("general"));
    EXPECT_FALSE(shownCards().contains("listing-101"));
    EXPECT_TRUE(std::any_of(toasts.toasts().begin(), toasts.toasts().end(), [](const Toast& toast) {
        return toast.id == "listing-101";
    })) << "hidden, not closed";
    content.selectApp("101");
    ASSERT_TRUE(orvtest::waitUntil([&] { return !stack.isPlacing(); }));
    EXPECT_TRUE(shownCards().contains("listing-101"));
    EXPECT_FALSE(shownCards().contains("listing-102"));
    windows.clear();
    contents.clear();
}

// The Listing tab is built once the window has shown its first frame, not before, and it follows
// the shown app from then on while hidden; its controls join the detail pane's place in the Tab order.
TEST_F(Panes, TheListingTabIsBuiltAfterTheFirstFrameAndFollowsTheApp) {
    auto window = std::make_unique<QMainWindow>();
    auto content = std::make_unique<MainSplitViewController>(services());
    window->setCentralWidget(content->widget());
    DetailTabViewController& detail = *content->detailViewController();
    using Pinned = DetailTabModel::Pinned;
    EXPECT_FALSE(detail.hasBuilt(Pinned::listing));
    window->resize(1400, 900);
    window->show();
    ASSERT_TRUE(orvtest::waitUntil([&] { return detail.hasBuilt(Pinned::listing); }));
    ListingViewController& listing = *detail.listing();
    ASSERT_TRUE(listing.currentApp());
    EXPECT_EQ(listing.currentApp()->id, "101");
    EXPECT_NE(detail.shownContent(), detail.content("listing")) << "built hidden";
    content->selectApp("103");
    ASSERT_TRUE(listing.currentApp());
    EXPECT_EQ(listing.currentApp()->id, "103");

    content->selectTab("listing", true);
    EXPECT_EQ(detail.shownContent(), &listing);
    QWidget* input = content->aiChatViewController()->inputField();
    int listingAt = -1, inputAt = -1;
    QWidget* w = content->sidebarViewController()->outlineView();
    for (int i = 0; i < 5000 && inputAt < 0; ++i, w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus)) continue;
        if (listingAt < 0 && listing.isAncestorOf(w)) listingAt = i;
        if (w == input) inputAt = i;
    }
    EXPECT_GT(listingAt, 0);
    EXPECT_TRUE(inputAt < 0 || inputAt > listingAt);
    window.reset();
    content.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A chat about a card of the Insights tab: the panel opens on a new chat titled after the card,
// which asks the card's opening question and then offers the card's questions.
// A chat answer's listing changes open the review sheet over the window, one sheet at a time.
TEST_F(Panes, ChatListingChangesOpenTheReviewSheet) {
    const KeychainStore keys("orvenna-test-keys", std::make_shared<KeychainMemoryBackend>());
    AccountKeyRecheck recheck(*store, {AccountKeyRecheck::clientMaker(keys), {}, {}});
    AgentClient agent(*store, center, {});
    Analytics analytics(*store, center, {});
    ListingSheetServices listing(*store, keys, recheck, agent, analytics);
    MainWindowServices s = services();
    s.listing = &listing;
    auto window = std::make_unique<QMainWindow>();
    auto content = std::make_unique<MainSplitViewController>(s);
    window->setCentralWidget(content->widget());
    window->resize(1400, 900);
    window->show();
    QApplication::processEvents();
    const auto close = qScopeGuard([&] {
        window.reset();
        content.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });

    const std::optional<TrackedApp> app = store->app("101");
    ASSERT_TRUE(app);
    const std::optional<ListingFixProposal> proposal = ListingFixProposal::parse(
        R"({"changes":[{"field":"subtitle","locale":"en-US","text":"Count anything"}]})");
    ASSERT_TRUE(proposal);
    Q_EMIT content->aiChatViewController()->listingFixRequested(*app, *proposal);
    ListingViewController& tab = *content->detailViewController()->listing();
    QPointer<QDialog> sheet = tab.sheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    QStringList texts;
    for (QLabel* label : sheet->findChildren<QLabel*>()) texts.append(label->text());
    EXPECT_TRUE(texts.contains("Suggested Changes"));
    EXPECT_TRUE(texts.contains("Suggested in Chat"));
    // A second request while the sheet is open stacks nothing.
    Q_EMIT content->aiChatViewController()->listingFixRequested(*app, *proposal);
    EXPECT_EQ(tab.sheet(), sheet.data());
    sheet->close();
}

TEST_F(Panes, AChatAboutAnInsightOpensThePanelWithTheCardsOpening) {
    orvtest::FakeAITools tools;
    tools.setScenario(R"(call
  read-line
  out {"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"Fewer people found the app."}}}
  out {"type":"result","is_error":false,"result":"x"}
  read-line
)");
    orvtest::TempDir home;
    QDir().mkpath(home.file(".local/bin"));
    QFile::link(tools.claude(), home.file(".local/bin/claude"));
    BinaryResolver::Environment found;
    found.home = home.path();
    found.systemRoot = home.file("system");
    found.shell = QString("");
    found.searchPath = QString("");
    found.onMainThread = [] { return false; };
    found.codexApplicationCopies = {};
    BinaryResolver resolver(found);
    // The window's conversations start from the process's environment.
    const QProcessEnvironment toolEnvironment = tools.environment();
    static const char* const names[] = {"FAKE_AI_TOOL_SCENARIO", "FAKE_AI_TOOL_LOG",
                                        "CLAUDE_CONFIG_DIR",     "CODEX_HOME",
                                        "XDG_STATE_HOME",        "ORVENNA_AI_TOOLS_SHARED_FOLDER"};
    for (const char* name : names) qputenv(name, toolEnvironment.value(name).toUtf8());
    const auto unset = qScopeGuard([] {
        for (const char* name : names) qunsetenv(name);
    });
    AIChatStore chats(dir.file("data"));
    AIDataExporter exporter(*store);
    aiResolver = &resolver;
    // The window goes before the chat store, the export and the resolver it uses.
    const auto close = qScopeGuard([this] {
        windows.clear();
        contents.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    MainSplitViewController* content = nullptr;
    {
        MainWindowServices s = services();
        s.chats = &chats;
        s.aiExport = &exporter;
        auto window = std::make_unique<QMainWindow>();
        auto made = std::make_unique<MainSplitViewController>(s);
        window->setCentralWidget(made->widget());
        window->resize(1400, 900);
        window->show();
        QApplication::processEvents();
        content = made.get();
        contents.push_back(std::move(made));
        windows.push_back(std::move(window));
    }
    ASSERT_TRUE(content->aiChatViewController()->chatBackend());
    ASSERT_FALSE(content->isAIPanelVisible());

    const Insight insight = orvtest::InsightCard("downloadsDropped", "2025-03-03")
                                .severity(Insight::Severity::problem)
                                .texts("Downloads dropped", "Fewer downloads than the weeks before.")
                                .created(QDateTime(QDate(2025, 3, 3), QTime(9, 0), Qt::UTC));
    // The card's Chat button is on the Insights tab, which takes the app when it is shown.
    content->selectTab("insights", true);
    InsightsViewController& tab = *content->detailViewController()->insights();
    ASSERT_TRUE(tab.currentApp());
    const TrackedApp app = *tab.currentApp();
    tab.model().requestChat(insight);
    EXPECT_TRUE(content->isAIPanelVisible());
    AIChatViewController& panel = *content->aiChatViewController();
    ASSERT_TRUE(panel.currentChat());
    EXPECT_EQ(panel.currentChat()->title, "Downloads dropped");
    ASSERT_TRUE(orvtest::waitUntil([&] { return panel.session()->state() == AIChatSession::State::idle; }));
    orvtest::drainEvents();
    // The tool is asked the card's opening after the context block; the chat keeps only the answer.
    const QStringList asked = tools.stdinLines();
    ASSERT_EQ(asked.size(), 1);
    const QString wire =
        QJsonDocument::fromJson(asked[0].toUtf8())["message"]["content"][0]["text"].toString();
    EXPECT_TRUE(wire.startsWith("<context>\nSelected app: \u201CApp 101\u201D"));
    EXPECT_TRUE(wire.endsWith("</context>\n\n" + insight.chatOpeningPrompt(app.name)));
    const QList<AIChat> saved = chats.load(app.id);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].title, "Downloads dropped");
    ASSERT_EQ(saved[0].messages.size(), 1);
    EXPECT_EQ(saved[0].messages[0].text, "Fewer people found the app.");
    QStringList offered;
    for (QAbstractButton* bubble : panel.transcript()->findChildren<QAbstractButton*>("AIChatSuggestion"))
        offered.append(bubble->text());
    EXPECT_EQ(offered, ChatSuggestions::forInsight(insight));
    EXPECT_FALSE(offered.isEmpty());
}

TEST(DetailToolbarTitle, WidensForLongTitlesOnly) {
    DetailToolbarTitleView title;
    title.setTitle("Sales");
    EXPECT_EQ(title.size(), QSize(300, 40));
    title.setTitle(QString(40, u'W'));
    EXPECT_GT(title.width(), 300);
    EXPECT_EQ(title.height(), 40);
}

TEST_F(Panes, TheAppMenuAndTheAddMenu) {
    TrackedApp listed = *store->app("101");
    listed.iconSourceURL = "https://example.invalid/icon.png";
    store->updateApp(listed);
    MainSplitViewController& content = open();
    SidebarViewController& sidebar = *content.sidebarViewController();
    const auto titles = [](QMenu* menu) {
        QStringList out;
        for (QAction* action : menu->actions())
            out.append(action->isSeparator() && action->text().isEmpty() ? QStringLiteral("-")
                       : action->isSeparator()                           ? action->text()
                                               : action->text() + (action->isEnabled() ? "" : " (off)"));
        return out;
    };
    std::unique_ptr<QMenu> menu(sidebar.appMenu("101", false));
    ASSERT_TRUE(menu);
    // Without an agent client the ratings refresh is off.
    EXPECT_EQ(titles(menu.get()), QStringList({"Add Timeline Event…", "Show App Store Listing…",
                                               "Refresh Ratings… (off)", "-", "Remove “App 101”…"}));
    menu.reset(sidebar.appMenu("102", true));
    EXPECT_EQ(titles(menu.get()).mid(1, 2),
              QStringList({"Show App Store Listing… (off)", "Request Historical Data… (off)"}));
    EXPECT_EQ(sidebar.appMenu("999", false), nullptr);
    EXPECT_EQ(SidebarViewController::productPage("101")->toString(), "https://apps.apple.com/app/id101");
    EXPECT_FALSE(SidebarViewController::productPage("../x"));

    menu.reset(sidebar.addMenu());
    EXPECT_EQ(titles(menu.get()),
              QStringList({"Choose Apps", "First…", "Second…", "-", "Add Account… (off)"}));
    // An account holding the demo app is left out.
    TrackedApp demo = *store->app("201");
    demo.isDemo = true;
    store->updateApp(demo);
    menu.reset(sidebar.addMenu());
    EXPECT_EQ(titles(menu.get()), QStringList({"Choose Apps", "First…", "-", "Add Account… (off)"}));
}

TEST_F(Panes, TheHistoricalDataOutcomeIsShownOverTheWindow) {
    MainSplitViewController& content = open();
    SidebarViewController& sidebar = *content.sidebarViewController();
    sidebar.showBackfillOutcome(BackfillOutcome(BackfillOutcome::Case::unknownApp), "Tide");
    auto* box = windows.back()->findChild<QMessageBox*>("backfillOutcome");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Historical data request failed");
    EXPECT_EQ(box->informativeText(), "“Tide” is no longer being tracked.");
    EXPECT_EQ(box->windowTitle(), "Historical Data");
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons().first()->accessibleName(), "OK");
    QPointer<QMessageBox> closing(box);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_FALSE(box->isVisible());
    ASSERT_TRUE(orvtest::waitUntil([&] { return closing.isNull(); }));
}

// Removing an app asks on a sheet, without blocking; Cancel is the default, so only Remove removes.
TEST_F(Panes, RemovingAnAppAsksFirst) {
    MainSplitViewController& content = open();
    SidebarViewController& sidebar = *content.sidebarViewController();
    const auto ask = [&] {
        std::unique_ptr<QMenu> menu(sidebar.appMenu("101", false));
        menu->actions().last()->trigger();
        QMessageBox* box = windows.back()->findChild<QMessageBox*>();
        EXPECT_TRUE(box && box->isVisible());
        return box;
    };
    QMessageBox* box = ask();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowTitle(), "Remove App");
    EXPECT_EQ(box->text(), "Remove “App 101”?");
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->defaultButton()->text(), "Cancel");
    QPointer<QMessageBox> cancelled(box);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(store->app("101").has_value());
    ASSERT_TRUE(orvtest::waitUntil([&] { return cancelled.isNull(); }));

    box = ask();
    ASSERT_TRUE(box);
    for (QAbstractButton* button : box->buttons())
        if (button->text() == "Remove") button->click();
    EXPECT_FALSE(store->app("101").has_value());
}

TEST_F(Panes, ATileDraggedWithTheMouseMovesBelowItsNeighbour) {
    MainSplitViewController& content = open();
    SidebarAppRail& rail = *content.sidebarViewController()->appRail();
    QApplication::processEvents();
    SidebarAppRailItem* tile = rail.items().at(0);
    const int step = rail.items().at(1)->y() - tile->y();
    const QPoint start = tile->rect().center();
    QTest::mousePress(tile, Qt::LeftButton, {}, start);
    QTest::mouseMove(tile, start + QPoint(0, 4));  // exactly 4: no drag yet
    EXPECT_FALSE(rail.isDragging());
    for (int dy = 8; dy <= step; dy += 8) QTest::mouseMove(tile, start + QPoint(0, dy));
    EXPECT_TRUE(rail.isDragging());
    QTest::mouseRelease(tile, Qt::LeftButton, {}, start + QPoint(0, step));
    EXPECT_EQ(railIDs(rail), QStringList({"102", "101", "103", "201", "202"}));
    EXPECT_EQ(content.selectedApp()->id, "101");  // a drag is no click
}

TEST_F(Panes, TheSidebarGivesWayToTheChatPanelAndGrowsBackToTheUsersWidth) {
    UIState::setSidebarWidth(300, defaults);
    MainSplitViewController& content = open();
    windows.back()->resize(1200, 800);
    QApplication::processEvents();
    SidebarViewController& sidebar = *content.sidebarViewController();
    EXPECT_EQ(sidebar.width(), 398);
    EXPECT_EQ(content.userSidebarWidth(), 300);

    content.toggleInspector();
    QApplication::processEvents();
    EXPECT_TRUE(content.aiChatViewController()->isVisible());
    EXPECT_GE(content.detailViewController()->width(), MainSplitViewController::minimumDetailWidth);
    EXPECT_LT(sidebar.width(), 398);
    EXPECT_GE(sidebar.width(), 248);

    content.toggleInspector();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(sidebar.width(), 398);
    // The stored width did not move while the sidebar gave way.
    EXPECT_EQ(UIState::load(defaults).sidebarWidth, 300);
}

// With too little room the sidebar folds to its rail; with less, the chat folds (its preference
// kept) and the list comes back while it has the room, and then folds again as the detail pane gives
// up width; what still does not fit scrolls, never sideways for a scroll bar's
// width. Room again brings back the chat and the user's sidebar width. Asking for the chat shows it
// where it has no room.
TEST_F(Panes, ThePanesFoldForTheRoomTheWindowHas) {
    UIState::setSidebarWidth(300, defaults);
    MainSplitViewController& content = open();
    content.toggleInspector();
    QMainWindow& window = *windows.back();
    SidebarViewController& sidebar = *content.sidebarViewController();
    AIChatViewController& chat = *content.aiChatViewController();
    QScrollBar& sideways = *content.fitArea()->horizontalScrollBar();
    const auto widen = [&](int width, int height = 800) {
        window.resize(width, height);
        QApplication::processEvents();
        QApplication::processEvents();
    };
    struct Case {
        int width;
        bool listFolded;
        bool chatShown;
    };
    for (const Case& c : {Case{1400, false, true}, Case{1000, true, true}, Case{900, false, false},
                          Case{620, true, false}, Case{1400, false, true}}) {
        SCOPED_TRACE(c.width);
        widen(c.width);
        // The layout settles over a few turns of the event loop.
        EXPECT_TRUE(orvtest::waitUntil([&] {
            return sidebar.isListFolded() == c.listFolded && chat.isVisible() == c.chatShown &&
                   sideways.maximum() == 0;
        }));
        EXPECT_EQ(sidebar.isListFolded(), c.listFolded);
        EXPECT_EQ(sidebar.outlineView()->isVisible(), !c.listFolded);
        EXPECT_EQ(chat.isVisible(), c.chatShown);
        EXPECT_EQ(content.isAIPanelVisible(), c.chatShown);
        EXPECT_TRUE(content.wantsAIPanel());
        EXPECT_EQ(sideways.maximum(), 0);
        if (c.listFolded) EXPECT_EQ(sidebar.width(), SidebarAppRail::width);
    }
    EXPECT_EQ(sidebar.width(), 398);
    EXPECT_EQ(UIState::load(defaults).sidebarWidth, 300);

    // Short of room the chat still opens when asked for, and folds once the window changes.
    widen(900);
    ASSERT_TRUE(orvtest::waitUntil([&] { return !chat.isVisible(); }));
    content.toggleInspector();
    EXPECT_TRUE(orvtest::waitUntil([&] { return chat.isVisible(); }));
    widen(880);
    EXPECT_TRUE(orvtest::waitUntil([&] { return !chat.isVisible(); }));
    EXPECT_TRUE(content.wantsAIPanel());

    // Too low for the panes, the content scrolls down, and the scroll bar's width comes off the
    // detail pane rather than scrolling sideways.
    widen(900, content.fitArea()->widget()->minimumSizeHint().height() / 2);
    EXPECT_TRUE(orvtest::waitUntil(
        [&] { return content.fitArea()->verticalScrollBar()->maximum() > 0 && sideways.maximum() == 0; }));
}

TEST_F(Panes, StoredSidebarWidthsAreClamped) {
    for (const auto& [stored, width, user] : {std::tuple{100.0, 248, 150.0}, std::tuple{400.0, 418, 320.0}}) {
        UIState::setSidebarWidth(stored, defaults);
        MainSplitViewController& content = open();
        QApplication::processEvents();
        EXPECT_EQ(content.sidebarViewController()->width(), width) << stored;
        EXPECT_EQ(content.userSidebarWidth(), user) << stored;
    }
}

TEST_F(Panes, ArrowsWalkTheTreeAndForeignDropsAreRefused) {
    MainSplitViewController& content = open();
    SidebarOutlineView& outline = *content.sidebarViewController()->outlineView();
    EXPECT_EQ(content.selectedTabID(), "overview.appStore");
    EXPECT_EQ(content.currentScreenDescription(), "overview.appStore, weekly");
    outline.setFocus();
    QTest::keyClick(&outline, Qt::Key_Down);
    EXPECT_EQ(content.selectedTabID(), "overview.sales");
    EXPECT_EQ(content.currentScreenDescription(), "overview.sales, weekly");
    QTest::keyClick(&outline, Qt::Key_Up);
    QTest::keyClick(&outline, Qt::Key_Up);  // over the Analytics header, which cannot be selected
    EXPECT_EQ(content.selectedTabID(), "reviews");

    // A drag that did not start in this tree (here: from nowhere) is refused.
    QMimeData data;
    data.setData(SidebarTreeModel::navigationMimeType, "t1");
    QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(outline.viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(Panes, ClicksOnAGroupRowAndOnACloseButton) {
    MainSplitViewController& content = open();
    SidebarViewController& sidebar = *content.sidebarViewController();
    DetailTabViewController& detail = *content.detailViewController();
    const TrackedApp app = *store->app("101");
    for (int i = 0; i < 3; ++i)
        detail.openGraphFromDashboard(app, GraphableColumn(MetricKey::impressions), "2025-01-01",
                                      "2025-01-31", GraphGranularity::day, true);
    QApplication::processEvents();
    SidebarOutlineView& outline = *sidebar.outlineView();
    const auto rectOf = [&](const char* id) {
        return outline.visualRect(sidebar.treeModel()->indexOfID(id));
    };

    // The group row turns its triangle at once and drops its rows on the delayed rebuild.
    QTest::mouseClick(outline.viewport(), Qt::LeftButton, {}, rectOf("group.graphs").center());
    EXPECT_EQ(sidebar.collapsedGroups(), QSet<QString>({"graphs"}));
    sidebar.cellDelegate()->setReducesMotion(true);
    QTest::mouseClick(outline.viewport(), Qt::LeftButton, {}, rectOf("group.graphs").center());
    EXPECT_TRUE(sidebar.collapsedGroups().isEmpty());
    EXPECT_EQ(sidebar.cellDelegate()->disclosureAngle("graphs"), 90);
    sidebar.runPendingGroupReload();
    EXPECT_TRUE(sidebar.treeModel()->indexOfID("t2").isValid());

    // A plain click on a close button closes its view; a Shift-click all of the app's views.
    QTest::mouseClick(outline.viewport(), Qt::LeftButton, {},
                      NavigationCellDelegate::closeRect(rectOf("t2")).center());
    EXPECT_EQ(openedTabs(content.navigationOrder()), QStringList({"t1", "t3"}));
    QTest::mouseClick(outline.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      NavigationCellDelegate::closeRect(rectOf("t1")).center());
    EXPECT_TRUE(openedTabs(content.navigationOrder()).isEmpty());
    EXPECT_EQ(content.navigationOrder().size(), fixedTabCount());
    // Fixed views have no close button: a click there selects the row.
    QTest::mouseClick(outline.viewport(), Qt::LeftButton, {},
                      NavigationCellDelegate::closeRect(rectOf("listing")).center());
    EXPECT_EQ(content.selectedTabID(), "listing");
}

TEST_F(Panes, TheStatusLineSaysWhenTheDataWasUpdatedAndWhatFailed) {
    {
        NotificationCenter agentCenter;
        DataStore agent(DataStore::Program::agent, dir.file("data"), agentCenter);
        AppMetricsFile file;
        file.generatedAt = QDateTime(QDate(2025, 3, 5), QTime(9, 41));
        agent.setMetrics(file, "101");
        agent.syncState().update("101", nullptr,
                                 [](AppSyncState& state) { state.lastError = "The key was revoked."; });
    }
    store->invalidateMetrics("101");
    store->syncState().invalidate("101");
    MainSplitViewController& content = open();
    QLabel& label = *content.sidebarViewController()->updatedLabel();
    EXPECT_EQ(label.toolTip(), "Updated " +
                                   SidebarText::updatedDate(QDateTime(QDate(2025, 3, 5), QTime(9, 41))) +
                                   "   Last refresh failed: The key was revoked.");
    // A notice about another app leaves the line alone; the selected app's refreshes it.
    {
        NotificationCenter agentCenter;
        DataStore agent(DataStore::Program::agent, dir.file("data"), agentCenter);
        agent.syncState().update("101", nullptr, [](AppSyncState& state) { state.lastError.reset(); });
    }
    store->syncState().invalidate("101");
    center.post(NotificationName::syncStateDidChange, QStringLiteral("202"));
    EXPECT_TRUE(label.toolTip().contains("Last refresh failed"));
    center.post(NotificationName::syncStateDidChange, QStringLiteral("101"));
    EXPECT_FALSE(label.toolTip().contains("Last refresh failed"));
    EXPECT_TRUE(label.toolTip().startsWith("Updated "));
}

// A selected row's symbol stays visible on its selection: on the focused accent fill it takes the
// highlighted-text colour, on the unfocused grey fill it keeps a colour that stands out, in light and
// dark.
// While the agent imports the first year of an account's sales, the status line of its apps says so,
// whatever analytics the apps have already; it goes when the import's state records it complete.
TEST_F(Panes, TheStatusLineSaysASalesImportIsUnderWay) {
    first.keyId = "SALESKEY01";
    first.vendorNumber = "87654321";
    store->updateAccount(first);
    {
        NotificationCenter agentCenter;
        DataStore agent(DataStore::Program::agent, dir.file("data"), agentCenter);
        AppMetricsFile file;
        file.generatedAt = QDateTime(QDate(2025, 3, 5), QTime(9, 41));
        agent.setMetrics(file, "101");
    }
    orvtest::ScriptedAgent agent(dir.file("agent.sock"));
    agent.helloReply = QJsonObject{{"agentVersion", "1.0 (1)"},
                                   {"bundlePath", "/bundle"},
                                   {"launchedAt", "2025-03-01T09:00:00Z"},
                                   {"syncingAppIDs", QJsonArray{}},
                                   {"syncProgress", QJsonObject{}}};
    ASSERT_TRUE(agent.listen());
    orvtest::ManualTaskClock clock;
    AgentClient client(*store, center, orvtest::scriptedAgentClient(dir.file("agent.sock"), clock));
    agentClient = &client;
    MainSplitViewController& content = open();
    QLabel& label = *content.sidebarViewController()->updatedLabel();
    // Not before the agent is there to import.
    EXPECT_FALSE(label.toolTip().contains("Importing"));
    client.start();
    ASSERT_TRUE(orvtest::waitUntil([&] { return label.toolTip().contains("Importing sales…"); }));
    EXPECT_TRUE(label.toolTip().startsWith("Updated ")) << label.toolTip().toStdString();
    // An app of an account without a vendor number imports nothing.
    content.selectApp("201");
    ASSERT_TRUE(orvtest::waitUntil([&] { return !label.toolTip().contains("Importing"); }));
    content.selectApp("101");
    ASSERT_TRUE(orvtest::waitUntil([&] { return label.toolTip().contains("Importing sales…"); }));

    SalesReportImportState done;
    done.vendorNumber = "87654321";
    done.completedAt = QDateTime::currentDateTimeUtc();
    SalesReportArchive(store->paths()).saveState(done, first.id);
    center.post(NotificationName::syncStateDidChange, QStringLiteral("101"));
    EXPECT_TRUE(orvtest::waitUntil([&] { return !label.toolTip().contains("Importing"); }));
    agentClient = nullptr;
}

TEST_F(Panes, ASelectedRowKeepsItsSymbolVisible) {
    // The desktop's icons, also for symbols asked for before the theme was found.
    SymbolIcons::installThemeFallback();
    SymbolIcons::clearCache();
    MainSplitViewController& content = open();
    SidebarViewController& sidebar = *content.sidebarViewController();
    SidebarOutlineView& outline = *sidebar.outlineView();
    const QModelIndex index = sidebar.treeModel()->indexOfID("overview.appStore");
    ASSERT_TRUE(index.isValid());
    auto* delegate = qobject_cast<NavigationCellDelegate*>(outline.itemDelegate());
    ASSERT_TRUE(delegate);
    QWidget& window = *outline.window();
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        window.setPalette(ColorRoles::palette(appearance));
        for (const bool focused : {true, false}) {
            SCOPED_TRACE(std::string(appearance == Appearance::light ? "light" : "dark") +
                         (focused ? ", focused" : ", unfocused"));
            QStyleOptionViewItem option;
            option.initFrom(&outline);
            option.rect =
                QRect(0, 0, 200, NavigationCellDelegate::rowHeight + NavigationCellDelegate::rowSpacing);
            option.state = QStyle::State_Enabled | QStyle::State_Selected;
            if (focused) option.state |= QStyle::State_HasFocus;
            QImage image(option.rect.size(), QImage::Format_ARGB32);
            image.fill(ColorRoles::color(ColorRole::windowBackground, appearance));
            {
                QPainter painter(&image);
                delegate->paint(&painter, option, index);
            }
            // The fill, right of the title; the symbol's square 2 in from the row's left edge.
            const QColor fill = image.pixelColor(option.rect.width() - 12, option.rect.height() / 2);
            int strongest = 0;
            const int top = option.rect.height() / 2 - 9 + 1;
            for (int y = top; y < top + 18; ++y)
                for (int x = 2; x < 20; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    strongest = std::max(strongest, std::abs(c.red() - fill.red()) +
                                                        std::abs(c.green() - fill.green()) +
                                                        std::abs(c.blue() - fill.blue()));
                }
            EXPECT_GT(strongest, 200) << "the symbol blends into its selection";
        }
    }
}
