// One running application per user: a second launch hands its links (or a reopen) to the first over
// the instance socket, both ends checking each other; a refused peer or a silent holder fails.
#include <gtest/gtest.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include "Services/Agent/ApplicationInstanceLock.h"
#include "app/Common/ShellTestSupport.h"
#include "app/Services/Shell/ApplicationInstance.h"
#include "utils/WorkerCall.h"

namespace orvtest {
namespace {

using orv::ApplicationInstance;

struct Outcome {
    ApplicationInstance::Claim claim = ApplicationInstance::Claim::failed;
    QString error;
};

// A second launch, on a thread of its own (its hand-over waits for the first one's answer).
Outcome launchAgain(const QString& runtime, const QStringList& links, ApplicationInstance::PeerCheck check,
                    int timeoutMs = 5000) {
    QObject context;
    const qsw::CancelToken cancel;
    std::optional<Outcome> answer;
    qsw::runOnWorker<Outcome>(
        &context, cancel,
        [=] {
            ApplicationInstance second(runtime, check);
            Outcome outcome;
            outcome.claim = second.claim(links, &outcome.error, timeoutMs);
            return outcome;
        },
        [&](qsw::WorkerOutcome<Outcome> outcome) { answer = outcome.value; });
    EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }, 20000));
    return answer.value_or(Outcome{});
}

TEST(ApplicationInstance, ASecondLaunchHandsItsLinksToTheRunningOne) {
    TempDir runtime;
    const QString folder = runtime.file("Orvenna");
    ApplicationInstance first(folder, &admitsThisProcess);
    QString error;
    ASSERT_EQ(first.claim({}, &error), ApplicationInstance::Claim::primary) << error.toStdString();
    EXPECT_EQ(modeOf(folder) & 0777, 0700u);
    QList<QStringList> received;
    int reopens = 0;
    QObject::connect(&first, &ApplicationInstance::linksReceived,
                     [&](const QStringList& links) { received << links; });
    QObject::connect(&first, &ApplicationInstance::reopenRequested, [&] { ++reopens; });

    const QStringList links{"orvenna://insights?app=123", "orvenna://reviews?app=456"};
    const Outcome handed = launchAgain(folder, links, &admitsThisProcess);
    EXPECT_EQ(handed.claim, ApplicationInstance::Claim::forwarded) << handed.error.toStdString();
    ASSERT_TRUE(waitUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received.first(), links);

    const Outcome reopened = launchAgain(folder, {}, &admitsThisProcess);
    EXPECT_EQ(reopened.claim, ApplicationInstance::Claim::forwarded);
    ASSERT_TRUE(waitUntil([&] { return reopens == 1; }));
}

TEST(ApplicationInstance, BothEndsCheckEachOther) {
    TempDir runtime;
    const QString folder = runtime.file("Orvenna");
    const ApplicationInstance::PeerCheck refuseAll = [](const orv::PeerCredentials&) { return false; };
    int received = 0;
    {
        // The second launch does not take the process at the socket for Orvenna.
        ApplicationInstance first(folder, &admitsThisProcess);
        ASSERT_EQ(first.claim({}, nullptr), ApplicationInstance::Claim::primary);
        QObject::connect(&first, &ApplicationInstance::linksReceived, [&] { ++received; });
        const Outcome outcome = launchAgain(folder, {"orvenna://insights?app=1"}, refuseAll);
        EXPECT_EQ(outcome.claim, ApplicationInstance::Claim::failed);
        EXPECT_TRUE(outcome.error.contains("not Orvenna")) << outcome.error.toStdString();
    }
    {
        // The running one does not take the launch for Orvenna: nothing arrives.
        ApplicationInstance first(folder, refuseAll);
        ASSERT_EQ(first.claim({}, nullptr), ApplicationInstance::Claim::primary);
        QObject::connect(&first, &ApplicationInstance::linksReceived, [&] { ++received; });
        const Outcome outcome = launchAgain(folder, {"orvenna://insights?app=1"}, &admitsThisProcess, 500);
        EXPECT_EQ(outcome.claim, ApplicationInstance::Claim::failed);
    }
    drainEvents();
    EXPECT_EQ(received, 0);
}

TEST(ApplicationInstance, AHolderThatDoesNotListenIsReportedAfterTheWait) {
    TempDir runtime;
    const QString folder = runtime.file("Orvenna");
    ApplicationInstance first(folder, &admitsThisProcess);
    ASSERT_EQ(first.claim({}, nullptr), ApplicationInstance::Claim::primary);
    QLocalServer::removeServer(first.socketPath());  // the lock is still held
    QFile::remove(first.socketPath());
    const Outcome outcome = launchAgain(folder, {"orvenna://insights?app=1"}, &admitsThisProcess, 300);
    EXPECT_EQ(outcome.claim, ApplicationInstance::Claim::failed);
    EXPECT_FALSE(outcome.error.isEmpty());
}

// The agent takes the lock for a moment to learn whether the application runs. A launch that meets it
// held, and nobody at the socket to take its links, takes the lock once it is free and runs.
TEST(ApplicationInstance, ALaunchThatMeetsTheLockHeldForAMomentRunsOnceItIsFree) {
    TempDir runtime;
    const QString folder = runtime.file("Orvenna");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QLockFile holder(orv::ApplicationInstanceLock::path(folder));
    ASSERT_TRUE(holder.tryLock(0));
    // The launch's first hand-over is where the lock is let go: whatever answers at the socket then
    // goes away without taking the links.
    QLocalServer bystander;
    ASSERT_TRUE(bystander.listen(QDir(folder).filePath(ApplicationInstance::socketName)));
    QObject::connect(&bystander, &QLocalServer::newConnection, [&] {
        holder.unlock();
        while (QLocalSocket* socket = bystander.nextPendingConnection()) socket->abort();
        bystander.close();
    });
    const Outcome outcome = launchAgain(folder, {}, &admitsThisProcess, 15000);
    EXPECT_EQ(outcome.claim, ApplicationInstance::Claim::primary) << qPrintable(outcome.error);
    EXPECT_FALSE(holder.isLocked());
}

}  // namespace
}  // namespace orvtest
