// The chat panel, its history list and its views on the offscreen platform, with the stand-in AI tool
// for the end-to-end turn. With ORV_SCREENSHOT_DIR set (under xvfb-run) the panel is also pictured.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>
#include <atomic>

#include "Services/AI/AIToolEnvironment.h"
#include "Services/AI/BinaryResolver.h"
#include "Services/AI/ClaudeConversation.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "app/Services/AI/AIChatStore.h"
#include "app/Services/AI/AIDataExporter.h"
#include "app/Services/AI/ChatTestSupport.h"
#include "app/Services/Insights/ErrorInsightsStore.h"
#include "app/ViewControllers/AI/AIChatHistoryViewController.h"
#include "app/ViewControllers/AI/AIChatViewController.h"
#include "app/ViewControllers/Shell/MainSplitViewController.h"
#include "app/Views/AI/AIInstallPromptView.h"
#include "app/Views/AI/AIModeControl.h"
#include "app/Views/AI/ChatSuggestionBubble.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/OutsideTextProbe.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/WrappedText.h"
#include "support/FakeAITools.h"
#include "support/LogCapture.h"

using namespace orv;

namespace {

// Both timestamps and both messages take the one date given, so a chat's place in the history and
// its day heading depend on that argument alone. The id is new on each call, so two chats with the
// same title are still saved as two.
AIChat chatAt(const QString& title, const QDateTime& created) {
    AIChat chat;
    chat.id = QUuid::createUuid();
    chat.appID = "123";
    chat.title = title;
    chat.createdAt = created;
    chat.updatedAt = created;
    chat.messages = {AIChatMessage{"user", title, created, false},
                     AIChatMessage{"assistant", "Answer to " + title, created, false}};
    return chat;
}

// Waits for a visible message box among the top-level windows and returns null if none appears in
// time, so callers assert on the result before using it. The loop doesn't stop at a match: with
// two boxes open the later one in the list would win, so a test closes one alert before it asks
// for the next.
QMessageBox* openAlert() {
    QMessageBox* found = nullptr;
    orvtest::waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) found = box;
        return found != nullptr;
    });
    return found;
}

// Each test starts with a temporary home holding no AI tool and a temporary data folder with one
// app. Calling install() and choose() then moves the world to the state a test needs, and
// makePanel() builds a panel over it. Panels share the fixture's stores, so a second panel sees
// the chats the first one saved.
class AIChatPanelTest : public ::testing::Test {
protected:
    // The folder for the tool is made but left empty, so a test that doesn't call install() sees
    // the state without a tool. The app added here is the one that the context provider later
    // looks up as "123".
    void SetUp() override {
        QDir().mkpath(home.file(".local/bin"));
        resolver = std::make_unique<BinaryResolver>(orvtest::toolsOfHome(home.path()));
        store.addApp(orvtest::demoApp());
    }
    void install() { QFile::link(tools.claude(), home.file(".local/bin/claude")); }
    // The settings are copied, changed in one field and written back whole, so the other settings
    // keep their values. A panel that already exists has to follow the change, which the empty
    // state test relies on.
    void choose(const QString& backend) {
        SyncSettings settings = store.settings();
        settings.aiBackend = backend;
        store.updateSettings(settings);
    }
    // The services hold raw pointers to fixture members and lambdas that capture the fixture.
    // Tests keep the returned panel in a local variable, which is destroyed at the end of the test
    // body, before those members go.
    std::unique_ptr<AIChatViewController> makePanel() {
        AIChatViewController::Services services;
        services.errorCards = &errorCards;
        // Stands in for the browser sign-in: it reports one address as progress, counts the call
        // and returns an empty optional, which the panel takes as success. A returned string would
        // be the failure text instead. The counter is atomic, so it may be raised on another
        // thread than the one that reads it.
        services.signIn.signIn = [this](AIBackend, std::function<void(const QString&)> progress) {
            progress("https://auth.example.com/login");
            ++signIns;
            return std::optional<QString>();
        };
        services.store = &store;
        services.chats = &chats;
        services.exporter = &exporter;
        services.notifications = &notifications;
        services.session.resolver = resolver.get();
        services.session.hasTools = [] { return false; };
        services.session.makeConversation = orvtest::claudeOnTheStandIn(tools, home.path());
        // A tool signed in on this computer once, whose sign-in may have expired since.
        services.session.hadSignIn = [](AIBackend) { return true; };
        services.hadSignIn = [](AIBackend) { return true; };
        services.openURL = [this](const QUrl& url) { opened.append(url); };
        // The status service is set only when a test has pointed statusChecks at its own counter
        // before calling makePanel(); otherwise the function stays empty. The lambda goes through
        // that pointer on each call, so the counter has to be declared before the panel and
        // outlive it.
        if (statusChecks)
            services.signInStatus = [this](AIBackend) -> std::optional<bool> {
                ++*statusChecks;
                return signedInAnswer;
            };
        auto panel = std::make_unique<AIChatViewController>(services);
        // The app is looked up in the store each time the panel asks, so the context follows later
        // changes to the store instead of freezing the app as it was when the panel was built.
        panel->contextProvider = [this] {
            return AIContext{store.app("123"), "Dashboard", std::nullopt, true};
        };
        panel->setHistoryAppID(QString("123"));
        panel->resize(360, 640);
        return panel;
    }

    orvtest::FakeAITools tools;
    orvtest::TempDir home;
    orvtest::TempDir data;
    orvtest::LogCapture log;
    // The order of these members matters. They are built from top to bottom and destroyed in
    // reverse: the store needs the notification centre, the exporter and the error cards need the
    // store. Moving one above what it refers to would hand it an object that isn't built yet.
    NotificationCenter notifications;
    DataStore store{DataStore::Program::application, data.path(), notifications};
    AIChatStore chats{data.path()};
    AIDataExporter exporter{store};
    // Held by pointer so that a test can put a differently configured resolver in its place. That
    // has to happen before makePanel(), which passes on the raw pointer of the moment.
    std::unique_ptr<BinaryResolver> resolver;
    ErrorInsightsStore errorCards{store, notifications, {}};
    std::atomic<int> signIns = 0;
    // Null means that panels are built without a sign-in status service.
    int* statusChecks = nullptr;
    bool signedInAnswer = true;
    QList<QUrl> opened;
};

// The status says signed out, so the prompt takes the place of the empty state's text and one
// error card is left. Hiding and showing the panel must not ask for the status again.
// signedInAnswer is still false when the button is clicked, so the prompt goes because the sign-in
// succeeded, not because a new status check said so.
TEST_F(AIChatPanelTest, TheEmptyStateChecksTheSignInOnce) {
    install();
    int checks = 0;
    signedInAnswer = false;
    statusChecks = &checks;
    auto panel = makePanel();
    panel->show();
    ASSERT_TRUE(orvtest::waitUntil([&] { return panel->emptyStatePrompt() != nullptr; }));
    EXPECT_FALSE(panel->emptyStateLabel()->isVisible());
    EXPECT_EQ(errorCards.insights("123").size(), 1);
    panel->hide();
    panel->show();
    // A second check started by showing the panel might be queued. Letting pending events run
    // first keeps the count below from being read too early.
    orvtest::drainEvents();
    EXPECT_EQ(checks, 1);
    panel->emptyStatePrompt()->button()->click();
    ASSERT_TRUE(orvtest::waitUntil([&] { return panel->emptyStatePrompt() == nullptr; }));
    ASSERT_TRUE(orvtest::waitUntil([&] { return panel->emptyStateLabel()->isVisible(); }));
}

