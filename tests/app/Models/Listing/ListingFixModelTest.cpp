// The listing fix model: loading and AI writing with injected closures, and the save path through a
// real App Store Connect client against the local fake server (one PATCH per localisation, 429 and
// 5xx back-off on the recorded clock, dropped connections, key refusals, retries of the unsaved).
#include <gtest/gtest.h>

#include "Services/ASC/ASCErrorText.h"
#include "Services/ASC/ListingService.h"
#include "Services/Insights/LanguageDetection.h"
#include "Services/Storage/DataPaths.h"
#include "Services/Storage/ListingStore.h"
#include "Shared/Services/ASC/ASCClientFixture.h"
#include "app/Models/Listing/ListingFixFixture.h"
#include "app/Models/Listing/ListingFixModel.h"
#include "support/InsightBuilders.h"
#include "support/StandInListing.h"
#include "support/TestSupport.h"

using namespace orv;
using namespace orvtest;
using Field = ListingFix::Field;
using Phase = ListingFixModel::Phase;

namespace {

TrackedApp trackedApp(bool demo = false) {
    TrackedApp app;
    app.id = "111";
    app.name = "Snapshot";
    if (demo) app.isDemo = true;
    return app;
}

// Dropping the Mac version leaves a single version, so the repeated keywords finding yields
// exactly one change and the save tests can count requests without a second platform.
ListingFix::Source iosSource() {
    ListingFix::Source source = listingSource();
    source.versions.remove("MAC_OS");
    return source;
}

// Collects what the model hands to its injected closures. The closures keep a reference to it, so
// a recorder has to outlive each model built on it.
struct Recorder {
    QStringList usage;
    QStringList reasons;
    QList<std::pair<bool, QStringList>> refreshes;
    QString copied;
};

// Builds the closures shared by the tests. The source is captured by value and can go out of
// scope, while the recorder is captured by reference. Neither prepareSave nor write is set here,
// so a test that saves or needs AI wording adds its own before making the model.
ListingFixModel::Environment environment(const ListingFix::Source& source, Recorder& recorder) {
    ListingFixModel::Environment environment;
    // Reading has two steps: the outer closure prepares and returns the read, and the inner one
    // gets the cancel token and delivers the source. A test can therefore make either step fail.
    environment.prepareRead = [source] { return [source](const qsw::CancelToken&) { return source; }; };
    environment.errorMessage = [](const std::exception_ptr& error, const QString&) {
        return ASCErrorText::message(error);
    };
    environment.recheckKey = [&recorder](const QString& reason) { recorder.reasons.append(reason); };
    environment.refreshListing = [&recorder](const QString&, bool names, const QStringList& versions) {
        recorder.refreshes.append({names, versions});
    };
    // Flattens an event to "name changes/failed demo", such as "Listing.fixApplied 1/0 false". A
    // parameter that was not sent becomes an empty string, which is why a copy event reads
    // "Listing.fixCopied / true".
    environment.usage = [&recorder](const QString& name, const QMap<QString, QString>& parameters) {
        recorder.usage.append(name + " " + parameters.value("changes") + "/" + parameters.value("failed") +
                              " " + parameters.value("demo"));
    };
    environment.copyText = [&recorder](const QString& text) { recorder.copied = text; };
    return environment;
}

// True once nothing is running. Ready counts as settled both after a load and after a save that
// left failures, so a caller still has to check which phase was reached.
bool settled(const ListingFixModel& model) {
    const auto kind = model.phase().kind;
    return kind == Phase::Kind::ready || kind == Phase::Kind::failed || kind == Phase::Kind::applied;
}

// Joins the model to a real client and the fake server of the base fixture. Tests queue replies on
// the server, save through applyAndWait, then compare the requests, the recorded waits and the
// recorder.
class ListingFixSaveTest : public ASCClientFixture {
protected:
    // Returns a model whose load has already settled, so a test can look at its changes at once.
    // The wait is an EXPECT, so a load that never settles is reported but the model is still
    // returned.
    std::unique_ptr<ListingFixModel> model(const ListingFix::Source& source, const Insight& insight,
                                           bool demo = false) {
        // The leading :: is needed because the local variable hides the function of the same name,
        // even inside its own initialiser.
        auto environment = ::environment(source, recorder);
        // A new client is made when the save runs, not when the model is built, so each save,
        // including a retry, starts with its own client.
        environment.prepareSave = [this] {
            return [this](const QList<ListingFix::Change>& changes, const qsw::CancelToken& cancel) {
                return makeClient(ASCServerInterface::Purpose::listing)->applyListingChanges(changes, cancel);
            };
        };
        // The third argument is what fromClearingCard later reports: true here, false in the
        // reword test below.
        std::unique_ptr<ListingFixModel> made(
            ListingFixModel::forInsight(trackedApp(demo), insight, true, environment));
        made->load();
        EXPECT_TRUE(waitUntil([&] { return settled(*made); }));
        return made;
    }
    // Expects apply to reach the applying phase before it returns. That matters for the wait: a
    // model still in its earlier ready phase would satisfy settled at once, and the test would go
    // on before the save had run.
    void applyAndWait(ListingFixModel& made) {
        made.apply();
        EXPECT_EQ(made.phase().kind, Phase::Kind::applying);
        EXPECT_TRUE(waitUntil([&] { return settled(made); }));
    }
    // Paths of the PATCH requests in the order received. Repeated attempts are listed too, and the
    // list keeps growing over several saves in one test, so later checks count from the start or
    // skip what came before.
    QStringList patches() const {
        QStringList out;
        for (const auto& request : server.requests())
            if (request.method == "PATCH") out.append(QString::fromStdString(request.path));
        return out;
    }
    // As a fixture member it outlives the models, which are locals of the test bodies and hold
    // references to it.
    Recorder recorder;
};

const std::string kEnglishIOS = "/v1/appStoreVersionLocalizations/loc-en-IOS";

}  // namespace

