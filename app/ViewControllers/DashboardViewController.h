#pragma once
// The Overview of one tracked app: the view behind the detail pane's three section tabs (App Store,
// Sales, Usage). Top to bottom: the app's data-status notices, a row with the timeline-mode control
// (Daily, Weekly, Monthly, Yearly, By event) and the add-card button, the strip of highlight cards,
// the timeline table of the shown section, and a progress row while the agent refreshes the app or
// fetches ratings. Without report data an empty state takes the table's place.
//
// The detail pane owns one dashboard per window: it sets the app (setApp) and the section
// (showSection), and hears through the on* callbacks when the user asks for a graph tab or a
// comparison tab and whenever the app, section, mode or selection changed. What the dashboard shows
// is computed by DashboardModel (no widgets) on every reload; every data change ends in reload().
//
// Rows are selected with the mouse into up to two runs (ComparisonSelection); a small action bar
// floats beside the table at the newest selected row, clamped inside the window, and offers to graph
// the range or to compare two ranges. Escape clears the selection.
//
// Main thread. Changes go through the data store, and the dashboard shows them when the store's
// notification makes it reload.
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "Model/Accounts/TrackedApp.h"
#include "Model/Notices/Notice.h"
#include "Model/Notices/TimelineSection.h"
#include "app/Models/ComparisonSelection.h"
#include "app/Models/ComparisonSnapshot.h"
#include "app/Models/GraphGranularity.h"
#include "app/Models/GraphableColumn.h"
#include "app/Models/TimelineMode.h"

class QButtonGroup;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qsw {
class UserDefaults;
}

namespace orv {

struct AccountSetupContext;
class AgentClient;
class AgentClientError;
class Analytics;
class AppIconService;
class DataStore;
class HighlightCardsView;
class HistoryDepthCache;
class NotificationCenter;
class NoticeStackView;
class ScrollPositionTable;
class SelectionActionPanel;
class TimelineTableController;
class ToastCenter;

class DashboardViewController : public QWidget {
    Q_OBJECT
public:
    // What the dashboard reaches outside itself. `store`, `notifications`, `toasts` and
    // `scrollPositions` are required; each must outlive the dashboard.
    struct Services {
        DataStore* store = nullptr;
        NotificationCenter* notifications = nullptr;
        ToastCenter* toasts = nullptr;
        // The process-wide table of remembered scroll positions.
        ScrollPositionTable* scrollPositions = nullptr;
        // Without an agent client nothing is refreshed and no progress is shown.
        AgentClient* agent = nullptr;
        // The sheets of the notices' actions (sales import, report activation); without it the
        // actions do nothing.
        const AccountSetupContext* setup = nullptr;
        // The events editor's app icon; the "app" symbol without it.
        AppIconService* icons = nullptr;
        // Usage signals of the events editor; none without it.
        Analytics* analytics = nullptr;
        // The history depth readings behind the history notice; the dashboard makes its own when
        // absent.
        HistoryDepthCache* historyDepth = nullptr;
        // The UI state (modes, widths, header highlights). Default: AppEnvironment::defaults().
        qsw::UserDefaults* defaults = nullptr;
    };

    // The outcome of a refresh request: nothing on success, else the error to show.
    using RefreshDone = std::function<void(const std::optional<AgentClientError>& error)>;
    // Asks the agent to refresh an app; `done` runs once, later, on the main thread, unless `context`
    // is gone.
    using RequestRefresh = std::function<void(const QString& appID, QObject* context, RefreshDone done)>;

    explicit DashboardViewController(Services services, QWidget* parent = nullptr);
    ~DashboardViewController() override;

    // ---- called by the detail pane ----
    // Shows another app, or none (the placeholder "Select an app in the sidebar").
    void setApp(const std::optional<TrackedApp>& app);
    // Shows another section of the same app.
    void showSection(TimelineSection section);
    const std::optional<TrackedApp>& currentApp() const { return m_app; }
    TimelineSection section() const { return m_section; }
    TimelineMode mode() const { return m_mode; }
    const ComparisonSelection& selection() const { return m_selection; }
    // The one-line text the chat is told this dashboard shows (e.g. "App Store tab, weekly
    // timeline; no rows selected").
    QString chatViewDescription() const;

    // Refreshes the shown app (nothing without one, or while the agent syncs it, or while a request
    // for it is still waiting for the agent's answer).
    void refresh();
    void refresh(const TrackedApp& app);
    // Opens the events editor over the window for the shown app, preset to a day when given.
    void editEvents(const std::optional<QString>& initialDate = std::nullopt);

    // ---- callbacks (each optional) ----
    // Open a graph tab of one column over start...end ("yyyy-MM-dd") by a granularity; the flag says
    // whether the range came from a table selection.
    std::function<void(const TrackedApp& app, const GraphableColumn& column, const QString& start,
                       const QString& end, GraphGranularity granularity, bool fromSelection)>
        onOpenGraph;
    // Open a comparison tab of two runs.
    std::function<void(const TrackedApp& app, const ComparisonSnapshot& snapshot)> onOpenComparison;
    // The app, section, mode or selection changed.
    std::function<void()> onContextDidChange;
    // Replaceable; default: the agent client's refresh, its text answer becoming a failure.
    RequestRefresh requestRefresh;

private:
    Services m_services;
    std::optional<TrackedApp> m_app;
    TimelineSection m_section = TimelineSection::appStore;
    TimelineMode m_mode = TimelineMode::weekly;
    ComparisonSelection m_selection;
};

}  // namespace orv
