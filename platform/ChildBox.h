#pragma once
// What confines a child process between fork and exec: its own mount namespace (read-only and hidden
// paths) and a Landlock sandbox (which paths it may read and write). Either may be missing where the
// kernel lacks it. Immutable once made; applyInChild() is async-signal-safe.
#include <unistd.h>

#include <QByteArray>
#include <cerrno>
#include <memory>

#include "platform/LandlockSandbox.h"
#include "platform/MountNamespaceBox.h"

namespace orv {

struct ChildBox {
    std::shared_ptr<const MountNamespaceBox> mounts;
    std::shared_ptr<const LandlockSandbox> landlock;
    // The child's working folder (encoded), entered again once the mounts are made: a working folder
    // entered before them still leads to what lay beneath (a read-only folder's writable original).
    QByteArray workingDirectory;

    // The mounts first: once Landlock applies, no mount can be made. 0, or the errno of the step that
    // failed (the caller then must not exec).
    int applyInChild() const noexcept {
        if (mounts) {
            if (const int error = mounts->applyInChild(); error != 0) return error;
            if (!workingDirectory.isEmpty() && ::chdir(workingDirectory.constData()) != 0) return errno;
        }
        if (landlock && !landlock->applyInChild()) return errno != 0 ? errno : EPERM;
        return 0;
    }
};

}  // namespace orv
