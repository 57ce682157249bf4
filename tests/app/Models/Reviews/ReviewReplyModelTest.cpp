#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>

#include "Services/Storage/ReviewsError.h"
#include "app/Models/Reviews/ReviewReplyModel.h"
#include "app/Models/Reviews/ReviewsFixture.h"
#include "support/TestSupport.h"
#include "utils/HTTPError.h"
#include "utils/TransportError.h"

using namespace orv;
using namespace orvtest;

namespace {

// Long enough for its language to be recognised, which makes French the target when a reply is
// translated.
const QString kFrench = QStringLiteral(
    "Application très pratique, mais depuis la dernière mise à jour elle se ferme toute seule au démarrage.");

TrackedApp appNamed(bool demo = false) {
    TrackedApp app;
    app.id = QStringLiteral("1");
    app.name = QStringLiteral("Tide Log");
    if (demo) app.isDemo = true;
    return app;
}

// The hooks capture this fixture by address, so it must stay in place and outlive the model. Each
// test declares it before the model, which is therefore destroyed first.
struct ReplyFixture {
    FakeTranslator translator;
    // Holds the address of translator, so it is declared after it and destroyed before it.
    ReviewTranslations translations{{"en"}, &translator};
    ManualDelays delays;
    // Atomic, so the post hook may count on another thread than the one that reads the total.
    std::atomic<int> posts{0};
    // Succeeds unless a test replaces it; a reply to review "r" gets the id "new-r".
    std::function<CustomerReview::Response(const QString&, const QString&)> post = [](const QString& id,
                                                                                      const QString& body) {
        return CustomerReview::Response{"new-" + id, body, kClock, "PENDING_PUBLISH"};
    };
    std::function<void(const QString&)> removal = [](const QString&) {};
    // Makes both prepare hooks throw, so the failure comes before there is anything to call and
    // posts stays at 0.
    bool accountGone = false;
    // Callbacks of AI runs not yet answered, oldest first. A run stays open until answerAI() is
    // called, even if the model has cancelled it.
    QList<ReviewReplyModel::AIDone> aiRuns;
    QStringList prompts;
    QStringList refreshed;
    QStringList signals;
    QList<std::optional<CustomerReview::Response>> finished;
    int closed = 0;

    std::unique_ptr<ReviewReplyModel> make(const CustomerReview& review, bool demo = false, bool hasAI = true,
                                           QList<CustomerReview> others = {}) {
        ReviewReplyModel::Environment environment;
        environment.preparePost = [this]() -> ReviewReplyModel::Post {
            if (accountGone) throw ReviewsError::noAccount();
            return [this](const QString& id, const QString& body) {
                ++posts;
                return post(id, body);
            };
        };
        environment.prepareRemove = [this]() -> ReviewReplyModel::Remove {
            if (accountGone) throw ReviewsError::noAccount();
            return removal;
        };
        // An exception_ptr can be read only by throwing it again. Only std::exception types are
        // caught, so a replaced hook should throw one of those; their what() becomes the failure
        // text.
        environment.errorMessage = [](const std::exception_ptr& error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                return QString::fromUtf8(e.what());
            }
        };
        environment.write = [this](const QString& prompt, QObject*, ReviewReplyModel::AIDone done) {
            prompts << prompt;
            aiRuns.append(std::move(done));
        };
        environment.refreshReviews = [this](const QString& appID) { refreshed << appID; };
        // Flattens an event into one line that is easy to compare. QMap iterates in key order, so
        // the parameters come out alphabetically: demo, edit, suggested, translated.
        environment.usage = [this](const QString& name, const QMap<QString, QString>& parameters) {
            QStringList parts{name};
            for (auto it = parameters.begin(); it != parameters.end(); ++it)
                parts << it.key() + "=" + it.value();
            signals << parts.join(' ');
        };
        environment.now = [] { return kClock; };
        // Pauses run on the fixture's own clock and end only when a test advances it.
        environment.after = delays.after();
        auto model = std::make_unique<ReviewReplyModel>(appNamed(demo), review, &translations, others, hasAI,
                                                        environment);
        QObject::connect(model.get(), &ReviewReplyModel::finished,
                         [this](const std::optional<CustomerReview::Response>& r) { finished.append(r); });
        QObject::connect(model.get(), &ReviewReplyModel::closeRequested, [this] { ++closed; });
        return model;
    }
    // Needs a run that is still waiting, since takeFirst() must not be called on an empty list.
    // The callback leaves the list before it runs, so the next call answers the next run. Passing
    // nullopt stands for having no AI tool.
    void answerAI(std::optional<AIOneShot::Outcome> outcome) { aiRuns.takeFirst()(outcome); }
};