TEST_F(ListingFixSaveTest, RepeatedKeywordsCardIsSavedWithOnePatch) {
    auto fix = model(iosSource(), repeatedKeywordsFinding());
    ASSERT_EQ(fix->phase(), Phase::ready());
    ASSERT_EQ(fix->changes().size(), 1);
    const ListingFix::Change change = fix->changes().first();
    // A change id is field, platform and locale joined by bars, with the locale in lower case:
    // en-US becomes en-us. Fields without a platform leave the middle part empty, as in
    // "name||de-de".
    EXPECT_EQ(change.id(), "keywords|IOS|en-us");
    // "photos" and the "Photo" of "Photo editor" both count as repeats of "photo", so only
    // "editor" is left of the later terms, and the result is joined without spaces.
    EXPECT_EQ(change.before, "photo, photos ,Photo editor");
    EXPECT_EQ(change.after, "photo,editor");
    EXPECT_EQ(fix->goLiveNote(),
              "Changes will go into version 2.0, which you’re preparing in App Store Connect.");
    EXPECT_TRUE(fix->fromClearingCard());
    EXPECT_TRUE(fix->hasSavableChanges());

    server.on("PATCH", kEnglishIOS, FakeASCServer::json(200, {}));
    applyAndWait(*fix);
    EXPECT_EQ(fix->phase().kind, Phase::Kind::applied);
    EXPECT_EQ(patches(), QStringList{QString::fromStdString(kEnglishIOS)});
    // The body carries only the attribute that changed. Other texts of the localisation must stay
    // out of it, or a save could overwrite them.
    EXPECT_EQ(
        server.requests().back().json(),
        (QJsonObject{{"data", QJsonObject{{"type", "appStoreVersionLocalizations"},
                                          {"id", "loc-en-IOS"},
                                          {"attributes", QJsonObject{{"keywords", "photo,editor"}}}}}}));
    EXPECT_EQ(fix->saved(), QSet<QString>{"keywords|IOS|en-us"});
    EXPECT_TRUE(fix->willClearCard());
    // The flag is false because no name or subtitle was saved, and the list holds the id of the
    // one version that was touched.
    EXPECT_EQ(recorder.refreshes, (QList<std::pair<bool, QStringList>>{{false, {"v-IOS"}}}));
    EXPECT_EQ(recorder.usage, QStringList{"Listing.fixApplied 1/0 false"});
    fix->apply();  // nothing left to send
    EXPECT_EQ(fix->phase().kind, Phase::Kind::applied);
}

