// The pure rules around the AI tools' processes: their environment, the MCP server wiring, the Codex
// event parser and the one-shot run's output readers and answer helpers.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <vector>

#include "Services/AI/AIOneShot.h"
#include "Services/AI/AIToolEnvironment.h"
#include "Services/AI/CodexEventParser.h"
#include "Services/AI/MCPServerWiring.h"
#include "Services/AI/ToolOutputLine.h"
#include "platform/AppEnvironment.h"
#include "support/AIStreamEventPrinter.h"
#include "support/TestSupport.h"

using namespace orv;
using Kind = AIStreamEvent::Kind;

namespace {

// Text that is malformed, or whose top level is not an object, gives an empty QJsonObject instead
// of a failure. A typo in a literal passed here therefore shows up as a mismatch in the
// expectation that uses it, not as a parse error.
QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// The same inherited variables go through several calls of make() that differ in backend, tool
// path and key, so each difference in the result comes from those arguments. The home folder lies
// in a temporary folder, and the user's own tools play no part.
TEST(AIToolEnvironment, SearchPathNodeRuntimeAndKeys) {
    orvtest::TempDir dir;
    const QString home = dir.file("home");
    const QString bin = home + "/.local/bin";
    orvtest::writeFile(bin + "/codex", "#!/bin/sh\n");
    orvtest::writeFile(bin + "/node", "#!/bin/sh\n");
    // The execute bit makes node a runnable program beside codex. That is the situation in which
    // the tool's own folder goes to the front of PATH.
    QFile(bin + "/node").setPermissions(QFile::ReadOwner | QFile::ExeOwner);

    // A default-constructed QProcessEnvironment is empty, so the PATH and the keys of the machine
    // running the test cannot get into the results.
    QProcessEnvironment inherited;
    inherited.insert("PATH", "/usr/bin:/bin");
    inherited.insert("OPENAI_API_KEY", "x");
    inherited.insert("OPENROUTER_API_KEY", "y");
    const QProcessEnvironment openRouter =
        AIToolEnvironment::make(AIBackend::openRouter, bin + "/codex", inherited, home, std::nullopt);
    // The first entry is the tool's folder, put there because node lies beside codex. The second
    // is the home folder's .local/bin, here the same folder. The two fixed folders follow, and the
    // inherited PATH comes last, so its entries cannot hide the ones before them.
    EXPECT_EQ(
        openRouter.value("PATH"),
        bin + ":" + bin + ":/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin");  // listed twice on purpose
    // With no key passed, the inherited OpenRouter key is not used as a fallback: both inherited
    // keys are removed, and the tool starts with neither.
    EXPECT_FALSE(openRouter.contains("OPENAI_API_KEY"));
    EXPECT_FALSE(openRouter.contains("OPENROUTER_API_KEY"));
    EXPECT_EQ(openRouter.value("CLAUDE_CODE_ENTRYPOINT"), "orvenna");

    // For this backend the last argument decides the key: "sk-or-1" arrives in the variable where
    // the inherited environment had "y".
    const QProcessEnvironment withKey = AIToolEnvironment::make(AIBackend::openRouter, bin + "/codex",
                                                                inherited, home, QStringLiteral("sk-or-1"));
    EXPECT_EQ(withKey.value("OPENROUTER_API_KEY"), "sk-or-1");

    // Other backends keep the inherited keys; a tool without a runtime beside it is not put first.
    const QProcessEnvironment claude = AIToolEnvironment::make(
        AIBackend::claude, dir.file("elsewhere/claude"), inherited, home, QStringLiteral("ignored"));
    // Claude's environment is not filtered, and the key passed for it has no effect: the variable
    // still holds the inherited "y", not "ignored".
    EXPECT_EQ(claude.value("OPENAI_API_KEY"), "x");
    EXPECT_EQ(claude.value("OPENROUTER_API_KEY"), "y");
    EXPECT_TRUE(claude.value("PATH").startsWith(home + "/.local/bin:/opt/homebrew/bin:"));

    // Without an inherited PATH no empty element (the working folder) is added.
    const QProcessEnvironment bare = AIToolEnvironment::make(std::nullopt, dir.file("elsewhere/claude"),
                                                             QProcessEnvironment(), home, std::nullopt);
    EXPECT_EQ(bare.value("PATH"), home + "/.local/bin:/opt/homebrew/bin:/usr/local/bin");
}

TEST(MCPServerWiring, TheServerBesideTheProgramsAndHowEachToolIsToldAboutIt) {
    struct Case {
        const char* path;
        const char* command;
    } cases[] = {
        {"/opt/a b/orvenna-mcp", R"(mcp_servers.orvenna.command="/opt/a b/orvenna-mcp")"},
        {"/x\"y\\z", R"(mcp_servers.orvenna.command="/x\"y\\z")"},
        // A line break must not end the value and start a key of its own.
        {"/a\nsandbox_mode=\"danger\"", R"(mcp_servers.orvenna.command="/a\nsandbox_mode=\"danger\"")"},
        {"/a\tb\x01", R"(mcp_servers.orvenna.command="/a\tb\u0001")"},
    };
    // The token is passed on from the tool's environment, never written in an argument.
    for (const Case& c : cases)
        EXPECT_EQ(MCPServerWiring::codexMCPArguments({c.path, "0123456789abcdef0123456789abcdef", {}}),
                  (QStringList{"-c", c.command, "-c", "mcp_servers.orvenna.args=[]", "-c",
                               R"(mcp_servers.orvenna.env_vars=["ORVENNA_MCP_LAUNCH_TOKEN"])"}))
            << c.path;
    // The launch's variables go in the server's entry, quoted the same way.
    EXPECT_EQ(MCPServerWiring::codexMCPArguments({"/s", "t", {{"XDG_RUNTIME_DIR", "/run/user/1000\n\"x\""}}})
                  .mid(6),
              (QStringList{"-c", R"(mcp_servers.orvenna.env.XDG_RUNTIME_DIR="/run/user/1000\n\"x\"")"}));

    // A launch: a fresh token each time, of the form the server takes; the folders the server must use.
    const MCPServerWiring::Launch first = MCPServerWiring::launch("/s/orvenna-mcp");
    // Same path, second call: what differs between the two launches has to come from launch()
    // itself.
    const MCPServerWiring::Launch second = MCPServerWiring::launch("/s/orvenna-mcp");
    // This ties the generator to the checker. If the form of the token changes in one of them
    // alone, the launches made here stop passing.
    EXPECT_TRUE(MCPServerWiring::isLaunchToken(first.token)) << first.token.toStdString();
    EXPECT_NE(first.token, second.token);
    // The token is the box's to hand to the tool in its environment: not one of the server entry's
    // variables, which go into the tool's arguments and configuration.
    EXPECT_FALSE(first.environment.contains("ORVENNA_MCP_LAUNCH_TOKEN"));
    {
        // The stray token has the accepted form, so its absence from the launch cannot be put down
        // to a check of its form. A variable of that name in this process must not reach the
        // server's entry either.
        orvtest::ScopedEnv stray{"ORVENNA_MCP_LAUNCH_TOKEN", QByteArray("0123456789abcdef0123456789abcdef")};
        EXPECT_FALSE(
            MCPServerWiring::launch("/s/orvenna-mcp").environment.contains("ORVENNA_MCP_LAUNCH_TOKEN"));
    }
    // absolutePath() gives the folder that contains the runtime folder, without the last
    // component. A path such as /run/user/1000/name would give /run/user/1000, because the
    // variable names the parent in which the runtime folder lies.
    EXPECT_EQ(first.environment.value("XDG_RUNTIME_DIR"),
              QFileInfo(AppEnvironment::runtimeFolderURL()).absolutePath());
    EXPECT_TRUE(first.environment.contains("ORVENNA_DATA_DIR"));
    // The texts fail in different ways: nothing at all, capital hex digits, a path, 16 digits
    // instead of 32, and 32 good digits followed by a slash. The last one shows that the whole
    // text must match, not just its beginning.
    for (const char* text : {"", "0123456789ABCDEF0123456789ABCDEF", "../../../../tmp/x", "0123456789abcdef",
                             "0123456789abcdef0123456789abcdef/"})
        EXPECT_FALSE(MCPServerWiring::isLaunchToken(text)) << text;

    // The server is the programs' sibling, and only an executable one counts.
    orvtest::TempDir programs;
    // The same folder is asked in three states: without the file, with a file that cannot be run,
    // and with an executable one. A file without the execute bit gives the same std::nullopt as a
    // missing file.
    EXPECT_EQ(MCPServerWiring::mcpServerIn(programs.path()), std::nullopt);
    orvtest::writeFile(programs.file("orvenna-mcp"), "#!/bin/sh\n");
    EXPECT_EQ(MCPServerWiring::mcpServerIn(programs.path()), std::nullopt);
    QFile(programs.file("orvenna-mcp")).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_EQ(MCPServerWiring::mcpServerIn(programs.path()), programs.file("orvenna-mcp"));

    const auto config = MCPServerWiring::claudeMCPConfig({"/opt/a b/orvenna-mcp", "t", {{"A", "1"}}});
    // An ASSERT, because the next statement dereferences config and an empty optional must end the
    // test first.
    ASSERT_TRUE(config);
    const QJsonObject servers =
        QJsonDocument::fromJson(config->toUtf8()).object().value("mcpServers").toObject();
    // Comparing the complete key list also catches a second server. The later lookups would miss
    // one, as they ask for a single name.
    ASSERT_EQ(servers.keys(), QStringList{"orvenna"});
    EXPECT_EQ(servers.value("orvenna").toObject().value("command").toString(), "/opt/a b/orvenna-mcp");
    EXPECT_EQ(servers.value("orvenna").toObject().value("args").toArray(), QJsonArray());
    // The whole env object is compared, so the launch's token "t" would fail this line if it were
    // added beside A.
    EXPECT_EQ(servers.value("orvenna").toObject().value("env").toObject(), (QJsonObject{{"A", "1"}}));
}

// What two readings of a line find: the same at each path, and the same whole object.
void expectSameFinds(const ToolOutputLine& a, const ToolOutputLine& b, const std::string& shown) {
    // The paths cover top-level keys, nested ones and a parent that does not exist. For some lines
    // "event" is a string or an array, so the longer paths also have to cope with a parent that is
    // not an object.
    for (const ToolOutputLine::Path path :
         {ToolOutputLine::Path{"type"}, ToolOutputLine::Path{"text"}, ToolOutputLine::Path{"event"},
          ToolOutputLine::Path{"event", "type"}, ToolOutputLine::Path{"event", "delta", "text"},
          ToolOutputLine::Path{"missing", "type"}}) {
        std::string where = shown + " at";
        for (const std::string_view key : path) where += " " + std::string(key);
        EXPECT_EQ(a.string(path), b.string(path)) << where;
        EXPECT_EQ(a.isObject(path), b.isObject(path)) << where;
        // These texts occur as values in the lines read below, so is() is compared both where it
        // matches and where it does not.
        for (const std::string_view text : {"b", "x", "y"})
            EXPECT_EQ(a.is(path, text), b.is(path, text)) << where;
    }
    // This reaches the members no path above asks for, such as "n" or an escaped key.
    EXPECT_EQ(a.object(), b.object()) << shown;
}

// The fast reading of a tool's line must find what QJsonObject finds, and take or refuse the same
// lines; the lines simdjson declines go to Qt. Read together, as the lines of one read are, each line
// is taken or refused and found in as read alone, whatever lies around it.
TEST(ToolOutputLine, FindsWhatQtFinds) {
    // 100 levels stay within the 1024 that Qt's JSON parser accepts, and 2000 go beyond it. The
    // two lines built from these are alike except for depth, so they test the limit and not the
    // shape.
    const QByteArray deep = QByteArray(100, '[') + QByteArray(100, ']');
    const QByteArray tooDeep = QByteArray(2000, '[') + QByteArray(2000, ']');
    // No expected result is listed, because Qt's reading supplies it. The first line shows why
    // that matters: of repeated keys Qt keeps the last, so "type" must be "b" and "event" must
    // hold "y", while a reader that stops at the first match would find "a" and "x".
    const QList<QByteArray> lines{
        R"({"type":"a","type":"b","event":{"type":"x"},"event":{"type":"y"}})",
        R"({"t\u0079pe":"b","text":"a\"b\\c\/\u00e9\ud83d\ude00\n\t"})",
        R"({"text":"t\u0000x","\u00e9":"x"})",
        R"({"text":"\ud800 lone"})",
        R"({"type":"b"} x)",
        R"({"type":"b"}{"type":"x"})",
        "\xEF\xBB\xBF{\"type\":\"b\"}",
        "  {\"type\":\"b\"}\r",
        " \t\r",
        "{\"text\":\"\xff\"}",
        "{\"text\":\"raw\ttab\"}",
        R"([{"type":"b"}])",
        R"("b")",
        "",
        "{",
        "}",
        R"({"type":})",
        // One object split across two lines.
        R"({"type":"b",)",
        R"("text":"x"})",
        R"({"text":"unended)",
        R"({"text":"deep","a":)" + deep + "}",
        R"({"text":"too deep","a":)" + tooDeep + "}",
        R"({"n":123456789012345678901234567890,"text":"big"})",
        R"({"n":1e400,"text":"huge"})",
        R"({"event":"x","text":7})",
        R"({"event":[{"type":"x"}],"type":null})",
        R"({"event":{"type":5,"delta":{"text":"d"}}})",
        R"({"text":")" + QByteArray(20 * 1024, 'x') + R"("})",
        R"({"text":")" + QByteArray(300 * 1024, 'x') + R"("})",
    };
    // One reader takes all the lines in turn, so anything left over from an earlier line shows up
    // as a wrong find in a later one.
    ToolOutputLine fast;
    for (const QByteArray& line : lines) {
        // Cut to 80 bytes, since the longest line holds 300 KiB of text and would swamp a failure
        // message.
        const std::string shown = line.left(80).toStdString();
        const QJsonDocument document = QJsonDocument::fromJson(line);
        ASSERT_EQ(fast.read(line), document.isObject()) << shown;
        // For a line Qt refuses, document.object() is empty. The reader must then find nothing as
        // well, even though it may have held values from the line before.
        expectSameFinds(fast, ToolOutputLine(document.object()), shown);
    }
    // Values found stay right when the next line is shorter.
    ASSERT_TRUE(fast.read(R"({"text":"short"})"));
    // The last line of the table had 300 * 1024 characters at this same key, so a length or buffer
    // kept from it would spoil this answer.
    EXPECT_EQ(fast.string({"text"}), QString("short"));
    EXPECT_TRUE(fast.is({"text"}, "short"));

