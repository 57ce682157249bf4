#include "platform/SystemCallFilter.h"

#include <fcntl.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>
#include <memory>

namespace orv {

namespace {

// fchmodat2 (Linux 6.6) has the same number on every architecture; libseccomp 2.5 does not know it.
constexpr int kFchmodat2 = 452;

struct Context {
    scmp_filter_ctx ctx = nullptr;
    ~Context() {
        if (ctx) seccomp_release(ctx);
    }
};

int syscallNumber(const char* name, int fallback) {
    const int number = seccomp_syscall_resolve_name(name);
    return number == __NR_SCMP_ERROR ? fallback : number;
}

}  // namespace

int SystemCallFilter::load(const Policy& policy) {
    Context filter;
    filter.ctx = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter.ctx) return -ENOMEM;
    scmp_filter_ctx ctx = filter.ctx;
    int failed = seccomp_attr_set(ctx, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS);
    const auto rule = [&](uint32_t action, int call, std::initializer_list<scmp_arg_cmp> arguments = {}) {
        if (failed != 0 || call < 0) return;
        failed = seccomp_rule_add_array(ctx, action, call, unsigned(arguments.size()), arguments.begin());
    };
    for (const int call :
         {SCMP_SYS(chmod), SCMP_SYS(fchmod), SCMP_SYS(fchmodat), syscallNumber("fchmodat2", kFchmodat2),
          SCMP_SYS(chown), SCMP_SYS(fchown), SCMP_SYS(lchown), SCMP_SYS(fchownat), SCMP_SYS(utime),
          SCMP_SYS(utimes), SCMP_SYS(futimesat), SCMP_SYS(utimensat)})
        rule(SCMP_ACT_NOTIFY, call);
    if (policy.unixSockets) {
        rule(SCMP_ACT_NOTIFY, SCMP_SYS(socket), {SCMP_A0(SCMP_CMP_EQ, AF_UNIX)});
        rule(SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(io_uring_setup));
    }
    if (policy.signals) {
        for (const int call : {SCMP_SYS(kill), SCMP_SYS(tkill), SCMP_SYS(tgkill), SCMP_SYS(rt_sigqueueinfo),
                               SCMP_SYS(rt_tgsigqueueinfo), SCMP_SYS(pidfd_send_signal)})
            rule(SCMP_ACT_NOTIFY, call);
        for (const int command : {F_SETOWN, F_SETOWN_EX})
            rule(SCMP_ACT_ERRNO(EPERM), SCMP_SYS(fcntl), {SCMP_A1(SCMP_CMP_EQ, scmp_datum_t(command))});
        for (const unsigned long request : {FIOSETOWN, SIOCSPGRP})
            rule(SCMP_ACT_ERRNO(EPERM), SCMP_SYS(ioctl), {SCMP_A1(SCMP_CMP_EQ, scmp_datum_t(request))});
    }
    if (policy.truncation) {
        rule(SCMP_ACT_NOTIFY, SCMP_SYS(truncate));
        const scmp_datum_t mask = O_ACCMODE | O_TRUNC;
        rule(SCMP_ACT_ERRNO(EACCES), SCMP_SYS(open), {SCMP_A1(SCMP_CMP_MASKED_EQ, mask, O_RDONLY | O_TRUNC)});
        rule(SCMP_ACT_ERRNO(EACCES), SCMP_SYS(openat),
             {SCMP_A2(SCMP_CMP_MASKED_EQ, mask, O_RDONLY | O_TRUNC)});
        rule(SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(openat2));
    }
    if (policy.lockFolders) {
        for (const int call : {SCMP_SYS(mkdir), SCMP_SYS(mkdirat), SCMP_SYS(rmdir)})
            rule(SCMP_ACT_NOTIFY, call);
        rule(SCMP_ACT_NOTIFY, SCMP_SYS(unlinkat), {SCMP_A2(SCMP_CMP_MASKED_EQ, AT_REMOVEDIR, AT_REMOVEDIR)});
    }
    if (failed != 0) return failed < 0 ? failed : -EINVAL;
    if (const int loaded = seccomp_load(ctx); loaded != 0) return loaded < 0 ? loaded : -EINVAL;
    const int descriptor = seccomp_notify_fd(ctx);
    return descriptor >= 0 ? descriptor : -EINVAL;
}

}  // namespace orv
