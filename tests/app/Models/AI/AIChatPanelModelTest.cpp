// The chat panel's model without its widgets: a real chat session against the stand-in AI tool (real
// child processes), in a home and a data folder outside the temporary folders, chats saved through the
// model's operation.
#include <gtest/gtest.h>

#include <QDir>

#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "app/Models/AI/AIChatPanelModel.h"
#include "app/Services/AI/AIChatSession.h"
#include "app/Services/AI/AIDataExporter.h"
#include "app/Services/AI/ChatTestSupport.h"
#include "support/DebianHome.h"
#include "support/FakeAITools.h"
#include "support/LogCapture.h"

using namespace orv;
using Turn = AIChatPanelModel::Turn;
using Entry = AIChatPanelModel::Entry;

namespace {

QString delta(const QString& text) {
    return QStringLiteral(R"(  out {"type":"stream_event","event":{"type":"content_block_delta","delta":)"
                          R"({"type":"text_delta","text":"%1"}}})")
        .arg(text);
}

// A test sets the tool's scenario, calls install() for a tool to be found, then makes the model,
// whose signals and operations fill the recording fields below. Tests hold the model in a local
// variable, so it goes before the session, the exporter and the store it works on.
class AIChatPanelModelTest : public ::testing::Test {
protected:
    // Makes the folder for the tool but leaves it empty, so a test that doesn't call install()
    // sees a computer without the tool. A home that isn't valid ends the test here, before its
    // body runs.
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        QDir().mkpath(home.file(".local/bin"));
        resolver = std::make_unique<BinaryResolver>(orvtest::toolsOfHome(home.path()));
        store.addApp(orvtest::demoApp());
    }
    // Call it before makeModel(), which refreshes the availability itself. With a model already
    // made, refreshAvailability() has to follow, as in the first test.
    void install() { QFile::link(tools.claude(), home.file(".local/bin/claude")); }
    // Changes a copy of the settings and stores it whole, so the other settings keep their values.
    // Tests that never call this still get their answers from claude once it is installed.
    void choose(const QString& backend) {
        SyncSettings settings = store.settings();
        settings.aiBackend = backend;
        store.updateSettings(settings);
    }

    // Each call replaces the session, and a model keeps a plain pointer to its own, so the earlier
    // model must be gone before the next call. The operations read the fixture's fields when they
    // run, not when they are set.
    std::unique_ptr<AIChatPanelModel> makeModel() {
        AIChatSession::Environment e;
        e.resolver = resolver.get();
        e.hasTools = [] { return false; };
        e.makeConversation = orvtest::claudeOnTheStandIn(tools, home.path());
        e.hadSignIn = [this](AIBackend) { return hadSignIn; };
        session = std::make_unique<AIChatSession>(store, exporter, e);
        AIChatPanelModel::Operations operations;
        operations.hadSignIn = [this](AIBackend) { return hadSignIn; };
        // Each turn of this model goes out from the same place, the demo app's Dashboard. The app
        // is looked up in the store on every call.
        operations.context = [this]() -> std::optional<AIContext> {
            return AIContext{store.app("123"), "Dashboard", std::nullopt, true};
        };
        // Counts its calls, so that a test can tell one check from several. It always has an
        // answer here, never nullopt.
        operations.signInStatus = [this](AIBackend) -> std::optional<bool> {
            ++statusChecks;
            return signedInAnswer;
        };
        operations.addCredentialsExpiredCard = [this](AIBackend backend) {
            cards.append(backend.rawValue());
        };
        operations.clearCredentialsExpiredCards = [this] { ++cardsCleared; };
        operations.saveChat = [this](const AIChat& chat) { saved.append(chat); };
        auto model = std::make_unique<AIChatPanelModel>(&store, session.get(), operations);
        // Recording starts before the two setup calls below, so a test that compares the whole
        // list also shows that they change no turn.
        QObject::connect(model.get(), &AIChatPanelModel::turnChanged, &context,
                         [this](Turn turn) { turns.append(turn); });
        // Drops the follow-up questions; the test about them connects a second handler of its own.
        QObject::connect(model.get(), &AIChatPanelModel::turnFinished, &context,
                         [this](const QString& text, const std::optional<AIChatEngine::TurnFailure>& failure,
                                const QStringList&) {
                             finished.append({text, failure});
                         });
        model->setHistoryAppID(QString("123"));
        model->refreshAvailability();
        return model;
    }
    // Counts all turns finished since `finished` was last empty, so the second turn of a test is
    // waited for with 2, not 1. Assert the result: the tests index `finished` right after it.
    bool waitForTurns(qsizetype count) {
        return orvtest::waitUntil([&] { return finished.size() >= count; });
    }

