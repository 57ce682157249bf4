// The listing checks: which listings each one reports, the texts of its cards in every form
// (singular and plural, the five-line limit, platform names), and the rewording of a stored card
// whose findings narrowed.
#include <gtest/gtest.h>

#include "Services/Insights/DescriptionLengthDetector.h"
#include "Services/Insights/FieldLengthDetector.h"
#include "Services/Insights/KeywordSpacingDetector.h"
#include "Services/Insights/ListingInsightRefresh.h"
#include "Services/Insights/RepeatedListingKeywordsDetector.h"
#include "Services/Insights/SubtitleRepeatsTitleDetector.h"
#include "Services/Insights/UntranslatedTextDetector.h"
#include "Services/Insights/WastedKeywordsDetector.h"
#include "support/ListingBuilders.h"

using namespace orv;
using namespace orvtest;

namespace {

using Measurement = ListingCheck::Measurement;
using MField = Measurement::Field;
using Conflict = ListingCheck::Conflict;

// This is the same calendar day as the literal "2025-03-10" in inputFor, and the length test
// checks both a card's day and its createdAt, so the two values have to change together.
const QDateTime kNow(QDate(2025, 3, 10), QTime(12, 0), Qt::UTC);
// Order and count matter. The list texts show five rows and count the rest, so mid(0, 6) gives
// exactly "1 more" and all seven give "2 more". "ko" comes last so that it can be appended after
// mid(0, 6) without a duplicate, and mid(1) leaves six locales without en-US.
const QStringList kLocales{"en-US", "de-DE", "fr-FR", "it-IT", "es-ES", "ja", "ko"};

// Everything not set here keeps its default, so no texts and no versions count as reviewed. Tests
// of the skip rules fill in those fields afterwards.
InsightReviewInput inputFor(const ListingSnapshot& listing) {
    InsightReviewInput input;
    input.appID = listing.appID;
    input.today = "2025-03-10";
    input.now = kNow;
    input.listing = listing;
    return input;
}

// One live iOS version whose localisations carry these keywords and descriptions.
ListingSnapshot versionTexts(const QList<ListingLocalization>& localizations, const char* platform = "IOS") {
    return ListingBuilder().version("v", "2.0", QString::fromLatin1(platform), localizations).snapshot;
}

// A null platform becomes nullopt, as in the subtitle measurements, which belong to no platform.
// An empty string stays an engaged optional holding "", which is a different value in comparisons.
// The explicit std::optional<QString> gives both branches of the conditional a common type.
Measurement m(const char* platform, const char* locale, MField field, qint64 value) {
    return Measurement{platform ? std::optional<QString>(platform) : std::nullopt, locale, field, value};
}

// Cards keep their order here, so comparing the result with a list checks the number, the kinds
// and the sequence of cards at once.
QStringList kinds(const QList<Insight>& insights) {
    QStringList out;
    for (const Insight& i : insights) out.append(i.rawKind);
    return out;
}

// Both detectors run over the same texts, so each case also shows that the other check stays
// quiet. The description cases use keyword fields of 90 or 95 characters, which are long enough to
// raise no keyword card.
TEST(ListingLengthChecks, WhichListingsAreReported) {
    const DescriptionLengthDetector description;
    const FieldLengthDetector keywords(FieldLengthDetector::Field::keywords);
    struct Case {
        const char* name;
        QList<ListingLocalization> localizations;
        QStringList kinds;
    };
    // The limits are exclusive: 299 characters are short and 300 are not, 89 keywords characters
    // leave room and 90 do not. Length is taken untrimmed, so 297 letters plus 3 spaces make 300.
    // Blank text is a separate case: a blank description raises no card, while blank, empty and
    // absent keywords all count as missing and share one card.
    const Case cases[] = {
        {"299 characters", {texts("en-US", QString(95, 'k'), QString(299, 'd'))}, {"descriptionShort"}},
        {"300 characters", {texts("en-US", QString(95, 'k'), QString(300, 'd'))}, {}},
        {"blank description", {texts("en-US", QString(95, 'k'), " \n ")}, {}},
        {"short with trailing spaces counts them",
         {texts("en-US", QString(90, 'k'), QString(297, 'd') + "   ")},
         {}},
        {"keyword fields of 1 and 89",
         {texts("en-US", "k"), texts("de-DE", QString(89, 'k'))},
         {"keywordFieldHasRoom"}},
        {"keyword fields of 90 and 100",
         {texts("en-US", QString(90, 'k')), texts("de-DE", QString(100, 'k'))},
         {}},
        {"empty, blank and missing keywords",
         {texts("en-US", ""), texts("de-DE", " \t"), texts("fr-FR", std::nullopt)},
         {"keywordsMissing"}},
        {"room and missing: two cards, room first",
         {texts("de-DE", QString(40, 'k')), texts("fr-FR", "")},
         {"keywordFieldHasRoom", "keywordsMissing"}},
    };
    for (const Case& c : cases) {
        const InsightReviewInput input = inputFor(versionTexts(c.localizations));
        // The description cards are put in front of the keyword cards, so a case expecting both
        // would have to list them in that order.
        EXPECT_EQ(kinds(description.detect(input) + keywords.detect(input)), c.kinds) << c.name;
    }
    // An input on which no listing was set must give no cards rather than fail.
    EXPECT_TRUE(keywords.detect(InsightReviewInput()).isEmpty());

    const QList<Insight> cards = keywords.detect(inputFor(versionTexts({texts("de-DE", QString(40, 'k'))})));
    // This has to be an ASSERT, since the lines below index cards[0] and must not run on an empty
    // list.
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0].severity, Insight::Severity::opportunity);
    EXPECT_EQ(cards[0].title, "Your keyword field is short");
    EXPECT_EQ(cards[0].day, "2025-03-10");
    EXPECT_EQ(cards[0].createdAt, kNow);
    // The card stores the measured numbers next to its text. ListingInsightRefresh can later build
    // the text again from such measurements.
    EXPECT_EQ(cards[0].listingMeasurements,
              (QList<Measurement>{m("IOS", "de-DE", MField::keywordLength, 40)}));
}

