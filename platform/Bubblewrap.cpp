/*
 * Finds the bwrap program, lists the namespace options for a box, and tests whether a box can
 * really be made by running an empty shell command in one. probe() looks in a shared table first
 * and starts a child only when the program isn't there. Only successes are stored, so a failure is
 * tried afresh on the next call.
 */
#include "platform/Bubblewrap.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <algorithm>

#include "platform/ChildProcess.h"

namespace orv {

namespace {

constexpr int kProbeMs = 10000;
constexpr qsizetype kReasonBytes = 4096;

QMutex g_probesMutex;
QHash<QString, Bubblewrap::Probe> g_probes;  // the programs that worked; guarded by g_probesMutex

// Blocks for up to kProbeMs while the child runs. A child that can't be started comes back as a
// reason, not as an exception.
Bubblewrap::Probe run(const QString& program) {
    if (!QFileInfo(program).isExecutable())
        return {false, QStringLiteral("bubblewrap is not installed (%1)").arg(program)};
    ChildProcess::Options options;
    options.program = program;
    options.arguments = Bubblewrap::namespaceOptions();
    // The whole root is shown read-only so that /bin/sh finds its libraries; ":" does nothing and
    // exits with 0, so another status points to the setup.
    options.arguments << QStringLiteral("--ro-bind") << QStringLiteral("/") << QStringLiteral("/")
                      << QStringLiteral("--") << QStringLiteral("/bin/sh") << QStringLiteral("-c")
                      << QStringLiteral(":");
    options.environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    options.output = ChildProcess::Stream::null;
    options.outputLimit = kReasonBytes;
    try {
        ChildProcess child(options);
        QByteArray error;
        // One deadline covers both waits: if reading takes 9400 ms, 600 ms remain for the exit,
        // and once it has passed the wait is 0, never negative.
        const qint64 deadline = ChildProcess::monotonicMs() + kProbeMs;
        child.pump({{}, [&error](QByteArrayView bytes) { error.append(bytes); }}, deadline);
        // Its error pipe may end a moment before its exit is seen.
        if (!child.waitForExit(int(std::max<qint64>(deadline - ChildProcess::monotonicMs(), 0)))) {
            child.finish();
            return {false,
                    QStringLiteral("%1 did not finish within %2 seconds").arg(program).arg(kProbeMs / 1000)};
        }
        if (child.exitStatus() == 0) return {true, {}};
        const QString line = ChildProcess::lastLine(error);
        return {false, line.isEmpty()
                           ? QStringLiteral("%1 exited with status %2").arg(program).arg(child.exitStatus())
                           : line};
    } catch (const ChildProcessError& failure) {
        return {false, QStringLiteral("couldn't start %1: %2").arg(program, failure.description())};
    }
}

}  // namespace

// A relative name such as "bwrap" is ignored in favour of the default.
QString Bubblewrap::program() {
    const QString named = qEnvironmentVariable(programVariable);
    if (!named.isEmpty() && QDir::isAbsolutePath(named)) return QDir::cleanPath(named);
    return QString::fromLatin1(defaultProgram);
}

// The cgroup namespace is the one that may be missing: its -try form carries on where the kernel
// has none. The network is not unshared here.
QStringList Bubblewrap::namespaceOptions() {
    return {QStringLiteral("--unshare-user"),
            QStringLiteral("--unshare-pid"),
            QStringLiteral("--unshare-ipc"),
            QStringLiteral("--unshare-uts"),
            QStringLiteral("--unshare-cgroup-try"),
            QStringLiteral("--new-session"),
            QStringLiteral("--die-with-parent"),
            QStringLiteral("--cap-drop"),
            QStringLiteral("ALL")};
}

Bubblewrap::Probe Bubblewrap::probe(const QString& program) {
    {
        // The lock is let go before run(), so a slow probe doesn't hold up callers asking about
        // other programs.
        const QMutexLocker lock(&g_probesMutex);
        if (const auto found = g_probes.constFind(program); found != g_probes.constEnd()) return *found;
    }
    // Two threads asking at once may both try; they find the same.
    const Probe probe = run(program);
    if (probe.works) {
        const QMutexLocker lock(&g_probesMutex);
        g_probes.insert(program, probe);
    }
    return probe;
}

}  // namespace orv
