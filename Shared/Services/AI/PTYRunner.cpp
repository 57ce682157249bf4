/*
 * Runs a command until it ends or is stopped and returns what it printed. runPiped() leaves the
 * reading to ChildProcess::pump() and hands on the growing text; runInTerminal() polls the
 * terminal's master side itself, passes the output through signInURL() and answers one kind of
 * prompt. Both measure time on the monotonic clock, so setting the system clock does not move a
 * deadline. signInURL() and the time-limit log rely on removingEscapes() for readable text.
 */
#include "Services/AI/PTYRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <cerrno>

#include "platform/AppLog.h"
#include "platform/ChildProcess.h"

namespace orv {

namespace {

constexpr int kTerminalWaitMs = 500;
constexpr qsizetype kTerminalReadBytes = 4096;

QString workingFolder(const QProcessEnvironment& environment) {
    const QString home = environment.value(QStringLiteral("HOME"));
    return home.isEmpty() ? QDir::homePath() : home;
}

void logStopped(const QString& executable, const QString& output) {
    // A carriage return ends a line here too, so a progress line redrawn in place counts by its
    // latest state: "10%\r90%\r\n" logs "90%".
    const QStringList lines = PTYRunner::removingEscapes(output).split(
        QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
    QString last;
    for (qsizetype i = lines.size() - 1; i >= 0 && last.isEmpty(); --i) last = lines.at(i).trimmed();
    ORV_LOG(QStringLiteral("AI/sign-in: %1 stopped at its time limit; its last line: %2")
                .arg(QFileInfo(executable).fileName(), last.isEmpty() ? QStringLiteral("(none)") : last));
}

}  // namespace

QString PTYRunner::removingEscapes(const QString& text) {
    // Link targets and window titles sit inside these sequences and go with them. A sequence still
    // lacking its end stays in the text until more output completes it.
    static const QRegularExpression osc(QStringLiteral("\\x1b\\][^\\x07\\x1b]*(?:\\x07|\\x1b\\\\)"));
    static const QRegularExpression csi(QStringLiteral("\\x1b\\[[0-9;?]*[ -/]*[@-~]"));
    QString cleaned = text;
    cleaned.remove(osc);
    cleaned.remove(csi);
    return cleaned;
}

std::optional<QString> PTYRunner::signInURL(const QString& text) {
    // The look-ahead insists on white space because output comes in pieces: a text that stops in
    // mid-address does not match there, and a later call with more text finds the address whole.
    // Plain http matches too and is skipped below.
    static const QRegularExpression address(QStringLiteral("https?://[^\\s\"'\\)]+(?=\\s)"));
    const QString cleaned = removingEscapes(text);
    auto matches = address.globalMatch(cleaned);
    while (matches.hasNext()) {
        const QString candidate = matches.next().captured();
        const QUrl url(candidate, QUrl::StrictMode);
        if (!url.isValid() || url.scheme().toLower() != QLatin1String("https")) continue;
        const QString host = url.host().toLower();
        if (host.isEmpty() || host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") ||
            host == QLatin1String("::1"))
            continue;
        return candidate;
    }
    return std::nullopt;
}

QString PTYRunner::runPiped(const QString& executable, const QStringList& arguments,
                            const QProcessEnvironment& environment, double timeoutSeconds,
                            const std::function<void(const QString&)>& onOutput) {
    ChildProcess::Options options;
    options.program = executable;
    options.arguments = arguments;
    options.environment = environment;
    options.workingDirectory = workingFolder(environment);
    options.input = ChildProcess::Stream::null;
    options.output = ChildProcess::Stream::pipe;
    options.error = ChildProcess::Stream::toOutput;
    QString output;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const auto collect = [&](QByteArrayView bytes) {
        // The decoder keeps an unfinished character for the next read: the first byte of a
        // two-byte "é" gives an empty piece, and the handler is not called for it.
        const QString piece = decoder.decode(bytes);
        if (piece.isEmpty()) return;
        output += piece;
        if (onOutput) onOutput(output);
    };
    try {
        ChildProcess child(options);
        const qint64 deadline = ChildProcess::monotonicMs() + qint64(timeoutSeconds * 1000);
        auto end = child.pump({collect, {}}, deadline);
        // A closed output does not mean an ended process, so the rest of the time goes to waiting
        // for the exit; running out of it is handled like a time limit during reading.
        if (end == ChildProcess::PumpEnd::outputEnded &&
            !child.waitForExit(int(std::max<qint64>(0, deadline - ChildProcess::monotonicMs()))))
            end = ChildProcess::PumpEnd::deadline;
        if (end == ChildProcess::PumpEnd::outputLimit)
            ORV_LOG(QStringLiteral("AI/sign-in: %1 wrote more than %2 bytes and was stopped")
                        .arg(QFileInfo(executable).fileName())
                        .arg(ChildProcess::outputLimitBytes));
        if (end == ChildProcess::PumpEnd::deadline) {
            child.signalGroup(SIGTERM);
            // What it prints on its way out still counts.
            child.pump({collect, {}}, ChildProcess::monotonicMs() + 150);
            logStopped(executable, output);
        }
    } catch (const ChildProcessError&) {
        return {};
    }
    return output;
}

QString PTYRunner::runInTerminal(const QString& executable, const QStringList& arguments,
                                 const QProcessEnvironment& environment, double timeoutSeconds,
                                 const std::function<void(const QString&)>& onURL) {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return {};
    char slaveName[256] = {};
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
        ::ptsname_r(master, slaveName, sizeof slaveName) != 0) {
        ::close(master);
        return {};
    }
    const int slave = ::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        ::close(master);
        return {};
    }
    // A tool that wraps at the terminal's width would break a long address, and signInURL() would
    // take its first part for the whole. Set before the start, so the command finds this size at
    // once.
    winsize size{};
    size.ws_row = 200;
    size.ws_col = 1000;
    ::ioctl(master, TIOCSWINSZ, &size);

