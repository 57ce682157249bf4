#pragma once
// A Debian 12 guest for the tests that need Debian's own kernel rather than this machine's: the kernel
// of Debian's package and busybox-static, unpacked by scripts/setup into ORVENNA_BOX_KERNEL_DIR (default
// /var/cache/orvenna-box-kernel), booted under qemu (KVM where it boots a guest, else TCG) with this
// machine's root shared read-only beneath a writable layer in memory. A small first stage loads the
// kernel's modules for the shares and the box (virtio, 9p, overlay, tun), makes fresh /proc, /sys, /dev,
// /tmp and /run, and hands over to orv-guest-init (GuestInit.cpp), which runs one program of this
// machine's root as a user who is not root, with its home outside /tmp, and powers off.
//
// A boot that shows nothing of the program within its time limit is tried once more (about one boot in
// fourteen hangs silently under TCG); the program's run has a time limit of its own. What the guest
// printed is kept bounded, its last 64 KiB.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvtest {

class DebianGuest {
public:
    // In the guest: the folder whose files come back, the user's.
    static constexpr const char* outFolder = "/run/orv-guest/out";

    // Empty where a guest can boot here and run `program`; else why not, and what would install it.
    static QString unavailable(const QString& program);
    // The unpacked kernel's release ("6.1.0-59-amd64").
    static QString release();

    struct Run {
        QStringList command;         // a program of this machine's root, and its arguments
        QStringList environment;     // "NAME=value": all it gets besides HOME, USER, LOGNAME, PATH and LANG
        bool userNamespaces = true;  // else the kernel refuses them: user.max_user_namespaces=0
    };
    struct Outcome {
        std::optional<int> exitCode;      // the program's (128 + a signal's); none where it gave none
        QString error;                    // why there is no exit code
        QByteArray console;               // the last 64 KiB of what the guest and qemu printed
        QMap<QString, QByteArray> files;  // what the program left in outFolder, by name
        QString accelerator;              // "kvm" or "tcg"
        int boots = 0;                    // the boots tried (KVM's that showed nothing included)
        double bootSeconds = 0;           // qemu's start to the program's, of the boot that ran it
        double runSeconds = 0;            // the program's start to the guest's power-off
    };
    // Blocks until the guest is off, at most the time limits allow.
    static Outcome run(const Run& run);
};

}  // namespace orvtest
