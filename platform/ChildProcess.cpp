/*
 * Starts a child in a session of its own with fork and exec, exchanges bytes with it through poll,
 * and ends it by killing its process group. The constructor waits on a close-on-exec report pipe,
 * which ends at the exec or brings the errno to throw. After that pump() joins the rest: it writes
 * queued input, looks for an exit and passes what it reads to the sinks, over non-blocking pipes
 * so that poll is where it waits. An exit is noticed without reaping, which keeps the group id
 * valid until finish() kills the group and reaps the child.
 */
#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace orv {

namespace {

// Also the size of readAvailable()'s stack buffer, and so the most a sink is given in one call.
constexpr qsizetype kChunkBytes = 64 * 1024;

// A descriptor that polls readable when the process exits. With -1 the waits fall back to looking
// at intervals.
int openPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        ::fcntl(int(fd), F_SETFD, FD_CLOEXEC);
        return int(fd);
    }
#endif
    return -1;
}

// Setting -1 makes a second close harmless; elsewhere -1 stands for "not open".
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Adds the flag to those already set. The two ends of a pipe have flags of their own, so the
// child's end stays blocking.
void setNonBlocking(int fd) {
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Whole milliseconds, the rest cut off: 2 s and 345678901 ns give 2345.
qint64 clockMs(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Writes all of `bytes` to `fd` in the child (async-signal-safe).
void writeAll(int fd, const void* bytes, size_t size) {
    const char* p = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        size -= size_t(n);
    }
}

// _exit rather than exit: the exit handlers and unwritten stdio buffers copied by fork belong to
// the parent and must not run or be flushed here.
[[noreturn]] void failInChild(int reportFd, int error) {
    writeAll(reportFd, &error, sizeof error);
    ::_exit(127);
}

// Signals at their defaults and none blocked, as a freshly started program expects (async-signal-safe).
void resetSignals() {
    // A signal mask survives exec, so one blocked in the starting thread would stay blocked in the
    // new program.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    // Ignored signals stay ignored across exec, so they need an explicit default. SIGKILL and
    // SIGSTOP cannot be changed.
    for (int signal = 1; signal < NSIG; ++signal)
        if (signal != SIGKILL && signal != SIGSTOP) ::sigaction(signal, &standard, nullptr);
}

// The kernel's record of one folder entry, as getdents64 gives it.
struct DirectoryEntry64 {
    // Order and types must match the kernel's layout: the name starts at byte 19 (8 + 8 + 2 + 1)
    // and runs on past its one declared byte to a NUL.
    ino64_t inode;
    off64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

}  // namespace

ChildProcessError::ChildProcessError(int errorNumber)
    : Error(QString::fromLocal8Bit(std::strerror(errorNumber))), m_errno(errorNumber) {}

ChildProcess::ChildProcess(const Options& options) {
    // Everything the child needs is built before fork: between fork and exec only async-signal-safe
    // calls are made.
    const QByteArray program = QFile::encodeName(options.program);
    // Owns the bytes argv points to, so it has to live unchanged until the exec. The program's
    // path comes first, as argv[0].
    std::vector<QByteArray> argumentBytes{program};
    for (const QString& argument : options.arguments) argumentBytes.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& bytes : argumentBytes) argv.push_back(bytes.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> environmentBytes;
    for (const QString& entry : options.environment.toStringList())
        environmentBytes.push_back(entry.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& bytes : environmentBytes) envp.push_back(bytes.data());
    envp.push_back(nullptr);
    const QByteArray workingDirectory = QFile::encodeName(options.workingDirectory);
    const bool terminal = options.terminal >= 0;

    // -1 marks a pipe that was not made, so closeAll() can run at any stage, after only some of
    // them exist.
    int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1}, report[2] = {-1, -1};
    const auto closeAll = [&] {
        for (int* pipe : {inPipe, outPipe, errPipe, report})
            for (int i = 0; i < 2; ++i) closeFd(pipe[i]);
    };
    const auto makePipe = [&](int* fds) {
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            // Saved first, because the closes that follow may change errno.
            const int error = errno;
            closeAll();
            throw ChildProcessError(error);
        }
    };
    if (!terminal && options.input == Stream::pipe) makePipe(inPipe);
    if (!terminal && options.output == Stream::pipe) makePipe(outPipe);
    if (!terminal && options.error == Stream::pipe) makePipe(errPipe);
    makePipe(report);

    const pid_t pid = ::fork();
    if (pid < 0) {
        const int error = errno;
        closeAll();
        throw ChildProcessError(error);
    }
    // The new session makes the child leader of a group whose id is its own pid, which is what
    // allows kill(-m_pid) later. Only a session leader can take a controlling terminal, so this
    // precedes TIOCSCTTY.
    if (pid == 0) {
        ::setsid();
        resetSignals();
        if (terminal) {
            ::ioctl(options.terminal, TIOCSCTTY, 0);
            for (int fd = 0; fd < 3; ++fd)
                if (::dup2(options.terminal, fd) < 0) failInChild(report[1], errno);
        } else {
            const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
            if (null < 0) failInChild(report[1], errno);
            const int in = options.input == Stream::pipe ? inPipe[0] : null;
            const int out = options.output == Stream::pipe ? outPipe[1] : null;
            int err = null;
            if (options.error == Stream::pipe) err = errPipe[1];
            if (options.error == Stream::toOutput) err = out;
            // The copies made by dup2 do not carry close-on-exec, so 0, 1 and 2 survive the exec
            // while the descriptors they were copied from close.
            if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) failInChild(report[1], errno);
        }
        if (!workingDirectory.isEmpty() && ::chdir(workingDirectory.constData()) != 0)
            failInChild(report[1], errno);
        // Last before the exec, as the box also binds whatever this process does after it: the
        // streams and the working folder are already in place.
        if (const int error = enterBox(options.box.get()); error != 0) failInChild(report[1], error);
        ::execve(program.constData(), argv.data(), envp.data());
        // Reached only when execve failed; on success it does not return.
        failInChild(report[1], errno);
    }

    m_pid = pid;
    m_outputLimit = options.outputLimit;
    closeFd(inPipe[0]);
    closeFd(outPipe[1]);
    closeFd(errPipe[1]);
    // With this copy left open, the read below would not see the end of the pipe after a
    // successful exec.
    closeFd(report[1]);
    // The report pipe closes at exec (success) or carries the errno of the step that failed.
    int childError = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    closeFd(report[0]);
    if (got == ssize_t(sizeof childError)) {
        // Reaped here because a constructor that throws gets no destructor call, so finish() would
        // not run for this child.
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        closeFd(inPipe[1]);
        closeFd(outPipe[0]);
        closeFd(errPipe[0]);
        m_pid = -1;
        throw ChildProcessError(childError);
    }
    m_in = inPipe[1];
    m_out = outPipe[0];
    m_err = errPipe[0];
    setNonBlocking(m_in);
    setNonBlocking(m_out);
    setNonBlocking(m_err);
    // The child is not reaped yet, so even if it has already ended, its pid cannot have passed to
    // another process.
    m_exitFd = openPidfd(pid);
}