    orvtest::FakeAITools tools;
    orvtest::DebianHome home;
    orvtest::LogCapture log;
    NotificationCenter notifications;
    // Built from `home` and `notifications`, so both must stay declared above it; the exporter
    // below needs the store in turn.
    DataStore store{DataStore::Program::application, home.file("data"), notifications};
    AIDataExporter exporter{store};
    std::unique_ptr<BinaryResolver> resolver;
    std::unique_ptr<AIChatSession> session;
    // The receiver of the signal connections, which end with it or with the model, whichever goes
    // first.
    QObject context;
    int statusChecks = 0;
    bool signedInAnswer = true;
    // Whether the tool keeps a sign-in on this computer (an expired one, when signed out).
    bool hadSignIn = true;
    // One entry for each call, repeats included: a card from the empty state and one from a failed
    // turn give "claude" twice.
    QStringList cards;
    int cardsCleared = 0;
    // One copy for each save, so the size counts the saves and last() is the newest state of the
    // chat.
    QList<AIChat> saved;
    QList<Turn> turns;
    // The answer's text and, for a turn that failed, the failure; the second value is nullopt
    // after a good turn.
    QList<std::pair<QString, std::optional<AIChatEngine::TurnFailure>>> finished;
};

TEST_F(AIChatPanelModelTest, TheEmptyStateFollowsTheSettingAndTheTools) {
    auto model = makeModel();
    EXPECT_FALSE(model->isAvailable());
    EXPECT_EQ(model->emptyStateText(), AIChatPanelModel::installText);
    // With no tool to ask, send() refuses the message and says so by its result.
    EXPECT_FALSE(model->send("How are sales?"));

    install();
    choose("claude");
    model->refreshAvailability();
    EXPECT_TRUE(model->isAvailable());
    EXPECT_EQ(model->emptyStateText(), AIChatPanelModel::readyText);
    EXPECT_EQ(model->suggestions().value(0), "How is Demo trending lately?");

    // The tool is still installed here, so the text must now ask for a choice and not for an
    // installation.
    choose("none");
    model->refreshAvailability();
    EXPECT_FALSE(model->isAvailable());
    EXPECT_EQ(model->emptyStateText(), AIChatPanelModel::chooseText);
    EXPECT_TRUE(model->suggestions().isEmpty());
}

// sending -> streaming -> done, the status line gone at the end, the chat saved with the tool's session.
TEST_F(AIChatPanelModelTest, ATurnStreamsToItsEndAndTheChatIsSaved) {
    install();
    // The first read-line waits for the question. The answer is cut inside its bold mark,
    // "Downloads **ro" and "se**.", and the result line carries another text, "x", so the test can
    // tell which of them becomes the answer.
    tools.setScenario(
        "call\n  read-line\n"
        R"(  out {"type":"system","subtype":"init","session_id":"sess-7"})"
        "\n" +
        delta("Downloads **ro") + "\n" + delta("se**.") +
        "\n"
        R"(  out {"type":"result","is_error":false,"result":"x"})"
        "\n  read-line\n");
    auto model = makeModel();
    // Starts with a value that isn't nullopt, so the check at the end passes only if the model
    // really sent an empty status.
    std::optional<QString> lastStatus = QString("unset");
    QObject::connect(model.get(), &AIChatPanelModel::statusChanged, &context,
                     [&](const std::optional<QString>& text) { lastStatus = text; });
    // The spaces and the line break around the question are cut before it is stored, and the
    // chat's title also loses the question mark.
    ASSERT_TRUE(model->send("  How are downloads?\n"));
    // Checked before the event loop runs again, so the tool's answer can't have moved the turn on
    // yet. The second send() is refused and leaves no trace: the saved chat has two messages, not
    // three.
    EXPECT_EQ(model->turn(), Turn::sending);
    EXPECT_TRUE(model->isRunning());
    EXPECT_FALSE(model->canSend());
    EXPECT_FALSE(model->send("Again?"));
    ASSERT_TRUE(waitForTurns(1));

    // Two pieces of text arrived, but `streaming` is reported once, not for each piece.
    EXPECT_EQ(turns, (QList<Turn>{Turn::sending, Turn::streaming, Turn::done}));
    EXPECT_EQ(finished[0].first, "Downloads **rose**.");
    EXPECT_FALSE(finished[0].second);
    EXPECT_FALSE(lastStatus.has_value());
    EXPECT_TRUE(model->streamingText().isEmpty());
    ASSERT_EQ(saved.size(), 1);
    const AIChat& chat = saved.last();
    EXPECT_EQ(chat.appID, "123");
    EXPECT_EQ(chat.title, "How are downloads");
    EXPECT_EQ(chat.rawBackend, "claude");
    // Taken from the session_id of the tool's init line; a later question needs it to continue the
    // same conversation.
    EXPECT_EQ(chat.resumeID, "sess-7");
    ASSERT_EQ(chat.messages.size(), 2);
    EXPECT_EQ(chat.messages[0].text, "How are downloads?");
    EXPECT_EQ(chat.messages[1].rawRole, "assistant");
    EXPECT_FALSE(chat.messages[1].wasInterrupted);
    EXPECT_EQ(model->currentChat(), chat);
}