// These call the static detail functions directly with hand-made measurements, so the wording is
// tested apart from the thresholds that decide whether a card appears.
TEST(ListingLengthChecks, Texts) {
    using K = Insight::Kind;
    const auto room = [](const char* platform, const char* locale, qint64 value) {
        return m(platform, locale, MField::keywordLength, value);
    };
    // A lone iOS finding becomes a sentence that leaves the platform out. The next check shows
    // that a lone Mac finding does name it.
    EXPECT_EQ(
        FieldLengthDetector::detail(K::keywordFieldHasRoom, {room("IOS", "de-DE", 40)}),
        "The German (Germany) keyword field uses 40 of its 100 characters. Fill the rest with search terms "
        "your listing doesn’t use yet.");
    EXPECT_EQ(
        FieldLengthDetector::detail(K::keywordFieldHasRoom, {room("MAC_OS", "de-DE", 40)}),
        "The German (Germany) keyword field on Mac uses 40 of its 100 characters. Fill the rest with search "
        "terms your listing doesn’t use yet.");
    // Two findings switch from a sentence to a list with one shared closing line. Both are on iOS,
    // so the rows carry no platform name.
    EXPECT_EQ(
        FieldLengthDetector::detail(K::keywordFieldHasRoom,
                                    {room("IOS", "de-DE", 40), room("IOS", "fr-FR", 12)}),
        "- German (Germany): 40 of 100 characters used.\n- French (France): 12 of 100 characters used.\n\n"
        "Fill the rest of each with search terms your listing doesn’t use yet.");
    // A locale without a known display name falls back to its raw code, and an empty platform adds
    // no words to the sentence.
    EXPECT_EQ(FieldLengthDetector::detail(K::keywordsMissing, {room("", "xq-ZZ", 0)}),
              "The xq-ZZ listing has no keywords. Add some so more searches can find the app.");
    // The same locale on two platforms would give two identical rows, so here the iOS row is
    // labelled as well, unlike in a list that is all iOS.
    EXPECT_EQ(
        FieldLengthDetector::detail(K::keywordsMissing,
                                    {room("IOS", "de-DE", 0), room("MAC_OS", "de-DE", 0)}),
        "These listings have no keywords:\n- German (Germany) on iPhone & iPad\n- German (Germany) on Mac\n\n"
        "Add some so more searches can find the app.");
    // With nothing measured the text is empty, without a heading or closing line left over.
    EXPECT_EQ(FieldLengthDetector::detail(K::keywordsMissing, {}), "");

    const auto description = [](const char* platform, const char* locale, qint64 value) {
        return m(platform, locale, MField::descriptionLength, value);
    };
    EXPECT_EQ(
        DescriptionLengthDetector::detail({description("IOS", "en-US", 120)}),
        "The English (United States) description is 120 characters long. Use it to explain what the app does "
        "and why it’s worth downloading.");
    // Mixed platforms label both rows here too, and the closing changes from "Use it" to "Use each
    // description".
    EXPECT_EQ(
        DescriptionLengthDetector::detail(
            {description("IOS", "en-US", 120), description("MAC_OS", "en-US", 80)}),
        "- English (United States) on iPhone & iPad: 120 characters.\n- English (United States) on Mac: 80 "
        "characters.\n\nUse each description to explain what the app does and why it’s worth downloading.");
    // Six findings are the smallest number that passes the five-row limit, which gives the
    // singular "1 more listing".
    QList<Measurement> six;
    for (const QString& locale : kLocales.mid(0, 6))
        six.append(Measurement{"IOS", locale, MField::descriptionLength, 9});
    EXPECT_TRUE(DescriptionLengthDetector::detail(six).endsWith(
        "\n- 1 more listing.\n\nUse each description to explain what the app does and why it’s worth "
        "downloading."));
    // The seventh finding turns the remainder into the plural "2 more listings".
    six.append(Measurement{"IOS", "ko", MField::descriptionLength, 9});
    EXPECT_TRUE(DescriptionLengthDetector::detail(six).contains("\n- 2 more listings.\n\n"));
}

