#include <gtest/gtest.h>

#include "Model/Insights/Insight.h"
#include "Model/Insights/ListingCheck.h"
#include "support/RecordTestSupport.h"

using namespace orv;
using namespace orvtest;

namespace {

using Conflict = ListingCheck::Conflict;
using Measurement = ListingCheck::Measurement;
using Field = Measurement::Field;
using Draft = ListingCheck::Draft;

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

    EXPECT_EQ((Conflict{"de-DE", "Fotos", Conflict::Fields::keywords, {}}.key()), "de-de|keywords|foto");
    EXPECT_EQ((Conflict{"en-US", "Apps", Conflict::Fields::wastedKeyword, {}}.key()),
              (Conflict{"en-us", "app", Conflict::Fields::wastedKeyword, {}}.key()));
    EXPECT_EQ((Conflict{"en-US", "Photo Lab Pro", Conflict::Fields::untranslatedTitle, "en-US"}.key()),
              "en-us|untranslatedTitle|photo lab pro");
    EXPECT_EQ((Measurement{"IOS", "en-US", Field::keywordLength, 3}.key()), "IOS|en-us|keywordLength");
    EXPECT_EQ((Measurement{std::nullopt, "fr-FR", Field::subtitleLength, 3}.key()), "|fr-fr|subtitleLength");
    EXPECT_EQ((Measurement{"", "fr-FR", Field::descriptionLength, 3}.key()), "|fr-fr|descriptionLength");
}

TEST(ListingCheck, JsonForms) {
    const Conflict conflict{"de-DE", "Fotos", Conflict::Fields::untranslatedSubtitle, "en-US"};
    EXPECT_EQ(roundTrip(conflict), conflict);
    EXPECT_FALSE((Conflict{"de-DE", "w", Conflict::Fields::keywords, {}}.toJson().contains("source")));
    const Measurement measurement{std::nullopt, "en-US", Field::subtitleLength, 12};
    EXPECT_FALSE(measurement.toJson().contains("platform"));
    EXPECT_EQ(roundTrip(measurement), measurement);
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
    ASSERT_EQ(F::allCases().size(), 7);
    for (const auto& row : rows) {
        EXPECT_EQ(row.fields.needsKeywords(), row.keywords) << row.fields.rawValue().toStdString();
        EXPECT_EQ(row.fields.needsAppInfo(), row.appInfo) << row.fields.rawValue().toStdString();
    }
}

TEST(ListingCheck, WaitingFix) {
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
        QMap<QString, Draft> drafts;
        Fix expected;
    };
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

TEST(ListingCheck, LegacyTitleSubtitleKeys) {
    auto repeats = [](std::optional<QString> subject, bool withConflicts) {
        Insight i;
        i.rawKind = "subtitleRepeatsTitle";
        i.subject = subject;
        if (withConflicts) i.listingConflicts = QList<Conflict>{};
        return i;
    };
    const QMap<QString, QString> texts = {{"en-US", "lumen photo|photo light"}, {"fr-FR", "light|lumen"}};
    EXPECT_EQ(ListingCheck::legacyTitleSubtitleKeys({repeats("photo,,light", false)}, texts),
              std::set<QString>{"en-us|titleSubtitle|photo"});
    EXPECT_TRUE(ListingCheck::legacyTitleSubtitleKeys({repeats("photo", true)}, texts).empty());
    EXPECT_TRUE(ListingCheck::legacyTitleSubtitleKeys({repeats({}, false)}, texts).empty());
}

}  // namespace
