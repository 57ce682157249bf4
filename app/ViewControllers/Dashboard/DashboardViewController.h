#pragma once
// The Overview of one tracked app: the view behind the detail pane's three section tabs (App Store,
// Sales, Usage). Top to bottom: the app's data-status notices, a row with the timeline-mode control
// (Daily, Weekly, Monthly, Yearly, By event) and the add-card button, the strip of highlight cards,
// the timeline table of the shown section, and a progress row while the agent refreshes the app or
// fetches ratings. Without report data an empty state takes the table's place.
//
// The detail pane owns one dashboard per window: it sets the app (setApp) and the section
// (showSection), and hears by signals when the user asks for a graph tab or a comparison tab and
// whenever the app, section, mode or selection changed. What the dashboard shows
// is computed by DashboardModel (no widgets) from the app's files as last read; every data change
// ends in reload(), which reads them again on a worker. Until the first read of a newly shown app
// lands, the dashboard shows that it is reading (a spinner in the content's place, no figures and no
// empty state); a later read replaces the shown figures when it lands. A read that lands after
// another was started, or after the app changed, is dropped.
//
// Rows are selected with the mouse into up to two runs and compared (DashboardSelection); the cards
// are edited through their menus (HighlightCardEditor). Escape clears the selection.
//
// Main thread. Changes go through the data store, and the dashboard shows them when the store's
// notification makes it reload. The destructor cancels the reads under way and waits for them.
#include <QFuture>
#include <QHash>
#include <QList>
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
#include "app/Models/Charts/GraphGranularity.h"
#include "app/Models/Common/GraphableColumn.h"
#include "app/Models/Dashboard/ComparisonSelection.h"
#include "app/Models/Dashboard/ComparisonSnapshot.h"
#include "app/Models/Dashboard/DashboardModel.h"
#include "app/Models/Dashboard/TimelineMode.h"
#include "utils/CancelToken.h"

class QAbstractButton;
class QButtonGroup;
class QMenu;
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
class AppRefresher;
class Analytics;
class AppIconService;
class DataStore;
class DashboardSelection;
class HighlightCardEditor;
class HighlightCardsView;
class HistoryDepthCache;
class NotificationCenter;
class NoticeStackView;
class ScrollPositionTable;
class ScrollAreaTarget;
class ScrollRestorer;
class TimelineTableController;
class ToastCenter;
class UIStateChanges;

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
        // The refreshes of apps the window's controls share; the dashboard makes its own over `agent`
        // when absent.
        AppRefresher* refresher = nullptr;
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
        // Where the events-in-tables switch is announced; none: a change shows on the next reload.
        UIStateChanges* uiState = nullptr;
        // Runs each read of the app's files on its worker; tests hold one here until they let it go.
        // Empty: the read itself.
        std::function<DashboardData(const DashboardModel::Read& read)> readOnWorker;
    };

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
    // The rows selected for a graph or a comparison (the view state's, fitted to the rows at each reload).
    const ComparisonSelection& selection() const;
    // The one-line text the chat is told this dashboard shows (e.g. "App Store tab, weekly
    // timeline; no rows selected").
    QString chatViewDescription() const;

    // Refreshes the shown app through the refresher (nothing without an app).
    void refresh();
    AppRefresher& refresher() const { return *m_services.refresher; }
    // Opens the events editor over the window for the shown app, preset to a day when given.
    void editEvents(const std::optional<QString>& initialDate = std::nullopt);

    // Reads the app's files again on a worker, and shows them when they land.
    void reload();
    // Whether a read of the app's files is under way.
    bool isReading() const { return m_reading; }
    // Selects a mode as the mode control does.
    void selectMode(TimelineMode mode);
    const DashboardViewState& viewState() const;
    TimelineTableController* timeline() const { return m_timeline; }

    // The parts, by object name: "dashboard.notices" (NoticeStackView), "dashboard.cards"
    // (HighlightCardsView), "dashboard.cardEditor" (HighlightCardEditor), "dashboard.timelineController"
    // (TimelineTableController), "dashboard.selection" (DashboardSelection), "dashboard.actionPanel"
    // (SelectionActionPanel), "dashboard.modeControl" with its buttons "segment0"..., "dashboard.addCard",
    // "dashboard.segRow", "dashboard.timeline", "dashboard.placeholder", "dashboard.emptyStateText",
    // "dashboard.salesOffer", "dashboard.progressStatus", "dashboard.progressBar".

