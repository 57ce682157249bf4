#pragma once
// The program's one wait for its pool work at exit. main() keeps one as the last member of its bag of
// stores, so that it goes just before them, after every other part: while it lives, each call started
// through the worker helper (utils/WorkerCall.h) registers with it, its future and its token. Its
// destructor cancels every registered token (a call still queued then runs nothing, a running one
// stops at its next check) and waits until every call has ended, calls started meanwhile included, so
// that no pool work runs once the stores are gone. A call that must end whatever happens (the helper's
// runOnWorkerToCompletion) is waited for without a cancel.
//
// One at a time in a process: a second one while one lives is a fault of the program (a failed check)
// and registers nothing. Made and destroyed on one thread, the main one; calls register from any thread.
#include <QFuture>
#include <optional>
#include <vector>

#include "utils/CancelToken.h"

namespace qsw {

class WorkerSynchronizer {
public:
    WorkerSynchronizer();
    ~WorkerSynchronizer();
    WorkerSynchronizer(const WorkerSynchronizer&) = delete;
    WorkerSynchronizer& operator=(const WorkerSynchronizer&) = delete;

    // Cancels and waits as the destructor does; calls started later register again.
    void cancelAndWait();
    // The calls registered that have not ended yet.
    int outstanding() const;

    // Registers a call with the synchronizer that lives now (nothing when none does): its token is
    // cancelled at exit, unless there is none.
    static void track(const QFuture<void>& call, const std::optional<CancelToken>& cancel);

private:
    struct Call {
        QFuture<void> future;
        std::optional<CancelToken> cancel;
    };
    // Drops the calls that have ended; the registry's lock is held.
    void forgetEnded();

    bool m_installed = false;
    std::vector<Call> m_calls;  // guarded by the registry's mutex (WorkerSynchronizer.cpp)
};

}  // namespace qsw