// Two faults are told apart by whether the field has a comma. With one, the spaces touching commas
// are counted; without one, the gaps between words are counted as missing separators.
TEST(KeywordSpacingCheck, SpacesBesideOrInsteadOfCommas) {
    const KeywordSpacingDetector detector;
    struct Case {
        const char* keywords;
        QList<Measurement> reported;
    };
    // In "photo , editor ,filters" a space stands before and after the first comma and before the
    // second, which makes 3. In "photo   editor  filters" the value is 2 because runs of spaces
    // count once each, although there are five spaces. Spaces around a single word and a tab after
    // a comma are not reported.
    const Case cases[] = {
        {"photo,editor", {}},
        {"photo, editor", {m("IOS", "en-US", MField::spacesBesideCommas, 1)}},
        {"photo , editor ,filters", {m("IOS", "en-US", MField::spacesBesideCommas, 3)}},
        {"photo editor,filters", {}},  // a space inside a keyword touches no comma
        {"photo editor", {m("IOS", "en-US", MField::spacesInsteadOfCommas, 1)}},
        {"photo   editor  filters", {m("IOS", "en-US", MField::spacesInsteadOfCommas, 2)}},
        {"  photo  ", {}},
        {"photo,\teditor", {}},
    };
    for (const Case& c : cases) {
        const QList<Insight> found = detector.detect(inputFor(versionTexts({texts("en-US", c.keywords)})));
        // The empty case is mapped to an empty list first, because found[0] and the optional
        // behind it may only be read when there is a card.
        EXPECT_EQ(found.isEmpty() ? QList<Measurement>() : *found[0].listingMeasurements, c.reported)
            << c.keywords;
    }
    // The count drives two words, "space" and the pronoun: 1 gives "Removing it frees", and 3
    // below gives "Removing them free" in its plural form.
    EXPECT_EQ(
        KeywordSpacingDetector::detail({m("IOS", "en-US", MField::spacesBesideCommas, 1)}),
        "The English (United States) keyword field has 1 space next to commas. Removing it frees space for "
        "more keywords.");
    EXPECT_EQ(KeywordSpacingDetector::detail({m("IOS", "en-US", MField::spacesBesideCommas, 3)}),
              "The English (United States) keyword field has 3 spaces next to commas. Removing them frees "
              "space for "
              "more keywords.");
    // The measured value 2 does not appear in this text, since the advice is the same for any
    // number of gaps.
    EXPECT_EQ(
        KeywordSpacingDetector::detail({m("TV_OS", "de-DE", MField::spacesInsteadOfCommas, 2)}),
        "The German (Germany) keyword field on Apple TV separates its words with spaces. Use commas instead, "
        "with no spaces around them.");
    // Two listings of the two kinds, in measurement order.
    const QList<Insight> both = detector.detect(
        inputFor(versionTexts({texts("en-US", "photo, editor"), texts("de-DE", "foto bild")})));
    // Both kinds of spacing fault end up in one card, unlike short and missing keywords, which get
    // a card each.
    ASSERT_EQ(both.size(), 1);
    // Each row names its own fault, so the closing advice is worded to suit both kinds.
    EXPECT_EQ(both[0].detail,
              "- English (United States): 1 space next to commas.\n- German (Germany): spaces instead of "
              "commas.\n\n"
              "Separate keywords with commas alone. Every space counts against the 100 characters.");
    EXPECT_EQ(both[0].title, "Your keywords include extra spaces");
}