// Covers a save that runs out of attempts: the user's own wording must survive the failure and be
// what the next save sends.
TEST_F(ListingFixSaveTest, OverloadBacksOffAndKeepsTheText) {
    auto fix = model(iosSource(), repeatedKeywordsFinding());
    fix->setWording("photo,editor,filters", "keywords|IOS|en-us");
    // Five replies match the five attempts a request gets. The 200 queued after them stays unused
    // in the first save and answers the first request of the second one.
    for (int i = 0; i < 5; ++i)
        server.on("PATCH", kEnglishIOS, FakeASCServer::error(429, "RATE_LIMIT", "Too many"));
    server.on("PATCH", kEnglishIOS, FakeASCServer::json(200, {}));
    applyAndWait(*fix);
    EXPECT_EQ(fix->phase(), Phase::ready());
    // Four waits lie between five attempts, each double the one before: 1, 2, 4 and 8 seconds.
    // There is no wait after the last attempt.
    EXPECT_EQ(waits, (std::vector<double>{1, 2, 4, 8}));
    EXPECT_EQ(fix->changes().first().after, "photo,editor,filters");
    EXPECT_TRUE(fix->isReworded(fix->changes().first()));
    EXPECT_TRUE(fix->saveFailures().contains("keywords|IOS|en-us"));
    EXPECT_TRUE(fix->saved().isEmpty());

    // The recorded waits add up over saves, so they are emptied to show that the second save needs
    // no back-off.
    waits.clear();
    applyAndWait(*fix);
    EXPECT_EQ(fix->phase().kind, Phase::Kind::applied);
    EXPECT_TRUE(waits.empty());
    // Five refused attempts from the first save plus one accepted in the second.
    EXPECT_EQ(patches().size(), 6);
    EXPECT_EQ(server.requests().back().json()["data"].toObject()["attributes"].toObject()["keywords"],
              "photo,editor,filters");
}

// A Retry-After of 5 replaces the first wait of 1 second. The second overload has no such header
// and waits 2 seconds, so the header changes the length of a wait but does not restart the
// doubling.
TEST_F(ListingFixSaveTest, RetryAfterAndTwoOverloadsThenSaved) {
    auto fix = model(iosSource(), repeatedKeywordsFinding());
    auto limited = FakeASCServer::error(429);
    limited.headers["Retry-After"] = "5";
    server.on("PATCH", kEnglishIOS, limited);
    server.on("PATCH", kEnglishIOS, FakeASCServer::error(429));
    server.on("PATCH", kEnglishIOS, FakeASCServer::json(200, {}));
    applyAndWait(*fix);
    EXPECT_EQ(fix->phase().kind, Phase::Kind::applied);
    EXPECT_EQ(waits, (std::vector<double>{5, 2}));
}

// Four changes go to three resources with three different outcomes: the English name is saved,
// German name and subtitle fail together, and the keywords request is dropped. The second save may
// send only what failed.
TEST_F(ListingFixSaveTest, PartialFailureRetriesOnlyTheUnsaved) {
    ListingFix::Source source = listingSource();
    Insight insight;
    insight.rawKind = "keywordSpacing";
    insight.title = "Spaces";
    insight.listingMeasurements = QList<ListingCheck::Measurement>{
        {QString("IOS"), "en-US", ListingCheck::Measurement::Field::spacesBesideCommas, 2}};
    ListingAICheck::Finding title;
    // The title field of a finding becomes the "name" field of a change, as the ids checked
    // further down show.
    title.field = ListingAICheck::Field::title;
    title.locale = "de-DE";
    title.suggestion = "Snapshot: Fotos";
    // Copied from the German title, so the subtitle shares its locale and both end up in one
    // request for info-de.
    ListingAICheck::Finding subtitle = title;
    subtitle.field = ListingAICheck::Field::subtitle;
    subtitle.suggestion = "Bilder schnell bearbeiten";
    ListingAICheck::Finding english = title;
    english.locale = "en-US";
    english.suggestion = "Snapshot: Photo Editor";
    insight.listingJudgments = QList<ListingAICheck::Finding>{title, subtitle, english};
    auto fix = model(source, insight);
    // One keyword change from the measurement and three from the judgments.
    ASSERT_EQ(fix->changes().size(), 4);

    server.on("PATCH", "/v1/appInfoLocalizations/info-en", FakeASCServer::json(200, {}));
    // Server errors use the same limit of five attempts as overloads, so these replies use up the
    // whole save for info-de.
    for (int i = 0; i < 5; ++i)
        server.on("PATCH", "/v1/appInfoLocalizations/info-de", FakeASCServer::error(500));
    // A dropped connection is not tried again within the save: the path appears once in the list
    // below, against five times for info-de.
    server.on("PATCH", kEnglishIOS, FakeASCServer::dropped());
    applyAndWait(*fix);
    EXPECT_EQ(fix->phase(), Phase::ready());
    // One request for info-en, five for info-de and one for the keywords. A failed resource does
    // not stop those after it.
    EXPECT_EQ(patches(), (QStringList{"/v1/appInfoLocalizations/info-en", "/v1/appInfoLocalizations/info-de",
                                      "/v1/appInfoLocalizations/info-de", "/v1/appInfoLocalizations/info-de",
                                      "/v1/appInfoLocalizations/info-de", "/v1/appInfoLocalizations/info-de",
                                      QString::fromStdString(kEnglishIOS)}));
    EXPECT_EQ(fix->saved(), QSet<QString>{"name||en-us"});
    EXPECT_EQ(fix->saveFailures().keys(),
              (QStringList{"keywords|IOS|en-us", "name||de-de", "subtitle||de-de"}));
    // Both fields travelled in the same PATCH, so they fail with the same message.
    EXPECT_EQ(fix->saveFailures()["name||de-de"], fix->saveFailures()["subtitle||de-de"]);
    EXPECT_EQ(fix->suggested().size(), 4);
    // Only a name was saved, so the flag is set and no version id is listed: the keywords of the
    // iOS version never got through.
    EXPECT_EQ(recorder.refreshes, (QList<std::pair<bool, QStringList>>{{true, {}}}));

    server.set("PATCH", "/v1/appInfoLocalizations/info-de", FakeASCServer::json(200, {}));
    server.set("PATCH", kEnglishIOS, FakeASCServer::json(200, {}));
    // Marks where the second save starts in the growing list, so mid() returns only its requests.
    const auto before = patches().size();
    applyAndWait(*fix);
    EXPECT_EQ(fix->phase().kind, Phase::Kind::applied);
    // The saved English name is not sent again, and the two German fields still share one request.
    EXPECT_EQ(patches().mid(before),
              (QStringList{"/v1/appInfoLocalizations/info-de", QString::fromStdString(kEnglishIOS)}));
    EXPECT_EQ(server.requests().back().json()["data"].toObject()["attributes"].toObject().keys(),
              QStringList{"keywords"});
    // Counts the three changes of the second save, not all four of the card.
    EXPECT_EQ(recorder.usage.last(), "Listing.fixApplied 3/0 false");
}

