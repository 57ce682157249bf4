/*
 * Covers the path from edit requests to written text: requests are grouped into items, items are
 * packed into batches by weight, a prompt is built from them, and the JSON answer is read back per
 * target. Item IDs tie the two ends together, since the answer names only an ID and the item
 * supplies the targets. Further tests cover the requests made from a hand-edited draft, the
 * release notes of earlier versions, and the prompt and answer for writing a single field.
 */
#include <gtest/gtest.h>

#include "app/Models/Listing/ListingEdit.h"
#include "app/Models/Listing/ListingFieldWriting.h"
#include "app/Models/Listing/ListingFixFixture.h"
#include "app/Models/Listing/ListingFixWriting.h"

using namespace orv;
using namespace orvtest;
using Field = ListingFix::Field;
using Edit = ListingFix::Edit;
using Writing = ListingFix::Writing;

namespace {

// Splitting the prompt lets a test look for whole lines, so a match inside a longer line does not
// count.
QStringList promptLines(const QString& prompt) {
    return prompt.split(u'\n');
}

}  // namespace

TEST(ListingFixWriting, ItemsMergeAcrossPlatformsAndBatchByWeight) {
    auto source = listingSource();
    const Edit translate = Edit::write(Writing::translation("en-US", "Edit photos."));
    // Both platforms hold the same German description and ask for the same edit, so one item
    // serves two targets and the text is written once.
    auto items =
        ListingFixWriting::items({request(Field::description, "de-DE", QString("IOS"), translate),
                                  request(Field::description, "de-DE", QString("MAC_OS"), translate)},
                                 source);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].id, "w1");
    EXPECT_EQ(items[0].targets.size(), 2);
    // Entry 1 is the German text. Once the Mac description differs, the same two requests no
    // longer share a current text and stay two items.
    source.versions["MAC_OS"].localizations[1].description = "Anders.";
    items = ListingFixWriting::items({request(Field::description, "de-DE", QString("IOS"), translate),
                                      request(Field::description, "de-DE", QString("MAC_OS"), translate)},
                                     source);
    EXPECT_EQ(items.size(), 2);

    const Edit expand = Edit::write(Writing::expand());
    // The items are built by hand with one ID and no targets, since this part of the test looks
    // only at how they are packed.
    QList<ListingFixWriting::Item> heavy;
    for (int i = 0; i < 3; ++i)
        heavy.append({"w", request(Field::description, "en-US", QString("IOS"), expand), "", {}});
    heavy.append({"w", request(Field::name, "en-US", std::nullopt, expand), "", {}});
    const auto batches = ListingFixWriting::batches(heavy);
    // Three description expansions fit in one batch, and the name that follows them opens the
    // second. Items keep their order.
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches[0].size(), 3);
    // The text to translate counts toward the weight: with 7000 characters it cannot share a batch
    // with even one expansion, although three expansions fit together.
    const Edit big = Edit::write(Writing::translation("en-US", QString(7000, u'x')));
    EXPECT_EQ(
        ListingFixWriting::batches({heavy[0], {"w", request(Field::description, "de-DE", {}, big), "", {}}})
            .size(),
        2);
    // A translation of an empty text still weighs 1, not 0.
    EXPECT_EQ(ListingFixWriting::weight(
                  {"w",
                   request(Field::description, "de-DE", {}, Edit::write(Writing::translation("en-US", ""))),
                   "",
                   {}}),
              1);
}

