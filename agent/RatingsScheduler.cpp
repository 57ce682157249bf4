#include "agent/RatingsScheduler.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "Services/Storage/DataStore.h"
#include "Services/Storage/DataStoreChanges.h"
#include "Services/Storage/NotificationCenter.h"
#include "agent/DataFolderDefaults.h"
#include "platform/AppLog.h"
#include "platform/DayMath.h"
#include "utils/Dispatch.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

const QString ratingsIncompleteMessage =
    QStringLiteral("Ratings couldn’t be collected from every App Store country.");
// A stored reading must reach the disk; otherwise the app keeps an error and is read again.
const QString ratingsUnsavedMessage = QStringLiteral("Ratings couldn’t be saved.");
// The App Store gave no answer at all: the run ends, and the retry after the network is back reads
// every app it left.
const QString ratingsUnreachableMessage =
    QStringLiteral("Ratings couldn’t be updated: the App Store can’t be reached.");

QString ratingsAppReference(const QString& appID) {
    return AppLog::reference(QStringLiteral("app"), appID);
}

}  // namespace

RatingsScheduler::Collect RatingsScheduler::lookupCollect() {
    return [](const QString& appID, const RatingsCollection::Progress& progress,
              const qsw::CancelToken& stopping) {
        const auto sleep = [&stopping](int milliseconds) {
            stopping.sleepUnlessCancelled(std::chrono::milliseconds(milliseconds));
        };
        return RatingsCollection::sweepStorefronts(appID, AppStoreEndpoint::defaultFetch(stopping), 1.0,
                                                   sleep, progress);
    };
}

RatingsScheduler::RatingsScheduler(DataStore& store, NotificationCenter& notifications,
                                   Environment environment, QObject* parent)
    : QObject(parent),
      m_store(store),
      m_notifications(notifications),
      m_env(std::move(environment)),
      m_clock(m_env.clock ? *m_env.clock : SchedulerClock::system()) {}

RatingsScheduler::~RatingsScheduler() {
    m_stopping.cancel();
    m_work.waitForFinished();
}

QString RatingsScheduler::ratingsDayKey(const QDateTime& time, const QTimeZone& zone) {
    const QDate day = time.toTimeZone(zone).date();
    return QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
}

bool RatingsScheduler::ratingsSweepIsDue(const QDateTime& now, const QTimeZone& zone,
                                         const std::optional<QString>& lastSweepDay) {
    if (now.toTimeZone(zone).time().hour() < 8) return false;
    return !lastSweepDay || ratingsDayKey(now, zone) != *lastSweepDay;
}

QDateTime RatingsScheduler::nextEightOClock(const QDateTime& now, const QTimeZone& zone) {
    const QDate today = now.toTimeZone(zone).date();
    for (int ahead = 0; ahead <= 2; ++ahead) {
        const QDate day = today.addDays(ahead);
        // 08:00 of that day read as UTC, then shifted by the offsets in force around it: one of
        // them (or both, when the clock is turned back over 08:00) lands on 08:00 local.
        const QDateTime naive(day, QTime(8, 0), Qt::UTC);
        const int before = zone.offsetFromUtc(naive.addSecs(-14 * 3600));
        const int after = zone.offsetFromUtc(naive.addSecs(14 * 3600));
        std::optional<QDateTime> found;
        for (int offset : {before, after}) {
            const QDateTime candidate = naive.addSecs(-offset);
            const QDateTime local = candidate.toTimeZone(zone);
            if (local.date() == day && local.time() == QTime(8, 0) && (!found || candidate < *found))
                found = candidate;
        }
        // Skipped by a clock turned forward: the first moment after the gap.
        const QDateTime chosen = found.value_or(naive.addSecs(-before));
        if (chosen > now) return chosen;
    }
    return now.addSecs(3600);
}

QString RatingsScheduler::storageDay() const {
    const qint64 seconds = m_clock.now().toSecsSinceEpoch();
    return DayMath::dayString(seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400);
}

void RatingsScheduler::start() {
    sweepIfDue(m_clock.now());
    scheduleNextSweep();
    // 08:00 is looked for again on the clock as it now reads.
    m_wallClockWatch = m_clock.whenWallClockSet([this] { timerFired(); });
}

void RatingsScheduler::wake() {
    m_wakeWait = m_clock.after(5, [this] { timerFired(); });
}

void RatingsScheduler::timerFired() {
    sweepIfDue(m_clock.now());
    if (!m_isRunning) scheduleNextSweep();
}

void RatingsScheduler::scheduleNextSweep() {
    m_timer.reset();
    m_nextSweepAt.reset();
    if (m_isRunning) return;
    const QDateTime now = m_clock.now();
    const std::optional<QString> last =
        m_env.defaults ? m_env.defaults->string(lastSweepDayKey) : std::nullopt;
    const QDateTime fireAt =
        ratingsSweepIsDue(now, m_env.zone, last) ? now : nextEightOClock(now, m_env.zone);
    const qint64 interval = std::max<qint64>(0, now.msecsTo(fireAt));
    m_nextSweepAt = fireAt;
    // Posted: the wait would be destroyed by the re-arming of what it starts.
    m_timer = m_clock.after(double(interval) / 1000.0, [this] {
        QMetaObject::invokeMethod(
            this, [this] { timerFired(); }, Qt::QueuedConnection);
    });
}

