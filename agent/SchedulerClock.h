#pragma once
// Time for the agent's schedules, read on two clocks. Every span of time (an interval, a pause, an
// hour's hold-off) is measured on the boot clock: it counts the time the computer slept, as a wait
// for a wall-clock date did, and it is never set, so a wall clock stepped back or forward lengthens
// no wait and shortens none. What falls due at a time of day (ratings from 08:00, the periods a
// report covers) and every time that is stored or shown follow the wall clock, which an owner looks
// at again each time it is set (whenWallClockSet).
//
// The schedulers take one by reference so tests can run a whole day in milliseconds with a manual
// clock; the agent uses system(): its waits are timerfds on CLOCK_BOOTTIME watched by the event loop,
// and its watch a timerfd on CLOCK_REALTIME that the kernel cancels when the clock is set. Main thread
// only.
#include <QDateTime>
#include <chrono>
#include <functional>
#include <memory>

namespace orv {

class SchedulerClock {
public:
    // The boot clock, as the time points of its readings are typed: only the span between two
    // readings means anything.
    struct BootClock {
        using duration = std::chrono::milliseconds;
    };
    using Instant = std::chrono::time_point<BootClock, std::chrono::milliseconds>;

    // A pending wait or a watch; destroying it ends it (its work never runs afterwards).
    class Wait {
    public:
        virtual ~Wait() = default;
    };

    virtual ~SchedulerClock() = default;
    // The wall clock.
    virtual QDateTime now() const = 0;
    // The boot clock.
    virtual Instant bootTime() const = 0;
    // Runs `work` once on the main thread after `seconds` on the boot clock (zero or less: from the
    // event loop, never inside this call) unless the returned wait is destroyed first. What `work`
    // throws is logged.
    virtual std::unique_ptr<Wait> after(double seconds, std::function<void()> work) = 0;
    // Calls `changed` on the main thread, from the event loop, each time the wall clock is set, back
    // or forward, until the returned watch is destroyed. What it throws is logged.
    virtual std::unique_ptr<Wait> whenWallClockSet(std::function<void()> changed) = 0;

    // The seconds on the boot clock from `since` to now.
    double secondsSince(Instant since) const;

    // The process's clocks.
    static SchedulerClock& system();
};

}  // namespace orv
