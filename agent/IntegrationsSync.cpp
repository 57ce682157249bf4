/*
 * Brings an app's stored daily metrics up to date, one integration after another. Each request
 * becomes a shared job whose steps pick the next integration, work out which days are needed,
 * fetch them on a worker, merge them into the stored file and go on to the next. A failure is kept
 * as text in the app's sync state under the integration's key and does not stop the job; a later
 * successful write removes it. The job's end posts the caller's completion, which reads that state
 * when it has to report a result.
 */
#include "agent/IntegrationsSync.h"

#include <QPointer>
#include <map>

#include "Services/Integrations/GoogleAnalyticsProvider.h"
#include "Services/Storage/DataStore.h"
#include "agent/AgentBackends.h"
#include "platform/AppLog.h"
#include "platform/DayMath.h"
#include "utils/Dispatch.h"
#include "utils/Error.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

constexpr qint64 fullHistoryDays = 3650;
// Days before the newest stored row that are fetched again, so that figures changed since the last
// sync replace the stored ones.
constexpr qint64 incrementalOverlapDays = 7;

}  // namespace

// One request's progress, kept alive by the callbacks that hold it. If the context goes away the
// fetches still run and are stored; just the completion is dropped.
struct IntegrationsSync::Job {
    TrackedApp app;
    QList<Integration> integrations;
    int index = 0;
    QPointer<QObject> context;
    std::function<void()> done;
};

IntegrationsSync::IntegrationsSync(DataStore& store, Environment environment, QObject* parent)
    : QObject(parent), m_store(store), m_env(std::move(environment)) {}

IntegrationsSync::Fetch IntegrationsSync::googleAnalyticsFetch(const KeychainStore& keychain) {
    // The keychain store is captured by value because the returned function outlives this call,
    // and each fetch builds its own provider from it.
    return [keychain](const Integration& integration, const QString& resource, const QString& fromDay,
                      const QString& throughDay, const qsw::CancelToken& stopping) {
        GoogleAnalyticsProvider provider(integration, keychain);
        return provider.fetchDailyRows(resource, fromDay, throughDay, stopping);
    };
}

IntegrationsSync::~IntegrationsSync() {
    // Cancelling comes first: the wait below would otherwise last until the running fetches ended
    // by themselves.
    m_stopping.cancel();
    for (QFuture<void>& work : m_work) work.waitForFinished();
}

QString IntegrationsSync::fetchStart(const std::optional<IntegrationMetricsFile>& existing,
                                     const QString& resourceID, const QString& today) {
    // Days are compared as text here and below, which relies on their text order being their date
    // order.
    const QString horizon = DayMath::dayString(DayMath::dayNumber(today) - fullHistoryDays);
    // The whole history is fetched unless the file holds rows of this same resource reaching back
    // to the horizon. The horizon moves on a day at a time, so a backfill start that once met it
    // keeps meeting it.
    if (!existing || existing->resourceID != resourceID || existing->rows.isEmpty() ||
        !existing->backfillStart || *existing->backfillStart > horizon)
        return horizon;
    QString newest = existing->rows.constFirst().date;
    for (const IntegrationDailyRow& row : existing->rows) newest = std::max(newest, row.date);
    // With a newest row of 2024-05-20 the fetch starts at 2024-05-13, but never before the
    // horizon.
    return std::max(horizon, DayMath::dayString(DayMath::dayNumber(newest) - incrementalOverlapDays));
}

QList<IntegrationDailyRow> IntegrationsSync::mergeRows(const QList<IntegrationDailyRow>& stored,
                                                       const QList<IntegrationDailyRow>& fetched) {
    // The map orders the result by date and holds one row per date. A fetched row replaces the
    // stored one, while a stored date absent from the fetch stays: stored days 1 and 2 merged with
    // fetched 2 and 3 give stored 1, fetched 2 and fetched 3.
    std::map<QString, IntegrationDailyRow> byDate;
    for (const IntegrationDailyRow& row : stored) byDate.emplace(row.date, row);
    for (const IntegrationDailyRow& row : fetched) byDate.insert_or_assign(row.date, row);
    QList<IntegrationDailyRow> rows;
    for (auto& [date, row] : byDate) rows.append(row);
    return rows;
}

void IntegrationsSync::syncIntegrations(const TrackedApp& app, QObject* context, std::function<void()> done) {
    // A demo app gets an empty list, so nothing is fetched and the completion still runs.
    start(app, app.isDemo.value_or(false) ? QList<Integration>{} : m_store.metricIntegrations(app.id),
          context, std::move(done));
}

void IntegrationsSync::syncIntegration(const TrackedApp& app, const Integration& integration,
                                       QObject* context, std::function<void(std::optional<QString>)> done) {
    // Must be formed exactly as in fail() and runNext(), or the lookup below would miss the
    // recorded error.
    const QString key = integration.id.toString(QUuid::WithoutBraces).toUpper();
    start(app, app.isDemo.value_or(false) ? QList<Integration>{} : QList<Integration>{integration}, context,
          [this, app, key, done] {
              // No entry is success, never an empty error text.
              const auto errors = m_store.syncState().state(app.id, &app).integrationErrors;
              const auto found = errors.constFind(key);
              done(found == errors.cend() ? std::nullopt : std::optional<QString>(*found));
          });
}

