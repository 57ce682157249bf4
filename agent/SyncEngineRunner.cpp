#include "agent/SyncEngineRunner.h"

#include <memory>

#include "Services/ASC/ASCServerInterface.h"
#include "utils/TransportError.h"

namespace orv {

SyncEngineRunner::SyncEngineRunner(SyncEngine& engine, KeychainStore apiKeys, StartupRepairGate* gate)
    : m_engine(engine), m_apiKeys(std::move(apiKeys)), m_gate(gate) {}

std::exception_ptr SyncEngineRunner::mapped(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const SyncEngine::SyncError& refusal) {
        const auto kind = refusal.kind() == SyncEngine::SyncError::Kind::reportsNeedSwitchingOn
                              ? SyncRunnerError::Kind::reportsNeedSwitchingOn
                              : SyncRunnerError::Kind::awaitingAnalyticsImport;
        return std::make_exception_ptr(SyncRunnerError(kind, refusal.description()));
    } catch (...) {
        return error;
    }
}

void SyncEngineRunner::sync(const Request& request, const qsw::CancelToken& cancel, Progress progress,
                            QObject* context, Completion done) {
    // Shared with the completion, so the client lives exactly as long as the job that uses it.
    auto client = std::make_shared<ASCServerInterface>(request.account, m_apiKeys);
    client->setRetryBaseDelay(1.0);

    SyncEngine::Job job(request.cacheDir);
    job.appID = request.app.id;
    job.interface = client.get();
    job.weeksBack = request.weeksBack;
    job.now = request.now;
    job.previous = request.previous;
    job.breakdownsRoot = request.breakdownsRoot.path();
    job.gate = m_gate;
    job.onProgress = [cancel, progress](const SyncEngine::Progress& step) {
        // Thrown on the worker inside the engine's transaction, which then rolls back.
        if (cancel.isCancelled())
            throw qsw::TransportError(qsw::TransportError::cancelled,
                                      QStringLiteral("The sync was cancelled."));
        if (progress) progress(step.completed, step.total);
    };
    m_engine.submit(
        std::move(job), context,
        [client, done = std::move(done)](std::optional<SyncEngine::Result> result, std::exception_ptr error) {
            if (error || !result) return done(std::nullopt, error ? mapped(error) : error);
            done(Result{std::move(result->metricsFile), result->ongoingRequestID,
                        result->reportsNeedSwitchingOn},
                 nullptr);
        });
}

DailyMetricsByDay SyncEngineRunner::projection(AnalyticsStore& store) {
    return SyncEngine::projection(store);
}

}  // namespace orv