    // The lines in a row, each between good ones, and a run of good ones longer than one pass.
    const QByteArray good = R"({"type":"x","event":{"type":"y","delta":{"text":"d"}}})";
    QList<QByteArray> interleaved;
    // A good line on both sides shows whether a broken one, such as an unended string, swallows
    // its neighbour. In the plain list the two halves of the split object stand next to each other
    // instead, and must not be joined into one valid object.
    for (const QByteArray& line : lines) interleaved << good << line;
    // The good line is 54 bytes long, so this run comes to 108,000 bytes.
    const QList<QByteArray> many(2000, good);
    for (const QList<QByteArray>& together : {lines, interleaved, many}) {
        // The views own no bytes. They point into the arrays of together, which has to outlive the
        // reading.
        const std::vector<QByteArrayView> views(together.cbegin(), together.cend());
        // pass is filled by readLines() and alone by read(). Inside the callback pass answers for
        // the line just reported, so the comparison has to happen there and not after the loop.
        ToolOutputLine pass, alone;
        size_t seen = 0;
        pass.readLines(views, [&](qsizetype index, bool isObject) {
            // seen is compared before it is incremented, so the indexes must run 0, 1, 2 and so
            // on, with no line skipped, repeated or out of order.
            EXPECT_EQ(size_t(index), seen++);
            const std::string shown = together[index].left(80).toStdString();
            EXPECT_EQ(isObject, alone.read(views[size_t(index)])) << shown;
            expectSameFinds(pass, alone, shown);
            return true;
        });
        // Without this count, a reading that ended early or never called back would pass.
        EXPECT_EQ(seen, views.size());
    }

