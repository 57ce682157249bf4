#pragma once
// A file-read sandbox for a child process, over the kernel's Landlock: once applied in the child
// (after fork, before exec), the process and everything it starts can open files and list folders
// only beneath the paths given here. Writing, executing and the network are left as they are.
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

class FileReadSandbox {
public:
    ~FileReadSandbox();
    FileReadSandbox(const FileReadSandbox&) = delete;
    FileReadSandbox& operator=(const FileReadSandbox&) = delete;

    // The kernel's Landlock ABI version, 0 when it has none (or it is turned off).
    static int abiVersion();

    // A sandbox that lets the child read beneath each path of `readable` (a folder: everything under
    // it; a file: that file). Paths that do not exist are skipped. Nothing when the kernel has no
    // Landlock (logged once with `logPrefix`) or the rules cannot be made (logged).
    static std::shared_ptr<const FileReadSandbox> make(const QStringList& readable, const QString& logPrefix);

    // In the child between fork and exec: no new privileges, then the ruleset. Answers false when the
    // kernel refused; the caller then must not exec.
    bool applyInChild() const noexcept;

    const QStringList& readablePaths() const { return m_paths; }

private:
    FileReadSandbox(int rulesetFd, QStringList paths) : m_fd(rulesetFd), m_paths(std::move(paths)) {}
    int m_fd;
    QStringList m_paths;
};

}  // namespace orv
