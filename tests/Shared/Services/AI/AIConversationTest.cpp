// Conversations with the stand-in tool as real QProcess children: Claude's long-lived stream-json
// process (deltas, the separator between text blocks, tool uses, usage, the interrupt line, an exit
// mid-turn, resuming), Codex's process per turn (resuming the thread, a refused second send, the
// previous turn's process exiting late, the OpenRouter arguments), and reset/stop.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>

#include "Services/AI/AIToolEnvironment.h"
#include "Services/AI/AIToolSandbox.h"
#include "Services/AI/ClaudeConversation.h"
#include "Services/AI/CodexCLIProcess.h"
#include "Services/AI/CodexConversation.h"
#include "Services/AI/MCPServerWiring.h"
#include "platform/Bubblewrap.h"
#include "support/AIStreamEventPrinter.h"
#include "support/FakeAITools.h"
#include "support/LogCapture.h"

using namespace orv;
using E = AIStreamEvent;

namespace {

// Holds what a conversation needs around it: the scripted tools, a working folder and the list of
// events received. The tests create their conversations as locals, so these end before the
// fixture's members do.
class AIConversationTest : public ::testing::Test {
protected:
    // Adds each event to the shared list in order of arrival. Listening to a second conversation
    // in the same test adds to the same list, so a test clears it where the turns must be told
    // apart.
    template <class C>
    void listen(C& conversation) {
        QObject::connect(&conversation, &AIConversation::event, &context,
                         [this](const AIStreamEvent& event) { events.append(event); });
    }
    // Counts the turn ends gathered since the list was last cleared, so the wait for a second turn
    // has to ask for 2. A failed turn ends with the same kind of event and counts too; whether it
    // failed has to be checked separately.
    bool waitForTurnEnd(qsizetype count = 1) {
        return orvtest::waitUntil([&] {
            return std::count_if(events.cbegin(), events.cend(),
                                 [](const E& e) { return e.kind == E::Kind::turnCompleted; }) >= count;
        });
    }
    // Gives a function and not a ready environment, so the tools' variables are read at the time
    // of the call. The binary and the backend are copied in, because the config they come from may
    // be gone or moved by then.
    std::function<QProcessEnvironment()> environment(std::optional<AIBackend> backend,
                                                     const QString& binary) {
        return [this, backend, binary] {
            return AIToolEnvironment::make(backend, binary, tools.environment(), work.path(),
                                           QStringLiteral("sk-or-1"));
        };
    }
    // A plain setup without an MCP server: the function answers an empty optional. Tests that need
    // one replace it before they make the conversation.
    AIToolConfig claudeConfig() {
        AIToolConfig c;
        c.binary = tools.claude();
        c.workingDirectory = work.path();
        c.systemPrompt = "You answer questions about app data.";
        c.modelID = "claude-opus-5";
        c.mcpServer = [] { return std::optional<QString>(); };
        c.environment = environment(std::nullopt, c.binary);
        return c;
    }
    // The backend goes both into the config and into the environment function, so that the command
    // line and the variables agree on it.
    AIToolConfig codexConfig(AIBackend backend = AIBackend::codex) {
        AIToolConfig c;
        c.binary = tools.codex();
        c.workingDirectory = work.path();
        c.systemPrompt = "SYSTEM";
        c.modelID = "gpt-5.6-sol";
        c.backend = backend;
        c.mcpServer = [] { return std::optional<QString>(); };
        c.environment = environment(backend, c.binary);
        c.openRouterBase = QUrl("https://openrouter.ai/api/v1");
        return c;
    }

