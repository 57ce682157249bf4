#pragma once
// A sandbox for a child process over the kernel's Landlock, applied in the child after fork and
// before exec; the process and everything it starts keep it.
//
// Two forms:
//   make()        file rules: it can open files and list folders only beneath the readable paths,
//                 create, change, rename or remove files only beneath the writable ones (a writable
//                 path is not readable through that rule alone), and, when executable paths are
//                 given, execute files only beneath those (a program is also read, so it must be
//                 readable too). Where the kernel can (Landlock 9), it can connect to Unix sockets by
//                 path only at the connectable paths and to those it made itself. The network is
//                 left as it is.
//   makeScopes()  no file rules, only the scopes below: the form that can wrap a program that mounts
//                 (a process under file rules may not change its mounts).
// Both have the scopes where the kernel has them (Landlock 6): no connecting to abstract Unix sockets
// made outside the sandbox (a session bus, an X server, a desktop service listening there) and no
// signals to processes outside it.
//
// The rules are built in the parent (opening the paths, making the ruleset), so that the child only
// has two system calls to make, both safe between fork and exec. A kernel without Landlock makes make()
// answer nothing, logged once per process; one without scopes makes makeScopes() answer nothing, which
// only the caller can say the meaning of (what else keeps the child off abstract sockets). The caller
// then runs the child without it.
//
// Threads: make() on any thread; the object is immutable afterwards and applyInChild() is
// async-signal-safe.
#include <QString>
#include <QStringList>
#include <memory>

namespace orv {

class LandlockSandbox {
public:
    ~LandlockSandbox();
    LandlockSandbox(const LandlockSandbox&) = delete;
    LandlockSandbox& operator=(const LandlockSandbox&) = delete;

    // The kernel's Landlock ABI version, 0 when it has none (or it is turned off). ORVENNA_LANDLOCK_ABI
    // caps it (tests play the kernels users have: 0 none, 2 without scopes, 4, 6 with them).
    static constexpr const char* capVariable = "ORVENNA_LANDLOCK_ABI";
    static int abiVersion();
    // The first versions with the scopes and with rules for connecting to Unix sockets by path.
    static constexpr int scopesVersion = 6;
    static constexpr int unixSocketsVersion = 9;
    // The first version that handles truncating a file.
    static constexpr int truncateVersion = 3;

    // Each list holds folders (everything under them) and files (that file). Paths that do not exist
    // are skipped.
    struct Rules {
        QStringList readable;
        // Empty: writing is left unrestricted.
        QStringList writable;
        // Empty: executing is left unrestricted.
        QStringList executable;
        // Folders that get no execute right from an executable folder above them: that folder's rule
        // is made on the entries around them instead (links among those entries are left out: what
        // they lead to has a rule of its own or none). An executable path strictly beneath one of them
        // keeps its rule; one that is such a folder itself gets none.
        QStringList withheldFromExecuting;
        QStringList connectable;
    };
    // Nothing when the kernel has no Landlock (logged once with `logPrefix`) or the rules cannot be
    // made (logged).
    static std::shared_ptr<const LandlockSandbox> make(const Rules& rules, const QString& logPrefix);
    // The scopes alone; nothing on a kernel before Landlock 6. `logPrefix` names the caller if the
    // ruleset can't be made.
    static std::shared_ptr<const LandlockSandbox> makeScopes(const QString& logPrefix);

    // In the child between fork and exec: no new privileges, then the ruleset. Answers false when the
    // kernel refused; the caller then must not exec.
    bool applyInChild() const noexcept;
    // The same with the ruleset `descriptor` (one a process inherited: descriptor()).
    static bool restrictSelf(int descriptor) noexcept;
    // The ruleset, valid while the object lives.
    int descriptor() const { return m_fd; }

    const QStringList& readablePaths() const { return m_readable; }
    const QStringList& writablePaths() const { return m_writable; }
    const QStringList& executablePaths() const { return m_executable; }
    const QStringList& connectablePaths() const { return m_connectable; }
    bool hasScopes() const { return m_scoped; }

private:
    LandlockSandbox(int rulesetFd, bool scoped) : m_fd(rulesetFd), m_scoped(scoped) {}
    int m_fd;
    bool m_scoped;
    QStringList m_readable;
    QStringList m_writable;
    QStringList m_executable;
    QStringList m_connectable;
};

}  // namespace orv
