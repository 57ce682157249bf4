/*
 * Runs the agent's start-up upkeep of the per-app data on one worker thread, while a gate holds
 * the syncs back. targets() snapshots the tracked apps and agentSteps() binds the real work into
 * callbacks; start() closes the gate and hands both to run(). That goes through the phases in
 * order, each over the whole app list, because the imports need the gzip result and the replay
 * needs the databases the imports create. Publishing crosses to the main thread and the worker
 * waits for it, so the destructor has to cancel before it joins.
 */
#include "agent/LaunchMaintenance.h"

#include <QFileInfo>
#include <chrono>
#include <future>
#include <memory>

#include "Services/Database/AnalyticsStore.h"
#include "Services/Database/StartupRepairGate.h"
#include "Services/Storage/AppFileCopies.h"
#include "Services/Storage/DataStore.h"
#include "Services/Sync/AnalyticsMaintenance.h"
#include "Services/Sync/AnalyticsMigration.h"
#include "Services/Sync/InstanceCache.h"
#include "Services/Sync/MetricsPublication.h"
#include "agent/AgentBackends.h"
#include "platform/AppLog.h"
#include "platform/ProcessMemory.h"
#include "utils/Dispatch.h"
#include "utils/Error.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

QString ref(const QString& appID) {
    return AppLog::reference(QStringLiteral("app"), appID);
}

}  // namespace

// Reads the store up front, so the worker later works on copies. An empty `metrics` alone does not
// tell a missing file from one that could not be read; run() tells them apart by checking
// `metricsURL` on disk.
QList<LaunchMaintenance::Target> LaunchMaintenance::targets(DataStore& store) {
    QList<Target> targets;
    const QString root = store.paths().rootFolder();
    for (const TrackedApp& app : store.storedApps()) {
        Target target;
        target.appID = app.id;
        target.cacheDir = root + QStringLiteral("/cache/instances/") + app.id;
        target.breakdownsDir = root + QStringLiteral("/breakdowns/") + app.id;
        target.metricsURL = root + QStringLiteral("/metrics/") + app.id + QStringLiteral(".json");
        target.metrics = store.metricsFile(app.id);
        targets.append(target);
    }
    return targets;
}

// The worker's steps capture `paths` by value, directly or through `cacheOf`, and so do not reach
// into the store from another thread. The publish step alone holds a reference to `store`, which
// is why it has to run on the main thread.
LaunchMaintenance::Steps LaunchMaintenance::agentSteps(DataStore& store) {
    const DataPaths paths = store.paths();
    const auto cacheOf = [paths](const Target& target) { return paths.instanceCache().child(target.appID); };
    Steps steps;
    steps.migrateToGzip = [paths] {
        const DataPath cache = paths.entry(QStringLiteral("cache"));
        const InstanceCache::Migration migration =
            InstanceCache::migrateToGzip(cache.child(QStringLiteral("instances")).path(),
                                         cache.child(QStringLiteral("legacy-instances")).path());
        // Getting here means the migration returned, so failedEverywhere is false even when single
        // instances failed; those hold back just the apps in incompleteApps. A throw is turned
        // into failedEverywhere by run().
        return Migration{migration.converted, migration.failed, migration.incompleteApps, false};
    };
    steps.importAnalytics = [cacheOf](const Target& target, bool gzipMigrationComplete) {
        return AnalyticsMigration::run(cacheOf(target), target.breakdownsDir, target.metrics,
                                       gzipMigrationComplete);
    };
    steps.replay = [cacheOf](const Target& target) {
        const DataPath cacheDir = cacheOf(target);
        // The mark is set before the database is opened and the repair runs, so the debt is
        // already on record in the cache folder if either of them throws.
        if (AnalyticsMaintenance::hasUncoveredReportDays(target.metrics))
            AnalyticsMaintenance::markPublicationOwed(cacheDir);
        Repair repair;
        {
            // The inner block closes the database before the repair is returned, so the worker no
            // longer has it open while the main thread publishes.
            AnalyticsStore analytics(cacheDir.child(QStringLiteral("analytics.sqlite")), false,
                                     MetricsPublication::busyTimeoutMs);
            AnalyticsMaintenance::Outcome outcome = AnalyticsMaintenance::run(cacheDir, analytics);
            // Logged before the projection is moved out of `outcome`, so the log still sees it
            // whole.
            AnalyticsMaintenance::log(outcome, target.appID);
            repair.projection = std::move(outcome.projection);
            repair.replayedDates = outcome.replayed.dates;
        }
        return repair;
    };
    steps.publish = [&store, cacheOf](const Target& target, const DailyMetricsByDay& projection,
                                      bool notify) {
        MetricsPublication(store).publish(projection, target.appID, cacheOf(target), notify);
    };
    steps.removeSavedScans = [cacheOf](const Target& target) {
        return Counts{InstanceCache::removeSavedScans(cacheOf(target).path()), 0};
    };
    steps.removeStagingFiles = [cacheOf](const Target& target) {
        return AnalyticsMigration::removeStagingFiles(cacheOf(target).path());
    };
    steps.compactCopies = [paths](const Target& target) {
        return AppFileCopies::repair(paths, target.appID);
    };
    return steps;
}