AIOneShot::Outcome answer(const QString& text) {
    AIOneShot::Outcome outcome;
    outcome.text = text;
    return outcome;
}

}  // namespace

// The counter and the send rule both work on the trimmed text and count what a reader sees as
// characters. 1,233 letters plus an e with a combining accent are 1,235 code units but count as
// 1,234. 5,970 letters and two spaces still fit, while 5,971 letters do not.
TEST(ReviewReplyModel, CounterAndSendRules) {
    ReplyFixture f;
    struct Case {
        const char* name;
        QString text;
        bool existing;
        QString counter;
        bool canSend;
    } cases[] = {
        {"only white space", " \n\t ", false, "0 / 5,970", false},
        {"grapheme clusters", QString(1233, 'a') + QStringLiteral("e\u0301"), false, "1,234 / 5,970", true},
        {"at the limit", QString(5970, 'a') + "  ", false, "5,970 / 5,970", true},
        {"over the limit", QString(5971, 'a'), false, "5,971 / 5,970", false},
        {"unchanged response", "Thanks!", true, "7 / 5,970", false},
        {"changed response", "Thanks a lot!", true, "13 / 5,970", true},
    };
    for (const Case& c : cases) {
        ReviewBuilder review("r");
        if (c.existing) review.response("Thanks!");
        auto model = f.make(review);
        // A review that already has a response opens with that text, and sending stays off until
        // the text differs from it.
        if (c.existing) {
            EXPECT_EQ(model->text(), "Thanks!") << c.name;
        }
        model->setText(c.text);
        EXPECT_EQ(model->counterText(), c.counter) << c.name;
        EXPECT_EQ(model->canSend(), c.canSend) << c.name;
    }
}

TEST(ReviewReplyModel, TwoSendsInOneTurnPostOnce) {
    ReplyFixture f;
    auto model = f.make(ReviewBuilder("r").response("Old", "resp-1"));
    // The white space around the reply is dropped from what is posted, as the body checked below
    // shows.
    model->setText("  New reply \n");
    model->send();
    model->send();
    // The phase changes inside send() itself, before any event runs; that is what turns the second
    // call away.
    EXPECT_EQ(model->phase(), ReviewReplyModel::Phase::sending);
    EXPECT_FALSE(model->canSend());
    ASSERT_TRUE(waitUntil([&] { return f.closed == 1; }));
    EXPECT_EQ(f.posts.load(), 1);
    ASSERT_EQ(f.finished.size(), 1);
    EXPECT_EQ(f.finished[0]->body, "New reply");
    // Two calls give one usage event as well. It says edit=yes because the review already had a
    // response when the reply was sent.
    EXPECT_EQ(f.signals, QStringList{"Review.replySent demo=false edit=yes suggested=no translated=no"});
}

// A 500 or a broken connection leaves open whether the reply was stored, so the model asks for
// fresh reviews of app "1". A 409 is a clear refusal and a missing account stops the send before
// it starts, so neither needs a refresh.
TEST(ReviewReplyModel, FailuresKeepTheTextAndUnsureOnesAskForARefresh) {
    struct Case {
        const char* name;
        std::function<CustomerReview::Response(const QString&, const QString&)> post;
        bool accountGone;
        // Left empty where the wording is not compared; the test then only asks for some failure
        // text.
        QString failure;
        QStringList refreshed;
    } cases[] = {
        {"server error",
         [](const QString&, const QString&) -> CustomerReview::Response { throw qsw::HTTPError(500); },
         false,
         {},
         {"1"}},
        {"dropped connection",
         [](const QString&, const QString&) -> CustomerReview::Response {
             throw qsw::TransportError(56, "connection reset");
         },
         false,
         {},
         {"1"}},
        {"refused",
         [](const QString&, const QString&) -> CustomerReview::Response { throw qsw::HTTPError(409); },
         false,
         {},
         {}},
        {"account removed",
         {},
         true,
         "This app\u2019s App Store Connect account is no longer connected.",
         {}},
    };
    for (const Case& c : cases) {
        ReplyFixture f;
        // The account case has no post function, so the fixture's default stays, though it is
        // never reached.
        if (c.post) f.post = c.post;
        f.accountGone = c.accountGone;
        auto model = f.make(ReviewBuilder("r"));
        model->setText("My reply");
        model->send();
        // The wait needs no extra flag: send() has already left the editing phase, so being there
        // again means the attempt is over.
        ASSERT_TRUE(waitUntil([&] { return model->phase() == ReviewReplyModel::Phase::editing; })) << c.name;
        EXPECT_EQ(model->text(), "My reply") << c.name;
        ASSERT_TRUE(model->failure()) << c.name;
        if (!c.failure.isEmpty()) {
            EXPECT_EQ(*model->failure(), c.failure) << c.name;
        }
        EXPECT_EQ(f.refreshed, c.refreshed) << c.name;
        EXPECT_TRUE(f.finished.isEmpty()) << c.name;
        // After a failure the same text can be sent again without an edit.
        EXPECT_TRUE(model->canSend()) << c.name;
    }
}

