#pragma once
// What confines a child process between fork and exec: a Landlock sandbox (file rules, or its scopes
// alone around a program that makes its own namespaces). Immutable once made; applyInChild() is
// async-signal-safe.
#include <cerrno>
#include <memory>

#include "platform/LandlockSandbox.h"

namespace orv {

struct ChildBox {
    std::shared_ptr<const LandlockSandbox> landlock;

    // 0, or the errno of the step that failed (the caller then must not exec).
    int applyInChild() const noexcept {
        if (landlock && !landlock->applyInChild()) return errno != 0 ? errno : EPERM;
        return 0;
    }
};

}  // namespace orv