// The same detector class as for keywords, set to the other field. Here the limit lies at 20
// characters: 19 is reported and 20 is not.
TEST(SubtitleLengthCheck, ShortAndMissingSubtitles) {
    const FieldLengthDetector detector(FieldLengthDetector::Field::subtitle);
    // A missing subtitle is only reported where the entry has some text: fr-FR has a title and is
    // reported, es-ES has neither and is passed over. The it-IT entry shows that a trailing space
    // counts towards the length, as it does for descriptions.
    const ListingSnapshot listing =
        ListingBuilder()
            .appInfo("en-US", "Photo Lab", QString(19, 's'))
            .appInfo("de-DE", "Fotolabor", QString(20, 's'))
            .appInfo("fr-FR", "Labo", std::nullopt)
            .appInfo("it-IT", std::nullopt, QString(19, 's') + " ")  // 20 with the space
            .appInfo("es-ES", std::nullopt, std::nullopt)            // not looked at
            .snapshot;
    const QList<Insight> found = detector.detect(inputFor(listing));
    // Comparing the kinds with an ASSERT also guarantees the two cards that the following lines
    // index. The card for short subtitles comes before the one for missing subtitles.
    ASSERT_EQ(kinds(found), (QStringList{"subtitleHasRoom", "subtitleMissing"}));
    // The value is 19 and the platform is nullopt, because titles and subtitles are added with
    // appInfo and not with a version.
    EXPECT_EQ(found[0].listingMeasurements,
              (QList<Measurement>{m(nullptr, "en-US", MField::subtitleLength, 19)}));
    // A missing text is recorded with length 0, so the locale still has a measurement from which
    // the card text can be built.
    EXPECT_EQ(found[1].listingMeasurements,
              (QList<Measurement>{m(nullptr, "fr-FR", MField::subtitleLength, 0)}));
    EXPECT_EQ(found[1].title, "Your listing is missing a subtitle");
    // A missing field ranks as a problem, whereas a short keyword field in the first test is an
    // opportunity.
    EXPECT_EQ(found[1].severity, Insight::Severity::problem);

    using K = Insight::Kind;
    EXPECT_EQ(
        FieldLengthDetector::detail(K::subtitleHasRoom, {m(nullptr, "en-US", MField::subtitleLength, 12)}),
        "The English (United States) subtitle uses 12 of its 30 characters. Use the rest for a benefit or "
        "search term the title doesn’t cover.");
    // Unlike the keyword list, whose closing says "the rest of each", the subtitle list ends with
    // the same closing sentence as the single text.
    EXPECT_EQ(
        FieldLengthDetector::detail(K::subtitleHasRoom, {m(nullptr, "en-US", MField::subtitleLength, 12),
                                                         m(nullptr, "de-DE", MField::subtitleLength, 9)}),
        "- English (United States): 12 of 30 characters used.\n- German (Germany): 9 of 30 characters "
        "used.\n\n"
        "Use the rest for a benefit or search term the title doesn’t cover.");
    EXPECT_EQ(
        FieldLengthDetector::detail(K::subtitleMissing, {m(nullptr, "en-US", MField::subtitleLength, 0)}),
        "The English (United States) listing has no subtitle. Add a short line about what the app does. Its "
        "words count in App Store search too.");
    // All seven locales give five rows and "2 more listings". The platform is nullopt throughout,
    // so no row carries a platform name.
    QList<Measurement> seven;
    for (const QString& locale : kLocales)
        seven.append(Measurement{std::nullopt, locale, MField::subtitleLength, 0});
    const QString detail = FieldLengthDetector::detail(K::subtitleMissing, seven);
    EXPECT_TRUE(detail.startsWith("These listings have no subtitle:\n- English (United States)\n"));
    EXPECT_TRUE(
        detail.endsWith("\n- 2 more listings.\n\nAdd a short line about what the app does. Its words count "
                        "in App Store search too."));
}

