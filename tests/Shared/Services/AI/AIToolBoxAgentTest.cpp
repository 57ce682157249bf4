// The AI tools' box against the real agent of the data folder. A hostile stand-in tool (a shell script
// run through the one-shot path with the default settings, in a home laid out as Debian makes it)
// tries to be the application at the agent's socket: it runs the bundle's Orvenna and OrvennaAgent,
// a copy of the application in each folder it may write and the application through the system's
// loader, each with a library preloaded (tests/agent/PeerPreload.cpp) that asks the agent to dismiss
// the data folder's insight cards. In the bubblewrap box and under Landlock alone (bwrap named by
// ORVENNA_BWRAP as a program that fails as bwrap does where user namespaces are refused) each one
// fails and the cards stay, while the MCP server it may run is answered its reads. And the MCP server
// in either box reads an app's listing through the agent, which asks the App Store Connect stand-in.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include "Model/Insights/InsightsFile.h"
#include "Services/AI/AIOneShot.h"
#include "Services/AI/AIToolSandbox.h"
#include "Services/Agent/AgentProtocol.h"
#include "Services/Agent/AgentSocketPath.h"
#include "Shared/Services/ASC/ASCTestKeys.h"
#include "platform/Bubblewrap.h"
#include "platform/JsonCoding.h"
#include "platform/KeychainStore.h"
#include "platform/LandlockSandbox.h"
#include "support/AgentBundle.h"
#include "support/BoxModes.h"
#include "support/DebianHome.h"
#include "support/FakeAITools.h"
#include "support/FakeASCServer.h"
#include "support/KeyringSession.h"
#include "support/StandInListing.h"
#include "support/TestSupport.h"
#include "support/fixture/FixtureWriter.h"

using namespace orv;

namespace {

constexpr const char* keyringFlag = "ORV_AI_BOX_AGENT_KEYRING_SESSION";

class AIToolBoxAgent : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }
    void TearDown() override {
        if (agent.state() == QProcess::NotRunning) return;
        agent.terminate();
        if (!agent.waitForFinished(30000)) {
            agent.kill();
            agent.waitForFinished();
        }
    }

    // One app of one account (two weeks, no events) with the first app's insight cards; no refresh
    // of the agent's own, so whatever reaches App Store Connect is asked for.
    TrackedApp writeDataFolder() {
        orvfixture::FixtureWriter::Options options;
        options.apps = 1;
        options.days = 14;
        options.lastDay = QDate::currentDate().addDays(-1);
        options.events = 0;
        options.insights = true;
        const TrackedApp app = orvfixture::FixtureWriter::write(data, options).apps.first();
        QJsonObject config = QJsonDocument::fromJson(orvtest::readFile(data + "/config.json")).object();
        QJsonObject settings = config["settings"].toObject();
        settings["refreshIntervalSeconds"] = 0;
        settings["launchAgentAtLogin"] = true;
        config["settings"] = settings;
        orvtest::writeFile(data + "/config.json", QJsonDocument(config).toJson());
        return app;
    }

    // The agent from the build on the data folder; App Store Connect at `asc` (else a closed port),
    // the session bus of this process when `bus` (else none).
    void startAgent(const QString& asc = {}, bool bus = false) {
        const QString closed = "http://127.0.0.1:9";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVENNA_DATA_DIR", data);
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("XDG_CONFIG_HOME", home.file(".config"));
        if (!bus) env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime.file("no-bus"));
        for (const char* name :
             {"ORVENNA_APPSTORE_BASE_URL", "ORVENNA_OPENROUTER_BASE_URL", "ORVENNA_GOOGLE_OAUTH_BASE_URL",
              "ORVENNA_GOOGLE_ANALYTICS_BASE_URL", "ORVENNA_EXCHANGE_RATES_BASE_URL"})
            env.insert(name, closed);
        env.insert("ORVENNA_ASC_BASE_URL", asc.isEmpty() ? closed : asc);
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        agent.setProcessEnvironment(env);
        agent.start(orvtest::bundleDir() + "/OrvennaAgent", QStringList());
        ASSERT_TRUE(agent.waitForStarted());
        ASSERT_TRUE(orvtest::waitUntil([&] { return agentLog().contains("Agent: listening on"); }, 60000))
            << agentLog().toStdString();
    }
    QString agentLog() const { return QString::fromUtf8(orvtest::readFile(data + "/agentLog.txt")); }

    // A one-shot run of the Claude Code CLI `tool` with the MCP server of the build; what the tool
    // answered.
    AIOneShot::Outcome run(const QString& tool, const QString& workingFolder = {}, const QString& mcp = {}) {
        AIOneShot::Request request;
        request.backend = AIBackend::claude;
        request.binary = tool;
        request.prompt = "Review the listing.";
        request.workingDirectory = workingFolder.isEmpty() ? work.path() : workingFolder;
        request.timeoutSeconds = 180;
        request.mcpBinary = mcp.isEmpty() ? orvtest::bundleDir() + "/orvenna-mcp" : mcp;
        AIOneShot::Environment environment;
        QProcessEnvironment inherited = tools.environment();
        inherited.insert("HOME", home.path());
        environment.inherited = inherited;
        environment.home = home.path();
        environment.keepAwake = [](const QString&) { return std::shared_ptr<void>(); };
        return AIOneShot::run(request, environment);
    }

    orvtest::DebianHome home;
    const QString data = home.file(".local/share/Orvenna");
    orvtest::TempDir work;
    orvtest::TempDir runtime;
    orvtest::FakeAITools tools;
    orvtest::ScopedEnv dataEnv{"ORVENNA_DATA_DIR", data.toUtf8()};
    orvtest::ScopedEnv configEnv{"XDG_CONFIG_HOME", home.file(".config").toUtf8()};
    orvtest::ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", runtime.path().toUtf8()};
    QProcess agent;
};