TEST(ListingFixWriting, InstructionsAndPrompt) {
    const auto source = listingSource();
    // Builds an item without going through items(), so that current can be set freely. Left out,
    // it stands for a field with no text yet.
    const auto item = [&](Field field, const QString& locale, const Writing& writing,
                          const QString& current = {}) {
        return ListingFixWriting::Item{
            "w1", request(field, locale, std::nullopt, Edit::write(writing)), current, {}};
    };
    // Seven words are given, but only the first five are quoted and the rest are counted: 7 - 5 =
    // 2 more.
    EXPECT_EQ(
        ListingFixWriting::instruction(
            item(Field::subtitle, "de-DE", Writing::avoidTitleWords({"a", "b", "c", "d", "e", "f", "g"})),
            source),
        "Rewrite the subtitle so it no longer repeats “a”, “b”, “c”, “d”, “e” and 2 more from the title. "
        "Spend "
        "its characters on different words people search for.");
    // The same fill request reads differently by current text: with none it asks for a new
    // subtitle, and with "x" it asks to improve the one there.
    EXPECT_EQ(ListingFixWriting::instruction(item(Field::subtitle, "de-DE", Writing::fill()), source),
              "Write a subtitle that says what the app does for its users.");
    EXPECT_EQ(ListingFixWriting::instruction(item(Field::subtitle, "de-DE", Writing::fill(), "x"), source),
              "Make better use of the 30 characters with words people search for, keeping what works.");
    // This edit names only the locale to translate from, so the original text is looked up in the
    // source. A translation edit, as used below, brings its text along.
    EXPECT_EQ(
        ListingFixWriting::instruction(item(Field::subtitle, "de-DE", Writing::translate("en-US")), source),
        "The current text is still in English (United States). Translate it naturally for this language "
        "rather "
        "than word for word. The English (United States) original is “Photo editor pro”.");

    // The source text holds a bare ">>>" line on purpose. It has to reach the prompt as "> > >",
    // so that it cannot be taken for a marker.
    const auto items = ListingFixWriting::items(
        {request(Field::name, "de-DE", std::nullopt, Edit::write(Writing::translation("en-US", "A\n>>>\nB"))),
         request(Field::keywords, "de-DE", QString("IOS"), Edit::write(Writing::fill()))},
        source);
    const QStringList lines = promptLines(ListingFixWriting::prompt(items, source));
    EXPECT_TRUE(lines[0].startsWith("You are helping an app's developer update parts"));
    EXPECT_EQ(lines[1], ListingAICheck::setupNotice());
    EXPECT_TRUE(lines.contains("[w1] TITLE, German (Germany) (de-DE), at most 30 characters."));
    EXPECT_TRUE(lines.contains("> > >"));
    EXPECT_TRUE(lines.contains("[w2] KEYWORDS, German (Germany) (de-DE), at most 100 characters."));
    EXPECT_EQ(lines.count("Its title, for context: “Snapshot Foto”"), 1);  // w2 only
    // Both items get the subtitle as context because neither writes it. The title is left out for
    // w1, which is writing the title itself.
    EXPECT_EQ(lines.count("Its subtitle, for context: “Fotos bearbeiten”"), 2);
    EXPECT_TRUE(lines.contains("WHAT THE APP DOES (from its description)"));
    EXPECT_TRUE(lines.contains("Edit photos."));
}

TEST(ListingFixWriting, AppSummaryFallsBack) {
    auto source = listingSource();
    // The loop variable is a reference, so the descriptions are blanked in source itself. With the
    // en-US text empty on all platforms, the summary comes from the German one.
    for (auto& record : source.versions) record.localizations[0].description = "";
    EXPECT_EQ(ListingFixWriting::appSummary(source), "Fotos bearbeiten.");
    for (auto& record : source.versions) record.localizations[1].description.reset();
    EXPECT_EQ(ListingFixWriting::appSummary(source), std::nullopt);
    // With no description left, the prompt drops the whole section, heading included.
    EXPECT_FALSE(ListingFixWriting::prompt({}, source).contains("WHAT THE APP DOES"));
}

TEST(ListingFixWriting, AnswersAreReadPerTarget) {
    const auto source = listingSource();
    // IDs follow the order of the requests, so the keywords are w1, the subtitle w2 and the
    // description w3. The answer below relies on that.
    const auto items = ListingFixWriting::items(
        {request(Field::keywords, "de-DE", QString("IOS"), Edit::write(Writing::fill())),
         request(Field::subtitle, "de-DE", std::nullopt, Edit::write(Writing::fill())),
         request(Field::description, "de-DE", QString("IOS"), Edit::write(Writing::expand()))},
        source);
    // Only one of the four entries survives. The first w1 wins over its repeat, w2 has 31
    // characters where a subtitle may have 30, and w3 has no text. The words around the JSON are
    // ignored.
    const auto texts = ListingFixWriting::parse(
        "Sure! {\"items\":[{\"id\":\"w1\",\"text\":\" a , b,, c \"},{\"id\":\"w1\",\"text\":\"second\"},"
        "{\"id\":\"w2\",\"text\":\"" +
            QString(31, u'x') + "\"},{\"id\":\"w3\"}]} done",
        items);
    ASSERT_TRUE(texts.has_value());
    EXPECT_EQ(texts->size(), 1);
    EXPECT_EQ(texts->value({Field::keywords, "de-DE", QString("IOS")}), "a,b,c");
    // An answer without an "items" list, or one that is cut off, gives nothing at all rather than
    // an empty result.
    EXPECT_EQ(ListingFixWriting::parse("{\"w1\":\"x\"}", items), std::nullopt);
    EXPECT_EQ(ListingFixWriting::parse("{\"items\":[{\"id\":\"w1\",", items), std::nullopt);
}

TEST(ListingEdit, DraftRequests) {
    const auto source = listingSource();
    // A draft of two en-US texts for IOS, where the last list names the fields to translate into
    // the other languages.
    ListingEdit edit{
        "en-US", "IOS", {{Field::name, "Snapshot Photo Pro"}, {Field::keywords, "new"}}, {Field::name}};
    const auto requests = edit.requests(source);
    ASSERT_EQ(requests.size(), 2);
    // The drafted name brings a German translation but no replace for en-US, while the keywords
    // bring only a replace.
    EXPECT_EQ(requests[0], request(Field::name, "de-DE", std::nullopt,
                                   Edit::write(Writing::translation("en-US", "Snapshot Photo Pro"))));
    EXPECT_EQ(requests[1], request(Field::keywords, "en-US", QString("IOS"), Edit::replace("new")));
    edit.texts[Field::name] = "  ";
    EXPECT_EQ(edit.requests(source).size(), 2);  // a replace, no translation of a blank draft
    // The draft's own language is left out whatever its letter case, so "DE-de" removes de-DE and
    // leaves en-US.
    EXPECT_EQ(ListingEdit::translationLocales(Field::keywords, "IOS", "DE-de", source), QStringList{"en-US"});
}

