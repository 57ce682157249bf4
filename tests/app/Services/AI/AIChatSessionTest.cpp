// The chat session against the stand-in AI tool (real child processes), with a manual clock for the
// silence watchdog and a data folder of the test's own for the export and the usage file.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>

#include "Services/AI/AIToolEnvironment.h"
#include "Services/AI/AIToolSandbox.h"
#include "Services/AI/BinaryResolver.h"
#include "Services/AI/ClaudeConversation.h"
#include "Services/AI/CodexConversation.h"
#include "Services/Storage/AIUsageStore.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "app/Common/ShellTestSupport.h"
#include "app/Services/AI/AIChatSession.h"
#include "app/Services/AI/AIDataExporter.h"
#include "app/Services/AI/ChatTestSupport.h"
#include "platform/Bubblewrap.h"
#include "support/DebianHome.h"
#include "support/FakeAITools.h"
#include "support/LogCapture.h"
#include "support/RealAITools.h"

using namespace orv;
using Failure = AIChatSession::TurnFailure;

namespace {

const char* kAnswer = R"(call
  read-line
  out {"type":"system","subtype":"init","session_id":"sess-1"}
  out {"type":"stream_event","event":{"type":"content_block_start","content_block":{"type":"text"}}}
  out {"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"| A | B |\\n"}}}
  out {"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"|---|---|\\n| 1 | 2 |"}}}
  out {"type":"result","is_error":false,"result":"x","usage":{"input_tokens":100,"output_tokens":20}}
  read-line
)";

// The members are declared in the order they depend on each other: the store needs the data folder
// and the notification center, and the exporter needs the store. They are destroyed in reverse. A
// session is a local of its test, so it goes before everything here that it points to; keep it
// that way, since it holds plain pointers to the resolver and the clock.
class AIChatSessionTest : public ::testing::Test {
protected:
    // No tool is installed here, only the folder for it, so a test can begin with a computer that
    // has none. The resolver is built for the test's home.
    void SetUp() override {
        AIUsageStore::setCurrentWriter(AIUsageStore::Writer::ui);
        QDir().mkpath(home.file(".local/bin"));
        resolver = std::make_unique<BinaryResolver>(orvtest::toolsOfHome(home.path()));
    }
    // The writer is static state shared by the whole process, so it is cleared for the tests that
    // run after this one.
    void TearDown() override { AIUsageStore::setCurrentWriter(std::nullopt); }

    void install(const char* tool) {
        QFile::link(tool == QLatin1String("claude") ? tools.claude() : tools.codex(),
                    home.file(QString(".local/bin/") + tool));
    }
    // Changes one field of the stored settings and leaves the others as they were. Tests that
    // don't call this run on claude.
    void choose(const char* backend) {
        SyncSettings settings = store.settings();
        settings.aiBackend = QString::fromLatin1(backend);
        store.updateSettings(settings);
    }

    // Builds a session whose surroundings belong to the fixture: resolver, clock, sign-in answer
    // and conversation factory. Its signals are gathered in the fixture's lists, which the tests
    // then compare. Those lists belong to the fixture and not to the session, so they keep growing
    // over several turns.
    std::unique_ptr<AIChatSession> makeSession() {
        AIChatSession::Environment e;
        e.resolver = resolver.get();
        e.clock = &clock;
        // Without tools, the system prompt has to say that the analytics tools are unavailable,
        // which the first test looks for.
        e.hasTools = [] { return false; };
        // Reads the member at the time of asking, so a test can change the answer between two
        // turns of one session.
        e.hadSignIn = [this](AIBackend) { return hadSignIn; };
        // Every conversation the session starts passes through here and leaves its setup behind.
        // The size of setups therefore tells how many were made, a retry included, and its entries
        // show which resume id and model each one got.
        e.makeConversation = [this](const AIChatSession::ConversationSetup& setup) -> AIConversation* {
            setups.append(setup);
            // The setup is captured by value because this function is stored in the configuration
            // and may run after the factory has returned, when the reference it was given may no
            // longer be valid. Claude is passed as no backend at all; the others are named.
            const auto environment = [this, setup] {
                return AIToolEnvironment::make(
                    setup.backend == AIBackend::claude ? std::nullopt : std::optional(setup.backend),
                    setup.binary, tools.environment(), home.path(), QString("sk-or-1"));
            };
            if (setup.backend == AIBackend::claude) {
                AIToolConfig c;
                c.binary = setup.binary;
                c.workingDirectory = setup.workingDirectory;
                c.systemPrompt = setup.systemPrompt;
                c.modelID = setup.modelID;
                c.resumeID = setup.resumeID;
                c.mcpServer = [] { return std::optional<QString>(); };
                c.environment = environment;
                return new ClaudeConversation(c);
            }
            // The same fields as for claude, plus the backend: this conversation class serves both
            // codex and OpenRouter and has to be told which one it is.
            AIToolConfig c;
            c.binary = setup.binary;
            c.workingDirectory = setup.workingDirectory;
            c.systemPrompt = setup.systemPrompt;
            c.modelID = setup.modelID;
            c.backend = setup.backend;
            c.resumeID = setup.resumeID;
            c.mcpServer = [] { return std::optional<QString>(); };
            c.environment = environment;
            c.openRouterBase = QUrl("https://openrouter.ai/api/v1");
            return new CodexConversation(c);
        };
        auto session = std::make_unique<AIChatSession>(store, exporter, e);
        // The receiver object ties the connections to the fixture, so they end when it is
        // destroyed and no lambda runs on members that are gone.
        QObject::connect(session.get(), &AIChatSession::status, &context,
                         [this](const QString& s) { statuses << s; });
        QObject::connect(session.get(), &AIChatSession::assistantDelta, &context,
                         [this](const QString& s) { answer += s; });
        QObject::connect(session.get(), &AIChatSession::resumeLost, &context, [this] { ++resumesLost; });
        QObject::connect(session.get(), &AIChatSession::turnCompleted, &context,
                         [this](const std::optional<Failure>& f) { ends.append(f); });
        return session;
    }
    // The count is the total since the test began, not the number of new turns: the third turn of
    // a test waits for 3 and then reads ends[2].
    bool waitForEnds(qsizetype count) {
        return orvtest::waitUntil([&] { return ends.size() >= count; });
    }
    // The context of every question in the fixture's tests: no app selected and the Dashboard in
    // view. The trailing underscore keeps the name apart from the receiver object.
    AIContext context_() const { return AIContext{std::nullopt, "Dashboard", std::nullopt, true}; }

    orvtest::FakeAITools tools;
    orvtest::TempDir home;
    orvtest::TempDir data;
    orvtest::LogCapture log;
    NotificationCenter notifications;
    DataStore store{DataStore::Program::application, data.path(), notifications};
    AIDataExporter exporter{store};
    // Time stands still unless a test advances it, so a slow computer can't set off the silence
    // watchdog.
    orvtest::ManualTaskClock clock;
    std::unique_ptr<BinaryResolver> resolver;
    QObject context;
    QList<AIChatSession::ConversationSetup> setups;
    QStringList statuses;
    QString answer;
    int resumesLost = 0;
    // Whether the tool keeps a sign-in on this computer.
    bool hadSignIn = true;
    // One entry for each finished turn: nullopt for a turn that went well, otherwise its failure.
    QList<std::optional<Failure>> ends;
};

TEST_F(AIChatSessionTest, StreamsAnAnswerAndRecordsItsUsageOnce) {
    install("claude");
    tools.setScenario(kAnswer);
    auto session = makeSession();
    session->send("How are downloads?", context_());
    // Checked straight after send(), before any event has run: the state changes inside the call,
    // which is what lets the second send be turned away.
    EXPECT_EQ(session->state(), AIChatSession::State::running);
    // A second send during the turn does nothing.
    session->send("Again?", context_());
    ASSERT_TRUE(waitForEnds(1));
    EXPECT_EQ(ends[0], std::nullopt);
    EXPECT_EQ(statuses, (QStringList{"Preparing your data\u2026", "Thinking\u2026"}));
    EXPECT_EQ(answer, "| A | B |\n|---|---|\n| 1 | 2 |");
    EXPECT_EQ(session->resumeID(), "sess-1");
    EXPECT_EQ(session->state(), AIChatSession::State::idle);
    // One setup for two sends shows that the second one started nothing.
    ASSERT_EQ(setups.size(), 1);
    EXPECT_EQ(setups[0].workingDirectory, QDir(data.path()).absoluteFilePath("ai-context"));
    EXPECT_TRUE(setups[0].systemPrompt.contains("analytics tools are unavailable"));
    // The wire text: the context block, a blank line, the question.
    const QString sent = tools.stdinLines().value(0);
    // The question reaches the tool as one line of JSON, so its line breaks are still escapes
    // there; the doubled backslashes match a backslash and an n, not a line break.
    EXPECT_TRUE(sent.contains("<context>\\nNo app is selected.\\nCurrent view: Dashboard"))
        << sent.toStdString();
    EXPECT_TRUE(sent.contains("</context>\\n\\nHow are downloads?"));
    EXPECT_TRUE(QFileInfo::exists(data.file("ai-context/apps.json")));
    const auto records = store.aiUsage().read(AIUsageStore::Writer::ui);
    ASSERT_EQ(records.size(), 1);
    // 100 input and 20 output tokens are added into one record.
    EXPECT_EQ(records.at(0).usage.tokens, 120);
    EXPECT_TRUE(log.text().contains("AI use: chat, provider claude"));

    // The next question goes to the same conversation and says "Thinking…" at once.
    statuses.clear();
    // The check needs no wait because the status is sent from inside send(). The export step's
    // text is absent, as the conversation already exists.
    session->send("And revenue?", context_());
    EXPECT_EQ(statuses, QStringList{"Thinking\u2026"});
}

// One session goes through five failed turns, so the indexes into ends follow the order of the
// blocks; a turn added in the middle shifts all that come after it.
TEST_F(AIChatSessionTest, FailureTexts) {
    // No tool installed at all.
    auto session = makeSession();
    session->send("Hi", context_());
    ASSERT_TRUE(waitForEnds(1));
    EXPECT_EQ(
        ends[0],
        (Failure{"Couldn\u2019t start the claude CLI. Chat uses the Claude Code CLI. Install it and sign in "
                 "by running \u201Cclaude\u201D in a terminal.",
                 AIBackend::claude, false, std::nullopt}));
    EXPECT_TRUE(log.text().contains("AI: couldn\u2019t start the claude CLI"));
    // OpenRouter has no tool of its own: the text names the codex CLI and asks for no sign-in,
    // unlike the one for codex itself.
    EXPECT_EQ(AIChatSession::startFailureMessage(AIBackend::openRouter),
              "Couldn\u2019t start the codex CLI. OpenRouter uses the Codex CLI as its read-only tool "
              "runner. Install "
              "Codex first.");
    EXPECT_EQ(AIChatSession::startFailureMessage(AIBackend::codex),
              "Couldn\u2019t start the codex CLI. Chat uses the Codex CLI. Install it and sign in by running "
              "\u201Ccodex login\u201D in a terminal.");

    // The tool's answer ends the turn with a failure.
    const auto answered = [&](const QString& result, qsizetype count) {
        // The reset drops the conversation of the turn before, so the next send starts a new
        // process that plays the new script. The result text is pasted into JSON as it stands:
        // characters beyond ASCII are passed as JSON escapes, and a quotation mark would end the
        // string early. True means that the turn ended and ended in a failure.
        session->reset();
        tools.setScenario(QStringLiteral("call\n  read-line\n  out "
                                         R"({"type":"result","is_error":true,"result":"%1"})"
                                         "\n  read-line\n")
                              .arg(result));
        session->send("Hi", context_());
        return waitForEnds(count) && ends[count - 1];
    };
    // A sign-in failure: no retry, the expired message with the tool's text as detail.
    install("claude");
    ASSERT_TRUE(answered("Invalid API key \\u00b7 Please run /login \\u2014 not logged in", 2));
    EXPECT_EQ(ends[1]->message, "Your Claude Code sign-in has expired. Sign in again to keep using Chat.");
    EXPECT_TRUE(ends[1]->isAuthFailure);
    EXPECT_TRUE(ends[1]->hadSignIn);
    EXPECT_TRUE(ends[1]->detail && ends[1]->detail->contains("not logged in"));

    // The same answer to a user who never signed in: nothing expired, they are asked to sign in.
    hadSignIn = false;
    // Only the sign-in flag differs in kind from the turn before; isAuthFailure stays true, and
    // the flag alone chooses between "expired" and "not signed in".
    ASSERT_TRUE(answered("Invalid API key \\u00b7 Please run /login", 3));
    EXPECT_EQ(ends[2]->message,
              "You\u2019re not signed in to Claude Code. Chat needs it to answer questions.");
    EXPECT_TRUE(ends[2]->isAuthFailure);
    EXPECT_FALSE(ends[2]->hadSignIn);
    hadSignIn = true;

    // Any other error: the tool's own text.
    ASSERT_TRUE(answered("Overloaded", 4));
    // The tool's text becomes the message itself, so there is no separate detail.
    EXPECT_EQ(ends[3], (Failure{"Overloaded", AIBackend::claude, false, std::nullopt}));
    EXPECT_TRUE(log.text().contains("AI: turn failed: Overloaded"));

    // A box that cannot be started once the message was taken (the bwrap that worked has gone): the
    // turn ends with the launch's failure, not with the silence watchdog.
    orvtest::TempDir bin;
    // A script that just exits with 0 passes the probe as a working bwrap. It has to be
    // executable, and it has to be removed only after the probe: the launch then goes ahead and
    // finds no program.
    const QString bwrap = bin.file("bwrap");
    orvtest::writeFile(bwrap, "#!/bin/sh\nexit 0\n");
    QFile(bwrap).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    orvtest::ScopedEnv bwrapEnv{Bubblewrap::programVariable, bwrap.toUtf8()};
    ASSERT_TRUE(Bubblewrap::probe(bwrap).works);
    ASSERT_TRUE(QFile::remove(bwrap));
    session->reset();
    session->send("Hi", context_());
    ASSERT_TRUE(waitForEnds(5));
    EXPECT_EQ(ends[4],
              (Failure{"The assistant couldn\u2019t be started.", AIBackend::claude, false, std::nullopt}));
    EXPECT_TRUE(log.text().contains("AI: couldn\u2019t launch the claude CLI"));
}

TEST_F(AIChatSessionTest, SilenceWatchdogEndsTheTurnAndTheNextQuestionResumes) {
    install("codex");
    choose("codex");
    // The first run names its thread and then sleeps, so the session has something to resume but
    // no text. The second part of the script answers only a call that contains "exec resume", so a
    // fresh conversation would not get "Back".
    tools.setScenario(R"(call first
  read-all
  out {"type":"thread.started","thread_id":"th-1"}
  sleep 20000
call second
  when exec resume
  read-all
  out {"type":"item.completed","item":{"type":"agent_message","text":"Back"}}
  out {"type":"turn.completed","usage":{"input_tokens":10,"output_tokens":1}}
)");
    auto session = makeSession();
    session->send("Hi", context_());
    // Waits for the thread id first; only then is it certain that the tool has started and that
    // there is an id to carry over.
    ASSERT_TRUE(orvtest::waitUntil([&] { return session->resumeID() == QString("th-1"); }));
    // The one pending delay is still there although the tool has already written a line: a thread
    // id is not an answer and doesn't stop the watchdog.
    EXPECT_EQ(clock.pendingDelays(), std::vector<qint64>{60000});
    // Walks up to the limit and over it: 59999 ms leave the turn running, and one more makes 60000
    // and ends it. The end is there without waiting because advance() runs what is due before it
    // returns.
    clock.advance(59999);
    EXPECT_TRUE(ends.isEmpty());
    clock.advance(1);
    ASSERT_EQ(ends.size(), 1);
    EXPECT_EQ(ends[0],
              (Failure{"The codex CLI didn\u2019t respond. Check that it runs by typing \u201Ccodex\u201D in "
                       "a terminal.",
                       AIBackend::codex, false, std::nullopt}));
    EXPECT_TRUE(log.text().contains("AI: codex said nothing in 60.0 seconds; giving up on the turn"));
    // The silent conversation is given up but its thread id is kept, so the next question makes a
    // second conversation that resumes th-1.
    EXPECT_EQ(session->conversation(), nullptr);
    EXPECT_EQ(session->state(), AIChatSession::State::idle);

    session->send("Still there?", context_());
    ASSERT_TRUE(waitForEnds(2));
    EXPECT_EQ(ends[1], std::nullopt);
    EXPECT_EQ(answer, "Back");
    ASSERT_EQ(setups.size(), 2);
    EXPECT_EQ(setups[1].resumeID, "th-1");
    // The first text cancelled the watchdog.
    EXPECT_TRUE(clock.pendingDelays().empty());
}

TEST_F(AIChatSessionTest, AFailedResumeIsRetriedOnceOnAFreshConversation) {
    install("claude");
    // The first part insists on --resume and fails as a lost session does; the second answers the
    // retry. Its usage is left out, as this test looks only at the log line.
    tools.setScenario(R"(call resumed
  has --resume
  read-line
  out {"type":"result","is_error":true,"result":"No conversation found"}
  read-line
call fresh
  read-line
  out {"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"Hi again"}}}
  out {"type":"result","is_error":false,"result":"x"}
  read-line
)");
    auto session = makeSession();
    // The saved session's id, backend and model are handed over before the first question, which
    // is the one that tries them.
    session->resume("sess-old", AIBackend::claude, QString("claude-sonnet-9"));
    session->send("Where were we?", context_());
    ASSERT_TRUE(waitForEnds(1));
    // The failed attempt stays hidden from the listener: two conversations were made, but only one
    // end arrives, and it is a success. The loss is told separately, by resumeLost.
    EXPECT_EQ(ends[0], std::nullopt);
    EXPECT_EQ(answer, "Hi again");
    EXPECT_EQ(resumesLost, 1);
    ASSERT_EQ(setups.size(), 2);
    EXPECT_EQ(setups[0].resumeID, "sess-old");
    EXPECT_EQ(setups[1].resumeID, std::nullopt);
    // The pinned model carries over to the retry.
    EXPECT_EQ(setups[1].modelID, "claude-sonnet-9");
    // Both processes were given the same line, so the retry repeats the question with its context
    // and the user need not ask again.
    EXPECT_EQ(tools.stdinLines().value(0), tools.stdinLines().value(1));
    EXPECT_TRUE(log.text().contains("AI: couldn\u2019t resume the saved thread; retrying on a new one"));
    EXPECT_TRUE(log.text().contains("AI use: chat-retry"));

    // A resume for another backend is dropped: a fresh conversation with the settings' model.
    session->reset();
    // The settings still say claude, so a codex thread can't be continued. Its model has to go
    // with it, since gpt-x means nothing to the other tool.
    session->resume("th-9", AIBackend::codex, QString("gpt-x"));
    tools.setScenario(kAnswer);
    session->send("New?", context_());
    ASSERT_TRUE(waitForEnds(2));
    EXPECT_EQ(setups.last().resumeID, std::nullopt);
    EXPECT_EQ(setups.last().modelID, AIBackend(AIBackend::claude).defaultModelID());
}

TEST_F(AIChatSessionTest, AResetWhileTheExportRunsDropsTheSend) {
    install("claude");
    tools.setScenario(kAnswer);
    auto session = makeSession();
    // The first send begins with the export, which finishes later through the event loop; the
    // reset therefore arrives while the question is still waiting for it.
    session->send("Hi", context_());
    session->reset();
    bool exported = false;
    // A second export serves as a marker: by the time it has reported, the first has had its
    // chance to finish, and draining the events delivers what is still queued. Without this the
    // checks below would pass simply because nothing had happened yet.
    exporter.exportData(&context, [&] { exported = true; });
    ASSERT_TRUE(orvtest::waitUntil([&] { return exported; }));
    orvtest::drainEvents();
    // A dropped send leaves no trace: no end is reported, no conversation is made and no process
    // is run.
    EXPECT_TRUE(ends.isEmpty());
    EXPECT_TRUE(setups.isEmpty());
    EXPECT_TRUE(tools.runs().isEmpty());
}

// The real Claude Code CLI as the chat's tool, in its box, as a user has it: a home laid out as
// Debian makes it outside the temporary folders, the data folder in it, no sign-in, the default
// settings, the MCP server from the build. A turn ends as a sign-in failure (the panel's signed-out
// card); the chat's next turn, in a new process, resumes the session the first one left, which the
// product keeps in its store of the tool's sessions.
TEST(AIChatSessionRealTool, ClaudeSaysItIsSignedOutAndTheNextTurnResumesItsSession) {
    // Both conditions depend on the computer, so the test is skipped there and not failed.
    if (const QString missing = orvtest::RealAITools::missing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    if (AIToolSandbox::status().kind != AIToolSandbox::Kind::bubblewrap)
        GTEST_SKIP() << "bubblewrap can't make its box here: "
                     << AIToolSandbox::status().reason.toStdString();
    // This test has no fixture, so it sets the shared writer itself and clears it in its last
    // line.
    AIUsageStore::setCurrentWriter(AIUsageStore::Writer::ui);
    orvtest::DebianHome home;
    ASSERT_TRUE(home.isValid());
    const QString dataFolder = home.file(".local/share/Orvenna");
    QDir().mkpath(dataFolder);
    orvtest::ScopedEnv dataEnv{"ORVENNA_DATA_DIR", dataFolder.toUtf8()};
    ASSERT_TRUE(QDir().mkpath(home.file(".local/bin")));
    ASSERT_TRUE(QFile::link(orvtest::RealAITools::claude(), home.file(".local/bin/claude")));
    // The system folder points into the test's home and the list of codex copies is empty, which
    // leaves the claude linked above as the one to find.
    BinaryResolver::Environment found;
    found.home = home.path();
    found.systemRoot = home.file("system");
    found.shell = QString("");
    found.searchPath = QString("");
    found.onMainThread = [] { return false; };
    found.codexApplicationCopies = {};
    BinaryResolver resolver(found);
    NotificationCenter notifications;
    DataStore store{DataStore::Program::application, dataFolder, notifications};
    AIDataExporter exporter{store};
    orvtest::ManualTaskClock clock;

    AIChatSession::Environment e;
    e.resolver = &resolver;
    e.clock = &clock;
    // The home is captured by reference, which holds because it is declared before the session and
    // so outlives it.
    e.makeConversation = [&home](const AIChatSession::ConversationSetup& setup) -> AIConversation* {
        AIToolConfig c;
        c.binary = setup.binary;
        c.workingDirectory = setup.workingDirectory;
        c.systemPrompt = setup.systemPrompt;
        c.modelID = setup.modelID;
        c.resumeID = setup.resumeID;
        c.mcpServer = [] { return std::optional<QString>(orvtest::bundleDir() + "/orvenna-mcp"); };
        // Takes a copy of the binary's path, as the setup may be gone when this runs.
        c.environment = [&home, binary = setup.binary] {
            QProcessEnvironment inherited = QProcessEnvironment::systemEnvironment();
            // The inherited environment carries the real user's home. Left in place, it could lead
            // the tool to a real sign-in, and the turn would not end signed out.
            inherited.insert("HOME", home.path());
            return AIToolEnvironment::make(std::nullopt, binary, inherited, home.path(), std::nullopt);
        };
        return new ClaudeConversation(c);
    };
    AIChatSession session(store, exporter, e);
    QList<std::optional<Failure>> ends;
    int resumesLost = 0;
    // Declared after the list and the counter, so it is destroyed before them and takes the
    // connections along while both still exist.
    QObject context;
    QObject::connect(&session, &AIChatSession::turnCompleted, &context,
                     [&](const std::optional<Failure>& f) { ends.append(f); });
    QObject::connect(&session, &AIChatSession::resumeLost, &context, [&] { ++resumesLost; });
    const AIContext shown{std::nullopt, "Dashboard", std::nullopt, true};

    session.send("How are downloads?", shown);
    // Two minutes, since a real program has to start in its box and give its answer.
    ASSERT_TRUE(orvtest::waitUntil([&] { return ends.size() == 1; }, 120000));
    ASSERT_TRUE(ends[0]);
    EXPECT_TRUE(ends[0]->isAuthFailure) << ends[0]->message.toStdString();
    // A turn refused for want of a sign-in must still leave a session id, or there would be
    // nothing to resume.
    const std::optional<QString> id = session.resumeID();
    ASSERT_TRUE(id);
    // Counts the files named after the session id in any folder below the tool's projects, so the
    // test need not know how the tool names the folder for a project.
    const auto kept = [&] {
        QStringList sessions;
        for (QDirIterator it(home.file(".local/state/Orvenna/tools/claude/projects"), {*id + ".jsonl"},
                             QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();)
            sessions.append(it.next());
        return sessions.size();
    };

    // A later turn of the saved chat starts the tool again on that session, which the product's store
    // keeps once the first process has ended (the later one may start before).
    const std::optional<QString> model = session.activeModelID();
    session.reset();
    session.resume(*id, AIBackend::claude, model);
    session.send("And revenue?", shown);
    ASSERT_TRUE(orvtest::waitUntil([&] { return ends.size() == 2; }, 120000));
    ASSERT_TRUE(ends[1]);
    EXPECT_TRUE(ends[1]->isAuthFailure) << ends[1]->message.toStdString();
    // Failing for the sign-in again, and not for a missing session, shows that the tool found the
    // old one. The zero below rules out that the session was lost and quietly retried on a new
    // one.
    EXPECT_FALSE(ends[1]->message.contains("No conversation found")) << ends[1]->message.toStdString();
    EXPECT_EQ(resumesLost, 0);
    // Checked last, when the second turn has ended, since the second process may start before the
    // first one's session has been stored.
    EXPECT_EQ(kept(), 1);
    AIUsageStore::setCurrentWriter(std::nullopt);
}

}  // namespace