// A 403 is shown as the message about the key's role instead of the server's text, and it asks
// once for a recheck of the key.
TEST_F(ListingFixSaveTest, ListingKeyRefusalStartsOneRecheck) {
    auto fix = model(iosSource(), repeatedKeywordsFinding());
    server.on("PATCH", kEnglishIOS, FakeASCServer::error(403, "FORBIDDEN_ERROR"));
    applyAndWait(*fix);
    EXPECT_EQ(fix->saveFailures().value("keywords|IOS|en-us"),
              ASCErrorText::keyRoleMessage(ASCKeyAccess::listing));
    EXPECT_EQ(recorder.reasons, QStringList{"a refused listing fix"});
}

// A demo app must never reach the server. Its changes still count as savable, even without
// resource ids and with a version that can't be edited, while apply leaves the phase at ready and
// copying still works.
TEST_F(ListingFixSaveTest, DemoAppSendsNothingAndCopies) {
    ListingFix::Source source = iosSource();
    for (auto& localization : source.versions["IOS"].localizations) localization.resourceID.reset();
    source.versions["IOS"].editable = false;
    auto fix = model(source, repeatedKeywordsFinding(), true);
    ASSERT_EQ(fix->changes().size(), 1);
    EXPECT_TRUE(fix->hasSavableChanges());
    fix->apply();
    EXPECT_EQ(fix->phase(), Phase::ready());
    fix->copyToClipboard();
    EXPECT_EQ(recorder.copied, "photo,editor");
    EXPECT_TRUE(fix->didCopy());
    // The copy is the only event: the apply before it reports nothing.
    EXPECT_EQ(recorder.usage, QStringList{"Listing.fixCopied / true"});
    // The load read from the injected source, so even a single request here would have come from
    // the save or the copy.
    EXPECT_TRUE(server.requests().empty());
}

