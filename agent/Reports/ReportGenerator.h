#pragma once
// The agent's AI reports: when a weekly, monthly or annual report of a tracked app is written, and
// the run that writes one. Reports start after every successful refresh (those that fell due), on
// the user's request, when the network returns after failures, and an hour after a failure worth
// retrying. All of them go through one queue and run strictly one at a time, in the order queued; a
// report of an app, cadence and period that is already queued or running is not queued again.
//
// One run: the user's AI tool is found; the breakdowns are read and the digest is written on a
// worker; the tool answers the report prompt with the read-only MCP server attached, in an empty
// private work folder; the answer's chart requests are compiled and the "At a Glance" block put in
// (on a worker); then the document, the report insight, the status and a notification. Token usage
// is booked before the answer is judged. An unreadable insights file fails the run before the AI
// tool is asked and is not retried until the file changes.
//
// main() makes one over the agent's data store and hands it to the refresh follow-ups and the
// backends. Main thread; the destructor waits for its workers; a worker's result is applied only
// while its run is still the current one. Completions run exactly once, later, on the main thread.
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "Catalog/ReportPeriod.h"
#include "Model/Accounts/TrackedApp.h"
#include "Model/Insights/Insight.h"
#include "Services/AI/AIOneShot.h"
#include "agent/Reports/AIToolAccess.h"
#include "agent/SchedulerClock.h"
#include "utils/CancelToken.h"
#include "utils/WorkerPool.h"

namespace orv {

class DataStore;

class ReportGenerator : public QObject {
    Q_OBJECT
public:
    // Nothing when the report was written, else a message for the user.
    using Message = std::optional<QString>;
    using Done = std::function<void(Message)>;

    struct Environment {
        // Unset members: AIToolAccess::withDefaults().
        AIToolAccess tools;
        // Default: MCPServerWiring::bundledMCPServerURL().
        std::function<std::optional<QString>()> mcpServer;
        // The report-ready notification; unset, none is posted.
        std::function<void(const TrackedApp& app, const Insight& insight)> reportReady;
        // Where work folders are made. Default: QDir::tempPath().
        QString temporaryFolder;
    };

    static constexpr double retryDelay = 3600;
    static constexpr double aiTimeout = 600;
    static constexpr qint64 retentionDays = 180;

    ReportGenerator(DataStore& store, SchedulerClock& clock, Environment environment,
                    QObject* parent = nullptr);
    ~ReportGenerator() override;

    // Queues every report of the app that is due at `now` (the periods follow the wall clock) and was
    // not started in the last hour (on the boot clock).
    void generateDueReports(const TrackedApp& app, const QDateTime& now);
    // Queues the report of the last closed period now, replacing one already recorded; `done` gets
    // the outcome once it has run (or a refusal at once, later).
    void generateOnRequest(const QString& appID, ReportCadence cadence, QObject* context, Done done);
    // Queues the due reports of every app whose stored status shows a failure worth retrying.
    void retryFailedReports();
    // Some stored status names an app and holds an error that is no sign-in failure.
    bool hasRetryableFailure() const;

    // The report key: "<appID>|<cadence>".
    static QString key(const QString& appID, ReportCadence cadence);

private:
    struct Job;
    struct Run;

    void enqueue(const TrackedApp& app, const ReportPeriod& period, const QStringList& missingDays,
                 bool replacing, QPointer<QObject> context = {}, Done done = {});
    void startNext();
    using Step = void (ReportGenerator::*)(const std::shared_ptr<Run>&);
    void step(const std::shared_ptr<Run>& run, std::function<void()> work, Step next);
    void afterTool(const std::shared_ptr<Run>& run);
    void afterDigest(const std::shared_ptr<Run>& run);
    void afterAI(const std::shared_ptr<Run>& run, const AIOneShot::Outcome& outcome);
    void afterCharts(const std::shared_ptr<Run>& run);
    void succeed(const std::shared_ptr<Run>& run, const QString& logLine);
    // Stores the failure status (unless `storeStatus` is false), schedules the retry, ends the run.
    void fail(const std::shared_ptr<Run>& run, const QString& message, bool retry, bool storeStatus = true,
              bool isAuthFailure = false);
    void finish(const std::shared_ptr<Run>& run, Message message);
    void saveStatus(const std::shared_ptr<Run>& run, const std::optional<QString>& error, bool isAuthFailure);
    void cancelRetry(const QString& key);
    void scheduleRetry(const TrackedApp& app, const QString& key);
    // Some fingerprint of the app's unreadable insights file (size and modification time).
    QString insightsFileSignature(const QString& appID) const;

    DataStore& m_store;
    SchedulerClock& m_clock;
    Environment m_environment;
    // One thread: a run's steps follow each other. Waited for in the destructor, since the steps read
    // the environment.
    qsw::WorkerPool m_pool;
    // Cancelled by the destructor: no step begins or answers after it.
    qsw::CancelToken m_cancel;
    std::deque<std::shared_ptr<Job>> m_queue;
    std::shared_ptr<Run> m_running;
    // Per report key, when its last run was queued (the hour's hold-off is counted on the boot clock).
    QHash<QString, SchedulerClock::Instant> m_lastAttempt;
    QHash<QString, std::shared_ptr<SchedulerClock::Wait>> m_retries;
    // Per report key, the signature of the unreadable insights file that failed its last run.
    QHash<QString, QString> m_unreadableInsights;
};

}  // namespace orv
