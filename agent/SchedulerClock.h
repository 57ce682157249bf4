#pragma once
// Time for the agent's schedules: the current wall-clock time and one-shot waits on the main thread.
// The schedulers take one by reference so tests can run a whole day in milliseconds with a manual
// clock; the agent uses system().
//
// The system clock's waits are QTimers re-derived from wall time: a wait aims at a wall-clock fire
// date and re-arms for what is left whenever its timer fires early (a monotonic timer does not count
// the time the computer slept), checking at least once a minute. Main thread only.
#include <QDateTime>
#include <functional>
#include <memory>

namespace orv {

class SchedulerClock {
public:
    // A pending wait; destroying it cancels the wait (its work never runs afterwards).
    class Wait {
    public:
        virtual ~Wait() = default;
    };

    virtual ~SchedulerClock() = default;
    virtual QDateTime now() const = 0;
    // Runs `work` once on the main thread after `seconds` (zero or less: from the event loop, never
    // inside this call) unless the returned wait is destroyed first. What `work` throws is logged.
    virtual std::unique_ptr<Wait> after(double seconds, std::function<void()> work) = 0;

    // The process's wall clock with QTimer waits.
    static SchedulerClock& system();
};

}  // namespace orv
