#pragma once
// One-shot waits on the main thread for the application's timed steps (the agent connection's
// reconnect delays, the 150 ms configuration debounce, the wait for the agent to stop). The
// application uses system(); tests pass a manual clock and move time themselves, so no test sleeps.
//
// Main thread only.
#include <chrono>
#include <functional>
#include <memory>

namespace orv {

class TaskClock {
public:
    // A pending wait; destroying it cancels the wait (its work never runs afterwards).
    class Wait {
    public:
        virtual ~Wait() = default;
    };

    virtual ~TaskClock() = default;
    // Runs `work` once on the main thread after `delay` (from the event loop, never inside this
    // call) unless the returned wait is destroyed first. What `work` throws is logged.
    virtual std::unique_ptr<Wait> after(std::chrono::milliseconds delay, std::function<void()> work) = 0;

    // Monotonic QTimer waits (these stand still while the computer sleeps).
    static TaskClock& system();
    // Waits on the boot clock (a CLOCK_BOOTTIME timerfd), which keeps counting across suspend: for
    // limits that must hold in wall time, such as a silent AI tool.
    static TaskClock& bootTime();
};

}  // namespace orv
