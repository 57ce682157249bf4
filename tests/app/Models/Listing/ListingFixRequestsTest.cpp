/*
 * Checks how the findings stored on an insight turn into edit requests for single listing fields.
 * Conflicts, measurements and judgments each add edits, and edits that land on the same target are
 * merged into one request. When an insight stores no conflicts, they are worked out from the
 * listing instead. The merge rules are tested alone first, then through whole insights built on
 * the shared fixture listing.
 */
#include <gtest/gtest.h>

#include "app/Models/Listing/ListingFixFixture.h"
#include "app/Models/Listing/ListingFixRequests.h"
#include "support/InsightBuilders.h"

using namespace orv;
using namespace orvtest;
using Field = ListingFix::Field;
using Edit = ListingFix::Edit;
using Writing = ListingFix::Writing;
using Conflict = ListingCheck::Conflict;
using Measurement = ListingCheck::Measurement;

namespace {

// Hands back a plain Insight, so a test can set its stored findings field by field.
Insight card(const QString& kind) {
    return orvtest::InsightCard(kind);
}

Conflict conflict(const QString& locale, const QString& word, Conflict::Fields fields,
                  std::optional<QString> from = {}) {
    return {locale, word, fields, std::move(from)};
}

}  // namespace

TEST(ListingFixRequests, MergeTable) {
    // Each row merges a later edit into an existing one. The order matters, because joined word
    // lists and collected edits keep the existing part first.
    struct Case {
        const char* name;
        Edit existing;
        Edit later;
        Edit merged;
    };
    // Shared by both sides of the "avoid words join" row, where two writes of this kind add up
    // their words instead of one replacing the other.
    const Edit avoidPro = Edit::write(Writing::avoidTitleWords({"pro"}));
    const QList<Case> cases{
        {"words join", Edit::removeWords({"a"}), Edit::removeWords({"b"}), Edit::removeWords({"a", "b"})},
        {"repeats join", Edit::removeRepeats({"a"}), Edit::removeRepeats({"b"}),
         Edit::removeRepeats({"a", "b"})},
        {"avoid words join", avoidPro, Edit::write(Writing::avoidTitleWords({"photo"})),
         Edit::write(Writing::avoidTitleWords({"pro", "photo"}))},
        {"write stays", Edit::write(Writing::expand()), Edit::correct({}), Edit::write(Writing::expand())},
        {"write wins", Edit::tidyKeywordSpaces(), Edit::write(Writing::fill()), Edit::write(Writing::fill())},
        {"all grows", Edit::all({Edit::replace("x")}), Edit::tidyKeywordSpaces(),
         Edit::all({Edit::replace("x"), Edit::tidyKeywordSpaces()})},
        {"others collect", Edit::removeWords({"a"}), Edit::tidyKeywordSpaces(),
         Edit::all({Edit::removeWords({"a"}), Edit::tidyKeywordSpaces()})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListingFixRequests::merged(c.existing, c.later), c.merged) << c.name;
}

TEST(ListingFixRequests, StoredFindingsBecomeRequests) {
    const ListingFix::Source source = listingSource();
    Insight insight = card("subtitleRepeatsTitle");
    // The two en-US title words end up in one subtitle request. The untranslated German subtitle
    // asks for a translation from en-US.
    insight.listingConflicts = QList<Conflict>{
        conflict("en-US", "pro", Conflict::Fields::titleSubtitle),
        conflict("en-US", "photo", Conflict::Fields::titleSubtitle),
        conflict("de-DE", "Foto", Conflict::Fields::untranslatedSubtitle),
        conflict("en-US", "filters", Conflict::Fields::keywords),
        conflict("en-US", "zzz", Conflict::Fields::wastedKeyword),
    };
    // The short German subtitle adds no request of its own, since the translation already asked
    // for on that target stays. The spaces beside commas join the iPhone keyword edit that "zzz"
    // began.
    insight.listingMeasurements = QList<Measurement>{
        {std::nullopt, "de-DE", Measurement::Field::subtitleLength, 10},
        {QString("IOS"), "en-US", Measurement::Field::spacesBesideCommas, 2},
        {std::nullopt, "en-US", Measurement::Field::keywordLength, 20},
        {QString("IOS"), "en-US", Measurement::Field::descriptionLength, 20},
    };
    // This finding shares its target with the short iPhone description above, and a write that is
    // already there absorbs the correction.
    ListingAICheck::Finding typos;
    typos.field = ListingAICheck::Field::description;
    typos.locale = "en-US";
    typos.platforms = QStringList{"IOS"};
    typos.typos = QList<ListingAICheck::Typo>{{"teh", "the", std::nullopt}};
    // The title finding carries a ready suggestion, so it becomes a plain replace of the name,
    // with no platform.
    ListingAICheck::Finding title;
    title.field = ListingAICheck::Field::title;
    title.locale = "en-US";
    title.suggestion = "Snapshot: Photo Editor";
    insight.listingJudgments = QList<ListingAICheck::Finding>{typos, title};

    // Requests come in the order in which their targets first appear: conflicts, then
    // measurements, then judgments. That is why the Mac keywords, reached through "filters",
    // precede the iPhone keywords, reached through "zzz". The keyword length has no platform and
    // gets a target of its own with an empty platform string, apart from both.
    const QList<ListingFix::Request> expected{
        request(Field::subtitle, "en-US", std::nullopt,
                Edit::write(Writing::avoidTitleWords({"pro", "photo"}))),
        request(Field::subtitle, "de-DE", std::nullopt, Edit::write(Writing::translate("en-US"))),
        // A repeat only the Mac keywords hold; a wasted word no platform holds goes to both.
        request(Field::keywords, "en-US", QString("MAC_OS"),
                Edit::all({Edit::removeRepeats({"filters"}), Edit::removeWords({"zzz"})})),
        request(Field::keywords, "en-US", QString("IOS"),
                Edit::all({Edit::removeWords({"zzz"}), Edit::tidyKeywordSpaces()})),
        request(Field::keywords, "en-US", QString(""), Edit::write(Writing::fill())),
        request(Field::description, "en-US", QString("IOS"), Edit::write(Writing::expand())),
        request(Field::name, "en-US", std::nullopt, Edit::replace("Snapshot: Photo Editor")),
    };
    // The typos of the iPhone description merge into its expand request and are dropped.
    const auto requests = ListingFixRequests::requests(insight, source);
    // Stops the test on a size mismatch, because the loop below indexes both lists with the same
    // counter.
    ASSERT_EQ(requests.size(), expected.size());
    for (qsizetype i = 0; i < requests.size(); ++i) EXPECT_EQ(requests[i], expected[i]) << i;
}

TEST(ListingFixRequests, ConflictsRebuiltFromTheListing) {
    const ListingFix::Source source = listingSource();
    // This card stores no conflicts, so they have to be found by reading the listing.
    Insight repeated = card("repeatedListingKeywords");
    const auto conflicts = ListingFixRequests::conflicts(repeated, source);
    ASSERT_FALSE(conflicts.isEmpty());
    EXPECT_EQ(conflicts.first(), conflict("en-US", "photo", Conflict::Fields::keywords));
    const auto requests = ListingFixRequests::requests(repeated, source);
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests.first().target, (ListingFix::Target{Field::keywords, "en-US", QString("IOS")}));

    // An empty stored list is not the same as an unset one: it means there are no conflicts, and
    // nothing is rebuilt from the listing.
    repeated.listingConflicts = QList<Conflict>{};
    EXPECT_TRUE(ListingFixRequests::requests(repeated, source).isEmpty());
    EXPECT_TRUE(ListingFixRequests::conflicts(card("descriptionShort"), source).isEmpty());

    Insight subtitle = card("subtitleRepeatsTitle");
    // With nothing stored, the subject names the repeated word, and exactly one conflict comes
    // back for it.
    subtitle.subject = "pro";
    const auto titleConflicts = ListingFixRequests::conflicts(subtitle, source);
    ASSERT_EQ(titleConflicts.size(), 1);
    // Lowered before comparing, so the check holds whichever letter case the word is returned in.
    EXPECT_EQ(titleConflicts.first().word.toLower(), "pro");
}

TEST(ListingFixRequests, KeywordTargets) {
    const ListingFix::Source source = listingSource();
    // Only the Mac keywords hold "frame", so only they are targeted. A word that no platform holds
    // goes to both, and a source with no versions gives no target.
    EXPECT_EQ(ListingFixRequests::keywordTargets("en-US", "frame", source),
              (QList<ListingFix::Target>{{Field::keywords, "en-US", QString("MAC_OS")}}));
    EXPECT_EQ(ListingFixRequests::keywordTargets("en-US", "nothing", source).size(), 2);
    EXPECT_TRUE(ListingFixRequests::keywordTargets("en-US", "x", ListingFix::Source{}).isEmpty());
}
