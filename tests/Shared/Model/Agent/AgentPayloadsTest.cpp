/*
 * Pins the JSON that passes between the agent and its clients: events, status, and the outcomes of
 * backfills and integration fetches. Events and backfill outcomes are tagged unions, written as an
 * object whose single known key names the case and whose value holds the payload. The tests
 * compare exact bytes for these and round trips for the plain records. Tables of faulty documents
 * then fix the kind of error and the path it reports.
 */
#include <gtest/gtest.h>

#include "Model/Agent/AgentEvent.h"
#include "Model/Agent/AgentStatus.h"
#include "Model/Agent/BackfillOutcome.h"
#include "Model/Agent/IntegrationFetchOutcome.h"
#include "support/RecordTestSupport.h"

using namespace orv;
using namespace orvtest;

namespace {

// Falls on a whole second, since the ISO form used here is written without fractions and rejects
// them on reading.
const QDateTime kLaunch(QDate(2025, 3, 7), QTime(13, 5, 9), Qt::UTC);
const QUuid kAccount("{5a0e2c1b-7f3d-4e2a-9b8c-1d2e3f4a5b6c}");

DiscoveredASCApp discovered(const QString& id, std::optional<QString> bundleID = std::nullopt) {
    // One day before launch, which is why the expected JSON shows 2025-03-06T13:05:09Z.
    return {id, kAccount, "App " + id, bundleID, kLaunch.addDays(-1)};
}

// The message a tagged union with a wrong number of case keys fails with.
void expectKeyCountFailure(const std::function<void()>& decode) {
    // The tables below can only tell that such a document fails with typeMismatch, a kind that
    // other faults share. The text of the message shows that the number of case keys was the
    // cause.
    try {
        decode();
        ADD_FAILURE() << "decoded";
    } catch (const json::DecodingError& e) {
        EXPECT_TRUE(e.detail().contains("Invalid number of keys found, expected one."))
            << e.detail().toStdString();
    }
}

TEST(AgentEvent, EveryCaseRoundTripsInItsWireForm) {
    // The fraction is a value of its own and is not derived from index and total. A quarter is
    // exact in binary, so it is written as 0.25 without rounding digits.
    const RatingsFetchState ratings{"42", 2, 5, 0.25};
    // The expected texts list their keys alphabetically, as QJsonObject stores them: the ratings
    // state is built as appID, index, total, fraction but written with "fraction" second. Named
    // payload values keep their names, and an unnamed one goes under "_0". An event without a
    // payload still has an empty object as its value.
    const struct {
        AgentEvent event;
        const char* json;
    } cases[] = {
        {AgentEvent::SyncStateDidChange{"42", true},
         R"({"syncStateDidChange":{"appID":"42","syncing":true}})"},
        {AgentEvent::SyncProgressDidChange{"42", {3, 10}},
         R"({"syncProgressDidChange":{"appID":"42","progress":{"completed":3,"total":10}}})"},
        {AgentEvent::MetricsDidChange{"42"}, R"({"metricsDidChange":{"appID":"42"}})"},
        {AgentEvent::InsightsDidChange{"42"}, R"({"insightsDidChange":{"appID":"42"}})"},
        {AgentEvent::EventsDidChange{"42"}, R"({"eventsDidChange":{"appID":"42"}})"},
        {AgentEvent::ReportStatusDidChange{}, R"({"reportStatusDidChange":{}})"},
        {AgentEvent::RatingsFetchStateDidChange{ratings},
         R"({"ratingsFetchStateDidChange":{"_0":{"appID":"42","fraction":0.25,"index":2,"total":5}}})"},
        {AgentEvent::RatingsFetchStateDidChange{}, R"({"ratingsFetchStateDidChange":{}})"},
        {AgentEvent::RatingsFetchProgressDidChange{0.5},
         R"({"ratingsFetchProgressDidChange":{"fraction":0.5}})"},
        {AgentEvent::AvailableAppsDidChange{{discovered("7", "com.example.seven")}},
         R"({"availableAppsDidChange":{"_0":[{"accountID":"5A0E2C1B-7F3D-4E2A-9B8C-1D2E3F4A5B6C",)"
         R"("bundleID":"com.example.seven","discoveredAt":"2025-03-06T13:05:09Z","id":"7","name":"App 7"}]}})"},
        {AgentEvent::QuitRequested{}, R"({"quitRequested":{}})"},
    };
    // Encoding is compared byte for byte and decoding by value, so a change on one side alone
    // cannot cancel itself out.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(json::encodeDocument(c.event, false), QByteArray(c.json));
        EXPECT_EQ(json::decodeDocument<AgentEvent>(c.json), c.event);
    }
    // An event that concerns one app gives its id, while one for the whole agent gives nullopt.
    EXPECT_EQ(AgentEvent(AgentEvent::MetricsDidChange{"42"}).appID(), QString("42"));
    EXPECT_EQ(AgentEvent(AgentEvent::QuitRequested{}).appID(), std::nullopt);
}