ChildProcess::~ChildProcess() {
    finish();
    closeFd(m_in);
    closeFd(m_out);
    closeFd(m_err);
    closeFd(m_exitFd);
}

void ChildProcess::finish() {
    // Makes repeated calls harmless: the destructor calls this even when the caller already has.
    if (m_pid <= 0 || m_reaped) return;
    // While the child is unreaped (running or a zombie) its process group id cannot be taken by anyone.
    ::kill(-m_pid, SIGKILL);
    int status = 0;
    pid_t done;
    do {
        done = ::waitpid(m_pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    m_reaped = true;
    // A status checkExited() already recorded is kept. Otherwise it is taken from here: a child
    // killed by SIGKILL (9) gives 137.
    if (!m_exited && done == m_pid) {
        m_exited = true;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
}

void ChildProcess::signalGroup(int signal) {
    // After the reaping the id may belong to a stranger's group, so nothing is sent.
    if (m_pid > 0 && !m_reaped) ::kill(-m_pid, signal);
}

bool ChildProcess::checkExited() {
    if (m_exited) return true;
    if (m_pid <= 0) return false;
    siginfo_t info{};
    // WNOWAIT leaves the child a zombie for finish() to reap. When it is still running, WNOHANG
    // also returns 0 but leaves si_pid at 0, hence the comparison.
    if (::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != m_pid)
        return false;
    m_exited = true;
    // si_status holds the exit code or the signal, depending on si_code: exit(3) gives 3, SIGTERM
    // (15) gives 143.
    m_status = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
    return true;
}

bool ChildProcess::waitForExit(int milliseconds) {
    if (checkExited()) return true;
    const qint64 deadline = milliseconds < 0 ? -1 : monotonicMs() + milliseconds;
    while (!checkExited()) {
        const qint64 left = deadline < 0 ? -1 : deadline - monotonicMs();
        // With 0 milliseconds this answers at once, after the exit has been looked for.
        if (deadline >= 0 && left <= 0) return false;
        if (m_exitFd >= 0) {
            pollfd fd{m_exitFd, POLLIN, 0};
            ::poll(&fd, 1, left < 0 ? -1 : int(left));
        } else {
            // Without a pidfd the exit is looked for every 10 ms, so the wait may overrun its
            // limit by about one nap.
            const timespec nap{0, 10 * 1000 * 1000};
            ::nanosleep(&nap, nullptr);
        }
    }
    return true;
}

void ChildProcess::queueInput(const QByteArray& bytes, bool closeWhenWritten) {
    m_pendingInput += bytes;
    // Once asked for, the closing stays asked for: a later call with false does not take it back.
    m_closeInputWhenWritten = m_closeInputWhenWritten || closeWhenWritten;
    writePending();
}

// Drops what is still queued, so pump() has no reason left to watch the pipe.
void ChildProcess::closeInput() {
    m_pendingInput.clear();
    closeFd(m_in);
}

void ChildProcess::writePending() {
    while (m_in >= 0 && !m_pendingInput.isEmpty()) {
        const ssize_t n = ::write(m_in, m_pendingInput.constData(), size_t(m_pendingInput.size()));
        if (n > 0) {
            // A pipe may take only part: of 70000 bytes with room for 65536, 4464 stay queued for
            // the next round.
            m_pendingInput.remove(0, n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            // The pipe is full. pump() waits for POLLOUT while input is queued and then calls this
            // again.
            return;
        } else {
            // The child closed its input (EPIPE): the rest has nowhere to go.
            closeInput();
            return;
        }
    }
    if (m_in >= 0 && m_pendingInput.isEmpty() && m_closeInputWhenWritten) closeFd(m_in);
}

// Reads at most one chunk and answers true if it got one, so that pump() can ask `stop` between
// chunks and both pipes get their turn. False means nothing now, the end of the stream (fd becomes
// -1) or the limit.
bool ChildProcess::readAvailable(int& fd, const std::function<void(QByteArrayView)>& sink, Pipe pipe) {
    if (fd < 0 || m_limitHit != Pipe::none) return false;
    qsizetype& count = pipe == Pipe::output ? m_outputBytes : m_errorBytes;
    char buffer[kChunkBytes];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            // With a limit of 100, 90 bytes counted and 30 read, the sink gets 10 and the group is
            // killed. Exactly 100 bytes are still allowed; the next byte passes the limit.
            const qsizetype kept = std::min<qsizetype>(n, m_outputLimit - count);
            count += kept;
            if (sink && kept > 0) sink(QByteArrayView(buffer, kept));
            if (kept < n) {
                // Whatever it is doing, it is not answering: stop it before it costs more memory.
                m_limitHit = pipe;
                signalGroup(SIGKILL);
                return false;
            }
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return false;
        // End of the stream (a terminal's master answers EIO once the other side is closed).
        closeFd(fd);
        return false;
    }
}

ChildProcess::PumpEnd ChildProcess::pump(const Sinks& sinks, qint64 deadlineMs,
                                         const std::function<bool()>& stop,
                                         const std::function<qint64()>& clock) {
    const auto now = [&clock] { return clock ? clock() : monotonicMs(); };
    const auto stopped = [&stop] { return stop && stop(); };
    for (;;) {
        writePending();
        if (m_limitHit != Pipe::none) return PumpEnd::outputLimit;
        // Also true from the start for a child on a terminal, which has no pipes here.
        if (m_out < 0 && m_err < 0) return PumpEnd::outputEnded;
        // Looked at before the deadline, so a child that has exited is reported as such even when
        // the time is up too.
        if (checkExited()) {
            // The child's own output is all in the pipes now; read it and stop there.
            bool more = true;
            while (more) {
                more = readAvailable(m_out, sinks.output, Pipe::output);
                // The read stands before `||` so that the error pipe is read even when the output
                // pipe had something.
                more = readAvailable(m_err, sinks.error, Pipe::error) || more;
                if (m_limitHit != Pipe::none) return PumpEnd::outputLimit;
                if (stopped()) return PumpEnd::stopped;
            }
            return PumpEnd::exited;
        }
        qint64 timeout = -1;
        if (deadlineMs >= 0) {
            timeout = deadlineMs - now();
            if (timeout <= 0) return PumpEnd::deadline;
        }
        // Without a pidfd the exit is looked for every 50 ms.
        if (m_exitFd < 0 && (timeout < 0 || timeout > 50)) timeout = 50;
        // Room for the most that can be watched: output, error, pidfd and input.
        pollfd fds[4];
        nfds_t count = 0;
        const auto watch = [&](int fd, short events) {
            if (fd >= 0) fds[count++] = pollfd{fd, events, 0};
        };
        watch(m_out, POLLIN);
        watch(m_err, POLLIN);
        watch(m_exitFd, POLLIN);
        if (!m_pendingInput.isEmpty()) watch(m_in, POLLOUT);
        // The cap keeps the value within an int; a wait cut short by it only goes round the loop
        // again. A timeout of -1 passes through and waits without limit.
        const int ready = ::poll(fds, count, int(std::min<qint64>(timeout, 1 << 30)));
        if (ready < 0 && errno != EINTR) return PumpEnd::deadline;
        // Timed out or interrupted by a signal: the top of the loop decides again what to do.
        if (ready <= 0) continue;
        // Readiness of the input pipe or the pidfd needs no branch here: writePending() and
        // checkExited() see to them at the top of the loop. A hang-up also sets revents, and the
        // read then finds the end and closes the descriptor.
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == m_out)
                readAvailable(m_out, sinks.output, Pipe::output);
            else if (fds[i].fd == m_err)
                readAvailable(m_err, sinks.error, Pipe::error);
            if (m_limitHit != Pipe::none) return PumpEnd::outputLimit;
            if (stopped()) return PumpEnd::stopped;
        }
    }
}

void ChildProcess::closeDescriptorsAtExec() noexcept {
    // Marked rather than closed: the starter's report pipe must work until the exec itself.
    if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
    // Kernels before 5.11: each descriptor /proc lists.
    const int folder = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        alignas(DirectoryEntry64) char buffer[4096];
        for (;;) {
            const long got = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
            if (got <= 0) break;
            for (long at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const DirectoryEntry64*>(buffer + at);
                // Entries are packed with differing lengths, so each one tells where the next
                // begins.
                at += entry->length;
                int fd = 0;
                bool number = entry->name[0] != '\0';
                for (const char* c = entry->name; *c && number; ++c) {
                    // Names such as "." and ".." are no numbers. The bound keeps the next step
                    // within an int: at most 67108863 * 10 + 9 = 671088639.
                    number = *c >= '0' && *c <= '9' && fd < (1 << 26);
                    fd = fd * 10 + (*c - '0');
                }
                if (number && fd > 2 && fd != folder) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            }
        }
        ::close(folder);
        return;
    }
    // Without /proc: every descriptor the limit allows.
    rlimit limit{};
    // Bounded so that a huge limit does not cost as many calls: at most 1048576 descriptors, or
    // 65536 when the limit is unknown or infinite.
    const rlim_t last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                            ? std::min<rlim_t>(limit.rlim_cur, 1 << 20)
                            : 1 << 16;
    for (rlim_t fd = 3; fd < last; ++fd) ::fcntl(int(fd), F_SETFD, FD_CLOEXEC);
}

