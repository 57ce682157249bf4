// One-shot runs of the stand-in tool as real child processes: the answer and what the tool was given,
// the time limit (on an injected awake clock), a tool that ignores SIGTERM while a grandchild holds
// its pipes, output split inside a UTF-8 sequence, the missing OpenRouter key, the MCP server the
// tool starts from the arguments it got and its answer to list_apps, a stop that reaches the tool in
// its box, and the file-read sandbox.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QProcess>
#include <atomic>
#include <thread>

#include "Services/AI/AIOneShot.h"
#include "Services/AI/AIToolSandbox.h"
#include "Services/AI/MCPServerWiring.h"
#include "Services/Database/SQLiteDatabase.h"
#include "platform/Bubblewrap.h"
#include "platform/ChildProcess.h"
#include "support/AgentBundle.h"
#include "support/BoxModes.h"
#include "support/DebianHome.h"
#include "support/FakeAITools.h"
#include "support/LogCapture.h"

using namespace orv;
using Outcome = AIOneShot::Outcome;

namespace {

class AIOneShotTest : public ::testing::Test {
protected:
    AIOneShot::Environment environment() {
        AIOneShot::Environment e;
        QProcessEnvironment inherited = tools.environment();
        inherited.insert("HOME", home);
        e.inherited = inherited;
        e.home = home;
        e.keepAwake = [](const QString&) { return std::shared_ptr<void>(); };
        e.openRouterKey = [] { return std::optional<QString>(); };
        return e;
    }
    AIOneShot::Request request(AIBackend backend, double timeout = 60) {
        AIOneShot::Request r;
        r.backend = backend;
        r.binary = backend == AIBackend::claude ? tools.claude() : tools.codex();
        r.prompt = "What changed?";
        r.workingDirectory = work.path();
        r.timeoutSeconds = timeout;
        r.purpose = "listing-fix";
        return r;
    }