TEST(AgentEvent, ReadingRules) {
    // Unknown keys are skipped both in the payload and beside the case, and only known case keys
    // are counted. Zero or two of them is an error of the document as a whole, so those rows name
    // no path. A missing payload value is reported below its case, as in "metricsDidChange.appID".
    expectDecoding<AgentEvent>({
        {"case value not an object", R"({"quitRequested":true})", typeMismatch, "quitRequested"},
        {"unknown key beside the case", R"({"metricsDidChange":{"appID":"42","x":1},"hello":{}})", decodes},
        {"missing named payload", R"({"metricsDidChange":{}})", keyNotFound, "metricsDidChange.appID"},
        {"payload of wrong type", R"({"syncStateDidChange":{"appID":"42","syncing":"yes"}})", typeMismatch,
         "syncStateDidChange.syncing"},
        {"missing unnamed payload", R"({"availableAppsDidChange":{}})", keyNotFound,
         "availableAppsDidChange._0"},
        {"progress without total", R"({"syncProgressDidChange":{"appID":"1","progress":{"completed":1}}})",
         keyNotFound, "syncProgressDidChange.progress.total"},
        {"date as a number",
         R"({"availableAppsDidChange":{"_0":[{"id":"7","accountID":"5A0E2C1B-7F3D-4E2A-9B8C-1D2E3F4A5B6C",)"
         R"("name":"n","discoveredAt":1.5}]}})",
         typeMismatch, "availableAppsDidChange._0[0].discoveredAt"},
        {"two case keys", R"({"metricsDidChange":{"appID":"1"},"insightsDidChange":{"appID":"1"}})",
         typeMismatch},
        {"no keys", R"({})", typeMismatch},
        {"only unknown keys", R"({"somethingElse":{}})", typeMismatch},
    });
    // The table shows that a document with an extra key can be read, and this shows that the known
    // case is the one chosen.
    EXPECT_EQ(json::decodeDocument<AgentEvent>(R"({"metricsDidChange":{"appID":"42"},"hello":{}})"),
              AgentEvent(AgentEvent::MetricsDidChange{"42"}));
    expectKeyCountFailure([] {
        json::decodeDocument<AgentEvent>(
            R"({"metricsDidChange":{"appID":"1"},"insightsDidChange":{"appID":"1"}})");
    });
    // An empty object and one with two cases must fail with the same message.
    expectKeyCountFailure([] { json::decodeDocument<AgentEvent>("{}"); });
    // The end of a ratings refresh may also come with an explicit null.
    EXPECT_EQ(json::decodeDocument<AgentEvent>(R"({"ratingsFetchStateDidChange":{"_0":null}})"),
              AgentEvent(AgentEvent::RatingsFetchStateDidChange{}));
}

TEST(AgentEvent, EqualityComparesCaseAndPayload) {
    // The first pair differs only in its payload and the second only in its case, so neither part
    // may be left out of the comparison.
    EXPECT_NE(AgentEvent(AgentEvent::SyncStateDidChange{"42", true}),
              AgentEvent(AgentEvent::SyncStateDidChange{"42", false}));
    EXPECT_NE(AgentEvent(AgentEvent::MetricsDidChange{"42"}),
              AgentEvent(AgentEvent::InsightsDidChange{"42"}));
    // A finished refresh, which carries no state, must differ from a state whose fraction is zero.
    EXPECT_NE(AgentEvent(AgentEvent::RatingsFetchStateDidChange{}),
              AgentEvent(AgentEvent::RatingsFetchStateDidChange{RatingsFetchState{"1", 1, 1, 0}}));
    EXPECT_EQ(AgentEvent(AgentEvent::QuitRequested{}), AgentEvent(AgentEvent::QuitRequested{}));
    EXPECT_EQ(AgentEvent(AgentEvent::QuitRequested{}).caseName(), "quitRequested");
}

