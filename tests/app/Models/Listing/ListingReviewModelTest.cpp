/*
 * Checks the review of a listing: findings from fixed rules, findings from an AI assistant, and
 * the user's choice to ignore some of them. The environment's ask function stores each callback in
 * place of answering, so the test decides when and how the assistant replies. Ignored keys go
 * through load and save functions backed by a map, keyed by app id. The second test covers the
 * helpers beneath: stable ignore keys, the reduced snapshot that is reviewed, and the notice that
 * a listing was saved.
 */
#include <gtest/gtest.h>

#include "Services/Insights/ListingFindings.h"
#include "app/Models/Listing/ListingReviewModel.h"
#include "app/Models/Listing/ListingSaves.h"
#include "support/ListingBuilders.h"
#include "support/TestSupport.h"

using namespace orv;
using namespace orvtest;
using State = ListingReviewModel::AIState;

namespace {

// The keywords overlap on purpose (photo, photos, Photo editor) and the description holds the
// misspelling "teh", which the scripted AI reply below points at.
ListingSnapshot snapshot() {
    return ListingBuilder("111", "en-US", QDateTime::currentDateTimeUtc())
        .appInfo("en-US", "Snapshot Photo", "Photo editing")
        .version(
            "v2", "2.0", "IOS",
            QList{texts("en-US", "photo, photos ,Photo editor", "Edit your photos with teh best tools.")},
            "PREPARE_FOR_SUBMISSION")
        .snapshot;
}

}  // namespace

TEST(ListingReviewModel, RulesThenAIBatchesAndIgnores) {
    // Holds the prompts and callbacks not yet answered. Taking one out and calling it plays the
    // assistant's reply.
    QList<std::pair<QString, ListingReviewModel::AIDone>> asks;
    QMap<QString, QSet<QString>> stored;
    ListingReviewModel::Environment environment;
    environment.ask = [&](const QString& prompt, QObject*, ListingReviewModel::AIDone done) {
        asks.append({prompt, std::move(done)});
    };
    environment.loadIgnored = [&](const QString& appID) { return stored.value(appID); };
    environment.saveIgnored = [&](const QSet<QString>& keys, const QString& appID) { stored[appID] = keys; };
    ListingReviewModel model(environment);
    TrackedApp app;
    app.id = "111";
    app.name = "Snapshot";
    const ListingSnapshot listing = snapshot();
    model.review(app, listing, listing.versions.first(), "2.0");
    EXPECT_EQ(model.versionID(), "v2");
    // The rule findings are there as soon as review returns, while the AI part is still running
    // and waits for its callback.
    EXPECT_FALSE(model.ruleFindings().isEmpty());
    EXPECT_EQ(model.aiState().kind, State::Kind::running);
    // This small listing fits in a single request; the assertion also guards the takeFirst that
    // follows, which needs a non-empty list.
    ASSERT_EQ(asks.size(), 1);
    // The reply is JSON text. Its context, "with teh best", is a piece of the description in the
    // snapshot, and the one typo becomes one finding.
    asks.takeFirst().second(AIOneShot::Outcome{
        QString(R"({"items":[{"id":"d1","typos":[{"word":"teh","fix":"the","context":"with teh best"}]}]})"),
        {},
        {}});
    EXPECT_EQ(model.aiState().kind, State::Kind::done);
    ASSERT_EQ(model.aiFindings().size(), 1);
    EXPECT_EQ(model.aiFindings().first().rawKind, "descriptionTypos");

    const Insight typos = model.aiFindings().first();
    model.setShowsIgnored(true);
    // Ignoring writes the finding's key to the store at once, under the app's id.
    model.setIgnored(true, typos);
    EXPECT_TRUE(stored["111"].contains(ListingFindings::ignoreKey(typos)));
    EXPECT_TRUE(model.showsIgnored());
    // Taking back the last ignored finding also turns the display of ignored ones off, since none
    // are left to show.
    model.setIgnored(false, typos);
    EXPECT_FALSE(model.showsIgnored());
    EXPECT_TRUE(stored["111"].isEmpty());

    // Reviewing the same listing again asks the assistant again; the earlier result does not stand
    // in for a new answer.
    model.review(app, listing, listing.versions.first(), "2.0");
    // An outcome with no text but an error: "not logged in" is turned into advice on signing in,
    // not shown as it stands.
    asks.takeFirst().second(AIOneShot::Outcome{{}, QString("not logged in"), {}});
    EXPECT_EQ(model.aiState(),
              (State{State::Kind::failed,
                     "Your AI assistant is signed out. Sign in from the chat panel and try again."}));
    model.review(app, listing, listing.versions.first(), "2.0");
    // The callback is kept past the reset to play an answer that comes too late. It must not move
    // the model out of idle, or an abandoned review would show up as a failure.
    auto stale = asks.takeFirst().second;
    model.reset();
    stale(std::nullopt);
    EXPECT_EQ(model.aiState().kind, State::Kind::idle);
    EXPECT_FALSE(model.versionID().has_value());
}

TEST(ListingFindings, IgnoreKeysAndReviewSnapshot) {
    ListingSnapshot listing = snapshot();
    // An empty list differs from no value here: there is pending app info, but without entries.
    // The reviewed snapshot must still carry the one app info entry of the listing.
    listing.pendingAppInfo = QList<ListingLocalization>{};
    const auto reviewed = ListingFindings::reviewSnapshot(listing, "v2");
    ASSERT_TRUE(reviewed.has_value());
    // The builder gave this version the state PREPARE_FOR_SUBMISSION; the review snapshot presents
    // it as distributed.
    EXPECT_EQ(reviewed->versions.first().state, "READY_FOR_DISTRIBUTION");
    EXPECT_EQ(reviewed->appInfo.size(), 1);
    EXPECT_FALSE(ListingFindings::reviewSnapshot(listing, "nope").has_value());

    Insight insight;
    insight.rawKind = "repeatedListingKeywords";
    insight.listingConflicts = QList<ListingCheck::Conflict>{
        {"en-US", "photo", ListingCheck::Conflict::Fields::keywords, std::nullopt},
        {"de-DE", "foto", ListingCheck::Conflict::Fields::keywords, std::nullopt}};
    const QString key = ListingFindings::ignoreKey(insight);
    EXPECT_TRUE(key.startsWith("repeatedListingKeywords|"));
    // The key is the kind, a bar and 16 more characters, so its length does not grow with the
    // number of conflicts.
    EXPECT_EQ(key.size(), QString("repeatedListingKeywords|").size() + 16);
    // The key must not depend on the order of the conflicts. Otherwise an ignored finding would
    // come back when the same conflicts are found in another order.
    std::swap((*insight.listingConflicts)[0], (*insight.listingConflicts)[1]);
    EXPECT_EQ(ListingFindings::ignoreKey(insight), key);
    // A kind that is not recognised shares the prefix "unknown" and does not put its raw name into
    // the key.
    insight.rawKind = "somethingElse";
    EXPECT_TRUE(ListingFindings::ignoreKey(insight).startsWith("unknown|"));

    ListingSaves saves;
    QStringList posted;
    QObject::connect(&saves, &ListingSaves::listingWasSaved,
                     [&](const QString& appID) { posted.append(appID); });
    const QDateTime at = QDateTime::currentDateTimeUtc();
    // Both effects are checked right after the call without running the event loop: the time is
    // stored and the signal has been delivered.
    saves.post("111", at);
    EXPECT_EQ(saves.savedAt("111"), at);
    EXPECT_EQ(posted, QStringList{"111"});
}
