/*
 * Drives the listing editor's model through loading, editing, AI suggestions and the hand-over to
 * review, with no network or real assistant. A harness feeds it a prepared source and holds back
 * the assistant's callbacks, so a test decides when an answer arrives, including after a cancel.
 * Calls follow a fixed order: the harness loads first, a suggestion must be started before it can
 * be answered, and a review exists only after the draft has a valid change.
 */
#include <gtest/gtest.h>

#include "app/Models/Listing/ListingEditModel.h"
#include "app/Models/Listing/ListingFixFixture.h"
#include "support/TestSupport.h"

using namespace orv;
using namespace orvtest;
using Field = ListingFix::Field;

namespace {

// The environment's lambdas capture this, so a harness must stay where it was built.
struct Harness {
    QList<std::pair<QString, ListingFixModel::AIDone>> runs;
    QStringList usage;
    std::unique_ptr<ListingEditModel> model;

    explicit Harness(const ListingFix::Source& source, const QString& locale = "en-US", bool hasAI = true) {
        ListingEditModel::Environment environment;
        // Reading takes two steps, a prepare call that returns the reader. Both lambdas hold their
        // own copy of the source, so they don't depend on the constructor's argument.
        environment.prepareRead = [source] { return [source](const qsw::CancelToken&) { return source; }; };
        // Nothing is answered here: prompt and callback are parked until the test calls answer()
        // or runs the callback itself.
        environment.write = [this](const QString& prompt, QObject*, ListingFixModel::AIDone done) {
            runs.append({prompt, std::move(done)});
        };
        environment.usage = [this](const QString& name, const QMap<QString, QString>& parameters) {
            usage.append(name + " " + parameters.value("field") + " " + parameters.value("notes"));
        };
        TrackedApp app;
        app.id = "111";
        app.name = "Snapshot";
        model = std::make_unique<ListingEditModel>(app, "IOS", QString("v-IOS"), locale, hasAI, environment);
        model->load();
        // Loading finishes asynchronously, and the tests read the draft straight after
        // construction, so the constructor waits here.
        EXPECT_TRUE(waitUntil([&] { return model->phase().kind != ListingEditModel::Phase::Kind::loading; }));
    }
    void answer(const QString& text) {
        // The run leaves the list before its callback is called, so runs is empty again for the
        // next suggestion.
        auto done = runs.takeLast().second;
        done(AIOneShot::Outcome{text, {}, {}});
    }
};

}  // namespace

TEST(ListingEditModel, DraftAndBlockedFields) {
    ListingFix::Source source = listingSource();
    source.appInfo.reset();
    // Index 1 is the German localization of the iPhone version, which is what blocks the de-DE
    // harness below.
    source.versions["IOS"].localizations.removeAt(1);
    Harness english(source);
    EXPECT_EQ(english.model->title(), "Version 2.0 in English (United States)");
    EXPECT_FALSE(english.model->edit().texts.contains(Field::name));
    EXPECT_EQ(english.model->blockedReason(Field::name),
              "App Store Connect isn’t accepting title and subtitle changes right now.");
    // Keywords load exactly as stored, uneven spaces included.
    EXPECT_EQ(english.model->text(Field::keywords), "photo, photos ,Photo editor");

    Harness german(source, "de-DE");
    EXPECT_EQ(german.model->blockedReason(Field::keywords),
              "Add German (Germany) to this version in App Store Connect first.");

    ListingFix::Source live = listingSource();
    // A live version that can't be edited still accepts promotional text.
    live.versions["IOS"].editable = false;
    live.versions["IOS"].isLive = true;
    Harness liveOnly(live);
    EXPECT_EQ(liveOnly.model->editableFields(), QList<Field>{Field::promotionalText});
    EXPECT_TRUE(liveOnly.model->edit().texts.contains(Field::promotionalText));

    // Single-line fields turn a line break into one space, with \r\n counted as one break; the
    // description keeps its breaks.
    english.model->setText("One\r\ntwo", Field::keywords);
    EXPECT_EQ(english.model->text(Field::keywords), "One two");
    english.model->setText("One\ntwo", Field::description);
    EXPECT_EQ(english.model->text(Field::description), "One\ntwo");
}

