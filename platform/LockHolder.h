#pragma once
// Who holds the advisory lock (flock) on a file, as the kernel tells it, without taking it: the
// exclusive lock /proc/locks lists on the file, with its holder's process as this process's PID
// namespace numbers it; where /proc/locks shows none (a holder outside this namespace is left out
// of it), whether a shared lock would have to wait. A process may be recognised by a lock it is known
// to hold (the agent's lock in its data folder) where its executable is out of sight.
//
// The file is opened read-only, without following a link and without waiting, and only a regular
// file counts. Stateless; any thread.
#include <sys/types.h>

#include <QString>

namespace orv {

struct LockHolder {
    bool held = false;
    // The holder as this process sees it; 0 when it lies outside this process's PID namespace (or
    // the lock is not held).
    pid_t pid = 0;

    static LockHolder of(const QString& path);
};

}  // namespace orv