    orvtest::FakeAITools tools;
    orvtest::TempDir work;
    QObject context;
    QList<AIStreamEvent> events;
};

// The events with each run of text deltas as one: the deltas of the lines read at once come joined,
// and where one read ends is the pipe's to say.
QList<AIStreamEvent> folded(const QList<AIStreamEvent>& events) {
    // Joins neighbouring deltas and nothing else: "Hel" and "lo" become "Hello", but a tool use
    // between two texts keeps them apart. Both the received and the expected list have to go
    // through it.
    QList<AIStreamEvent> out;
    for (const AIStreamEvent& event : events)
        if (event.kind == E::Kind::textDelta && !out.isEmpty() && out.last().kind == E::Kind::textDelta)
            out.last().text += event.text;
        else
            out.append(event);
    return out;
}

// One turn with the awkward parts of a stream. The raw output ends in the middle of a JSON line
// and the rest follows after a pause, so the reader has to hold the unfinished line. The whole
// assistant message repeats text as "x", which must not be reported again after the deltas, and
// the line that is not JSON has to be passed over.
const char* kClaudeTurn = R"(
  out {"type":"system","subtype":"init","session_id":"sess-1"}
  out {"type":"stream_event","event":{"type":"message_start"}}
  out {"type":"stream_event","event":{"type":"content_block_start","content_block":{"type":"text"}}}
  out-raw {"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"Hel"}}}\n{"type":"stream_event","event":{"type":"content_block_de
  sleep 30
  out lta","delta":{"type":"text_delta","text":"lo"}}}
  out {"type":"assistant","message":{"content":[{"type":"tool_use","name":"mcp__orvenna__aggregate"},{"type":"text","text":"x"}]}}
  out not json
  out {"type":"stream_event","event":{"type":"content_block_start","content_block":{"type":"text"}}}
  out {"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"Bye"}}}
  out {"type":"result","is_error":false,"result":"HelloBye","usage":{"input_tokens":10,"output_tokens":5}}
)";

TEST_F(AIConversationTest, ClaudeStreamsATurnAndKeepsItsProcessForTheNext) {
    // After the scripted turn the tool reads a second message, answers it and then waits on its
    // input again. It does not exit between the turns, so a second launch would be the
    // conversation's doing.
    tools.setScenario(
        QStringLiteral("call\n read-line\n%1 read-line\n out {\"type\":\"result\",\"result\":\"2\"}\n"
                       " read-line\n")
            .arg(kClaudeTurn));
    AIToolConfig config = claudeConfig();
    // 43 × 1,024 characters and an end mark, 44,035 in all, have to arrive as one argument without
    // being cut.
    config.systemPrompt = QString(43 * 1024, u'p') + "end";
    config.reasoningEffort = "high";
    config.mcpServer = [] { return std::optional<QString>("/opt/orvenna/orvenna-mcp"); };
    ClaudeConversation conversation(config);
    listen(conversation);
    ASSERT_TRUE(conversation.send("How are downloads?"));
    EXPECT_TRUE(conversation.isTurnInFlight());
    ASSERT_TRUE(waitForTurnEnd());
    // The second text block brings a blank line as a delta of its own before "Bye". The usage is
    // the sum of both directions: 10 tokens in and 5 out make 15.
    const QList<AIStreamEvent> expected{
        E::sessionIDEvent("sess-1"), E::activityEvent(),       E::activityEvent(),
        E::textDeltaEvent("Hel"),    E::textDeltaEvent("lo"),  E::toolUseEvent("mcp__orvenna__aggregate"),
        E::textDeltaEvent("\n\n"),   E::textDeltaEvent("Bye"), E::usageEvent(AIUsage(15, 0)),
        E::turnCompletedEvent()};
    EXPECT_EQ(folded(events), folded(expected));
    EXPECT_FALSE(conversation.isTurnInFlight());
    EXPECT_EQ(conversation.resumeID(), "sess-1");

    // The same process takes the second message.
    ASSERT_TRUE(conversation.send("And revenue?"));
    ASSERT_TRUE(waitForTurnEnd(2));
    // One recorded launch for two messages proves that the process was kept.
    ASSERT_EQ(tools.runs().size(), 1);
    const QStringList arguments = tools.runs()[0];
    EXPECT_EQ(arguments.mid(11, 6),
              (QStringList{"--allowedTools", "Read,Glob,Grep,WebSearch,mcp__orvenna", "--disallowedTools",
                           "Bash,Edit,Write,MultiEdit,NotebookEdit,Task,WebFetch", "--append-system-prompt",
                           config.systemPrompt}));
    EXPECT_EQ(arguments.mid(17, 2), (QStringList{"--effort", "high"}));
    EXPECT_EQ(arguments.at(19), "--mcp-config");
    EXPECT_EQ(arguments.last(), "--strict-mcp-config");
    // Index 1 is the second line the tool read, which is the second message; the first turn's line
    // comes before it.
    const QJsonObject message = QJsonDocument::fromJson(tools.stdinLines().value(1).toUtf8()).object();
    EXPECT_EQ(message.value("type").toString(), "user");
    EXPECT_EQ(message.value("message")
                  .toObject()
                  .value("content")
                  .toArray()
                  .at(0)
                  .toObject()
                  .value("text")
                  .toString(),
              "And revenue?");
}

TEST_F(AIConversationTest, ClaudeInterruptExitMidTurnAndResume) {
    // The first run serves two turns, one that is interrupted and one in which it exits with an
    // error. The second run has to be started with the session to resume.
    tools.setScenario(R"(call
  read-line
  out {"type":"system","session_id":"sess-9"}
  read-line
  out {"type":"result","is_error":true,"session_id":"sess-9"}
  read-line
  err first line
  err Error: boom happened
  exit 2
call
  has --resume
  read-line
  out {"type":"result","result":"back"}
  read-line
)");
    ClaudeConversation conversation(claudeConfig());
    listen(conversation);
    ASSERT_TRUE(conversation.send("one"));
    // Waits for the session to be known, which also shows that the tool is in the turn and can
    // read the interrupt.
    ASSERT_TRUE(orvtest::waitUntil([&] { return conversation.resumeID() == QString("sess-9"); }));
    conversation.interrupt();
    ASSERT_TRUE(waitForTurnEnd());
    // The tool's own result line ends the interrupted turn, so the text is the one for a reported
    // error and not the one for a process that died.
    EXPECT_EQ(events.last(), E::turnFailedEvent("The assistant reported an error."));
    const QJsonObject interrupt = QJsonDocument::fromJson(tools.stdinLines().value(1).toUtf8()).object();
    EXPECT_EQ(interrupt.value("type").toString(), "control_request");
    EXPECT_EQ(interrupt.value("request").toObject().value("subtype").toString(), "interrupt");
    // The request id is a UUID in capital letters, without braces.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(interrupt.value("request_id").toString())
                    .hasMatch());

    // The process ends in the middle of the next turn.
    ASSERT_TRUE(conversation.send("two"));
    ASSERT_TRUE(waitForTurnEnd(2));
    // Both lines of standard error are in the message, joined as they were written.
    EXPECT_EQ(events.last(),
              E::turnFailedEvent("The assistant stopped unexpectedly: first line\nError: boom happened"));
    EXPECT_FALSE(conversation.hasProcess());

    // The next message resumes the session in a new process.
    ASSERT_TRUE(conversation.send("three"));
    ASSERT_TRUE(waitForTurnEnd(3));
    EXPECT_EQ(events.last(), E::turnCompletedEvent());
    EXPECT_EQ(tools.runs().size(), 2);
    // The session goes at the very end of the second launch's arguments.
    EXPECT_EQ(tools.runs()[1].mid(tools.runs()[1].size() - 2), (QStringList{"--resume", "sess-9"}));
}

TEST_F(AIConversationTest, ClaudeResetSilencesTheTurnAndStopKeepsTheSession) {
    // One script for every launch: the session is reported early and the result comes 200 ms
    // later, which leaves time to stop or reset in the middle of a turn.
    tools.setScenario(R"(call*
  read-line
  out {"type":"system","session_id":"sess-3"}
  sleep 200
  out {"type":"result","result":"late"}
  read-line
)");
    ClaudeConversation conversation(claudeConfig());
    listen(conversation);
    ASSERT_TRUE(conversation.send("one"));
    ASSERT_TRUE(orvtest::waitUntil([&] { return !events.isEmpty(); }));
    // Ends the process before its result but keeps the session, so the next message starts a new
    // process that resumes it.
    conversation.stop();
    EXPECT_EQ(conversation.resumeID(), "sess-3");
    EXPECT_FALSE(conversation.isTurnInFlight());
    ASSERT_TRUE(conversation.send("two"));
    ASSERT_TRUE(waitForTurnEnd());
    EXPECT_TRUE(tools.runs().last().contains("--resume"));

    events.clear();
    ASSERT_TRUE(conversation.send("three"));
    // Unlike stop(), this also forgets the session. The result of "three" may still be on its way
    // and must not be taken for the answer to "four".
    conversation.reset();
    ASSERT_TRUE(conversation.send("four"));
    ASSERT_TRUE(waitForTurnEnd());
    // Only the fresh process's turn is reported, and it resumes nothing.
    EXPECT_EQ(std::count(events.cbegin(), events.cend(), E::turnCompletedEvent()), 1);
    EXPECT_FALSE(tools.runs().last().contains("--resume"));

    // A tool that cannot be launched: its launch fails once, after send(), and no event comes.
    AIToolConfig missing = claudeConfig();
    missing.binary = work.file("no-such-tool");
    ClaudeConversation broken(missing);
    listen(broken);
    int launchFailures = 0;
    QObject::connect(&broken, &AIConversation::launchFailed, &context, [&] { ++launchFailures; });
    events.clear();
    EXPECT_TRUE(broken.send("x"));
    EXPECT_EQ(launchFailures, 0);
    ASSERT_TRUE(orvtest::waitUntil([&] { return launchFailures > 0; }));
    EXPECT_FALSE(broken.isTurnInFlight());
    EXPECT_FALSE(broken.hasProcess());
    // Handles what is still queued, so that a second failure signal or a late event would show in
    // the checks below.
    orvtest::drainEvents();
    EXPECT_EQ(launchFailures, 1);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(AIConversationTest, CodexRunsAProcessPerTurnAndResumesTheThread) {
    orvtest::LogCapture log;
    // The pauses make the two processes overlap: the first stays for 300 ms after its turn is
    // over, and the second holds its answer back for 600 ms, so the first one's exit falls into
    // the second turn.
    tools.setScenario(R"(call
  read-all
  out {"type":"thread.started","thread_id":"t-1"}
  out {"type":"item.completed","item":{"type":"agent_message","text":"First"}}
  out {"type":"turn.completed","usage":{"input_tokens":3}}
  sleep 300
call
  when exec resume t-1
  read-all
  sleep 600
  out {"type":"item.completed","item":{"type":"agent_message","text":"Second"}}
  out {"type":"turn.completed"}
)");
    CodexConversation conversation(codexConfig());
    listen(conversation);
    ASSERT_TRUE(conversation.send("one"));
    EXPECT_FALSE(conversation.send("again"));  // refused while the turn runs
    ASSERT_TRUE(waitForTurnEnd());
    EXPECT_EQ(events, (QList<AIStreamEvent>{E::sessionIDEvent("t-1"), E::textDeltaEvent("First"),
                                            E::usageEvent(AIUsage(3, 0)), E::turnCompletedEvent()}));

    // The first turn's process is still running when the second turn starts; its exit changes nothing.
    ASSERT_TRUE(conversation.hasProcess());
    ASSERT_TRUE(conversation.send("two"));
    ASSERT_TRUE(waitForTurnEnd(2));
    EXPECT_EQ(events.last(), E::turnCompletedEvent());
    EXPECT_EQ(events.at(events.size() - 2), E::textDeltaEvent("Second"));
    ASSERT_TRUE(orvtest::waitUntil([&] { return tools.log("exit").size() == 2; }));
    orvtest::drainEvents();
    // Four events from the first turn (session, text, usage, end) and two from the second (text,
    // end). A seventh would come from one of the exits.
    EXPECT_EQ(events.size(), 6);

    ASSERT_EQ(tools.runs().size(), 2);
    EXPECT_EQ(tools.runs()[0].mid(0, 3), (QStringList{"exec", "-", "--json"}));
    EXPECT_EQ(tools.runs()[1].mid(0, 4), (QStringList{"exec", "resume", "t-1", "-"}));
    // A new thread gets the system prompt ahead of the message, and a resumed one the message
    // alone. That gives the sizes in the log: 6 + 2 + 3 = 11 bytes for the first prompt and 3 for
    // the second.
    EXPECT_EQ(tools.stdinLines(), (QStringList{"SYSTEM\n\none", "two"}));
    EXPECT_TRUE(log.text().contains("AI/codex: new thread, prompt 11 bytes"));
    EXPECT_TRUE(log.text().contains("AI/codex: resume, prompt 3 bytes"));
}

TEST_F(AIConversationTest, ARunsLaunchIsRegisteredUntilItsProcessEndsNotUntilTheObjectGoes) {
    // Objects are deleted later, and a deferred deletion never runs once the program's event loop has
    // ended: the registration must not wait for it. The tool has the token in its environment, for
    // the server it starts, and in none of its arguments; the run's process is named once it started.
    struct Registration {
        QString token;
        bool held = false;
        pid_t process = 0;
    };
    // Shared with the registrar and the handle it gives out, so the record outlives whichever of
    // them goes last.
    auto registration = std::make_shared<Registration>();
    struct Held {
        std::shared_ptr<Registration> registration;
        // The handle's destruction is the release: once its last owner lets go, the record says
        // that the registration is over.
        ~Held() {
            if (registration) registration->held = false;
        }
    };
    // Replaces a registrar that the whole program shares. It hands back the handle, which keeps
    // the token registered while it lives, and a function that is told the process id once there
    // is one.
    MCPServerWiring::setRegistrar([registration](const QString& token) {
        registration->token = token;
        registration->held = true;
        auto held = std::make_shared<Held>();
        held->registration = registration;
        return MCPServerWiring::Registration{
            held, [registration](pid_t process) { registration->process = process; }};
    });
    AIToolConfig config;
    config.binary = tools.codex();
    config.workingDirectory = work.path();
    config.prompt = "hi";
    config.modelID = "gpt-5.6-sol";
    config.mcpServer = [] { return std::optional<QString>(orvtest::bundleDir() + "/orvenna-mcp"); };
    config.environment = environment(AIBackend::codex, config.binary);
    auto* process = new CodexCLIProcess(config);
    bool ended = false;
    // Starts as true, so the later check passes only if the signal came and found the registration
    // released.
    bool heldAtTheEnd = true;
    QObject::connect(process, &AIToolProcess::terminated, &context, [&] {
        ended = true;
        // Read inside the signal handler, before the object is retired or any deferred deletion
        // has run; a later reading could not tell which of them released the handle.
        heldAtTheEnd = registration->held;
    });
    tools.setScenario("call\n  read-all\n  out {\"type\":\"turn.completed\"}\n");
    process->startWithPrompt();
    ASSERT_TRUE(orvtest::waitUntil([&] { return ended; }));
    // Takes the registrar out again, since other tests in the same program would otherwise
    // register with this one's record.
    MCPServerWiring::setRegistrar({});
    ASSERT_EQ(tools.log("start").size(), 1);
    ASSERT_TRUE(MCPServerWiring::isLaunchToken(registration->token));
    EXPECT_EQ(tools.log("start")[0].value("env").toObject().value("ORVENNA_MCP_LAUNCH_TOKEN").toString(),
              registration->token);
    // Arguments of a process can be listed by other programs on the machine, so the token must not
    // be in any of them, not even as part of a longer one.
    const QStringList arguments = tools.runs()[0];
    for (const QString& argument : arguments)
        EXPECT_FALSE(argument.contains(registration->token)) << argument.toStdString();
    EXPECT_FALSE(heldAtTheEnd);
    EXPECT_GT(registration->process, 0);
    // The object was made without a parent. It is retired, and the loop is then run so that a
    // deletion put off until later can take place.
    process->retire();
    orvtest::drainEvents();
}

TEST_F(AIConversationTest, CodexEndsEveryTurnsLingeringProcessWithTheConversation) {
    // Both runs finish their turn and then stay for ten minutes, so neither would be gone in time
    // by itself.
    tools.setScenario(R"(call
  read-all
  out {"type":"thread.started","thread_id":"t-1"}
  out {"type":"turn.completed"}
  sleep 600000
call
  when exec resume t-1
  read-all
  out {"type":"turn.completed"}
  sleep 600000
)");
    {
        CodexConversation conversation(codexConfig());
        listen(conversation);
        ASSERT_TRUE(conversation.send("one"));
        ASSERT_TRUE(waitForTurnEnd());
        ASSERT_TRUE(conversation.send("two"));
        ASSERT_TRUE(waitForTurnEnd(2));
    }
    ASSERT_EQ(tools.log("start").size(), 2);
    // The block above has destroyed the conversation. The current run and the one left over from
    // the first turn both have to end.
    EXPECT_TRUE(orvtest::waitUntil([&] { return tools.living().isEmpty(); }));
}

// A run still going when its process object goes (the program quitting with a turn in flight) is
// ended and reaped there, not left to Qt, which would only say "QProcess: Destroyed while process …
// is still running."
TEST_F(AIConversationTest, ARunStillGoingWhenItsProcessGoesIsEndedAndReapedQuietly) {
    // A message handler is a plain function, so its lambda cannot capture a local; a static list
    // is what it can reach. It is cleared first because it outlives a single run of the test.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type == QtWarningMsg) warnings.append(message);
        });
    AIToolConfig config;
    config.binary = tools.codex();
    config.workingDirectory = work.path();
    config.prompt = "hi";
    config.modelID = "gpt-5.6-sol";
    config.environment = environment(AIBackend::codex, config.binary);
    auto* process = new CodexCLIProcess(config);
    // The tool ignores the polite request to end, so the destructor has to go on to a signal that
    // cannot be ignored.
    tools.setScenario("call\n  read-all\n  ignore-term\n  sleep 600000\n");
    process->startWithPrompt();
    // Destroying the object before the tool has started would not put a running process to the
    // test.
    ASSERT_TRUE(orvtest::waitUntil([&] { return !tools.living().isEmpty(); }, 60000));
    delete process;
    // Put back before the checks, so that whatever they or later tests cause is reported in the
    // usual way.
    qInstallMessageHandler(previous);
    for (const QString& warning : std::as_const(warnings))
        EXPECT_FALSE(warning.contains("Destroyed while process")) << warning.toStdString();
    EXPECT_TRUE(orvtest::waitUntil([&] { return tools.living().isEmpty(); }));
}