    orvtest::FakeAITools tools;
    orvtest::TempDir work;
    orvtest::TempDir homeDir;
    QString home = homeDir.path();
};

TEST_F(AIOneShotTest, ClaudeAnswersAndGetsThePromptTheArgumentsAndItsEnvironment) {
    orvtest::LogCapture log;
    tools.setScenario(R"(call
  read-all
  out {"type":"system","subtype":"init","session_id":"s"}
  out {"type":"result","is_error":false,"result":"Fix the title.","usage":{"input_tokens":40,"output_tokens":2}}
)");
    AIOneShot::Request r = request(AIBackend::claude);
    r.modelID = "claude-sonnet";
    r.reasoningEffort = "low";
    EXPECT_EQ(AIOneShot::run(r, environment()), (Outcome{"Fix the title.", std::nullopt, AIUsage(42, 0)}));

    ASSERT_EQ(tools.runs().size(), 1);
    EXPECT_EQ(tools.runs()[0],
              AIOneShot::claudeArguments(std::nullopt, "claude-sonnet", QStringLiteral("low")));
    EXPECT_EQ(tools.stdinLines(), QStringList{"What changed?"});
    const QJsonObject start = tools.log("start").first();
    EXPECT_EQ(start.value("cwd").toString(), work.path());
    EXPECT_EQ(start.value("env").toObject().value("CLAUDE_CODE_ENTRYPOINT").toString(), "orvenna");
    EXPECT_TRUE(log.text().contains("AI use: listing-fix, provider claude, model claude-sonnet, effort low"));
    EXPECT_TRUE(log.text().contains("AI/one-shot: prompt 13 bytes, tools false"));
}

TEST_F(AIOneShotTest, FailuresOfTheToolItself) {
    struct Case {
        const char* name;
        AIBackend backend;
        const char* scenario;
        Outcome expected;
    } cases[] = {
        {"exit with standard error",
         AIBackend::claude,
         "call\n read-all\n err Error: Not logged in\n exit 1\n",
         {std::nullopt, "Claude Code exited with status 1: Error: Not logged in", std::nullopt}},
        {"an empty answer",
         AIBackend::codex,
         "call\n read-all\n out "
         "{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":\" \"}}\n"
         " out {\"type\":\"turn.completed\"}\n",
         {std::nullopt, "Codex returned an empty answer.", std::nullopt}},
        {"is_error with usage",
         AIBackend::claude,
         "call\n read-all\n out {\"type\":\"result\",\"is_error\":true,\"result\":\"Credit balance is too "
         "low\","
         "\"usage\":{\"output_tokens\":3}}\n exit 1\n",
         {std::nullopt, "Credit balance is too low", AIUsage(3, 0)}},
        // What reaches the user is one line of text, whatever bytes the tool wrote.
        {"binary garbage and controls",
         AIBackend::claude,
         "call\n read-all\n err \\e[31mError:\\x00 bad\\a\\x7f key \\xff\\xfe\\xc3 \\xe2\\x80\\xaeend\\r\n "
         "exit 2\n",
         {std::nullopt, "Claude Code exited with status 2: [31mError: bad key end", std::nullopt}},
        // A last line the cleaning empties says nothing: the line before it speaks, or nothing does.
        {"a last line of dropped bytes only",
         AIBackend::claude,
         "call\n read-all\n err \\x00\\xff\\xfe\\a\\xe2\\x80\\xae\\xe3\\x85\\xa4\n exit 0\n",
         {std::nullopt, "Claude Code exited with status 0.", std::nullopt}},
        {"a meaningful line before it",
         AIBackend::claude,
         "call\n read-all\n err Error: first\n err \\xef\\xbf\\xbd\\x1b\n exit 3\n",
         {std::nullopt, "Claude Code exited with status 3: Error: first", std::nullopt}},
        {"a tool's own error over many lines",
         AIBackend::claude,
         "call\n read-all\n out {\"type\":\"result\",\"is_error\":true,\"result\":\"line "
         "one\\\\nline\\\\ttwo\\\\u0007\"}\n",
         {std::nullopt, "line one line two", std::nullopt}},
    };
    for (const Case& c : cases) {
        tools.setScenario(c.scenario);
        EXPECT_EQ(AIOneShot::run(request(c.backend), environment()), c.expected) << c.name;
    }
    const Outcome missing = AIOneShot::run(
        [&] {
            AIOneShot::Request r = request(AIBackend::claude);
            r.binary = work.file("no-such-tool");
            return r;
        }(),
        environment());
    EXPECT_EQ(missing.error, "Couldn't launch Claude Code: No such file or directory");

    tools.setScenario(
        QStringLiteral("call\n read-all\n out {\"type\":\"result\",\"is_error\":true,\"result\":\"%1\"}\n")
            .arg(QString(5000, u'x')));
    const QString cut = *AIOneShot::run(request(AIBackend::claude), environment()).error;
    EXPECT_EQ(cut.size(), 400 + 1);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
}

TEST_F(AIOneShotTest, AToolThatWritesPastTheBoundIsStoppedAndTheRunFails) {
    for (const char* verb : {"out-bytes", "err-bytes"}) {
        orvtest::LogCapture log;
        // 64 MB, then it would wait for good; what it started goes with it.
        tools.setScenario(
            QStringLiteral("call\n read-all\n grandchild 600000\n %1 67108864\n sleep 600000\n").arg(verb));
        const Outcome outcome = AIOneShot::run(request(AIBackend::claude), environment());
        EXPECT_EQ(outcome.error, "Claude Code wrote more than 16 MB and was stopped.") << verb;
        EXPECT_FALSE(outcome.text);
        // What was kept of it: the bound, not the 64 MB.
        const bool onOutput = verb == QLatin1String("out-bytes");
        EXPECT_TRUE(log.text().contains(
            QStringLiteral("AI/one-shot: Claude Code wrote more than 16777216 bytes on standard %1 and was "
                           "stopped; kept %2 bytes of output, %3 of error")
                .arg(onOutput ? "output" : "error")
                .arg(onOutput ? 16777216 : 0)
                .arg(onOutput ? 0 : 16777216)))
            << log.text().toStdString();
        // What it started goes with it (the pids it logged are its box's own).
        ASSERT_EQ(tools.log("grandchild").size(), 1) << verb;
        EXPECT_TRUE(orvtest::waitUntil([&] { return tools.living().isEmpty(); })) << verb;
    }
}

TEST_F(AIOneShotTest, TheLimitCountsAwakeTimeAndTheMessageWholeMinutes) {
    orvtest::LogCapture log;
    tools.setScenario("call*\n read-all\n sleep 600000\n");
    for (const auto& [limit, minutes] : {std::pair{90.0, 1}, std::pair{45.0, 0}}) {
        // The computer "was awake" for all but a second of the limit, and slept an hour besides.
        AIOneShot::Environment e = environment();
        auto started = std::make_shared<std::atomic<bool>>(false);
        const qint64 jump = qint64(limit * 1000) - 1000;
        e.awakeMs = [started, jump] {
            return ChildProcess::monotonicMs() + (started->exchange(true) ? jump : 0);
        };
        auto elapsedStarted = std::make_shared<std::atomic<bool>>(false);
        e.elapsedMs = [elapsedStarted, jump] {
            return ChildProcess::boottimeMs() + (elapsedStarted->exchange(true) ? jump + 3600 * 1000 : 0);
        };
        const Outcome outcome = AIOneShot::run(request(AIBackend::codex, limit), e);
        EXPECT_EQ(outcome.error, QStringLiteral("Codex didn't answer within %1 minutes.").arg(minutes));
    }
    EXPECT_TRUE(
        log.text().contains("AI/one-shot: Codex timed out after 1.5 min awake, 61.5 min elapsed; "
                            "stdout 0 bytes; stderr: (empty)"))
        << log.text().toStdString();
}

TEST_F(AIOneShotTest, AToolThatIgnoresSigtermWithAGrandchildOnItsPipesIsKilled) {
    tools.setScenario("call\n ignore-term\n grandchild 60000\n out partial\n sleep 600000\n");
    AIOneShot::Environment e = environment();
    e.graceSeconds = 1;
    QElapsedTimer timer;
    timer.start();
    const Outcome outcome = AIOneShot::run(request(AIBackend::claude, 1), e);
    EXPECT_EQ(outcome.error, "Claude Code didn't answer within 0 minutes.");
    EXPECT_LT(timer.elapsed(), 1000 + 1000 + 3000);  // the limit, the grace, a margin
    ASSERT_EQ(tools.log("grandchild").size(), 1);
    // Killed with the group (a killed orphan may take a moment to be gone).
    EXPECT_TRUE(orvtest::waitUntil([&] { return tools.living().isEmpty(); }));
}

TEST_F(AIOneShotTest, ACharacterSplitAcrossTwoWritesArrivesWhole) {
    tools.setScenario(R"(call
  read-all
  out-raw {"type":"result","result":"caf\xC3
  sleep 50
  out-raw \xA9 \xFF"}\n
)");
    EXPECT_EQ(AIOneShot::run(request(AIBackend::claude), environment()).text,
              QString::fromUtf8("café \xEF\xBF\xBD"));
}

TEST_F(AIOneShotTest, OpenRouterWithoutAKeyStartsNothingAndWithOneRunsCodexWithIt) {
    tools.setScenario(R"(call
  read-all
  out {"type":"thread.started","thread_id":"t"}
  out {"type":"item.completed","item":{"type":"agent_message","text":"ok"}}
  out {"type":"turn.completed","usage":{"input_tokens":9,"output_tokens":1}}
)");
    EXPECT_EQ(AIOneShot::run(request(AIBackend::openRouter), environment()),
              (Outcome{std::nullopt, "OpenRouter API key is missing.", std::nullopt}));
    EXPECT_TRUE(tools.log().isEmpty());

    AIOneShot::Environment e = environment();
    e.openRouterKey = [] { return std::optional<QString>("sk-or-test"); };
    e.openRouterBase = QUrl("http://127.0.0.1:9/api/v1");
    EXPECT_EQ(AIOneShot::run(request(AIBackend::openRouter), e),
              (Outcome{"ok", std::nullopt, AIUsage(10, 0)}));
    const QJsonObject env = tools.log("start").first().value("env").toObject();
    EXPECT_EQ(env.value("OPENROUTER_API_KEY").toString(), "sk-or-test");
    EXPECT_TRUE(tools.runs()[0].contains(
        "model_providers.orvenna_openrouter.base_url=\"http://127.0.0.1:9/api/v1\""));
}

// The tool of a run, in its box, starts the MCP server, and with the default settings (other apps off)
// the server answers it, its launch confirmed by the agent, and reads the data folder; a server that
// refused would answer tools/list with an error. As on a user's machine: the home and the data folder
// lie outside the temporary folders. The run's token stands in none of the tool's arguments (any
// process can read those); it is in its environment, for the server. Once the run has ended its token
// is no run's: a server handed it is refused.
TEST_F(AIOneShotTest, TheToolStartsTheMCPServerWhichTheAgentConfirmsAsTheRunsWhileItLasts) {
    orvtest::DebianHome user;
    const QString data = user.file(".local/share/Orvenna");
    orvtest::writeFile(data + "/config.json",
                       R"({"accounts": [], "settings": {}, "apps": [{"id": "6447000111",
        "name": "Bluebird Notes", "accountID": "9A1C6C2E-5C4E-4C1B-9E51-1F5D6A0B3C11", "currency": "USD",
        "events": []}]})");
    orvtest::TempDir runtime;
    orvtest::ScopedEnv dataEnv{"ORVENNA_DATA_DIR", data.toUtf8()};
    orvtest::ScopedEnv configEnv{"XDG_CONFIG_HOME", user.file(".config").toUtf8()};
    orvtest::ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", runtime.path().toUtf8()};
    orvtest::AgentBundle agent(data, runtime.path());
    ASSERT_TRUE(agent.start(orvtest::AgentBundle::quietEnvironment(user.file(".config"))))
        << agent.log().toStdString();
    home = user.path();
    AIOneShot::Environment e = environment();
    for (AIBackend backend : {AIBackend::claude, AIBackend::codex}) {
        SCOPED_TRACE(backend.rawValue().toStdString());
        tools.setScenario(R"(call
  read-all
  start-mcp list_apps {}
  out {"type":"result","result":"done"}
  out {"type":"item.completed","item":{"type":"agent_message","text":"done"}}
  out {"type":"turn.completed"}
)");
        AIOneShot::Request r = request(backend);
        r.mcpBinary = agent.mcpServer();
        EXPECT_EQ(AIOneShot::run(r, e).text, "done");
        const QList<QJsonObject> listed = tools.log("mcp-tools");
        ASSERT_EQ(listed.size(), 1) << agent.log().toStdString();
        const QJsonArray names = listed[0].value("tools").toArray();
        EXPECT_EQ(names.size(), 14) << QJsonDocument(listed[0]).toJson().toStdString();
        EXPECT_TRUE(names.contains("list_apps"));
        const QList<QJsonObject> called = tools.log("mcp-call");
        ASSERT_EQ(called.size(), 1);
        EXPECT_FALSE(called[0].value("isError").toBool()) << QJsonDocument(called[0]).toJson().toStdString();
        const QString answer = called[0].value("text").toString();
        EXPECT_TRUE(answer.contains("6447000111") && answer.contains("Bluebird Notes"))
            << answer.toStdString();

        const QString token =
            tools.log("start")[0].value("env").toObject().value("ORVENNA_MCP_LAUNCH_TOKEN").toString();
        ASSERT_TRUE(MCPServerWiring::isLaunchToken(token));
        const QStringList arguments = tools.runs()[0];
        for (const QString& argument : arguments)
            EXPECT_FALSE(argument.contains(token)) << argument.toStdString();

        // The run is over: the same token, handed to a server by anyone, is refused.
        QProcess server;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVENNA_MCP_LAUNCH_TOKEN", token);
        server.setProcessEnvironment(env);
        server.start(agent.mcpServer(), QStringList());
        ASSERT_TRUE(server.waitForStarted());
        server.write(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"
                     "\n");
        server.closeWriteChannel();
        ASSERT_TRUE(server.waitForFinished(30000));
        const QJsonObject reply = QJsonDocument::fromJson(server.readAllStandardOutput()).object();
        EXPECT_EQ(reply["error"].toObject()["code"].toInt(), -32001)
            << QJsonDocument(reply).toJson().toStdString();
    }
}