void IntegrationsSync::start(const TrackedApp& app, QList<Integration> integrations, QObject* context,
                             std::function<void()> done) {
    auto job = std::make_shared<Job>();
    job->app = app;
    job->integrations = std::move(integrations);
    job->context = context;
    job->done = std::move(done);
    // Posted rather than called, so the completion never runs before the caller's own call has
    // returned.
    qsw::mainAsync(this, [this, job] { runNext(job); });
}

// Records the error, replacing an earlier one of the same integration. It does not advance the
// job: the caller must still call runNext().
void IntegrationsSync::fail(const Job& job, const Integration& integration, const QString& description) {
    const QString key = integration.id.toString(QUuid::WithoutBraces).toUpper();
    m_store.syncState().update(
        job.app.id, &job.app, [&](AppSyncState& state) { state.integrationErrors.insert(key, description); });
    ORV_LOG(
        QStringLiteral("Refresh: %1 integration failed for %2: %3")
            .arg(integration.providerID, AppLog::reference(QStringLiteral("app"), job.app.id), description));
}

void IntegrationsSync::runNext(std::shared_ptr<Job> job) {
    if (job->index >= job->integrations.size()) {
        if (job->context && job->done) qsw::mainAsync(job->context, job->done);
        return;
    }
    // The index moves on before any work, so each integration is tried once whether it is skipped,
    // fails or succeeds.
    const Integration integration = job->integrations.at(job->index++);
    const auto resource = integration.resourceByAppID.constFind(job->app.id);
    // An integration with no resource for this app is passed over, its recorded error neither set
    // nor cleared.
    if (resource == integration.resourceByAppID.cend()) return runNext(job);
    if (integration.providerID != QLatin1String("google-analytics") || !m_env.googleAnalytics) {
        fail(*job, integration,
             QStringLiteral("No integration provider named “%1” is available.").arg(integration.providerID));
        return runNext(job);
    }
    const QDateTime began = m_env.now();
    std::optional<IntegrationMetricsFile> stored =
        m_store.integrationMetrics(job->app.id, integration.providerID);
    // The file is looked up by provider, so it may come from another integration of that provider.
    // Its rows are then ignored and the full history is fetched.
    if (stored && (stored->providerID != integration.providerID || stored->integrationID != integration.id))
        stored.reset();
    // Whole days since the epoch, so the day changes at midnight UTC whatever the local time zone.
    // The fetch ends at yesterday because today's figures are still incomplete.
    const qint64 todayNumber = began.toSecsSinceEpoch() / 86400;
    const QString yesterday = DayMath::dayString(todayNumber - 1);
    const QString start = fetchStart(stored, *resource, DayMath::dayString(todayNumber));
    const QString errorKey = integration.id.toString(QUuid::WithoutBraces).toUpper();
    const auto clearError = [this, job, errorKey] {
        m_store.syncState().update(job->app.id, &job->app,
                                   [&](AppSyncState& state) { state.integrationErrors.remove(errorKey); });
    };
    // Reached when the newest stored row lies at least seven days after today, since the overlap
    // then still starts past yesterday. There is nothing to fetch; the stored file is written back
    // and counts as a success.
    if (start > yesterday) {
        IntegrationMetricsFile file = stored.value_or(IntegrationMetricsFile{
            integration.providerID, *resource, integration.id, std::nullopt, began, {}});
        if (m_store.setIntegrationMetrics(file, job->app.id)) clearError();
        return runNext(job);
    }
    const Fetch fetch = m_env.googleAnalytics;
    // Finished futures are dropped here so the list the destructor waits on does not grow with
    // every fetch.
    m_work.removeIf([](const QFuture<void>& f) { return f.isFinished(); });
    m_work.append(qsw::runOnWorker<QList<IntegrationDailyRow>>(
        this, m_stopping,
        [fetch, integration, resource = *resource, start, yesterday, stopping = m_stopping] {
            // Works on captured copies alone, so the worker reads no member of this object.
            return fetch(integration, resource, start, yesterday, stopping);
        },
        [=, this](qsw::WorkerOutcome<QList<IntegrationDailyRow>> outcome) {
            // A failure of the fetch and one of storing its rows end the integration alike.
            try {
                if (outcome.error) std::rethrow_exception(outcome.error);
                // Rows of a different resource must not mix with the new ones; fetchStart() has
                // already asked for the full history in that case.
                const std::optional<IntegrationMetricsFile> base =
                    stored && stored->resourceID == *resource ? stored : std::nullopt;
                QList<IntegrationDailyRow> kept;
                if (base)
                    for (const IntegrationDailyRow& row : base->rows)
                        if (row.date <= yesterday) kept.append(row);
                // The earlier backfill start is kept: an incremental fetch from 2024-05-13 over a
                // file reaching back to 2014 still records 2014. Storing the later day would make
                // the next fetchStart() ask for the whole history again.
                IntegrationMetricsFile file{
                    integration.providerID,
                    *resource,
                    integration.id,
                    base && base->backfillStart ? std::min(start, *base->backfillStart) : start,
                    began,
                    mergeRows(kept, *outcome.value)};
                // A failed write is logged by the store: the error stays until a sync really wrote
                // the file.
                if (m_store.setIntegrationMetrics(file, job->app.id)) clearError();
            } catch (...) {
                fail(*job, integration, AgentBackends::describe(std::current_exception()));
            }
            // Runs after success and failure alike; without it the remaining integrations and the
            // completion would never get their turn.
            runNext(job);
        }));
}

}  // namespace orv