TEST_F(AIConversationTest, CodexInterruptResetAndTheOpenRouterCommandLine) {
    // The last line on standard error is blank and the one before it carries a time, a level and a
    // module name. The failure text has to pass over the blank line and keep just the message.
    tools.setScenario(R"(call*
  read-all
  err 2025-05-01T10:00:00Z WARN codex_core: waiting for the model
  err
  sleep 600000
)");
    AIToolConfig config = codexConfig(AIBackend::openRouter);
    // A thread id from the config makes the very first message a resumed one.
    config.resumeID = "t-7";
    config.modelContextWindow = 200000;
    config.reasoningEffort = "high";
    config.mcpServer = [] { return std::optional<QString>("/opt/orvenna/orvenna-mcp"); };
    CodexConversation conversation(config);
    listen(conversation);
    ASSERT_TRUE(conversation.send("one"));
    // The failure text is made from standard error, so the line has to have been read before the
    // interrupt.
    ASSERT_TRUE(
        orvtest::waitUntil([&] { return conversation.currentProcess()->stderrText().contains("waiting"); }));
    conversation.interrupt();
    ASSERT_TRUE(waitForTurnEnd());
    EXPECT_EQ(events.last(), E::turnFailedEvent("The assistant stopped unexpectedly: waiting for the model"));

    // A resumed thread sends the message alone; the OpenRouter provider, window, effort, then MCP.
    EXPECT_EQ(tools.stdinLines().first(), "one");
    const QStringList arguments = tools.runs()[0];
    EXPECT_EQ(arguments.mid(0, 4), (QStringList{"exec", "resume", "t-7", "-"}));
    EXPECT_EQ(arguments.at(15), "-c");
    EXPECT_EQ(arguments.at(16), "model_provider=\"orvenna_openrouter\"");
    // These positions depend on the order in which the groups of options are added; a new option
    // ahead of them moves every index that follows.
    EXPECT_EQ(arguments.mid(27, 8),
              (QStringList{"-c", "model_context_window=200000", "-c", "model_reasoning_effort=\"high\"", "-c",
                           "mcp_servers.orvenna.command=\"/opt/orvenna/orvenna-mcp\"", "-c",
                           "mcp_servers.orvenna.args=[]"}));
    // Names the variable that the server may take from its environment and leaves its value out of
    // the command line.
    EXPECT_EQ(arguments.mid(35, 2),
              (QStringList{"-c", R"(mcp_servers.orvenna.env_vars=["ORVENNA_MCP_LAUNCH_TOKEN"])"}));
    EXPECT_TRUE(arguments.at(38).startsWith("mcp_servers.orvenna.env.")) << arguments.at(38).toStdString();
    EXPECT_EQ(tools.log("start")[0].value("env").toObject().value("OPENROUTER_API_KEY").toString(),
              "sk-or-1");

    // reset() mid-turn: nothing more is reported, and the next turn starts a new thread.
    events.clear();
    ASSERT_TRUE(conversation.send("two"));
    conversation.reset();
    EXPECT_FALSE(conversation.isTurnInFlight());
    ASSERT_TRUE(conversation.send("three"));
    // The resumed id from the config is gone as well: after a reset the thread is started afresh.
    EXPECT_EQ(conversation.currentProcess()->launchArguments().mid(0, 2), (QStringList{"exec", "-"}));
    // Waits until the new run has read its prompt, so that the second reset also meets a running
    // turn.
    EXPECT_TRUE(orvtest::waitUntil([&] { return tools.stdinLines().contains("SYSTEM\n\nthree"); }));
    conversation.reset();
    orvtest::drainEvents();
    EXPECT_TRUE(events.isEmpty());
}

