#pragma once
// A file-access sandbox for a child process, over the kernel's Landlock: once applied in the child
// (after fork, before exec), the process and everything it starts can open files and list folders
// only beneath the readable paths, and create, change, rename or remove files only beneath the
// writable ones. A writable path is not readable through that rule alone: reading wants a readable
// rule too. Where the kernel has the scope (Landlock 6 and later), it cannot connect to abstract Unix
// sockets made outside the sandbox either (a session bus or a desktop service listening there).
// Executing and the network are left as they are.
//
// The rules are built in the parent (opening the paths, making the ruleset), so that the child only
// has two system calls to make, both safe between fork and exec. A kernel without Landlock makes
// make() answer nothing, logged once per process; the caller then runs the child unconfined.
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

    // The kernel's Landlock ABI version, 0 when it has none (or it is turned off).
    static int abiVersion();

    // A sandbox that lets the child read beneath each path of `readable` and write beneath each path
    // of `writable` (a folder: everything under it; a file: that file). Paths that do not exist are
    // skipped. Empty `writable` leaves writing unrestricted. Nothing when the kernel has no Landlock
    // (logged once with `logPrefix`) or the rules cannot be made (logged).
    static std::shared_ptr<const LandlockSandbox> make(const QStringList& readable,
                                                       const QStringList& writable, const QString& logPrefix);

    // In the child between fork and exec: no new privileges, then the ruleset. Answers false when the
    // kernel refused; the caller then must not exec.
    bool applyInChild() const noexcept;

    const QStringList& readablePaths() const { return m_readable; }
    const QStringList& writablePaths() const { return m_writable; }

private:
    LandlockSandbox(int rulesetFd, QStringList readable, QStringList writable)
        : m_fd(rulesetFd), m_readable(std::move(readable)), m_writable(std::move(writable)) {}
    int m_fd;
    QStringList m_readable;
    QStringList m_writable;
};

}  // namespace orv