// Runs one insight through several pairs of AI answers. Its five texts are numbered w1 to w5 in
// the order of the measurements and split into two batches, w1 to w4 and w5, so a failure in one
// batch can be told from the result of the other.
TEST(ListingFixModel, WritingFailuresAndShortfall) {
    Recorder recorder;
    Insight insight;
    insight.rawKind = "subtitleLength";
    insight.title = "Short subtitles";
    insight.listingMeasurements = QList<ListingCheck::Measurement>{
        {std::nullopt, "en-US", ListingCheck::Measurement::Field::subtitleLength, 5},
        {std::nullopt, "de-DE", ListingCheck::Measurement::Field::subtitleLength, 5},
        {QString("IOS"), "en-US", ListingCheck::Measurement::Field::descriptionLength, 5},
        {QString("IOS"), "de-DE", ListingCheck::Measurement::Field::descriptionLength, 5},
        {QString("MAC_OS"), "de-DE", ListingCheck::Measurement::Field::descriptionLength, 5},
    };
    // One run: an outcome for each batch, the message expected afterwards and the number of
    // changes left. An outcome of nullopt is what the model gets when no tool could be run.
    struct Case {
        const char* name;
        QList<std::optional<AIOneShot::Outcome>> outcomes;  // by batch, answered last to first
        std::optional<QString> failure;
        int changes;
    };
    const auto text = [](const QString& answer) { return std::optional(AIOneShot::Outcome{answer, {}, {}}); };
    const auto error = [](const QString& message) {
        return std::optional(AIOneShot::Outcome{{}, message, {}});
    };
    const QString all = R"({"items":[{"id":"w1","text":"Fast photo editing"},{"id":"w2","text":"Schnell"},)"
                        R"({"id":"w3","text":"Long description."},{"id":"w4","text":"Lang."}]})";
    const QString rest = R"({"items":[{"id":"w5","text":"Mac lang."}]})";
    // The counts follow from the batches. Without w4, three texts of the first batch and one of
    // the second make 4. An answer that comes with an error is dropped whole, so only w5 is left
    // and the count is 1. When one batch has no tool and the other is signed out, the sign-in
    // message is the one reported.
    const QList<Case> cases{
        {"all written", {text(all), text(rest)}, std::nullopt, 5},
        {"shortfall",
         {text(R"({"items":[{"id":"w1","text":"A"},{"id":"w2","text":"B"},{"id":"w3","text":"C"}]})"),
          text(rest)},
         "Your AI assistant didn’t write everything asked for. Please try again.",
         4},
        {"no tool then signed out",
         {std::nullopt, error("Error: not logged in")},
         "Your AI assistant is signed out, so the changes that need new wording couldn’t be written. Sign in "
         "from "
         "the chat panel and try again.",
         0},
        {"text and error",
         {std::optional(AIOneShot::Outcome{all, QString("boom"), {}}), text(rest)},
         "The changes that need new wording couldn’t be written: boom",
         1},
        {"unreadable",
         {text("no json"), text(rest)},
         "Your AI assistant’s answer couldn’t be used. Try again.",
         1},
    };
    for (const Case& c : cases) {
        ListingFix::Source source = listingSource();
        source.versions["MAC_OS"].localizations[1].description = "Mac Fotos.";
        auto environment = ::environment(source, recorder);
        QList<std::pair<QString, ListingFixModel::AIDone>> runs;
        // Keeps the callback instead of answering, so the test decides when and in which order the
        // batches finish.
        environment.write = [&](const QString& prompt, QObject*, ListingFixModel::AIDone done) {
            runs.append({prompt, std::move(done)});
        };
        std::unique_ptr<ListingFixModel> fix(
            ListingFixModel::forInsight(trackedApp(), insight, false, environment));
        fix->load();
        // Both batches are started before either has been answered. This has to be an ASSERT,
        // since the lines below index into runs.
        ASSERT_TRUE(waitUntil([&] { return runs.size() == 2; })) << c.name;
        EXPECT_EQ(fix->phase(), Phase::loading("Writing suggestions…"));
        EXPECT_TRUE(runs[0].first.contains("[w4] DESCRIPTION")) << c.name;
        EXPECT_TRUE(runs[1].first.contains("[w5] DESCRIPTION")) << c.name;
        // Answering the second batch first shows that results are matched by batch and not by
        // arrival, and that one answer does not end the loading phase.
        runs[1].second(c.outcomes[1]);
        EXPECT_EQ(fix->phase(), Phase::loading("Writing suggestions…"));
        runs[0].second(c.outcomes[0]);
        // No wait is needed: the last callback brings the model to ready before it returns.
        EXPECT_EQ(fix->phase(), Phase::ready()) << c.name;
        EXPECT_EQ(fix->writingFailure(), c.failure) << c.name;
        EXPECT_EQ(fix->changes().size(), c.changes) << c.name;
    }
}