// An answer written at once reaches the listener in a few deltas, not one a line, whole and in order,
// for Claude's pieces and Codex's messages alike.
TEST_F(AIConversationTest, TheTextOfLinesReadAtOnceComesAsOneDelta) {
    QByteArray claude, codex = R"({"type":"thread.started","thread_id":"t-1"})"
                               "\n";
    QString answer, messages;
    for (int i = 0; i < 300; ++i) {
        // The accent is written as a JSON escape, so the text has to be decoded before it is
        // joined. The first piece becomes "word 0 é " with its trailing space.
        const QByteArray piece = "word " + QByteArray::number(i) + " \\u00e9 ";
        claude +=
            R"({"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":")" +
            piece + "\"}}}\n";
        codex += R"({"type":"item.completed","item":{"type":"agent_message","text":")" + piece + "\"}}\n";
        answer += QStringLiteral("word %1 é ").arg(i);
        // Codex sends 300 separate messages, which are set apart by blank lines, while Claude's
        // pieces belong to one running text and join without a separator.
        messages += (i > 0 ? QStringLiteral("\n\n") : QString()) + QStringLiteral("word %1 é ").arg(i);
    }
    claude += R"({"type":"result","is_error":false,"result":"","usage":{"input_tokens":1,"output_tokens":2}})"
              "\n";
    codex += R"({"type":"turn.completed","usage":{"input_tokens":1,"output_tokens":2}})"
             "\n";
    // Written to files first, so that the tool can put out all its lines in one go and the reader
    // finds many of them waiting.
    const QString claudeFile = work.path() + "/claude.jsonl", codexFile = work.path() + "/codex.jsonl";
    for (const auto& [path, bytes] : {std::pair(claudeFile, claude), std::pair(codexFile, codex)}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // Serves both tools from one script: a command line with --print gets the first part and one
    // with exec the second.
    tools.setScenario("call*\n  when --print\n  read-line\n  out-file " + claudeFile +
                      "\n  read-line\ncall*\n  when exec\n  read-all\n  out-file " + codexFile + "\n");
    // Gives the joined text together with the number of deltas it came in, so that order and
    // completeness are checked apart from the grouping.
    const auto texts = [&] {
        QString joined;
        qsizetype deltas = 0;
        for (const E& event : events)
            if (event.kind == E::Kind::textDelta) {
                joined += event.text;
                ++deltas;
            }
        return std::pair(joined, deltas);
    };
    {
        ClaudeConversation conversation(claudeConfig());
        listen(conversation);
        ASSERT_TRUE(conversation.send("hi"));
        ASSERT_TRUE(waitForTurnEnd());
        EXPECT_EQ(texts().first, answer);
        // A bound and not an exact number, because the pipe decides how much one read brings. One
        // delta for each line would be 300.
        EXPECT_LT(texts().second, 30);
        EXPECT_EQ(events.last(), E::turnCompletedEvent());
    }
    events.clear();
    CodexConversation conversation(codexConfig());
    listen(conversation);
    ASSERT_TRUE(conversation.send("hi"));
    ASSERT_TRUE(waitForTurnEnd());
    EXPECT_EQ(texts().first, messages);
    EXPECT_LT(texts().second, 30);
}

