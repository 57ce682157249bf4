#pragma once
// Gives the heap's free memory back to the system after large one-off work (a launch repair, a sync,
// a sales projection). The C library keeps freed blocks of its arenas for reuse; a background
// program that idles for hours after one such burst would otherwise keep the burst's peak as its
// own. Cheap when there is nothing to give back; safe from any thread.
namespace orv {

class ProcessMemory {
public:
    ProcessMemory() = delete;

    // For a program that idles long between bursts of work on several threads (the agent): at most
    // two heap arenas, so the workers' freed blocks are not spread over one arena per thread that
    // each keeps its own, and large blocks always mapped on their own, so they go back to the system
    // when freed instead of raising the heap's watermark. Call once, first thing in main().
    static void configureForLongIdle();
    static void releaseFreeHeap();
};

}  // namespace orv
