#pragma once
// Decides when the agent refreshes the App Store Connect data of the tracked apps, and runs the
// refresh of one app with everything that hangs on it.
//
// Schedule: one one-shot timer fires a sweep over every refreshable app (tracked, not a demo, its
// account configured) on the user's interval, counted from the start of the last sweep, so re-arming
// (settings change, wake, checkSchedule) never postpones a due refresh. After sweeps in which every
// app failed the wait shortens to 60, 300, 900, then 1800 seconds (never longer than the interval).
// Two seconds after start a catch-up pass refreshes apps whose published metrics are older than the
// interval (at most an hour). An interval of 0 or less means no timer and no automatic refresh.
// Every wait (the timer, the start-up pass, the wake re-arm, a rebuild, the network retry) and the
// hour between history sweeps are counted on the clock's boot clock, so a wall clock set back or
// forward moves none of them; when it is set, the timer is armed again so that the next attempt's
// date in the sync states follows it.
//
// One app's refresh: its history request is made sure of, the sync engine syncs it, the metrics file
// is published, the sync state records the outcome, then the new-data notification and milestones,
// and after success or failure alike the integrations and the version history; the insight review
// only when the publication changed the app's data (a failed sync changes nothing); after a success
// the reports that fell due. Refreshes of one app never overlap; a manual refresh of
// a syncing app is queued (several collapse into one).
//
// Network: an app whose refresh failed for lack of network, and an app whose history request did, is
// retried three seconds after the network becomes usable again (with ratings and report retries).
//
// Damage: a sync that found the app's analytics.sqlite damaged and set it aside is followed by a
// refresh of that app storeRebuildDelay seconds later, which rebuilds the database from the raw
// report cache; the app's sync state names that time as its next attempt. A rebuild that meets a
// damaged file again waits for the schedule.
//
// Everything lives on the main thread; the sync engine and the App Store Connect calls of history
// requests run elsewhere and report back here. Completions run exactly once, on the main thread,
// never inside the call that was given them, and not at all once their context is gone. The
// destructor cancels the running syncs and history requests; their results are then dropped.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "Model/Accounts/Account.h"
#include "Model/Accounts/TrackedApp.h"
#include "Model/Agent/BackfillOutcome.h"
#include "Model/Metrics/AppMetricsFile.h"
#include "Model/Metrics/AppSyncState.h"
#include "Model/Metrics/SyncEngineProgress.h"
#include "agent/BackfillClient.h"
#include "agent/ReviewInputsWatch.h"
#include "agent/SchedulerClock.h"
#include "agent/SyncRunner.h"
#include "utils/CancelToken.h"
#include "utils/WorkerPool.h"

namespace orv {

class ASCAppDiscoveryService;
class DataStore;
class MetricsPublication;
class NotificationCenter;
class RefreshFollowUps;
class SystemWatch;

class RefreshScheduler : public QObject {
    Q_OBJECT
public:
    // A null error is success.
    using Completion = std::function<void(std::exception_ptr error)>;
    using Done = std::function<void()>;
    // Scans the accounts for untracked apps and calls `done` once when the scan has ended.
    using DiscoveryScan = std::function<void(Done done)>;

    struct Options {
        // Required; outlives the scheduler.
        SyncRunner* sync = nullptr;
        // Default: follow-ups that do nothing.
        RefreshFollowUps* followUps = nullptr;
        // Required for history requests; without one they fail with a log line.
        BackfillClient::Factory backfillClient;
        // Default: SchedulerClock::system().
        SchedulerClock* clock = nullptr;
        // Default: no scan.
        DiscoveryScan discoveryScan;
        // Network and wake events; start() starts it. None: neither is followed (tests call
        // pathChanged() and wake() themselves).
        SystemWatch* systemWatch = nullptr;
    };

    static constexpr double backoffDelays[] = {60, 300, 900, 1800};
    static constexpr double timerToleranceFraction = 0.1;
    static constexpr double wakeDelay = 5;
    static constexpr double startupPassDelay = 2;
    static constexpr double startupStalenessCap = 3600;
    static constexpr double recoveryPause = 3;
    static constexpr double backfillSweepSpacing = 3600;
    static constexpr double storeRebuildDelay = 10;
    static constexpr int weeksBack = 52;
    static constexpr const char* activityReason = "Periodic App Store Connect data refresh";

    // Starts a scan of `discovery` (or joins the one running) and calls back when it has ended.
    static DiscoveryScan scanOf(ASCAppDiscoveryService& discovery);

    RefreshScheduler(DataStore& store, NotificationCenter& notifications, Options options,
                     QObject* parent = nullptr);
    ~RefreshScheduler() override;

    // ---- the schedule ----
    // Once, after the socket listener is up: arms the timer, follows settings changes, wake and the
    // network, and starts the catch-up pass.
    void start();
    // Re-arms the timer from the settings, the last sweep's start and the failure count.
    void scheduleTimer();
    // One sweep over every refreshable app, one after another; `done` once it has ended.
    void refreshAll(Done done = {});
    void noteSweepOutcome(int attempted, int succeeded);
    // Stamps every refreshable app's sync state with the next planned attempt (none clears it).
    void publishNextAttempt(const std::optional<QDateTime>& at);
    // The computer woke: re-arm after a short pause.
    void wake();
    QList<TrackedApp> refreshableApps() const;
    // The back-off delay after `failedSweeps` failed sweeps in a row (1 or more).
    static double backoffDelay(int failedSweeps);

    // ---- one app ----
    // Returns normally (null error) when the refresh succeeded or was skipped (demo app, syncing,
    // account gone, or queued behind the running refresh when `queueIfBusy`).
    void refresh(const TrackedApp& app, bool userInitiated, bool queueIfBusy, QObject* context,
                 Completion done);
    // Newly tracked apps: their request date, then manual refreshes one after another.
    void appsAdded(const QList<TrackedApp>& apps);