TEST(AgentStatus, RoundTripsWithAndWithoutItsOptionalFields) {
    AgentStatus status;
    status.agentVersion = "1.2 (345)";
    status.bundlePath = "/opt/orvenna/lib/orvenna";
    status.launchedAt = kLaunch;
    status.syncingAppIDs = {"42", "7"};
    status.syncProgress = {{"42", {3, 10}}};
    // Taken before the optional fields are set, so this holds the required keys alone.
    const QJsonObject minimal = status.toJson();
    // Keys are sorted by character code and capitals come before small letters, which puts
    // "syncProgress" ahead of "syncingAppIDs".
    EXPECT_EQ(minimal.keys(),
              QStringList({"agentVersion", "bundlePath", "launchedAt", "syncProgress", "syncingAppIDs"}));
    EXPECT_EQ(minimal.value("launchedAt"), QJsonValue("2025-03-07T13:05:09Z"));
    EXPECT_EQ(roundTrip(status), status);

    status.executableModifiedAt = kLaunch.addDays(-2);
    status.ratingsFetch = RatingsFetchState{"7", 1, 2, 0.5};
    status.availableApps = QList<DiscoveredASCApp>{discovered("9")};
    // Five required keys plus the three optional ones set just above.
    EXPECT_EQ(status.toJson().size(), 8);
    EXPECT_EQ(roundTrip(status), status);

    AgentStatus otherProgress = status;
    // The entry for "42" exists, so the index operator changes its total and does not insert a new
    // one.
    otherProgress.syncProgress["42"].total = 11;
    EXPECT_NE(otherProgress, status);
    AgentStatus noApps = status;
    noApps.availableApps = QList<DiscoveredASCApp>{};
    EXPECT_NE(noApps, status);
}

TEST(AgentStatus, ReadingRules) {
    // The delimiter j is needed: the version text "1 (2)" contains a parenthesis followed by a
    // quote, which would end a plain raw string early.
    const char* base = R"j("agentVersion":"1 (2)","bundlePath":"/b","syncingAppIDs":[],"syncProgress":{})j";
    // The base leaves out launchedAt, so each document built from it has to supply that key,
    // starting with a comma.
    auto doc = [&](const char* rest) { return QByteArray("{") + base + rest + "}"; };
    const QByteArray valid = doc(R"(,"launchedAt":"2025-03-07T13:05:09Z","ratingsFetch":null,"extra":1)");
    const QByteArray numberDate = doc(R"(,"launchedAt":100)");
    // The value has the right type but a form the reader does not accept, so the error is
    // dataCorrupted, whereas a number gives typeMismatch.
    const QByteArray fractional = doc(R"(,"launchedAt":"2025-03-07T13:05:09.5Z")");
    // Written out in full because the base already contains syncProgress.
    const QByteArray noProgress = R"({"agentVersion":"1","bundlePath":"/b","syncingAppIDs":[],)"
                                  R"("launchedAt":"2025-03-07T13:05:09Z"})";
    const QByteArray badRatings = doc(R"(,"launchedAt":"2025-03-07T13:05:09Z","ratingsFetch":{"appID":"1"})");
    expectDecoding<AgentStatus>(
        {
            {"optional keys missing or null, unknown key", valid.constData(), decodes},
            {"launchedAt as a number", numberDate.constData(), typeMismatch, "launchedAt"},
            {"launchedAt with fractional seconds", fractional.constData(), dataCorrupted, "launchedAt"},
            {"no syncProgress", noProgress.constData(), keyNotFound, "syncProgress"},
            {"incomplete ratings state", badRatings.constData(), keyNotFound, "ratingsFetch.index"},
        },
        [](const AgentStatus& s) {
            // The null ratingsFetch and the two keys that are missing altogether must give the
            // same unset fields.
            EXPECT_FALSE(s.ratingsFetch);
            EXPECT_FALSE(s.availableApps);
            EXPECT_FALSE(s.executableModifiedAt);
            EXPECT_EQ(s.launchedAt, kLaunch);
        });
}