bool RatingsScheduler::isReadable(const QString& appID) const {
    const std::optional<TrackedApp> app = m_store.app(appID);
    return app && !app->isDemo.value_or(false);
}

void RatingsScheduler::sweepIfDue(const QDateTime& now) {
    if (m_isRunning) return;
    const std::optional<QString> last =
        m_env.defaults ? m_env.defaults->string(lastSweepDayKey) : std::nullopt;
    if (!ratingsSweepIsDue(now, m_env.zone, last)) return;
    const QString day = storageDay();
    QStringList due;
    for (const TrackedApp& app : m_store.storedApps())
        if (!app.isDemo.value_or(false) && !m_store.ratings().counts(app.id).contains(day)) due << app.id;
    beginRun(RunKind::sweep, due, day, ratingsDayKey(now, m_env.zone));
}

void RatingsScheduler::refreshRatings(const QString& appID) {
    if (m_isRunning || !isReadable(appID)) return;
    beginRun(RunKind::single, {appID}, storageDay());
}

void RatingsScheduler::enqueueNewApps(const QStringList& appIDs) {
    for (const QString& id : appIDs)
        if (!m_newApps.contains(id)) m_newApps << id;
}

bool RatingsScheduler::fetchNewAppsIfIdle() {
    if (m_isRunning) return false;
    const QString day = storageDay();
    QStringList toRead;
    for (const QString& id : std::exchange(m_newApps, {}))
        if (isReadable(id) && !m_store.ratings().counts(id).contains(day)) toRead << id;
    if (toRead.isEmpty()) return false;
    ORV_LOG(QStringLiteral("Ratings: first reading for %1 new app(s)").arg(toRead.size()));
    beginRun(RunKind::newApps, toRead, day);
    return true;
}

void RatingsScheduler::fetchAverageIfMissing(const QString& appID) {
    if (!m_store.ratings().averages(appID).isEmpty()) return;
    const RatingsStore::Counts counts = m_store.ratings().counts(appID);
    if (counts.isEmpty() || counts.last() <= 0) return;
    if (m_isRunning || m_averageCatchUps.contains(appID)) return;
    m_averageCatchUps.insert(appID);
    ORV_LOG(QStringLiteral("Ratings: catching up the average for %1").arg(ratingsAppReference(appID)));
    refreshRatings(appID);
}

void RatingsScheduler::retryFailedApps() {
    m_retryAfterNetworkRecovery = true;
    if (m_isRunning) return;
    QStringList failed;
    for (const TrackedApp& app : m_store.storedApps())
        if (!app.isDemo.value_or(false) && m_store.syncState().state(app.id, &app).ratingsError)
            failed << app.id;
    if (failed.isEmpty()) {
        m_retryAfterNetworkRecovery = false;
        return;
    }
    beginRun(RunKind::retry, failed, storageDay());
}

bool RatingsScheduler::hasAppsWithRatingsError() {
    for (const TrackedApp& app : m_store.storedApps())
        if (!app.isDemo.value_or(false) && m_store.syncState().state(app.id, &app).ratingsError) return true;
    return false;
}

std::optional<RatingsFetchState> RatingsScheduler::fetchState() const {
    if (!m_fetchingAppID || !m_fetchProgress) return std::nullopt;
    return RatingsFetchState{*m_fetchingAppID, m_fetchProgress->first, m_fetchProgress->second,
                             m_fetchFraction};
}

void RatingsScheduler::beginRun(RunKind kind, QStringList appIDs, const QString& day,
                                std::optional<QString> sweepKey) {
    m_timer.reset();
    m_nextSweepAt.reset();
    m_isRunning = true;
    m_fetchFraction = 0;
    m_runKind = kind;
    m_runApps = std::move(appIDs);
    m_runIndex = 0;
    m_runDay = day;
    m_runSweepKey = std::move(sweepKey);
    // The run's work starts after the caller's turn of the event loop, as a task would.
    qsw::mainAsync(this, [this] { fetchNext(); });
}

