#pragma once
// When the agent samples ratings, and for which apps. Once a day from 08:00 local time the daily
// sweep reads every tracked app without a reading for the day; besides it, the refresh of one app
// on request (also the once-per-process catch-up of a missing average), the first reading of newly
// added apps, and the retry of apps whose last reading failed once the network is back. At most one
// run at a time; every run ends by giving queued new apps their reading, then an owed retry, and
// otherwise by arming the timer for the next check.
//
// Readings are stored under the UTC day a run starts; "ratingsLastSweepDay" in this data folder's part
// of the agent's defaults remembers the local day whose sweep is done. A reading that is rejected, or whose
// count could not be written, leaves the app's ratings error in its sync state, so the app is read again by
// the next run that looks for it (the same day included).
//
// Posts ratingsFetchStateDidChange / ratingsFetchProgressDidChange (no user info),
// dataStoreMetricsDidChange ("appID") after a stored reading and syncStateDidChange ("appID") when
// an app's ratings error changes.
//
// 08:00 is the wall clock's: the timer for it is armed again whenever the wall clock is set, and its
// wait, like the pause after a wake, is counted on the boot clock (SchedulerClock).
//
// Main thread; the collection of one app runs on a worker thread (it sleeps between storefronts),
// its progress and result come back to the main thread. Clock, time zone and collection are
// injected, so tests run whole days without waiting.
#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimeZone>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "Model/Reviews/RatingsFetchState.h"
#include "Services/AppStore/RatingsCollection.h"
#include "agent/SchedulerClock.h"
#include "utils/CancelToken.h"

namespace orv {

class DataFolderDefaults;
class DataStore;
class NotificationCenter;

class RatingsScheduler : public QObject {
    Q_OBJECT
public:
    // Runs on a worker thread; `progress` may be called there after each first-pass storefront.
    // `stopping` is cancelled when the scheduler goes; the collection's waits end on it.
    using Collect = std::function<RatingsCollection::StorefrontSweep(
        const QString& appID, const RatingsCollection::Progress& progress, const qsw::CancelToken& stopping)>;
    struct Environment {
        // Default: SchedulerClock::system().
        SchedulerClock* clock = nullptr;
        // The "current calendar": where 08:00 is.
        QTimeZone zone = QTimeZone::systemTimeZone();
        Collect collect = lookupCollect();
        // This data folder's part of the agent's defaults.
        DataFolderDefaults* defaults = nullptr;
    };
    // The public App Store lookup, paced and retried as RatingsCollection does, cut short on stop:
    // the transfer in flight ends and so do its pauses, which sleep until their time or the stop,
    // never waking in between (an offline sweep spends most of its time in them).
    static Collect lookupCollect();

    static constexpr const char* lastSweepDayKey = "ratingsLastSweepDay";

    RatingsScheduler(DataStore& store, NotificationCenter& notifications, Environment environment,
                     QObject* parent = nullptr);
    // Waits for a collection in flight (told to stop first).
    ~RatingsScheduler() override;

    void start();
    void scheduleNextSweep();
    // The timer's, the wake-up's and a set wall clock's check: sweep when due, then re-arm.
    void timerFired();
    // After the machine woke: the same check 5 seconds later.
    void wake();
    void sweepIfDue(const QDateTime& now);
    void refreshRatings(const QString& appID);
    void enqueueNewApps(const QStringList& appIDs);
    bool fetchNewAppsIfIdle();
    void fetchAverageIfMissing(const QString& appID);
    void retryFailedApps();
    bool hasAppsWithRatingsError();

    bool isRunning() const { return m_isRunning; }
    std::optional<RatingsFetchState> fetchState() const;
    double fetchFraction() const { return m_fetchFraction; }
    // When the armed timer fires; none while a run is in progress.
    std::optional<QDateTime> nextSweepAt() const { return m_nextSweepAt; }

    // "yyyy-MM-dd" of the local day.
    static QString ratingsDayKey(const QDateTime& time, const QTimeZone& zone);
    static bool ratingsSweepIsDue(const QDateTime& now, const QTimeZone& zone,
                                  const std::optional<QString>& lastSweepDay);
    // The first moment after `now` that reads 08:00 in `zone`: the earlier of two, or the end of
    // the gap when 08:00 is skipped.
    static QDateTime nextEightOClock(const QDateTime& now, const QTimeZone& zone);

private:
    enum class RunKind { sweep, single, newApps, retry };
    void beginRun(RunKind kind, QStringList appIDs, const QString& storageDay,
                  std::optional<QString> sweepKey = {});
    void fetchNext();
    // The collection found the App Store unreachable: the run ends, its apps keep the reason.
    void endRunUnreachable();
    void store(const QString& appID, const RatingsCollection::StorefrontSweep& sweep);
    void finishRun();
    void setFetchingAppID(const std::optional<QString>& appID);
    void setRatingsError(const std::optional<QString>& message, const QString& appID);
    QString storageDay() const;
    bool isReadable(const QString& appID) const;

    DataStore& m_store;
    NotificationCenter& m_notifications;
    Environment m_env;

    bool m_isRunning = false;
    bool m_retryAfterNetworkRecovery = false;
    QStringList m_newApps;
    SchedulerClock& m_clock;
    std::unique_ptr<SchedulerClock::Wait> m_timer;
    std::unique_ptr<SchedulerClock::Wait> m_wakeWait;
    std::unique_ptr<SchedulerClock::Wait> m_wallClockWatch;
    std::optional<QDateTime> m_nextSweepAt;
    std::optional<QString> m_fetchingAppID;
    std::optional<std::pair<int, int>> m_fetchProgress;
    double m_fetchFraction = 0;
    QSet<QString> m_averageCatchUps;

    // The run in progress.
    RunKind m_runKind = RunKind::single;
    QStringList m_runApps;
    int m_runIndex = 0;
    QString m_runDay;
    std::optional<QString> m_runSweepKey;
    QFuture<void> m_work;
    qsw::CancelToken m_stopping;
};

}  // namespace orv
