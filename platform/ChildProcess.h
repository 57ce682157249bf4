#pragma once
// A child process run by blocking code on a worker thread: the AI tools' one-shot runs, their status,
// sign-in and model-list exchanges, the login shell that looks a tool up. (The chat's long-lived tools
// are QProcess children of the main thread instead.)
//
// Every child gets a session and process group of its own, so a signal to the group also reaches
// what it started (an MCP server, a shell's children); SIGPIPE and the other signals start at their
// default; standard input is /dev/null unless a pipe or a terminal is asked for; no descriptor above 2
// survives the exec (this process's sockets and files stay its own) but the one a box keeps. A box, when
// given, is applied between fork and exec. The child is never searched for on PATH: the program is an
// absolute path.
//
// What the output and error pipes bring is bounded: past `outputLimitBytes` on either of them the
// group is killed and pump() answers outputLimit; the sinks never get more than the limit of a pipe.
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

#include "platform/ChildBox.h"
#include "platform/Error.h"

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
        std::shared_ptr<const ChildBox> box;
        // Per pipe; a terminal's output is read by the caller, who bounds it.
        qsizetype outputLimit = outputLimitBytes;
    };

    // The most a child may write on its output or its error pipe (far past any real answer of a tool).
    static constexpr qsizetype outputLimitBytes = qsizetype(16) * 1024 * 1024;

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
        outputLimit,  // a pipe brought more than the limit: the group was killed (see outputLimitHit())
    };
    // See the class comment. `deadlineMs` is a time of `clock` (default monotonicMs), negative for
    // none; `stop` is asked after every read.
    PumpEnd pump(const Sinks& sinks, qint64 deadlineMs, const std::function<bool()>& stop = {},
                 const std::function<qint64()>& clock = {});

    // Kills what is left of the group (SIGKILL) and reaps the child; the destructor does it too.
    void finish();

    // Which pipe passed the limit, if one did.
    enum class Pipe { none, output, error };
    Pipe outputLimitHit() const { return m_limitHit; }

    // Starts `program` (an absolute path, or a name looked up on PATH) with this process's environment
    // and standard streams, in a session of its own, not as our child (it is never waited for) and
    // without our descriptors above 2. False when it could not be started.
    static bool startDetached(const QString& program, const QStringList& arguments,
                              const QString& workingDirectory = {});

    // Between fork and exec (async-signal-safe): every descriptor above 2 is closed at the exec, so a
    // child gets none of this process's sockets, pipes or files. Descriptors the starter itself needs
    // until the exec (its report pipe) keep working until then.
    static void closeDescriptorsAtExec() noexcept;

    // Between fork and exec (async-signal-safe): applies `box` when there is one, marks every
    // descriptor above 2 to close at the exec but the one the box keeps. 0, or the errno of the
    // box's step that failed.
    static int enterBox(const ChildBox* box) noexcept;

    // The last line of what a program wrote that is not blank, trimmed, at most 300 characters: its
    // own words for why it failed.
    static QString lastLine(const QByteArray& bytes);

    // CLOCK_MONOTONIC in milliseconds: time the computer was awake.
    static qint64 monotonicMs();
    // CLOCK_BOOTTIME in milliseconds: time including sleep.
    static qint64 boottimeMs();

private:
    bool readAvailable(int& fd, const std::function<void(QByteArrayView)>& sink, Pipe pipe);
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
    qsizetype m_outputLimit = outputLimitBytes;
    qsizetype m_outputBytes = 0;
    qsizetype m_errorBytes = 0;
    Pipe m_limitHit = Pipe::none;
};

}  // namespace orv