TEST(ReviewReplyModel, DeleteCountsNotFoundAsDeleted) {
    ReplyFixture f;
    // The response is already gone on the server, which is what the user wanted, so the model
    // closes and reports an empty response instead of a failure.
    f.removal = [](const QString&) { throw qsw::HTTPError(404); };
    auto model = f.make(ReviewBuilder("r").response("Old"));
    model->remove();
    ASSERT_TRUE(waitUntil([&] { return f.closed == 1; }));
    EXPECT_EQ(f.finished, (QList<std::optional<CustomerReview::Response>>{std::nullopt}));
}

TEST(ReviewReplyModel, DemoSendsAfterItsPauseWithoutAServer) {
    ReplyFixture f;
    // Any use of the account hooks would now throw, so a demo reply that succeeds shows that they
    // were never asked.
    f.accountGone = true;
    auto model = f.make(ReviewBuilder("r7"), true);
    model->setText("Thanks!");
    model->send();
    // The pause is 700 long: nothing has finished at 699, and one more step completes the send.
    // The manual clock runs the callback inside advance(), so no waiting is needed.
    f.delays.advance(699);
    EXPECT_TRUE(f.finished.isEmpty());
    f.delays.advance(1);
    ASSERT_EQ(f.finished.size(), 1);
    // The demo response is built by the model: its id comes from the review's id, r7, and its date
    // from the now hook.
    EXPECT_EQ(f.finished[0],
              (CustomerReview::Response{"demo-response-r7", "Thanks!", kClock, "PENDING_PUBLISH"}));
    EXPECT_EQ(f.posts.load(), 0);
    EXPECT_EQ(f.closed, 1);
}

// Follows one text through two suggestions, an edit, a translation and the way back. The user's
// own words are saved at the first suggestion and must survive every later step, because
// backToDraft() restores them.
TEST(ReviewReplyModel, SuggestionDraftAndTranslationStates) {
    ReplyFixture f;
    auto model = f.make(ReviewBuilder("r").body(kFrench));
    // The first question only starts the check for whether French can be translated; the answer
    // arrives with the drained events. Without it the model would not yet know the language to
    // translate the reply into.
    model->translations()->sourceLanguage(model->review());
    drainEvents();
    model->setText("We fixed the crash in version 4.3, please update the app today.");
    model->suggest();
    EXPECT_TRUE(model->isSuggesting());
    EXPECT_FALSE(model->canSend());
    f.answerAI(answer("{\"reply\":\"First suggestion\"}"));
    EXPECT_EQ(model->text(), "First suggestion");
    EXPECT_EQ(model->savedDraft(), "We fixed the crash in version 4.3, please update the app today.");
    // An untouched suggestion is not the user's own text, so the notes for the next run are still
    // the saved draft.
    EXPECT_EQ(model->suggestionNotes(), *model->savedDraft());
    model->suggest();
    f.answerAI(answer("{\"reply\":\"Second suggestion\"}"));
    // The second suggestion must not save the first one as the draft. The prompt is built from the
    // user's words again, not from "First suggestion".
    EXPECT_EQ(model->savedDraft(), "We fixed the crash in version 4.3, please update the app today.");
    EXPECT_TRUE(f.prompts[1].contains("We fixed the crash in version 4.3"));
    model->setText("Edited suggestion");
    // Once the user edits a suggestion, the edited text counts as their notes.
    EXPECT_EQ(model->suggestionNotes(), "Edited suggestion");

    // A full English sentence, so that its language can be told and differs from the review's
    // French.
    model->setText("Thank you, we fixed the crash in the newest version of the app.");
    EXPECT_TRUE(model->canTranslateReply());
    model->translateReply();
    EXPECT_TRUE(model->isTranslatingReply());
    // Answers the newest call, which is the one translateReply() just made.
    f.translator.answer(f.translator.calls.size() - 1);
    EXPECT_TRUE(model->isTranslated());
    EXPECT_EQ(f.translator.calls.last().to, "fr");
    EXPECT_FALSE(model->canTranslateReply());  // once only
    // Neither the edits nor the translation change the remembered suggestion. The translated text
    // does not count as the user's notes either, so those fall back to the draft.
    EXPECT_EQ(model->suggestion(), "Second suggestion");
    EXPECT_EQ(model->suggestionNotes(), *model->savedDraft());

    // Going back forgets the saved draft, the suggestion and the translated state together, so the
    // next suggestion starts afresh from the restored text.
    model->backToDraft();
    EXPECT_EQ(model->text(), "We fixed the crash in version 4.3, please update the app today.");
    EXPECT_EQ(model->savedDraft(), std::nullopt);
    EXPECT_EQ(model->suggestion(), std::nullopt);
    EXPECT_FALSE(model->isTranslated());
    EXPECT_EQ(f.signals,
              (QStringList{"Review.replySuggested demo=false notes=yes",
                           "Review.replySuggested demo=false notes=yes", "Review.replyTranslated to=fr"}));
}

