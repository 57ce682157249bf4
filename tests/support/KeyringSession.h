#pragma once
// Runs chosen tests of the running test executable again inside a private D-Bus session with an
// unlocked gnome-keyring (secrets component only), so they meet a real Secret Service and never the
// user's own keyring. Each filter runs as its own process, one after another in that one session,
// so every run begins with none of the keyring state an earlier process built. The inner runs see
// `flag` set to "1" and skip themselves without it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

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
        const QString session = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (session.isEmpty() || daemon.isEmpty())
            GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
        TempDir home;
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(flag), QStringLiteral("1"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.file(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        process.setProcessEnvironment(env);
        const QString script = QStringLiteral(
            "printf pw | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null 2>&1 || "
            "exit 77; "
            "for filter in \"$@\"; do \"$0\" --gtest_filter=\"$filter\" || exit $?; done");
        QStringList arguments{QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                              executable.isEmpty() ? QCoreApplication::applicationFilePath() : executable};
        arguments += filters;
        process.start(session, arguments);
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            FAIL() << "the keyring session did not finish: "
                   << QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError())
                          .toStdString();
        }
        const QString output =
            QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError());
        if (process.exitCode() == 77)
            GTEST_SKIP() << "gnome-keyring-daemon could not start: " << output.toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
        EXPECT_FALSE(output.contains(QLatin1String("[  SKIPPED ]"))) << output.toStdString();
        EXPECT_EQ(output.count(QLatin1String("[  PASSED  ] 1 test")), filters.size()) << output.toStdString();
    }
};

}  // namespace orvtest
