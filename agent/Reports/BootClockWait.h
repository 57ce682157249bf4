#pragma once
// A one-shot wait on the clock that keeps counting while the computer sleeps (CLOCK_BOOTTIME,
// through a timerfd watched by the event loop), so an hour-long wait ends an hour of real time
// after it began, whatever part of it the computer spent suspended, and wall-clock changes do not
// move it. Main thread; destroying the wait cancels it.
#include <functional>
#include <memory>

#include "agent/SchedulerClock.h"

namespace orv {

class BootClockWait {
public:
    BootClockWait() = delete;

    // Runs `work` once on the main thread after `seconds`; without a timerfd, falls back to the
    // system scheduler clock's wait.
    static std::unique_ptr<SchedulerClock::Wait> after(double seconds, std::function<void()> work);
};

}  // namespace orv