// A failed suggestion leaves the text alone and explains itself. The sign-in problem is recognised
// from the tool's error text and gets a fixed message, while other errors are quoted. Having no
// tool at all also turns hasAI off, although the model was built with it on.
TEST(ReviewReplyModel, SuggestionFailuresAndCancel) {
    AIOneShot::Outcome signedOut;
    signedOut.error = QStringLiteral("Invalid API key · Please run /login");
    AIOneShot::Outcome failed;
    failed.error = QStringLiteral("tool crashed");
    struct Case {
        const char* name;
        std::optional<AIOneShot::Outcome> outcome;
        QString failure;
        bool hasAI;
    } cases[] = {
        {"no tool", std::nullopt, "Set up an AI assistant in Settings to get suggested replies.", false},
        {"signed out", signedOut,
         "Your AI assistant is signed out. Sign in from the chat panel and try again.", true},
        {"other error", failed, "A reply couldn\u2019t be suggested: tool crashed", true},
        {"unusable", answer("no json"), "Your AI assistant\u2019s answer couldn\u2019t be used. Try again.",
         true},
    };
    for (const Case& c : cases) {
        ReplyFixture f;
        auto model = f.make(ReviewBuilder("r"));
        model->setText("notes");
        model->suggest();
        f.answerAI(c.outcome);
        EXPECT_EQ(model->failure(), c.failure) << c.name;
        EXPECT_EQ(model->hasAI(), c.hasAI) << c.name;
        EXPECT_EQ(model->text(), "notes") << c.name;
    }
    ReplyFixture f;
    auto model = f.make(ReviewBuilder("r"));
    model->suggest();
    model->cancelSuggestion();
    // The cancelled run still holds its callback and answers late. The model must ignore it: no
    // text, no failure and no return to the suggesting state.
    f.answerAI(answer("{\"reply\":\"Late\"}"));
    EXPECT_EQ(model->text(), "");
    EXPECT_EQ(model->failure(), std::nullopt);
    EXPECT_FALSE(model->isSuggesting());
}

// Ten reviews go in and five replies come out. The review being answered, the German reply and the
// blank one are left out; then come "Thanks!", the long reply and three of the five old ones,
// which fill the list up to five.
TEST(ReviewReplyModel, WritingContextTakesRecentRepliesInTheUsersLanguage) {
    ReplyFixture f;
    QList<CustomerReview> others;
    others << ReviewBuilder("self", 1, 1).response("Our own reply to this review, which must not be used.");
    others << ReviewBuilder("de", 1, 2)
                  .response("Vielen Dank für Ihre Bewertung, wir arbeiten an einer Lösung.");
    others << ReviewBuilder("blank", 1, 3).response("  \n ");
    // Six letters are too few to tell a language, yet the reply is kept: an unknown language does
    // not rule a reply out, a recognised other one does.
    others << ReviewBuilder("short", 1, 4).response("Thanks!");
    others << ReviewBuilder("long", 1, 5)
                  .response(QStringLiteral("Thank you for the detailed report. ") + QString(700, 'x'));
    for (int i = 0; i < 5; ++i)
        others << ReviewBuilder(QString("old%1").arg(i), 5, 100 + i)
                      .response("We appreciate the kind words, thank you!");
    auto model = f.make(ReviewBuilder("self", 2), false, true, others);
    const ReviewReplyWriting::Context context = model->makeWritingContext("notes");
    ASSERT_EQ(context.pastReplies.size(), 5);
    EXPECT_EQ(context.pastReplies[0], "Thanks!");
    // The long reply has 35 + 700 = 735 characters and is cut to 600 rather than skipped.
    EXPECT_EQ(context.pastReplies[1].size(), 600);
    EXPECT_EQ(context.language, "English");
    EXPECT_EQ(context.limit, 5970);
    EXPECT_EQ(context.appSummary, std::nullopt);
}