// Follows one change through rewording, restoring and leaving out, without a save.
TEST(ListingFixModel, RewordRestoreAndInclusion) {
    Recorder recorder;
    std::unique_ptr<ListingFixModel> fix(ListingFixModel::forInsight(
        trackedApp(), repeatedKeywordsFinding(), false, environment(iosSource(), recorder)));
    fix->load();
    ASSERT_TRUE(waitUntil([&] { return settled(*fix); }));
    EXPECT_FALSE(fix->fromClearingCard());
    const QString id = "keywords|IOS|en-us";
    int changed = 0;
    QObject::connect(fix.get(), &ListingFixModel::changesChanged, [&] { ++changed; });
    // Wording equal to the current listing text leaves nothing to send, so the change drops out of
    // the included ones. It is not added to the excluded set, which holds what was switched off by
    // setIncluded.
    fix->setWording("photo, photos ,Photo editor", id);
    EXPECT_TRUE(fix->includedChanges().isEmpty());
    EXPECT_TRUE(fix->excluded().isEmpty());
    EXPECT_FALSE(fix->hasSavableChanges());
    // Setting the same wording again must not emit the signal, so the count stays at one.
    fix->setWording("photo, photos ,Photo editor", id);
    EXPECT_EQ(changed, 1);
    fix->restoreSuggestion(id);
    EXPECT_EQ(fix->includedChanges().size(), 1);
    fix->setIncluded(false, id);
    EXPECT_TRUE(fix->includedChanges().isEmpty());
    fix->setIncluded(true, id);
    // The App Store allows 100 characters of keywords, so 101 is one too many. The change can't be
    // saved, and apply stays in the ready phase.
    fix->setWording(QString(101, u'x'), id);
    EXPECT_FALSE(fix->hasSavableChanges());
    fix->apply();
    EXPECT_EQ(fix->phase(), Phase::ready());
}

// Two ways of starting: from a draft in the editor, where the source is handed in and must not be
// read, and from an insight whose read fails.
TEST(ListingFixModel, EditorDraftAndFailedRead) {
    Recorder recorder;
    auto environment = ::environment(listingSource(), recorder);
    QStringList prompts;
    // Answers inside the call itself, unlike the batches above, so the model also has to cope with
    // a callback that comes before write has returned.
    environment.write = [&](const QString& prompt, QObject*, ListingFixModel::AIDone done) {
        prompts.append(prompt);
        done(AIOneShot::Outcome{QString(R"({"items":[{"id":"w1","text":"Snapshot Foto Pro"}]})"), {}, {}});
    };
    // Throws if it is ever called, which would turn the load into a failure.
    environment.prepareRead = []() -> ListingFixModel::Read { throw std::runtime_error("must not read"); };
    ListingEdit edit{"en-US", "IOS", {{Field::name, "Snapshot Pro"}}, {Field::name}};
    std::unique_ptr<ListingFixModel> fix(
        ListingFixModel::forEdit(trackedApp(), edit, listingSource(), environment));
    EXPECT_EQ(fix->origin(), "Version 2.0 in English (United States)");
    QList<Phase> phases;
    // The translating phase may be over by the time the wait looks, so each phase is noted when it
    // is signalled.
    QObject::connect(fix.get(), &ListingFixModel::phaseChanged, [&] { phases.append(fix->phase()); });
    fix->load();
    ASSERT_TRUE(waitUntil([&] { return settled(*fix); }));
    EXPECT_TRUE(phases.contains(Phase::loading("Translating…")));
    EXPECT_EQ(fix->changes().size(), 2);

    // Throws while the read is being prepared, before there is anything to run. The model must
    // turn this into a failed phase with the text of the error instead of letting it escape from
    // load.
    environment.prepareRead = []() -> ListingFixModel::Read {
        throw ListingService::ListingError(ListingService::ListingError::Kind::noListingKey);
    };
    std::unique_ptr<ListingFixModel> failing(
        ListingFixModel::forInsight(trackedApp(), repeatedKeywordsFinding(), true, environment));
    failing->load();
    ASSERT_TRUE(waitUntil([&] { return settled(*failing); }));
    EXPECT_EQ(
        failing->phase(),
        Phase::failed(ListingService::ListingError::text(ListingService::ListingError::Kind::noListingKey)));
}

namespace {

// Stands in for the system translator. Both answers are queued on the event loop, so a callback
// never runs inside the call that asked for it, and Qt drops it if the context object is destroyed
// first.
class FakeTranslator : public Translator {
public:
    int availabilityAsked = 0;
    std::optional<QList<Response>> answer;
    QList<Request> sent;
    void availability(const QString&, const QString&, QObject* context,
                      std::function<void(Availability)> done) override {
        ++availabilityAsked;
        QMetaObject::invokeMethod(
            context, [done] { done(Availability::supported); }, Qt::QueuedConnection);
    }
    void translate(const QList<Request>& requests, const QString&, const QString&, QObject* context,
                   std::function<void(std::optional<QList<Response>>)> done) override {
        sent = requests;
        // Copied at the time of the call, so a test can change the answer for the next session
        // without touching one still queued.
        const auto reply = answer;
        QMetaObject::invokeMethod(
            context, [done, reply] { done(reply); }, Qt::QueuedConnection);
    }
};

}  // namespace

