// The private sessions the real-keyring and notification tests run in leave nothing behind: the bus
// starts no service on demand and writes nothing in the runtime folder, and a keyring session ends its
// daemon and its runs whether they end at once or overrun the session's time. Every process the
// sessions start inherits a marker of the test's own, so what is left is found by it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QUuid>

#include "support/KeyringSession.h"
#include "support/PrivateSessionBus.h"
#include "support/TestSupport.h"

namespace orvtest {
namespace {

constexpr const char* keyringFlag = "ORV_PRIVATE_SESSIONS_KEYRING";
constexpr const char* markerVariable = "ORV_PRIVATE_SESSIONS_MARKER";

// The running processes whose environment holds the marker `marker`, each with its command line.
QStringList processesMarked(const QByteArray& marker) {
    const QByteArray entry = QByteArray(markerVariable) + '=' + marker;
    QStringList found;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        pid.toInt(&isPid);
        if (!isPid || !readFile("/proc/" + pid + "/environ").split('\0').contains(entry)) continue;
        found.append(pid + ": " +
                     QString::fromUtf8(readFile("/proc/" + pid + "/cmdline").replace('\0', ' ')));
    }
    return found;
}

QByteArray newMarker() {
    return QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
}

TEST(PrivateSessions, TheBusStartsNoServiceAndWritesNothingInTheRuntimeFolder) {
    TempDir runtime;
    ScopedEnv runtimeFolder("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const QByteArray marker = newMarker();
    {
        ScopedEnv marked(markerVariable, marker);
        PrivateSessionBus bus;
        if (bus.address.isEmpty()) GTEST_SKIP() << "no private D-Bus session bus could be started";
        QDBusConnection connection =
            QDBusConnection::connectToBus(bus.address, QStringLiteral("sessions-test"));
        ASSERT_TRUE(connection.isConnected());
        // As a key look-up asks for the keyring.
        const QDBusReply<void> started =
            connection.interface()->startService(QStringLiteral("org.freedesktop.secrets"));
        EXPECT_FALSE(started.isValid());
        EXPECT_EQ(started.error().type(), QDBusError::ServiceUnknown)
            << started.error().message().toStdString();
        EXPECT_EQ(processesMarked(marker).size(), 1) << processesMarked(marker).join('\n').toStdString();
        QDBusConnection::disconnectFromBus(QStringLiteral("sessions-test"));
    }
    EXPECT_TRUE(waitUntil([&] { return processesMarked(marker).isEmpty(); }))
        << processesMarked(marker).join('\n').toStdString();
    EXPECT_TRUE(QDir(runtime.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST(PrivateSessions, InnerEndsAtOnce) {
    if (!KeyringSession::inside(keyringFlag)) GTEST_SKIP() << "runs inside a private session";
}

// Stands for a run that hangs: it waits for what never comes, until its session ends it.
TEST(PrivateSessions, InnerOutlastsItsSession) {
    if (!KeyringSession::inside(keyringFlag)) GTEST_SKIP() << "runs inside a private session";
    waitUntil([] { return false; }, 600000);
}

TEST(PrivateSessions, AKeyringSessionEndsEverythingItStartedOnEveryPath) {
    if (KeyringSession::inside(keyringFlag)) GTEST_SKIP();
    const QByteArray marker = newMarker();
    ScopedEnv marked(markerVariable, marker);
    // A run that ends at once: the daemon has had no time to see its bus go.
    KeyringSession::run(keyringFlag, {QStringLiteral("PrivateSessions.InnerEndsAtOnce")}, 120000);
    if (IsSkipped()) return;
    EXPECT_TRUE(waitUntil([&] { return processesMarked(marker).isEmpty(); }))
        << processesMarked(marker).join('\n').toStdString();

    // A run that overruns the session's time: the session fails the test, and ends its bus, its daemon
    // and the run.
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        KeyringSession::run(keyringFlag, {QStringLiteral("PrivateSessions.InnerOutlastsItsSession")}, 5000);
    }
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.GetTestPartResult(0).fatally_failed());
    EXPECT_TRUE(QString::fromUtf8(failures.GetTestPartResult(0).message()).contains("did not finish"))
        << failures.GetTestPartResult(0).message();
    EXPECT_TRUE(waitUntil([&] { return processesMarked(marker).isEmpty(); }))
        << processesMarked(marker).join('\n').toStdString();
}

}  // namespace
}  // namespace orvtest
