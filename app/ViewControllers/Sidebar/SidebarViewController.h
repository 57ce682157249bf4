#pragma once
// The left-hand pane of a main window: the app rail (one tile per tracked app, grouped by account),
// and right of it the selected app's name, the tree of the app's views (fixed views such as Insights,
// the Analytics group, and the Graphs and Comparisons the user opened) and a one-line status footer
// (when the data was updated, syncing or the last failure, ratings progress).
//
// It owns the choice of app: a tile, Ctrl+1 to Ctrl+9, a deep link (selectApp(id)), or automatically
// when the store changes; the choice goes to the host by appSelected and is saved through
// saveSelectedApp. The status line says what the agent does for the app: syncing, importing the
// account's sales, updating ratings. The choice of view is the host's: the host hands in the destinations and
// the selected id (setDestinations) and hears the user's picks, closes and moves by signals; the sidebar
// never closes or reorders views itself. Collapsed groups are saved through saveCollapsedGroups. The context
// menus of rows and tiles, the add menu and the app commands are built here too (SidebarMenus.cpp).
//
// Main thread.
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "Model/Accounts/TrackedApp.h"
#include "Model/Agent/BackfillOutcome.h"
#include "app/Models/Sidebar/NavigationDestination.h"
#include "app/ViewControllers/Shell/MainWindowServices.h"
#include "utils/CancelToken.h"

class QLabel;
class QMenu;

namespace orv {

class HairlineDivider;
class NavigationCellDelegate;
class SidebarAppRail;
class SidebarOutlineView;
class SidebarTreeModel;

class SidebarViewController : public QWidget {
    Q_OBJECT
public:
    static constexpr int groupReloadMs = 160;
    // The list beside the rail is 150 to 320 wide; with the rail the pane is 248 to 418.
    static constexpr int minimumListWidth = 150;
    static constexpr int maximumListWidth = 320;

    explicit SidebarViewController(MainWindowServices services, QWidget* parent = nullptr);
    ~SidebarViewController() override;

    std::function<void(const std::optional<QString>& appID)> saveSelectedApp;
    std::function<void(const QSet<QString>& groups)> saveCollapsedGroups;

    // Loads the store and delivers the first selection (the host connects its signals first).
    void start();

    const std::optional<TrackedApp>& selectedApp() const { return m_selectedApp; }
    // The app of that id, unless it is the one selected already (false when the store has no such app).
    bool selectApp(const QString& appID);
    void selectApp(const TrackedApp& app);
    void setDestinations(const QList<NavigationDestination>& destinations, const QString& selectedID);
    void reloadFromStore();

    const QList<NavigationDestination>& destinations() const { return m_destinations; }
    const QString& selectedID() const { return m_selectedID; }
    const QSet<QString>& collapsedGroups() const { return m_collapsedGroups; }
    // The group's new expanded state; the rows follow 0.16 s later (several toggles, one rebuild).
    bool toggleGroup(const QString& group);

    // The list starts 200 wide beside the rail until the user drags it.
    QSize sizeHint() const override { return {98 + 200, 600}; }
    // A folded sidebar is its rail alone, 98 wide: the app's name, its views and the status line go
    // until it unfolds (the window's host folds it when the window has no room for the list).
    void setListFolded(bool folded);
    bool isListFolded() const { return m_listFolded; }

    SidebarAppRail* appRail() const { return m_rail; }
    QLabel* appTitle() const { return m_appTitle; }
    SidebarOutlineView* outlineView() const { return m_outline; }
    SidebarTreeModel* treeModel() const { return m_model; }
    NavigationCellDelegate* cellDelegate() const { return m_delegate; }
    QLabel* updatedLabel() const { return m_updatedLabel; }
    QTimer& pendingGroupReload() { return m_groupReload; }
    // Runs a scheduled rebuild now (nothing when none is scheduled).
    void runPendingGroupReload() {
        if (!m_groupReload.isActive()) return;
        m_groupReload.stop();
        rebuildTree(false);
    }

