// "sync_status" and "subscription_events" over a fixture data folder: stored states, Sales-report
// days, and the reasons given when no Subscription Event report covers a range.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "Catalog/DailyMetric.h"
#include "Model/Sales/SalesReportImportState.h"
#include "Services/SalesReports/SalesReportArchive.h"
#include "mcp/MCPFixture.h"

namespace {

using orvtest::dayMetrics;

class MCPStatusToolsTest : public orvtest::MCPFixture {
protected:
    static orv::SalesReportDay eventDay(QList<orv::SubscriptionEventCount> events, double renewals = 0,
                                        double due = 0) {
        orv::SalesReportDay day;
        day.subscriptionEvents = std::move(events);
        day.metrics[*orv::DailyMetric::fromRawValue("subscriptionRenewals")] = renewals;
        day.metrics[*orv::DailyMetric::fromRawValue("subscriptionRenewalsDue")] = due;
        return day;
    }
    static orv::SubscriptionEventCount event(const char* name, const char* territory, double count,
                                             std::optional<QString> offer = std::nullopt) {
        return {name, offer, "Pro", territory, count};
    }
    QJsonObject range(const char* start, const char* end, const char* split = nullptr) {
        QJsonObject a{{"appId", "123"}, {"start", start}, {"end", end}};
        if (split) a["split"] = split;
        return a;
    }
    void saveImportState(const orv::SalesReportImportState& state) {
        orv::SalesReportArchive(orv::DataPaths(root.path())).saveState(state, account.id);
    }
};

TEST_F(MCPStatusToolsTest, SyncStatusOfAnAppNeverSynced) {
    const QJsonObject answer = call("sync_status", {{"appId", "456"}});
    EXPECT_EQ(answer, (QJsonObject{{"appId", "456"},
                                   {"name", "Timer"},
                                   {"today", "2025-03-10"},
                                   {"lastSyncAttemptAt", QJsonValue::Null},
                                   {"lastSyncSucceededAt", QJsonValue::Null},
                                   {"reportsRequestedAt", QJsonValue::Null},
                                   {"lastError", QJsonValue::Null},
                                   {"snapshotRequestError", QJsonValue::Null},
                                   {"reportsNeedSwitchingOn", false},
                                   {"historyNeedsSwitchingOn", false},
                                   {"integrationErrors", QJsonObject()},
                                   {"generatedAt", QJsonValue::Null},
                                   {"dataChangedAt", QJsonValue::Null},
                                   {"dataStart", QJsonValue::Null},
                                   {"dataEnd", QJsonValue::Null},
                                   {"salesReportStart", QJsonValue::Null},
                                   {"salesReportEnd", QJsonValue::Null}}));
}

// A sync state an older agent wrote with a token a server echoed into its error texts: the answer
// leaves the token out and keeps the rest of each text.
TEST_F(MCPStatusToolsTest, SyncStatusLeavesOutTokensStoredInErrorTexts) {
    const QString token =
        "eyJhbGciOiJFUzI1NiIsInR5cCI6IkpXVCJ9.eyJpc3MiOiJvbGQtYWdlbnQifQ.c2lnbmF0dXJlLW9sZA";
    write("sync-state/123.json",
          QJsonDocument(QJsonObject{{"schemaVersion", 1},
                                    {"lastError", "Token " + token + " expired"},
                                    {"snapshotRequestError", "Authorization: Bearer " + token},
                                    {"integrationErrors", QJsonObject{{"ga", "Rejected Bearer " + token}}}})
              .toJson());

    const QJsonObject answer = call("sync_status", {{"appId", "123"}});
    EXPECT_EQ(answer["lastError"].toString(), "Token <token redacted> expired");
    EXPECT_EQ(answer["snapshotRequestError"].toString(), "<credential redacted> <credential redacted>");
    EXPECT_EQ(answer["integrationErrors"].toObject(),
              (QJsonObject{{"ga", "Rejected Bearer <credential redacted>"}}));
    EXPECT_FALSE(QJsonDocument(answer).toJson().contains("c2lnbmF0dXJlLW9sZA"));
}

TEST_F(MCPStatusToolsTest, SyncStatusReadsStateMetricsAndSalesDays) {
    orv::AppSyncState state;
    state.lastSyncAttemptAt = QDateTime(QDate(2025, 3, 9), QTime(8, 0), Qt::UTC);
    state.lastSyncSucceededAt = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);  // the distant past
    state.lastError = "Key revoked";
    state.integrationErrors["ga"] = "expired";
    setSyncState(state);
    setMetrics({{"2025-01-01", dayMetrics({{"sales", 1}})}, {"2025-01-05", dayMetrics({{"sales", 1}})}});
    orv::SalesReportDay later;
    later.metrics[*orv::DailyMetric::fromRawValue("sales")] = 2;
    setSales({{"2025-01-09", later}});