TEST_F(AIConversationTest, AChatToolPastTheOutputBoundIsStoppedAndTheTurnFails) {
    // One stream line whose text is 1,024 characters long. At two bytes a character, 8,192 of them
    // make 16,777,216 bytes, which is 16 MB, and the 8,200 repeats used below go just past that.
    const QString delta = QStringLiteral(
                              "  out {\"type\":\"stream_event\",\"event\":{\"type\":\"content_block_delta\","
                              "\"delta\":{\"type\":\"text_delta\",\"text\":\"%1\"}}}\n")
                              .arg(QString(1024, u'a'));
    const struct Case {
        const char* name;
        QString actions;
    } cases[] = {
        {"a line that never ends", "  out-bytes 67108864\n"},
        {"standard error", "  err-bytes 67108864\n"},
        // 8,200 pieces of 1,024 characters: past 16 MB of answer text held.
        {"the answer text of one turn", "  repeat 8200\n" + delta + "  end\n"},
    };
    for (const Case& c : cases) {
        events.clear();
        // The tool starts a child of its own before it writes, and would go on sleeping
        // afterwards. Stopping it must therefore end the whole family and not just the process
        // that was launched.
        tools.setScenario("call\n  read-line\n  grandchild 600000\n" + c.actions + "  sleep 600000\n");
        ClaudeConversation conversation(claudeConfig());
        listen(conversation);
        ASSERT_TRUE(conversation.send("hi")) << c.name;
        ASSERT_TRUE(waitForTurnEnd()) << c.name;
        EXPECT_EQ(events.last(), E::turnFailedEvent("Claude Code wrote more than 16 MB and was stopped."))
            << c.name;
        ASSERT_EQ(tools.log("grandchild").size(), 1) << c.name;
        EXPECT_TRUE(orvtest::waitUntil([&] { return tools.living().isEmpty(); })) << c.name;
        orvtest::drainEvents();
        // The exit that follows the stop must not be reported as a second failure of the same
        // turn.
        EXPECT_EQ(std::count_if(events.cbegin(), events.cend(), [](const E& e) { return e.isError; }), 1)
            << c.name;
    }
}