// A null bundleID is read as unset and then left out on writing, so reading and rewriting this
// document does not reproduce its text.
TEST(DiscoveredASCApp, ReadsLowerCaseAccountAndWritesUpperCase) {
    const auto app = json::decodeDocument<DiscoveredASCApp>(
        R"({"id":"7","accountID":"5a0e2c1b-7f3d-4e2a-9b8c-1d2e3f4a5b6c","name":"n","bundleID":null,)"
        R"("discoveredAt":"2025-03-06T13:05:09Z"})");
    EXPECT_EQ(app.accountID, kAccount);
    EXPECT_FALSE(app.bundleID);
    EXPECT_EQ(app.toJson().value("accountID"), QJsonValue("5A0E2C1B-7F3D-4E2A-9B8C-1D2E3F4A5B6C"));
    EXPECT_FALSE(app.toJson().contains("bundleID"));
}

TEST(BackfillOutcome, CasesAndWireForm) {
    // Only the failed case carries a message, stored under "_0". The others are written with an
    // empty object.
    const struct {
        BackfillOutcome outcome;
        const char* json;
    } cases[] = {
        {BackfillOutcome::Case::created, R"({"created":{}})"},
        {BackfillOutcome::Case::alreadyExists, R"({"alreadyExists":{}})"},
        {BackfillOutcome::Case::forbidden, R"({"forbidden":{}})"},
        {BackfillOutcome::failed("No permission"), R"({"failed":{"_0":"No permission"}})"},
        {BackfillOutcome::Case::unknownApp, R"({"unknownApp":{}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(json::encodeDocument(c.outcome, false), QByteArray(c.json));
        const auto back = json::decodeDocument<BackfillOutcome>(c.json);
        // Kind and message are compared one by one, which also covers the message of the cases
        // that have none.
        EXPECT_EQ(back.kind(), c.outcome.kind());
        EXPECT_EQ(back.message(), c.outcome.message());
    }
    // The value of a case must be an object even when it has nothing to hold, so an empty array is
    // a type mismatch.
    expectDecoding<BackfillOutcome>({
        {"failed without message", R"({"failed":{}})", keyNotFound, "failed._0"},
        {"failed with a number", R"({"failed":{"_0":3}})", typeMismatch, "failed._0"},
        {"two cases", R"({"created":{},"forbidden":{}})", typeMismatch},
        {"case value not an object", R"({"created":[]})", typeMismatch, "created"},
    });
    expectKeyCountFailure([] { json::decodeDocument<BackfillOutcome>(R"({"created":{},"forbidden":{}})"); });
}

TEST(IntegrationFetchOutcome, RoundTripAndRequiredKeys) {
    // The keys of the failures need not be app ids: here one names the integration itself.
    const IntegrationFetchOutcome outcome(2, {{"Integration", "That integration is currently disabled."}});
    EXPECT_EQ(roundTrip(outcome), outcome);
    // A count of zero and an empty failure map are still written, because reading requires both
    // keys.
    EXPECT_EQ(IntegrationFetchOutcome(0).toJson(),
              (QJsonObject{{"fetchedAppCount", 0}, {"failures", QJsonObject()}}));
    EXPECT_NE(IntegrationFetchOutcome(0), IntegrationFetchOutcome(0, {{"42", "x"}}));
    // The count 1.5 is a number but not a whole one, so it is reported as dataCorrupted and not as
    // a type mismatch.
    expectDecoding<IntegrationFetchOutcome>({
        {"no failures", R"({"fetchedAppCount":1})", keyNotFound, "failures"},
        {"no count", R"({"failures":{}})", keyNotFound, "fetchedAppCount"},
        {"fractional count", R"({"fetchedAppCount":1.5,"failures":{}})", dataCorrupted, "fetchedAppCount"},
        {"failure not text", R"({"fetchedAppCount":1,"failures":{"42":false}})", typeMismatch, "failures.42"},
        {"unknown key", R"({"fetchedAppCount":1,"failures":{},"more":true})", decodes},
    });
}

}  // namespace