TEST_F(AIChatPanelTest, ASignedOutToolLeavesAnErrorCardAndASignInPromptThatRetries) {
    install();
    tools.setScenario(R"(call
  read-line
  out {"type":"result","is_error":true,"result":"Invalid API key \u00b7 Please run /login"}
  read-line
  out {"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"Here again"}}}
  out {"type":"result","is_error":false,"result":"x"}
  read-line
)");
    auto panel = makePanel();
    panel->show();
    panel->send(QString("How are sales?"));
    ASSERT_TRUE(
        orvtest::waitUntil([&] { return panel->transcript()->findChild<AISignInPromptView*>() != nullptr; }));
    // The transcript shows a sentence for the user, not the tool's own error text, and the failure
    // is found by object name because other labels stand in the transcript too.
    auto* failure = panel->transcript()->findChild<QLabel*>("AIChatFailure");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->text(), "Your Claude Code sign-in has expired. Sign in again to keep using Chat.");
    const QList<Insight> cards = errorCards.insights("123");
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0].rawKind, "errorAICredentialsExpired");
    EXPECT_EQ(cards[0].detail, "Sign in again in Settings \u203A Agents to restore Chat and reports.");

    auto* prompt = panel->transcript()->findChild<AISignInPromptView*>();
    EXPECT_EQ(prompt->button()->text(), "Sign In\u2026");
    prompt->button()->click();
    // Read straight after the click with no event processing between, so the click itself has to
    // set this text, before the sign-in reports anything.
    EXPECT_EQ(prompt->statusLabel()->text(), "Opening your browser to sign in\u2026");
    // value(0) gives an empty chat when nothing is saved yet, so the condition is simply false and
    // the wait goes on, where [0] on an empty list would be invalid. The same form is used in the
    // other waits on saved messages.
    ASSERT_TRUE(orvtest::waitUntil([&] { return chats.load("123").value(0).messages.size() >= 3; }));
    EXPECT_EQ(signIns, 1);
    EXPECT_EQ(chats.load("123")[0].messages.last().text, "Here again");
    // The successful retry also clears the error card, so the card stands only as long as the
    // problem does.
    EXPECT_TRUE(errorCards.insights("123").isEmpty());
}

// The first panel is built before any tool is installed and is kept throughout, so its later texts
// prove that it follows changes. The panel made under "none" is a new one, which checks that the
// same setting is honoured at construction too.
TEST_F(AIChatPanelTest, EmptyStatesFollowTheSettingAndTheTools) {
    auto panel = makePanel();
    EXPECT_EQ(panel->emptyStateLabel()->text(),
              "Chat needs the Claude Code CLI or the Codex CLI. Install one, sign in, and relaunch Orvenna.");
    EXPECT_FALSE(panel->sendButton()->isEnabled());
    EXPECT_FALSE(panel->inputField()->isInputEnabled());
    choose("none");
    EXPECT_EQ(makePanel()->emptyStateLabel()->text(),
              "To chat, choose an AI agent in Settings \u203A Agents.");

    install();
    choose("claude");
    EXPECT_EQ(panel->emptyStateLabel()->text(), "Ask anything about your app\u2019s performance.");
    EXPECT_TRUE(panel->sendButton()->isEnabled());
    EXPECT_EQ(panel->sendButton()->accessibleName(), "Send");
    // The suggestions are built from the context's app, so the first one names it. Without an app
    // in the store there would be no name to put there.
    const auto suggestions = panel->suggestions()->findChildren<ChatSuggestionBubble*>();
    ASSERT_EQ(suggestions.size(), 3);
    EXPECT_EQ(suggestions[0]->text(), "How is Demo trending lately?");
    // Only blanks: nothing is sent.
    panel->inputField()->setPlainText("  \n ");
    panel->send();
    EXPECT_EQ(panel->session()->state(), AIChatSession::State::idle);
    EXPECT_FALSE(panel->currentChat());
}

// The panel's texts take their colours again when the appearance is switched while it shows: a
// colour kept from the light appearance is nearly invisible on the dark panel.
TEST_F(AIChatPanelTest, ItsTextsFollowALiveSwitchOfAppearance) {
    const QPalette before = QApplication::palette();
    // The palette belongs to the whole application and would leak into later tests. The guard
    // restores it on every way out, including a failed ASSERT, which returns from the test body at
    // once.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
    QApplication::setPalette(ColorRoles::palette(Appearance::light));
    auto panel = makePanel();
    panel->resize(360, 600);
    panel->show();
    ASSERT_FALSE(panel->emptyStateLabel()->text().isEmpty());
    QApplication::setPalette(ColorRoles::palette(Appearance::dark));
    // Waits for the panel itself to report the dark appearance, so the labels aren't read before
    // the switch has reached it.
    ASSERT_TRUE(
        orvtest::waitUntil([&] { return ColorRoles::appearanceOf(panel.get()) == Appearance::dark; }));
    // The two labels use different roles, so a panel that gave both the same dark colour would
    // fail on one of them. The role's number is printed on failure to tell which.
    const struct {
        QLabel* label;
        ColorRole role;
    } texts[] = {{panel->emptyStateLabel(), ColorRole::tertiaryLabel},
                 {panel->statusLabel(), ColorRole::secondaryLabel}};
    for (const auto& text : texts)
        EXPECT_EQ(text.label->palette().color(QPalette::WindowText),
                  ColorRoles::color(text.role, Appearance::dark))
            << int(text.role);
}

TEST_F(AIChatPanelTest, APanelBuiltBeforeTheToolsAreSearchedFollowsTheSearch) {
    // As at start-up: the main thread's first request answers none and the search waits for the
    // window's first frame.
    install();
    // The home and the system root both point into the temporary folder, where install() has put
    // the one link that the search is to find.
    BinaryResolver::Environment e;
    e.home = home.path();
    e.systemRoot = home.file("system");
    e.shell = QString("");
    e.searchPath = QString("");
    e.codexApplicationCopies = {};
    // Replaces the fixture's resolver before the panel is built, because the panel receives its
    // pointer in makePanel(). Searches are held from here on, so the panel starts without a tool
    // although the link already exists.
    resolver = std::make_unique<BinaryResolver>(e);
    resolver->holdSearches();
    auto panel = makePanel();
    EXPECT_FALSE(panel->sendButton()->isEnabled());
    // Nothing but the release happens between the disabled and the enabled button: no setting
    // changes and no panel is rebuilt. The panel therefore has to learn of the finished search by
    // itself.
    resolver->releaseSearches();
    ASSERT_TRUE(orvtest::waitUntil([&] { return panel->sendButton()->isEnabled(); }));
    EXPECT_EQ(panel->emptyStateLabel()->text(), "Ask anything about your app\u2019s performance.");
}

