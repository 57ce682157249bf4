#include "agent/RefreshScheduler.h"

#include <algorithm>
#include <cmath>

#include "Services/ASC/ASCErrorText.h"
#include "Services/Storage/DataPathError.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/DataStoreChanges.h"
#include "Services/Storage/NotificationCenter.h"
#include "Services/Sync/MetricsPublication.h"
#include "agent/ASCAppDiscoveryService.h"
#include "agent/AgentBackends.h"
#include "agent/OfflineError.h"
#include "agent/RefreshFollowUps.h"
#include "agent/SyncRunner.h"
#include "agent/SystemWatch.h"
#include "platform/AppLog.h"
#include "platform/ProcessMemory.h"
#include "utils/Dispatch.h"
#include "utils/TransportError.h"

namespace orv {

// One app's refresh from its start (the app entered the syncing set) to its end.
struct RefreshScheduler::RefreshRun {
    TrackedApp app;
    Account account;
    bool userInitiated = false;
    QDateTime startedAt;
    std::optional<DataPath> cacheDir;
    Completion done;
    QPointer<QObject> context;
    bool hasContext = false;
    // Set by a failed sync or publication; thrown to the caller at the end.
    std::exception_ptr error;
    qint64 days = 0;
    // The publication changed the app's metrics file in more than its time of writing. A sync that
    // failed changed nothing: it writes in one transaction, rolled back on failure.
    bool dataChanged = false;
};

namespace {

// An app walked by a sweep, the start-up pass or a list of new apps.
struct RefreshSequence {
    QList<TrackedApp> apps;
    qsizetype next = 0;
    int succeeded = 0;
    std::function<void(int succeeded)> done;
};

std::optional<QString> ascErrorCode(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return ASCErrorText::errorCode(e);
    } catch (...) {
        return std::nullopt;
    }
}

bool isSyncError(const std::exception_ptr& error, SyncEngine::SyncError::Kind kind) {
    try {
        std::rethrow_exception(error);
    } catch (const SyncEngine::SyncError& e) {
        return e.kind() == kind;
    } catch (...) {
        return false;
    }
}

}  // namespace

RefreshScheduler::RefreshScheduler(DataStore& store, NotificationCenter& notifications, Options options,
                                   QObject* parent)
    : QObject(parent),
      m_store(store),
      m_notifications(notifications),
      m_options(std::move(options)),
      m_clock(m_options.clock ? *m_options.clock : SchedulerClock::system()),
      m_defaultFollowUps(m_options.followUps ? nullptr : std::make_unique<RefreshFollowUps>()),
      m_followUps(m_options.followUps ? *m_options.followUps : *m_defaultFollowUps),
      m_reviewInputs(store.paths()) {
    m_publication = std::make_unique<MetricsPublication>(store, [this] { return now(); });
    markRefreshStart();
}

RefreshScheduler::~RefreshScheduler() {
    m_cancel.cancel();
    m_worker.waitForDone();
}

QDateTime RefreshScheduler::now() const {
    return m_clock.now();
}

void RefreshScheduler::markRefreshStart() {
    m_lastRefreshAt = now();
    m_lastRefreshBootTime = m_clock.bootTime();
}

double RefreshScheduler::refreshInterval() const {
    return m_store.settings().refreshIntervalSeconds;
}

QString RefreshScheduler::appReference(const QString& appID) const {
    return AppLog::reference(QStringLiteral("app"), appID);
}

double RefreshScheduler::backoffDelay(int failedSweeps) {
    constexpr int count = int(std::size(backoffDelays));
    return backoffDelays[std::clamp(failedSweeps, 1, count) - 1];
}

void RefreshScheduler::later(Done work) {
    qsw::mainAsync(this, std::move(work));
}

AppSyncState RefreshScheduler::syncState(const TrackedApp& app) {
    return m_store.syncState().state(app.id, &app);
}

void RefreshScheduler::postSyncStateDidChange(const QString& appID) {
    DataStoreChanges::announce(m_notifications, &DataStoreChanges::syncStateChanged, appID);
}

QStringList RefreshScheduler::syncingAppIDs() const {
    return m_syncingAppIDs;
}

QList<TrackedApp> RefreshScheduler::refreshableApps() const {
    QList<TrackedApp> apps;
    for (const TrackedApp& stored : m_store.storedApps()) {
        if (stored.isDemo.value_or(false) || !m_store.account(stored.accountID)) continue;
        if (auto app = m_store.app(stored.id)) apps.append(*app);
    }
    return apps;
}

// ---- the schedule ----