    const QJsonObject answer = call("sync_status", {{"appId", "123"}});
    EXPECT_EQ(answer["lastSyncAttemptAt"].toString(), "2025-03-09T08:00:00Z");
    EXPECT_TRUE(answer["lastSyncSucceededAt"].isNull());
    EXPECT_EQ(answer["lastError"].toString(), "Key revoked");
    EXPECT_EQ(answer["integrationErrors"].toObject(), (QJsonObject{{"ga", "expired"}}));
    EXPECT_EQ(answer["generatedAt"].toString(), "2025-03-04T10:00:00Z");
    EXPECT_EQ(answer["dataEnd"].toString(), "2025-01-05");
    EXPECT_EQ(answer["salesReportEnd"].toString(), "2025-01-09");
    EXPECT_EQ(answer["reportsFound"].toArray(), (QJsonArray{"Alpha", "Zeta"}));
    EXPECT_EQ(answer["backfill"].toObject()["snapshotPresent"], false);

    // Synced since without a change to the file: the data was collected at the sync state's time.
    state.lastSyncSucceededAt = QDateTime(QDate(2025, 3, 9), QTime(8, 0, 5), Qt::UTC);
    setSyncState(state);
    EXPECT_EQ(call("sync_status", {{"appId", "123"}})["generatedAt"].toString(), "2025-03-09T08:00:05Z");
}

TEST_F(MCPStatusToolsTest, SubscriptionEventsGroupAndRankEvents) {
    setSales({{"2025-01-01",
               eventDay({event("Renew", "DE", 2), event("Start Introductory Offer", "DE", 3, "Free Trial"),
                         event("Start Introductory Offer", "US", 1)},
                        4, 5)},
              {"2025-01-02", eventDay({event("Renew", "US", 2)}, 1, 0)},
              {"2025-01-03", eventDay({})}});
    const QJsonObject answer = call("subscription_events", range("2025-01-01", "2025-01-05"));
    EXPECT_TRUE(answer["available"].toBool());
    EXPECT_EQ(answer["daysCovered"].toInt(), 3);
    EXPECT_EQ(answer["lastCoveredDay"].toString(), "2025-01-03");
    EXPECT_TRUE(answer["split"].isNull());
    EXPECT_EQ(answer["rates"].toObject()["retentionRate"].toDouble(), 1.0);
    EXPECT_EQ(
        answer["rows"].toArray(),
        (QJsonArray{
            QJsonObject{{"event", "Renew"}, {"count", 4}},
            QJsonObject{{"event", "Start Introductory Offer"}, {"offerType", "Free Trial"}, {"count", 3}},
            QJsonObject{{"event", "Start Introductory Offer"}, {"count", 1}}}));

    const QJsonArray byTerritory =
        call("subscription_events", range("2025-01-01", "2025-01-01", "territory"))["rows"].toArray();
    EXPECT_EQ(byTerritory[1].toObject()["territory"].toString(), "DE");
    EXPECT_FALSE(byTerritory[1].toObject()["countryName"].toString().isEmpty());
    EXPECT_EQ(call("subscription_events", range("2025-01-01", "2025-01-01", ""))["split"], QJsonValue::Null);
    EXPECT_EQ(refusal("subscription_events", range("2025-01-01", "2025-01-01", "country")),
              "\u201Csplit\u201D must be one of: subscription, territory.");
}

