#pragma once
// Runs chosen tests of the running test executable again inside a private D-Bus session with an
// unlocked gnome-keyring (secrets component only), so they meet a real Secret Service and never the
// user's own keyring. Each filter runs as its own process, one after another in that one session,
// so every run begins with none of the keyring state an earlier process built. The inner runs see
// `flag` set to "1" and skip themselves without it.
//
// Everything the session starts ends with it, on every path: the bus is a PrivateSessionBus; the
// keyring daemon runs in the foreground of the session's shell, which ends it when the runs are done
// (a daemon that forked itself away would miss a bus that went before it had connected, and stay);
// and the shell, the daemon and the inner runs share a process group of their own, which a session
// that overruns its time is ended by as a whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "support/PrivateSessionBus.h"
#include "support/TestSupport.h"

namespace orvtest {

class KeyringSession {
public:
    static bool inside(const char* flag) { return qEnvironmentVariable(flag) == QLatin1String("1"); }

    // Runs the filters in order, stopping at the first that fails, and checks that every run passed
    // and skipped nothing. The calling test skips itself when no keyring can be started here.
    // `executable`: a copy of this test program to run them with (default: this one).
    static void run(const char* flag, const QStringList& filters, int timeoutMs,
                    const QString& executable = {}) {
        if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("dbus-send")).isEmpty())
            GTEST_SKIP() << "gnome-keyring-daemon or dbus-send is not installed";
        PrivateSessionBus bus;
        if (bus.address.isEmpty()) GTEST_SKIP() << "no private D-Bus session bus could be started";
        TempDir home;
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(flag), QStringLiteral("1"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.file(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        process.setProcessEnvironment(env);
        process.setChildProcessModifier([] { ::setpgid(0, 0); });
        // The daemon is the shell's child until the shell ends it; the runs start once it owns its name.
        const QString script = QStringLiteral(
            "printf pw | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 & "
            "keyring=$!; "
            "trap 'kill $keyring 2>/dev/null; wait $keyring' EXIT; "
            "until dbus-send --session --print-reply --dest=org.freedesktop.DBus / "
            "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true; do "
            "kill -0 $keyring 2>/dev/null || exit 77; sleep 0.05; done; "
            "for filter in \"$@\"; do \"$0\" --gtest_filter=\"$filter\" || exit $?; done");
        QStringList arguments{QStringLiteral("-c"), script,
                              executable.isEmpty() ? QCoreApplication::applicationFilePath() : executable};
        arguments += filters;
        process.start(QStringLiteral("sh"), arguments);
        const bool finished = process.waitForFinished(timeoutMs);
        if (!finished) {
            if (process.processId() > 0) ::kill(-pid_t(process.processId()), SIGKILL);
            process.waitForFinished();
        }
        const QString output =
            QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError());
        if (!finished) FAIL() << "the keyring session did not finish: " << output.toStdString();
        if (process.exitCode() == 77)
            GTEST_SKIP() << "gnome-keyring-daemon could not start: " << output.toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
        EXPECT_FALSE(output.contains(QLatin1String("[  SKIPPED ]"))) << output.toStdString();
        EXPECT_EQ(output.count(QLatin1String("[  PASSED  ] 1 test")), filters.size()) << output.toStdString();
    }
};

}  // namespace orvtest