RefreshScheduler::DiscoveryScan RefreshScheduler::scanOf(ASCAppDiscoveryService& discovery) {
    return [&discovery](Done done) {
        QObject::connect(
            &discovery, &ASCAppDiscoveryService::scanFinished, &discovery,
            [done] { qsw::runCallback("discovery scan completion", done); }, Qt::SingleShotConnection);
        // A scan asked for while one runs joins it: the running scan's end is this one's.
        discovery.scan();
    };
}

void RefreshScheduler::start() {
    markRefreshStart();
    scheduleTimer();
    // The schedule's waits stand; the next attempt's date the sync states show moves with the clock.
    m_wallClockWatch = m_clock.whenWallClockSet([this] { scheduleTimer(); });
    connect(&m_store.changes(), &DataStoreChanges::settingsChanged, this, &RefreshScheduler::scheduleTimer);
    if (SystemWatch* watch = m_options.systemWatch) {
        connect(watch, &SystemWatch::woke, this, &RefreshScheduler::wake);
        connect(watch, &SystemWatch::networkChanged, this, [this](bool usable) { pathChanged(usable); });
        watch->start();
    }
    m_startupWait = m_clock.after(startupPassDelay, [this] { startupPass(); });
}

void RefreshScheduler::wake() {
    m_wakeWait = m_clock.after(wakeDelay, [this] { scheduleTimer(); });
}

void RefreshScheduler::scheduleTimer() {
    m_timer.reset();
    m_timerFireDate.reset();
    const double interval = refreshInterval();
    std::optional<QDateTime> next;
    if (interval <= 0) {
        // No schedule: no timer and no activity until the settings change again.
        m_activityHeld = false;
    } else {
        m_activityHeld = true;
        const int failures = m_consecutiveFailedSweeps;
        const double wait = failures < 1 ? interval : std::min(interval, backoffDelay(failures));
        // Counted on the boot clock from the last sweep's start: a wall clock set back or forward
        // moves no refresh.
        const double delay = std::max(0.0, wait - m_clock.secondsSince(m_lastRefreshBootTime));
        const QDateTime current = now();
        m_timerFireDate = current.addMSecs(qint64(std::llround(delay * 1000)));
        m_timer = m_clock.after(delay, [this] {
            // The spent wait stays in m_timer until the next arming replaces it.
            m_timerFireDate.reset();
            refreshAll([this] { scheduleTimer(); });
        });
        next = m_timerFireDate;
    }
    publishNextAttempt(next);
}

void RefreshScheduler::publishNextAttempt(const std::optional<QDateTime>& next) {
    for (const TrackedApp& app : refreshableApps()) {
        // A pending rebuild of a damaged database comes before the schedule.
        std::optional<QDateTime> at = next;
        const auto rebuild = m_storeRebuildAt.constFind(app.id);
        if (rebuild != m_storeRebuildAt.constEnd() && (!at || *rebuild < *at)) at = *rebuild;
        const AppSyncState state = syncState(app);
        const auto& stored = state.nextSyncAttemptAt;
        if (!stored && !at) continue;
        if (stored && at && std::abs(stored->msecsTo(*at)) < 1000) continue;
        m_store.syncState().update(app.id, &app, [&](AppSyncState& s) { s.nextSyncAttemptAt = at; });
        if (state.lastError) postSyncStateDidChange(app.id);
    }
}

void RefreshScheduler::refreshAll(Done done) {
    markRefreshStart();
    auto sweepCounting = [this, done] {
        const QList<TrackedApp> apps = refreshableApps();
        const int attempted = int(apps.size());
        refreshSequence(apps, false, [this, attempted, done](int succeeded) {
            noteSweepOutcome(attempted, succeeded);
            if (done) done();
        });
    };
    if (m_options.discoveryScan)
        m_options.discoveryScan([this, sweepCounting] { later(sweepCounting); });
    else
        later(sweepCounting);
}

void RefreshScheduler::noteSweepOutcome(int attempted, int succeeded) {
    if (attempted < 1) return;
    // The sweep's syncs parsed reports and built their rows on worker threads: what they freed goes
    // back to the system before the agent idles until the next sweep, with the files it read.
    m_store.dropKeptFiles();
    ProcessMemory::releaseFreeHeap();
    if (succeeded < 1) {
        ++m_consecutiveFailedSweeps;
        ORV_LOG(QStringLiteral("Refresh sweep: all %1 app(s) failed; retrying in %2s")
                    .arg(attempted)
                    .arg(qint64(backoffDelay(m_consecutiveFailedSweeps))));
    } else {
        m_consecutiveFailedSweeps = 0;
        ORV_LOG(QStringLiteral("Refresh sweep: %1/%2 app(s) succeeded").arg(succeeded).arg(attempted));
    }
}