    // A reader that is done stops the reading.
    const std::vector<QByteArrayView> three{good, "not json", good};
    qsizetype calls = 0;
    // The first call returns 1 < 2 and asks for more; the second returns 2 < 2 and stops, so the
    // third line is not delivered. The second line is not JSON, which shows that refused lines are
    // reported too and can end the reading.
    fast.readLines(three, [&](qsizetype, bool) { return ++calls < 2; });
    EXPECT_EQ(calls, 2);
}

TEST(CodexEventParser, EventsOfATurn) {
    using E = AIStreamEvent;
    // The events expected for a line depend on the lines before it. The second message of a turn
    // gets a "\n\n" ahead of it, and an error line yields nothing by itself but supplies the text
    // for a later turn.failed that brings no message.
    struct Step {
        const char* line;
        QList<AIStreamEvent> events;
    };
    // The order of the steps matters. Usage adds input and output, 1000 + 50 = 1050, with the 800
    // cached tokens given separately and not added; cached tokens alone yield no usage event. An
    // error message that is itself JSON is unpacked to its inner message, while "{not json" is
    // kept as it stands.
    const QList<Step> steps{
        {R"({"type":"thread.started","thread_id":"t-1"})", {E::sessionIDEvent("t-1")}},
        {R"({"type":"thread.started"})", {}},
        {R"({"type":"item.started","item":{"type":"web_search"}})", {E::toolUseEvent("web_search")}},
        {R"({"type":"item.started","item":{"type":"reasoning"}})", {E::activityEvent()}},
        {R"({"type":"item.started","item":{}})", {}},
        {R"({"type":"item.completed","item":{"type":"agent_message","text":""}})", {}},
        {R"({"type":"item.completed","item":{"type":"agent_message","text":"A"}})", {E::textDeltaEvent("A")}},
        {R"({"type":"item.completed","item":{"type":"agent_message","text":"B"}})",
         {E::textDeltaEvent("\n\n"), E::textDeltaEvent("B")}},
        {R"({"type":"item.completed","item":{"type":"command_execution"}})", {E::activityEvent()}},
        {R"({"type":"item.completed","item":{"id":"x"}})", {E::activityEvent()}},
        {R"({"type":"turn.completed","usage":{"input_tokens":1000,"cached_input_tokens":800,"output_tokens":50}})",
         {E::usageEvent(AIUsage(1050, 800)), E::turnCompletedEvent()}},
        // The next turn's first message has no separator.
        {R"({"type":"item.completed","item":{"type":"agent_message","text":"C"}})", {E::textDeltaEvent("C")}},
        {R"({"type":"turn.completed","usage":{"cached_input_tokens":3}})", {E::turnCompletedEvent()}},
        {R"({"type":"error","message":"{\"error\":{\"message\":\"quota exceeded\"}}"})", {}},
        {R"({"type":"turn.failed","error":{}})", {E::turnFailedEvent("quota exceeded")}},
        {R"({"type":"item.completed","item":{"type":"error","message":"{not json"}})", {}},
        {R"({"type":"turn.failed"})", {E::turnFailedEvent("{not json")}},
        {R"({"type":"turn.failed","error":{"message":"{\"message\":\"bad model\"}"}})",
         {E::turnFailedEvent("bad model")}},
        {R"({"type":"something.else"})", {}},
        {R"({"type":7})", {}},
    };
    // One parser for all the steps, since the state it carries from line to line is what is
    // tested. After a failure, look at the first failing line, as later ones may fail only in its
    // wake.
    CodexEventParser parser;
    for (const Step& step : steps) EXPECT_EQ(parser.events(object(step.line)), step.events) << step.line;

    // A new parser has no earlier error to fall back on and the line brings none, so the fixed
    // sentence is used.
    EXPECT_EQ(CodexEventParser().events(object(R"({"type":"turn.failed"})")),
              QList<AIStreamEvent>{E::turnFailedEvent("The assistant reported an error.")});
}

