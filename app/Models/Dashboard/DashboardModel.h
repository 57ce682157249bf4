#pragma once
// What the dashboard of one app and section shows, without any widget: the data-status notices, the
// empty state and the sales-import offer, which parts are visible, the timeline rows of the mode, the
// visible columns, the fitted selection, the highlight cards with their readings, and the progress
// row. The app's files are read apart (prepareRead: on a worker); the dashboard widget reads them on
// every data change and computes the state from what was read (reload) for every change of app,
// section, mode or selection, and copies it onto its views.
//
// Also the pure rules the dashboard's handlers use: the scroll key, the picked range of the cards,
// the range a graph covers, the runs of a comparison, the chat's view description and the progress
// row's texts.
//
// Main thread (it reads the data store's configuration); the prepared read runs on any thread.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

#include "Model/Accounts/TrackedApp.h"
#include "Model/Metrics/AppMetricsFile.h"
#include "Model/Metrics/AppSyncState.h"
#include "Model/Metrics/ReportHistoryDepth.h"
#include "Model/Metrics/SyncEngineProgress.h"
#include "Model/Notices/MissingReportsNotice.h"
#include "Model/Notices/Notice.h"
#include "Model/Notices/TimelineSection.h"
#include "Model/Reviews/RatingsFetchState.h"
#include "Model/Sales/SalesReportImportState.h"
#include "Services/Aggregation/PeriodRow.h"
#include "app/Models/Charts/GraphGranularity.h"
#include "app/Models/Dashboard/ComparisonSelection.h"
#include "app/Models/Dashboard/ComparisonSnapshot.h"
#include "app/Models/Dashboard/HighlightCardPresentation.h"
#include "app/Models/Dashboard/HighlightCardReading.h"
#include "app/Models/Dashboard/TimelineMode.h"

namespace qsw {
class UserDefaults;
}

namespace orv {

class DataStore;

// The timeline's rows as a read made them on its worker for the way the dashboard showed the app when
// the read was prepared, with every metric cell's text (TimelineTableModel's order), so that showing
// them formats nothing on the main thread. They stand for the rows of those inputs alone.
struct DashboardRows {
    TimelineMode mode = TimelineMode::weekly;
    QString today;
    bool showEventsInTables = true;
    QList<AppEvent> events;
    QString currency;
    QList<PeriodRow> rows;
    QList<QString> texts;

    bool fits(TimelineMode inMode, const QString& inToday, bool inShowEvents, const QList<AppEvent>& inEvents,
              const QString& inCurrency) const {
        return mode == inMode && today == inToday && showEventsInTables == inShowEvents &&
               currency == inCurrency && events == inEvents;
    }
};

// What the dashboard reads of one app's files (DashboardModel::prepareRead), shared and unchanging.
struct DashboardData {
    QString appID;
    // The app's metrics file; null when it has none that reads.
    std::shared_ptr<const AppMetricsFile> metrics;
    // The daily map with the sales figures folded in (DataStore::dailyMetrics(appID, true)).
    DailyMetricsByDay daily;
    // The sales-import state of the app's account, read for an app without report data.
    std::optional<SalesReportImportState> salesImportState;
    // The rows of the inputs the read was prepared with; nothing without report data.
    std::optional<DashboardRows> rows;
};

// The agent's state as the dashboard reads it for the shown app.
struct DashboardAgentState {
    // The reason, when the agent is unavailable.
    std::optional<QString> unavailableReason;
    // The shown app is being synced, and its progress.
    bool syncing = false;
    std::optional<SyncEngineProgress> progress;
    // The ratings fetch under way, for any app.
    std::optional<RatingsFetchState> ratingsFetch;
};

// The progress row under the table.
struct DashboardProgress {
    bool statusShown = false;
    bool barShown = false;
    // The bottom inset of the content column: 12 or 0.
    int bottomInset = 12;
    QString barAccessibleName;
    // 0...1.
    double value = 0;
    QString statusText;
    bool operator==(const DashboardProgress&) const = default;