// Words are compared in a reduced form that ignores case and a plural "s", which is how "Photo" in
// a title matches "photos" in a subtitle.
TEST(SubtitleRepeatsTitleCheck, RepeatedTitleWords) {
    const SubtitleRepeatsTitleDetector detector;
    const ListingSnapshot listing =
        ListingBuilder()
            .appInfo("en-US", "Photo Lab Pro", "Edit photos fast")
            .appInfo("de-DE", "Foto Lab de", "Fotos de")               // "de": too short
            .appInfo("fr-FR", "Your Photo Studio", "Your best photo")  // "Your": stop word
            .snapshot;
    QList<Insight> found = detector.detect(inputFor(listing));
    ASSERT_EQ(found.size(), 1);
    // The subject holds the reduced words, each once and sorted. The findings arrive as Photo,
    // Foto, Photo and become "foto,photo", so the same set of words gives the same subject
    // whatever the locale order.
    EXPECT_EQ(found[0].subject, "foto,photo");
    EXPECT_EQ(found[0].title, "Your subtitle overlaps with the title");
    // Conflicts keep one entry per locale, in the title's own spelling, so "Photo" appears for
    // both en-US and fr-FR even though the subject merges them.
    EXPECT_EQ(found[0].listingConflicts,
              (QList<Conflict>{{"en-US", "Photo", Conflict::Fields::titleSubtitle, std::nullopt},
                               {"de-DE", "Foto", Conflict::Fields::titleSubtitle, std::nullopt},
                               {"fr-FR", "Photo", Conflict::Fields::titleSubtitle, std::nullopt}}));
    // The fingerprint joins the reduced title and subtitle with a bar. "photos" is stored as
    // "photo", so switching between the two forms does not count as a changed text.
    EXPECT_EQ(SubtitleRepeatsTitleDetector::textFingerprint(listing.appInfo[0]),
              "photo lab pro|edit photo fast");
    EXPECT_EQ(SubtitleRepeatsTitleDetector::detail({{"en-US", {"Photo"}}}),
              "The English (United States) subtitle repeats “Photo” from the title. Use that space for a "
              "benefit or "
              "search term the title doesn’t cover.");

    // A localisation whose words have not changed since the last review is left alone.
    InsightReviewInput reviewed = inputFor(listing);
    // Recording the current texts as reviewed makes every fingerprint match, so the detector has
    // nothing left to look at.
    reviewed.reviewedAppInfoTexts = SubtitleRepeatsTitleDetector::reviewedTexts(listing);
    EXPECT_TRUE(detector.detect(reviewed).isEmpty());
    // The keys are lower-case locales, so this replaces the en-US entry. Its stored text now lacks
    // "fast" and differs from the current one, while de-DE and fr-FR still match. The subject is
    // therefore "photo" alone, without "foto".
    reviewed.reviewedAppInfoTexts["en-us"] = "photo lab pro|edit photo";
    // value(0) yields a default Insight when the list is empty, so a missing card shows up as a
    // failed comparison and not as an out-of-range access.
    EXPECT_EQ(detector.detect(reviewed).value(0).subject, "photo");

    // Here the remainder is counted in locales, not in words, and the verb changes with it: "1
    // more locale repeats a word", "2 more locales repeat a word".
    QList<SubtitleRepeatsTitleDetector::LocaleFinding> six;
    for (const QString& locale : kLocales.mid(0, 6)) six.append({locale, {"Photo"}});
    EXPECT_TRUE(SubtitleRepeatsTitleDetector::detail(six).endsWith(
        "\n- 1 more locale repeats a word from the title.\n\nUse that space for a benefit or search term the "
        "title "
        "doesn’t cover."));
    // This locale falls behind the five-row limit, so its six words do not affect the remainder,
    // which rises by one.
    six.append({"ko", {"a", "b", "c", "d", "e", "f"}});
    EXPECT_TRUE(SubtitleRepeatsTitleDetector::detail(six).contains(
        "\n- 2 more locales repeat a word from the title."));
    // Of six words the first four are quoted and the others counted, giving "2 more". This limit
    // applies within a row, separately from the limit on rows.
    EXPECT_EQ(
        SubtitleRepeatsTitleDetector::detail({{"ko", {"a", "b", "c", "d", "e", "f"}}, {"en-US", {"Photo"}}}),
        "- Korean: the subtitle repeats “a”, “b”, “c”, “d” and 2 more from the title.\n"
        "- English (United States): the subtitle repeats “Photo” from the title.\n\n"
        "Use that space for a benefit or search term the title doesn’t cover.");
}

