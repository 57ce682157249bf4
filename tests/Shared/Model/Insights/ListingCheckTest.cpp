/*
 * Pins down how app store listings are checked: texts are split into words, measured and compared,
 * and the results become keys, JSON, message lines and decisions about pending fixes. Keys tie the
 * steps together: measurements of the live texts and drafts of the unreleased ones meet under the
 * same string, which is how a waiting fix is looked up. Most tests are tables of input and
 * expected output, with the row's name or input printed on failure. Snapshots come from a chained
 * builder, and QString literals with non-ASCII text go through fromUtf8.
 */
#include <gtest/gtest.h>

#include "Model/Insights/Insight.h"
#include "Model/Insights/ListingCheck.h"
#include "Model/Insights/ListingText.h"
#include "support/ListingBuilders.h"
#include "support/RecordTestSupport.h"

using namespace orv;
using namespace orvtest;

namespace {

using Conflict = ListingCheck::Conflict;
using Measurement = ListingCheck::Measurement;
using Field = Measurement::Field;
using Draft = ListingCheck::Draft;

// The rows fix the plural rule: one final s goes from words longer than three letters, so "Apps"
// becomes "app" and even "News" becomes "new", while "Bus" and "Gas" are too short and "Kiss" and
// "Class" keep their double s. Case and accents are folded too, and ß becomes ss.
TEST(ListingCheck, NormalisedWordsAndKeys) {
    const std::pair<const char*, const char*> words[] = {
        {"Photos", "photo"}, {"photo", "photo"},    {"Apps", "app"},     {"News", "new"},    {"Bus", "bus"},
        {"Gas", "gas"},      {"iOS", "ios"},        {"Kiss", "kiss"},    {"Class", "class"}, {"Café", "cafe"},
        {"Crème", "creme"},  {"Straße", "strasse"}, {"ÉCOLES", "ecole"},
    };
    for (const auto& [word, normalised] : words)
        EXPECT_EQ(ListingCheck::normalizedWord(QString::fromUtf8(word)), QString::fromUtf8(normalised))
            << word;
    // A decomposed accent folds like a composed one.
    EXPECT_EQ(ListingCheck::normalizedWord(QString::fromUtf8("Cafe\u0301s")), "cafe");

    // A conflict's key is the lowercased locale, the fields and the normalised word joined by
    // bars, so "Fotos" is stored as "foto".
    EXPECT_EQ((Conflict{"de-DE", "Fotos", Conflict::Fields::keywords, {}}.key()), "de-de|keywords|foto");
    // Locale case and plural form must not matter, otherwise the same conflict would count as two.
    EXPECT_EQ((Conflict{"en-US", "Apps", Conflict::Fields::wastedKeyword, {}}.key()),
              (Conflict{"en-us", "app", Conflict::Fields::wastedKeyword, {}}.key()));
    // The source locale is set here but adds no fourth part to the key. For an untranslated title
    // the word part holds the whole title in lower case.
    EXPECT_EQ((Conflict{"en-US", "Photo Lab Pro", Conflict::Fields::untranslatedTitle, "en-US"}.key()),
              "en-us|untranslatedTitle|photo lab pro");
    // Unlike the locale, the platform keeps its case in a measurement's key. Maps keyed by these
    // strings depend on that exact spelling.
    EXPECT_EQ((Measurement{"IOS", "en-US", Field::keywordLength, 3}.key()), "IOS|en-us|keywordLength");
    EXPECT_EQ((Measurement{std::nullopt, "fr-FR", Field::subtitleLength, 3}.key()), "|fr-fr|subtitleLength");
    // An empty platform and an absent one give the same leading bar, so the key alone cannot tell
    // them apart.
    EXPECT_EQ((Measurement{"", "fr-FR", Field::descriptionLength, 3}.key()), "|fr-fr|descriptionLength");
}

TEST(ListingCheck, JsonForms) {
    const Conflict conflict{"de-DE", "Fotos", Conflict::Fields::untranslatedSubtitle, "en-US"};
    EXPECT_EQ(roundTrip(conflict), conflict);
    // An unset optional is left out of the JSON object altogether rather than written as null; the
    // platform of a measurement behaves the same way below.
    EXPECT_FALSE((Conflict{"de-DE", "w", Conflict::Fields::keywords, {}}.toJson().contains("source")));
    const Measurement measurement{std::nullopt, "en-US", Field::subtitleLength, 12};
    EXPECT_FALSE(measurement.toJson().contains("platform"));
    EXPECT_EQ(roundTrip(measurement), measurement);
    // Two kinds of failure are kept apart: a value outside the enum reports dataCorrupted, a
    // missing member reports keyNotFound, and both name the member concerned. Enum matching is
    // case-sensitive, so "Keywords" is rejected although "keywords" is a case.
    expectDecoding<Conflict>({
        {"fields not a case", R"({"locale":"en","word":"w","fields":"Keywords"})", dataCorrupted, "fields"},
        {"no word", R"({"locale":"en","fields":"keywords"})", keyNotFound, "word"},
    });
    expectDecoding<Measurement>({
        {"field not a case", R"({"locale":"en","field":"titleLength","value":3})", dataCorrupted, "field"},
        {"no value", R"({"locale":"en","field":"keywordLength"})", keyNotFound, "value"},
    });
    EXPECT_EQ(json::decodeDocument<ListingCheck::WaitingFix>(R"({"versions":["2.1"]})").versions,
              QStringList{"2.1"});
}

// Tells which texts must have been read before a conflict can be judged. Conflicts between
// keywords and a title or subtitle need both readings; the others need just one.
TEST(ListingCheck, WhichReadingJudgesAConflict) {
    using F = Conflict::Fields;
    const struct {
        F fields;
        bool keywords;
        bool appInfo;
    } rows[] = {
        {F::keywords, true, false},
        {F::wastedKeyword, true, false},
        {F::keywordsTitle, true, true},
        {F::keywordsSubtitle, true, true},
        {F::titleSubtitle, false, true},
        {F::untranslatedTitle, false, true},
        {F::untranslatedSubtitle, false, true},
    };
    // Stops the test when a case is added to the enum without a row here, since the loop alone
    // would pass without covering it.
    ASSERT_EQ(F::allCases().size(), 7);
    for (const auto& row : rows) {
        EXPECT_EQ(row.fields.needsKeywords(), row.keywords) << row.fields.rawValue().toStdString();
        EXPECT_EQ(row.fields.needsAppInfo(), row.appInfo) << row.fields.rawValue().toStdString();
    }
}

// A fix counts as waiting only when each measurement of the insight has a draft that would cure
// it. The live value in the measurement stays the same from row to row; the draft's value decides.
TEST(ListingCheck, WaitingFix) {
    // The kind selects the test applied to the drafts, and the measurements supply the keys under
    // which those drafts are looked up.
    auto insight = [](const char* kind, QList<Measurement> measurements) {
        Insight i;
        i.rawKind = kind;
        i.listingMeasurements = measurements;
        return i;
    };
    const Measurement keywords{"IOS", "en-US", Field::keywordLength, 60};
    const Measurement subtitle{std::nullopt, "en-US", Field::subtitleLength, 12};
    const Measurement spaces{"IOS", "en-US", Field::spacesBesideCommas, 2};
    const Measurement description{"IOS", "en-US", Field::descriptionLength, 120};
    using Fix = std::optional<ListingCheck::WaitingFix>;
    struct Case {
        const char* name;
        Insight insight;
        // Keyed by Measurement::key(); each draft holds the new value and the version that carries
        // it, if there is one.
        QMap<QString, Draft> drafts;
        // Nullopt means no fix is waiting. A WaitingFix with an empty version list is a different
        // answer: the fix is waiting, but outside any version, as with a pending subtitle.
        Fix expected;
    };
    // Pairs of rows bracket each limit: 85 keyword characters still leave room and 95 do not, a
    // subtitle of 15 is too short and 25 is enough, a description of 250 fails and 300 passes. For
    // spaces, a single one left over means the fix is incomplete. A platform measurement also
    // needs a version string on its draft, while a subtitle does not. An insight without
    // measurements yields nullopt rather than passing because there was nothing to fail.
    const Case cases[] = {
        {"room: draft of 85 still has room",
         insight("keywordFieldHasRoom", {keywords}),
         {{keywords.key(), {85, "2.1"}}},
         std::nullopt},
        {"room: draft of 95 fills it",
         insight("keywordFieldHasRoom", {keywords}),
         {{keywords.key(), {95, "2.1"}}},
         ListingCheck::WaitingFix{{"2.1"}}},
        {"subtitle room: pending 25",
         insight("subtitleHasRoom", {subtitle}),
         {{subtitle.key(), {25, {}}}},
         ListingCheck::WaitingFix{{}}},
        {"subtitle room: pending 15",
         insight("subtitleHasRoom", {subtitle}),
         {{subtitle.key(), {15, {}}}},
         std::nullopt},
        {"spaces: one left", insight("keywordSpaces", {spaces}), {{spaces.key(), {1, "2.1"}}}, std::nullopt},
        {"spaces: none left",
         insight("keywordSpaces", {spaces}),
         {{spaces.key(), {0, "2.1"}}},
         ListingCheck::WaitingFix{{"2.1"}}},
        {"short description: draft of 250",
         insight("descriptionShort", {description}),
         {{description.key(), {250, "2.1"}}},
         std::nullopt},
        {"short description: draft of 300",
         insight("descriptionShort", {description}),
         {{description.key(), {300, "2.1"}}},
         ListingCheck::WaitingFix{{"2.1"}}},
        {"version draft without version string",
         insight("keywordFieldHasRoom", {keywords, subtitle}),
         {{keywords.key(), {95, {}}}, {subtitle.key(), {30, {}}}},
         std::nullopt},
        {"one measurement without draft",
         insight("keywordFieldHasRoom", {keywords, subtitle}),
         {{keywords.key(), {95, "2.1"}}},
         std::nullopt},
        {"versions listed once, in order of need",
         insight("keywordFieldHasRoom",
                 {keywords, Measurement{"MAC_OS", "en-US", Field::keywordLength, 50}, keywords}),
         {{keywords.key(), {95, "2.1"}}, {"MAC_OS|en-us|keywordLength", {99, "1.4"}}},
         ListingCheck::WaitingFix{{"2.1", "1.4"}}},
        {"no measurements",
         insight("keywordFieldHasRoom", {}),
         {{keywords.key(), {95, "2.1"}}},
         std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListingCheck::waitingFix(c.insight, c.drafts), c.expected) << c.name;
}

// Insights stored without a conflict list still need conflict keys, so these are rebuilt from the
// comma-separated subject and the texts of each locale.
TEST(ListingCheck, LegacyTitleSubtitleKeys) {
    auto repeats = [](std::optional<QString> subject, bool withConflicts) {
        Insight i;
        i.rawKind = "subtitleRepeatsTitle";
        i.subject = subject;
        // An engaged but empty list is enough to mark the insight as having conflicts recorded, so
        // no keys are derived for it.
        if (withConflicts) i.listingConflicts = QList<Conflict>{};
        return i;
    };
    // Each value holds two word lists split by a bar, and a subject word counts only where it
    // stands on both sides. "photo" does in en-US; "light" is on one side only in both locales, so
    // it gives no key. The empty piece between the two commas of the subject is dropped.
    const QMap<QString, QString> texts = {{"en-US", "lumen photo|photo light"}, {"fr-FR", "light|lumen"}};
    EXPECT_EQ(ListingCheck::legacyTitleSubtitleKeys({repeats("photo,,light", false)}, texts),
              std::set<QString>{"en-us|titleSubtitle|photo"});
    EXPECT_TRUE(ListingCheck::legacyTitleSubtitleKeys({repeats("photo", true)}, texts).empty());
    EXPECT_TRUE(ListingCheck::legacyTitleSubtitleKeys({repeats({}, false)}, texts).empty());
}

// Splitting keeps the original spelling and case; folding happens later, when a Field is built
// from the words.
TEST(ListingCheck, WordsFieldsAndQuotedLists) {
    EXPECT_EQ(ListingCheck::words(QStringLiteral("Photo-editor, 2 apps!")),
              (QStringList{"Photo", "editor", "2", "apps"}));
    EXPECT_EQ(ListingCheck::words(QStringLiteral("e-mail 4K")), (QStringList{"e", "mail", "4K"}));
    // An emoji separates; a decomposed accent stays inside its word.
    EXPECT_EQ(ListingCheck::words(QString::fromUtf8("fun\U0001F600time Cafe\u0301s")),
              (QStringList{"fun", "time", QString::fromUtf8("Cafe\u0301s")}));
    EXPECT_TRUE(ListingCheck::words(std::nullopt).isEmpty());
    EXPECT_TRUE(ListingCheck::words(QString()).isEmpty());

    // "Apps" and "App" both normalise to "app", which enters the order once. The forms map keeps
    // the first spelling seen, so "Apps" is what can be shown to the user.
    const ListingCheck::Field field(QStringLiteral("Apps & App Tools"));
    EXPECT_EQ(field.order, (QStringList{"app", "tool"}));
    EXPECT_EQ(field.forms, (QMap<QString, QString>{{"app", "Apps"}, {"tool", "Tools"}}));

    // The second argument is how many words may be named. Up to that number the last one is joined
    // with "and"; beyond it the rest are only counted, so five words at a limit of four end in
    // "and 1 more".
    const QStringList words{"a", "b", "c", "d", "e", "f"};
    EXPECT_EQ(ListingCheck::quotedList(words.mid(0, 1), 4), QString::fromUtf8("“a”"));
    EXPECT_EQ(ListingCheck::quotedList(words.mid(0, 4), 4), QString::fromUtf8("“a”, “b”, “c” and “d”"));
    EXPECT_EQ(ListingCheck::quotedList(words.mid(0, 5), 4),
              QString::fromUtf8("“a”, “b”, “c”, “d” and 1 more"));
    EXPECT_EQ(ListingCheck::quotedList(words, 4), QString::fromUtf8("“a”, “b”, “c”, “d” and 2 more"));
}

TEST(ListingCheck, LengthsCountCharactersAndSpacesCountCommas) {
    // Length is counted in characters as a reader sees them: the family emoji is three emoji held
    // together by two joiners yet counts as one, plus four for " app". Text made only of
    // whitespace counts as 0, but spaces around real text are not trimmed away.
    const std::pair<std::optional<QString>, qint64> lengths[] = {
        {QStringLiteral("Photo editor"), 12},
        {QStringLiteral("Photo editor "), 13},                                     // a trailing space counts
        {QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467 app"), 5},  // one family emoji
        {QStringLiteral("  \n\t"), 0},
        {std::nullopt, 0},
    };
    for (const auto& [text, length] : lengths)
        EXPECT_EQ(ListingCheck::textLength(text), length) << text.value_or("nil").toStdString();

    // Each plain space in a run touching a comma counts, on either side, so "a,  b," gives 2. A
    // tab does not count, nor does a leading space with no comma beside it.
    const std::pair<const char*, qint64> beside[] = {
        {"a,b", 0},
        {"a, b", 1},
        {"a , b", 2},
        {"a,  b,", 2},
        {"a, b ,c", 2},
        {"a,b, ", 1},
        {"photo editor,filters", 0},
        {"a,\tb", 0},
        {" a,b", 0},
    };
    for (const auto& [text, spaces] : beside)
        EXPECT_EQ(ListingCheck::spacesBesideCommas(text), spaces) << text;
    // Here a run of spaces between words counts once, because it stands for one missing comma. A
    // single comma anywhere turns the result to 0, and spaces at the ends are ignored.
    const std::pair<const char*, qint64> instead[] = {
        {"photo editor filters", 2},
        {"photo   editor  filters", 2},
        {"photo, editor", 0},
        {"photo", 0},
        {"  photo  ", 0},
        {"", 0},
    };
    for (const auto& [text, spaces] : instead)
        EXPECT_EQ(ListingCheck::spacesInsteadOfCommas(text), spaces) << text;
}

TEST(ListingCheck, LanguageNamesInUSEnglish) {
    EXPECT_EQ(ListingCheck::languageName("en-US"), "English (United States)");
    EXPECT_EQ(ListingCheck::languageName("de-DE"), "German (Germany)");
    // ICU would echo a code it does not know; the code itself stands instead.
    EXPECT_EQ(ListingCheck::languageName("xq-ZZ"), "xq-ZZ");
    // A string that is not a well-formed locale comes back unchanged instead of failing.
    EXPECT_EQ(ListingCheck::languageName("en US/.."), "en US/..");
    // Only the language part is kept, whether a script or a region follows it.
    EXPECT_EQ(ListingText::languageCode("zh-Hans"), "zh");
    EXPECT_EQ(ListingText::languageCode("pt-BR"), "pt");
    EXPECT_EQ(ListingText::languageName("de"), std::optional<QString>("German"));
}

TEST(ListingCheck, MeasurementsFollowTheLiveTextsInOrder) {
    // The builder adds the Mac version before iOS and de-DE before en-US, so the expected order
    // cannot come from insertion order alone. "EN-us" repeats a locale in another case, and the
    // replaced 1.9 is no longer live.
    const ListingSnapshot listing =
        ListingBuilder()
            .appInfo("en-US", "Photo Lab", "Edit photos")
            .appInfo("de-DE", "Fotolabor", std::nullopt)   // title, no subtitle: 0
            .appInfo("fr-FR", std::nullopt, std::nullopt)  // neither: not measured
            .appInfo("it-IT", std::nullopt, "   ")         // a subtitle of spaces: 0
            .version("mac", "1.1", "MAC_OS",
                     QList<ListingLocalization>{texts("en-US", "photo,editor", "Mac text")})
            .version(
                "ios", "2.0", "IOS",
                QList<ListingLocalization>{texts("de-DE", "foto bild"),
                                           texts("en-US", "photo, editor", "   "), texts("EN-us", "again")})
            .version("tv", "1.0", "TV_OS", std::nullopt)  // texts never read
            .version("old", "1.9", "IOS", QList<ListingLocalization>{texts("en-US", "x")},
                     "REPLACED_WITH_NEW_VERSION")
            .snapshot;
    using M = Measurement;
    // Subtitles come first, then three keyword figures per version and locale. "photo, editor"
    // gives 13 characters, one space beside a comma and none in place of one. A description is
    // measured only when it has content: the blank iOS one gives no entry, while "Mac text" gives
    // 8.
    const QList<M> expected{
        {std::nullopt, "en-US", Field::subtitleLength, 11},
        {std::nullopt, "de-DE", Field::subtitleLength, 0},
        {std::nullopt, "it-IT", Field::subtitleLength, 0},
        // iOS first, the primary locale first within a version, a locale once.
        {"IOS", "en-US", Field::keywordLength, 13},
        {"IOS", "en-US", Field::spacesBesideCommas, 1},
        {"IOS", "en-US", Field::spacesInsteadOfCommas, 0},
        {"IOS", "de-DE", Field::keywordLength, 9},
        {"IOS", "de-DE", Field::spacesBesideCommas, 0},
        {"IOS", "de-DE", Field::spacesInsteadOfCommas, 1},
        {"MAC_OS", "en-US", Field::keywordLength, 12},
        {"MAC_OS", "en-US", Field::spacesBesideCommas, 0},
        {"MAC_OS", "en-US", Field::spacesInsteadOfCommas, 0},
        {"MAC_OS", "en-US", Field::descriptionLength, 8},
    };
    EXPECT_EQ(ListingCheck::measurements(listing), expected);

    // Versions whose texts were read but are empty still take part, unlike one whose texts are
    // nullopt. iOS is added last and must come out first.
    QList<QString> order;
    for (const auto& [version, text] :
         ListingCheck::liveVersionTexts(ListingBuilder()
                                            .version("v", "1", "VISION_OS", QList<ListingLocalization>{})
                                            .version("w", "1", "WATCH_OS", QList<ListingLocalization>{})
                                            .version("i", "1", "IOS", QList<ListingLocalization>{})
                                            .snapshot))
        order.append(version.id);
    EXPECT_EQ(order, (QList<QString>{"i", "v", "w"}));
}

TEST(ListingCheck, DraftsComeFromTheNewestVersionNotLiveYet) {
    // For iOS, 2.1 must win over both the live 2.0 and the older 2.0.5, so the values of "a,b" and
    // "zzz" must not show up in the result.
    ListingBuilder builder;
    builder.version("live", "2.0", "IOS", QList<ListingLocalization>{texts("en-US", "a,b")})
        .version("next", "2.1", "IOS",
                 QList<ListingLocalization>{texts("en-US", "photo, editor", "Longer text")},
                 "PREPARE_FOR_SUBMISSION")
        .version("older", "2.0.5", "IOS", QList<ListingLocalization>{texts("en-US", "zzz")},
                 "WAITING_FOR_REVIEW")
        .version("macNext", "1.2", "MAC_OS", std::nullopt, "PREPARE_FOR_SUBMISSION")
        .version("macOld", "1.1", "MAC_OS", QList<ListingLocalization>{texts("en-US", "m")}, "IN_REVIEW");
    // The list is optional, so it has to be engaged before the append further down dereferences
    // it.
    builder.snapshot.pendingAppInfo = QList<ListingLocalization>{};
    ListingLocalization pending;
    pending.locale = "en-US";
    pending.name = "Photo Lab";
    pending.subtitle = "Edit and share your photos";
    builder.snapshot.pendingAppInfo->append(pending);
    const QMap<QString, Draft> drafts = ListingCheck::drafts(builder.snapshot);
    // The keys are the ones measurements use, which lets waitingFix match the two. The subtitle
    // draft has no version because it comes from the pending app info; its 26 is the length of
    // "Edit and share your photos".
    const QMap<QString, Draft> expected{
        {"|en-us|subtitleLength", {26, std::nullopt}}, {"IOS|en-us|keywordLength", {13, "2.1"}},
        {"IOS|en-us|spacesBesideCommas", {1, "2.1"}},  {"IOS|en-us|spacesInsteadOfCommas", {0, "2.1"}},
        {"IOS|en-us|descriptionLength", {11, "2.1"}},
        // The Mac's newest draft has no texts read: no Mac drafts, the older one is not used.
    };
    EXPECT_EQ(drafts, expected);
}

TEST(ListingCheck, ListingLinesNameAtMostFiveListings) {
    auto keywords = [](const char* platform, const char* locale) {
        return Measurement{QString::fromLatin1(platform), locale, Field::keywordLength, 40};
    };
    // With iOS listings alone the platform is left out as understood. It is named once Mac
    // listings join in, and also when a Mac listing stands by itself.
    EXPECT_EQ(ListingCheck::usedLines({keywords("IOS", "en-US"), keywords("IOS", "de-DE")}, 100),
              "- English (United States): 40 of 100 characters used.\n- German (Germany): 40 of 100 "
              "characters used.");
    EXPECT_EQ(ListingCheck::listingLines({keywords("IOS", "en-US"), keywords("MAC_OS", "en-US")}),
              "- English (United States) on iPhone & iPad\n- English (United States) on Mac");
    EXPECT_EQ(ListingCheck::listingLines({keywords("MAC_OS", "de-DE")}), "- German (Germany) on Mac");
    EXPECT_EQ(ListingCheck::listingLines({Measurement{std::nullopt, "de-DE", Field::subtitleLength, 0}}),
              "- German (Germany)");
    // Six listings are one over the limit, which checks the singular "1 more listing"; adding a
    // seventh checks the plural.
    QList<Measurement> many;
    for (const char* locale : {"en-US", "de-DE", "fr-FR", "it-IT", "es-ES", "ja"})
        many.append(keywords("IOS", locale));
    EXPECT_TRUE(ListingCheck::characterLines(many).endsWith("\n- 1 more listing."));
    many.append(keywords("IOS", "ko"));
    const QString seven = ListingCheck::spacingLines(many);
    // Five listings and the closing count make six lines, hence five line breaks.
    EXPECT_EQ(seven.count('\n'), 5);
    EXPECT_TRUE(seven.endsWith("\n- 2 more listings.")) << seven.toStdString();
    // The 40 was set as a keyword length, yet this line prints it as a number of spaces: the
    // wording comes from the function called, not from the measurement's field.
    EXPECT_TRUE(seven.startsWith("- English (United States): 40 spaces next to commas.\n"))
        << seven.toStdString();
}

}  // namespace