LaunchMaintenance::LaunchMaintenance(StartupRepairGate& gate, Steps steps, QObject* parent)
    : QObject(parent), m_gate(gate), m_steps(std::move(steps)) {}

// Cancelling comes first: the worker may be waiting for the main thread, which is blocked here,
// and it gives up that wait only once the token is cancelled. Waiting before cancelling could hang
// both. After a run that completed, the finish() below is a second call on the gate.
LaunchMaintenance::~LaunchMaintenance() {
    m_cancel.cancel();
    m_worker.waitForFinished();
    // A run cancelled before it began has not opened the gate; the syncs go on without it.
    m_gate.finish();
}

void LaunchMaintenance::start(const QList<Target>& targets) {
    // Closed before the worker is queued, so there is no moment at which a sync could slip in
    // ahead of the run.
    m_gate.begin();
    m_worker = qsw::runOnWorker<bool>(
        this, m_cancel,
        [this, targets] {
            // run() already catches the errors of its steps; this catches whatever escapes it, so
            // that finish() below is still reached.
            try {
                run(targets);
            } catch (...) {
                ORV_LOG(QStringLiteral("Agent: launch maintenance stopped: %1")
                            .arg(AgentBackends::describe(std::current_exception())));
            }
            // Opened before the heap is trimmed, so waiting syncs are not held up by that. It also
            // precedes finished(), which is emitted after this function has returned.
            m_gate.finish();
            // Imports and repairs parse whole reports: what they freed goes back to the system.
            ProcessMemory::releaseFreeHeap();
            return true;
        },
        [this](qsw::WorkerOutcome<bool>) { Q_EMIT finished(); });
}