TEST(UntranslatedTextCheck, TitlesAndSubtitlesLeftInThePrimaryLanguage) {
    using F = UntranslatedTextDetector::Field;
    using Finding = UntranslatedTextDetector::LocaleFinding;
    // en-US has no subtitle, so the one from en-GB serves as the source for comparison. Titles
    // share the app's name on purpose, so only the part after a separator such as ":" or "–" is
    // compared. es-ES has no separator and is therefore not reported.
    const ListingSnapshot listing = ListingBuilder()
                                        .appInfo("en-US", "Lumen: Photo Editor", std::nullopt)
                                        .appInfo("en-GB", "Lumen", "Edit your photos")
                                        .appInfo("de-DE", "Lumen – Fotoeditor", "edit your photos ")
                                        .appInfo("it-IT", "Lumen – photo editor", "Modifica le foto")
                                        .appInfo("fr-FR", "Lumen: Photo Editor", "Retouche")
                                        .appInfo("es-ES", "Lumen Photo Editor", "Edita")  // no separator
                                        .snapshot;
    // The match ignores case and outer spaces: "edit your photos " equals "Edit your photos". The
    // finding quotes the German entry's own spelling, trimmed, and names en-GB as the source.
    EXPECT_EQ(UntranslatedTextDetector::findings(listing, F::subtitle),
              (QList<Finding>{{"de-DE", "edit your photos", "en-GB"}}));
    // "Lumen – photo editor" and "Lumen: Photo Editor" both reduce to the part after the separator
    // and match en-US despite the different separators and case. de-DE has "Fotoeditor" there and
    // is left out.
    EXPECT_EQ(UntranslatedTextDetector::findings(listing, F::title),
              (QList<Finding>{{"it-IT", "photo editor", "en-US"}, {"fr-FR", "Photo Editor", "en-US"}}));

    // One language: pt-BR is never looked at when pt-PT is the primary locale.
    const ListingSnapshot portuguese =
        ListingBuilder("1", "pt-PT").appInfo("pt-PT", "A", "Editor").appInfo("pt-BR", "A", "Editor").snapshot;
    EXPECT_TRUE(UntranslatedTextDetector::findings(portuguese, F::subtitle).isEmpty());

    const UntranslatedTextDetector subtitles(F::subtitle);
    const QList<Insight> found = subtitles.detect(inputFor(listing));
    ASSERT_EQ(found.size(), 1);
    // The field given to the constructor selects the kind of card, so titles and subtitles need
    // one detector each.
    EXPECT_EQ(found[0].rawKind, "subtitleUntranslated");
    EXPECT_EQ(found[0].title, "Your subtitle isn’t translated");
    // The last member carries the source locale. The repeated-word conflicts leave it as nullopt,
    // since they compare texts within one locale.
    EXPECT_EQ(
        found[0].listingConflicts,
        (QList<Conflict>{{"de-DE", "edit your photos", Conflict::Fields::untranslatedSubtitle, "en-GB"}}));

    // The locale is named with its region where the listing is meant, but by language alone in
    // "searching in German".
    EXPECT_EQ(
        UntranslatedTextDetector::detail({{"de-DE", "photo editor", "en-US"}}, F::subtitle),
        "The German (Germany) subtitle, “photo editor”, is the same as the English (United States) one. "
        "Translate it with your next update so people searching in German can find the app.");
    EXPECT_EQ(UntranslatedTextDetector::detail({{"it-IT", "photo editor", "en-US"}}, F::title),
              "The Italian (Italy) title uses “photo editor”, the same as the English (United States) one. "
              "Keep your "
              "app’s name, but translate the rest with your next update so people searching in Italian can "
              "find the "
              "app.");
    // mid(1) drops en-US because it is the source here. Six locales remain, one more than the rows
    // shown.
    QList<Finding> six;
    for (const QString& locale : kLocales.mid(1)) six.append({locale, "Editor", "en-US"});
    const QString detail = UntranslatedTextDetector::detail(six, F::title);
    EXPECT_TRUE(detail.startsWith("- German (Germany): “Editor”, the same as English (United States).\n"));
    EXPECT_TRUE(
        detail.endsWith("\n- 1 more language.\n\nKeep your app’s name, but translate the rest of each title "
                        "with your next update so people searching in those languages can find the app."));
}

