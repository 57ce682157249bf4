#pragma once
// Gives memory back to the system after large one-off work (a launch repair, a sync, a sales
// projection). The C library keeps freed blocks of its arenas for reuse, and the kernel keeps every
// code page a burst ran resident; a background program that idles for hours after one such burst
// would otherwise keep the burst's peak as its own. Cheap when there is nothing to give back; safe
// from any thread.
#include <functional>

namespace orv {

class ProcessMemory {
public:
    ProcessMemory() = delete;

    // For a program that idles long between bursts of work on several threads (the agent, the MCP
    // server, the application, whose views read years of an app's data on workers): at most
    // two heap arenas, so the workers' freed blocks are not spread over one arena per thread that
    // each keeps its own, and large blocks always mapped on their own, so they go back to the system
    // when freed instead of raising the heap's watermark. Call once, first thing in main().
    static void configureForLongIdle();
    // Returns the heap's free pages, then tells the hook (if one is set) that a burst of work ended.
    static void releaseFreeHeap();
    // Called after every releaseFreeHeap, on the thread that called it; empty to remove. It must not
    // call releaseFreeHeap itself.
    static void setWorkEndedHook(std::function<void()> hook);

    // Drops the resident pages of the program's read-only file mappings (its code and constant data,
    // its libraries', files it maps to read) that no other process maps; the kernel reads them again
    // from their files when they are next used. Writable mappings are never touched, so nothing
    // written is lost or sent to swap, and pages another program also maps stay where they are.
    // For a program that is about to idle for long after a burst that ran much of its code. False
    // when no mapping could be given back (before Linux 5.4, or the mappings could not be read).
    static bool releaseFilePages();
};

}  // namespace orv
