// The legacy report history: loading, the request ladder, the baseline and resolving.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "Services/Formats/Gzip.h"
#include "Services/Sync/ReportHistory.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

// Used both as the report name in the entries and as the key into baseline and breakdowns, so the
// two sides must share it.
const QString crashes = QStringLiteral("App Crashes");

// Metrics, breakdown and owner are all keyed by the same single day. The "winner" key is left out,
// which the loading test relies on.
QJsonObject selection(const QString& day, const QJsonObject& metrics, const QJsonObject& breakdown = {}) {
    return {{"metrics", QJsonObject{{day, metrics}}},
            {"breakdown", QJsonObject{{day, breakdown}}},
            {"dimensions", QJsonArray{"device"}},
            {"owner", QJsonObject{{day, "2024-05-02"}}}};
}

// The report ID is derived from the request, so "cur" gives "r-cur". Schemas stay empty unless a
// test needs them.
QJsonObject entry(const QString& request, const QString& access, const QJsonObject& selection,
                  const QJsonObject& schemas = {}) {
    return {{"requestID", request},  {"accessType", access},   {"reportID", "r-" + request},
            {"reportName", crashes}, {"selection", selection}, {"schemas", schemas}};
}

// The baseline is empty, but one baseline day, 2024-04-01, is in each document. No entry here
// covers it, so resolving must add it from this list.
QByteArray document(const QJsonArray& entries, qint64 version = 1) {
    return QJsonDocument(QJsonObject{{"version", version},
                                     {"entries", entries},
                                     {"baseline", QJsonObject{}},
                                     {"baselineDays", QJsonArray{"2024-04-01"}}})
        .toJson();
}

QJsonObject schema(const QStringList& metrics, const QStringList& dimensions) {
    return {{"metrics", QJsonArray::fromStringList(metrics)},
            {"dimensions", QJsonArray::fromStringList(dimensions)}};
}

TEST(ReportHistory, LoadsVersionOneOnlyAndOrdersTheLadder) {
    orvtest::TempDir dir;
    // A missing file gives no history without an error. A file of another version, or one that is
    // not gzip, throws instead, so callers can tell the two apart.
    EXPECT_FALSE(ReportHistory::load(dir.path()));
    const QJsonObject empty = selection("2024-05-01", {});
    orvtest::writeFile(
        dir.file(".report-history.json.gz"),
        gzipped(document({entry("snap", "ONE_TIME_SNAPSHOT", empty), entry("old", "ONGOING", empty),
                          entry("cur", "ONGOING", empty), entry("odd", "OTHER", empty),
                          entry("cur", "ONE_TIME_SNAPSHOT", empty)})));
    const auto history = ReportHistory::load(dir.path());
    ASSERT_TRUE(history);
    QStringList order;
    for (const auto& e : history->ladder("cur")) order.append(e.requestID + "/" + e.accessType);
    // The asked request comes first, ongoing before snapshot, then the other ongoing entry, then
    // the snapshots in stored order. That last step does not skip the asked request, so cur's
    // snapshot is listed twice. The entry with access type OTHER is on no step.
    EXPECT_EQ(order, (QStringList{"cur/ONGOING", "cur/ONE_TIME_SNAPSHOT", "old/ONGOING",
                                  "snap/ONE_TIME_SNAPSHOT", "cur/ONE_TIME_SNAPSHOT"}));
    EXPECT_TRUE(history->entries[0].selection.winner.empty());  // "winner" may be missing

    orvtest::writeFile(dir.file(".report-history.json.gz"), gzipped(document({}, 2)));
    EXPECT_THROW(ReportHistory::load(dir.path()), Error);
    orvtest::writeFile(dir.file(".report-history.json.gz"), "not gzip");
    EXPECT_THROW(ReportHistory::load(dir.path()), Error);
}

TEST(ReportHistory, HigherEntriesWinAndALowerOneAddsMetricsWithASharedSchema) {
    const QString day = "2024-05-01";
    // The lower entry is listed first, so the win of cur cannot come from its place in the
    // document.
    ReportHistory history = ReportHistory::decode(
        document({entry("snap", "ONE_TIME_SNAPSHOT", selection(day, {{"crashes", 9}, {"crashingDevices", 4}}),
                        {{day, schema({"crashes", "crashingDevices"}, {"device"})}}),
                  entry("cur", "ONGOING",
                        selection(day, {{"crashes", 5}},
                                  {{"crashes", QJsonObject{{"device", QJsonObject{{"iPad", 5}}}}}}),
                        {{day, schema({"crashes"}, {"device", "territory"})}})}));
    // For 2024-05-01 the baseline says 1 and must lose to the entries; 2024-04-30 is covered by no
    // entry, so its 2 has to come through.
    ReportHistory::Baseline carried;
    carried.metrics = {{day, {{"crashes", 1}}}, {"2024-04-30", {{"crashes", 2}}}};
    carried.rows = {{"2024-04-30", {{"crashes", {{"device", {{"iPhone", 2}}}}}}}};
    history.baseline[crashes] = carried;

    const auto resolved = history.resolve("cur");
    // The ongoing entry's 5 beats the snapshot's 9. It has no crashingDevices, so the snapshot's 4
    // is added for the same day.
    EXPECT_EQ(resolved.metrics.at(day).at("crashes"), 5);
    EXPECT_EQ(resolved.metrics.at(day).at("crashingDevices"), 4);
    EXPECT_EQ(resolved.metrics.at("2024-04-30").at("crashes"), 2);  // baseline fills the uncovered day
    EXPECT_TRUE(resolved.metrics.count("2024-04-01"));              // every baseline day is present
    const auto& report = resolved.breakdowns.at(crashes);
    // When two entries feed one day, the schema keeps what both have: crashes out of the metrics,
    // device out of the dimensions. territory drops out because the snapshot did not have it.
    EXPECT_EQ(report.schemas.at(day), (BreakdownSchema{{"crashes"}, {"device"}}));
    EXPECT_EQ(report.rows.at(day).at("crashes").at("device").at("iPad"), 5);
    // Rows of this day came from the baseline, which brings no schema with them.
    EXPECT_EQ(report.unstamped, QSet<QString>{"2024-04-30"});
    // No entry names this report, yet it has a place in the result.
    EXPECT_TRUE(resolved.breakdowns.count("App Store Discovery and Engagement Detailed"));
}

TEST(ReportHistory, TheBaselineComesFromTheOldMetricsAndBreakdownFiles) {
    orvtest::TempDir dir;
    AppMetricsFile previous;
    previous.daily["2024-05-01"].crashes = 3;
    previous.daily["2024-05-02"].crashes = 0;  // all zero and no rows: dropped
    // A day without report data is left out of baselineDays, unlike the all-zero 2024-05-02, which
    // stays known as a covered day though it carries no metrics.
    previous.daily["2024-05-03"].hasReportData = false;
    ReportHistory history;
    // Neither source gives anything here: there is no previous metrics file, and the folder is
    // empty.
    history.recordBaseline(std::nullopt, dir.path());
    EXPECT_TRUE(history.baseline.empty());
    history.recordBaseline(previous, std::nullopt);
    EXPECT_EQ(history.baselineDays, (QSet<QString>{"2024-05-01", "2024-05-02"}));
    const auto& carried = history.baseline.at(crashes);
    EXPECT_EQ(carried.metrics.size(), 1u);
    EXPECT_EQ(carried.metrics.at("2024-05-01").at("crashes"), 3);
    EXPECT_TRUE(carried.rows.empty());
}

}  // namespace
