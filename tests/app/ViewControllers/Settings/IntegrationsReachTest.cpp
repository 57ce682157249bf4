// The Integrations pane against the agent from the build: an integration added with the pane's add
// button and matched to an app is saved to config.json, and Fetch Now asks the real agent over its
// socket, which finds that integration in the file and answers that its provider is not offered in
// this build; the pane shows the agent's words. An id the file does not hold is answered otherwise.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>

#include "Services/Agent/AgentSocketPath.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "app/Common/AgentUnderTest.h"
#include "app/ViewControllers/Settings/IntegrationsViewController.h"
#include "platform/JsonCoding.h"
#include "platform/KeychainMemoryBackend.h"
#include "support/DataStoreTestSupport.h"
#include "support/TestSupport.h"

namespace orvtest {
namespace {

TEST(IntegrationsReach, FetchNowReachesTheRealAgentThroughTheSavedConfiguration) {
    TempDir data;
    TempDir runtime;
    TempDir config;
    TempDir bundle;
    orv::NotificationCenter center;
    orv::DataStore store(orv::DataStore::Program::application, data.path(), center);
    const orv::Account account = makeAccount("Acme");
    store.addAccount(account);
    store.addApp(makeApp("111", account.id));

    // The agent's operation as the application's client sends it, through the socket client program
    // copied beside a copy of the agent under a name the agent admits.
    ASSERT_TRUE(QFile::copy(bundleDir() + "/OrvennaAgent", bundle.file("OrvennaAgent")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORV_AGENT_CALL), bundle.file("Orvenna")));
    QProcess call;
    orv::IntegrationsViewController::Environment environment{
        store,
        orv::KeychainStore::apiKeys(std::make_shared<orv::KeychainMemoryBackend>()),
        {orv::IntegrationProviderDescriptor::googleAnalytics()},
        {},
        [](const QUrl&) { return true; }};
    QStringList asked;
    environment.fetchIntegrationNow = [&](const QUuid& id, QObject* context,
                                          orv::IntegrationsViewController::FetchDone done) {
        const QJsonObject args{{"integrationID", id.toString(QUuid::WithoutBraces).toUpper()}};
        asked << args["integrationID"].toString();
        QObject::connect(
            &call, &QProcess::finished, context,
            [&call, done] {
                const QJsonObject line =
                    QJsonDocument::fromJson(call.readAllStandardOutput().trimmed()).object();
                done(orv::json::decodeDocument<orv::IntegrationFetchOutcome>(
                    QJsonDocument(line["reply"].toObject()).toJson()));
            },
            Qt::SingleShotConnection);
        call.start(
            bundle.file("Orvenna"),
            {orv::AgentSocketPath::socketPath(runtime.file("Orvenna"), data.path()), "fetchIntegrationNow",
             QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact))});
    };
    orv::IntegrationsViewController pane(environment);
    pane.addIntegration();
    ASSERT_EQ(store.integrations().size(), 1);
    orv::Integration added = store.integrations().first();
    added.resourceByAppID = {{"111", "42"}};
    store.updateIntegration(added);

    QProcess agent;
    QProcessEnvironment env = agentEnvironment(data.path(), config.path(), runtime.path());
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    agent.setProcessEnvironment(env);
    agent.start(bundle.file("OrvennaAgent"));
    ASSERT_TRUE(agent.waitForStarted());
    const auto agentLog = [&] { return QString::fromUtf8(readFile(data.file("agentLog.txt"))); };
    ASSERT_TRUE(waitUntil([&] { return agentLog().contains("Agent: listening"); }, kProcessWait))
        << agentLog().toStdString();

    pane.fetchNow();
    ASSERT_TRUE(waitUntil([&] { return !pane.isBusy(); }, kProcessWait)) << agentLog().toStdString();
    EXPECT_EQ(asked, QStringList{added.id.toString(QUuid::WithoutBraces).toUpper()});
    EXPECT_EQ(pane.statusLabel()->text(), "Integration: That integration is currently disabled.")
        << call.readAllStandardError().toStdString();

    // The same question for an id config.json lacks: the agent looked the integration up there.
    store.removeIntegration(added);
    call.start(
        bundle.file("Orvenna"),
        {orv::AgentSocketPath::socketPath(runtime.file("Orvenna"), data.path()), "configDidChange", "{}",
         "fetchIntegrationNow",
         QString::fromUtf8(
             QJsonDocument(QJsonObject{{"integrationID", asked.first()}}).toJson(QJsonDocument::Compact))});
    ASSERT_TRUE(call.waitForFinished(kProcessWait));
    EXPECT_TRUE(call.readAllStandardOutput().contains("That integration no longer exists."));
    stop(agent);
}

}  // namespace
}  // namespace orvtest
