#include "platform/ProcessMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace orv {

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
}

}  // namespace orv