    ChildProcess::Options options;
    options.program = executable;
    options.arguments = arguments;
    options.environment = environment;
    if (!options.environment.contains(QStringLiteral("TERM")))
        options.environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    options.workingDirectory = workingFolder(environment);
    // This process's own copy is closed as soon as the child has started: while it stayed open,
    // the master would not report the end of the terminal.
    options.terminal = slave;
    QString output;
    try {
        ChildProcess child(options);
        ::close(slave);
        QStringDecoder decoder(QStringDecoder::Utf8);
        bool reported = false;
        bool timedOut = false;
        qsizetype received = 0;
        const qint64 deadline = ChildProcess::monotonicMs() + qint64(timeoutSeconds * 1000);
        // With a limit of 0 the loop is skipped, and a command still running is stopped right
        // after its start.
        if (ChildProcess::monotonicMs() >= deadline) timedOut = true;
        while (!timedOut) {
            pollfd fd{master, POLLIN, 0};
            const int ready = ::poll(&fd, 1, kTerminalWaitMs);
            if (ready > 0) {
                char buffer[kTerminalReadBytes];
                const ssize_t n = ::read(master, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;  // end of file, or EIO once the terminal's last user closed it
                received += n;
                if (received > ChildProcess::outputLimitBytes) {
                    ORV_LOG(QStringLiteral("AI/sign-in: %1 wrote more than %2 bytes and was stopped")
                                .arg(QFileInfo(executable).fileName())
                                .arg(ChildProcess::outputLimitBytes));
                    child.signalGroup(SIGKILL);
                    break;
                }
                const QString piece = decoder.decode(QByteArrayView(buffer, n));
                output += piece;
                if (!reported)
                    if (const auto url = signInURL(output)) {
                        reported = true;
                        if (onURL) onURL(*url);
                    }
                // Tests the new piece alone: the whole output would still hold an old prompt and
                // bring another newline after every read.
                if (piece.toLower().contains(QLatin1String("press enter"))) {
                    const char newline = '\n';
                    [[maybe_unused]] const ssize_t written = ::write(master, &newline, 1);
                }
                // Checked after a read as well, or a command that prints without pause would
                // outlast its limit.
                if (ChildProcess::monotonicMs() >= deadline) timedOut = true;
            } else if (ready == 0 || errno != EINTR) {
                // Asked when no output is waiting, so that what is pending gets read first. It
                // ends the loop when the command is gone but a process it started still holds the
                // terminal open.
                if (child.checkExited()) break;
                if (ChildProcess::monotonicMs() >= deadline) timedOut = true;
            }
        }
        // The command may still run after a time limit, an output limit or a closed terminal. It
        // gets up to a second to exit; what it prints meanwhile is not read.
        if (!child.checkExited()) {
            child.signalGroup(SIGTERM);
            child.waitForExit(1000);
            if (timedOut) logStopped(executable, output);
        }
    } catch (const ChildProcessError&) {
        ::close(slave);
        ::close(master);
        return {};
    }
    ::close(master);
    return output;
}

}  // namespace orv
