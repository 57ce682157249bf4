#pragma once
// The one-shot gate between the agent's launch repair and its syncs: the launch maintenance closes
// it (begin) before repairing the analytics databases and opens it (finish) when done; every sync
// waits on it (waitUntilFinished) before touching an app's data, for at most a limit (60 s), so a
// repair that never ends delays each sync but never stops it. Once opened it stays open.
//
// Ownership: the agent's main() makes one gate and hands it to the launch maintenance and the
// refresh scheduler. Readers in the application and the MCP server never wait here.
//
// Threads: every member may be called from any thread. `m_finished` and `m_waiters` are guarded by
// `m_mutex`; a wait blocks the calling worker thread (syncs run as blocking code on pool threads).
// The limit's clock is injected (`Wait`), so tests drive time without sleeping.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace orv {

class StartupRepairGate {
public:
    using Duration = std::chrono::milliseconds;
    // Blocks on `changed` (with `lock` held, as condition_variable::wait does) until `released`
    // answers true or `limit` has passed on the gate's clock.
    using Wait = std::function<void(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                                    Duration limit, const std::function<bool()>& released)>;

    static constexpr Duration defaultLimit{60000};

    // Open at construction. The default wait runs on the monotonic clock.
    explicit StartupRepairGate(Wait wait = monotonicWait(), Duration limit = defaultLimit);
    StartupRepairGate(const StartupRepairGate&) = delete;
    StartupRepairGate& operator=(const StartupRepairGate&) = delete;

    // Closes the gate.
    void begin();
    // Opens the gate for good and releases every waiter.
    void finish();
    // True when the caller had to wait (released by finish() or by its own limit); false when the
    // gate was open. A limit that runs out releases only the waiter it belongs to; the gate stays
    // closed, so a later wait waits again.
    bool waitUntilFinished(std::optional<Duration> limit = std::nullopt);

    bool isFinished() const;

    static Wait monotonicWait();

private:
    struct Waiter {
        bool released = false;  // guarded by m_mutex
    };

    const Wait m_wait;
    const Duration m_limit;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_finished = true;                          // guarded by m_mutex
    std::vector<std::shared_ptr<Waiter>> m_waiters;  // guarded by m_mutex
};

}  // namespace orv