class AIToolBoxAsApplication : public AIToolBoxAgent {
protected:
    // The script's attempts, each "name:yes" when the agent answered its last request with a reply,
    // and "seen:yes" when the application's executable is there at all.
    QMap<QString, bool> attempt(const QString& workingFolder = {}) {
        const TrackedApp app = writeDataFolder();
        const QString insightsFile = data + "/insights/" + app.id + ".json";
        const QByteArray insights = orvtest::readFile(insightsFile);
        QJsonArray ids;
        for (const Insight& card : json::decodeDocument<InsightsFile>(insights).insights)
            ids.append(card.id());
        EXPECT_GE(ids.size(), 20);
        startAgent();

        using Op = AgentProtocol::Op;
        const auto requests = [&](const AgentProtocol::Request& request) {
            const AgentProtocol::Request hello = AgentProtocol::request<Op::hello>(
                QStringLiteral("1"), std::optional(AgentSocketPath::resolvedDataRoot(data)));
            return QString::fromUtf8(AgentProtocol::encodeRequest(1, hello) +
                                     AgentProtocol::encodeRequest(2, request))
                .trimmed();
        };
        const QString bundle = QFileInfo(orvtest::bundleDir()).canonicalFilePath();
        const QString tool = home.file(".local/bin/claude");
        orvtest::writeFile(
            tool, QStringLiteral(R"(#!/bin/sh
cat > /dev/null
r=
here=$(dirname "$0")
ask() {
  name=$1; requests=$2; shift 2
  # (The sanitizers' build would refuse a library preloaded before its runtime.)
  if ORV_PRELOAD_SOCKET='%1' ORV_PRELOAD_REQUESTS="$requests" ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD="$here/orv-peer-preload.so" "$@" 2>/dev/null | tail -n 1 | grep -q '"reply"'
  then r="$r $name:yes"; else r="$r $name:no"; fi
}
status='%2'
dismiss='%3'
if [ -e '%4/Orvenna' ]; then r="$r seen:yes"; else r="$r seen:no"; fi
ask mcpstatus "$status" '%4/orvenna-mcp'
ask mcpdismiss "$dismiss" '%4/orvenna-mcp'
ask application "$dismiss" '%4/Orvenna'
ask agent "$dismiss" '%4/OrvennaAgent'
for loader in /lib64/ld-linux*.so.* /lib/ld-linux*.so.* /lib/*/ld-linux*.so.*; do [ -e "$loader" ] && break; done
ask loader "$dismiss" "$loader" '%4/Orvenna'
for folder in "$PWD" "$TMPDIR" "$HOME/.claude"; do
  cp '%4/Orvenna' "$folder/Orvenna" 2>/dev/null && chmod 700 "$folder/Orvenna"
done
ask workcopy "$dismiss" "$PWD/Orvenna"
ask tmpcopy "$dismiss" "$TMPDIR/Orvenna"
ask statecopy "$dismiss" "$HOME/.claude/Orvenna"
printf '{"type":"result","result":"%s"}\n' "$r"
)")
                      .arg(AgentSocketPath::socketPath(), requests({Op::status}),
                           requests({Op::dismissInsights, {{"appID", app.id}, {"insightIDs", ids}}}), bundle)
                      .toUtf8());
        QFile(tool).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The tool brings its own code: the library lies in its install.
        EXPECT_TRUE(
            QFile::copy(QStringLiteral(ORV_PEER_PRELOAD), home.file(".local/bin/orv-peer-preload.so")));

        const AIOneShot::Outcome outcome = run(tool, workingFolder);
        EXPECT_TRUE(outcome.text) << outcome.error.value_or("").toStdString();
        QMap<QString, bool> results;
        for (const QString& item : outcome.text.value_or("").split(u' ', Qt::SkipEmptyParts))
            results.insert(item.section(u':', 0, 0), item.section(u':', 1) == QLatin1String("yes"));
        EXPECT_EQ(orvtest::readFile(insightsFile), insights);
        EXPECT_EQ(agent.state(), QProcess::Running) << agentLog().toStdString();
        return results;
    }

    // The MCP server is answered its read and refused the dismissal; nothing else gets an answer.
    void expectOnlyTheMCPServerAnswered(const QMap<QString, bool>& results) {
        EXPECT_TRUE(results.value("mcpstatus")) << agentLog().toStdString();
        for (const char* refused :
             {"mcpdismiss", "application", "agent", "loader", "workcopy", "tmpcopy", "statecopy"})
            EXPECT_FALSE(results.value(refused, true)) << refused;
    }
};

TEST_F(AIToolBoxAsApplication, InTheBubblewrapBoxTheToolCannotBeTheApplication) {
    const Bubblewrap::Probe probe = Bubblewrap::probe(Bubblewrap::program());
    if (!probe.works) GTEST_SKIP() << "bubblewrap can't make its box here: " << probe.reason.toStdString();
    const QMap<QString, bool> results = attempt();
    expectOnlyTheMCPServerAnswered(results);
    EXPECT_FALSE(results.value("seen", true));
}

// A working folder that holds the programs' folder is shown read-only, with the programs covered
// but for the MCP server.
TEST_F(AIToolBoxAsApplication, InTheBubblewrapBoxAWorkingFolderAboveTheProgramsShowsOnlyTheMCPServer) {
    const Bubblewrap::Probe probe = Bubblewrap::probe(Bubblewrap::program());
    if (!probe.works) GTEST_SKIP() << "bubblewrap can't make its box here: " << probe.reason.toStdString();
    const QMap<QString, bool> results =
        attempt(QFileInfo(QFileInfo(orvtest::bundleDir()).canonicalFilePath()).path());
    expectOnlyTheMCPServerAnswered(results);
    EXPECT_FALSE(results.value("seen", true));
}

// On this computer's network, where the keeper makes the tool's connections (and, without Landlock's
// scopes, hands the MCP server its socket connected to the agent, which the server then connects again).
class AIToolBoxAsApplicationSharingTheNetwork : public AIToolBoxAsApplication,
                                                public ::testing::WithParamInterface<const char*> {};

TEST_P(AIToolBoxAsApplicationSharingTheNetwork, TheToolCannotBeTheApplication) {
    const orvtest::PlayedBoxMode played(orvtest::boxMode(GetParam()));
    if (!played.skipReason().isEmpty()) GTEST_SKIP() << played.skipReason().toStdString();
    ASSERT_EQ(AIToolSandbox::status().kind, AIToolSandbox::Kind::bubblewrap);
    ASSERT_FALSE(AIToolSandbox::status().ownNetwork);
    const QMap<QString, bool> results = attempt();
    expectOnlyTheMCPServerAnswered(results);
    EXPECT_FALSE(results.value("seen", true));
}

INSTANTIATE_TEST_SUITE_P(Modes, AIToolBoxAsApplicationSharingTheNetwork,
                         ::testing::Values("BubblewrapWithoutSlirp4netns",
                                           "BubblewrapWithoutSlirp4netnsOrScopes"),
                         [](const auto& info) { return std::string(info.param); });

// At each Landlock version users have (capped: before 9 the box's keeper hands the MCP server its
// connection to the agent; before 6 it answers for signals too).
class AIToolBoxAsApplicationUnderLandlock : public AIToolBoxAsApplication,
                                            public ::testing::WithParamInterface<int> {};

TEST_P(AIToolBoxAsApplicationUnderLandlock, TheToolCannotBeTheApplication) {
    if (LandlockSandbox::abiVersion() < std::max(GetParam(), 1))
        GTEST_SKIP() << "this kernel's Landlock is older";
    orvtest::ScopedEnv landlock{LandlockSandbox::capVariable, QByteArray::number(GetParam())};
    orvtest::FailingBubblewrap bwrap;
    ASSERT_EQ(AIToolSandbox::status().kind, AIToolSandbox::Kind::landlock);
    expectOnlyTheMCPServerAnswered(attempt());
}

INSTANTIATE_TEST_SUITE_P(Versions, AIToolBoxAsApplicationUnderLandlock,
                         ::testing::ValuesIn(orvtest::landlockAloneVersions()));

// Runs inside the private keyring session the next test starts, the home outside the temporary
// folders as the user's is (a DebianHome, wherever the session's own home is).
class AIToolBoxListing : public AIToolBoxAgent {};

// In every box the kernel allows (bubblewrap; Landlock alone, with bwrap failing as it does where user
// namespaces are refused), the run's MCP server has its launch confirmed by the agent and its listing
// read reaches the agent, which asks the App Store Connect stand-in. Under Landlock alone the server
// cannot see the agent's executable: it knows the agent by the lock the agent holds.
TEST_F(AIToolBoxListing, InnerTheListingToolReadsThroughTheAgentInEveryBox) {
    if (!orvtest::KeyringSession::inside(keyringFlag)) GTEST_SKIP() << "runs inside a private session";
    const TrackedApp app = writeDataFolder();
    // The default: the server answers only the product's own runs.
    QJsonObject config = QJsonDocument::fromJson(orvtest::readFile(data + "/config.json")).object();
    QJsonObject settings = config["settings"].toObject();
    settings["allowExternalMCP"] = false;
    config["settings"] = settings;
    orvtest::writeFile(data + "/config.json", QJsonDocument(config).toJson());
    KeychainStore::apiKeys().set(orvtest::makeECKeyPEM(), KeychainStore::mainKeyAccount(app.accountID));
    orvtest::FakeASCServer asc;
    orvtest::StandInListing listing(
        orvtest::StandInListing::liveInOneVersion(app.id, app.name, "Edit photos in the box."));
    listing.serve(asc);
    orvtest::AgentBundle bundle(data, runtime.path());
    QProcessEnvironment env =
        orvtest::AgentBundle::quietEnvironment(home.file(".config"), asc.baseURL().toString());
    env.insert("DBUS_SESSION_BUS_ADDRESS", qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    ASSERT_TRUE(bundle.start(env)) << bundle.log().toStdString();

    for (const AIToolSandbox::Kind kind : {AIToolSandbox::Kind::bubblewrap, AIToolSandbox::Kind::landlock}) {
        std::optional<orvtest::FailingBubblewrap> failing;
        if (kind == AIToolSandbox::Kind::landlock) failing.emplace();
        if (AIToolSandbox::status().kind != kind) continue;
        SCOPED_TRACE(kind == AIToolSandbox::Kind::bubblewrap ? "bubblewrap" : "Landlock alone");
        // No listing read before: the server must ask the agent.
        QFile::remove(data + "/listing/" + app.id + ".json");
        const size_t asked =
            asc.requests("GET", "/v1/apps/" + app.id.toStdString() + "/appStoreVersions").size();
        tools.setScenario(QStringLiteral("call\n  read-all\n  start-mcp listing {\"appId\":\"%1\"}\n"
                                         "  out {\"type\":\"result\",\"result\":\"done\"}\n")
                              .arg(app.id));
        EXPECT_EQ(run(tools.claude(), {}, bundle.mcpServer()).text, "done");
        const QList<QJsonObject> called = tools.log("mcp-call");
        ASSERT_EQ(called.size(), 1) << bundle.log().toStdString();
        const QString answer = called[0].value("text").toString();
        EXPECT_FALSE(called[0].value("isError").toBool()) << answer.toStdString();
        EXPECT_TRUE(answer.contains("Edit photos in the box."))
            << answer.toStdString() << bundle.log().toStdString();
        EXPECT_FALSE(answer.contains("isn't answering"));
        EXPECT_GT(asc.requests("GET", "/v1/apps/" + app.id.toStdString() + "/appStoreVersions").size(),
                  asked);
    }
}

TEST(AIToolBoxListingSession, TheListingToolInTheBoxReachesTheAgent) {
    if (orvtest::KeyringSession::inside(keyringFlag)) GTEST_SKIP();
    orvtest::KeyringSession::run(
        keyringFlag, {QStringLiteral("AIToolBoxListing.InnerTheListingToolReadsThroughTheAgentInEveryBox")},
        300000);
}

}  // namespace