// A signed-out tool fails the turn with the sign-in text and leaves its card; the sign-in runs the
// question again. The empty state's own check asks once, however often the panel is shown.
// A user who never signed in is asked to sign in: no "expired" card, in the empty state or after a
// failed turn, and no word of an expired sign-in.
TEST_F(AIChatPanelModelTest, AUserWhoNeverSignedInIsAskedToSignInNotToldItExpired) {
    install();
    tools.setScenario(
        "call\n  read-line\n"
        R"(  out {"type":"result","is_error":true,"result":"Invalid API key \u00b7 Please run /login"})"
        "\n  read-line\n");
    // Both flags matter: signed out with a sign-in kept means an expired one, signed out without
    // one means the user never had it.
    signedInAnswer = false;
    hadSignIn = false;
    auto model = makeModel();
    QList<AIBackend> needed;
    QObject::connect(model.get(), &AIChatPanelModel::signInNeeded, &context,
                     [&](AIBackend backend) { needed.append(backend); });
    model->panelShown();
    ASSERT_TRUE(orvtest::waitUntil([&] { return !needed.isEmpty(); }));
    // The message is accepted although the status check has just said signed out; the failure
    // comes with the finished turn, not as a refusal.
    ASSERT_TRUE(model->send("How are sales?"));
    ASSERT_TRUE(waitForTurns(1));
    ASSERT_TRUE(finished[0].second);
    EXPECT_TRUE(finished[0].second->isAuthFailure);
    EXPECT_EQ(finished[0].second->message,
              "You\u2019re not signed in to Claude Code. Chat needs it to answer questions.");
    EXPECT_TRUE(cards.isEmpty());
}

TEST_F(AIChatPanelModelTest, ASignedOutToolFailsTheTurnAndTheSignInRunsItAgain) {
    install();
    // One `call` section holds both turns: after the error the tool waits at the second read-line,
    // which takes the repeated question.
    tools.setScenario(
        "call\n  read-line\n"
        R"(  out {"type":"result","is_error":true,"result":"Invalid API key \u00b7 Please run /login"})"
        "\n  read-line\n" +
        delta("Here again") +
        "\n"
        R"(  out {"type":"result","is_error":false,"result":"x"})"
        "\n  read-line\n");
    signedInAnswer = false;
    auto model = makeModel();
    QList<AIBackend> needed;
    QObject::connect(model.get(), &AIChatPanelModel::signInNeeded, &context,
                     [&](AIBackend backend) { needed.append(backend); });
    model->panelShown();
    model->panelShown();
    ASSERT_TRUE(orvtest::waitUntil([&] { return !needed.isEmpty(); }));
    // Gives a second check or a second signal the time to show up before the counts below are
    // compared.
    orvtest::drainEvents();
    EXPECT_EQ(statusChecks, 1);
    EXPECT_EQ(needed, QList<AIBackend>{AIBackend::claude});
    EXPECT_EQ(cards, QStringList{"claude"});

    ASSERT_TRUE(model->send("How are sales?"));
    ASSERT_TRUE(waitForTurns(1));
    EXPECT_EQ(model->turn(), Turn::failed);
    ASSERT_TRUE(finished[0].second);
    EXPECT_TRUE(finished[0].second->isAuthFailure);
    EXPECT_EQ(finished[0].second->message,
              "Your Claude Code sign-in has expired. Sign in again to keep using Chat.");
    // The first card came from the empty state's check, the second from the failed turn.
    EXPECT_EQ(cards, (QStringList{"claude", "claude"}));
    ASSERT_EQ(saved.last().messages.size(), 2);
    // The failure is kept in the chat as a message with a role of its own, so it is still there
    // when the chat is opened again.
    EXPECT_EQ(saved.last().messages[1].rawRole, "failure");
    EXPECT_EQ(saved.last().messages[1].text, finished[0].second->message);

    // Sends the question of the given turn again without a new send(); the wait for a second
    // finished turn shows that it ran.
    model->signedIn(model->lastTurn());
    EXPECT_EQ(cardsCleared, 1);
    ASSERT_TRUE(waitForTurns(2));
    EXPECT_EQ(model->turn(), Turn::done);
    EXPECT_EQ(saved.last().messages.last().text, "Here again");
}

