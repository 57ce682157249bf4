#include "platform/ProcessMemory.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "utils/Dispatch.h"

#ifndef MADV_PAGEOUT
#define MADV_PAGEOUT 21  // Linux 5.4
#endif

namespace orv {

namespace {

struct WorkEndedHook {
    std::mutex lock;
    std::function<void()> hook;  // guarded by lock
};

WorkEndedHook& workEndedHook() {
    static auto* state = new WorkEndedHook;  // never freed: worker threads may outlive main's objects
    return *state;
}

}  // namespace

void ProcessMemory::configureForLongIdle() {
#if defined(__GLIBC__)
    ::mallopt(M_ARENA_MAX, 2);
    // A fixed threshold also turns off glibc's raising of it after a large block is freed.
    ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

void ProcessMemory::releaseFreeHeap() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
    WorkEndedHook& state = workEndedHook();
    const std::lock_guard guard(state.lock);
    if (state.hook) qsw::runCallback("work-ended hook", state.hook);
}

void ProcessMemory::setWorkEndedHook(std::function<void()> hook) {
    WorkEndedHook& state = workEndedHook();
    const std::lock_guard guard(state.lock);
    state.hook = std::move(hook);
}

bool ProcessMemory::releaseFilePages() {
    // stdio, not Qt: this runs beside any thread's work and must not allocate much or take locks of
    // the program's own.
    std::FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps) return false;
    bool released = false;
    char line[4096 + 128];
    while (std::fgets(line, sizeof line, maps)) {
        // "start-end perms offset dev inode path"; a line longer than the buffer continues in the
        // next read, which the parse below skips (it starts with no address range).
        unsigned long start = 0;
        unsigned long end = 0;
        char perms[8] = {};
        if (std::sscanf(line, "%lx-%lx %7s", &start, &end, perms) != 3 || end <= start) continue;
        // Files only (a path, not "[heap]", "[stack]", "[vdso]" or an anonymous mapping), and never
        // a writable one: its written pages are anonymous memory that only swap could take.
        if (!std::strchr(line, '/') || perms[0] != 'r' || perms[1] == 'w') continue;
        // Refused for an older kernel, a locked or device mapping, or one unmapped meanwhile.
        if (::madvise(reinterpret_cast<void*>(start), end - start, MADV_PAGEOUT) == 0) released = true;
    }
    std::fclose(maps);
    return released;
}

}  // namespace orv