TEST_F(AIConversationTest, TheChatToolGetsNoneOfOurDescriptorsNorTheSessionBus) {
    int held[2] = {-1, -1};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, held), 0);  // inherited unless closed for the child
    tools.setScenario(R"(call
  read-line
  list-fds
  out {"type":"result","is_error":false,"result":"ok"}
  read-line
)");
    AIToolConfig config = claudeConfig();
    // The binary is copied into the function, which is stored in the very config it is read from;
    // a reference to that local could go stale once the config is copied.
    config.environment = [this, binary = config.binary] {
        QProcessEnvironment base = tools.environment();
        // Put in on purpose, so that its absence in the tool shows it was taken out and not just
        // unset on this machine.
        base.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/0/bus");
        return AIToolEnvironment::make(std::nullopt, binary, base, work.path(), std::nullopt);
    };
    {
        ClaudeConversation conversation(config);
        listen(conversation);
        ASSERT_TRUE(conversation.send("hi"));
        ASSERT_TRUE(waitForTurnEnd());
        ASSERT_EQ(tools.log("fds").size(), 1);
        // Standard input, output and error and nothing more: the socket pair opened above would
        // show as further numbers.
        EXPECT_EQ(tools.log("fds")[0].value("fds").toArray(), (QJsonArray{0, 1, 2}));
        const QJsonObject env = tools.log("start")[0].value("env").toObject();
        EXPECT_FALSE(env.contains("DBUS_SESSION_BUS_ADDRESS"));
        // The runtime folder it sees is the box's own.
        EXPECT_TRUE(env.contains("XDG_RUNTIME_DIR"));
    }
    ::close(held[0]);
    ::close(held[1]);
}

