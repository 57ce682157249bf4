#include "agent/SyncEngineRunner.h"

#include <memory>

#include "Services/ASC/ASCServerInterface.h"

namespace orv {

SyncEngineRunner::SyncEngineRunner(SyncEngine& engine, KeychainStore apiKeys, StartupRepairGate* gate)
    : m_engine(engine), m_apiKeys(std::move(apiKeys)), m_gate(gate) {}

void SyncEngineRunner::sync(SyncEngine::Job job, const Account& account, QObject* context, Completion done) {
    // Shared with the completion, so the client lives exactly as long as the job that uses it.
    auto client = std::make_shared<ASCServerInterface>(account, m_apiKeys);
    client->setRetryBaseDelay(1.0);
    job.interface = client.get();
    job.gate = m_gate;
    m_engine.submit(
        std::move(job), context,
        [client, done = std::move(done)](std::optional<SyncEngine::Result> result, std::exception_ptr error) {
            done(std::move(result), error);
        });
}

}  // namespace orv
