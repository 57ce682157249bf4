#include "platform/SystemCallFilter.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/BoxKeeperCalls.h"

namespace orv {

namespace {

using Policy = SystemCallFilter::Policy;

// Calls of Linux 6.13 and 6.17 that libseccomp 2.5 does not know, with the same number on every
// architecture: extended attributes and a file's flags by path.
constexpr int kSetxattrat = 463;
constexpr int kRemovexattrat = 466;
constexpr int kFileSetattr = 469;

constexpr uint32_t kEveryBit = 0xffffffffu;

// A call the filter answers itself.
struct Refusal {
    int number;
    // The policy's part that refuses it; null: whatever the policy.
    bool Policy::*part;
    int error;
    // Refused only when the 32 bits the kernel reads of this argument, masked, are `value`.
    int argument = -1;
    uint32_t mask = 0;
    uint32_t value = 0;
};

// clang-format off
constexpr Refusal kRefusals[] = {
    // Its operations pass no filter.
    {SCMP_SYS(io_uring_setup), nullptr, ENOSYS},
    // Extended attributes by path and a file's flags by path, whose arguments are structures.
    {kSetxattrat,   &Policy::fileChanges, ENOSYS},
    {kRemovexattrat, &Policy::fileChanges, ENOSYS},
    {kFileSetattr,  &Policy::fileChanges, ENOSYS},
    // What every process of the user shares: kernel keyrings, System V IPC, POSIX message queues, and
    // fanotify's view of other processes' accesses.
    {SCMP_SYS(keyctl),          &Policy::processes, ENOSYS},
    {SCMP_SYS(add_key),         &Policy::processes, ENOSYS},
    {SCMP_SYS(request_key),     &Policy::processes, ENOSYS},
    {SCMP_SYS(shmget),          &Policy::processes, ENOSYS},
    {SCMP_SYS(shmat),           &Policy::processes, ENOSYS},
    {SCMP_SYS(shmctl),          &Policy::processes, ENOSYS},
    {SCMP_SYS(semget),          &Policy::processes, ENOSYS},
    {SCMP_SYS(semop),           &Policy::processes, ENOSYS},
    {SCMP_SYS(semtimedop),      &Policy::processes, ENOSYS},
    {SCMP_SYS(semctl),          &Policy::processes, ENOSYS},
    {SCMP_SYS(msgget),          &Policy::processes, ENOSYS},
    {SCMP_SYS(msgsnd),          &Policy::processes, ENOSYS},
    {SCMP_SYS(msgrcv),          &Policy::processes, ENOSYS},
    {SCMP_SYS(msgctl),          &Policy::processes, ENOSYS},
    {SCMP_SYS(mq_open),         &Policy::processes, ENOSYS},
    {SCMP_SYS(mq_unlink),       &Policy::processes, ENOSYS},
    {SCMP_SYS(mq_timedsend),    &Policy::processes, ENOSYS},
    {SCMP_SYS(mq_timedreceive), &Policy::processes, ENOSYS},
    {SCMP_SYS(mq_notify),       &Policy::processes, ENOSYS},
    {SCMP_SYS(mq_getsetattr),   &Policy::processes, ENOSYS},
    {SCMP_SYS(fanotify_init),   &Policy::processes, ENOSYS},
    // A descriptor's owner, which SIGIO and SIGURG go to.
    {SCMP_SYS(fcntl), &Policy::signals, EPERM, 1, kEveryBit, F_SETOWN},
    {SCMP_SYS(fcntl), &Policy::signals, EPERM, 1, kEveryBit, F_SETOWN_EX},
    {SCMP_SYS(ioctl), &Policy::signals, EPERM, 1, kEveryBit, FIOSETOWN},
    {SCMP_SYS(ioctl), &Policy::signals, EPERM, 1, kEveryBit, SIOCSPGRP},
    // SCTP, whose connections are made through its socket options.
    {SCMP_SYS(socket), &Policy::network, EPROTONOSUPPORT, 2, kEveryBit, IPPROTO_SCTP},
    // Truncating a file opened only to read, and openat2, whose flags lie in a structure.
    {SCMP_SYS(open),    &Policy::truncation, EACCES, 1, O_ACCMODE | O_TRUNC, O_RDONLY | O_TRUNC},
    {SCMP_SYS(openat),  &Policy::truncation, EACCES, 2, O_ACCMODE | O_TRUNC, O_RDONLY | O_TRUNC},
    {SCMP_SYS(openat2), &Policy::truncation, ENOSYS},
};
// clang-format on

struct Context {
    scmp_filter_ctx ctx = nullptr;
    ~Context() {
        if (ctx) seccomp_release(ctx);
    }
};

bool inForce(const Policy& policy, bool Policy::*part) {
    return part == nullptr || policy.*part;
}

}  // namespace

int SystemCallFilter::load(const Policy& policy) {
    Context filter;
    filter.ctx = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter.ctx) return -ENOMEM;
    scmp_filter_ctx ctx = filter.ctx;
    int failed = seccomp_attr_set(ctx, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS);
    // One masked comparison at most: a parameter the kernel reads as `int` or `unsigned int` is its low
    // 32 bits, which a 64-bit comparison (libseccomp's, whatever the datum's width) would miss when a
    // caller sets the upper ones.
    const auto rule = [&](uint32_t action, int call, int argument, uint32_t mask, uint32_t value) {
        if (failed != 0 || call < 0) return;
        const scmp_arg_cmp compared = SCMP_CMP64(unsigned(argument), SCMP_CMP_MASKED_EQ, mask, value);
        failed = seccomp_rule_add_array(ctx, action, call, argument < 0 ? 0 : 1, &compared);
    };
    for (const BoxKeeperCalls::Kept& kept : BoxKeeperCalls::table()) {
        if (!inForce(policy, kept.part)) continue;
        if (kept.pointerSet < 0) {
            rule(SCMP_ACT_NOTIFY, kept.number, kept.argument, kept.mask, kept.value);
        } else if (failed == 0 && kept.number >= 0) {
            // A pointer is read whole: all 64 bits.
            const scmp_arg_cmp set = SCMP_CMP64(unsigned(kept.pointerSet), SCMP_CMP_NE, 0);
            failed = seccomp_rule_add_array(ctx, SCMP_ACT_NOTIFY, kept.number, 1, &set);
        }
    }
    for (const Refusal& refusal : kRefusals)
        if (inForce(policy, refusal.part))
            rule(SCMP_ACT_ERRNO(uint32_t(refusal.error)), refusal.number, refusal.argument, refusal.mask,
                 refusal.value);
    if (failed != 0) return failed < 0 ? failed : -EINVAL;
    if (const int loaded = seccomp_load(ctx); loaded != 0) return loaded < 0 ? loaded : -EINVAL;
    const int descriptor = seccomp_notify_fd(ctx);
    return descriptor >= 0 ? descriptor : -EINVAL;
}

}  // namespace orv
