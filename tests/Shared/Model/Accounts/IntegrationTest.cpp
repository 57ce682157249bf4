/*
 * Pins how integrations, their daily rows and their metrics files are stored, and what the
 * provider registry knows. The provider descriptor links the parts: it tells toJson and fromJson
 * which settings are secret, and its metric mapping steers how file rows are merged into the daily
 * metrics. Round trips and tables of rejected JSON fix the file format, including the error kind
 * and path. The equality checks go together with the hash checks, as these types must keep equal
 * values at equal hashes.
 */
#include <gtest/gtest.h>

#include "Catalog/IntegrationProviderDescriptor.h"
#include "Model/Accounts/Integration.h"
#include "Model/Accounts/IntegrationDailyRow.h"
#include "Model/Accounts/IntegrationMetricsFile.h"
#include "Model/Accounts/IntegrationResource.h"
#include "Model/Metrics/DailyMetrics.h"
#include "platform/JsonCoding.h"
#include "support/RecordTestSupport.h"

using namespace orv;
using namespace orvtest;

namespace {

// The values follow the field order: id, providerID, name, settings, then the resource for each
// app id.
Integration sample() {
    return {QUuid::fromString(QStringLiteral("0E5D1D7A-9B1F-4C2E-8D3A-5F6B7C8D9E0F")),
            "google-analytics",
            "GA (web)",
            {{"clientID", "123.apps.googleusercontent.com"}},
            {{"1234567890", "properties/42"}}};
}

// A provider asking for a pasted token, which is a secret.
IntegrationProviderDescriptor tokenProvider() {
    // Holds one secret and one plain field, so the tests can show that filtering goes field by
    // field. The provider is not in the registry, so it has to be passed along by pointer.
    IntegrationProviderDescriptor d;
    d.id = "token-analytics";
    d.authKind = IntegrationAuthKind::apiToken;
    d.credentialFields = {{"apiToken", "API token", std::nullopt, true, std::nullopt, false},
                          {"workspace", "Workspace", std::nullopt, false, std::nullopt, true}};
    return d;
}

TEST(Integration, JsonForm) {
    const Integration full = sample();
    EXPECT_EQ(full.toJson(),
              (QJsonObject{{"id", "0E5D1D7A-9B1F-4C2E-8D3A-5F6B7C8D9E0F"},
                           {"providerID", "google-analytics"},
                           {"name", "GA (web)"},
                           {"settings", QJsonObject{{"clientID", "123.apps.googleusercontent.com"}}},
                           {"resourceByAppID", QJsonObject{{"1234567890", "properties/42"}}}}));
    EXPECT_EQ(roundTrip(full), full);
    Integration unassigned = full;
    unassigned.settings.clear();
    unassigned.resourceByAppID.clear();
    // An empty map is written as an empty object and not left out, because reading fails when the
    // key is missing.
    EXPECT_EQ(unassigned.toJson().value("resourceByAppID"), QJsonObject());
    EXPECT_EQ(roundTrip(unassigned), unassigned);

    // Unlike the optional fields of an account, settings may be neither missing nor null. The two
    // cases give different errors, keyNotFound and valueNotFound, and a bad entry is reported with
    // its own path, settings.a.
    expectDecoding<Integration>({
        {"extra key",
         R"({"id":"0E5D1D7A-9B1F-4C2E-8D3A-5F6B7C8D9E0F","providerID":"p","name":"n","settings":{},"resourceByAppID":{},"x":1})",
         decodes},
        {"without resourceByAppID",
         R"({"id":"0E5D1D7A-9B1F-4C2E-8D3A-5F6B7C8D9E0F","providerID":"p","name":"n","settings":{}})",
         keyNotFound, "resourceByAppID"},
        {"null settings",
         R"({"id":"0E5D1D7A-9B1F-4C2E-8D3A-5F6B7C8D9E0F","providerID":"p","name":"n","settings":null,"resourceByAppID":{}})",
         valueNotFound, "settings"},
        {"setting as number",
         R"({"id":"0E5D1D7A-9B1F-4C2E-8D3A-5F6B7C8D9E0F","providerID":"p","name":"n","settings":{"a":1},"resourceByAppID":{}})",
         typeMismatch, "settings.a"},
        {"bad id", R"({"id":"nope","providerID":"p","name":"n","settings":{},"resourceByAppID":{}})",
         dataCorrupted, "id"},
    });
}

TEST(Integration, SecretsNeverEnterTheSettingsJson) {
    const IntegrationProviderDescriptor provider = tokenProvider();
    Integration integration = sample();
    integration.providerID = provider.id;
    integration.settings = {{"apiToken", "tok_live_secret"}, {"workspace", "acme"}};
    // The descriptor tells toJson which keys to drop: apiToken goes, workspace stays. The
    // integration in memory still holds both, which the last check of this test relies on.
    const QJsonObject written = integration.toJson(&provider);
    EXPECT_EQ(written.value("settings"), (QJsonObject{{"workspace", "acme"}}));
    // Searches the whole written text and not just the settings, so the token cannot turn up under
    // another key.
    EXPECT_FALSE(QString::fromUtf8(json::writeDocument(written)).contains("tok_live_secret"));

    // A file written before the rule loses the secret on reading, so the next save cannot keep it.
    const Integration read = Integration::fromJson(
        json::Object(
            QJsonObject{{"id", "0E5D1D7A-9B1F-4C2E-8D3A-5F6B7C8D9E0F"},
                        {"providerID", provider.id},
                        {"name", "n"},
                        {"settings", QJsonObject{{"apiToken", "tok_live_secret"}, {"workspace", "acme"}}},
                        {"resourceByAppID", QJsonObject()}}),
        &provider);
    EXPECT_EQ(read.settings, (QMap<QString, QString>{{"workspace", "acme"}}));

    // The registered provider has no secret field; an unknown provider keeps its settings as they are.
    EXPECT_EQ(sample().toJson().value("settings").toObject().size(), 1);
    EXPECT_EQ(integration.toJson().value("settings").toObject().size(), 2);
}

TEST(Integration, EqualityAndHashing) {
    Integration a = sample();
    // Both maps get the same entries in opposite order; neither equality nor the hash may depend
    // on the order of insertion.
    a.settings = {};
    a.settings.insert("x", "1");
    a.settings.insert("y", "2");
    Integration b = sample();
    b.settings = {};
    b.settings.insert("y", "2");
    b.settings.insert("x", "1");
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // The index operator adds a new entry here, so the resource map alone makes the two differ.
    b.resourceByAppID["other"] = "r";
    EXPECT_NE(a, b);
    EXPECT_NE(qHash(a), qHash(b));

    // An empty help text and an absent one are different values. QString itself treats null and
    // empty as equal, so the difference rests on the optional and must be kept in the hash as
    // well.
    CredentialField withHelp{"k", "Label", QString(""), false, std::nullopt, false};
    CredentialField withoutHelp{"k", "Label", std::nullopt, false, std::nullopt, false};
    EXPECT_NE(withHelp, withoutHelp);
    EXPECT_NE(qHash(withHelp), qHash(withoutHelp));

    EXPECT_NE((IntegrationResource{"p/1", "Site", QString("")}),
              (IntegrationResource{"p/1", "Site", std::nullopt}));
}

TEST(IntegrationDailyRow, JsonEqualityAndHashing) {
    const IntegrationDailyRow row{"2025-03-07", {{"activeUsers", 12}, {"sessions", 30.5}}};
    EXPECT_EQ(roundTrip(row), row);
    expectDecoding<IntegrationDailyRow>({
        {"empty values", R"({"date":"2025-03-07","values":{}})", decodes},
        {"without values", R"({"date":"2025-03-07"})", keyNotFound, "values"},
        {"value as text", R"({"date":"2025-03-07","values":{"a":"1"}})", typeMismatch, "values.a"},
    });
    // 0.0 and -0.0 compare equal but have different bits. A hash over the raw bits would separate
    // two equal rows, and a lookup in a QHash or QSet could then miss one.
    const IntegrationDailyRow zero{"d", {{"a", 0.0}}};
    const IntegrationDailyRow negativeZero{"d", {{"a", -0.0}}};
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(qHash(zero), qHash(negativeZero));
    // JSON has no NaN, and Qt would write null in its place, so encoding has to fail instead of
    // storing a value that is no number.
    EXPECT_THROW(json::encodeDocument(IntegrationDailyRow{"d", {{"a", std::nan("")}}}), json::EncodingError);
}

TEST(IntegrationProviderDescriptor, Registry) {
    // Known and offered providers are separate lists: one provider is registered, yet none is
    // offered.
    EXPECT_TRUE(IntegrationProviderDescriptor::available().isEmpty());
    // An assertion, because the lookup check takes the address of the first entry.
    ASSERT_EQ(IntegrationProviderDescriptor::all().size(), 1);
    const auto& ga = IntegrationProviderDescriptor::googleAnalytics();
    // Compares addresses: lookup returns a pointer to the registered entry, not to a copy. Ids are
    // matched by exact case, and an unknown one gives a null pointer.
    EXPECT_EQ(IntegrationProviderDescriptor::lookup("google-analytics"),
              &IntegrationProviderDescriptor::all()[0]);
    EXPECT_EQ(IntegrationProviderDescriptor::lookup("Google-Analytics"), nullptr);
    // Fixed counts, so adding a metric or a mapping to the descriptor means updating them here.
    EXPECT_EQ(ga.metricKeys.size(), 8);
    EXPECT_EQ(ga.canonicalMetrics.size(), 6u);
    EXPECT_EQ(ga.unmappedNonAdditiveKeys, QSet<QString>{"active1DayUsers"});
    EXPECT_TRUE(ga.secretCredentialKeys().isEmpty());
    // The provider's own key is not a canonical raw value; canonicalMetrics is what connects the
    // two sets of names.
    EXPECT_FALSE(CanonicalMetric::fromRawValue("activeUsers").has_value());
    EXPECT_EQ(IntegrationAuthKind::fromRawValue("apiToken"), IntegrationAuthKind::apiToken);
    // Unknown text gives an empty result from CanonicalMetric::fromRawValue above, but reading a
    // kind from JSON throws. The second argument is the key being read.
    EXPECT_THROW(IntegrationAuthKind::fromJsonValue(QJsonValue("oauth2"), "authKind"), json::DecodingError);
    // With no provider offered, the daily columns leave out the integration metrics.
    EXPECT_FALSE(DailyMetrics::optionalKeys().contains("activeUsers"));

    // A copy by value, so the insert below does not alter the shared registry entry that ga refers
    // to.
    IntegrationProviderDescriptor copy = ga;
    EXPECT_EQ(copy, ga);
    EXPECT_EQ(qHash(copy), qHash(ga));
    copy.unmappedNonAdditiveKeys.insert("screenPageViews");
    EXPECT_NE(copy, ga);
}

}  // namespace