TEST(AIOneShotOutput, ClaudeAndCodexOutcomes) {
    using Outcome = AIOneShot::Outcome;
    const QString result =
        R"({"type":"result","is_error":false,"result":"Answer","usage":{"output_tokens":10}})";
    // An expected outcome lists the answer, the failure and the usage. A failure takes the tool's
    // own message first, as with "Overloaded", and otherwise the program's name and status with
    // the last useful line of err. Status 0 without any output is still a failure. Of two usages
    // the later one counts, giving 2 and not 3.
    struct Case {
        const char* name;
        AIBackend backend;
        // QString and not const char*, because one err text contains a NUL. QStringLiteral keeps
        // it and what follows, where a C string would end.
        QString out, err;
        int status;
        Outcome expected;
    } cases[] = {
        {"claude result then noise",
         AIBackend::claude,
         R"({"type":"system"})"
         "\n" +
             result + "\nnot json\n",
         "",
         0,
         {"Answer", std::nullopt, AIUsage(10, 0)}},
        {"claude signed out",
         AIBackend::claude,
         R"({"type":"result","is_error":true,"result":""})",
         "Error: Not logged in\n",
         1,
         {std::nullopt, "Claude Code exited with status 1: Error: Not logged in", std::nullopt}},
        {"claude tool error kept with usage",
         AIBackend::claude,
         R"({"type":"result","is_error":true,"result":"Overloaded","usage":{"input_tokens":5}})",
         "",
         1,
         {std::nullopt, "Overloaded", AIUsage(5, 0)}},
        {"claude empty answer",
         AIBackend::claude,
         R"({"type":"result","result":"  \n"})",
         "",
         0,
         {std::nullopt, "Claude Code returned an empty answer.", std::nullopt}},
        {"claude silent",
         AIBackend::claude,
         "",
         "",
         0,
         {std::nullopt, "Claude Code exited with status 0.", std::nullopt}},
        // Judged as it will be shown: a last line the cleaning empties says nothing.
        {"claude last line only of bytes the cleaning drops",
         AIBackend::claude,
         "",
         QStringLiteral("\x1b\x00\u200B\uFFFD\u3164\u2800\n"),
         0,
         {std::nullopt, "Claude Code exited with status 0.", std::nullopt}},
        {"claude last line empty after cleaning, the line before it says what",
         AIBackend::claude,
         "",
         QStringLiteral("Error: rate limited\n\uFFFD\u115F\x07\n"),
         1,
         {std::nullopt, "Claude Code exited with status 1: Error: rate limited", std::nullopt}},
        {"codex log prefix over nothing",
         AIBackend::codex,
         "",
         "quota exceeded\n2025-05-01T10:00:00Z ERROR codex_core: \n",
         1,
         {std::nullopt, "Codex exited with status 1: quota exceeded", std::nullopt}},
        {"codex quota line",
         AIBackend::codex,
         "",
         "starting\n2025-05-01T10:00:00Z ERROR codex_core: quota exceeded\n  \n",
         1,
         {std::nullopt, "Codex exited with status 1: quota exceeded", std::nullopt}},
        {"codex two deltas, two usages",
         AIBackend::codex,
         R"({"type":"item.completed","item":{"type":"agent_message","text":"A"}})"
         "\n"
         R"({"type":"turn.completed","usage":{"input_tokens":1}})"
         "\n"
         R"({"type":"item.completed","item":{"type":"agent_message","text":"B"}})"
         "\n"
         R"({"type":"turn.completed","usage":{"input_tokens":2}})",
         "",
         0,
         {"AB", std::nullopt, AIUsage(2, 0)}},
        {"openrouter empty",
         AIBackend::openRouter,
         R"({"type":"turn.completed"})",
         "",
         0,
         {std::nullopt, "OpenRouter returned an empty answer.", std::nullopt}},
        {"codex failed turn keeps usage",
         AIBackend::codex,
         R"({"type":"turn.completed","usage":{"output_tokens":4}})"
         "\n"
         R"({"type":"turn.failed","error":{"message":"boom"}})",
         "",
         1,
         {std::nullopt, "boom", AIUsage(4, 0)}},
    };
    for (const Case& c : cases) {
        // The Codex reader also serves OpenRouter and takes the backend so that its messages can
        // name the right one: "Codex exited with status 1" but "OpenRouter returned an empty
        // answer."
        const Outcome outcome = c.backend == AIBackend::claude
                                    ? AIOneShot::parseClaudeOutput(c.out, c.err, c.status)
                                    : AIOneShot::parseCodexOutput(c.out, c.err, c.status, c.backend);
        EXPECT_EQ(outcome, c.expected) << c.name;
    }
    // A long line is cut to 300 characters, with no mark added to show the cut.
    EXPECT_EQ(AIOneShot::lastMeaningfulLine(QString(400, 'x')), QString(300, 'x'));
    EXPECT_EQ(AIOneShot::lastMeaningfulLine(" \t\n\n"), std::nullopt);
    EXPECT_EQ(AIOneShot::lastMeaningfulLine(QStringLiteral("\uFFFD\u3164\x01")), std::nullopt);
    // Cleaning has to come before the cut. Cutting first would keep 300 characters that are all
    // dropped afterwards, and "tail" would be lost.
    EXPECT_EQ(AIOneShot::lastMeaningfulLine(QString(400, QChar(0xFFFD)) + "tail"), "tail");
}

