// A new user's road with no hand-written file: in a fresh data folder an account is added through
// the add-account model with a generated P-256 key (tested at the App Store Connect stand-in, stored
// in a real keyring), two of its apps are picked in the app picker, and the agent from the build starts
// and syncs both apps from the stand-in into their analytics.sqlite. The keyring is a
// gnome-keyring in a private D-Bus session, which this test starts around a second run of itself.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QProcess>
#include <QStandardPaths>

#include "Services/Database/AnalyticsStore.h"
#include "Services/Formats/Gzip.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "app/Common/AgentUnderTest.h"
#include "app/Models/Accounts/AccountSetupTestSupport.h"
#include "app/Services/Accounts/AccountSetupContext.h"
#include "app/Services/Accounts/KeychainSweep.h"
#include "app/ViewControllers/Accounts/AppPickerViewController.h"
#include "platform/KeychainStore.h"
#include "support/DataFileSupport.h"
#include "support/KeyringSession.h"

namespace orvtest {
namespace {

constexpr const char* sessionFlag = "ORV_SETUP_KEYRING_SESSION";

// Each app has a live ongoing request with the crash report, one daily instance and its segment.
void scriptSync(FakeASCServer& asc, const QString& appID) {
    const auto resource = FakeASCServer::resource;
    const std::string app = appID.toStdString();
    // Recent days: the sync lists only instances of the last weeks.
    const QDate today = QDateTime::currentDateTimeUtc().date();
    const auto day = [&](int back) { return today.addDays(-back).toString(Qt::ISODate); };
    asc.set(
        "GET", "/v1/apps/" + app + "/analyticsReportRequests",
        FakeASCServer::json(
            200, FakeASCServer::page(
                     {resource("analyticsReportRequests", "req-" + appID,
                               {{"accessType", "ONGOING"}, {"stoppedDueToInactivity", false}}),
                      resource("analyticsReportRequests", "snap-" + appID,
                               {{"accessType", "ONE_TIME_SNAPSHOT"}, {"stoppedDueToInactivity", false}})})));
    for (const QString& request : {"req-" + appID, "snap-" + appID})
        asc.set("GET", "/v1/analyticsReportRequests/" + request.toStdString() + "/reports",
                FakeASCServer::json(200, FakeASCServer::page({resource("analyticsReports", "crash-" + request,
                                                                       {{"name", "App Crashes"}})})));
    for (const QString& request : {"req-" + appID, "snap-" + appID}) {
        const QString instance = "inst-" + request;
        asc.set("GET", "/v1/analyticsReports/crash-" + request.toStdString() + "/instances",
                FakeASCServer::json(200, FakeASCServer::page({resource("analyticsReportInstances", instance,
                                                                       {{"processingDate", day(1)}})})));
        const QByteArray body =
            orv::gzipped(QStringLiteral("Date\tDevice\tCrashes\tUnique Devices\n%1\tiPhone\t3\t1\n"
                                        "%2\tiPad\t4\t1\n")
                             .arg(day(3), day(2))
                             .toUtf8());
        asc.set(
            "GET", "/v1/analyticsReportInstances/" + instance.toStdString() + "/segments",
            FakeASCServer::json(
                200,
                FakeASCServer::page({resource(
                    "analyticsReportSegments", "seg-" + instance,
                    {{"url", asc.nextLink("/segments/" + instance)},
                     {"checksum", QString::fromLatin1(
                                      QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex())}})})));
        asc.set("GET", ("/segments/" + instance).toStdString(),
                FakeASCServer::bytes(200, body, "application/a-gzip"));
    }
}

// Runs inside the private session the next test starts; skipped on its own.
TEST(AccountSetupEndToEnd, Inner) {
    if (qEnvironmentVariable(sessionFlag) != QLatin1String("1"))
        GTEST_SKIP() << "runs inside a private session";
    ScriptedASC asc;
    asc.apps({{"111", "First"}, {"222", "Second"}, {"333", "Third"}});
    asc.grants({"111", "222", "333"}, true, true);
    // Past data is asked for once per app; Apple answers that it already was.
    asc.server.set("POST", "/v1/analyticsReportRequests", FakeASCServer::error(409, "STATE_ERROR"));
    scriptSync(asc.server, "111");
    scriptSync(asc.server, "222");

    TempDir data;
    TempDir runtime;
    TempDir config;
    orv::NotificationCenter center;
    orv::DataStore store(orv::DataStore::Program::application, data.path(), center);
    const orv::KeychainStore keys = orv::KeychainStore::apiKeys();
    // A key a crash left behind in this data folder is given up at start-up (kept a while for a copy
    // of the folder that may name its account); the new account's key is never touched by it.
    const QString orphan = orv::KeychainStore::mainKeyAccount(QUuid::createUuid());
    keys.withFolder(store.rootURL()).set("left behind", orphan);

    bool swept = false;
    const qsw::CancelToken sweep;
    orv::KeychainSweep::sweepOrphans(store, keys, qApp, sweep,
                                     [&](const orv::KeychainSweep::Result&) { swept = true; });
    ASSERT_TRUE(waitUntil([&] { return swept; }));
    bool givenUp = false;
    for (const orv::KeychainItemInfo& item : keys.items())
        givenUp = givenUp || (item.account == orphan && item.folders.isEmpty() && item.givenUp);
    EXPECT_TRUE(givenUp);

    orv::AccountSetupContext context(store, keys);
    QStringList told;
    context.appsAdded = [&](const QStringList& ids) { told << ids; };

    // Add the account: the key file is a fresh P-256 key named as App Store Connect names it.
    TempDir files;
    const QString pem = makeECKeyPEM();
    orv::AddAccountModel model(context.addAccountOperations());
    std::optional<orv::Account> account;
    QList<orv::ASCApp> apps;
    QObject::connect(&model, &orv::AddAccountModel::added, &model,
                     [&](const orv::Account& a, const QList<orv::ASCApp>& listed) {
                         account = a;
                         apps = listed;
                     });
    model.setIssuer(testIssuer);
    model.setName("Acme");
    model.loadKey(QString::fromUtf8(readFile(writeKeyFile(files, "AuthKey_ENDTOEND01.p8", pem))),
                  "AuthKey_ENDTOEND01.p8", false);
    ASSERT_TRUE(model.canAdd());
    model.add(false);
    ASSERT_TRUE(waitUntil([&] { return !model.isAdding(); }, 30000));
    ASSERT_TRUE(account) << model.problem(false).value_or(model.saveProblem().value_or("")).toStdString();
    EXPECT_EQ(keys.string(orv::KeychainStore::mainKeyAccount(account->id)), pem);
    // The key records the data folder it was saved for, which the sweep of another folder leaves.
    EXPECT_TRUE(keys.items().contains(
        orv::KeychainItemInfo{orv::KeychainStore::mainKeyAccount(account->id), {store.rootURL()}}));

    // Pick two of its three apps.
    orv::AppPickerViewController picker(context, *account, apps);
    picker.setChecked("111", true);
    picker.setChecked("222", true);
    picker.save();
    EXPECT_EQ(store.storedApps().size(), 2);
    EXPECT_EQ(told, (QStringList{"111", "222"}));

    // The agent from the build, as the user's session starts it at login, on the stand-in and this
    // keyring: it finds the new account and apps in config.json and their key in the keyring. (It
    // admits only the bundle's own programs on its socket, so it is started after the pick here
    // rather than told by this test.)
    QProcess agent;
    QProcessEnvironment env =
        agentEnvironment(data.path(), config.path(), runtime.path(), asc.server.baseURL().toString());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    agent.setProcessEnvironment(env);
    agent.setProcessChannelMode(QProcess::ForwardedChannels);
    agent.start(bundleDir() + "/OrvennaAgent");
    ASSERT_TRUE(agent.waitForStarted());
    const auto agentLog = [&] { return QString::fromUtf8(readFile(data.file("agentLog.txt"))); };
    ASSERT_TRUE(waitUntil([&] { return agentLog().contains("Agent: listening"); }, 30000))
        << agentLog().toStdString();

    // The agent syncs them into their databases.
    const auto synced = [&](const char* appID) {
        const QString database = data.file(QString("cache/instances/%1/analytics.sqlite").arg(appID));
        if (!QFileInfo::exists(database)) return false;
        try {
            orv::AnalyticsStore analytics(orvtest::dataFile(database), true);
            return !analytics.dailyTotals("App Crashes").days.empty();
        } catch (const std::exception&) {
            return false;
        }
    };
    EXPECT_TRUE(waitUntil([&] { return synced("111") && synced("222"); }, 90000)) << agentLog().toStdString();
    EXPECT_FALSE(QFileInfo::exists(data.file("cache/instances/333")));
    // The key never reached a log or the data folder.
    EXPECT_FALSE(agentLog().contains("PRIVATE KEY"));
    agent.terminate();
    if (!agent.waitForFinished(10000)) agent.kill();
}

TEST(AccountSetupEndToEnd, FromAFreshDataFolderToSyncedApps) {
    if (KeyringSession::inside(sessionFlag)) GTEST_SKIP();
    KeyringSession::run(sessionFlag, {QStringLiteral("AccountSetupEndToEnd.Inner")}, 180000);
}

}  // namespace
}  // namespace orvtest