// Covers the cache of translations into English: what counts as untranslated, how answers are
// matched to their texts, and that each session reports its end exactly once.
TEST(ListingFixTranslations, TranslatesWaitingTexts) {
    ListingFixTranslations translations("en");
    FakeTranslator translator;
    // Texts made of white space alone have no translation and are not offered for one.
    EXPECT_EQ(translations.translation({" ", "\n"}, "de-DE"), std::nullopt);
    EXPECT_TRUE(translations.untranslated({" "}, "de-DE").isEmpty());
    // Long enough for its language to be detected. It is already in the target language, so it
    // needs no translation even though its locale says German.
    const QString english = "This sentence is clearly written in the English language for everyone.";
    EXPECT_TRUE(translations.untranslated({english}, "de-DE").isEmpty());
    EXPECT_EQ(translations.translation({english}, "de-DE"), std::nullopt);

    translations.pending["c1"] = {"Kurz", "Zwei", "Drei"};
    // Responses name their request by its index: "0" is Kurz and "1" is Zwei. "7" matches no
    // request and is ignored, and Drei, index 2, gets no answer.
    translator.answer = QList<Translator::Response>{{"0", "Short"}, {"1", "Two"}, {"7", "ignored"}};
    int finished = 0;
    const auto count = [&finished] { ++finished; };
    translations.translate("c1", "de-DE", translator, count);
    ASSERT_TRUE(waitUntil([&] { return finished == 1; }));
    EXPECT_EQ(translator.sent.size(), 3);
    EXPECT_EQ(translations.translated().size(), 2);
    // One missing part withholds the whole translation. With every part known, they are joined by
    // a line holding an ellipsis.
    EXPECT_EQ(translations.translation({"Kurz", "Zwei", "Drei"}, "de-DE"), std::nullopt);
    EXPECT_EQ(translations.translation({"Kurz", "Zwei"}, "de-DE"), "Short\n…\nTwo");
    // Kept under the bare language, "de" for de-DE. A session that delivered translations marks
    // the language as installed.
    EXPECT_EQ(translations.availability().value("de"), Translator::Availability::installed);
    EXPECT_EQ(translations.untranslated({"Kurz", "Drei"}, "de-DE"), QStringList{"Drei"});
    // Translations are stored per language, so Kurz is known for German but still open for Dutch.
    EXPECT_EQ(translations.untranslated({"Kurz"}, "nl-NL"), QStringList{"Kurz"});

    std::optional<Translator::Availability> status;
    translations.checkAvailability("fr-FR", translator, [&](Translator::Availability s) { status = s; });
    ASSERT_TRUE(waitUntil([&] { return status.has_value(); }));
    // Emptied so that the second wait can only end through the second callback. The translator is
    // asked once in all: the repeat for fr-FR is answered from the stored status.
    status.reset();
    translations.checkAvailability("fr-FR", translator, [&](Translator::Availability s) { status = s; });
    ASSERT_TRUE(waitUntil([&] { return status.has_value(); }));
    EXPECT_EQ(translator.availabilityAsked, 1);

    // A failed session and one with nothing to translate still say they are over.
    translator.answer.reset();
    translations.pending["c2"] = {"Vier"};
    translations.translate("c2", "fr-FR", translator, count);
    ASSERT_TRUE(waitUntil([&] { return finished == 2; }));
    // A session without an answer must not mark the language as installed or store a text.
    EXPECT_NE(translations.availability().value("fr"), Translator::Availability::installed);
    EXPECT_FALSE(translations.translated().contains({"fr", "Vier"}));
    translations.pending["c3"] = {" "};
    translations.translate("c3", "fr-FR", translator, count);
    // With only a blank text there is nothing to send, yet the callback still comes later and not
    // from within translate.
    EXPECT_EQ(finished, 2);
    ASSERT_TRUE(waitUntil([&] { return finished == 3; }));
}