TEST(ListingEdit, PastReleaseNotes) {
    ListingSnapshot snapshot;
    snapshot.primaryLocale = "en-US";
    // Versions run from oldest to newest. v5 is not released, v4 has blank notes, v3 has very long
    // ones, and v1 has notes only in the primary language.
    for (int i = 1; i <= 5; ++i) {
        ListingVersion version;
        version.id = QString("v%1").arg(i);
        version.versionString = QString("1.%1").arg(i);
        version.platform = "IOS";
        version.state = i == 5 ? "PREPARE_FOR_SUBMISSION" : "READY_FOR_SALE";
        snapshot.versions.append(version);
        ListingLocalization en;
        en.locale = i == 1 ? "en-US" : "de-DE";
        en.whatsNew =
            i == 4 ? QString("  ") : QString(" note %1 ").arg(i) + (i == 3 ? QString(900, u'x') : QString());
        snapshot.texts.insert(version.id, ListingVersionText{QDateTime::currentDateTimeUtc(), {en}});
    }
    const QStringList notes = ListingEdit::pastReleaseNotes(snapshot, "IOS", "de-DE");
    // v3, v2 and v1 remain, newest first. The notes of v3 are 907 characters after trimming and
    // are cut to 800, and v1 falls back to its en-US notes.
    ASSERT_EQ(notes.size(), 3);
    EXPECT_EQ(notes[0].size(), 800);
    EXPECT_EQ(notes[1], "note 2");
    EXPECT_EQ(notes[2], "note 1");
}

TEST(ListingFieldWriting, PromptAndAnswers) {
    ListingFieldWriting::Context context;
    context.appName = "Snapshot";
    context.field = Field::promotionalText;
    context.locale = "de-DE";
    context.primaryLocale = "en-US";
    context.primaryText = "Now faster.";
    // The keywords hold only spaces, so they must not appear in the prompt as an empty block.
    context.otherFields = {{Field::name, "Snapshot Foto"}, {Field::keywords, "  "}};
    const QStringList lines = promptLines(ListingFieldWriting::prompt(context));
    EXPECT_TRUE(
        lines.contains("The app is “Snapshot”. Write its Promotional Text in German (Germany) (de-DE)."));
    EXPECT_TRUE(lines.contains("- Write in German (Germany), whatever language the notes are in."));
    EXPECT_TRUE(lines.contains("Title: <<<"));
    EXPECT_FALSE(lines.contains("Keywords: <<<"));
    EXPECT_TRUE(
        lines.contains("THE SAME FIELD IN THE PRIMARY LANGUAGE, ENGLISH (UNITED STATES) (adapt it naturally; "
                       "don’t translate word for word)"));
    EXPECT_TRUE(lines.contains("CURRENT PROMOTIONAL TEXT IN APP STORE CONNECT"));
    // The context sets no notes, so the prompt closes with this sentence in their place.
    EXPECT_EQ(lines.last(),
              "The developer left no notes. Write the best Promotional Text you can from the listing.");

    // The doubled backslashes leave JSON escapes in the string, so the parser sees a real carriage
    // return and line feed. A subtitle turns them into one space, a description into a single line
    // feed, and both are trimmed at the ends.
    const QString answer = "Here: {\"text\":\" Foo\\r\\nBar \"} ok";
    EXPECT_EQ(ListingFieldWriting::parseSuggestion(answer, Field::subtitle), "Foo Bar");
    EXPECT_EQ(ListingFieldWriting::parseSuggestion(answer, Field::description), "Foo\nBar");
    // Spaces beside commas and empty entries go, but the space inside "meal plan" stays.
    EXPECT_EQ(
        ListingFieldWriting::parseSuggestion("{\"text\":\"recipes , bake,,meal plan\"}", Field::keywords),
        "recipes,bake,meal plan");
    // Nothing is left once the empty entries are gone, which counts as no suggestion.
    EXPECT_EQ(ListingFieldWriting::parseSuggestion("{\"text\":\",,\"}", Field::keywords), std::nullopt);
    // A name of 31 characters is refused rather than cut to the limit of 30.
    EXPECT_EQ(ListingFieldWriting::parseSuggestion("{\"text\":\"" + QString(31, u'x') + "\"}", Field::name),
              std::nullopt);
    // The closing brace comes before the opening one, so there is no JSON object to take out.
    EXPECT_EQ(ListingFieldWriting::parseSuggestion("} {", Field::name), std::nullopt);
}