TEST(RepeatedKeywordsCheck, RepeatsPerVersionAndLocale) {
    const RepeatedListingKeywordsDetector detector;
    // Three versions cover three paths: "ios" has texts to check, "mac" has nullopt for texts that
    // were not read, and "old" is in a replaced state, so its obvious repeat "x,x" must not be
    // reported.
    const ListingSnapshot listing =
        ListingBuilder()
            .appInfo("en-US", "Photo Lab", "Edit and share")
            .version("ios", "2.0", "IOS",
                     QList<ListingLocalization>{texts("en-US", "photo editor,Photos,share")})
            .version("mac", "1.4", "MAC_OS", std::nullopt)
            .version("old", "1.9", "IOS", QList<ListingLocalization>{texts("en-US", "x,x")},
                     "REPLACED_WITH_NEW_VERSION")
            .snapshot;
    const QList<Insight> found = detector.detect(inputFor(listing));
    ASSERT_EQ(found.size(), 1);
    // The subject is made of platform name and version number, which ties the card to one version.
    EXPECT_EQ(found[0].subject, "iPhone & iPad 2.0");
    // "photo editor" and "Photos" share the word "photo", which makes the first repeat. The same
    // word is also in the title "Photo Lab", and "share" is in the subtitle. "editor" does not
    // match "Edit".
    EXPECT_EQ(
        found[0].detail,
        "The English (United States) listing has these keyword repeats:\n- “photo” is used more than once.\n"
        "- “photo” is already in the title.\n- “share” is already in the subtitle.\n\n"
        "Replace them with words your listing doesn’t use yet.");
    // A word gets one conflict for each place it repeats, so "photo" appears twice with different
    // fields.
    EXPECT_EQ(found[0].listingConflicts,
              (QList<Conflict>{{"en-US", "photo", Conflict::Fields::keywords, std::nullopt},
                               {"en-US", "photo", Conflict::Fields::keywordsTitle, std::nullopt},
                               {"en-US", "share", Conflict::Fields::keywordsSubtitle, std::nullopt}}));

    // A reviewed version is not looked at again; the unread Mac texts are what a review must fetch.
    InsightReviewInput again = inputFor(listing);
    again.reviewedListingVersionIDs = {"ios"};
    EXPECT_TRUE(detector.detect(again).isEmpty());
    // The first value turns on the age of the listing: 604800 seconds are seven days, and one
    // second less is still fresh. The second lists the versions whose texts are unread, which is
    // why "ios" is absent below even when nothing is marked as reviewed.
    EXPECT_EQ(
        RepeatedListingKeywordsDetector::textFetchNeeds(listing, {"ios"}, listing.fetchedAt.addSecs(604799)),
        std::make_pair(false, QStringList{"mac"}));
    EXPECT_EQ(RepeatedListingKeywordsDetector::textFetchNeeds(listing, {}, listing.fetchedAt.addSecs(604800)),
              std::make_pair(true, QStringList{"mac"}));
    // Without a listing the first value is true and there are no version IDs to name yet.
    EXPECT_EQ(RepeatedListingKeywordsDetector::textFetchNeeds(std::nullopt, {}, kNow),
              std::make_pair(true, QStringList{}));

    using Finding = RepeatedListingKeywordsDetector::LocaleFinding;
    // After the locale come three word lists: repeats within the keywords, words also in the
    // title, and words also in the subtitle.
    EXPECT_EQ(RepeatedListingKeywordsDetector::detail({Finding{"en-US", {"photo"}, {}, {}}}),
              "In the English (United States) listing, the keyword “photo” is used more than once. Replace "
              "it with a "
              "word your listing doesn’t use yet.");
    // "lab" is in both the title and subtitle lists and is merged into one line. A locale with
    // several lines gets a nested list, while one with a single line stays on its own row.
    EXPECT_EQ(RepeatedListingKeywordsDetector::detail(
                  {Finding{"en-US", {}, {"lab", "pro"}, {"lab"}}, Finding{"de-DE", {"foto"}, {}, {}}}),
              "- English (United States):\n  - “lab” is already in the title and subtitle.\n  - “pro” is "
              "already in "
              "the title.\n- German (Germany): “foto” is used more than once.\n\n"
              "Replace them with words your listing doesn’t use yet.");
    QList<Finding> six;
    for (const QString& locale : kLocales.mid(0, 6)) six.append(Finding{locale, {"a"}, {}, {}});
    EXPECT_TRUE(
        RepeatedListingKeywordsDetector::detail(six).contains("\n- 1 more locale repeats keywords.\n\n"));
}

TEST(WastedKeywordsCheck, WordsThatDoNotHelpSearch) {
    const WastedKeywordsDetector detector;
    // The Mac version is added first and spells its locale "EN-us", yet the result reads "en-US"
    // with "MacOS" in the iOS spelling. Findings are merged per locale regardless of case, with
    // the iOS version taken first, so "apps" and "macOS" are not repeated. "class" and "bus" show
    // that a final "s" alone does not make a word wasteful.
    const ListingSnapshot listing =
        ListingBuilder()
            .version("mac", "1.0", "MAC_OS",
                     QList<ListingLocalization>{texts("EN-us", "macOS,apps,class,bus")})
            .version("ios", "2.0", "IOS",
                     QList<ListingLocalization>{texts("en-US", "photo,apps,editor,the,MacOS"),
                                                texts("de-DE", "iPadOS, ios")})
            .snapshot;
    EXPECT_EQ(WastedKeywordsDetector::findings(listing),
              (QList<WastedKeywordsDetector::LocaleFinding>{{"en-US", {"apps", "the", "MacOS"}},
                                                            {"de-DE", {"iPadOS", "ios"}}}));
    const QList<Insight> found = detector.detect(inputFor(listing));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].title, "Your keywords include words that don’t help");
    // There is one conflict per word and locale: three for en-US and two for de-DE.
    EXPECT_EQ(found[0].listingConflicts->size(), 5);

    // Four words are quoted in full; from the fifth on, the rest is counted. Five languages are listed;
    // from the sixth on, the rest is counted.
    const QString one = "The English (United States) keyword field includes ";
    const QString closing = "\n\nThese take up room that words describing the app could use.";
    // Gives the first count locales the same two words, so the cases below differ only in the
    // number of rows.
    const auto languages = [](qsizetype count) {
        QList<WastedKeywordsDetector::LocaleFinding> findings;
        for (const QString& locale : kLocales.mid(0, count)) findings.append({locale, {"the", "a"}});
        return findings;
    };
    const QString fiveLines =
        "- English (United States): “the” and “a”.\n- German (Germany): “the” and “a”.\n"
        "- French (France): “the” and “a”.\n- Italian (Italy): “the” and “a”.\n"
        "- Spanish (Spain): “the” and “a”.";
    const struct {
        const char* name;
        QList<WastedKeywordsDetector::LocaleFinding> findings;
        QString detail;
    } details[] = {
        {"one word",
         {{"en-US", {"the"}}},
         one + "“the”. It takes up room that a word describing the app could use."},
        {"two words",
         {{"en-US", {"apps", "the"}}},
         one + "“apps” and “the”. They take up room that words describing the app could use."},
        {"four words",
         {{"en-US", {"the", "a", "an", "of"}}},
         one + "“the”, “a”, “an” and “of”. They take up room that words describing the app could use."},
        {"five words",
         {{"en-US", {"the", "a", "an", "of", "to"}}},
         one +
             "“the”, “a”, “an”, “of” and 1 more. They take up room that words describing the app could use."},
        {"five languages", languages(5), fiveLines + closing},
        {"six languages", languages(6), fiveLines + "\n- 1 more language." + closing},
        {"seven languages", languages(7), fiveLines + "\n- 2 more languages." + closing},
    };
    for (const auto& c : details) EXPECT_EQ(WastedKeywordsDetector::detail(c.findings), c.detail) << c.name;
    // The word limit also holds inside the rows of a list, where five words again become four and
    // "1 more".
    QList<WastedKeywordsDetector::LocaleFinding> two;
    for (const QString& locale : kLocales.mid(0, 2)) two.append({locale, {"the", "a", "an", "of", "to"}});
    EXPECT_TRUE(WastedKeywordsDetector::detail(two).startsWith(
        "- English (United States): “the”, “a”, “an”, “of” and 1 more.\n"));
}

