// The real Claude Code and Codex CLIs (as scripts/setup installs them) signed in, with a token service
// of single-use refresh tokens on a stand-in host of its own (TokenServiceStandIn on a StandInHost,
// which the box reaches as another host: its proxy for HTTPS, Codex's token endpoint directly),
// through the one-shot path in their box: the bubblewrap box with its own network and on this
// computer's network (its connections made by its keeper), and under Landlock alone (this kernel's
// version and Debian 12's 2), in a home laid out as Debian makes it.
// Each run starts with an access token about to expire, so that the tool in the box refreshes it:
//   - once the run has ended, the user's own tool (outside any box) refreshes with the refresh token
//     the box was given, and the service answers it;
//   - while a run lasts (the service holds the box's requests), the user's own tool refreshes with the
//     box's refresh token, which reached the user's file already, and again after the run with its own,
//     which the run's end never put back to the box's older one.
// Where a refresh token is used twice the service refuses it, as the real services do. And Codex
// signed in with an API key, in its file and in a real keyring, as its status shows it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <thread>

#include "Model/AI/AIBackend.h"
#include "Services/AI/AIOneShot.h"
#include "Services/AI/AISignIn.h"
#include "Services/AI/AIToolEnvironment.h"
#include "Services/AI/AIToolSandbox.h"
#include "Services/AI/AIToolSignIn.h"
#include "Services/AI/BinaryResolver.h"
#include "support/BoxModes.h"
#include "support/DebianHome.h"
#include "support/KeyringSession.h"
#include "support/RealAITools.h"
#include "support/StandInHost.h"
#include "support/TestSupport.h"
#include "support/TokenServiceStandIn.h"
#include "support/UnsignedToken.h"

using namespace orv;

namespace {

// A sign-in whose access token is about to expire, with `refresh` as its refresh token, as each tool
// writes it: the tool refreshes it before its first request.
QByteArray expiringSignIn(AIBackend backend, const QString& refresh) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (backend == AIBackend::claude) {
        const QJsonObject oauth{
            {"accessToken", "sk-ant-oat01-expiring"},
            {"refreshToken", refresh},
            {"expiresAt", (now + 60) * 1000},
            {"scopes", QJsonArray{"user:inference", "user:profile", "user:sessions:claude_code"}},
            {"subscriptionType", "max"}};
        return QJsonDocument(QJsonObject{{"claudeAiOauth", oauth}}).toJson();
    }
    const QJsonObject auth{{"chatgpt_account_id", "acct-1"}, {"chatgpt_plan_type", "plus"}};
    const QJsonObject tokens{
        {"id_token",
         QString::fromLatin1(orvtest::unsignedToken(
             {{"email", "user@example.com"}, {"exp", now - 10}, {"https://api.openai.com/auth", auth}}))},
        {"access_token", QString::fromLatin1(orvtest::unsignedToken(
                             {{"exp", now - 10}, {"https://api.openai.com/auth", auth}}))},
        {"refresh_token", refresh},
        {"account_id", "acct-1"}};
    return QJsonDocument(QJsonObject{{"OPENAI_API_KEY", QJsonValue::Null},
                                     {"tokens", tokens},
                                     {"last_refresh", "2024-01-01T00:00:00Z"}})
        .toJson();
}

// The refresh token a sign-in holds.
QString refreshTokenOf(AIBackend backend, const QByteArray& signIn) {
    const QJsonObject object = QJsonDocument::fromJson(signIn).object();
    return backend == AIBackend::claude
               ? object.value("claudeAiOauth").toObject().value("refreshToken").toString()
               : object.value("tokens").toObject().value("refresh_token").toString();
}

// The box with its own network and on this computer's; Landlock alone at this kernel's version and at
// Debian 12's.
constexpr orvtest::BoxMode kModes[] = {orvtest::boxMode("Bubblewrap"),
                                       orvtest::boxMode("BubblewrapWithoutSlirp4netns"),
                                       orvtest::boxMode("Landlock11"), orvtest::boxMode("Landlock2")};