TEST_F(AIChatPanelTest, AQuestionStreamsInAndIsSaved) {
    install();
    tools.setScenario(R"(call
  read-line
  out {"type":"system","subtype":"init","session_id":"sess-7"}
  out {"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"Downloads **rose**.\\n\\n"}}}
  sleep 80
  out {"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"| Week | Downloads |\\n|---|---|\\n| 1 | 120 |\\n"}}}
  out {"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"\\n```orvenna-question\\n{\"question\":\"Next?\",\"options\":[{\"label\":\"By country\"},{\"label\":\"Stop\"}]}\\n```"}}}
  out {"type":"result","is_error":false,"result":"x"}
  read-line
)");
    auto panel = makePanel();
    panel->show();
    panel->inputField()->setPlainText("How are downloads?");
    // Goes through the key event instead of calling send(), so it covers the path from the field
    // to the panel. The checks that follow run without waiting: the cleared field, the button's
    // change to "Stop" and the status line all have to happen within the key press.
    QTest::keyClick(panel->inputField(), Qt::Key_Return);
    EXPECT_TRUE(panel->inputField()->toPlainText().isEmpty());
    EXPECT_EQ(panel->sendButton()->accessibleName(), "Stop");
    EXPECT_TRUE(panel->statusLabel()->isVisible());
    // Return during the turn leaves the text in the field.
    panel->inputField()->setPlainText("Second");
    QTest::keyClick(panel->inputField(), Qt::Key_Return);
    EXPECT_EQ(panel->inputField()->toPlainText(), "Second");

    ASSERT_TRUE(orvtest::waitUntil([&] { return panel->session()->state() == AIChatSession::State::idle; }));
    orvtest::drainEvents();
    EXPECT_EQ(panel->sendButton()->accessibleName(), "Send");
    const auto answers = panel->transcript()->findChildren<ChatAnswerView*>();
    ASSERT_FALSE(answers.isEmpty());
    // Child order follows creation, so the last answer view is the one of the newest turn.
    ChatAnswerView* answer = answers.last();
    ASSERT_TRUE(answer->disclaimer());
    EXPECT_EQ(answer->disclaimer()->text(),
              "Orvenna AI can make mistakes. Please double-check its findings.");
    EXPECT_EQ(answer->copyButton()->accessibleName(), "Copy response");
    EXPECT_FALSE(answer->findChildren<QFrame*>("AIChatTable").isEmpty());
    // The question block is cut from the shown text and turned into a card, while the saved
    // message checked below keeps it as received. Saving the cut text would lose the card when the
    // chat is opened again.
    EXPECT_FALSE(answer->markdown().contains("orvenna-question"));
    auto* card = panel->transcript()->findChild<ChatQuestionCard*>();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->optionButtons().size(), 2);

    // Saved under the app, with the tool's session to resume.
    const QList<AIChat> saved = chats.load("123");
    ASSERT_EQ(saved.size(), 1);
    // The title is made from the question, with its closing question mark dropped: "How are
    // downloads?" becomes "How are downloads". It counts as not generated, because no model wrote
    // it.
    EXPECT_EQ(saved[0].title, "How are downloads");
    EXPECT_FALSE(saved[0].titleIsGenerated);
    EXPECT_EQ(saved[0].rawBackend, "claude");
    // Taken from the session_id of the script's init line.
    EXPECT_EQ(saved[0].resumeID, "sess-7");
    ASSERT_EQ(saved[0].messages.size(), 2);
    EXPECT_TRUE(saved[0].messages[1].text.contains("```orvenna-question"));
    EXPECT_TRUE(QFileInfo::exists(data.file("ai-chats/123/" + AIChatStore::fileName(saved[0].id))));

    // The card answers once; the choice is the next question.
    tools.setScenario("call\n read-line\n out {\"type\":\"result\",\"result\":\"x\"}\n read-line\n");
    card->optionButtons()[0]->click();
    EXPECT_TRUE(card->isAnswered());
    EXPECT_FALSE(card->optionButtons()[1]->isEnabled());
    // The second click has to have no effect. If it sent "Stop" as well, the card would have
    // answered twice; the third saved message shows that "By country" is what followed.
    card->optionButtons()[1]->click();
    ASSERT_TRUE(orvtest::waitUntil([&] { return chats.load("123").value(0).messages.size() >= 3; }));
    EXPECT_EQ(chats.load("123")[0].messages[2].text, "By country");

    // The history lists it under "Today"; choosing the open chat returns to it.
    panel->setHistoryVisible(true, false);
    // One saved chat gives two rows, since the day heading is a row of its own. Row 0 is that
    // heading and can't be selected; row 1 is the chat.
    const auto& rows = panel->history()->rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].header, "Today");
    // The accessible text starts with the title and goes on after a comma, so only the part before
    // the first ", " is compared.
    EXPECT_EQ(panel->history()->list()->item(1)->data(Qt::AccessibleTextRole).toString().section(", ", 0, 0),
              "How are downloads");
    EXPECT_TRUE(panel->history()->list()->item(1)->isSelected());
    EXPECT_FALSE(panel->history()->list()->item(0)->flags() & Qt::ItemIsSelectable);
}

// An answer can hold markup the model copied from a review or an App Store name it read: its text,
// its table's header and cells, and an error from the tool show those characters as they are, live
// and again whenever the saved chat is opened. Nothing reads the image the markup names.
TEST_F(AIChatPanelTest, MarkupInAnAnswerIsShownAsItsCharacters) {
    orvtest::OutsideTextProbe probe;
    ASSERT_TRUE(probe.ready());
    const QString markup = probe.markup();
    // The markup stands in three places: a paragraph, a header cell and a body cell. Only the two
    // cells are in the table, which is why 2 is expected per answer further down.
    const QString answer = markup + "\n\n| " + markup + " | Rating |\n|---|---|\n| " + markup + " | 1 |\n";
    // The stand-in reads escapes in its lines: the JSON's own backslashes are doubled.
    const auto out = [](const QJsonObject& line) {
        return "  out " +
               QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact)).replace("\\", "\\\\") +
               "\n";
    };
    const QJsonObject delta{
        {"type", "stream_event"},
        {"event", QJsonObject{{"type", "content_block_delta"},
                              {"delta", QJsonObject{{"type", "text_delta"}, {"text", answer}}}}}};
    install();
    // Two turns in one call: the first answers with the markup and ends well, the second ends in
    // an error whose text is the markup.
    tools.setScenario("call\n  read-line\n" + out(delta) +
                      out({{"type", "result"}, {"is_error", false}, {"result", "x"}}) + "  read-line\n" +
                      out({{"type", "result"}, {"is_error", true}, {"result", markup}}) + "  read-line\n");
    // A cell counts only if its text equals the markup exactly and the label isn't rich text. A
    // cell that rendered the markup, or escaped it visibly, would lower the count, so one number
    // covers both mistakes.
    const auto tableCellsShowing = [&](QWidget* root) {
        int cells = 0;
        for (QFrame* table : root->findChildren<QFrame*>("AIChatTable"))
            for (QLabel* label : table->findChildren<QLabel*>())
                if (label->text() == markup && !orvtest::isRich(label)) ++cells;
        return cells;
    };

    auto panel = makePanel();
    panel->show();
    panel->send(QString("What do the reviews say?"));
    ASSERT_TRUE(orvtest::waitUntil([&] { return chats.load("123").value(0).messages.size() == 2; }));
    // The second question may only go out once the first turn is over, so the test waits for the
    // session to be idle as well as for the saved answer.
    ASSERT_TRUE(orvtest::waitUntil([&] { return panel->session()->state() == AIChatSession::State::idle; }));
    panel->send(QString("And now?"));
    ASSERT_TRUE(orvtest::waitUntil([&] { return panel->transcript()->findChild<QLabel*>("AIChatFailure"); }));
    orvtest::exercise(panel.get());
    EXPECT_EQ(probe.reads(), 0);
    EXPECT_EQ(tableCellsShowing(panel->transcript()), 2);
    EXPECT_FALSE(
        orvtest::placesShowing(panel->transcript()->findChild<QLabel*>("AIChatFailure"), markup).isEmpty());

    const QList<AIChat> saved = chats.load("123");
    ASSERT_EQ(saved.size(), 1);
    // A second panel over the same stores shows the saved text through openChat() instead of
    // through streaming. The probe's count runs on from the first panel, so zero at the end holds
    // for both ways.
    auto reopened = makePanel();
    reopened->show();
    reopened->openChat(saved[0]);
    orvtest::exercise(reopened.get());
    EXPECT_EQ(probe.reads(), 0);
    EXPECT_EQ(tableCellsShowing(reopened->transcript()), 2);
}

