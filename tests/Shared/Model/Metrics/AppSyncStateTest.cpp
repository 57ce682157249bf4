/*
 * Checks the stored sync state of an app: what a fresh state writes, that a fully filled one
 * survives JSON, and which documents are refused. Two keys are required and written even for a
 * fresh state, while the optional ones appear only when set. The flags therefore have three
 * states, unset, false and true, and the tests make sure that false is not lost on the way.
 */
#include <gtest/gtest.h>

#include "Model/Metrics/AppSyncState.h"
#include "support/RecordTestSupport.h"

using namespace orv;
using namespace orvtest;

namespace {

const QDateTime kDay(QDate(2025, 3, 7), QTime(13, 5, 9), Qt::UTC);

TEST(AppSyncState, DefaultStateIsTwoKeys) {
    const AppSyncState state;
    // The version and the error map are written even at their defaults, because reading fails if
    // either is missing.
    EXPECT_EQ(state.toJson(), (QJsonObject{{"schemaVersion", 1}, {"integrationErrors", QJsonObject()}}));
    EXPECT_EQ(json::decodeDocument<AppSyncState>(R"({"schemaVersion":1,"integrationErrors":{}})"), state);
}

TEST(AppSyncState, EveryFieldRoundTrips) {
    AppSyncState state;
    // Values differ from the defaults and the dates from each other, so a field that is dropped or
    // swapped with another shows up in the round trip.
    state.schemaVersion = 7;
    state.ongoingRequestID = "r-1";
    state.reportsRequestedAt = kDay;
    state.backfillRequestedAt = kDay.addDays(1);
    state.lastSyncAttemptAt = kDay.addSecs(60);
    state.lastSyncSucceededAt = kDay.addSecs(30);
    state.lastError = "The network connection was lost.";
    state.lastErrorCode = "NETWORK";
    state.nextSyncAttemptAt = kDay.addSecs(3600);
    state.snapshotRequestError = "Forbidden";
    state.integrationErrors = {{"i-1", "expired"}};
    state.ratingsError = "timeout";
    state.reportsNeedSwitchingOn = false;
    state.historyNeedsSwitchingOn = true;
    const QJsonObject object = state.toJson();
    // One key for each of the 14 fields set above. A field added to the state should be set here
    // too, or its round trip goes untested.
    EXPECT_EQ(object.size(), 14);
    EXPECT_EQ(object.value("reportsNeedSwitchingOn"), QJsonValue(false));
    EXPECT_EQ(object.value("reportsRequestedAt"), QJsonValue("2025-03-07T13:05:09Z"));
    EXPECT_EQ(object.value("schemaVersion"), QJsonValue(7));
    EXPECT_EQ(roundTrip(state), state);
}

TEST(AppSyncState, ReadingRules) {
    // A required key that is null gives a different error from one that is missing. For an
    // optional key null simply means unset, and unknown keys are ignored, so the last row equals a
    // fresh state.
    expectDecoding<AppSyncState>(
        {
            {"missing integrationErrors", R"({"schemaVersion":1,"lastError":"x"})", keyNotFound,
             "integrationErrors"},
            {"missing schemaVersion", R"({"integrationErrors":{}})", keyNotFound, "schemaVersion"},
            {"null schemaVersion", R"({"schemaVersion":null,"integrationErrors":{}})", valueNotFound,
             "schemaVersion"},
            {"fractional schemaVersion", R"({"schemaVersion":1.5,"integrationErrors":{}})", dataCorrupted,
             "schemaVersion"},
            {"flag as text", R"({"schemaVersion":1,"integrationErrors":{},"reportsNeedSwitchingOn":"yes"})",
             typeMismatch, "reportsNeedSwitchingOn"},
            {"error as number", R"({"schemaVersion":1,"integrationErrors":{"i":3}})", typeMismatch,
             "integrationErrors.i"},
            {"date not ISO", R"({"schemaVersion":1,"integrationErrors":{},"lastSyncAttemptAt":"yesterday"})",
             dataCorrupted, "lastSyncAttemptAt"},
            {"null optional and unknown key",
             R"({"schemaVersion":1,"integrationErrors":{},"lastError":null,"lastSyncAttemptAt":null,"x":[]})",
             decodes},
        },
        [](const AppSyncState& s) { EXPECT_EQ(s, AppSyncState()); });
}

TEST(AppSyncState, FlagsHaveThreeStates) {
    const auto clear = json::decodeDocument<AppSyncState>(
        R"({"schemaVersion":1,"integrationErrors":{},"reportsNeedSwitchingOn":false})");
    // This fails for an unset flag as well, since an empty optional does not equal false.
    EXPECT_EQ(clear.reportsNeedSwitchingOn, false);
    EXPECT_EQ(clear.toJson().value("reportsNeedSwitchingOn"), QJsonValue(false));
    EXPECT_NE(clear, AppSyncState());
    EXPECT_FALSE(AppSyncState().toJson().contains("reportsNeedSwitchingOn"));

    AppSyncState a;
    a.integrationErrors = {{"i-1", "expired"}, {"i-2", "revoked"}};
    AppSyncState b = a;
    // Only the case of one error text changes, and that is enough to make the states differ.
    b.integrationErrors["i-2"] = "Revoked";
    EXPECT_NE(a, b);
}

}  // namespace
