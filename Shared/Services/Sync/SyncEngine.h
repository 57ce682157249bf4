#pragma once
// Brings one tracked app's App Store Connect analytics reports into the app's analytics.sqlite and
// returns the per-day projection the agent publishes as the app's metric file. One sync: wait at the
// launch-repair gate, settle the app's ONGOING report request, open one write transaction, list the
// reports of the ONGOING and every ONE_TIME_SNAPSHOT request, arrange the precedence ladder, pull
// every catalogue report (SyncEngineReportPulling.cpp), resolve withdrawals, project, commit; then
// prune the raw cache outside the transaction.
//
// Under attack: every folder and file of the cache is reached through the checked path builder, so
// a link planted in the cache ends the sync with its refusal and nothing is written elsewhere. A
// report whose listing is refused (ReportRefused) is left as it was while the others go on. A
// transfer past its deadline ends the sync, so a stalled server never holds the one worker for more
// than one deadline. A damaged analytics.sqlite is set aside (never deleted) and the next sync
// rebuilds it from the raw cache.
//
// Threads: the engine is one serial worker, a single thread with a FIFO of sync jobs, so the pieces
// of different syncs never run in parallel; `submit` queues a job and its completion arrives once,
// later, on the context object's thread (dropped when the context is gone). `sync` is the blocking
// body, for that worker (and for tests). The destructor cancels queued and running jobs and joins
// the worker. `onProgress` is called on the worker.
//
// Ownership: the agent's main() makes one engine; the caller keeps the client, the gate and the
// loader alive while its jobs run.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

#include "Catalog/ReportSpec.h"
#include "Model/ASC/ASCReport.h"
#include "Model/ASC/ASCReportRequest.h"
#include "Model/Metrics/AppMetricsFile.h"
#include "Model/Metrics/SyncEngineProgress.h"
#include "Services/Database/AnalyticsStore.h"
#include "Services/Database/StartupRepairGate.h"
#include "Services/Storage/DataPath.h"
#include "Services/Storage/DataPaths.h"
#include "Services/Sync/InstanceCachePruning.h"
#include "Services/Sync/ReportStream.h"
#include "platform/DayMath.h"
#include "platform/Error.h"
#include "utils/CancelToken.h"
#include "utils/SerialQueue.h"

namespace orv {

class ASCServerInterface;

class SyncEngine {
public:
    using Progress = SyncEngineProgress;

    // The engine's own failures; the description is the message.
    class SyncError : public Error {
    public:
        enum class Kind { awaitingAnalyticsImport, reportsNeedSwitchingOn, analyticsStoreSetAside };
        static SyncError awaitingAnalyticsImport();
        static SyncError reportsNeedSwitchingOn();
        // analytics.sqlite was damaged and moved aside as `setAsideName`; the next sync starts a
        // fresh database and rebuilds it from the raw cache.
        static SyncError analyticsStoreSetAside(const QString& setAsideName);
        Kind kind() const { return m_kind; }

    private:
        SyncError(Kind kind, const QString& description);
        Kind m_kind;
    };

    // A withdrawn report day whose fallback could not be re-derived.
    struct Unreachable {
        QString reportName;
        QString date;
        QString reason;
        bool operator==(const Unreachable&) const = default;
    };

    // A covered day to derive again; an empty `procDate` means no instance is recorded for it.
    using ReplayTarget = AnalyticsStore::ReplayTarget;
    using PendingWithdrawals = QList<std::pair<AnalyticsStore::Scope, QList<AnalyticsStore::Withdrawal>>>;

    // The counts and findings of one replay or withdrawal pass.
    struct ReplayOutcome {
        int scopes = 0;
        int instances = 0;
        int dates = 0;
        // (report name, day) -> why the day cannot be re-derived. Keyed by report as well as day, so
        // one report's reason never hides another's.
        std::map<std::pair<QString, QString>, QString> declined;
        int withdrawn = 0;
        int withdrawalRounds = 0;
        QList<Unreachable> unreachable;
        int withdrawalsUnsettled = 0;

        // Sums the counts, keeps the larger round count, appends `unreachable`, and keeps an earlier
        // reason over a later one for the same report day.
        void add(const ReplayOutcome& other);
    };

    // One report that App Store Connect described in a way we refuse (an instance id or day that
    // cannot name a cache file, a next-page link that repeats or runs past any real listing): that
    // report is left as it was and the others go on. The description names the report.
    class ReportRefused : public Error {
    public:
        ReportRefused(const QString& reportName, const QString& reason);
        const QString& reportName() const { return m_reportName; }

    private:
        QString m_reportName;
    };