// A home without ~/.cache: the box makes it (0700) for Claude Code's cache, where its logs of the MCP
// servers it ran land, in either box the kernel allows.
TEST_F(AIOneShotTest, TheToolsCacheIsKeptInAHomeWithoutACacheFolder) {
    for (const bool bubblewrap : {true, false}) {
        std::optional<orvtest::FailingBubblewrap> failing;
        if (!bubblewrap) failing.emplace();
        const AIToolSandbox::Kind kind = AIToolSandbox::status().kind;
        if (kind != (bubblewrap ? AIToolSandbox::Kind::bubblewrap : AIToolSandbox::Kind::landlock)) continue;
        SCOPED_TRACE(bubblewrap ? "bubblewrap" : "Landlock alone");
        orvtest::DebianHome user;
        home = user.path();
        ASSERT_FALSE(QFileInfo::exists(user.file(".cache")));
        tools.setScenario(R"(call
  read-all
  write-file $HOME/.cache/claude-cli-nodejs/mcp-logs-orvenna/log.jsonl {"debug":"connected"}
  out {"type":"result","result":"done"}
)");
        AIOneShot::Request r = request(AIBackend::claude);
        // (Under Landlock alone the MCP server's executable keeps the box.)
        r.mcpBinary = orvtest::bundleDir() + "/orvenna-mcp";
        EXPECT_EQ(AIOneShot::run(r, environment()).text, "done");
        EXPECT_EQ(QFileInfo(user.file(".cache")).permissions() & 0x7777,
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                      QFile::WriteUser | QFile::ExeUser);
        EXPECT_EQ(orvtest::readFile(user.file(".cache/claude-cli-nodejs/mcp-logs-orvenna/log.jsonl")),
                  "{\"debug\":\"connected\"}");
    }
}