TEST(ListingEditModel, SuggestionsKeepTheUsersDraft) {
    Harness h(listingSource());
    h.model->setText("my notes", Field::subtitle);
    h.model->suggest(Field::subtitle);
    ASSERT_EQ(h.runs.size(), 1);
    EXPECT_TRUE(h.runs[0].first.contains("THE DEVELOPER’S NOTES OR ROUGH DRAFT"));
    // One suggestion runs at a time, so the other fields are held back until it is answered.
    EXPECT_FALSE(h.model->canSuggest(Field::keywords));
    h.answer(R"({"text":"First idea"})");
    EXPECT_EQ(h.model->text(Field::subtitle), "First idea");
    EXPECT_EQ(h.usage, QStringList{"Listing.fieldSuggested subtitle yes"});

    h.model->suggest(Field::subtitle);
    // The second prompt carries the user's own notes, not "First idea", which the first suggestion
    // put in the field.
    EXPECT_TRUE(h.runs[0].first.contains("<<<\nmy notes\n>>>"));
    // At 31 characters the answer is one over the App Store's limit of 30 for a subtitle, so it is
    // refused and the field keeps its text.
    h.answer(R"({"text":")" + QString(31, u'x') + R"("})");
    EXPECT_EQ(h.model->suggestFailures().value(Field::subtitle),
              "Your AI assistant’s answer couldn’t be used. Try again.");
    EXPECT_EQ(h.model->text(Field::subtitle), "First idea");
    h.model->restoreDraft(Field::subtitle);
    EXPECT_EQ(h.model->text(Field::subtitle), "my notes");

    h.model->suggest(Field::subtitle);
    // The callback is kept past the cancel and called once another field's suggestion is running.
    // The late answer must change neither the subtitle nor the running suggestion.
    auto first = h.runs.takeLast().second;
    h.model->cancelSuggestion();
    h.model->suggest(Field::keywords);
    first(AIOneShot::Outcome{QString(R"({"text":"late"})"), {}, {}});
    EXPECT_EQ(h.model->text(Field::subtitle), "my notes");
    EXPECT_EQ(h.model->suggestingField(), Field::keywords);
    // An empty outcome means no assistant is set up, which also switches hasAI off.
    h.runs.takeLast().second(std::nullopt);
    EXPECT_FALSE(h.model->hasAI());
    EXPECT_EQ(h.model->suggestFailures().value(Field::keywords),
              "Set up an AI assistant in Settings to get suggestions.");
}

TEST(ListingEditModel, ReviewHandsTheDraftOver) {
    Harness h(listingSource());
    EXPECT_FALSE(h.model->canReviewChanges());
    h.model->setText("Snapshot Pro", Field::name);
    h.model->setTranslate(true, Field::name);
    EXPECT_EQ(h.model->translationLocales(Field::name), QStringList{"de-DE"});
    // One field that is too long blocks the review, even though the new name is valid.
    h.model->setText(QString(31, u'x'), Field::subtitle);
    EXPECT_FALSE(h.model->canReviewChanges());
    // This is the subtitle the fixture already holds, so the name is left as the only change.
    h.model->setText("Photo editor pro", Field::subtitle);
    ASSERT_TRUE(h.model->canReviewChanges());
    // Starts as true so that the false expected below proves the signal arrived.
    bool closedWithSave = true;
    QObject::connect(h.model.get(), &ListingEditModel::closed, h.model.get(),
                     [&](bool saved) { closedWithSave = saved; });
    h.model->reviewChanges();
    ASSERT_NE(h.model->review(), nullptr);
    EXPECT_EQ(h.model->review()->title(), "Review Changes");
    EXPECT_FALSE(h.model->canSuggest(Field::name));
    // Emits the review's signal as its view would. The review has to outlive this, since the next
    // step uses it again to go back.
    h.model->review()->closed();
    EXPECT_FALSE(closedWithSave);
    h.model->review()->backRequested();
    EXPECT_EQ(h.model->review(), nullptr);
    EXPECT_EQ(h.model->text(Field::name), "Snapshot Pro");
}
