/*
 * Checks the planning functions directly, without a model or server. Requests are merged and
 * compared with the source by plan, which sorts them into changes, texts still to be written,
 * targets already fixed and targets left out; complete then adds the written texts and puts the
 * changes in display order. The edits behind those changes are tested separately through apply, on
 * plain strings.
 */
#include <gtest/gtest.h>

#include "Model/Listing/ListingAICheck.h"
#include "app/Models/Listing/ListingFixFixture.h"
#include "app/Models/Listing/ListingFixPlanning.h"

using namespace orv;
using namespace orvtest;
using Field = ListingFix::Field;
using Edit = ListingFix::Edit;

namespace {

// For edits that need no writing. If apply returns nothing, value() throws and the test fails.
QString applied(const Edit& edit, const QString& text) {
    return ListingFixPlanning::apply(edit, text).value();
}

ListingAICheck::Typo typo(const QString& word, const QString& fix, std::optional<QString> context = {}) {
    return {word, fix, std::move(context)};
}

}  // namespace

TEST(ListingFixPlanning, KeywordEdits) {
    struct Case {
        const char* name;
        Edit edit;
        QString before;
        QString after;
    };
    // Words match without regard to case, accents or a plural s, so "photo" removes "Photos". The
    // s stays on short words and after another s: removing "bus" keeps "bu", and removing "glass"
    // keeps "glas". Spaces turn into separators only when the text has no commas.
    const QList<Case> cases{
        {"repeats keep the first form", Edit::removeRepeats({"photo"}), "photo, photos ,Photo editor",
         "photo,editor"},
        {"absent word still tidies", Edit::removeWords({"zzz"}), "a, b", "a,b"},
        {"plural removed", Edit::removeWords({"photo"}), "Photos,editor", "editor"},
        {"short words keep their s", Edit::removeWords({"bus"}), "bu,bus", "bu"},
        {"double s keeps its s", Edit::removeWords({"glass"}), "glas,glass", "glas"},
        {"diacritics fold", Edit::removeWords({"Cafe"}), "café,tea", "tea"},
        {"spaces become commas", Edit::tidyKeywordSpaces(), "a b c", "a,b,c"},
        {"commas kept, empties gone", Edit::tidyKeywordSpaces(), "a , b,,c ", "a,b,c"},
        {"spaces only", Edit::tidyKeywordSpaces(), "   ", ""},
        {"all runs in order", Edit::all({Edit::removeWords({"b"}), Edit::tidyKeywordSpaces()}), "a b, c",
         "a,c"},
    };
    for (const Case& c : cases) EXPECT_EQ(applied(c.edit, c.before), c.after) << c.name;
    // One part that still needs writing leaves the whole combined edit without a result.
    EXPECT_EQ(ListingFixPlanning::apply(Edit::all({Edit::tidyKeywordSpaces(), Edit::write({})}), "a"),
              std::nullopt);
    EXPECT_EQ(ListingFixPlanning::keywordTerms(" a ,\n,b\t"), (QStringList{"a", "b"}));
}

TEST(ListingFixPlanning, CorrectionsAreWholeWordAndLiteral) {
    // Without a context, a word that occurs twice is ambiguous and both places stay as they are. A
    // word inside a longer one, as in "tehran", is no match.
    EXPECT_EQ(applied(Edit::correct({typo("teh", "the")}), "teh cat saw teh dog"), "teh cat saw teh dog");
    EXPECT_EQ(applied(Edit::correct({typo("teh", "the")}), "teh cat"), "the cat");
    EXPECT_EQ(applied(Edit::correct({typo("teh", "the")}), "tehran"), "tehran");
    // A context limits the correction to the places where it occurs, and all of these are
    // corrected. The first "teh" lies outside it and stays.
    EXPECT_EQ(applied(Edit::correct({typo("teh", "the", QString("saw teh dog"))}),
                      "teh cat saw teh dog, saw teh dog"),
              "teh cat saw the dog, saw the dog");
    // Neither side is read as a pattern: "$1" and "\1" are inserted as they stand, and the dot in
    // "a.b" does not match the x of "axb".
    EXPECT_EQ(applied(Edit::correct({typo("cost", "$1 \\1")}), "the cost"), "the $1 \\1");
    EXPECT_EQ(applied(Edit::correct({typo("a.b", "ab")}), "a.b axb"), "ab axb");
    EXPECT_EQ(applied(Edit::correct({typo("", "x")}), "text"), "text");
    EXPECT_EQ(applied(Edit::correct({}), "text"), "text");
}