// A saved chat comes back entry by entry (a question card answered by the message after it, the
// disclaimer on the last answer) and its next question continues the tool's conversation.
TEST_F(AIChatPanelModelTest, ASavedChatIsRestoredAndContinuesItsConversation) {
    install();
    tools.setScenario("call\n  read-line\n" + delta("Still up.") +
                      "\n"
                      R"(  out {"type":"result","is_error":false,"result":"x"})"
                      "\n  read-line\n");
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    AIChat chat;
    chat.id = QUuid::createUuid();
    chat.appID = "123";
    chat.title = "Downloads";
    chat.createdAt = at;
    chat.updatedAt = at;
    chat.rawBackend = "claude";
    chat.resumeID = "sess-9";
    // The last message has a role the model doesn't know. The transcript leaves it out, but the
    // chat keeps it, so the next question lands at index 6 and its answer at 7.
    chat.messages = {AIChatMessage{"user", "How are downloads?", at, false},
                     AIChatMessage{"assistant", "Up. Next?", at, false},
                     AIChatMessage{"user", "By country", at, false},
                     AIChatMessage{"assistant", "France leads.", at, true},
                     AIChatMessage{"failure", "The tool stopped.", at, false},
                     AIChatMessage{"unknown", "skipped", at, false}};
    // "Up. Next?" gets "By country" as its reply because a user message comes right after it.
    // "France leads." is followed by a failure, so it gets none.
    EXPECT_EQ(AIChatPanelModel::transcriptOf(chat),
              (QList<Entry>{{Entry::Kind::user, "How are downloads?", std::nullopt, false},
                            {Entry::Kind::assistant, "Up. Next?", QString("By country"), false},
                            {Entry::Kind::user, "By country", std::nullopt, false},
                            {Entry::Kind::assistant, "France leads.", std::nullopt, true},
                            {Entry::Kind::failure, "The tool stopped.", std::nullopt, false}}));

    auto model = makeModel();
    int resets = 0;
    QObject::connect(model.get(), &AIChatPanelModel::chatReset, &context, [&] { ++resets; });
    model->openChat(chat);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(model->currentChat(), chat);
    ASSERT_TRUE(model->send("And now?"));
    ASSERT_TRUE(waitForTurns(1));
    ASSERT_EQ(tools.runs().size(), 1);
    const QStringList arguments = tools.runs()[0];
    const qsizetype resume = arguments.indexOf("--resume");
    // indexOf gives -1 when the option is missing, and the next check would then look at the first
    // argument instead.
    ASSERT_GE(resume, 0) << arguments.join(' ').toStdString();
    EXPECT_EQ(arguments.value(resume + 1), "sess-9");
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].id, chat.id);
    ASSERT_EQ(saved[0].messages.size(), 8);
    EXPECT_EQ(saved[0].messages[6].text, "And now?");
    EXPECT_EQ(saved[0].messages[7].text, "Still up.");

    // Deleting another chat leaves it; deleting it starts a new one.
    EXPECT_FALSE(model->forgetDeletedChats({QUuid::createUuid()}));
    // The result tells whether the open chat was among the deleted ones; only then does the model
    // drop it and send chatReset, the second one after openChat().
    EXPECT_TRUE(model->forgetDeletedChats({chat.id}));
    EXPECT_FALSE(model->currentChat());
    EXPECT_EQ(resets, 2);
}