void RefreshScheduler::refreshSequence(QList<TrackedApp> apps, bool userInitiated,
                                       std::function<void(int succeeded)> done) {
    auto sequence = std::make_shared<RefreshSequence>();
    sequence->apps = std::move(apps);
    sequence->done = std::move(done);
    // Each step starts the next from the previous refresh's completion, never recursively inline.
    auto step = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> weakStep = step;
    *step = [this, sequence, weakStep, userInitiated] {
        if (sequence->next >= sequence->apps.size()) {
            if (sequence->done) sequence->done(sequence->succeeded);
            return;
        }
        const TrackedApp app = sequence->apps.at(sequence->next++);
        auto keep = weakStep.lock();
        refresh(app, userInitiated, false, this, [sequence, keep](std::exception_ptr error) {
            if (!error) ++sequence->succeeded;
            if (keep) (*keep)();
        });
    };
    (*step)();
}

void RefreshScheduler::startupPass() {
    const double interval = refreshInterval();
    if (interval <= 0) return;
    markRefreshStart();
    const QDateTime current = now();
    const QDateTime cutoff = current.addMSecs(-qint64(std::min(interval, startupStalenessCap) * 1000));
    QList<TrackedApp> stale;
    for (const TrackedApp& app : refreshableApps()) {
        // Without a readable file the app is stale however recently it synced.
        const std::optional<AppMetricsFile> file = m_store.metricsFile(app.id);
        const std::optional<QDateTime> synced =
            file ? syncState(app).lastSyncedAt([&] { return std::optional(file->generatedAt); })
                 : std::nullopt;
        if (!synced || *synced < cutoff) stale.append(app);
    }
    const int attempted = int(stale.size());
    refreshSequence(stale, false, [this, attempted](int succeeded) {
        noteSweepOutcome(attempted, succeeded);
        scheduleTimer();
    });
}

// ---- one app ----

void RefreshScheduler::refresh(const TrackedApp& app, bool userInitiated, bool queueIfBusy, QObject* context,
                               Completion done) {
    QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    auto answer = [this, guard, hasContext, done](std::exception_ptr error) {
        later([guard, hasContext, done, error] {
            if (hasContext && !guard) return;
            if (done) qsw::runCallback("refresh completion", [&] { done(error); });
        });
    };
    const bool demo = app.isDemo.value_or(false);
    const bool syncing = m_syncingAppIDs.contains(app.id);
    if (queueIfBusy && !demo && syncing) {
        m_refreshAfterSyncAppIDs.insert(app.id);
        return answer(nullptr);
    }
    if (demo || syncing) return answer(nullptr);
    const std::optional<Account> account = m_store.account(app.accountID);
    if (!account) return answer(nullptr);

    auto run = std::make_shared<RefreshRun>();
    run->app = app;
    run->account = *account;
    run->userInitiated = userInitiated;
    run->startedAt = now();
    run->done = [answer](std::exception_ptr error) { answer(error); };
    ORV_LOG(QStringLiteral("Refresh: started %1 (%2)")
                .arg(appReference(app.id),
                     userInitiated ? QStringLiteral("manual") : QStringLiteral("automatic")));
    m_syncingAppIDs.append(app.id);
    m_store.syncState().update(app.id, &app, [&](AppSyncState& state) {
        state.lastSyncAttemptAt = run->startedAt;
        state.lastError.reset();
        state.lastErrorCode.reset();
    });
    postSyncStateDidChange(app.id);
    ensureBackfillRequested(app, *account, [this, run] { runSync(run); });
}

void RefreshScheduler::runSync(const std::shared_ptr<RefreshRun>& run) {
    if (!m_options.sync) {
        syncFailed(run, std::make_exception_ptr(qsw::Error(QStringLiteral("No sync engine is available."))));
        return;
    }
    try {
        DataPaths::checkAppID(run->app.id);
        const DataPaths& paths = m_store.paths();
        run->cacheDir = paths.instanceCache().child(run->app.id);
        const QString appID = run->app.id;
        SyncEngine::Job job(*run->cacheDir);
        job.appID = appID;
        job.weeksBack = weeksBack;
        job.now = now();
        job.previous = m_store.metricsFile(appID);
        job.breakdownsRoot = paths.appFolder(QStringLiteral("breakdowns"), appID).path();
        job.onProgress = [this, appID, cancel = m_cancel](const SyncEngine::Progress& step) {
            // Thrown on the worker inside the engine's transaction, which then rolls back.
            if (cancel.isCancelled())
                throw qsw::TransportError(qsw::TransportError::cancelled,
                                          QStringLiteral("The sync was cancelled."));
            qsw::mainAsync(this, [this, appID, completed = step.completed, total = step.total] {
                reportProgress(appID, completed, total);
            });
        };
        m_options.sync->sync(
            std::move(job), run->account, this,
            [this, run](std::optional<SyncEngine::Result> result, std::exception_ptr error) {
                if (result && !error)
                    syncSucceeded(run, *result);
                else
                    syncFailed(run, error ? error
                                          : std::make_exception_ptr(qsw::Error(
                                                QStringLiteral("The sync ended without a result."))));
            });
    } catch (...) {
        syncFailed(run, std::current_exception());
    }
}

