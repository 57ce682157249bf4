/*
 * Tests the sync settings record: its defaults, its strict type checks, its configuration file
 * text, its equality and the upkeep of the hidden insight kinds. Reading fills each missing or
 * null field from a default-built record, so most expectations start from one and change a few
 * fields. Decoding failures are checked by kind and by path into the document.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Model/Metrics/SyncSettings.h"
#include "support/RecordTestSupport.h"

using namespace orv;
using namespace orvtest;

namespace {

TEST(SyncSettings, MissingOrNullKeysTakeTheirDefaults) {
    const SyncSettings defaults;
    // 14400 seconds is four hours.
    EXPECT_EQ(defaults.refreshIntervalSeconds, 14400);
    EXPECT_FALSE(defaults.allowExternalMCP);
    EXPECT_FALSE(defaults.debugWithholdsAnalytics);

    EXPECT_EQ(json::decodeDocument<SyncSettings>("{}"), defaults);
    QJsonObject allNull;
    // Takes the keys from the record's own JSON, so a field that is written by default is covered
    // here without listing it.
    for (const QString& key : defaults.toJson().keys()) allNull.insert(key, QJsonValue::Null);
    // Added by hand because the backend has no default value and its key is missing from the
    // default JSON.
    allNull.insert("aiBackend", QJsonValue::Null);
    EXPECT_EQ(json::decodeDocument<SyncSettings>(json::writeDocument(allNull)), defaults);

    const auto some =
        json::decodeDocument<SyncSettings>(R"({"refreshIntervalSeconds": 3600, "allowExternalMCP": true,
                                               "unknownKey": [1, 2]})");
    SyncSettings expected;
    expected.refreshIntervalSeconds = 3600;
    expected.allowExternalMCP = true;
    EXPECT_EQ(some, expected);
    // These switches are on by default and were not in the text, so reading other keys must not
    // turn them off.
    for (bool on : {some.notifyOnNewData, some.notifyOnNewInsight, some.notifyOnNewReviews,
                    some.launchAgentAtLogin, some.showMenuExtra, some.weeklyReports, some.monthlyReports,
                    some.annualReports, some.autoImportVersionEvents})
        EXPECT_TRUE(on);
}

TEST(SyncSettings, AValueOfTheWrongTypeFailsTheRecord) {
    // Null is accepted for a whole field but not for an entry inside a map, where no default
    // exists. Paths join map keys with dots and give list positions in brackets from zero.
    expectDecoding<SyncSettings>({
        {"text for a switch", R"({"notifyOnNewData": "yes"})", typeMismatch, "notifyOnNewData"},
        {"text for the interval", R"({"refreshIntervalSeconds": "3600"})", typeMismatch,
         "refreshIntervalSeconds"},
        {"number for the backend", R"({"aiBackend": 1})", typeMismatch, "aiBackend"},
        {"flat map for a nested one", R"({"aiModelContextWindows": {"claude": 200000}})", typeMismatch,
         "aiModelContextWindows.claude"},
        {"null inside a map", R"({"aiModels": {"claude": null}})", valueNotFound, "aiModels.claude"},
        {"number in the hidden kinds", R"({"hiddenInsightKinds": [1]})", typeMismatch,
         "hiddenInsightKinds[0]"},
    });
}

TEST(SyncSettings, RoundTripsInTheConfigurationFileForm) {
    // Sets values that differ from the defaults, so a field lost in writing or reading breaks the
    // final comparison. The interval of 0.5 also shows that fractions of a second survive.
    SyncSettings s;
    s.refreshIntervalSeconds = 0.5;
    s.notifyOnNewReviews = false;
    s.aiBackend = "none";
    s.aiModels = {{"claude", "opus"}};
    s.aiModelContextWindows = {{"claude", {{"opus", 200000}}}};
    s.aiReasoningEfforts = {{"codex", "high"}};
    s.aiModelSupportsEffort = {{"codex", {{"o3", true}, {"mini", false}}}};
    s.monthlyReports = false;
    s.allowExternalMCP = true;
    s.hiddenInsightKinds = {"appStoreLaunch", "weeklyReport"};
    s.debugWithholdsAnalytics = true;

    const QByteArray text = json::encodeDocument(s);  // indented, sorted keys, as in config.json
    // The four spaces before the key pin the indent width.
    EXPECT_TRUE(text.contains("\n    \"aiBackend\": \"none\""));
    EXPECT_LT(text.indexOf("\"aiBackend\""), text.indexOf("\"refreshIntervalSeconds\""));
    EXPECT_EQ(json::decodeDocument<SyncSettings>(text), s);

    const QJsonObject defaults = SyncSettings().toJson();
    // The count has to change along with the set of fields written by default. Empty maps and
    // lists are among them, as {} and [], while an unset backend is left out.
    EXPECT_EQ(defaults.size(), 17);
    EXPECT_FALSE(defaults.contains("aiBackend"));
    EXPECT_EQ(defaults.value("aiModelContextWindows"), QJsonObject());
    EXPECT_EQ(defaults.value("hiddenInsightKinds"), QJsonArray());
}

TEST(SyncSettings, EqualityIsFieldByField) {
    SyncSettings a, b;
    a.hiddenInsightKinds = {"a", "b"};
    b.hiddenInsightKinds = {"b", "a"};
    EXPECT_NE(a, b);  // ordered list

    SyncSettings nan;
    nan.refreshIntervalSeconds = std::nan("");
    // Because NaN equals nothing, a record with a NaN interval differs even from itself.
    EXPECT_FALSE(nan == nan);

    SyncSettings none;
    none.aiBackend = "none";
    // The text "none" is a stored choice and differs from having no backend set.
    EXPECT_NE(none, SyncSettings());
}

TEST(SyncSettings, SettingAnInsightKindKeepsTheListSortedWithoutRepeats) {
    SyncSettings s;
    // Starts unsorted and with a repeat. Passing false hides a kind by adding it to the list, and
    // the same call sorts the list and drops repeats.
    s.hiddenInsightKinds = {"impressionsDropped", "appStoreLaunch", "impressionsDropped"};
    s.setInsightKind(Insight::Kind::weeklyReport, false);
    EXPECT_EQ(s.hiddenInsightKinds, QStringList({"appStoreLaunch", "impressionsDropped", "weeklyReport"}));

    s.hiddenInsightKinds = {"weeklyReport", "appStoreLaunch", "weeklyReport"};
    // Showing a kind that was not hidden removes nothing, yet the list is still sorted and rid of
    // its repeat.
    s.setInsightKind(Insight::Kind::firstSale, true);  // not in the list
    EXPECT_EQ(s.hiddenInsightKinds, QStringList({"appStoreLaunch", "weeklyReport"}));
    s.setInsightKind(Insight::Kind::weeklyReport, true);
    EXPECT_EQ(s.hiddenInsightKinds, QStringList({"appStoreLaunch"}));
}

}  // namespace