    // ---- network recovery ----
    void pathChanged(bool satisfied);
    void retryAfterConnectivity(const QString& appID, Done done);

    // ---- history requests ----
    void ensureBackfillRequested(const TrackedApp& app, const Account& account, Done done);
    // At most once an hour, for tracked apps whose history is still unrequested. Returns at once.
    void sweepBackfillsIfDue();
    void retryBackfillsAfterReconnect(Done done);
    void requestBackfillOutcome(const QString& appID, QObject* context,
                                std::function<void(BackfillOutcome)> done);

    // ---- milestones ----
    void recordMilestones(const TrackedApp& app, const std::optional<AppMetricsFile>& previous,
                          const AppMetricsFile& current, Done done);

    // ---- what the status, events and tests read ----
    QStringList syncingAppIDs() const;
    QMap<QString, SyncEngineProgress> syncProgress() const { return m_syncProgress; }
    bool isTimerArmed() const { return bool(m_timer); }
    std::optional<QDateTime> timerFireDate() const { return m_timerFireDate; }
    bool holdsActivity() const { return m_activityHeld; }
    int consecutiveFailedSweeps() const { return m_consecutiveFailedSweeps; }
    QDateTime lastRefreshAt() const { return m_lastRefreshAt; }
    bool pathSatisfied() const { return m_pathSatisfied; }
    const QSet<QString>& connectivityRetryAppIDs() const { return m_connectivityRetryAppIDs; }
    const QSet<QString>& connectivityBackfillRetryAppIDs() const { return m_connectivityBackfillRetryAppIDs; }
    bool isRecoveryPending() const { return bool(m_connectivityRetryTask); }

private:
    struct RefreshRun;
    struct BackfillInputs;
    struct BackfillResult;

    QDateTime now() const;
    // The last sweep's start (or the launch, or a network retry's success): what the schedule counts from.
    void markRefreshStart();
    double refreshInterval() const;
    QString appReference(const QString& appID) const;
    AppSyncState syncState(const TrackedApp& app);
    void postSyncStateDidChange(const QString& appID);
    void later(Done work);

    // Refreshes the apps one after another (errors ignored); `done` gets the number that succeeded.
    void refreshSequence(QList<TrackedApp> apps, bool userInitiated, std::function<void(int succeeded)> done);
    void startupPass();

    void runSync(const std::shared_ptr<RefreshRun>& run);
    void syncSucceeded(const std::shared_ptr<RefreshRun>& run, const SyncEngine::Result& result);
    void syncFailed(const std::shared_ptr<RefreshRun>& run, std::exception_ptr error);
    void runFollowUps(const std::shared_ptr<RefreshRun>& run);
    bool reviewDue(const RefreshRun& run) const;
    void endRefresh(const std::shared_ptr<RefreshRun>& run);
    void scheduleStoreRebuild(const TrackedApp& app);
    void reportProgress(const QString& appID, qint64 completed, qint64 total);
    void finishRefresh(const QString& appID);

    void runConnectivityRecovery();
    void retryAppsAfterConnectivity(QStringList appIDs, Done done);

    void applyBackfillResult(const TrackedApp& app, const BackfillResult& result);
    void backfillSequence(QList<TrackedApp> apps, Done done);
    void backfillRetrySequence(QStringList appIDs, Done done);

    DataStore& m_store;
    NotificationCenter& m_notifications;
    Options m_options;
    SchedulerClock& m_clock;
    std::unique_ptr<RefreshFollowUps> m_defaultFollowUps;
    RefreshFollowUps& m_followUps;
    std::unique_ptr<MetricsPublication> m_publication;
    ReviewInputsWatch m_reviewInputs;
    // Cancelled by the destructor: running syncs and history requests end soon and report nowhere.
    qsw::CancelToken m_cancel;

    std::unique_ptr<SchedulerClock::Wait> m_timer;
    std::optional<QDateTime> m_timerFireDate;
    std::unique_ptr<SchedulerClock::Wait> m_wakeWait;
    std::unique_ptr<SchedulerClock::Wait> m_startupWait;
    bool m_activityHeld = false;
    // The schedule's start on both clocks: the boot clock's counts the interval, the wall clock's is shown.
    QDateTime m_lastRefreshAt;
    SchedulerClock::Instant m_lastRefreshBootTime;
    std::unique_ptr<SchedulerClock::Wait> m_wallClockWatch;
    int m_consecutiveFailedSweeps = 0;

    bool m_pathSatisfied = true;
    QSet<QString> m_connectivityRetryAppIDs;
    QSet<QString> m_connectivityBackfillRetryAppIDs;
    QSet<QString> m_connectivityRetryAfterSyncAppIDs;
    std::unique_ptr<SchedulerClock::Wait> m_connectivityRetryTask;

    QSet<QString> m_refreshAfterSyncAppIDs;
    // Apps whose damaged database was set aside: the pending rebuild and when it is due.
    QHash<QString, std::shared_ptr<SchedulerClock::Wait>> m_storeRebuilds;
    QHash<QString, QDateTime> m_storeRebuildAt;
    // Apps whose running refresh is such a rebuild.
    QSet<QString> m_rebuildingAppIDs;
    // In the order the refreshes started.
    QStringList m_syncingAppIDs;
    QMap<QString, SyncEngineProgress> m_syncProgress;

    std::optional<SchedulerClock::Instant> m_lastBackfillSweep;
    QHash<QString, QString> m_lastHistoryWaitSummary;

    // History requests and history-depth reads; waited for by the destructor.
    qsw::WorkerPool m_worker{2};
};

}  // namespace orv