void RefreshScheduler::syncSucceeded(const std::shared_ptr<RefreshRun>& run,
                                     const SyncEngine::Result& result) {
    const TrackedApp& app = run->app;
    const QDateTime syncedAt = now();
    m_store.syncState().update(app.id, &app, [&](AppSyncState& state) {
        state.ongoingRequestID = result.ongoingRequestID;
        state.reportsNeedSwitchingOn =
            result.reportsNeedSwitchingOn ? std::optional<bool>(true) : std::nullopt;
        if (!state.reportsRequestedAt) state.reportsRequestedAt = syncedAt;
        // The other reports synced; the refused ones stay named until a sync takes them again.
        if (!result.refusedReports.isEmpty())
            state.lastError = result.refusedReports.join(QStringLiteral("; "));
    });
    if (!m_store.app(app.id)) {
        // Removed by the user while it synced: nothing more is written for it.
        finishRefresh(app.id);
        run->done(nullptr);
        return;
    }
    std::optional<AppMetricsFile> previous;
    try {
        previous = m_publication->publishAfterSync(result.metricsFile, app.id, *run->cacheDir);
    } catch (...) {
        syncFailed(run, std::current_exception());
        return;
    }
    const AppMetricsFile current = m_store.metricsFile(app.id).value_or(result.metricsFile);
    run->days = qint64(current.daily.size());
    run->dataChanged = !previous || !MetricsPublication::sameContent(*previous, current);
    m_store.syncState().update(app.id, &app, [&](AppSyncState& state) { state.lastSyncSucceededAt = now(); });
    m_connectivityRetryAppIDs.remove(app.id);
    m_followUps.reportSync(app, previous, current, run->userInitiated);
    recordMilestones(app, previous, current, [this, run] { runFollowUps(run); });
}

void RefreshScheduler::syncFailed(const std::shared_ptr<RefreshRun>& run, std::exception_ptr error) {
    const TrackedApp& app = run->app;
    if (isSyncError(error, SyncEngine::SyncError::Kind::reportsNeedSwitchingOn)) {
        m_store.syncState().update(app.id, &app,
                                   [](AppSyncState& state) { state.reportsNeedSwitchingOn = true; });
        m_connectivityRetryAppIDs.remove(app.id);
        run->days = 0;
        runFollowUps(run);
        return;
    }
    const QString text = ASCErrorText::message(error);
    const std::optional<QString> code = ascErrorCode(error);
    m_store.syncState().update(app.id, &app, [&](AppSyncState& state) {
        state.lastError = text;
        state.lastErrorCode = code;
    });
    if (isSyncError(error, SyncEngine::SyncError::Kind::analyticsStoreSetAside)) scheduleStoreRebuild(app);
    if (OfflineError::isOfflineError(error))
        m_connectivityRetryAppIDs.insert(app.id);
    else
        m_connectivityRetryAppIDs.remove(app.id);
    const double elapsed = double(run->startedAt.msecsTo(now())) / 1000.0;
    ORV_LOG(
        QStringLiteral("Refresh: %1 analytics failed after %2s: %3")
            .arg(appReference(app.id), QString::asprintf("%.1f", elapsed), AgentBackends::describe(error)));
    run->error = error;
    runFollowUps(run);
}

void RefreshScheduler::runFollowUps(const std::shared_ptr<RefreshRun>& run) {
    m_followUps.syncIntegrations(run->app, this, [this, run] {
        m_followUps.importVersionHistoryIfDue(run->app, now(), this, [this, run] {
            if (!reviewDue(*run)) return endRefresh(run);
            m_followUps.reviewInsights(run->app, this, [this, run] { endRefresh(run); });
        });
    });
}