// The Mac version is live and closed for editing. Promotional text can still be saved there and
// goes live at once, while keywords get no resource id and can only be copied.
TEST(ListingFixPlanning, PlanSortsSavesAndSetsAside) {
    ListingFix::Source source = listingSource();
    source.versions["MAC_OS"].editable = false;
    source.versions["MAC_OS"].isLive = true;
    const QList<ListingFix::Request> requests{
        request(Field::keywords, "de-DE", QString("IOS"), Edit::replace("neu")),
        request(Field::promotionalText, "en-US", QString("MAC_OS"), Edit::replace("Live now")),
        request(Field::keywords, "en-US", QString("MAC_OS"), Edit::replace("copy,only")),
        request(Field::name, "en-US", std::nullopt, Edit::replace("Snapshot Photo Pro")),
        request(Field::name, "de-DE", std::nullopt, Edit::replace("Snapshot Foto ")),
        request(Field::subtitle, "fr-FR", std::nullopt, Edit::write(ListingFix::Writing::fill())),
        request(Field::keywords, "en-US", QString("TV_OS"), Edit::replace("x")),
        request(Field::description, "en-US", QString("IOS"), Edit::write(ListingFix::Writing::expand())),
    };
    const auto plan = ListingFixPlanning::plan(requests, source);
    EXPECT_EQ(plan.alreadyFixed, (QList<ListingFix::Target>{{Field::name, "en-US", std::nullopt}}));
    // The source has neither a French localisation nor a tvOS version, so these two targets have
    // nowhere to go.
    EXPECT_EQ(plan.leftOut, (QList<ListingFix::Target>{{Field::subtitle, "fr-FR", std::nullopt},
                                                       {Field::keywords, "en-US", QString("TV_OS")}}));
    ASSERT_EQ(plan.writing.size(), 1);
    ASSERT_EQ(plan.changes.size(), 4);
    // The plan still has the order of the requests, so index 1 is the promotional text and index 2
    // the Mac keywords. Sorting shows only in the result of complete.
    EXPECT_EQ(plan.changes[1].resourceID, "loc-en-MAC_OS");
    EXPECT_TRUE(plan.changes[1].goesLiveNow);
    EXPECT_EQ(plan.changes[2].resourceID, std::nullopt);

    // The second entry was never asked for by the plan, so complete must not turn it into a
    // change.
    QHash<ListingFix::Target, QString> written{{plan.writing[0].target, "Edit photos in seconds."},
                                               {{Field::keywords, "en-US", QString("IOS")}, "ignored"}};
    const auto done = ListingFixPlanning::complete(plan, written, source);
    EXPECT_TRUE(done.writing.isEmpty());
    QStringList ids;
    for (const auto& change : done.changes) ids.append(change.id());
    EXPECT_EQ(ids, (QStringList{"name||de-de", "keywords|MAC_OS|en-us", "keywords|IOS|de-de",
                                "promotionalText|MAC_OS|en-us", "description|IOS|en-us"}));
    // The trailing space is kept: planning does not trim a replacement.
    EXPECT_EQ(done.changes[0].after, "Snapshot Foto ");
    EXPECT_EQ(done.changes[4].before, "Edit photos.");
}

// Requests for the same attribute merge and the last one wins. Locales are compared without case,
// an empty platform equals none, and a name belongs to the app, so its platform is ignored: "A"
// and "B" meet in one change.
TEST(ListingFixPlanning, RequestsForOneAttributeMergeBeforePlanning) {
    const auto plan = ListingFixPlanning::plan(
        {request(Field::keywords, "de-DE", QString(""), Edit::replace("eins")),
         request(Field::keywords, "de-de", std::nullopt, Edit::replace("zwei")),
         request(Field::name, QString::fromUtf8("en-US"), std::nullopt, Edit::replace("A")),
         request(Field::name, "EN-us", QString("IOS"), Edit::replace("B"))},
        [] {
            auto source = listingSource();
            // Gives the empty platform a version to be found under, since the keywords would
            // otherwise have no target.
            source.versions.insert("", source.versions["IOS"]);
            return source;
        }());
    ASSERT_EQ(plan.changes.size(), 2);
    EXPECT_EQ(plan.changes[0].after, "zwei");
    EXPECT_EQ(plan.changes[1].after, "B");
}

// The same word in two encodings, é as one code point and as e with a combining accent. They
// compare as equal, so no change is made for a difference nobody can see.
TEST(ListingFixPlanning, NFCTextsAreAlreadyFixed) {
    auto source = listingSource();
    source.appInfo->localizations[0].name = QString::fromUtf8("Caf\xC3\xA9");
    const auto plan = ListingFixPlanning::plan(
        {request(Field::name, "en-US", std::nullopt, Edit::replace(QString::fromUtf8("Cafe\xCC\x81")))},
        source);
    EXPECT_TRUE(plan.changes.isEmpty());
    EXPECT_EQ(plan.alreadyFixed.size(), 1);
}

TEST(ListingFixPlanning, LineBreaks) {
    // A carriage return followed by a line feed counts as one break, so it gives one space and not
    // two.
    EXPECT_EQ(ListingFixPlanning::singleLine("a\r\nb\rc\nd"), "a b c d");
    EXPECT_EQ(ListingFixPlanning::unixLineBreaks("a\r\nb\rc"), "a\nb\nc");
}
