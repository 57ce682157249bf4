#pragma once
// How the agent's refresh has the report sync engine sync one app: the engine finds or creates the
// app's ongoing report request, downloads what is new, scans it into the app's analytics database
// and answers the metrics file it computed. The refresh scheduler owns no engine; main() hands it
// a SyncEngineRunner (tests a fake). The job, its result and its refusals are the engine's own
// (SyncEngine::Job, SyncEngine::Result, SyncEngine::SyncError).
//
// Contract: sync() returns at once and never calls back inside the call; `done` runs exactly once,
// on the main thread, unless `context` is gone by then. The job's `onProgress` runs on the engine's
// worker, any number of times before `done`; what it throws ends the sync with that error.
#include <QObject>
#include <exception>
#include <functional>
#include <optional>

#include "Model/Accounts/Account.h"
#include "Services/Sync/SyncEngine.h"

namespace orv {

class SyncRunner {
public:
    using Completion =
        std::function<void(std::optional<SyncEngine::Result> result, std::exception_ptr error)>;

    virtual ~SyncRunner() = default;
    // Runs `job` with a client of `account`; the runner sets the job's client and launch-repair gate.
    virtual void sync(SyncEngine::Job job, const Account& account, QObject* context, Completion done) = 0;
};

}  // namespace orv