class RealAISignInTest : public ::testing::TestWithParam<orvtest::BoxMode> {
protected:
    void SetUp() override {
        if (const QString missing = orvtest::RealAITools::missing(); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        ORV_REQUIRE_STAND_IN_HOST(host);
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(standIn.isValid()) << "the token service stand-in did not start";
        const orvtest::BoxMode& mode = GetParam();
        played.emplace(mode);
        if (!played->skipReason().isEmpty()) GTEST_SKIP() << played->skipReason().toStdString();
        orvtest::writeFile(home.file(".local/share/Orvenna/config.json"), R"({"accounts": [], "apps": []})");
        const AIToolSandbox::Status status = AIToolSandbox::status();
        ASSERT_EQ(status.kind, mode.kind);
        ASSERT_EQ(status.ownNetwork, mode.ownNetwork);
        user = QProcessEnvironment::systemEnvironment();
        user.insert("HOME", home.path());
        for (const char* name : {"CLAUDE_CONFIG_DIR", "CODEX_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME",
                                 "XDG_CACHE_HOME", "XDG_DATA_HOME", "ANTHROPIC_API_KEY", "OPENAI_API_KEY"})
            user.remove(QString::fromLatin1(name));
        standIn.pointAt(user);
    }

    QString signInFile(AIBackend backend) const {
        return home.file(backend == AIBackend::claude ? ".claude/.credentials.json" : ".codex/auth.json");
    }
    // The box's copy of it, in the tool home of the run going on (its folder in the test's own
    // temporary folder).
    QString boxCopy(AIBackend backend) const {
        const QFileInfoList found = QDir(runs.path()).entryInfoList({"orvenna-*"}, QDir::Dirs);
        if (found.size() != 1) return {};
        return found.first().filePath() +
               (backend == AIBackend::claude ? "/claude/.credentials.json" : "/codex/auth.json");
    }
    QString binary(AIBackend backend) const {
        return backend == AIBackend::claude ? orvtest::RealAITools::claude() : orvtest::RealAITools::codex();
    }
    QString refreshTokenNow(AIBackend backend) const {
        return refreshTokenOf(backend, orvtest::readFile(signInFile(backend)));
    }

    // Time passes for the user's own tool: its access token expires, its refresh token stays.
    void expireUsersAccessToken(AIBackend backend) {
        const QString file = signInFile(backend);
        orvtest::writeFile(file + ".new", expiringSignIn(backend, refreshTokenNow(backend)));
        ASSERT_TRUE(QFile::remove(file) && QFile::rename(file + ".new", file));
    }

    // The tool in its box, as the product's one-shot runs it, on a thread of its own until `cancel`.
    std::thread startBoxedRun(AIBackend backend, const qsw::CancelToken& cancel) {
        AIOneShot::Request request;
        request.backend = backend;
        request.binary = binary(backend);
        request.prompt = "Which of my apps grew last week?";
        request.mcpBinary = orvtest::bundleDir() + "/orvenna-mcp";
        request.workingDirectory = work.path();
        request.timeoutSeconds = 300;
        request.purpose = "weekly-report";
        return std::thread([this, request, cancel] {
            AIOneShot::Environment environment;
            environment.inherited = user;
            environment.home = home.path();
            environment.keepAwake = [](const QString&) { return std::shared_ptr<void>(); };
            AIOneShot::run(request, environment, cancel);
        });
    }

    // The user's own tool, outside any box, until it has refreshed with the refresh token its file
    // holds and kept what it got: the service's answer to that refresh. (Claude Code ends by itself
    // once the service has answered it: ended in its refresh, it would leave its lock to go stale.)
    std::optional<orvtest::TokenServiceStandIn::Refresh> usersOwnToolRefreshes(AIBackend backend) {
        const QString token = refreshTokenNow(backend);
        QProcess own;
        own.setProcessEnvironment(user);
        own.setWorkingDirectory(work.path());
        own.setProgram(binary(backend));
        own.setArguments(backend == AIBackend::claude
                             ? QStringList{"-p", "Hello"}
                             : QStringList{"exec", "--skip-git-repo-check", "--ephemeral", "-"});
        own.setProcessChannelMode(QProcess::MergedChannels);
        // In a group of its own: Codex's launcher runs the tool as its child, which must end with it.
        own.setChildProcessModifier([] { ::setsid(); });
        own.start();
        own.write("Hello\n");
        own.closeWriteChannel();
        const std::optional<orvtest::TokenServiceStandIn::Refresh> refresh =
            standIn.waitForRefresh(backend == AIBackend::claude ? "claude" : "codex", token);
        if (backend == AIBackend::claude) {
            orvtest::waitUntil([&] { return own.state() == QProcess::NotRunning; }, 120000);
        } else if (refresh && refresh->ok) {
            orvtest::waitUntil([&] { return refreshTokenNow(backend) == refresh->issued; }, 60000);
        }
        if (own.processId() > 0) ::kill(-pid_t(own.processId()), SIGKILL);
        own.waitForFinished(30000);
        return refresh;
    }

    // Time passes, and the user's own tool refreshes: with a refresh token never used before.
    std::optional<orvtest::TokenServiceStandIn::Refresh> expectUsersOwnToolRefreshes(AIBackend backend) {
        const std::string name = backend.displayName().toStdString();
        [&] { ASSERT_NO_FATAL_FAILURE(expireUsersAccessToken(backend)); }();
        const auto own = usersOwnToolRefreshes(backend);
        EXPECT_TRUE(own) << name;
        EXPECT_TRUE(own && own->ok) << name
                                    << ": the user's own tool refreshed with a refresh token used already\n"
                                    << standIn.history();
        return own;
    }

    orvtest::DebianHome home;
    orvtest::TempDir work;
    orvtest::StandInHost host;
    orvtest::TokenServiceStandIn standIn{work.file("token-service"), host};
    orvtest::ScopedEnv dataEnv{"ORVENNA_DATA_DIR", home.file(".local/share/Orvenna").toUtf8()};
    // The runs' folders, where the test finds the one going on.
    orvtest::TempDir runs;
    orvtest::ScopedEnv runsEnv{"TMPDIR", runs.path().toUtf8()};
    std::optional<orvtest::PlayedBoxMode> played;
    QProcessEnvironment user;
};

TEST_P(RealAISignInTest, AfterABoxedRunTheUsersOwnToolStillRefreshes) {
    for (const AIBackend backend : {AIBackend::claude, AIBackend::codex}) {
        const std::string name = backend.displayName().toStdString();
        const QString first = backend == AIBackend::claude ? "sk-ant-ort01-first" : "rt-first";
        orvtest::writeFile(signInFile(backend), expiringSignIn(backend, first));
        qsw::CancelToken cancel;
        std::thread run = startBoxedRun(backend, cancel);
        const auto boxed = standIn.waitForRefresh(backend == AIBackend::claude ? "claude" : "codex", first);
        ASSERT_TRUE(boxed && boxed->ok) << name;
        // (Once the tool in the box has its refresh in its own file, the run may end.)
        EXPECT_TRUE(orvtest::waitUntil(
            [&] { return refreshTokenOf(backend, orvtest::readFile(boxCopy(backend))) == boxed->issued; },
            60000))
            << name;
        cancel.cancel();
        run.join();
        EXPECT_TRUE(orvtest::waitUntil(AIToolSignIn::settled)) << name;
        EXPECT_EQ(refreshTokenNow(backend), boxed->issued) << name;
        expectUsersOwnToolRefreshes(backend);
    }
}

TEST_P(RealAISignInTest, TheUsersOwnToolRefreshingDuringARunKeepsItsSignIn) {
    for (const AIBackend backend : {AIBackend::claude, AIBackend::codex}) {
        const std::string name = backend.displayName().toStdString();
        const QString tool = backend == AIBackend::claude ? "claude" : "codex";
        const QString first = backend == AIBackend::claude ? "sk-ant-ort01-during" : "rt-during";
        orvtest::writeFile(signInFile(backend), expiringSignIn(backend, first));
        standIn.hold();
        qsw::CancelToken cancel;
        std::thread run = startBoxedRun(backend, cancel);
        const auto boxed = standIn.waitForRefresh(tool, first);
        ASSERT_TRUE(boxed && boxed->ok) << name;
        // The box's refresh reaches the user's file while the run lasts.
        EXPECT_TRUE(orvtest::waitUntil([&] { return refreshTokenNow(backend) == boxed->issued; }, 60000))
            << name;

        const auto during = expectUsersOwnToolRefreshes(backend);
        ASSERT_TRUE(during && during->ok) << name;

        // Claude Code's turn ends once its request is answered; Codex retries until it is stopped.
        standIn.release();
        if (backend == AIBackend::codex) cancel.cancel();
        run.join();
        EXPECT_TRUE(orvtest::waitUntil(AIToolSignIn::settled)) << name;
        // The run's end put no older sign-in back.
        EXPECT_EQ(refreshTokenNow(backend), during->issued) << name;
        expectUsersOwnToolRefreshes(backend);
    }
}

// A Codex signed in with an API key, kept in its file or in the keyring (a real gnome-keyring in a
// private session): the status reads signed in, and for the keyring, which the box's runs (with
// --ignore-user-config and no session bus) can't reach, says what to change.
constexpr const char* keyringFlag = "ORV_REAL_AI_SIGN_IN_KEYRING_SESSION";

TEST(RealAISignInKeyring, InnerCodexWithAnAPIKeyInItsFileOrTheKeyring) {
    if (!orvtest::KeyringSession::inside(keyringFlag)) GTEST_SKIP() << "runs inside a private session";
    if (const QString missing = orvtest::RealAITools::missing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    for (const bool keyring : {false, true}) {
        orvtest::DebianHome home;
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment user = QProcessEnvironment::systemEnvironment();
        user.insert("HOME", home.path());
        user.remove("CODEX_HOME");
        if (keyring)
            orvtest::writeFile(home.file(".codex/config.toml"), "cli_auth_credentials_store = \"keyring\"\n");
        QProcess login;
        login.setProcessEnvironment(user);
        login.start(orvtest::RealAITools::codex(), {"login", "--with-api-key"});
        login.write("sk-test-orvenna-0123456789\n");
        login.closeWriteChannel();
        ASSERT_TRUE(login.waitForFinished(60000));
        ASSERT_EQ(login.exitCode(), 0) << login.readAllStandardError().constData();
        EXPECT_EQ(QFile::exists(home.file(".codex/auth.json")), !keyring);

        BinaryResolver::Environment found;
        found.home = home.path();
        found.searchPath = QFileInfo(orvtest::RealAITools::codex()).absolutePath();
        found.shell = QString("");
        found.systemRoot = home.file("no-system");
        found.onMainThread = [] { return false; };
        found.codexApplicationCopies = {};
        BinaryResolver resolver(found);
        AISignIn::Environment environment;
        environment.resolver = &resolver;
        environment.environment = [&](const QString& binary) {
            return AIToolEnvironment::make(std::nullopt, binary, user, home.path(), std::nullopt);
        };
        const std::optional<AISignIn::Status> status = AISignIn::status(AIBackend::codex, environment);
        ASSERT_TRUE(status) << "keyring " << keyring;
        EXPECT_TRUE(status->signedIn) << "keyring " << keyring;
        EXPECT_EQ(status->accountSummary, "API key configured") << "keyring " << keyring;
        EXPECT_EQ(status->note,
                  keyring ? std::optional(AISignIn::keyringNote("~/.codex/config.toml")) : std::nullopt)
            << "keyring " << keyring;
    }
}

TEST(RealAISignInKeyring, CodexWithAnAPIKeyInAPrivateSession) {
    if (orvtest::KeyringSession::inside(keyringFlag)) GTEST_SKIP();
    orvtest::KeyringSession::run(
        keyringFlag, {QStringLiteral("RealAISignInKeyring.InnerCodexWithAnAPIKeyInItsFileOrTheKeyring")},
        180000);
}

INSTANTIATE_TEST_SUITE_P(Boxes, RealAISignInTest, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<orvtest::BoxMode>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
