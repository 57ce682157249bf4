// The idle agent's page release: after the quiet time that follows a burst's end, once per burst,
// never while the process stays busy on the CPU.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "agent/IdleMemory.h"
#include "platform/ProcessMemory.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;
using orvtest::waitUntil;

struct FakeCPU {
    // While busy, every reading is a second later on the CPU than the last.
    std::atomic<bool> busy = false;
    std::atomic<int> readings = 0;
    std::atomic<long long> seconds = 0;
    std::chrono::nanoseconds read() {
        ++readings;
        if (busy) ++seconds;
        return std::chrono::seconds(seconds.load());
    }
};

TEST(IdleMemory, GivesBackOnceAfterEachBurstEndedOnAnyThread) {
    FakeCPU cpu;
    std::atomic<int> releases = 0;
    orv::IdleMemory idle({1ms, [&] { return cpu.read(); }, [&] { ++releases; }});
    int released = 0;
    QObject::connect(&idle, &orv::IdleMemory::released, [&] { ++released; });

    // The end of a burst is every heap release, from whichever thread ran the work.
    std::thread([] { orv::ProcessMemory::releaseFreeHeap(); }).join();
    ASSERT_TRUE(waitUntil([&] { return releases == 1; }));
    EXPECT_EQ(released, 1);
    // Nothing more until the next burst ends; two that end together give one release.
    const int readingsAfterRelease = cpu.readings;
    idle.workEnded();
    idle.workEnded();
    ASSERT_TRUE(waitUntil([&] { return releases == 2; }));
    orvtest::drainEvents();
    EXPECT_EQ(releases, 2);
    EXPECT_EQ(cpu.readings, readingsAfterRelease + 3);  // two arms and one elapsed quiet time
}

TEST(IdleMemory, WaitsWhileTheProcessKeepsTheCPUBusy) {
    FakeCPU cpu;
    cpu.busy = true;
    std::atomic<int> releases = 0;
    orv::IdleMemory idle({1ms, [&] { return cpu.read(); }, [&] { ++releases; }});
    idle.workEnded();
    // Armed, found busy and armed again, several times over.
    ASSERT_TRUE(waitUntil([&] { return cpu.readings >= 6; }));
    EXPECT_EQ(releases, 0);
    cpu.busy = false;
    ASSERT_TRUE(waitUntil([&] { return releases == 1; }));
}

TEST(IdleMemory, NoLongerListensOnceGone) {
    std::atomic<int> releases = 0;
    {
        orv::IdleMemory idle({1ms, [] { return std::chrono::nanoseconds(0); }, [&] { ++releases; }});
        orv::ProcessMemory::releaseFreeHeap();  // queued, then dropped with the object
    }
    std::thread([] { orv::ProcessMemory::releaseFreeHeap(); }).join();
    orvtest::drainEvents();
    EXPECT_EQ(releases, 0);
}

}  // namespace