// At the panel's narrowest every block of the transcript wraps inside the viewport: a long question,
// a long unbroken word, a long answer, a question card, and a wide table with an unbroken cell, which
// scrolls sideways inside its own box instead.
TEST_F(AIChatPanelTest, TheTranscriptFitsThePanelAtItsNarrowest) {
    // Twelve times nine letters, 108 characters without a space, so wrapping at word boundaries
    // alone can't make it fit.
    const QString word = QString("Downloads").repeated(12);
    const QDateTime now = QDateTime::currentDateTime();
    AIChat chat = chatAt("Compare", now);
    chat.messages = {
        AIChatMessage{"user",
                      "You could compare the downloads of this month with the same month last year and "
                      "tell me which countries grew the most",
                      now, false},
        AIChatMessage{"assistant",
                      "You could see that downloads rose in most countries, and the rise was strongest "
                      "where the new screenshots went live first.\n\n" +
                          word +
                          "\n\n| Country | Downloads | Proceeds | Change | Note |\n|---|---|---|---|---|\n"
                          "| United States | 1,204 | $2,345.67 | +6% | " +
                          word +
                          " |\n| Germany | 388 | $345.00 | +15% | after the price change in March |\n\n"
                          "```orvenna-question\n{\"question\":\"Look at the countries behind it?\","
                          "\"options\":[{\"label\":\"Yes, by country and by week for the last quarter\","
                          "\"detail\":\"Uses the territory breakdown of the analytics reports.\"},"
                          "{\"label\":\"Not now\"}]}\n```",
                      now, false},
        AIChatMessage{"user", word, now, false}};
    auto panel = makePanel();
    panel->resize(MainSplitViewController::minimumAIWidth, 640);
    panel->show();
    // The panel has to be on screen before the chat is opened, since the checks below compare real
    // positions and depend on widgets being visible.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    panel->openChat(chat);
    QWidget* transcript = panel->transcript();
    // A scroll area makes its content a child of its viewport, so the transcript's parent is the
    // visible region that the blocks have to fit in.
    QWidget* viewport = transcript->parentWidget();
    QScrollArea* table = nullptr;
    // The condition also stores what it finds: table is set here and used through the rest of the
    // test. Boxes that aren't visible are passed over, so their sizes aren't the ones measured.
    ASSERT_TRUE(orvtest::waitUntil([&] {
        for (QFrame* box : transcript->findChildren<QFrame*>("AIChatTable"))
            if (box->isVisible()) table = box->findChild<QScrollArea*>();
        return table != nullptr;
    }));
    // Shown widgets whose right edge lies past the viewport's, leaving out what the table scrolls.
    const auto overflowing = [&] {
        QStringList found;
        for (QWidget* widget : transcript->findChildren<QWidget*>()) {
            if (!widget->isVisible() || table->viewport()->isAncestorOf(widget)) continue;
            // The point at x = width lies just past a widget's last pixel, so it may equal the
            // viewport's width but not exceed it. In a viewport 300 wide, a widget at 12 with a
            // width of 288 ends at 300 and fits; one pixel wider it ends at 301 and is listed.
            const int right = widget->mapTo(viewport, QPoint(widget->width(), 0)).x();
            if (right > viewport->width())
                found << QStringLiteral("%1 %2 ends at %3 of %4")
                             .arg(QString::fromLatin1(widget->metaObject()->className()),
                                  widget->objectName())
                             .arg(right)
                             .arg(viewport->width());
        }
        return found;
    };
    // The result is ignored on purpose: this only gives the layout time to settle. If it never
    // does, the check that follows fails and names each widget that sticks out, which says more
    // than a wait that timed out.
    orvtest::waitUntil(
        [&] { return overflowing().isEmpty() && table->horizontalScrollBar()->maximum() > 0; });
    EXPECT_TRUE(overflowing().isEmpty()) << overflowing().join("\n").toStdString();
    // The table's last column is reached by scrolling its own box.
    ASSERT_TRUE(table->horizontalScrollBar()->isVisible());
    table->horizontalScrollBar()->setValue(table->horizontalScrollBar()->maximum());
    const QList<QLabel*> cells = table->widget()->findChildren<QLabel*>();
    ASSERT_FALSE(cells.isEmpty());
    // With the bar at its far end, the right edge of the widest row has to lie within the table's
    // viewport. A larger value would mean that part of the last column can't be reached by
    // scrolling.
    int widest = 0;
    for (QLabel* cell : cells)
        widest = std::max(widest, cell->mapTo(table->viewport(), QPoint(cell->width(), 0)).x());
    EXPECT_LE(widest, table->viewport()->width());
    // The long word breaks inside its bubble.
    const WrappedText* asked = transcript->findChildren<ChatUserBubble*>().last()->findChild<WrappedText*>();
    ASSERT_TRUE(asked);
    EXPECT_GE(asked->height(), 2 * asked->fontMetrics().lineSpacing());
}

// A table wider than the narrow panel scrolls sideways in its box, and the box's scroll bar lies
// under the grid's last row from the first layout on, and again after the panel is widened and
// narrowed.
TEST_F(AIChatPanelTest, AWideTablesScrollBarLiesUnderItsLastRow) {
    const QDateTime now = QDateTime::currentDateTime();
    AIChat chat = chatAt("Compare", now);
    chat.messages = {
        AIChatMessage{"user", "Which countries grew?", now, false},
        AIChatMessage{"assistant",
                      "| Country | Downloads | Proceeds | Change | Note |\n|---|---|---|---|---|\n"
                      "| United States | 1,204 | $2,345.67 | +6% | after the price change in March |\n"
                      "| Germany | 388 | $345.00 | +15% | after the price change in March |\n",
                      now, false}};
    auto panel = makePanel();
    panel->resize(MainSplitViewController::minimumAIWidth, 640);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    panel->openChat(chat);
    QScrollArea* table = nullptr;
    ASSERT_TRUE(orvtest::waitUntil([&] {
        for (QFrame* box : panel->transcript()->findChildren<QFrame*>("AIChatTable"))
            if (box->isVisible()) table = box->findChild<QScrollArea*>();
        return table != nullptr;
    }));
    // The table is looked up once and used at all three widths, so resizing has to keep the
    // answer's views instead of building new ones. Returning to the narrow width catches a height
    // that was right on first layout but isn't worked out again.
    for (const int width :
         {MainSplitViewController::minimumAIWidth, 340, MainSplitViewController::minimumAIWidth}) {
        panel->resize(width, 640);
        orvtest::drainEvents();
        ASSERT_TRUE(table->horizontalScrollBar()->isVisible()) << width;
        // The scroll area fills its box, and what is left above the bar still has to hold the
        // whole grid. With a grid 90 high and a bar 14 high the area needs 104; at 90 the viewport
        // would shrink to 76 and the bar would cover the last row.
        EXPECT_EQ(table->height(), table->parentWidget()->height()) << width;
        EXPECT_GE(table->viewport()->height(), table->widget()->height()) << width;
    }
}