    static constexpr const char* refreshingName = "Refreshing analytics data";
    static constexpr const char* ratingsName = "Updating ratings";
};

struct DashboardViewState {
    bool hasApp = false;
    // The app's files are being read for the first time since it was shown: no figure, notice or
    // empty state is known yet.
    bool loading = false;
    bool hasData = false;
    bool hasActiveUsers = false;
    QList<Notice> notices;
    // The empty state: its text and whether the text is hidden, and the account whose sales-import
    // offer stands in it (nothing: no offer).
    QString emptyStateText;
    bool emptyStateLabelHidden = true;
    std::optional<QUuid> salesOfferAccountID;
    bool emptyStateSpacerHidden = true;
    // The section's columns; whether the section has none while there is data.
    QStringList sectionColumns;
    bool sectionUnavailableShown = false;
    // The mode row, the table and the card strip.
    bool segRowShown = false;
    bool timelineShown = false;
    bool cardsHidden = true;
    QList<PeriodRow> rows;
    // The rows' cell texts when the read made them with the rows; empty: made as they show.
    QList<QString> rowTexts;
    QStringList visibleColumns;
    QString periodTitle;
    QString currency;
    // The selection after the fit to the rows.
    ComparisonSelection selection;
    // The cards of the section (shown or not), their readings, and what the strip shows.
    QList<HighlightCard> cards;
    QHash<QUuid, HighlightCardReading> readings;
    QList<HighlightCardPresentation> presentations;
    DashboardProgress progress;
};

class DashboardModel {
public:
    struct Environment {
        DataStore* store = nullptr;
        qsw::UserDefaults* defaults = nullptr;
        // The app's history depths for a stamp (the metrics file's generation time); nothing before the
        // first reading. `loaded` runs once a newer reading is in place. Empty: never known.
        std::function<std::optional<QList<ReportHistoryDepth>>(
            const QString& appID, const std::optional<QDateTime>& stamp, std::function<void()> loaded)>
            historyDepth;
        // An account's sales-import state ("sales-reports/<UUID>/state.json"); runs on the worker of the
        // prepared read. Empty: the data folder's.
        std::function<std::optional<SalesReportImportState>(const QUuid& accountID)> salesImportState;
        // Default: the current time.
        std::function<QDateTime()> now;
    };

    // What the reload reads beyond the data store.
    struct Inputs {
        std::optional<TrackedApp> app;
        TimelineSection section = TimelineSection::appStore;
        TimelineMode mode = TimelineMode::weekly;
        ComparisonSelection selection;
        QSet<Notice::Kind> sessionDismissed;
        DashboardAgentState agent;
        bool showEventsInTables = true;
        // Runs when a history depth that the notices wait for has loaded.
        std::function<void()> historyLoaded;
    };

    explicit DashboardModel(Environment environment);

    using Read = std::function<DashboardData()>;
    // The read of the inputs' app's files, made now (what it needs of the store's configuration is
    // taken here) and run on a worker: it touches no store and may throw nothing but what a read
    // throws. It also makes the timeline's rows of the inputs' mode, and their texts.
    Read prepareRead(const Inputs& inputs) const;

    // What the inputs' app shows from its files as `data` read them.
    DashboardViewState reload(const Inputs& inputs, const DashboardData& data) const;
    // What the inputs' app shows while its files are read: the parts hidden, loading set.
    DashboardViewState loading(const Inputs& inputs) const;
    // The notices of the app alone (the data-status refresh).
    QList<Notice> notices(const Inputs& inputs, const DashboardData& data) const;
    // The cards again over the state's rows and the inputs' selection (after a selection change).
    void reloadCards(DashboardViewState& state, const Inputs& inputs, const DashboardData& data) const;

    // ---- the notice list ----
    struct NoticeInputs {
        AppSyncState sync;
        // The metrics file is absent or its daily map is empty.
        bool metricsEmpty = true;
        std::optional<MissingReportsNotice> missingHistory;
        bool salesImportOffered = false;
        QStringList dismissedHelpCards;
        QStringList dismissedForApp;
        QSet<Notice::Kind> sessionDismissed;
        std::optional<QString> agentUnavailableReason;
    };
    static QList<Notice> buildNotices(const NoticeInputs& inputs);
    static QString agentNoticeText(const QString& reason);
    static constexpr const char* reportsNoticeText = "Apple isn’t making analytics reports for this app yet.";
    static constexpr const char* historyRequestNoticeText =
        "This app’s past data hasn’t been requested from Apple.";
    static constexpr const char* collectingNoticeText =
        "Orvenna is collecting your app’s full history. This can take up to 4 days.";