TEST_F(AIOneShotTest, AStoppedRunGivesTheToolInItsBoxTheChanceToEndCleanly) {
    // bwrap passes no signal on: the stop's SIGTERM must reach the tool inside the box, which then
    // saves its session before it ends, within the grace period before SIGKILL.
    const AIToolSandbox::Status box = AIToolSandbox::status();
    if (box.kind != AIToolSandbox::Kind::bubblewrap)
        GTEST_SKIP() << "bubblewrap can't make its box here: " << box.reason.toStdString();
    const QString saved = tools.folder() + "/session-saved";
    const QString ready = work.file("ready");
    tools.setScenario(
        QStringLiteral("call\n  read-all\n  on-term %1 saved\n  write-file %2 yes\n  sleep 120000\n")
            .arg(saved, ready));
    AIOneShot::Environment e = environment();
    e.graceSeconds = 60;
    const qsw::CancelToken cancel;
    std::optional<Outcome> outcome;
    std::thread run([&] { outcome = AIOneShot::run(request(AIBackend::claude, 600), e, cancel); });
    const bool started = orvtest::waitUntil([&] { return QFileInfo::exists(ready); }, 60000);
    cancel.cancel();
    run.join();
    ASSERT_TRUE(started) << tools.log().size();
    EXPECT_EQ(orvtest::readFile(saved), "saved");
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->text);
}

}  // namespace