namespace {

TEST(IntegrationMetricsFile, DecodesOnlyTheDocumentedForm) {
    struct Case {
        const char* name;
        const char* json;
        bool decodes;
    };
    const Case cases[] = {
        {"without the optional keys",
         R"({"providerID":"google-analytics","resourceID":"42","generatedAt":100,"rows":[]})", true},
        {"with them",
         R"({"providerID":"google-analytics","resourceID":"42","integrationID":"0E5D1D7A-9B1F-4C2E-8D3A-5F6B7C8D9E0F",
             "backfillStart":"2024-01-01","generatedAt":100.5,"rows":[{"date":"2024-05-01","values":{"activeUsers":3}}],
             "extra":true})",
         true},
        {"no generatedAt", R"({"providerID":"google-analytics","resourceID":"42","rows":[]})", false},
        {"no rows", R"({"providerID":"google-analytics","resourceID":"42","generatedAt":100})", false},
        {"ISO-8601 generatedAt",
         R"({"providerID":"google-analytics","resourceID":"42","generatedAt":"2001-01-01T00:01:40Z","rows":[]})",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An accepted row goes on to the checks in the try block, a rejected one lands in the
        // catch, and each side checks that the row expected this. An exception that is not an
        // Error is not caught here and fails the test.
        try {
            const auto file = json::decodeDocument<IntegrationMetricsFile>(QByteArray(c.json));
            EXPECT_TRUE(c.decodes);
            // The stored number counts seconds from 2001-01-01 UTC, which is 978307200 in Unix
            // time. The row with 100.5 gives the same whole seconds, since toSecsSinceEpoch drops
            // the half.
            EXPECT_EQ(file.generatedAt.toSecsSinceEpoch(), 978307200 + 100);
        } catch (const Error&) {
            EXPECT_FALSE(c.decodes);
        }
    }
}

TEST(IntegrationMetricsFile, ALaterRowOfTheSameDayWinsOnlyForItsKeys) {
    const auto& mapping = IntegrationProviderDescriptor::googleAnalytics().canonicalMetrics;
    DailyMetrics reported;
    reported.hasReportData = true;
    const DailyMetricsByDay daily{{"2024-05-01", reported}};
    // The first row sets activeUsers to 1 and sessions to 7; the second names just activeUsers,
    // with 2. The result must be 2 and 7: replacing the day as a whole would lose the sessions,
    // and adding the rows would give 3 users.
    const auto merged = IntegrationMetricsFile::merge(
        {{"2024-05-01", {{"activeUsers", 1}, {"sessions", 7}}}, {"2024-05-01", {{"activeUsers", 2}}}}, daily,
        mapping);
    EXPECT_EQ(merged.at("2024-05-01").activeUsers, 2);
    EXPECT_EQ(merged.at("2024-05-01").sessions, 7);
}

}  // namespace