Q_SIGNALS:
    // Open a graph tab of one column over start...end ("yyyy-MM-dd") by a granularity; the flag says
    // whether the range came from a table selection.
    void openGraphRequested(const TrackedApp& app, const GraphableColumn& column, const QString& start,
                            const QString& end, GraphGranularity granularity, bool fromSelection);
    // Open a comparison tab of two runs.
    void openComparisonRequested(const TrackedApp& app, const ComparisonSnapshot& snapshot);
    // The app, section, mode or selection changed.
    void contextDidChange();
    // A read of the shown app's files landed and its figures show; once per read applied.
    void figuresShown();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    friend class DashboardSelection;

    // The view tree, top to bottom, then the wiring of its reports.
    void buildViews();
    QWidget* buildModeRow(QWidget* parent);
    void buildCards();
    void buildSectionUnavailable();
    void buildTimeline();
    void buildEmptyState();
    void buildProgress();
    void connectParts();
    void styleModeControl();
    void observe();
    DashboardModel::Inputs modelInputs() const;
    DashboardAgentState agentState() const;
    // The files as last read, when they are the shown app's.
    const DashboardData* shownData() const;
    void readLanded(std::shared_ptr<const DashboardData> data);
    // Computes the state from the files as last read (or the reading state) and shows it.
    void redisplay();
    void apply(const DashboardViewState& state);
    void applyLoading();
    void applyProgress(const DashboardProgress& progress);
    void refreshDataStatus();
    void updateProgressOnly(bool hasData);
    void updateSalesOffer(const std::optional<QUuid>& accountID);
    void modeChosen(TimelineMode mode);
    void selectionDidChange();
    void refreshHighlightCards();
    void openHighlightCard(const QUuid& cardID);
    void noticeDismissed(const Notice& notice);
    void noticeAction(const Notice& notice);
    void columnsChanged(const QStringList& ids);
    std::optional<QString> currentScrollKey() const;
    void restoreScroll();

    Services m_services;
    std::unique_ptr<DashboardModel> m_model;
    std::unique_ptr<DashboardViewState> m_state;
    std::optional<TrackedApp> m_app;
    TimelineSection m_section = TimelineSection::appStore;
    TimelineMode m_mode = TimelineMode::weekly;
    QHash<TimelineSection, ComparisonSelection> m_selectionBySection;
    QHash<QString, TimelineMode> m_modeByApp;
    QSet<Notice::Kind> m_sessionDismissed;
    std::optional<QUuid> m_salesOfferAccount;
    std::shared_ptr<const DashboardData> m_data;
    // The read whose files are shown when it lands; cancelled when another starts.
    qsw::CancelToken m_read;
    bool m_reading = false;
    QList<QFuture<void>> m_reads;
    // The scroll position of the mode waits for the rows of the app's first read.
    bool m_scrollPending = false;

    TimelineTableController* m_timeline = nullptr;
    std::unique_ptr<ScrollAreaTarget> m_scrollTarget;
    std::unique_ptr<ScrollRestorer> m_scroll;
    HistoryDepthCache* m_ownHistoryDepth = nullptr;
    QWidget* m_outer = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    NoticeStackView* m_noticeStack = nullptr;
    QWidget* m_segRow = nullptr;
    QButtonGroup* m_modeGroup = nullptr;
    QWidget* m_modeControl = nullptr;
    bool m_stylingModeControl = false;
    QToolButton* m_addCardButton = nullptr;
    HighlightCardsView* m_cardsView = nullptr;
    QWidget* m_cardsRow = nullptr;
    QLabel* m_sectionUnavailable = nullptr;
    QWidget* m_timelineContainer = nullptr;
    QWidget* m_emptyStateSpacer = nullptr;
    QWidget* m_loadingState = nullptr;
    QVBoxLayout* m_emptyStateStack = nullptr;
    QLabel* m_emptyStateLabel = nullptr;
    QPointer<QWidget> m_salesOffer;
    QLabel* m_progressStatus = nullptr;
    QWidget* m_progressStatusRow = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QWidget* m_progressBarRow = nullptr;
    QLabel* m_placeholder = nullptr;
    HighlightCardEditor* m_cardEditor = nullptr;
    DashboardSelection* m_selection = nullptr;
};

}  // namespace orv