TEST_F(MCPStatusToolsTest, UncoveredRangesSayWhy) {
    const auto reason = [this](const char* start, const char* end) {
        const QJsonObject answer = call("subscription_events", range(start, end));
        EXPECT_FALSE(answer["available"].toBool());
        return answer["reason"].toString();
    };
    EXPECT_EQ(reason("2025-01-01", "2025-01-02"),
              "Orvenna is still downloading the past year of Apple\u2019s Subscription Event reports. Try "
              "again in a few "
              "minutes.");

    orv::SalesReportImportState state;
    state.lastError = "HTTP 500";
    state.failingSince = QDateTime(QDate(2025, 3, 1), QTime(0, 0), Qt::UTC);
    state.lastErrorAt = state.failingSince->addSecs(299);
    saveImportState(state);
    EXPECT_EQ(
        reason("2025-01-01", "2025-01-02"),
        "This app had no subscription events in the past year, so it most likely sells no subscriptions.");
    state.lastErrorAt = state.failingSince->addSecs(300);
    saveImportState(state);
    EXPECT_EQ(reason("2025-01-01", "2025-01-02"),
              "Downloading Apple\u2019s Sales and Trends reports failed: HTTP 500");
    saveImportState({});

    setSales({{"2025-01-10", eventDay({})}, {"2025-01-20", eventDay({})}});
    EXPECT_EQ(reason("2025-02-01", "2025-02-02"),
              "Apple hasn\u2019t published Subscription Event reports past 2025-01-20 yet. Each day arrives "
              "about a "
              "day late.");
    EXPECT_EQ(reason("2025-01-11", "2025-01-12"),
              "No Subscription Event report covers this range for this app.");
    EXPECT_EQ(reason("2025-01-01", "2025-01-02"),
              "Orvenna keeps Apple\u2019s last year of Subscription Event reports, from 2025-01-10 on.");

    account.vendorNumber = "   ";
    app().updateAccount(account);
    EXPECT_EQ(reason("2025-01-01", "2025-01-02"),
              "The account has no vendor number, so Orvenna can\u2019t download Apple\u2019s Sales and "
              "Trends reports. "
              "It can be added in Settings \u203A Accounts.");
}

TEST_F(MCPStatusToolsTest, EventsInDateOrderWithPlatformNames) {
    orv::TrackedApp tracked = *app().app("123");
    const auto event = [](const char* date, const char* label, orv::EventType type,
                          std::optional<QString> platform = std::nullopt) {
        orv::AppEvent e;
        e.date = date;
        e.label = label;
        e.type = type;
        e.platform = std::move(platform);
        return e;
    };
    tracked.events = {event("2025-02-01", "Sale", orv::EventType::campaign, "IOS"),
                      event("2025-01-01", "2.0", orv::EventType::version, "MAC_OS"),
                      event("2025-02-01", "Post", orv::EventType::blog)};
    app().updateApp(tracked);
    const QJsonArray events = call("events", {{"appId", "123"}})["events"].toArray();
    ASSERT_EQ(events.size(), 3);
    EXPECT_EQ(events[0].toObject(), (QJsonObject{{"date", "2025-01-01"},
                                                 {"label", "2.0"},
                                                 {"type", "version"},
                                                 {"typeName", "Version"},
                                                 {"platform", "MAC_OS"},
                                                 {"platformName", "Mac"},
                                                 {"platformQualifiedLabel", "Mac: 2.0"}}));
    EXPECT_EQ(events[1].toObject()["platform"].toString(), "IOS");
    EXPECT_TRUE(events[1].toObject()["platformName"].isNull());
    EXPECT_EQ(events[2].toObject()["typeName"].toString(), "Content");
    EXPECT_EQ(call("events", {{"appId", "456"}})["events"].toArray(), QJsonArray());
}

}  // namespace
