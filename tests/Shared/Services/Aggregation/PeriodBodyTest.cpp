// The period body: number encoding, empty ranges, days the Sales report filled in ahead of the
// analytics reports, and the deltas between two periods.
#include <gtest/gtest.h>

#include "Catalog/ReportSpec.h"
#include "Services/Aggregation/PeriodBody.h"
#include "support/DailyMetricsBuilders.h"

namespace orv {
namespace {

using orvtest::dayMetrics;

// Whole values are written as integers and others rounded to six decimals, while missing, infinite
// and NaN values become null. Scaling by a million takes 1e302 to 1e308, which a double can still
// hold, but 1.7e303 to 1.7e309, which it cannot.
TEST(PeriodBody, JsonNumbers) {
    struct Case {
        std::optional<double> value;
        QJsonValue expected;
    };
    const Case cases[] = {
        {std::nullopt, QJsonValue::Null},
        {std::numeric_limits<double>::infinity(), QJsonValue::Null},
        {std::nan(""), QJsonValue::Null},
        {3.0, QJsonValue(qint64(3))},
        {-2.0, QJsonValue(qint64(-2))},
        {0.1234567, 0.123457},
        {2.5e15, 2.5e15},
        // Finite, but scaled to six decimals it overflows: no number to give.
        {1e302, 1e302},
        {1.7e303, QJsonValue::Null},
        {-std::numeric_limits<double>::max(), QJsonValue::Null},
    };
    for (const Case& c : cases) {
        const QJsonValue encoded = jsonNumber(c.value);
        EXPECT_EQ(encoded, c.expected) << (c.value ? *c.value : -1);
    }
}

TEST(PeriodBody, AnEmptyOrReversedRangeKnowsNothing) {
    // The first range has seven days without entries, the second runs backwards and counts as zero
    // days. Apart from daysInRange both must give the same result.
    for (const auto& [from, through, days] :
         {std::tuple{"2025-01-01", "2025-01-07", 7}, {"2025-01-07", "2025-01-01", 0}}) {
        const PeriodBody body = PeriodBody::make({}, from, through);
        EXPECT_EQ(body.daysInRange, days);
        EXPECT_EQ(body.daysWithData, 0);
        // Sales is a plain sum and so 0 even without data; the reported flag below is what marks
        // it as not known.
        EXPECT_EQ(body.totals.value("sales"), 0.0);
        EXPECT_EQ(body.totals.value("restores"), std::nullopt);
        // Looking up a missing key also yields an empty optional, so the key's presence is checked
        // separately from its value.
        EXPECT_TRUE(body.totals.contains("proceeds"));
        EXPECT_EQ(body.totals.value("proceeds"), std::nullopt);
        EXPECT_EQ(body.rates.value("salesPerDay"), std::nullopt);
        EXPECT_FALSE(body.reported.value("sales"));
        // No integration provider is enabled: those keys are missing, not null.
        EXPECT_FALSE(body.snapshots.contains("activeUsers"));
        EXPECT_FALSE(body.rates.contains("arpu"));
        EXPECT_TRUE(body.snapshots.contains("ratingCount"));
    }
}

TEST(PeriodBody, DaysFilledInBySalesMakeTheMissingAnalyticsUnknown) {
    // Looking the name up keeps the test tied to whichever report supplies the downloads. It
    // relies on both download columns sharing that report, hence the assertion.
    const QString downloads = ReportSpec::reportNameByMetricKey().value("redownloads");
    ASSERT_EQ(downloads, ReportSpec::reportNameByMetricKey().value("firstTimeDownloads"));
    DailyMetrics awaiting =
        dayMetrics({{"firstTimeDownloads", 4}, {"uniqueImpressions", 10}, {"pageViews", 5}, {"sales", 8}});
    awaiting.pendingReports = QStringList{downloads};
    // The sales report supplied first-time downloads and sales for this day, which leaves
    // redownloads as the column still unknown.
    awaiting.salesReportMetrics = QSet<QString>{"firstTimeDownloads", "sales"};
    const DailyMetricsByDay daily = {{"2025-01-01", dayMetrics({{"firstTimeDownloads", 6},
                                                                {"redownloads", 2},
                                                                {"uniqueImpressions", 90},
                                                                {"pageViews", 45},
                                                                {"sales", 2}})},
                                     {"2025-01-02", awaiting}};
    const PeriodBody body = PeriodBody::make(daily, "2025-01-01", "2025-01-02");
    EXPECT_EQ(body.daysAwaitingAnalytics, 1);
    // Known on both days, 6 + 4. Redownloads are known on January 1 alone, so their total is
    // withheld instead of showing 2 as if it were complete, and the figures built on them are
    // withheld too.
    EXPECT_EQ(body.totals.value("firstTimeDownloads"), 10.0);
    EXPECT_EQ(body.totals.value("redownloads"), std::nullopt);
    EXPECT_EQ(body.totals.value("totalDownloads"), std::nullopt);
    EXPECT_EQ(body.rates.value("pageConversionRate"), std::nullopt);
    EXPECT_EQ(body.rates.value("conversionRate"), std::nullopt);
    // (45 + 5) / (90 + 10).
    EXPECT_EQ(body.rates.value("tapThroughRate"), 0.5);  // both components equally complete
    EXPECT_EQ(body.rates.value("salesPerDay"), 5.0);
    EXPECT_EQ(PeriodBody::reportedSum("redownloads", daily, "2025-01-02", "2025-01-02"), std::nullopt);
    // Unlike the total above, this sum skips the waiting day and keeps the known 2. It is empty
    // only if no day in the range has reported, as in the previous check.
    EXPECT_EQ(PeriodBody::reportedSum("redownloads", daily, "2025-01-01", "2025-01-02"), 2.0);
}

TEST(PeriodBody, DeltasOfKnownFigures) {
    PeriodBody::Figures before{{"conversionRate", 0.02}, {"salesPerDay", 0}, {"ratingCount", std::nullopt}};
    PeriodBody::Figures after{{"conversionRate", 0.03}, {"salesPerDay", 5}, {"ratingCount", 9}};
    QJsonObject deltas;
    // Entries are added to the object passed in, so several groups of figures can share one
    // result.
    PeriodBody::periodDeltas(deltas, PeriodBody::DeltaKind::rate, before, after);
    // A ratio changes in percentage points, from 2% to 3% is 1, while a per-day amount gets an
    // absolute and a relative change. Growth from 0 has no percentage, so that key is present but
    // null.
    EXPECT_EQ(
        deltas.value("conversionRate").toObject(),
        (QJsonObject{{"kind", "rate"}, {"before", 0.02}, {"after", 0.03}, {"changePercentagePoints", 1}}));
    EXPECT_EQ(deltas.value("salesPerDay").toObject(), (QJsonObject{{"kind", "rate"},
                                                                   {"before", 0},
                                                                   {"after", 5},
                                                                   {"change", 5},
                                                                   {"changePercent", QJsonValue::Null}}));
    // One side is unknown, so there is no entry at all rather than one with nulls.
    EXPECT_FALSE(deltas.contains("ratingCount"));
    PeriodBody::periodDeltas(deltas, PeriodBody::DeltaKind::total, before, {});
    // With nothing on the after side, no entry is added and the two earlier ones remain.
    EXPECT_EQ(deltas.size(), 2);
}

}  // namespace
}  // namespace orv