// After "Half an" the script waits for another line before it gives its result, so the answer
// stays unfinished until the panel does something. The "Stop" button is that something, and the
// words received so far are saved with the interrupted mark.
TEST_F(AIChatPanelTest, StoppingKeepsThePartialAnswerAsInterrupted) {
    install();
    tools.setScenario(R"(call
  read-line
  out {"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"Half an"}}}
  read-line
  out {"type":"result","is_error":false,"result":"x"}
  read-line
)");
    auto panel = makePanel();
    panel->show();
    panel->send(QString("Long question"));
    // Waiting for the answer view makes sure there is a partial text to keep; stopping earlier
    // would test a turn without one.
    ASSERT_TRUE(orvtest::waitUntil([&] { return panel->streamingAnswer() != nullptr; }));
    EXPECT_EQ(panel->sendButton()->accessibleName(), "Stop");
    panel->sendButton()->click();
    ASSERT_TRUE(orvtest::waitUntil([&] { return !chats.load("123").isEmpty(); }));
    const AIChat saved = chats.load("123")[0];
    ASSERT_EQ(saved.messages.size(), 2);
    EXPECT_EQ(saved.messages[1].text, "Half an");
    EXPECT_TRUE(saved.messages[1].wasInterrupted);
}

// A chat started from an insight shows no bubble for its question and "Gathering thoughts about this
// insight…" until the first words replace it; while the listing changes stream the status line says
// they are being prepared, until the turn ends. An answer without text takes the placeholder away.
TEST_F(AIChatPanelTest, AnInsightChatWaitsWithAPlaceholderAndListingChangesAreAnnounced) {
    install();
    // The first call stops in the middle of a listing changes block and waits, which holds the
    // panel in its "preparing" state for as long as the test needs. The second call ends with an
    // empty result, the case of an answer without text.
    tools.setScenario(R"(call
  read-line
  out {"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"A shorter subtitle.\\n\\n```orvenna-listing-changes\\n{\"changes\":["}}}
  read-line
  out {"type":"result","is_error":false,"result":"x"}
  read-line
call
  read-line
  out {"type":"result","is_error":false,"result":""}
  read-line
)");
    auto panel = makePanel();
    panel->show();
    const auto idle = [&] { return panel->session()->state() == AIChatSession::State::idle; };
    // Adds one for each answer view whose whole text is the placeholder. It looks at all views,
    // not just the streaming one, so a placeholder left behind after the turn is counted too.
    const auto placeholders = [&] {
        int count = 0;
        for (ChatAnswerView* answer : panel->transcript()->findChildren<ChatAnswerView*>())
            count += answer->markdown() == "Gathering thoughts about this insight\u2026";
        return count;
    };

    panel->startChat("Why did downloads drop?", "Downloads dropped", {});
    // Checked before any event runs, so startChat() itself has to put the placeholder there.
    ASSERT_TRUE(panel->streamingAnswer());
    EXPECT_EQ(panel->streamingAnswer()->markdown(), "Gathering thoughts about this insight\u2026");
    EXPECT_EQ(panel->streamingAnswer()->blockViews().size(), 1);
    EXPECT_TRUE(panel->transcript()->findChildren<ChatUserBubble*>().isEmpty());

    ASSERT_TRUE(
        orvtest::waitUntil([&] { return panel->statusLabel()->text() == "Preparing your changes\u2026"; }));
    EXPECT_TRUE(panel->statusLabel()->isVisible());
    ASSERT_TRUE(panel->streamingAnswer());
    // Neither the opened block nor the blank lines before it show up in the streamed text; the
    // status line stands in for them.
    EXPECT_EQ(panel->streamingAnswer()->markdown(), "A shorter subtitle.");
    EXPECT_EQ(placeholders(), 0);
    panel->sendButton()->click();  // stop
    ASSERT_TRUE(orvtest::waitUntil(idle));
    EXPECT_FALSE(panel->statusLabel()->isVisible());

    panel->startChat("Why did ratings fall?", "Ratings fell", {});
    EXPECT_EQ(placeholders(), 1);
    ASSERT_TRUE(orvtest::waitUntil(idle));
    // A widget given to deleteLater() stays a child of the transcript until its deferred delete
    // event is handled, and findChildren() still returns it. Handling those events here keeps a
    // removed placeholder from being counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(placeholders(), 0);
    EXPECT_FALSE(panel->streamingAnswer());
}

// An insight's follow-up questions stand under its first answer as bubbles; the message sent next (a
// bubble's own) takes the row away, and its answer brings none back.
TEST_F(AIChatPanelTest, AnInsightsFollowUpsGoWithTheNextMessage) {
    install();
    tools.setScenario(orvtest::claudeAnswering({"Down 12%.", "Mostly France."}));
    auto panel = makePanel();
    panel->show();
    const auto idle = [&] { return panel->session()->state() == AIChatSession::State::idle; };
    // Handles the deferred deletes before it searches, so a row that was already taken away isn't
    // found again. Each call therefore reports the state of that moment.
    const auto followUps = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return panel->transcript()->findChildren<QWidget*>("AIChatFollowUps");
    };
    panel->startChat("Why did downloads drop?", "Downloads dropped", {"By country?"});
    ASSERT_TRUE(orvtest::waitUntil([&] { return idle() && !followUps().isEmpty(); }));
    const auto bubbles = followUps().first()->findChildren<ChatSuggestionBubble*>();
    ASSERT_EQ(bubbles.size(), 1);
    EXPECT_EQ(bubbles.first()->text(), "By country?");
    bubbles.first()->click();
    EXPECT_TRUE(followUps().isEmpty());
    // One user bubble is expected although two questions were asked: the insight's own question
    // has no bubble, so only the clicked follow-up shows one.
    ASSERT_TRUE(orvtest::waitUntil(
        [&] { return idle() && panel->transcript()->findChildren<ChatUserBubble*>().size() == 1; }));
    orvtest::drainEvents();
    EXPECT_TRUE(followUps().isEmpty());
}

// While an answer streams, a half-received span renders closed and a half-received fence of the
// chat's own blocks is not shown; the answer kept at the end is the text as received.
TEST(AIChatStreaming, UnfinishedMarksOfTheLastLineAreClosed) {
    // Only the last line is completed, so "First **line\nsecond" stays as it is. Marks with no
    // text after them are dropped, as in "Half a mark **", since closing them would show bare
    // marks. Nested spans close from the inside out: "**bold *both" gets "*" and then "**", which
    // reads as "***" at the end.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"Done.\n", "Done.\n"},
        {"Some **bold", "Some **bold**"},
        {"Some *italic", "Some *italic*"},
        {"Run `make", "Run `make`"},
        {"Half a mark **", "Half a mark "},
        {"Trailing marks *_`", "Trailing marks "},
        {"**a** and *b", "**a** and *b*"},
        {"**bold *both", "**bold *both***"},
        {"First **line\nsecond", "First **line\nsecond"},
        {"Whole `code` and **bold**", "Whole `code` and **bold**"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AIChatPanelModel::closeUnfinishedMarkdown(QString::fromUtf8(c.text)),
                  QString::fromUtf8(c.expected))
            << c.text;
}

// The text received so far ends in a line of two backticks, the start of a fence. That line has to
// go before the spans are closed: while it is the last line, the open "**" on the line above
// wouldn't be touched. The script waits after this piece, so the view is read in the middle of the
// turn.
TEST_F(AIChatPanelTest, APartialAnswerShowsItsSpansClosedAndNoHalfFence) {
    install();
    tools.setScenario(R"(call
  read-line
  out {"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"Downloads rose **sharply\\n``"}}}
  read-line
  out {"type":"result","is_error":false,"result":"x"}
)");
    auto panel = makePanel();
    panel->show();
    panel->inputField()->setPlainText("What happened?");
    QTest::keyClick(panel->inputField(), Qt::Key_Return);
    ASSERT_TRUE(orvtest::waitUntil([&] { return panel->streamingAnswer() != nullptr; }));
    EXPECT_EQ(panel->streamingAnswer()->markdown(), "Downloads rose **sharply**");
}

// An answer of only listing changes for the chat's app asks for their review once the turn ends, and
// its "Review Changes…" button asks again; changes naming another app are never offered, and a saved
// chat shown again offers its button without opening anything.
TEST_F(AIChatPanelTest, ListingChangesOpenTheirReview) {
    install();
    tools.setScenario(R"(call
  read-line
  out {"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"```orvenna-listing-changes\\n{\"changes\":[{\"field\":\"subtitle\",\"locale\":\"en-US\",\"text\":\"Track every habit\"}]}\\n```"}}}
  out {"type":"result","is_error":false,"result":"x"}
  read-line
  out {"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"Here.\\n```orvenna-listing-changes\\n{\"appId\":\"999\",\"changes\":[{\"field\":\"subtitle\",\"locale\":\"en-US\",\"text\":\"Other\"}]}\\n```"}}}
  out {"type":"result","is_error":false,"result":"x"}
  read-line
)");
    auto panel = makePanel();
    panel->show();
    // Collects each request with the id of its app, so the size tells how often a review was asked
    // for and the entries tell for what.
    QList<std::pair<QString, ListingFixProposal>> requested;
    QObject::connect(panel.get(), &AIChatViewController::listingFixRequested,
                     [&](const TrackedApp& app, const ListingFixProposal& proposal) {
                         requested.append({app.id, proposal});
                     });
    const auto idle = [&] { return panel->session()->state() == AIChatSession::State::idle; };

    panel->send(QString("Improve my subtitle"));
    ASSERT_TRUE(orvtest::waitUntil([&] { return idle() && !requested.isEmpty(); }));
    orvtest::drainEvents();
    // The end of the turn asks once, not once for each piece of the answer or each time the view
    // is rebuilt.
    ASSERT_EQ(requested.size(), 1);
    EXPECT_EQ(requested[0].first, "123");
    ASSERT_EQ(requested[0].second.items.size(), 1);
    EXPECT_EQ(requested[0].second.items[0].text, "Track every habit");
    ChatAnswerView* answer = panel->transcript()->findChildren<ChatAnswerView*>().last();
    ASSERT_TRUE(answer->listingFixButton());
    EXPECT_EQ(answer->listingFixButton()->text(), "Review Changes…");
    EXPECT_EQ(answer->listingFixButton()->toolTip(),
              "Review these changes before they’re saved to App Store Connect");
    // The answer consisted of the block alone. With no text left to show there are no block views
    // and nothing to copy, but the disclaimer still appears.
    EXPECT_TRUE(answer->blockViews().isEmpty());
    EXPECT_FALSE(answer->copyButton());
    EXPECT_TRUE(answer->disclaimer());
    answer->listingFixButton()->click();
    EXPECT_EQ(requested.size(), 2);

    panel->send(QString("And the other app?"));
    // Four messages mean that both questions and both answers are saved. The second answer names
    // app 999 while the chat belongs to 123, so the count stays at 2, its view has no button and a
    // notice explains why.
    ASSERT_TRUE(orvtest::waitUntil([&] { return chats.load("123").value(0).messages.size() == 4; }));
    orvtest::drainEvents();
    EXPECT_EQ(requested.size(), 2);
    EXPECT_FALSE(panel->transcript()->findChildren<ChatAnswerView*>().last()->listingFixButton());
    bool noticed = false;
    for (QLabel* label : panel->transcript()->findChildren<QLabel*>())
        noticed |= label->text().startsWith("The suggested changes are for a different app");
    EXPECT_TRUE(noticed);

    panel->openChat(chats.load("123")[0]);
    // Views of the chat shown before might still wait for deletion and would be found by name, so
    // they are cleared before the buttons are counted. One button is right: the first answer's,
    // since the second answer's changes were for another app.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(requested.size(), 2);
    QList<QPushButton*> buttons = panel->transcript()->findChildren<QPushButton*>("AIListingFixButton");
    ASSERT_EQ(buttons.size(), 1);
    buttons[0]->click();
    EXPECT_EQ(requested.size(), 3);
}

// Walks through the menu for each kind of row, then cancels one deletion and confirms the next.
// The rows are addressed by number, so a change to the dates or the headings shifts every index
// used below.
TEST_F(AIChatPanelTest, HistoryMenuAndItsAlerts) {
    // Noon of today's date, so a minute before it is today too whatever the hour the test runs at.
    const QDateTime now(QDate::currentDate(), QTime(12, 0));
    const AIChat a = chatAt("A", now), b = chatAt("B", now.addSecs(-60)), c = chatAt("C", now.addDays(-3)),
                 d = chatAt("D", now.addDays(-4));
    for (const AIChat& chat : {a, b, c, d}) chats.save(chat);
    QWidget window;
    // Declared after its parent window and so destroyed before it. In the other order the window
    // would try to delete a child that lives on the stack.
    AIChatHistoryViewController history(&chats, &window);
    QSet<QUuid> deleted;
    QObject::connect(&history, &AIChatHistoryViewController::chatsDeleted,
                     [&](const QSet<QUuid>& ids) { deleted = ids; });
    history.setAppID(QString("123"));
    window.show();
    // Rows: Today, A, B, 3 days ago, C, 4 days ago, D, once the folder was read on a worker.
    orvtest::waitUntil([&] { return history.rows().size() == 7; });
    ASSERT_EQ(history.rows().size(), 7);
    QMenu menu;
    // Row 0 is a heading, so it offers no actions. The same menu is filled again for each row, and
    // the sizes below hold only if fillMenu() clears the earlier actions first.
    history.fillMenu(menu, 0);
    EXPECT_TRUE(menu.actions().isEmpty());
    history.fillMenu(menu, 6);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions()[0]->text(), "Delete Chat\u2026");
    // Only chats count as being below, not headings. Under C at row 4 stand a heading and D, which
    // gives "1 Chat"; under A at row 1 stand B, C and D, which gives 3. D itself is last and has
    // the single action.
    history.fillMenu(menu, 4);
    EXPECT_EQ(menu.actions()[1]->text(), "Delete 1 Chat Below\u2026");
    history.fillMenu(menu, 1);
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions()[1]->text(), "Delete 3 Chats Below\u2026");

    // Cancel changes nothing.
    menu.actions()[1]->trigger();
    QMessageBox* box = openAlert();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Delete 3 chats?");
    EXPECT_EQ(
        box->informativeText(),
        "The 3 chats below \u201CA\u201D will be deleted, back to \u201CD\u201D. This can\u2019t be undone.");
    ASSERT_EQ(box->buttons().size(), 2);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    QAbstractButton* cancel = nullptr;
    QAbstractButton* confirm = nullptr;
    // Sorts the two buttons by text: whatever isn't "Cancel" is taken as the confirming one, and
    // its wording is checked separately.
    for (QAbstractButton* button : box->buttons()) (button->text() == "Cancel" ? cancel : confirm) = button;
    ASSERT_TRUE(cancel && confirm);
    EXPECT_EQ(confirm->text(), "Delete 3 Chats");
    cancel->click();
    orvtest::drainEvents();
    EXPECT_EQ(chats.load("123").size(), 4);
    EXPECT_TRUE(deleted.isEmpty());

    history.fillMenu(menu, 1);
    menu.actions()[1]->trigger();
    box = openAlert();
    ASSERT_TRUE(box);
    for (QAbstractButton* button : box->buttons())
        if (button->text() == "Delete 3 Chats") button->click();
    // The signal carries the ids of all deleted chats in one set. Only A is left on disk, and the
    // list shrinks to its heading and A.
    ASSERT_TRUE(orvtest::waitUntil([&] { return deleted.size() == 3; }));
    EXPECT_EQ(deleted, (QSet<QUuid>{b.id, c.id, d.id}));
    EXPECT_EQ(chats.load("123"), QList<AIChat>{a});
    EXPECT_EQ(history.rows().size(), 2);  // reloaded on the store's change

    history.fillMenu(menu, 1);
    menu.actions()[0]->trigger();
    box = openAlert();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Delete \u201CA\u201D?");
    EXPECT_EQ(box->informativeText(),
              "This chat and its transcript will be deleted. This can\u2019t be undone.");

    // A selection of another chat reports it once.
    for (QAbstractButton* button : box->buttons())
        if (button->text() == "Cancel") button->click();
    orvtest::drainEvents();
    int selected = 0;
    QObject::connect(&history, &AIChatHistoryViewController::chatSelected,
                     [&](const AIChat&) { ++selected; });
    history.list()->setCurrentRow(1);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(history.currentChatID(), a.id);
}

// The height is the number of lines times the line height plus 12, up to five lines. Starting from
// one line, i = 0 gives 2 lines and i = 3 gives 5; i = 4 and 5 add text but no height, so the
// field scrolls from there.
TEST(ChatViews, InputGrowsToFiveLinesAndReturnSubmits) {
    ChatInputView input;
    input.resize(300, 40);
    input.show();
    const int line = input.lineHeight();
    EXPECT_EQ(input.height(), line + 12);
    int submitted = 0;
    QObject::connect(&input, &ChatInputView::submitted, [&] { ++submitted; });
    input.setFocus();
    QTest::keyClick(&input, Qt::Key_A);
    QTest::keyClick(&input, Qt::Key_Return);
    EXPECT_EQ(submitted, 1);
    // Submitting leaves the text in the field. Clearing it is up to the panel, which keeps the
    // text when a turn is still running.
    EXPECT_EQ(input.toPlainText(), "a");
    for (int i = 0; i < 6; ++i) {
        // Return with Shift adds a line instead of submitting, so the count of submissions stays
        // at 1 after six of them.
        QTest::keyClick(&input, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClick(&input, Qt::Key_B);
        const int lines = std::min(i + 2, 5);
        EXPECT_EQ(input.height(), lines * line + 12) << i;
    }
    EXPECT_EQ(submitted, 1);
    EXPECT_EQ(input.toPlainText().count('\n'), 6);
    input.setInputEnabled(false);
    QTest::keyClick(&input, Qt::Key_C);
    EXPECT_FALSE(input.toPlainText().contains('c'));
}

// A block whose text hasn't changed keeps its widget, so streaming doesn't rebuild the whole
// answer on each piece. In the second call the first paragraph is kept while the grown paragraph
// and the new table are built: 2 built, 3 in all, and the first view is the same object.
TEST(ChatViews, StreamingKeepsFinishedBlocksAndLinksStayInert) {
    ChatAnswerView answer;
    answer.resize(300, 400);
    QList<QUrl> opened;
    QObject::connect(&answer, &ChatAnswerView::linkActivated, &answer,
                     [&](const QUrl& url) { opened.append(url); });
    answer.setMarkdown("First paragraph.\n\nSecond");
    EXPECT_EQ(answer.lastBuiltBlocks(), 2);
    QWidget* first = answer.blockViews()[0];
    answer.setMarkdown("First paragraph.\n\nSecond paragraph grows.\n\n| A | B |\n|---|---|\n| 1 | 2 |");
    EXPECT_EQ(answer.lastBuiltBlocks(), 2);
    EXPECT_EQ(answer.blockViews()[0], first);
    EXPECT_EQ(answer.blockViews().size(), 3);

    answer.setMarkdown("See [the file](file:///etc/passwd) and [orvenna](orvenna://x).");
    auto* text = qobject_cast<QTextBrowser*>(answer.blockViews()[0]);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->toPlainText(), "See the file and orvenna.");
    // Emits the browser's own signal in place of a mouse click on the link. Addresses with the
    // file and orvenna schemes are swallowed by the answer view, and the https one is passed on
    // through linkActivated.
    Q_EMIT text->anchorClicked(QUrl("file:///etc/passwd"));
    Q_EMIT text->anchorClicked(QUrl("orvenna://x"));
    EXPECT_TRUE(opened.isEmpty());
    Q_EMIT text->anchorClicked(QUrl("https://example.com"));
    EXPECT_EQ(opened.size(), 1);
}

// A suggestion is a button named by its question: Tab reaches it, Space and Return choose it, a press
// dragged out of it chooses nothing, and its text wraps to the bubble's width.
TEST(ChatViews, SuggestionBubblesAreButtonsThatWrap) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* input = new QLineEdit(&window);
    const QString question =
        QString::fromUtf8("What\u2019s driving the trend in impressions over the last weeks?");
    auto* bubble = new ChatSuggestionBubble(question, 12.5, &window);
    layout->addWidget(input);
    layout->addWidget(bubble);
    window.resize(180, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int clicks = 0;
    QObject::connect(bubble, &QAbstractButton::clicked, [&clicks] { ++clicks; });

    EXPECT_EQ(bubble->accessibleName(), question);
    EXPECT_EQ(bubble->toolTip(), question);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(bubble);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->role(), QAccessible::Button);

    // The field was created before the bubble, so one Tab leads from it to the bubble if the
    // bubble accepts focus by keyboard.
    input->setFocus();
    QTest::keyClick(input, Qt::Key_Tab);
    EXPECT_TRUE(bubble->hasFocus());
    QTest::keyClick(bubble, Qt::Key_Space);
    QTest::keyClick(bubble, Qt::Key_Return);
    ASSERT_TRUE(orvtest::waitUntil([&] { return clicks == 2; }));

    QTest::mousePress(bubble, Qt::LeftButton, {}, bubble->rect().center());
    EXPECT_TRUE(bubble->isHighlighted());
    // The release lies 20 pixels outside to the right and above, so the press is given up and the
    // count stays at 2.
    QTest::mouseRelease(bubble, Qt::LeftButton, {}, QPoint(bubble->width() + 20, -20));
    EXPECT_EQ(clicks, 2);

    // At 2000 pixels the question needs little height, but still at least the font's height plus
    // 12 for the padding. At 160 it has to wrap and grow taller. The last check compares the
    // height given by the layout with what the text needs at that width, so no line is cut off.
    EXPECT_GE(bubble->heightForWidth(2000), bubble->fontMetrics().height() + 12);
    EXPECT_GT(bubble->heightForWidth(160), bubble->heightForWidth(2000));
    EXPECT_GE(bubble->height(), bubble->heightForWidth(bubble->width()));
}

// An answer reads as the text it shows: no Markdown marks, a table's cells row by row.
TEST(ChatViews, AnAnswerReadsAsTheTextItShows) {
    ChatAnswerView answer;
    answer.setMarkdown(
        "Downloads are **up 15%** on the month, *mostly* from `search`.\n\n"
        "| Country | Downloads |\n|---|---|\n| **Germany** | 388 |\n");
    // Paragraphs and table rows are put on lines of their own and the cells of a row are joined
    // with ", ". The marks around "up 15%", "mostly", "search" and "Germany" are gone, and the
    // table's separator row isn't read at all.
    EXPECT_EQ(answer.accessibleName(),
              "Downloads are up 15% on the month, mostly from search.\nCountry, Downloads\nGermany, 388");
}

// Copying gives the Markdown source, marks included, not the text as displayed. The button's
// accessible name changes along with its picture, and the test uses it to see when the check mark
// goes.
TEST(ChatViews, CopyShowsTheCheckMarkForAWhile) {
    ChatAnswerView answer;
    answer.setMarkdown("Hello **there**");
    answer.finish(true);
    answer.copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "Hello **there**");
    EXPECT_EQ(answer.copyButton()->accessibleName(), "Response copied");
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(orvtest::waitUntil([&] { return answer.copyButton()->accessibleName() == "Copy response"; }));
    // The timer starts a little after the click that began the delay, so the measured time can be
    // slightly short. The 50 milliseconds allow for that.
    EXPECT_GE(timer.elapsed(), ChatAnswerView::copiedMilliseconds - 50);
}

// The check function reads a flag that the test flips between two attempts. The flag is atomic
// because the check runs on a worker while the test's own thread writes it.
TEST(ChatViews, InstallPromptChecksAgainOnAWorker) {
    std::atomic<bool> installed = false;
    QList<QUrl> opened;
    orv::AIToolCheck check(AIBackend::openRouter, [&](AIBackend backend) {
        EXPECT_EQ(backend, AIBackend::openRouter);
        return installed.load();
    });
    AIInstallPromptView prompt(check, false);
    QObject::connect(&prompt, &AIInstallPromptView::installPageRequested, &prompt,
                     [&](const QUrl& url) { opened << url; });
    EXPECT_EQ(AIInstallPromptView::message(AIBackend::openRouter),
              "OpenRouter needs Codex\u2019s command-line tool, which isn\u2019t installed.");
    EXPECT_EQ(prompt.installButton()->text(), "Install Codex\u2026");
    prompt.installButton()->click();
    ASSERT_EQ(opened.size(), 1);
    int found = 0;
    QObject::connect(&prompt, &AIInstallPromptView::found, [&] { ++found; });
    prompt.checkAgain();
    // The button is disabled as soon as checkAgain() returns and enabled when the answer is in, so
    // a second check can't be started by hand meanwhile. The test uses this as its sign that the
    // check is over.
    EXPECT_FALSE(prompt.checkButton()->isEnabled());
    ASSERT_TRUE(orvtest::waitUntil([&] { return prompt.checkButton()->isEnabled(); }));
    EXPECT_EQ(prompt.statusLabel()->text(), "Still not found.");
    EXPECT_EQ(found, 0);
    installed = true;
    prompt.checkAgain();
    ASSERT_TRUE(orvtest::waitUntil([&] { return found == 1; }));
    // The prompt is never shown in this test, so isVisible() would be false in any case.
    // isHidden() tells whether the label itself was hidden, which removes the earlier "Still not
    // found."
    EXPECT_TRUE(prompt.statusLabel()->isHidden());
}

TEST(ChatViews, ModeControlGrowsItsHistorySegment) {
    EXPECT_DOUBLE_EQ(AIModeControl::smoothstep(0.5), 0.5);
    // With t = 0.25, 3t² − 2t³ is 0.1875 − 0.03125 = 0.15625. The input is clamped first: 2 gives
    // 1, where the bare formula would give −4.
    EXPECT_DOUBLE_EQ(AIModeControl::smoothstep(0.25), 0.15625);
    EXPECT_DOUBLE_EQ(AIModeControl::smoothstep(2), 1);
    QWidget window;
    auto* control = new AIModeControl(&window);
    window.show();
    EXPECT_EQ(control->selectedSegment(), -1);
    EXPECT_FALSE(control->historySegment()->isVisible());
    EXPECT_EQ(control->historySegment()->accessibleName(), "Chat History");
    // Here the history segment grows over time, and it stays disabled until the progress reaches
    // 1. The later calls pass false as the last argument and take effect at once, which is why
    // their results are read without waiting.
    control->update(true, false, true);
    EXPECT_EQ(control->selectedSegment(), 0);
    EXPECT_FALSE(control->historySegment()->isEnabled());
    ASSERT_TRUE(orvtest::waitUntil([&] { return control->progress() >= 1; }, 2000));
    EXPECT_TRUE(control->historySegment()->isVisible());
    EXPECT_TRUE(control->historySegment()->isEnabled());
    control->update(true, true, false);
    EXPECT_EQ(control->selectedSegment(), 1);
    control->update(false, false, false);
    EXPECT_EQ(control->progress(), 0);
    EXPECT_FALSE(control->historySegment()->isVisible());
}

// Clicking the same option twice and then the other one reports a single choice. The panel sends
// the chosen label as the next question, so a second report would send a second message. An
// option's detail is added to its accessible name after a comma; "No" has none.
TEST(ChatViews, QuestionCardAnswersOnce) {
    ChatQuestionCard card(
        AIChatQuestion{"Make these changes now?", {{"Yes", QString("You review each")}, {"No", {}}}});
    QStringList chosen;
    QObject::connect(&card, &ChatQuestionCard::chosen, [&](const QString& label) { chosen << label; });
    ASSERT_EQ(card.optionButtons().size(), 2);
    EXPECT_EQ(card.optionButtons()[0]->accessibleName(), "Yes, You review each");
    EXPECT_EQ(card.optionButtons()[0]->focusPolicy(), Qt::StrongFocus);
    card.optionButtons()[0]->click();
    card.optionButtons()[0]->click();
    card.optionButtons()[1]->click();
    EXPECT_EQ(chosen, QStringList{"Yes"});
    EXPECT_TRUE(card.isAnswered());
}

// Pictures for review by eye: build/screenshots/chat-light.png, chat-dark.png, chat-2x.png (the 2x
// run names its light picture so) and history-light.png.
TEST_F(AIChatPanelTest, Screenshots) {
    // Both conditions are needed: a folder to write to and the xcb platform, so a run on the
    // offscreen platform skips the test instead of saving pictures.
    const QString folder = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    if (folder.isEmpty() || QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "pictures only under Xvfb";
    QDir().mkpath(folder);
    SymbolIcons::installThemeFallback();
    // Only read here, to name the files and to shorten the run: at double scale the dark pictures,
    // the history and the markup picture are left out.
    const bool twice = qEnvironmentVariable("QT_SCALE_FACTOR") == "2";
    {
        // Without a tool, built light and switched to dark while it shows.
        QApplication::setPalette(ColorRoles::palette(Appearance::light));
        auto panel = makePanel();
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        QApplication::setPalette(ColorRoles::palette(Appearance::dark));
        ASSERT_TRUE(
            orvtest::waitUntil([&] { return ColorRoles::appearanceOf(panel.get()) == Appearance::dark; }));
        orvtest::drainEvents();
        EXPECT_TRUE(panel->grab().save(folder + "/chat-no-tool-dark-live" + (twice ? "-2x" : "") + ".png"));
    }
    install();
    const QDateTime now = QDateTime::currentDateTime();
    // One chat is dated today and the other three days back, so the history picture shows two
    // headings.
    for (const char* title : {"Why did downloads rise in May", "Compare proceeds with last year"})
        chats.save(chatAt(title, now.addDays(QString(title).startsWith("Why") ? 0 : -3)));
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        if (twice && appearance == Appearance::dark) continue;
        QApplication::setPalette(ColorRoles::palette(appearance));
        auto panel = makePanel();
        panel->show();
        AIChat chat = chatAt("How are downloads?", now);
        chat.messages = {
            AIChatMessage{"user", "How are downloads this month?", now, false},
            AIChatMessage{
                "assistant",
                "Downloads **rose 18%** in May, mostly from App Store Search.\n\n| Week | Downloads | Change "
                "|\n|---|---|---|\n"
                "| May 5 | 1,204 | +6% |\n| May 12 | 1,388 | +15% |\n| May 19 | 1,421 | +2% |\n\nThe rise "
                "started "
                "with version 2.4.\n\n```orvenna-question\n{\"question\":\"Look at the countries behind "
                "it?\","
                "\"options\":[{\"label\":\"Yes, by country\",\"detail\":\"Uses the territory breakdown.\"},"
                "{\"label\":\"Not now\"}]}\n```",
                now, false}};
        panel->openChat(chat);
        // A condition that is never true turns the wait into a fixed pause of 300 milliseconds
        // with events running, which lets the layout settle before the picture. The shorter pauses
        // below work the same way.
        orvtest::waitUntil([] { return false; }, 300);
        const QString suffix = twice ? "2x" : appearance == Appearance::dark ? "dark" : "light";
        EXPECT_TRUE(panel->grab().save(folder + "/chat-" + suffix + ".png"));
        // The empty state with its suggestion bubbles.
        panel->resetChat(false);
        orvtest::waitUntil([] { return false; }, 100);
        EXPECT_TRUE(panel->grab().save(folder + "/chat-empty-" + suffix + ".png"));
        // A chat from an insight waiting for its first words, then its listing changes being written.
        tools.setScenario(R"(call
  read-line
  sleep 1000
  out {"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"A shorter subtitle reads better in search.\\n\\n```orvenna-listing-changes\\n{\"changes\":["}}}
  read-line
  out {"type":"result","is_error":false,"result":"x"}
  read-line
)");
        // The script sleeps for a second before its first words, so the picture taken after about
        // 100 milliseconds still shows the placeholder.
        panel->startChat("Why did downloads drop?", "Downloads dropped", {});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the chat before
        orvtest::waitUntil([] { return false; }, 100);
        EXPECT_TRUE(panel->grab().save(folder + "/chat-insight-waiting-" + suffix + ".png"));
        orvtest::waitUntil([&] { return panel->statusLabel()->text() == "Preparing your changes\u2026"; });
        orvtest::waitUntil([] { return false; }, 100);
        EXPECT_TRUE(panel->grab().save(folder + "/chat-preparing-changes-" + suffix + ".png"));
        // The script waits in the middle of its block and wouldn't end by itself. The turn is
        // stopped and waited for, so that the panel isn't destroyed or switched to its history
        // while it is still running.
        panel->session()->interrupt();
        orvtest::waitUntil([&] { return panel->session()->state() == AIChatSession::State::idle; });
        if (appearance == Appearance::light && !twice) {
            panel->setHistoryVisible(true, false);
            orvtest::waitUntil([] { return false; }, 200);
            EXPECT_TRUE(panel->grab().save(folder + "/history-light.png"));
        }
    }
    // The loop may have ended on the dark palette, and the picture below is named as a light one.
    QApplication::setPalette(ColorRoles::palette(Appearance::light));
    if (twice) return;
    // Markup in an answer's table, shown as its characters.
    auto panel = makePanel();
    panel->show();
    AIChat chat = chatAt("What do the reviews say?", now);
    // Replaces only the answer made by chatAt(); the question stays its title.
    chat.messages[1].text =
        "The lowest review:\n\n| Review | Rating |\n|---|---|\n| <img src=\"/nonexistent.png\"> <a "
        "href=\"https://example.com/\">a link</a> | 1 |\n";
    panel->openChat(chat);
    orvtest::waitUntil([] { return false; }, 300);
    EXPECT_TRUE(panel->grab().save(folder + "/chat-markup-light.png"));
}

}  // namespace