void RatingsScheduler::fetchNext() {
    if (m_runIndex >= m_runApps.size()) {
        if (m_runKind == RunKind::sweep && m_runSweepKey && m_env.defaults)
            m_env.defaults->setValue(lastSweepDayKey, *m_runSweepKey);
        finishRun();
        return;
    }
    const QString appID = m_runApps.at(m_runIndex);
    m_fetchProgress = std::pair(m_runIndex + 1, int(m_runApps.size()));
    setFetchingAppID(appID);
    const RatingsCollection::Progress progress = [this](int done, int total) {
        qsw::mainAsync(this, [this, done, total] {
            if (!m_fetchProgress || m_fetchProgress->second <= 0 || total <= 0) return;
            m_fetchFraction = (m_fetchProgress->first - 1 + double(done) / total) / m_fetchProgress->second;
            DataStoreChanges::announce(m_notifications, &DataStoreChanges::ratingsFetchProgressChanged);
        });
    };
    const Collect collect = m_env.collect;
    m_work = qsw::runOnWorker<RatingsCollection::StorefrontSweep>(
        this, m_stopping,
        [collect, appID, progress, stopping = m_stopping] { return collect(appID, progress, stopping); },
        [this, appID](qsw::WorkerOutcome<RatingsCollection::StorefrontSweep> outcome) {
            // A failed collection and one whose sweep could not be stored are discarded alike.
            try {
                if (outcome.error) std::rethrow_exception(outcome.error);
                if (outcome.value->storeUnreachable) return endRunUnreachable();
                store(appID, *outcome.value);
            } catch (...) {
                ORV_LOG(QStringLiteral("Ratings: discarded %1 sweep for %2: the collection failed")
                            .arg(ratingsAppReference(appID), m_runDay));
                setRatingsError(ratingsIncompleteMessage, appID);
            }
            ++m_runIndex;
            fetchNext();
        });
}

void RatingsScheduler::endRunUnreachable() {
    // Nothing the run has left would fare better: every app of it keeps the reason, so the progress
    // ends now and the network recovery reads them again.
    const QStringList left = m_runApps.mid(m_runIndex);
    ORV_LOG(QStringLiteral("Ratings: the App Store can’t be reached; %1 app(s) left for the next try")
                .arg(left.size()));
    for (const QString& appID : left) setRatingsError(ratingsUnreachableMessage, appID);
    m_runIndex = int(m_runApps.size());
    fetchNext();
}

void RatingsScheduler::store(const QString& appID, const RatingsCollection::StorefrontSweep& sweep) {
    RatingsStore& ratings = m_store.ratings();
    const RatingsCollection::RatingsSweepVerdict verdict = RatingsCollection::judgeRatingsSweep(
        sweep.answered, sweep.unlisted, sweep.unreachable, ratings.storefrontRatings(appID));
    const QString reference = ratingsAppReference(appID);
    if (!verdict.accepted) {
        ORV_LOG(QStringLiteral("Ratings: discarded %1 sweep for %2: %3")
                    .arg(reference, m_runDay, verdict.reason));
        setRatingsError(ratingsIncompleteMessage, appID);
        return;
    }
    bool saved = ratings.setCount(verdict.total, m_runDay, appID);
    saved = ratings.setBreakdown(sweep.answered, appID) && saved;
    if (const auto average = RatingsCollection::weightedAverageRating(sweep.answered, sweep.averages))
        saved = ratings.setAverage(*average, m_runDay, appID) && saved;
    if (!saved) {
        // Forget the unsaved count, so the day's sweep and the network retry read the app again.
        ratings.drop(appID);
        setRatingsError(ratingsUnsavedMessage, appID);
    } else {
        setRatingsError(std::nullopt, appID);
    }
    if (!sweep.unreachable.isEmpty())
        ORV_LOG(QStringLiteral("Ratings: accepted %1 sweep for %2; %3 storefront(s) unreachable: %4")
                    .arg(reference, m_runDay)
                    .arg(sweep.unreachable.size())
                    .arg(sweep.unreachable.join(QStringLiteral(", "))));
    DataStoreChanges::announce(m_notifications, &DataStoreChanges::metricsChanged, appID);
}

void RatingsScheduler::finishRun() {
    m_fetchProgress.reset();
    setFetchingAppID(std::nullopt);
    m_isRunning = false;
    if (m_runKind == RunKind::retry) m_retryAfterNetworkRecovery = false;
    if (fetchNewAppsIfIdle()) return;
    if (m_retryAfterNetworkRecovery) {
        retryFailedApps();
        if (m_isRunning) return;
    }
    scheduleNextSweep();
}

void RatingsScheduler::setFetchingAppID(const std::optional<QString>& appID) {
    if (m_fetchingAppID == appID) return;
    m_fetchingAppID = appID;
    DataStoreChanges::announce(m_notifications, &DataStoreChanges::ratingsFetchStateChanged);
}

void RatingsScheduler::setRatingsError(const std::optional<QString>& message, const QString& appID) {
    const std::optional<TrackedApp> app = m_store.app(appID);
    if (m_store.syncState().state(appID, app ? &*app : nullptr).ratingsError == message) return;
    m_store.syncState().update(appID, app ? &*app : nullptr,
                               [&message](AppSyncState& state) { state.ratingsError = message; });
    DataStoreChanges::announce(m_notifications, &DataStoreChanges::syncStateChanged, appID);
}

}  // namespace orv