bool RefreshScheduler::reviewDue(const RefreshRun& run) const {
    // A review reads years of stored data: after a sync that brought nothing (or failed) it would only
    // find what the last one found, unless the listing or reviews changed since the app's last refresh.
    if (run.dataChanged) return true;
    if (m_reviewInputs.noted(run.app.id)) return m_reviewInputs.changedSinceNoted(run.app.id);
    // The first refresh since the agent started: an app with nothing recorded about it is reviewed.
    try {
        return !m_store.paths()
                    .appFile(QStringLiteral("insights"), run.app.id, QStringLiteral(".json"))
                    .exists();
    } catch (const DataPathError&) {
        return false;
    }
}

void RefreshScheduler::endRefresh(const std::shared_ptr<RefreshRun>& run) {
    // As the refresh and its review leave them: the review itself writes the listing it read.
    if (m_store.app(run->app.id))
        m_reviewInputs.note(run->app.id);
    else
        m_reviewInputs.forget(run->app.id);
    if (run->error) {
        finishRefresh(run->app.id);
        run->done(run->error);
        return;
    }
    m_followUps.generateDueReports(run->app, now());
    const double elapsed = double(run->startedAt.msecsTo(now())) / 1000.0;
    ORV_LOG(QStringLiteral("Refresh: completed %1 in %2s; %3 day(s) available")
                .arg(appReference(run->app.id), QString::asprintf("%.1f", elapsed))
                .arg(run->days));
    finishRefresh(run->app.id);
    run->done(nullptr);
}

void RefreshScheduler::scheduleStoreRebuild(const TrackedApp& app) {
    // The rebuild itself met a damaged file: something keeps damaging it, and a loop of rebuilds
    // would only set aside file after file. The schedule takes it from here.
    if (m_rebuildingAppIDs.contains(app.id)) {
        ORV_LOG(QStringLiteral("Refresh: the rebuilt analytics.sqlite of %1 was damaged again; the next "
                               "scheduled sync tries again")
                    .arg(appReference(app.id)));
        return;
    }
    const QString appID = app.id;
    const QDateTime at = now().addMSecs(qint64(storeRebuildDelay * 1000));
    m_storeRebuildAt.insert(appID, at);
    m_storeRebuilds.insert(
        appID, std::shared_ptr<SchedulerClock::Wait>(m_clock.after(storeRebuildDelay, [this, appID] {
            // Retired from the event loop: this call runs inside the wait being retired.
            std::shared_ptr<SchedulerClock::Wait> spent = m_storeRebuilds.take(appID);
            later([spent] {});
            m_storeRebuildAt.remove(appID);
            publishNextAttempt(m_timerFireDate);
            const std::optional<TrackedApp> tracked = m_store.app(appID);
            if (!tracked) return;
            m_rebuildingAppIDs.insert(appID);
            refresh(*tracked, false, true, this,
                    [this, appID](std::exception_ptr) { m_rebuildingAppIDs.remove(appID); });
        })));
    m_store.syncState().update(app.id, &app, [&](AppSyncState& state) { state.nextSyncAttemptAt = at; });
    ORV_LOG(QStringLiteral("Refresh: rebuilding the analytics.sqlite of %1 from the raw report cache in %2s")
                .arg(appReference(appID))
                .arg(qint64(storeRebuildDelay)));
}

void RefreshScheduler::reportProgress(const QString& appID, qint64 completed, qint64 total) {
    if (!m_syncingAppIDs.contains(appID)) return;
    m_syncProgress.insert(appID, SyncEngineProgress{completed, total});
    DataStoreChanges::announce(m_notifications, &DataStoreChanges::syncProgressChanged, appID);
}

void RefreshScheduler::finishRefresh(const QString& appID) {
    m_syncingAppIDs.removeAll(appID);
    m_syncProgress.remove(appID);
    postSyncStateDidChange(appID);
    if (m_connectivityRetryAfterSyncAppIDs.remove(appID) && m_pathSatisfied)
        later([this, appID] { retryAfterConnectivity(appID, {}); });
    if (m_refreshAfterSyncAppIDs.remove(appID)) {
        later([this, appID] {
            if (const auto app = m_store.app(appID)) refresh(*app, true, false, this, {});
        });
    }
}

void RefreshScheduler::appsAdded(const QList<TrackedApp>& apps) {
    const QDateTime current = now();
    for (const TrackedApp& app : apps) {
        m_store.syncState().update(app.id, &app, [&](AppSyncState& state) {
            if (!state.reportsRequestedAt) state.reportsRequestedAt = current;
        });
        postSyncStateDidChange(app.id);
    }
    later([this, apps] { refreshSequence(apps, true, {}); });
}

}  // namespace orv
