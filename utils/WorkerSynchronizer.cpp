#include "utils/WorkerSynchronizer.h"

#include <algorithm>
#include <mutex>

#include "utils/Check.h"

namespace qsw {

namespace {

// The registry: the synchronizer that lives now, and its calls.
std::mutex registryMutex;
WorkerSynchronizer* current = nullptr;  // guarded by registryMutex

}  // namespace

WorkerSynchronizer::WorkerSynchronizer() {
    std::lock_guard lock(registryMutex);
    if (!QSW_CHECK(current == nullptr)) return;
    current = this;
    m_installed = true;
}

WorkerSynchronizer::~WorkerSynchronizer() {
    cancelAndWait();
    std::lock_guard lock(registryMutex);
    if (m_installed) current = nullptr;
}

void WorkerSynchronizer::forgetEnded() {
    m_calls.erase(std::remove_if(m_calls.begin(), m_calls.end(),
                                 [](const Call& call) { return call.future.isFinished(); }),
                  m_calls.end());
}

void WorkerSynchronizer::cancelAndWait() {
    // Calls may start more calls while they end: the round repeats until none is left.
    for (;;) {
        std::vector<Call> waiting;
        {
            std::lock_guard lock(registryMutex);
            forgetEnded();
            if (m_calls.empty()) return;
            waiting = m_calls;
        }
        // Newest first: a call queued behind an older one on its pool is cancelled before the older
        // one stops, so that it never starts.
        for (auto call = waiting.rbegin(); call != waiting.rend(); ++call)
            if (call->cancel) call->cancel->cancel();
        for (Call& call : waiting) call.future.waitForFinished();
    }
}

int WorkerSynchronizer::outstanding() const {
    std::lock_guard lock(registryMutex);
    return int(std::count_if(m_calls.begin(), m_calls.end(),
                             [](const Call& call) { return !call.future.isFinished(); }));
}

void WorkerSynchronizer::track(const QFuture<void>& call, const std::optional<CancelToken>& cancel) {
    std::lock_guard lock(registryMutex);
    if (!current) return;
    current->forgetEnded();
    current->m_calls.push_back({call, cancel});
}

}  // namespace qsw