TEST(AIOneShotAnswers, JsonObjectAndFences) {
    EXPECT_EQ(AIOneShot::jsonObject("Here:\n```json\n{\"a\": 1}\n```\nDone."), object(R"({"a":1})"));
    // Both braces are present but in the wrong order, so they enclose nothing and the answer is
    // std::nullopt, not an empty object.
    EXPECT_EQ(AIOneShot::jsonObject("} before {"), std::nullopt);
    EXPECT_EQ(AIOneShot::jsonObject("[{\"a\": 1}]"), object(R"({"a":1})"));  // the object inside is taken
    EXPECT_EQ(AIOneShot::jsonObject("[1, 2]"), std::nullopt);

    using Block = AIOneShot::FencedBlock;
    // The text on either side of the block is joined by one blank line. The content keeps the line
    // break after the language tag and loses the one before the closing fence.
    EXPECT_EQ(AIOneShot::extractFencedBlock("q", "Intro\n```q\n{\"x\":1}\n```\nOutro"),
              (Block{"Intro\n\nOutro", "\n{\"x\":1}"}));
    // Without a closing fence the text before it is still returned, but the partial content is
    // dropped and not handed over as a block.
    EXPECT_EQ(AIOneShot::extractFencedBlock("q", "Intro\n```q\n{\"x\":1}"), (Block{"Intro", std::nullopt}));
    EXPECT_EQ(AIOneShot::extractFencedBlock("q", "no fence"), (Block{"no fence", std::nullopt}));

    const QStringList tags{"orvenna-question"};
    // An unfinished fence at the end goes if it could still grow into one for a listed language:
    // "``", "```" and "```orvenna-q" can all become ```orvenna-question, but "```python" cannot
    // and stays. With no languages listed, even a bare "```" is kept.
    struct Case {
        const char* text;
        QStringList languages;
        const char* expected;
    } cases[] = {
        {"Text\n\n``", tags, "Text"},       {"Text\n```orvenna-q", tags, "Text"},
        {"Text\n```", tags, "Text"},        {"Text\n```python", tags, "Text\n```python"},
        {"Text\nmore", tags, "Text\nmore"}, {"Text\n```", {}, "Text\n```"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AIOneShot::stripCodeFence(c.text, c.languages), c.expected) << c.text;
}

TEST(AIOneShotArguments, ReadOnlyToolsWithoutWebFetch) {
    const MCPServerWiring::Launch launch{
        "/b/orvenna-mcp", "0123456789abcdef0123456789abcdef", {{"ORVENNA_DATA_DIR", "/home/u/data"}}};
    const QStringList claude = AIOneShot::claudeArguments(launch, "claude-opus-5", QStringLiteral("high"));
    // Compared as one run, because each option must be followed directly by its value.
    EXPECT_EQ(claude.mid(0, 13),
              (QStringList{"--print", "--output-format", "json", "--permission-mode", "default", "--model",
                           "claude-opus-5", "--allowedTools", "WebSearch,mcp__orvenna", "--disallowedTools",
                           "Bash,Edit,Write,MultiEdit,NotebookEdit,Task,Read,Glob,Grep,WebFetch",
                           "--strict-mcp-config", "--no-session-persistence"}));
    // The slice stops before the value of --mcp-config, so the JSON text itself is not compared
    // here.
    EXPECT_EQ(claude.mid(13, 3), (QStringList{"--effort", "high", "--mcp-config"}));
    // Index 8 is the value of --allowedTools. Without a launch there is no server to allow, and
    // mcp__orvenna drops out of the list.
    EXPECT_EQ(AIOneShot::claudeArguments(std::nullopt, "m", std::nullopt).at(8), "WebSearch");

    // Base, MCP, provider, window, effort: the one-shot order.
    const QStringList codex =
        AIOneShot::codexArguments(AIBackend::openRouter, launch, "a/b", 200000, QStringLiteral("high"),
                                  QUrl("https://openrouter.ai/api/v1"));
    // The lone "-" makes codex exec read the prompt from standard input, so the prompt does not
    // appear among the arguments.
    EXPECT_EQ(codex.mid(0, 14),
              (QStringList{"exec", "-", "--json", "--model", "a/b", "--skip-git-repo-check", "-c",
                           "sandbox_mode=\"read-only\"", "-c", "approval_policy=\"never\"", "-c",
                           "tools.web_search=false", "--ignore-user-config", "--ephemeral"}));
    // From index 14 on the arguments come in pairs of "-c" and a setting, so the settings sit at
    // odd indexes. The server takes 14 to 21, of which the last pair is the launch's one variable;
    // a second variable would move every later index by two.
    EXPECT_EQ(codex.at(15), "mcp_servers.orvenna.command=\"/b/orvenna-mcp\"");
    EXPECT_EQ(codex.at(21), "mcp_servers.orvenna.env.ORVENNA_DATA_DIR=\"/home/u/data\"");
    EXPECT_EQ(codex.at(23), "model_provider=\"orvenna_openrouter\"");
    EXPECT_EQ(codex.at(27), "model_providers.orvenna_openrouter.base_url=\"https://openrouter.ai/api/v1\"");
    // The tool itself needs the key in its environment, and this setting keeps it out of the
    // environment of the shell commands Codex runs.
    EXPECT_EQ(codex.at(33), "shell_environment_policy.exclude=[\"OPENROUTER_API_KEY\"]");
    // mid(34) runs to the end of the list, so this also shows that nothing follows the effort.
    EXPECT_EQ(codex.mid(34),
              (QStringList{"-c", "model_context_window=200000", "-c", "model_reasoning_effort=\"high\""}));
    // A window of 200000 is passed here too, but for the Codex backend it adds nothing: its pair
    // would make the size 16. With no launch and no effort either, 14 arguments remain.
    EXPECT_EQ(
        AIOneShot::codexArguments(AIBackend::codex, std::nullopt, "m", 200000, std::nullopt, QUrl()).size(),
        14);
}

}  // namespace
