#pragma once
// The refresh's SyncRunner over the report sync engine: each sync becomes one job on the engine's
// serial worker, with a client of the app's account (purpose general, retry base delay 1 second)
// that the job owns until its completion has run. The engine's own refusals come back as
// SyncRunnerError of the same kind and text; every other error passes unchanged.
//
// Main thread for sync(); projection() from any thread. The engine, the keychain's backend and the
// gate outlive the runner, and the runner outlives the scheduler that uses it. A set cancel token is
// seen at the engine's next progress step (the engine's own token, set by its destructor, reaches
// every request in flight).
#include "Services/Database/StartupRepairGate.h"
#include "Services/Sync/SyncEngine.h"
#include "agent/SyncRunner.h"
#include "platform/KeychainStore.h"

namespace orv {

class SyncEngineRunner : public SyncRunner {
public:
    // `gate`: the launch repair gate every sync waits at; may be null (no wait).
    SyncEngineRunner(SyncEngine& engine, KeychainStore apiKeys, StartupRepairGate* gate);

    void sync(const Request& request, const qsw::CancelToken& cancel, Progress progress, QObject* context,
              Completion done) override;
    DailyMetricsByDay projection(AnalyticsStore& store) override;

    // The engine's refusal as the refresh's own error; anything else unchanged.
    static std::exception_ptr mapped(std::exception_ptr error);

private:
    SyncEngine& m_engine;
    KeychainStore m_apiKeys;
    StartupRepairGate* m_gate;
};

}  // namespace orv