    struct Result {
        AppMetricsFile metricsFile;
        QString ongoingRequestID;
        bool reportsNeedSwitchingOn = false;
        QList<Unreachable> unreachable;
        // The descriptions of the reports refused in this sync (ReportRefused), in catalogue order;
        // the sync itself succeeded for every other report.
        QStringList refusedReports;
    };

    struct Job {
        explicit Job(DataPath cacheDir) : cacheDir(std::move(cacheDir)) {}

        QString appID;
        ASCServerInterface* interface = nullptr;
        // cache/instances/<app id>: the raw cache, and analytics.sqlite.
        DataPath cacheDir;
        int weeksBack = 52;
        QDateTime now;
        std::optional<AppMetricsFile> previous;
        // breakdowns/<app id>, for the legacy-import check only.
        std::optional<QString> breakdownsRoot;
        StartupRepairGate* gate = nullptr;
        std::function<void(const Progress&)> onProgress;
    };

    // What one pull did (SyncEngineReportPulling.cpp).
    struct Pull {
        qint64 instancesFound = 0;
        int skipped = 0;
        qint64 days = 0;
        AnalyticsStore::Scope scope;
        QList<AnalyticsStore::Withdrawal> withdrawn;
        InstanceCachePruning cache;
    };

    // `loader` downloads the segments (curl in the agent, which also injects the back-off sleep).
    explicit SyncEngine(SegmentLoader& loader, ReportStream::Sleeper sleeper = ReportStream::realSleeper());
    ~SyncEngine();
    SyncEngine(const SyncEngine&) = delete;
    SyncEngine& operator=(const SyncEngine&) = delete;

    // The blocking sync, on the calling thread.
    Result sync(const Job& job, const qsw::CancelToken& cancel = {});
    // Queues the job on the worker. `completion` gets the result or the error, exactly once, on
    // `context`'s thread; nothing is called when the context is gone.
    void submit(Job job, QObject* context,
                std::function<void(std::optional<Result>, std::exception_ptr)> completion);

    // cache/instances/<app id> of the data folder; throws DataPathError for an id that is no App
    // Store app identifier.
    static DataPath cacheFolder(const DataPaths& paths, const QString& appID);

    // ---- the decisions before the transaction ----
    // The app's live ONGOING request, or a new one; the flag tells that reports need switching on.
    static std::pair<ASCReportRequest, bool> ongoingRequest(const QString& appID,
                                                            const QList<ASCReportRequest>& among,
                                                            ASCServerInterface& interface,
                                                            const qsw::CancelToken& cancel = {});
    // 53 whole weeks ending with the current one, plus 2 days before and 4 after (UTC days).
    static DayMath::DateSpan window(int weeksBack, const QDateTime& now);
    // Whether legacy derived files still await their import while no analytics.sqlite exists. A
    // folder holding a set-aside database (".unreadable-") was imported before: it rebuilds from the
    // raw cache instead.
    static bool requiresAnalyticsImport(const QString& cacheDir, const std::optional<QString>& breakdownsRoot,
                                        const std::optional<AppMetricsFile>& previous);

    // ---- the pieces of one sync ----
    // Throws ReportRefused, before anything is written, for a listing that is refused (see there).
    Pull pullReport(const ASCReport& report, const ASCReportRequest& request, const ReportSpec& spec,
                    ASCServerInterface& interface, const DataPath& cacheDir, const DayMath::DateSpan& window,
                    AnalyticsStore& store, bool trustLedger, const qsw::CancelToken& cancel = {});
    // Re-derives stale covered days from the raw files still in the cache (no network), then
    // resolves what that withdrew. Runs inside the caller's write transaction; throws the store's
    // errors.
    static ReplayOutcome replay(const QList<ReplayTarget>& targets, const DataPath& cacheDir,
                                AnalyticsStore& store);
    static PendingWithdrawals replayRetainedInstances(const QList<ReplayTarget>& targets,
                                                      const DataPath& cacheDir, AnalyticsStore& store,
                                                      ReplayOutcome& outcome);
    // Lets withdrawn values fall back to lower-ranked scopes round by round, at most as many rounds
    // as the ladder has scopes.
    static void resolveWithdrawals(const DataPath& cacheDir, AnalyticsStore& store,
                                   const PendingWithdrawals& pending, ReplayOutcome& outcome);

private:
    // The part of a sync that works on analytics.sqlite, opened (and closed) here.
    Result syncInto(const DataPath& databaseFile, const Job& job, const DayMath::DateSpan& span,
                    const QList<ASCReportRequest>& requests, const ASCReportRequest& ongoing,
                    bool needsSwitchingOn, const qsw::CancelToken& cancel);

    ReportStream m_stream;
    qsw::CancelToken m_cancel;
    // Declared last, so it is joined first: its thread runs jobs that use the members above.
    qsw::SerialQueue m_worker{"SyncEngine job"};
};

}  // namespace orv
