#pragma once
// A child process run by blocking code on a worker thread: the AI tools' one-shot runs, their status,
// sign-in and model-list exchanges, the login shell that looks a tool up. (The chat's long-lived tools
// are QProcess children of the main thread instead.)
//
// Every child gets a session and process group of its own, so a signal to the group also reaches
// what it started (an MCP server, a shell's children); SIGPIPE and the other signals start at their
// default; standard input is /dev/null unless a pipe or a terminal is asked for. A file-read sandbox,
// when given, is applied between fork and exec. The child is never searched for on PATH: the
// program is an absolute path.
//
// pump() moves queued input to the child and hands what its output and error pipes bring to the
// sinks, on the calling thread, until the caller's condition, the end of the output, the child's exit
// (what is readable then is still read: a grandchild that keeps a pipe open cannot hold it up) or a
// deadline. Output is never left unread in a pipe while the child runs, so it never blocks on a full
// pipe.
//
// One thread uses an object at a time. The destructor kills what is left of the group (the child, or
// what it left running) and reaps the child, so nothing it started outlives the object.
#include <sys/types.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/Error.h"
#include "platform/FileReadSandbox.h"

namespace orv {

// The child could not be started: fork, a pipe, the working folder, the sandbox or exec failed.
// description() is the system's text for the cause ("No such file or directory").
class ChildProcessError : public Error {
public:
    explicit ChildProcessError(int errorNumber);
    int errorNumber() const { return m_errno; }

private:
    int m_errno;
};

class ChildProcess {
public:
    enum class Stream {
        pipe,      // a pipe to this process
        null,      // /dev/null
        toOutput,  // standard error only: into the output pipe (one stream for both)
    };

    struct Options {
        QString program;  // absolute path
        QStringList arguments;
        QProcessEnvironment environment;  // exactly this environment
        QString workingDirectory;         // empty: this process's
        Stream input = Stream::null;
        Stream output = Stream::pipe;
        Stream error = Stream::pipe;
        // A pseudo-terminal's slave side: input, output and error all on it, and it becomes the
        // child's controlling terminal. Overrides the three streams; the caller keeps the master.
        int terminal = -1;
        std::shared_ptr<const FileReadSandbox> sandbox;
    };

    // Starts the child. Throws ChildProcessError.
    explicit ChildProcess(const Options& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }

    // Sends `signal` to the child's process group (a group that is gone is ignored).
    void signalGroup(int signal);
    // Whether the child has exited, without waiting. An exited child is left unreaped until the
    // object ends, so that its process group id stays ours for signalGroup().
    bool checkExited();
    // Waits up to `milliseconds` (negative: without limit) for the child to exit.
    bool waitForExit(int milliseconds);
    bool hasExited() const { return m_exited; }
    // The exit code, or 128 + the signal that ended it; -1 while it runs.
    int exitStatus() const { return m_status; }

    // Bytes to write to the input pipe during the next pumps; with `closeWhenWritten` the pipe is
    // closed once they are all written (at once when there are none). A child that closed its input
    // makes the rest be dropped.
    void queueInput(const QByteArray& bytes, bool closeWhenWritten);
    void closeInput();

    struct Sinks {
        std::function<void(QByteArrayView)> output;
        std::function<void(QByteArrayView)> error;
    };
    enum class PumpEnd {
        stopped,      // `stop` answered true
        outputEnded,  // both the output and the error pipe reached their end (or there are none)
        exited,       // the child exited (and was reaped); what was readable then has been read
        deadline,     // `deadlineMs` passed
    };
    // See the class comment. `deadlineMs` is a time of `clock` (default monotonicMs), negative for
    // none; `stop` is asked after every read.
    PumpEnd pump(const Sinks& sinks, qint64 deadlineMs, const std::function<bool()>& stop = {},
                 const std::function<qint64()>& clock = {});

    // Kills what is left of the group (SIGKILL) and reaps the child; the destructor does it too.
    void finish();

    // CLOCK_MONOTONIC in milliseconds: time the computer was awake.
    static qint64 monotonicMs();
    // CLOCK_BOOTTIME in milliseconds: time including sleep.
    static qint64 boottimeMs();

private:
    bool readAvailable(int& fd, const std::function<void(QByteArrayView)>& sink, bool* ended);
    void writePending();

    pid_t m_pid = -1;
    int m_exitFd = -1;  // pidfd, or -1 when the kernel has none
    int m_in = -1;
    int m_out = -1;
    int m_err = -1;
    bool m_exited = false;
    bool m_reaped = false;
    int m_status = -1;
    QByteArray m_pendingInput;
    bool m_closeInputWhenWritten = false;
};

}  // namespace orv