// An insight's follow-up questions come with its first answer only when that answer came whole, said
// something and asks nothing back; any message sent afterwards drops them, so a failed or stopped
// first turn never leads to them.
TEST_F(AIChatPanelModelTest, FollowUpQuestionsComeOnlyWithAWholeFirstAnswer) {
    install();
    const QString result = R"(  out {"type":"result","is_error":false,"result":"x"})";
    const QString failed = R"(  out {"type":"result","is_error":true,"result":"The service is overloaded."})";
    // A whole answer without an error, but it ends in a question block with two options, so it
    // asks something back.
    const QString asks =
        R"(  out {"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"Which market?\\n\\n```orvenna-question\\n{\"question\":\"Which?\",\"options\":[{\"label\":\"US\"},{\"label\":\"FR\"}]}\\n```"}}})";
    // `questions` is compared with the full list of what came, so it also fixes the number of
    // turns: one empty list means one turn without questions, two empty lists mean two such turns.
    struct Case {
        const char* name;
        // The tool's answers, one section per conversation.
        QString scenario;
        // Stop the first turn once its first words arrived.
        bool stop = false;
        // A message typed after the first turn.
        bool typeNext = false;
        // The questions given with each turn, in order.
        QList<QStringList> questions;
    };
    const QStringList followUps{"By country?", "Since when?"};
    // The stopped case has a read-line between the half answer and the result, because the stop
    // reaches the tool as a line of input. In the last case the second answer is whole, yet brings
    // no questions: they belong to the first answer only.
    const Case cases[] = {
        {"a whole answer", orvtest::claudeAnswering({"Down 12%."}), false, false, {followUps}},
        {"a whole answer, then a typed turn",
         orvtest::claudeAnswering({"Down 12%.", "In France."}),
         false,
         true,
         {followUps, {}}},
        {"an empty answer", "call\n  read-line\n" + result + "\n  read-line\n", false, false, {{}}},
        {"an answer that asks a question",
         "call\n  read-line\n" + asks + "\n" + result + "\n  read-line\n",
         false,
         false,
         {{}}},
        {"a stopped answer",
         "call\n  read-line\n" + delta("Half an") + "\n  read-line\n" + result + "\n  read-line\n",
         true,
         false,
         {{}}},
        {"a failed first turn, then a typed turn",
         "call\n  read-line\n" + failed + "\n  read-line\n" + delta("Down 12%.") + "\n" + result +
             "\n  read-line\n",
         false,
         true,
         {{}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tools.setScenario(c.scenario);
        // waitForTurns() counts from the start of the list, so turns of the case before would end
        // the wait too early.
        finished.clear();
        auto model = makeModel();
        QList<QStringList> given;
        int cleared = 0;
        // Connected after the fixture's handler for the same signal, so both lists are filled by
        // the time waitForTurns() sees the turn.
        QObject::connect(model.get(), &AIChatPanelModel::turnFinished, &context,
                         [&](const QString&, const std::optional<AIChatEngine::TurnFailure>&,
                             const QStringList& questions) { given.append(questions); });
        QObject::connect(model.get(), &AIChatPanelModel::insightQuestionsCleared, &context,
                         [&] { ++cleared; });
        ASSERT_TRUE(model->startChat("Why did downloads drop?", "Downloads dropped", followUps));
        if (c.stop) {
            // Stopping earlier would test a turn without any text instead of a partial answer.
            ASSERT_TRUE(orvtest::waitUntil([&] { return model->turn() == Turn::streaming; }));
            model->stop();
        }
        ASSERT_TRUE(waitForTurns(1));
        if (c.typeNext) {
            ASSERT_TRUE(model->send("And by country?"));
            // Checked before the second turn ends: sending is what clears the questions. It holds
            // after a failed first turn too, when none had been given.
            EXPECT_EQ(cleared, 1);
            ASSERT_TRUE(waitForTurns(2));
        }
        EXPECT_EQ(given, c.questions);
        model->resetChat();
    }
}

// Without a context provider a typed message and an insight's chat both go with the one default
// context: no app, the view "Unknown".
TEST_F(AIChatPanelModelTest, WithoutAProviderEveryTurnGoesWithTheUnknownView) {
    install();
    tools.setScenario(orvtest::claudeAnswering({"One.", "Two."}));
    // Built by hand because makeModel() always gives the model a context provider; here the
    // operations stay empty.
    AIChatSession::Environment e;
    e.resolver = resolver.get();
    e.hasTools = [] { return false; };
    e.makeConversation = orvtest::claudeOnTheStandIn(tools, home.path());
    session = std::make_unique<AIChatSession>(store, exporter, e);
    AIChatPanelModel model(&store, session.get(), AIChatPanelModel::Operations{});
    QObject::connect(&model, &AIChatPanelModel::turnFinished, &context,
                     [this](const QString& text, const std::optional<AIChatEngine::TurnFailure>& failure,
                            const QStringList&) {
                         finished.append({text, failure});
                     });
    model.refreshAvailability();
    // The first turn takes the insight's way into the chat, the second the way of a typed message.
    ASSERT_TRUE(model.startChat("Why did downloads drop?", "Downloads dropped", {}));
    ASSERT_TRUE(waitForTurns(1));
    ASSERT_TRUE(model.send("And now?"));
    ASSERT_TRUE(waitForTurns(2));
    QStringList views;
    for (const QJsonObject& line : tools.log("stdin")) {
        const QString text = line.value("line").toString();
        const qsizetype at = text.indexOf("Current view: ");
        // 14 is the length of "Current view: ". The name ends at the first line break, which may
        // be written as a backslash and an n, since the logged line can be JSON, or be a real one.
        // Input lines without the mark, such as control messages, are skipped.
        if (at >= 0) views.append(text.mid(at + 14).section("\\n", 0, 0).section('\n', 0, 0));
    }
    // Exactly one view for each of the two turns.
    EXPECT_EQ(views, (QStringList{"Unknown", "Unknown"}));
}

// Stopping mid-answer ends the turn as cancelled and keeps what arrived, marked interrupted; a new chat
// mid-answer keeps it the same way.
TEST_F(AIChatPanelModelTest, ACancelMidTurnKeepsThePartialAnswer) {
    install();
    // One conversation: the stop arrives as a line on the tool's input, the second question after it.
    tools.setScenario("call\n  read-line\n" + delta("Half an") +
                      "\n  read-line\n"
                      R"(  out {"type":"result","is_error":false,"result":"x"})"
                      "\n  read-line\n" +
                      delta("Half an") + "\n  read-line\n");
    auto model = makeModel();
    ASSERT_TRUE(model->send("Long question"));
    // Waits for the first words, since a stop before them would leave no partial answer to keep.
    ASSERT_TRUE(orvtest::waitUntil([&] { return model->turn() == Turn::streaming; }));
    model->stop();
    ASSERT_TRUE(waitForTurns(1));
    EXPECT_EQ(model->turn(), Turn::cancelled);
    ASSERT_EQ(saved.last().messages.size(), 2);
    EXPECT_EQ(saved.last().messages[1].text, "Half an");
    EXPECT_TRUE(saved.last().messages[1].wasInterrupted);

    const QUuid first = model->currentChat()->id;
    ASSERT_TRUE(model->send("Another long one"));
    // Waits for the text itself, which the reset below has to save.
    ASSERT_TRUE(orvtest::waitUntil([&] { return model->streamingText() == "Half an"; }));
    // Unlike stop(), which ends in `cancelled`, a reset leaves the turn at `none` and no chat
    // open. The partial answer is already saved when the call returns.
    model->resetChat();
    EXPECT_EQ(model->turn(), Turn::none);
    EXPECT_FALSE(model->currentChat());
    EXPECT_FALSE(model->isRunning());
    // The second question went into the same chat, so the last save has the first chat's ID and
    // four messages: two questions and two half answers.
    ASSERT_EQ(saved.last().id, first);
    ASSERT_EQ(saved.last().messages.size(), 4);
    EXPECT_EQ(saved.last().messages[3].text, "Half an");
    EXPECT_TRUE(saved.last().messages[3].wasInterrupted);
    // The reset turn reports nothing later.
    orvtest::drainEvents();
    // The one entry is the turn that was stopped.
    EXPECT_EQ(finished.size(), 1);
}

}  // namespace
