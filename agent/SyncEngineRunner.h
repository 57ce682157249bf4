#pragma once
// The refresh's SyncRunner over the report sync engine: each sync becomes one job on the engine's
// serial worker, with a client of the app's account (purpose general, retry base delay 1 second)
// that the job owns until its completion has run, and the launch repair gate.
//
// Main thread. The engine, the keychain's backend and the gate outlive the runner, and the runner
// outlives the scheduler that uses it. The engine's own token, set by its destructor, reaches every
// request in flight.
#include "Services/Database/StartupRepairGate.h"
#include "Services/Sync/SyncEngine.h"
#include "agent/SyncRunner.h"
#include "platform/KeychainStore.h"

namespace orv {

class SyncEngineRunner : public SyncRunner {
public:
    // `gate`: the launch repair gate every sync waits at; may be null (no wait).
    SyncEngineRunner(SyncEngine& engine, KeychainStore apiKeys, StartupRepairGate* gate);

    void sync(SyncEngine::Job job, const Account& account, QObject* context, Completion done) override;

private:
    SyncEngine& m_engine;
    KeychainStore m_apiKeys;
    StartupRepairGate* m_gate;
};

}  // namespace orv
