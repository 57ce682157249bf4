#pragma once
// What confines a child process between fork and exec: a session keyring of its own, a network of its
// own to join (BoxNetwork), a Landlock sandbox (file rules, or its scopes alone around a program that
// makes its own namespaces), and the descriptors above 2 that the program making the box keeps across
// exec (bwrap's info pipe, BubblewrapInfo; the pipe its --block-fd waits on until the box's network is
// up). Immutable once made; its calls in the child are
// async-signal-safe.
#include <fcntl.h>
#include <linux/keyctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/BoxNetwork.h"
#include "platform/LandlockSandbox.h"

namespace orv {

struct ChildBox {
    std::shared_ptr<const LandlockSandbox> landlock;
    int keptDescriptor = -1;
    std::shared_ptr<const BoxNetwork> network;
    int blockDescriptor = -1;

    // 0, or the errno of the step that failed (the caller then must not exec).
    int applyInChild() const noexcept {
        // The session keyring it would inherit holds the keys of the user's login session, which a user
        // namespace does not hide. (A kernel without keyrings has none to leave.)
        if (::syscall(SYS_keyctl, KEYCTL_JOIN_SESSION_KEYRING, nullptr) < 0 && errno != ENOSYS) return errno;
        if (network)
            if (const int error = network->joinInChild(); error != 0) return error;
        if (landlock && !landlock->applyInChild()) return errno != 0 ? errno : EPERM;
        return 0;
    }
    // After every descriptor above 2 was marked to close at exec (ChildProcess::closeDescriptorsAtExec).
    void keepDescriptorInChild() const noexcept {
        if (keptDescriptor >= 0) ::fcntl(keptDescriptor, F_SETFD, 0);
        if (blockDescriptor >= 0) ::fcntl(blockDescriptor, F_SETFD, 0);
    }
};

}  // namespace orv