int ChildProcess::enterBox(const ChildBox* box) noexcept {
    if (box)
        if (const int error = box->applyInChild(); error != 0) return error;
    closeDescriptorsAtExec();
    // Has to follow the marking, which covers every descriptor above 2; done earlier, the kept
    // ones would be marked again and close at the exec.
    if (box) box->keepDescriptorInChild();
    return 0;
}

bool ChildProcess::startDetached(const QString& program, const QStringList& arguments,
                                 const QString& workingDirectory) {
    const QString path = program.startsWith(u'/') ? program : QStandardPaths::findExecutable(program);
    if (path.isEmpty()) return false;
    const QByteArray executable = QFile::encodeName(path);
    // argv[0] is the name as the caller gave it, while the exec uses the path found for it.
    std::vector<QByteArray> argumentBytes{QFile::encodeName(program)};
    for (const QString& argument : arguments) argumentBytes.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& bytes : argumentBytes) argv.push_back(bytes.data());
    argv.push_back(nullptr);
    const QByteArray folder = QFile::encodeName(workingDirectory);
    int report[2] = {-1, -1};
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The middle child ends at once, so the program is not ours to reap.
        ::setsid();
        const pid_t grandchild = ::fork();
        // Tells the parent through the exit status whether the second fork worked. The program
        // itself is no session leader, so opening a terminal does not make it its controlling one.
        if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
        resetSignals();
        if (!folder.isEmpty() && ::chdir(folder.constData()) != 0) failInChild(report[1], errno);
        closeDescriptorsAtExec();
        ::execve(executable.constData(), argv.data(), environ);
        failInChild(report[1], errno);
    }
    closeFd(report[1]);
    if (pid < 0) {
        closeFd(report[0]);
        return false;
    }
    int status = 0;
    // Waits for the middle child only, which ends right after its fork, so this is short however
    // long the program runs.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    int childError = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    closeFd(report[0]);
    // Started only if the second fork worked and the report pipe ended without an errno; a failed
    // chdir or exec brings bytes, so got is above 0.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}

QString ChildProcess::lastLine(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QStringList lines = QString(decoder.decode(bytes)).split(u'\n', Qt::SkipEmptyParts);
    // Searched from the end: "start\n failed \n  \n" gives "failed", and output with only blank
    // lines gives an empty text.
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (!lines.at(i).trimmed().isEmpty()) return lines.at(i).trimmed().left(300);
    return {};
}

qint64 ChildProcess::monotonicMs() {
    return clockMs(CLOCK_MONOTONIC);
}

qint64 ChildProcess::boottimeMs() {
    return clockMs(CLOCK_BOOTTIME);
}

}  // namespace orv