// bwrap passes no signal on: a chat's stop must reach the tool inside its box, which then saves its
// session on the way out, for Codex's interrupt and for a Claude conversation stopped mid-turn; a
// tool that ignores it is killed after a grace period.
TEST_F(AIConversationTest, AStoppedChatToolInItsBoxEndsCleanly) {
    // The test is about a signal crossing the bubblewrap box, so it has no meaning on a machine
    // where that box cannot be made.
    const AIToolSandbox::Status box = AIToolSandbox::status();
    if (box.kind != AIToolSandbox::Kind::bubblewrap)
        GTEST_SKIP() << "bubblewrap can't make its box here: " << box.reason.toStdString();
    const QString saved = tools.folder() + "/session-saved";
    const QString ready = work.file("ready");
    struct Case {
        const char* name;
        const char* read;
        std::function<void()> stop;
    };
    // Neither conversation is listened to yet. Codex is connected further down, so the event list
    // will hold just the turn that ends by force.
    ClaudeConversation claude(claudeConfig());
    CodexConversation codex(codexConfig());
    const Case cases[] = {
        {"codex interrupt", "read-all", [&] { codex.interrupt(); }},
        {"claude stop", "read-line", [&] { claude.stop(); }},
    };
    for (const Case& c : cases) {
        QFile::remove(saved);
        QFile::remove(ready);
        tools.setScenario(
            QStringLiteral("call\n  %1\n  on-term %2 saved\n  write-file %3 yes\n  sleep 600000\n")
                .arg(QLatin1String(c.read), saved, ready));
        // The comparison goes by the characters and not by the pointer, since equal literals need
        // not share an address.
        ASSERT_TRUE(c.read == QLatin1String("read-all") ? codex.send("one") : claude.send("one")) << c.name;
        // The script installs its signal handler before it writes this file. A stop sent earlier
        // could end the tool with nothing saved.
        ASSERT_TRUE(orvtest::waitUntil([&] { return QFileInfo::exists(ready); }, 60000)) << c.name;
        c.stop();
        EXPECT_TRUE(orvtest::waitUntil([&] { return orvtest::readFile(saved) == "saved"; }, 60000)) << c.name;
    }

    // One that ignores the signal is killed after the grace period: the turn still ends.
    QFile::remove(ready);
    tools.setScenario(
        QStringLiteral("call\n  read-all\n  ignore-term\n  write-file %1 yes\n  sleep 600000\n").arg(ready));
    listen(codex);
    ASSERT_TRUE(codex.send("two"));
    ASSERT_TRUE(orvtest::waitUntil([&] { return QFileInfo::exists(ready); }, 60000));
    codex.interrupt();
    // The wait has to cover the grace period as well as the end of the process, hence the long
    // limit.
    EXPECT_TRUE(orvtest::waitUntil([&] { return !codex.isTurnInFlight(); }, 60000));
    EXPECT_FALSE(codex.hasProcess());
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.last().kind, E::Kind::turnCompleted);
}

