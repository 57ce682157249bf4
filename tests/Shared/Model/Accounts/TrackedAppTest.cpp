/*
 * Builds tracked-app records and checks that they survive being written to JSON and read back,
 * that bad input fails with the right error at the right path, and that equality and hashing
 * agree. A minimal record with the required fields is the base, and the full record and the
 * variants start from it and add optional fields. The tests mostly compare a decoded record with
 * the one built here, so a field added to the record but not set in the full one goes unchecked.
 * Dates are tried in both the config form and the ISO form.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "Model/Accounts/TrackedApp.h"
#include "support/RecordTestSupport.h"

using namespace orv;
using namespace orvtest;

namespace {

// Written in lower case here, while the JSON is expected in upper case. The comparison is between
// UUID values, so letter case in the input has no effect on equality.
const QUuid kAccount("{5a0e2c1b-7f3d-4e2a-9b8c-1d2e3f4a5b6c}");
// This moment is 8831 days and 47109 seconds after 2001-01-01 UTC, and 8831 * 86400 + 47109 =
// 763045509, the number expected in the config form.
const QDateTime kRequested(QDate(2025, 3, 7), QTime(13, 5, 9), Qt::UTC);

TrackedApp minimalApp() {
    TrackedApp app;
    app.id = "42";
    app.accountID = kAccount;
    app.name = "Weather";
    app.currency = "EUR";
    return app;
}

HighlightCard card(const QString& column) {
    HighlightCard c;
    // The last two digits come from the length of the column name: "downloads" gives 19 and
    // "proceeds" gives 18. Two columns of equal length would share an id, and a name of 90
    // characters or more would make the UUID text too long.
    c.id = QUuid("{00000000-0000-4000-8000-0000000000" + QString::number(10 + column.size()) + "}");
    c.columnID = column;
    return c;
}

TrackedApp fullApp() {
    TrackedApp app = minimalApp();
    app.bundleID = "com.example.weather";
    // One event leaves its last member unset and the other fills it, so the round trip covers both
    // forms.
    app.events = {AppEvent{"2025-03-01", "Launch", EventType::campaign, EventOrigin::manual, std::nullopt},
                  AppEvent{"2025-03-02", "2.0", EventType::version, EventOrigin::manual, QString("IOS")}};
    app.ongoingRequestID = "req-1";
    app.reportsRequestedAt = kRequested;
    app.backfillRequestedAt = kRequested.addSecs(90);
    app.timelineColumns = QStringList{"downloads", "proceeds"};
    app.iconSourceURL = "https://example.com/icon.png";
    // An explicit false counts as a present value and is written, which the key count in the
    // round-trip test relies on.
    app.isDemo = false;
    app.dismissedNotices = QStringList{"helpDataTiming"};
    // The "sales" section has no cards on purpose: an empty section must still be there after
    // reading back.
    app.highlightCards =
        QMap<QString, QList<HighlightCard>>{{"appStore", {card("downloads")}}, {"sales", {}}};
    return app;
}

TEST(TrackedApp, MinimalRecordWritesTheFiveRequiredKeys) {
    const TrackedApp app = minimalApp();
    const QJsonObject object = app.toJson();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical and does not
    // follow the order of the fields.
    EXPECT_EQ(object.keys(), QStringList({"accountID", "currency", "events", "id", "name"}));
    // An empty event list is still written, because reading fails with keyNotFound when "events"
    // is missing.
    EXPECT_EQ(object.value("events"), QJsonValue(QJsonArray()));
    EXPECT_EQ(object.value("accountID"), QJsonValue("5A0E2C1B-7F3D-4E2A-9B8C-1D2E3F4A5B6C"));
    EXPECT_EQ(roundTrip(app), app);
}

TEST(TrackedApp, EveryFieldRoundTripsInBothDateForms) {
    const TrackedApp app = fullApp();
    const QJsonObject config = app.toJson();
    // The five required keys plus the nine optional fields that fullApp sets. A new optional field
    // changes this number once fullApp sets it.
    EXPECT_EQ(config.size(), 14);
    // config.json counts seconds from 2001-01-01.
    EXPECT_EQ(config.value("reportsRequestedAt").toDouble(), 763045509.0);
    EXPECT_EQ(TrackedApp::fromJson(json::Object(config)), app);

    const QJsonObject iso = app.toJson(json::DateForm::iso8601);
    EXPECT_EQ(iso.value("reportsRequestedAt"), QJsonValue("2025-03-07T13:05:09Z"));
    EXPECT_EQ(TrackedApp::fromJson(json::Object(iso), json::DateForm::iso8601), app);
}

TEST(TrackedApp, ReadingRules) {
    const char* head =
        R"("id":"42","accountID":"5a0e2c1b-7f3d-4e2a-9b8c-1d2e3f4a5b6c","name":"Weather","currency":"EUR")";
    // The rest must be empty or start with a comma, since it is pasted directly behind the last
    // required key.
    auto doc = [&](const char* rest) { return QByteArray("{") + head + rest + "}"; };
    const QByteArray nulls =
        doc(R"(,"events":[],"bundleID":null,"isDemo":null,"highlightCards":null,"extra":{"a":1})");
    const QByteArray noEvents = doc("");
    const QByteArray nullEvents = doc(R"(,"events":null)");
    const QByteArray demoText = doc(R"(,"events":[],"isDemo":"yes")");
    const QByteArray columnsNumber = doc(R"(,"events":[],"timelineColumns":[1])");
    const QByteArray dateText = doc(R"(,"events":[],"reportsRequestedAt":"2025-03-07T13:05:09Z")");
    const QByteArray badEvent = doc(R"(,"events":[{"date":"2025-03-01","label":"x"}])");
    const QByteArray badCards = doc(R"(,"events":[],"highlightCards":{"sales":[{"span":"last7"}]})");
    expectDecoding<TrackedApp>(
        {
            {"nulls read as absent, unknown keys ignored", nulls.constData(), decodes},
            {"no events", noEvents.constData(), keyNotFound, "events"},
            {"null events", nullEvents.constData(), valueNotFound, "events"},
            {"no id",
             R"({"accountID":"5A0E2C1B-7F3D-4E2A-9B8C-1D2E3F4A5B6C","name":"W","currency":"EUR","events":[]})",
             keyNotFound, "id"},
            {"account not a UUID",
             R"({"id":"42","accountID":"acct-1","name":"W","currency":"EUR","events":[]})", dataCorrupted,
             "accountID"},
            {"isDemo as text", demoText.constData(), typeMismatch, "isDemo"},
            {"column as number", columnsNumber.constData(), typeMismatch, "timelineColumns[0]"},
            {"ISO date in config.json", dateText.constData(), typeMismatch, "reportsRequestedAt"},
            {"event without type", badEvent.constData(), keyNotFound, "events[0].type"},
            {"card without column", badCards.constData(), keyNotFound, "highlightCards.sales[0].columnID"},
        },
        [](const TrackedApp& app) {
            // Equality with the minimal app shows that the null bundleID, isDemo and
            // highlightCards were read as unset, not as empty or false values.
            EXPECT_EQ(app, minimalApp());  // lower-case account read as the same UUID
            EXPECT_FALSE(app.toJson().contains("extra"));
            EXPECT_EQ(app.toJson().value("accountID"), QJsonValue("5A0E2C1B-7F3D-4E2A-9B8C-1D2E3F4A5B6C"));
        });
}

TEST(TrackedApp, AbsentDiffersFromFalseOrEmpty) {
    const TrackedApp base = minimalApp();
    auto with = [&](auto change) {
        TrackedApp app = base;
        change(app);
        return app;
    };
    // Each variant sets one optional field to its emptiest value. Keep the order, because entries
    // 1 and 2 are compared by index at the end.
    const TrackedApp variants[] = {
        with([](TrackedApp& a) { a.isDemo = false; }),
        with([](TrackedApp& a) { a.timelineColumns = QStringList(); }),
        with([](TrackedApp& a) { a.dismissedNotices = QStringList(); }),
        with([](TrackedApp& a) { a.highlightCards = QMap<QString, QList<HighlightCard>>(); }),
        with([](TrackedApp& a) { a.bundleID = QString(); }),
    };
    for (const TrackedApp& v : variants) {
        EXPECT_NE(v, base);
        // Stricter than a hash has to be: the hash must take in whether a field is set, not only
        // its content.
        EXPECT_NE(qHash(v), qHash(base));
        EXPECT_EQ(roundTrip(v), v);
    }
    // Empty columns and empty dismissed notices are different fields.
    EXPECT_NE(qHash(variants[1]), qHash(variants[2]));
}

TEST(TrackedApp, EqualityAndHashing) {
    const TrackedApp app = fullApp();
    TrackedApp reordered = app;
    // The order of events is part of the record, so swapping two of them makes a different app.
    std::swap(reordered.events[0], reordered.events[1]);
    EXPECT_NE(reordered, app);

    // The same cards inserted section by section in another order.
    TrackedApp other = app;
    // QMap keeps its keys sorted, so the order of insertion must show neither in equality nor in
    // the hash.
    QMap<QString, QList<HighlightCard>> cards;
    cards.insert("sales", {});
    cards.insert("appStore", {card("downloads")});
    other.highlightCards = cards;
    EXPECT_EQ(other, app);
    EXPECT_EQ(qHash(other), qHash(app));

    TrackedApp moreCards = app;
    (*moreCards.highlightCards)["sales"].append(card("proceeds"));
    EXPECT_NE(moreCards, app);

    // The first two entries are equal and collapse into one, which leaves three distinct apps.
    QSet<TrackedApp> set{app, other, moreCards, minimalApp()};
    EXPECT_EQ(set.size(), 3);
}

}  // namespace
