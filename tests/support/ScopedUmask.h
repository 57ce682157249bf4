#pragma once
// Sets the process's umask for the life of the object and restores the previous one.
#include <sys/stat.h>

namespace orvtest {

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : m_previous(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_previous); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_previous;
};

// The permission bits of a file or folder (links not followed); -1 when it is missing.
inline int modeOf(const char* path) {
    struct stat info {};
    return ::lstat(path, &info) == 0 ? int(info.st_mode & 07777) : -1;
}

}  // namespace orvtest