// The first box of a chat waits for bwrap's probe on a worker, not on the main thread; a probe that
// failed is tried again on the next run, its reason logged once.
TEST_F(AIConversationTest, TheFirstBoxOfAChatDoesNotHoldTheMainThread) {
    orvtest::TempDir bin;
    // The probe script waits for this file, up to 60,000 rounds of 10 ms or about ten minutes, so
    // that it cannot hang for good if the test ends early. It answers just the probe's own command
    // line and leaves with 99 for any other, so an attempt to run the tool through it would not
    // pass.
    const QString gate = bin.file("gate");
    const QString probes = bin.file("probes");
    // A probe that answers only once the test, on the main thread, has opened the gate.
    orvtest::writeFile(bin.file("bwrap"), QStringLiteral(R"(#!/bin/sh
case "$*" in *" -- /bin/sh -c :") ;; *) exit 99 ;; esac
i=0
while [ ! -e '%1' ]; do
  i=$((i + 1)); [ "$i" -gt 60000 ] && exit 2
  sleep 0.01
done
echo probed >> '%2'
echo 'bwrap: Creating new namespace failed: Operation not permitted' >&2
exit 1
)")
                                              .arg(gate, probes)
                                              .toUtf8());
    // The file has to be executable by its owner, or starting it would fail before the script
    // could wait or leave its mark.
    QFile(bin.file("bwrap")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    orvtest::ScopedEnv bwrap{Bubblewrap::programVariable, bin.file("bwrap").toUtf8()};
    orvtest::LogCapture log;
    tools.setScenario(R"(call*
  read-line
  out {"type":"result","is_error":false,"result":"ok"}
)");
    // Under Landlock alone the MCP server's executable keeps the box.
    AIToolConfig config = claudeConfig();
    config.mcpServer = [] { return std::optional<QString>(orvtest::bundleDir() + "/orvenna-mcp"); };
    ClaudeConversation conversation(config);
    listen(conversation);
    // The gate is opened after this call has returned. If send() waited for the probe on this
    // thread, the script would run to its limit and leave no mark.
    ASSERT_TRUE(conversation.send("one"));
    orvtest::writeFile(gate, "open");
    ASSERT_TRUE(waitForTurnEnd());
    EXPECT_EQ(events.last(), E::turnCompletedEvent());
    // One mark for one run, written before the script reports its failure; the turn was completed
    // without bubblewrap.
    EXPECT_EQ(orvtest::readFile(probes), "probed\n");

    // The next run tries bwrap again; the log said why once.
    ASSERT_TRUE(orvtest::waitUntil([&] { return !conversation.hasProcess(); }));
    ASSERT_TRUE(conversation.send("two"));
    ASSERT_TRUE(waitForTurnEnd(2));
    // Two marks: the failure was not kept as a lasting answer. The gate is still open, so the
    // second probe answers without waiting.
    EXPECT_EQ(orvtest::readFile(probes), "probed\nprobed\n");
    EXPECT_EQ(log.text().count("bwrap: Creating new namespace failed: Operation not permitted"), 1)
        << log.text().toStdString();
}

}  // namespace