    // ---- texts ----
    static constexpr const char* placeholderText = "Select an app in the sidebar";
    static constexpr const char* importingSalesText =
        "Importing your downloads and sales from the past year. This can take a few minutes.";
    static constexpr const char* reportsInactiveText =
        "Nothing to show until Apple’s analytics reports are active for this app.";
    static constexpr const char* firstDataText = "Apple publishes an app’s first data within 24–48 hours.";

    // ---- pure rules ----
    // "timeline.<mode raw value>|<appID>"; nothing without an app.
    static std::optional<QString> scrollKey(TimelineMode mode, const std::optional<QString>& appID);
    // The mode control's segments: daily, weekly, monthly, yearly, by event; a segment outside 0...4
    // is weekly.
    static TimelineMode modeOfSegment(int segment);
    static int segmentOfMode(TimelineMode mode);
    static QStringList segmentLabels();
    // The weeks of the weekly table: 52 for an empty map, else the whole weeks from the Monday on or
    // before the first day to today, at least 0.
    static int weekCount(const DailyMetricsByDay& daily, const QString& today);
    // The rows of a mode over the daily map and the app's events.
    static QList<PeriodRow> rows(TimelineMode mode, const DailyMetricsByDay& daily,
                                 const QList<AppEvent>& events, const QString& today,
                                 bool showEventsInTables);
    // The selection with both runs, anchors and compare mode cleared when a run reaches past the rows.
    static ComparisonSelection fitted(const ComparisonSelection& selection, int rowCount);
    // The range the cards read: the later of two selected ranges against the earlier (set B when both
    // start on one day), or the one range; a run gives a range only when its first row starts before
    // its last row ends.
    static std::optional<HighlightCardReading::Picked> pickedRange(const ComparisonSelection& selection,
                                                                   const QList<PeriodRow>& rows);
    // What a graph of a column covers: the selection's rows when they are two or more, else all rows.
    struct GraphRange {
        QString start;
        QString end;
        GraphGranularity granularity;
        bool fromSelection = false;
        bool operator==(const GraphRange&) const = default;
    };
    static std::optional<GraphRange> graphRange(TimelineMode mode, const ComparisonSelection& selection,
                                                const QList<PeriodRow>& rows);
    static GraphGranularity granularity(TimelineMode mode);
    // The comparison of the two runs (before: the one starting first, set B on a tie); nothing when a
    // run is missing or reaches past the rows, or a run combines to nothing.
    static std::optional<ComparisonSnapshot> comparison(int id, TimelineMode mode, const TrackedApp& app,
                                                        const ComparisonSelection& selection,
                                                        const QList<PeriodRow>& rows);
    // The chat's one-line description of the dashboard.
    struct DescriptionInputs {
        bool hasApp = false;
        bool loading = false;
        bool hasData = false;
        bool hasColumns = false;
        TimelineSection section = TimelineSection::appStore;
        TimelineMode mode = TimelineMode::weekly;
        ComparisonSelection selection;
        QList<PeriodRow> rows;
    };
    static QString chatViewDescription(const DescriptionInputs& inputs);
    static QString modeWord(TimelineMode mode);
    // The progress row of the shown app.
    static DashboardProgress progress(bool hasApp, bool hasData, bool timelineHidden,
                                      const DashboardAgentState& agent);
    static QString progressStatusText(bool syncing, bool ratingsActive,
                                      const std::optional<RatingsFetchState>& fetch);
    // completed / total clamped to 0...1; 0 without progress or with a total below 1.
    static double syncFraction(const std::optional<SyncEngineProgress>& progress);

    // The account whose sales-import offer would show for the app: not the demo app, the account
    // exists with a key and has no vendor number.
    std::optional<QUuid> salesImportAccount(const TrackedApp& app) const;

private:
    std::optional<MissingReportsNotice> missingHistory(const TrackedApp& app, const Inputs& inputs,
                                                       const DashboardData& data,
                                                       const std::optional<QDateTime>& requestedAt) const;
    void fillCards(DashboardViewState& state, const Inputs& inputs, const DailyMetricsByDay& daily) const;

    Environment m_environment;
};

}  // namespace orv
