#pragma once
// Gives the heap's free memory back to the system after large one-off work (a launch repair, a sync,
// a sales projection). The C library keeps freed blocks of its arenas for reuse; a background
// program that idles for hours after one such burst would otherwise keep the burst's peak as its
// own. Cheap when there is nothing to give back; safe from any thread.
namespace orv {

class ProcessMemory {
public:
    ProcessMemory() = delete;

    static void releaseFreeHeap();
};

}  // namespace orv