TEST(ListingInsightRefresh, NarrowedCardsDescribeWhatRemains) {
    // The card is built by hand with an outdated detail, so the checks can tell a rebuilt text
    // from one that was merely kept.
    Insight untranslated;
    untranslated.rawKind = "titleUntranslated";
    untranslated.title = "Your title isn’t translated";
    untranslated.detail = "old";
    const QList<Conflict> remaining{{"fr-FR", "Photo Editor", Conflict::Fields::untranslatedTitle, "en-US"}};
    const Insight narrowed = ListingInsightRefresh::withListingConflicts(untranslated, remaining);
    // The expected text comes from the detector itself, so this checks that a refreshed card reads
    // like a new one and does not depend on the exact wording.
    EXPECT_EQ(narrowed.detail, UntranslatedTextDetector::detail({{"fr-FR", "Photo Editor", "en-US"}},
                                                                UntranslatedTextDetector::Field::title));
    EXPECT_EQ(narrowed.title, untranslated.title);
    EXPECT_EQ(narrowed.listingConflicts, remaining);

    Insight repeats;
    repeats.rawKind = "subtitleRepeatsTitle";
    repeats.subject = "lab,photo";
    // The conflicts arrive as Photo, then Lab, but the subject stays "lab,photo" because it is
    // built again from the reduced, sorted words. The rows of the text keep the order of the
    // conflicts.
    const Insight fewer = ListingInsightRefresh::withListingConflicts(
        repeats, {{"en-US", "Photo", Conflict::Fields::titleSubtitle, {}},
                  {"en-us", "Lab", Conflict::Fields::titleSubtitle, {}}});
    EXPECT_EQ(fewer.subject, "lab,photo");
    // Locales that differ in case are two groups.
    EXPECT_TRUE(
        fewer.detail.startsWith("- English (United States): the subtitle repeats “Photo” from the title.\n"
                                "- English (United States): the subtitle repeats “Lab” from the title."));
    // With only one conflict left the subject shrinks too, so it does not go on naming "lab".
    EXPECT_EQ(ListingInsightRefresh::withListingConflicts(
                  repeats, {{"en-US", "Photo", Conflict::Fields::titleSubtitle, {}}})
                  .subject,
              "photo");

    Insight room;
    room.rawKind = "keywordFieldHasRoom";
    // Length cards are rebuilt from measurements instead of conflicts. Only the start is compared,
    // since the full sentence is checked in the Texts test.
    const Insight one =
        ListingInsightRefresh::withListingMeasurements(room, {m("IOS", "de-DE", MField::keywordLength, 40)});
    EXPECT_TRUE(one.detail.startsWith("The German (Germany) keyword field uses 40"));

    // A kind with no findings of its own keeps its texts.
    Insight other;
    // This kind belongs to none of the listing checks. Its text must survive both functions, even
    // when conflicts are passed in or the measurements are empty.
    other.rawKind = "downloadsDropped";
    other.detail = "kept";
    EXPECT_EQ(ListingInsightRefresh::withListingConflicts(other, remaining).detail, "kept");
    EXPECT_EQ(ListingInsightRefresh::withListingMeasurements(other, {}).detail, "kept");
}

}  // namespace