    // ---- menus and commands ----
    // The row's menu ("Close View", "Close All Views for This App", "Move Up", "Move Down"); empty for
    // a group row or a view that cannot close.
    void fillDestinationMenu(QMenu& menu, const QModelIndex& row);
    // Nothing when the store has no such app. `alternate`: "Request Historical Data…" in place of
    // "Refresh Ratings…" (the menu opened with Shift held).
    QMenu* appMenu(const QString& appID, bool alternate);
    QMenu* addMenu();
    void moveDestination(const QString& id, int by);
    void showBackfillOutcome(const BackfillOutcome& outcome, const QString& appName);
    // The App Store product page of an app; nothing for an id that is not a number.
    static std::optional<QUrl> productPage(const QString& appID);

Q_SIGNALS:
    // The selected app changed (none when the store has no app).
    void appSelected(const std::optional<TrackedApp>& app);
    // The user chose, closed (one view or all of the app's) or moved a view's row.
    void destinationSelected(const QString& id);
    void closeDestinationRequested(const QString& id, bool closeAll);
    void moveDestinationRequested(const QString& id, const std::optional<QString>& beforeID);
    // The events editor for an app, with no event chosen (the app menu's "Add Timeline Event…").
    void eventsEditorRequested(const orv::TrackedApp& app);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuildAppRail();
    // The title, the list and the footer show while the list is unfolded (the title and list only
    // with a selected app).
    void showListParts();
    void refreshUpdatedLabel();
    // Places the rail, the title, the list and the footer (the title and footer grow with their text).
    void layoutPanes();
    void reloadInsightsRow();
    // Whether an app's unseen dot waits for its insights file, which is read on a worker
    // (readInsightFiles) and handed to the store's cache; until then the app shows no dot.
    bool insightsFileNeeded(const TrackedApp& app) const;
    void readInsightFiles(const QStringList& appIDs);
    void rebuildTree(bool reveal);
    void syncSelection(bool reveal);
    void outlineSelectionChanged();
    void showDestinationMenu(const QPoint& position);
    void confirmRefreshRatings(const TrackedApp& app);
    void confirmBackfill(const TrackedApp& app);
    void confirmRemoveApp(const TrackedApp& app);
    void chooseApps(const QUuid& accountID);
    void addAccount();
    void insightBadgeChanged();
    // An app's status line after a change of that app (none: of any app).
    void statusChanged(const std::optional<QString>& appID);
    // Reads on a worker whether the agent is importing the selected app's account's first year of
    // sales (the import's state file); the status line follows when the answer comes.
    void readSalesImport();

    MainWindowServices m_services;
    std::optional<TrackedApp> m_selectedApp;
    SidebarAppRail* m_rail;
    QLabel* m_appTitle;
    SidebarOutlineView* m_outline;
    SidebarTreeModel* m_model;
    NavigationCellDelegate* m_delegate;
    HairlineDivider* m_rightDivider;
    QWidget* m_footer;
    HairlineDivider* m_footerDivider;
    QLabel* m_updatedLabel;
    QList<NavigationDestination> m_destinations;
    QString m_selectedID = QStringLiteral("insights");
    bool m_applyingSnapshot = false;
    // The selected app's account is importing sales, as last read; only the latest read counts.
    bool m_importingSales = false;
    quint64 m_salesImportRead = 0;
    bool m_listFolded = false;
    QTimer m_groupReload;
    QSet<QString> m_collapsedGroups;
    // The apps whose insights file is being read, and those whose file could not be read (the dots
    // then ask the store directly, until the insights change).
    QSet<QString> m_insightFileReads;
    QSet<QString> m_unreadInsightFiles;
    // Cancelled by the destructor: no read's answer reaches a half-destroyed sidebar.
    qsw::CancelToken m_cancel;
};

}  // namespace orv