// A single short word gives no language instead of a guess. A bare code matches its regional or
// script forms, but two different scripts of Chinese do not match each other. Parts that the
// language implies are dropped, so de-Latn-DE becomes de.
TEST(LanguageDetection, DetectsAndCompares) {
    EXPECT_EQ(
        LanguageDetection::detectLanguage("Dies ist ein ganz normaler deutscher Satz über das Wetter heute."),
        "de");
    EXPECT_EQ(LanguageDetection::detectLanguage("Kurz"), std::nullopt);
    EXPECT_TRUE(LanguageDetection::isSameLanguage("en", "en-GB"));
    EXPECT_TRUE(LanguageDetection::isSameLanguage("zh", "zh-Hans"));
    EXPECT_FALSE(LanguageDetection::isSameLanguage("zh-Hans", "zh-Hant"));
    EXPECT_EQ(LanguageDetection::minimalIdentifier("de-Latn-DE"), "de");
}

namespace {

QJsonObject standInListing() {
    const auto localization = [](const QString& id, const QString& locale, const QJsonObject& texts) {
        QJsonObject object = texts;
        object["id"] = id;
        object["locale"] = locale;
        return object;
    };
    return QJsonObject{
        {"appID", "111"},
        {"name", "Snapshot"},
        {"primaryLocale", "en-US"},
        {"appInfos",
         QJsonArray{QJsonObject{
             {"id", "ai1"},
             {"state", "READY_FOR_DISTRIBUTION"},
             {"localizations", QJsonArray{localization("ail-en", "en-US", {{"name", "Snapshot"}})}}}}},
        {"versions",
         QJsonArray{QJsonObject{
             {"id", "v2"},
             {"versionString", "2.0"},
             {"state", "PREPARE_FOR_SUBMISSION"},
             {"platform", "IOS"},
             {"localizations", QJsonArray{localization("vl-en", "en-US",
                                                       {{"keywords", "photo, photos ,Photo editor"},
                                                        {"description", "Edit photos."}})}}}}}};
}

}  // namespace

// Runs both reading and saving through the real client against a server that keeps state, so the
// stored keywords show whether a save took effect.
TEST_F(ListingFixSaveTest, StandInListingIsReadAndChangedByTheSave) {
    StandInListing standIn(standInListing());
    standIn.serve(server);
    standIn.fault(server, "PATCH", "/v1/appStoreVersionLocalizations/vl-en", FakeASCServer::error(429), 5);
    // The source can be empty because prepareRead is replaced just below.
    auto environment = ::environment({}, recorder);
    environment.prepareRead = [this] {
        return [this](const qsw::CancelToken& cancel) {
            return makeClient(ASCServerInterface::Purpose::listing)
                ->listingSource("111", "Snapshot", {}, {}, cancel);
        };
    };
    environment.prepareSave = [this] {
        return [this](const QList<ListingFix::Change>& changes, const qsw::CancelToken& cancel) {
            return makeClient(ASCServerInterface::Purpose::listing)->applyListingChanges(changes, cancel);
        };
    };
    std::unique_ptr<ListingFixModel> fix(
        ListingFixModel::forInsight(trackedApp(), repeatedKeywordsFinding(), true, environment));
    QList<Phase> phases;
    QObject::connect(fix.get(), &ListingFixModel::phaseChanged, [&] { phases.append(fix->phase()); });
    fix->load();
    ASSERT_TRUE(waitUntil([&] { return settled(*fix); }));
    ASSERT_EQ(fix->phase(), Phase::ready());
    ASSERT_EQ(fix->changes().size(), 1);
    EXPECT_EQ(fix->changes().first().after, "photo,editor");
    EXPECT_EQ(fix->goLiveNote(),
              "Changes will go into version 2.0, which you’re preparing in App Store Connect.");

    applyAndWait(*fix);
    EXPECT_EQ(fix->phase(), Phase::ready());
    EXPECT_EQ(fix->changes().first().after, "photo,editor");
    EXPECT_FALSE(fix->saveFailures().isEmpty());
    // A refused save must leave the stored keywords untouched, and not only be reported as failed.
    EXPECT_EQ(standIn.listing()["versions"]
                  .toArray()[0]
                  .toObject()["localizations"]
                  .toArray()[0]
                  .toObject()["keywords"],
              "photo, photos ,Photo editor");

    applyAndWait(*fix);
    EXPECT_EQ(fix->phase().kind, Phase::Kind::applied);
    // Five refused attempts and the one that went through.
    EXPECT_EQ(patches().size(), 6);
    EXPECT_EQ(standIn.listing()["versions"]
                  .toArray()[0]
                  .toObject()["localizations"]
                  .toArray()[0]
                  .toObject()["keywords"],
              "photo,editor");
}