void LaunchMaintenance::run(const QList<Target>& targets) {
    // a. the raw cache to gzip
    Migration gzip;
    // Without this step `gzip` keeps its defaults, which count as complete for each app, so the
    // imports are told that nothing is left to convert.
    if (m_steps.migrateToGzip) {
        try {
            gzip = m_steps.migrateToGzip();
        } catch (...) {
            ORV_LOG(QStringLiteral("Agent: gzip migration failed: %1")
                        .arg(AgentBackends::describe(std::current_exception())));
            // The assignment did not happen, so the counts are still 0 and 0. Raising failed to 1
            // gets the summary below logged as 0 gzipped, 1 failed, and failedEverywhere makes
            // isCompleteFor() false for each app.
            gzip.failed = std::max(gzip.failed, 1);
            gzip.failedEverywhere = true;
        }
    }
    if (gzip.done > 0 || gzip.failed > 0)
        ORV_LOG(QStringLiteral("Agent: gzipped %1 cached instances (%2 failed); originals retained")
                    .arg(gzip.done)
                    .arg(gzip.failed));

    // b. one-time imports
    for (const Target& target : targets) {
        if (m_cancel.isCancelled()) return;
        // No metrics but a file on disk means it could not be read. Importing now would create
        // analytics.sqlite without that history, and later launches would skip the import because
        // the database exists. An app with no metrics file at all goes on to the import.
        if (!target.metrics && QFileInfo::exists(target.metricsURL)) {
            ORV_LOG(
                QStringLiteral(
                    "Agent: analytics import for %1 deferred: its metrics file is present but unreadable, "
                    "and it is the only source this install would carry")
                    .arg(ref(target.appID)));
            continue;
        }
        if (!m_steps.importAnalytics) continue;
        try {
            if (m_steps.importAnalytics(target, gzip.isCompleteFor(target.appID)))
                ORV_LOG(QStringLiteral("Agent: imported %1 history into analytics.sqlite")
                            .arg(ref(target.appID)));
        } catch (...) {
            ORV_LOG(QStringLiteral("Agent: analytics import for %1 deferred: %2")
                        .arg(ref(target.appID), AgentBackends::describe(std::current_exception())));
        }
    }

    // c. stale derivations, each republished on the main thread
    for (const Target& target : targets) {
        if (m_cancel.isCancelled()) return;
        // Checked on disk at this point rather than in targets(), so a database created by the
        // import loop above is included.
        if (!m_steps.replay || !QFileInfo::exists(target.cacheDir + QStringLiteral("/analytics.sqlite")))
            continue;
        try {
            const Repair repair = m_steps.replay(target);
            // No projection means no publication is due. With one, notify depends on the replay: 3
            // re-derived days pass true, while a publication owed with 0 re-derived days passes
            // false. The call blocks, so the next app's replay starts after this one is published.
            if (repair.projection) publishOnMainThread(target, *repair.projection, repair.replayedDates > 0);
        } catch (...) {
            ORV_LOG(QStringLiteral("Agent: derivation check for %1 failed: %2")
                        .arg(ref(target.appID), AgentBackends::describe(std::current_exception())));
        }
    }

    // d. obsolete saved scans and staging files; compact copies the files lack
    for (const Target& target : targets) {
        if (m_cancel.isCancelled()) return;
        // The three clean-up steps share one try: if removing the saved scans throws, this app's
        // staging files and compact copies are left for another launch, and the loop moves on to
        // the next app.
        try {
            if (m_steps.removeSavedScans) {
                const int removed = m_steps.removeSavedScans(target).done;
                if (removed > 0)
                    ORV_LOG(QStringLiteral(
                                "Agent: removed %1 saved-scan director(ies) for %2; the raw cache is the "
                                "only cache now")
                                .arg(removed)
                                .arg(ref(target.appID)));
            }
            // The import loop has ended and nothing else runs on this worker, so no import of this
            // run is still using a staging file.
            if (m_steps.removeStagingFiles) {
                const int removed = m_steps.removeStagingFiles(target);
                if (removed > 0)
                    ORV_LOG(QStringLiteral("Agent: removed %1 abandoned import staging file(s) for %2")
                                .arg(removed)
                                .arg(ref(target.appID)));
            }
            if (m_steps.compactCopies) {
                const int written = m_steps.compactCopies(target);
                if (written > 0)
                    ORV_LOG(QStringLiteral("Agent: wrote %1 compact cop(ies) of the files of %2")
                                .arg(written)
                                .arg(ref(target.appID)));
            }
        } catch (...) {
            ORV_LOG(QStringLiteral("Agent: clean-up for %1 failed: %2")
                        .arg(ref(target.appID), AgentBackends::describe(std::current_exception())));
        }
    }
}

void LaunchMaintenance::publishOnMainThread(const Target& target, const DailyMetricsByDay& projection,
                                            bool notify) {
    if (!m_steps.publish) return;
    // Shared with the queued call, because this function may return on cancellation while that
    // call is still pending; a promise on this stack would be gone by then. The target and
    // projection are copied into the call for the same reason.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> published = done->get_future();
    qsw::mainAsync(this, [this, target, projection, notify, done] {
        try {
            m_steps.publish(target, projection, notify);
            done->set_value();
        } catch (...) {
            // Carries a publishing error back to the worker, where get() rethrows it into the
            // catch of the replay loop, so it is logged for this app.
            done->set_exception(std::current_exception());
        }
    });
    // The main thread may be waiting for this worker in the destructor: wait in slices and give up
    // once stopping.
    while (published.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        if (m_cancel.isCancelled()) return;
    published.get();
}

}  // namespace orv
