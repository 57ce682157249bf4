// The sync driver, the decisions taken before its transaction, and the engine's serial worker.
#include "Services/Sync/SyncEngine.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

#include "Services/ASC/ASCErrorText.h"
#include "Services/ASC/ASCServerInterface.h"
#include "Services/Database/AnalyticsProjection.h"
#include "Services/Database/StoreTransaction.h"
#include "Services/Sync/AnalyticsRehearsal.h"
#include "Services/Sync/InstanceCache.h"
#include "Services/Sync/ReportHistory.h"
#include "platform/AppLog.h"
#include "utils/Dispatch.h"
#include "utils/Error.h"
#include "utils/HTTPError.h"

namespace orv {

namespace {

QString appReference(const QString& appID) {
    return AppLog::reference(QStringLiteral("app"), appID);
}

// Matches the exact name and returns the first hit. The pointer leads into the caller's list, so
// that list must outlive it and stay unchanged; null means the report is not listed.
const ASCReport* findReport(const QList<ASCReport>& reports, const QString& name) {
    for (const ASCReport& report : reports)
        if (report.name == name) return &report;
    return nullptr;
}

// The scopes come out in catalogue order, not in the order of the listing. A catalogue report
// missing from the listing gets no scope, so the result may be shorter than the catalogue, or
// empty.
QList<AnalyticsStore::Scope> scopesOf(const ASCReportRequest& request, const QList<ASCReport>& reports) {
    QList<AnalyticsStore::Scope> scopes;
    for (const ReportSpec& spec : ReportSpec::all())
        if (const ASCReport* report = findReport(reports, spec.name))
            scopes.append({request.id, request.accessType, report->id, spec.name});
    return scopes;
}

// Run after the cache has removed the files, so the ledger stops naming instances whose raw file
// is gone. It opens its own transaction and therefore must not be called while another one is open
// on the same store.
void removePrunedLedgerRows(AnalyticsStore& store, const AnalyticsStore::Scope& scope,
                            const QList<InstanceCachePruning::PrunedInstance>& pruned) {
    StoreTransaction transaction(store, StoreTransaction::immediate());
    const std::int64_t scopeID = store.scopeID(scope);
    for (const auto& instance : pruned) {
        // An instance is matched by scope, id and processing date together, so the same id under
        // another scope or date keeps its row.
        store.database()
            .prepare(
                QStringLiteral("DELETE FROM instance WHERE scope = ? AND instance_id = ? AND proc_date = ?"))
            .run({scopeID, instance.instanceID, instance.procDate});
    }
    transaction.commit();
}

}  // namespace

// ---- errors ----

SyncEngine::SyncError::SyncError(Kind kind, const QString& description)
    : Error(description, int(kind)), m_kind(kind) {}

// Thrown by sync before the store is opened, so a fresh database never takes the place of derived
// files that still wait for their import.
SyncEngine::SyncError SyncEngine::SyncError::awaitingAnalyticsImport() {
    return SyncError(
        Kind::awaitingAnalyticsImport,
        QStringLiteral("this app's derived stores have not been imported into analytics.sqlite yet; the "
                       "agent's launch maintenance does that, and it verifies what it writes"));
}

SyncEngine::SyncError SyncEngine::SyncError::analyticsStoreSetAside(const QString& setAsideName) {
    return SyncError(Kind::analyticsStoreSetAside,
                     QStringLiteral("analytics.sqlite could not be read and was set aside as “%1”; the next "
                                    "sync starts a fresh database and rebuilds it from the raw report cache")
                         .arg(setAsideName));
}

// The joined text also serves syncInto as the key for dropping repeats: the same report refused
// twice for one reason is listed once, for two reasons twice.
SyncEngine::ReportRefused::ReportRefused(const QString& reportName, const QString& reason)
    : Error(reportName + QStringLiteral(": ") + reason), m_reportName(reportName) {}

// Raised only when there is no stopped request to fall back on; with one, ongoingRequest returns
// it and sets the flag instead.
SyncEngine::SyncError SyncEngine::SyncError::reportsNeedSwitchingOn() {
    return SyncError(
        Kind::reportsNeedSwitchingOn,
        QStringLiteral("the app has no ONGOING analytics request and this key can't create one"));
}

// ---- the serial worker ----

SyncEngine::SyncEngine(SegmentLoader& loader, ReportStream::Sleeper sleeper)
    : m_stream(loader, std::move(sleeper)) {}

SyncEngine::~SyncEngine() {
    // The jobs still queued see the cancel and end at once; the worker is joined after this body.
    m_cancel.cancel();
}

// The job runs on the worker, and exactly one of result and failure is filled there: an exception
// is caught as a pointer and handed to the completion, so it does not escape on the worker thread.
void SyncEngine::submit(Job job, QObject* context,
                        std::function<void(std::optional<Result>, std::exception_ptr)> completion) {
    QPointer<QObject> guard(context);
    auto work = [this, job = std::move(job), guard, completion = std::move(completion)] {
        std::optional<Result> result;
        std::exception_ptr failure;
        try {
            // All submitted jobs share m_cancel, so the destructor's one cancel reaches each of
            // them. A direct call of sync uses the token its caller passes and is not reached by
            // it.
            result = sync(job, m_cancel);
        } catch (...) {
            failure = std::current_exception();
        }
        // The context is looked at only after the sync has run: losing it drops the completion but
        // does not stop the job, and what the sync committed stays.
        if (!guard) return;
        qsw::mainAsync(guard.data(), [completion, result = std::move(result), failure] {
            qsw::runCallback("SyncEngine completion", [&] { completion(result, failure); });
        });
    };
    m_worker.async(std::move(work));
}

DataPath SyncEngine::cacheFolder(const DataPaths& paths, const QString& appID) {
    // The check has to come first because the id becomes a folder name in the next line.
    DataPaths::checkAppID(appID);
    return paths.instanceCache().child(appID);
}

// ---- decisions before the transaction ----

std::pair<ASCReportRequest, bool> SyncEngine::ongoingRequest(const QString& appID,
                                                             const QList<ASCReportRequest>& among,
                                                             ASCServerInterface& interface,
                                                             const qsw::CancelToken& cancel) {
    // Holds the first stopped ONGOING request while the loop keeps looking for a live one. A live
    // request wins wherever it stands in the list, and nothing is created then.
    std::optional<ASCReportRequest> stopped;
    for (const ASCReportRequest& request : among) {
        if (request.accessType != QLatin1String(AnalyticsStore::ongoing)) continue;
        if (!request.stoppedDueToInactivity) return {request, false};
        if (!stopped) stopped = request;
    }
    try {
        const ASCReportRequest created = interface.createReportRequest(appID, ASCAccessType::ongoing, cancel);
        ORV_LOG(QStringLiteral("SyncEngine: switched on reports for ") + appReference(appID) +
                (stopped ? QStringLiteral(", replacing a stopped request") : QString()));
        return {created, false};
    } catch (const std::exception& error) {
        // Only a denial of the right to create report requests is handled here. With a stopped
        // request the sync goes on reading that one's reports and the flag says that switching on
        // is needed; without one there is nothing to read, so it throws.
        const auto denied = ASCErrorText::deniedAccess(error);
        if (denied && *denied == ASCKeyAccess::reportRequests) {
            ORV_LOG(QStringLiteral("SyncEngine: reports for ") + appReference(appID) +
                    QStringLiteral(" need switching on ") +
                    (stopped ? QStringLiteral("(stopped by Apple)") : QStringLiteral("(none exist)")) +
                    QStringLiteral("; this key can't"));
            if (stopped) return {*stopped, true};
            throw SyncError::reportsNeedSwitchingOn();
        }
        // A conflict while a stopped request exists means that request is used further, with the
        // flag left false. A 409 without one falls through to the rethrow.
        if (qsw::httpStatusCode(error) == 409 && stopped) {
            ORV_LOG(QStringLiteral("SyncEngine: Apple kept the stopped request for ") + appReference(appID) +
                    QStringLiteral(" (409)"));
            return {*stopped, false};
        }
        throw;
    }
}

DayMath::DateSpan SyncEngine::window(int weeksBack, const QDateTime& now) {
    const qint64 seconds = now.toSecsSinceEpoch();
    // Rounds down to the UTC day before 1970 too: plain division would put second -1 on day 0,
    // while this gives -((1 + 86399) / 86400) = -1.
    const qint64 today = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    const qint64 monday = today - DayMath::daysSinceMonday(today);
    const qint64 firstMonday = monday - 7 * qint64(std::max(weeksBack, 0));
    // With weeksBack 0 on a Wednesday the span runs from the Saturday before this week's Monday to
    // the Thursday of next week. A negative weeksBack counts as 0.
    return {DayMath::dayString(firstMonday - 2), DayMath::dayString(monday + 6 + 4)};
}

bool SyncEngine::requiresAnalyticsImport(const QString& cacheDir,
                                         const std::optional<QString>& breakdownsRoot,
                                         const std::optional<AppMetricsFile>& previous) {
    // The order of the checks matters: an existing or set-aside database answers false before any
    // legacy file is looked at, so leftovers of an earlier import do not ask for another one.
    const QDir dir(cacheDir);
    if (QFileInfo::exists(dir.filePath(QStringLiteral("analytics.sqlite")))) return false;
    if (!dir.entryList({QStringLiteral("analytics.sqlite.unreadable-*")}, QDir::Files | QDir::Hidden)
             .isEmpty())
        return false;
    if (QFileInfo::exists(dir.filePath(QLatin1String(ReportHistory::fileName)))) return true;
    if (breakdownsRoot) {
        for (const ReportSpec& spec : ReportSpec::all())
            if (QFileInfo::exists(
                    QDir(*breakdownsRoot)
                        .filePath(InstanceCache::folderName(spec.name) + QStringLiteral(".json.gz"))))
                return true;
    }
    // The last trace of older data is the previous metric file: one day with report data is
    // enough, while days without it do not count.
    if (previous)
        for (const auto& [day, metrics] : previous->daily)
            if (metrics.hasReportData) return true;
    return false;
}

// ---- the sync ----

SyncEngine::Result SyncEngine::sync(const Job& job, const qsw::CancelToken& cancel) {
    ASCServerInterface& interface = *job.interface;
    // The gate comes before anything else, so neither the requests nor the store are touched while
    // the launch repair is still running. A null gate means no wait.
    if (job.gate && job.gate->waitUntilFinished())
        ORV_LOG(QStringLiteral("SyncEngine: waited for the launch repair to finish before syncing ") +
                appReference(job.appID));
    const DayMath::DateSpan span = window(job.weeksBack, job.now);
    const QList<ASCReportRequest> requests = interface.reportRequests(job.appID, cancel);
    const auto [ongoing, needsSwitchingOn] = ongoingRequest(job.appID, requests, interface, cancel);

    // This must stay ahead of syncInto: once analytics.sqlite exists the check returns false, and
    // the legacy files would no longer hold up a sync.
    if (requiresAnalyticsImport(job.cacheDir.path(), job.breakdownsRoot, job.previous))
        throw SyncError::awaitingAnalyticsImport();
    const DataPath databaseFile = job.cacheDir.child(QStringLiteral("analytics.sqlite"));
    try {
        return syncInto(databaseFile, job, span, requests, ongoing, needsSwitchingOn, cancel);
    } catch (const std::exception& error) {
        // The store is closed by now. A damaged file would fail every later sync the same way,
        // while the raw cache that rebuilds it is still there: move it aside (never deleting it).
        if (!AnalyticsStore::isDamage(error)) throw;
        const auto moved = AnalyticsStore::setAside(databaseFile);
        // Without a new name for the file there is nothing to report as set aside, so the original
        // damage error goes out.
        if (!moved) throw;
        ORV_LOG(
            QStringLiteral("SyncEngine: analytics.sqlite of %1 is damaged (%2); set aside as %3, the next "
                           "sync rebuilds it from the raw cache")
                .arg(appReference(job.appID), qsw::describe(error), *moved));
        throw SyncError::analyticsStoreSetAside(*moved);
    }
}

SyncEngine::Result SyncEngine::syncInto(const DataPath& databaseFile, const Job& job,
                                        const DayMath::DateSpan& span,
                                        const QList<ASCReportRequest>& requests,
                                        const ASCReportRequest& ongoing, bool needsSwitchingOn,
                                        const qsw::CancelToken& cancel) {
    ASCServerInterface& interface = *job.interface;
    AnalyticsStore store(databaseFile, false, AnalyticsStore::defaultBusyTimeout);

    Result result;
    result.ongoingRequestID = ongoing.id;
    result.reportsNeedSwitchingOn = needsSwitchingOn;
    SyncStatus status;
    QList<std::pair<InstanceCachePruning, AnalyticsStore::Scope>> caches;
    PendingWithdrawals withdrawals;
    int skipped = 0;
    {
        // One transaction spans the listings, the pulls and the projection. The block closes it
        // before the pruning below, which begins transactions of its own on the same store, and
        // SQLite does not nest them.
        StoreTransaction transaction(store, StoreTransaction::immediate());
        QList<ASCReportRequest> snapshots;
        for (const ASCReportRequest& request : requests)
            if (request.accessType == QLatin1String(AnalyticsStore::oneTimeSnapshot))
                snapshots.append(request);
        const qint64 specs = ReportSpec::all().size();
        // One step for the ONGOING listing, then one for each catalogue report of each request: 2
        // snapshots and 5 reports give (2 + 1) * 5 + 1 = 16. Missing and refused reports must
        // advance too, or the count would stop short of the total.
        Progress progress{0, (qint64(snapshots.size()) + 1) * specs + 1};
        const auto advance = [&] {
            ++progress.completed;
            if (job.onProgress) job.onProgress(progress);
        };

        const QList<ASCReport> ongoingReports = interface.analyticsReports(ongoing.id, cancel);
        advance();
        // The listings are all fetched before the first pull, because the ladder has to be
        // arranged over the full set of scopes.
        QList<std::pair<ASCReportRequest, QList<ASCReport>>> snapshotReports;
        for (const ASCReportRequest& request : snapshots)
            snapshotReports.append({request, interface.analyticsReports(request.id, cancel)});

        // The ONGOING scopes go in first and the snapshots follow in the order of the request
        // list, which snapshotOrder repeats for the ladder.
        QList<AnalyticsStore::Scope> scopes = scopesOf(ongoing, ongoingReports);
        QStringList snapshotOrder;
        for (const auto& [request, reports] : snapshotReports) {
            scopes.append(scopesOf(request, reports));
            snapshotOrder.append(request.id);
        }
        const bool moved = store.arrangeLadder(scopes, ongoing.id, snapshotOrder);
        if (moved)
            ORV_LOG(QStringLiteral(
                "SyncEngine: the request ladder moved; re-reading every instance so precedence "
                "is recomputed rather than inherited"));
        // After a move the recorded instances were ranked under the old order, so the pulls are
        // told not to rely on the ledger.
        const bool trustLedger = !moved;
        const auto refuseReport = [&](const ReportRefused& refused) {
            ORV_LOG(QStringLiteral("SyncEngine: left out ") + refused.description() +
                    QStringLiteral(" for ") + appReference(job.appID));
            if (!result.refusedReports.contains(refused.description()))
                result.refusedReports.append(refused.description());
        };

        // Shared by the ONGOING and snapshot loops. The bookkeeping follows the pull, so a refused
        // report, which throws out of pullReport, leaves no withdrawals and no cache to prune.
        const auto pullOne = [&](const ASCReport& report, const ASCReportRequest& request,
                                 const ReportSpec& spec) {
            Pull pull =
                pullReport(report, request, spec, interface, job.cacheDir, span, store, trustLedger, cancel);
            skipped += pull.skipped;
            if (!pull.withdrawn.isEmpty()) withdrawals.append({pull.scope, pull.withdrawn});
            caches.append({pull.cache, pull.scope});
            return pull;
        };
        for (const ReportSpec& spec : ReportSpec::all()) {
            const ASCReport* report = findReport(ongoingReports, spec.name);
            if (!report) {
                status.reportsMissing.append(spec.name);
                advance();
                continue;
            }
            status.reportsFound.append(spec.name);
            try {
                const Pull pull = pullOne(*report, ongoing, spec);
                // The report is listed but has no instances yet, which is told apart from a report
                // missing from the listing.
                if (pull.instancesFound == 0) status.instancesPending.append(spec.name);
            } catch (const ReportRefused& refused) {
                refuseReport(refused);
            } catch (...) {
                // Only a refusal is absorbed. Anything else leaves before the commit, so reports
                // pulled earlier in this sync are not committed either.
                advance();
                throw;
            }
            advance();
        }
        status.snapshot.present = !snapshots.isEmpty();
        for (const auto& [request, reports] : snapshotReports) {
            for (const ReportSpec& spec : ReportSpec::all()) {
                const ASCReport* report = findReport(reports, spec.name);
                if (report) {
                    try {
                        const Pull pull = pullOne(*report, request, spec);
                        auto& entry = status.snapshot.reports[spec.name];
                        // Several snapshots can carry the same report; the status shows the
                        // largest figure, not the sum, so 3 and 5 instances give 5.
                        entry.instancesFound = std::max(entry.instancesFound, pull.instancesFound);
                        entry.days = std::max(entry.days, pull.days);
                    } catch (const ReportRefused& refused) {
                        refuseReport(refused);
                    } catch (...) {
                        advance();
                        throw;
                    }
                }
                advance();
            }
        }

        // Days the pulls did not bring again still carry the old precedence, so they are derived
        // from the retained raw files, after the pulls have stored what is new.
        if (moved) {
            QSet<QString> catalogue;
            for (const ReportSpec& spec : ReportSpec::all()) catalogue.insert(spec.name);
            const AnalyticsStore::ReplayTargets stale = store.replayTargets(catalogue);
            const ReplayOutcome replayed = replay(stale.targets, job.cacheDir, store);
            ORV_LOG(QStringLiteral(
                        "SyncEngine: the ladder moved; replayed %1 date(s) from %2 retained instance(s) "
                        "across %3 scope(s), %4 day(s) naming no instance")
                        .arg(replayed.dates)
                        .arg(replayed.instances)
                        .arg(replayed.scopes)
                        .arg(stale.withoutSource));
        }
        ReplayOutcome outcome;
        // Withdrawals are collected over all pulls and settled once, so a fallback can already use
        // what this sync brought into the lower-ranked scopes.
        resolveWithdrawals(job.cacheDir, store, withdrawals, outcome);
        result.unreachable = outcome.unreachable;
        // Projected before the commit, within the same transaction, so the returned days match
        // exactly what is committed.
        result.metricsFile.daily = AnalyticsProjection::daily(store);
        transaction.commit();
    }

    for (auto& [cache, scope] : caches) {
        try {
            // One skipped instance in any report makes the argument false for every cache, not
            // just for the one it belongs to.
            const int removed = cache.finish(skipped == 0);
            if (removed >= 1)
                ORV_LOG(QStringLiteral("InstanceCache: pruned %1 superseded file(s)").arg(removed));
            if (!cache.pruned().isEmpty()) removePrunedLedgerRows(store, scope, cache.pruned());
        } catch (const std::exception& error) {
            // The data is committed by now, so a pruning failure is only logged and the remaining
            // caches still get their turn.
            ORV_LOG(QStringLiteral("InstanceCache: pruning deferred: ") + qsw::describe(error));
        }
    }

    // This check and the survey below only write to the log. Each has its own try, so a failure of
    // the first neither prevents the second nor costs the finished result.
    try {
        const AnalyticsRehearsal::Verification verification =
            AnalyticsRehearsal::verify(store, job.cacheDir, false, job.now);
        ORV_LOG(QStringLiteral("AnalyticsVerification: ") + verification.summary());
        for (const auto& disagreement : verification.disagreements)
            ORV_LOG(QStringLiteral("AnalyticsVerification: ") + disagreement.report + QStringLiteral(": ") +
                    disagreement.detail);
    } catch (const std::exception& error) {
        ORV_LOG(QStringLiteral("AnalyticsVerification: could not run against the raw cache: ") +
                qsw::describe(error));
    }
    try {
        ORV_LOG(QStringLiteral("CacheSurvey: ") +
                AnalyticsRehearsal::survey(store, job.cacheDir, span.start).summary());
    } catch (const std::exception& error) {
        ORV_LOG(QStringLiteral("CacheSurvey: could not survey the raw cache: ") + qsw::describe(error));
    }

    // The day values were filled in before the commit; the rest is added here. The time is the
    // job's own now, the same one the window was computed from.
    result.metricsFile.generatedAt = job.now;
    result.metricsFile.requestID = ongoing.id;
    result.metricsFile.status = status;
    return result;
}

}  // namespace orv
