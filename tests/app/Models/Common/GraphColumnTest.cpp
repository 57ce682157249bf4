// The metric column vocabulary: JSON form, titles, value rules and texts, report sources.
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "app/Models/Common/GraphableColumn.h"
#include "platform/JsonCoding.h"

using namespace orv;
using Case = GraphableColumn::Case;

namespace {

// Errors from parsing or from the column itself pass through to the caller, which the tests for
// bad input rely on.
GraphableColumn decode(const char* text) {
    return GraphableColumn::fromJson(json::Object::parse(QByteArray(text)));
}

// Gives compact text with the keys in alphabetical order, as QJsonObject keeps them sorted.
// Expected strings must therefore put "metric" before "tag".
QString encode(const GraphableColumn& column) {
    return QString::fromUtf8(QJsonDocument(column.toJson()).toJson(QJsonDocument::Compact));
}

// Builds an aggregate by hand, so a test can set the totals and the day counts independently. The
// last argument maps a metric's name to the number of days on which it was not reported.
MetricsAggregator::Aggregate aggregate(int daysWithData, PeriodMetrics metrics = {},
                                       QMap<QString, int> unreported = {}) {
    MetricsAggregator::Aggregate a;
    // The period is at least one day long even when no day has data, so an empty case still
    // describes a real period.
    a.numDays = std::max(daysWithData, 1);
    a.daysWithData = daysWithData;
    a.metrics = metrics;
    a.unreportedDays = unreported;
    return a;
}

}  // namespace

TEST(GraphableColumn, AllCasesAreFortyOneDistinctColumnsThatRoundTripThroughJSON) {
    const auto& all = GraphableColumn::allCases();
    // The count is fixed on purpose: adding or removing a column must be matched here.
    ASSERT_EQ(all.size(), 41);
    for (const GraphableColumn& column : all) {
        EXPECT_EQ(decode(QJsonDocument(column.toJson()).toJson().constData()), column)
            << column.title().toStdString();
        // index() must equal the position in allCases(), so reordering the list without it would
        // fail here. Since indexOf finds the first match, a duplicate column would fail too.
        EXPECT_EQ(all.indexOf(column), column.index());
    }
}

TEST(GraphableColumn, JSONFormsAndOlderTags) {
    struct Example {
        const char* json;
        GraphableColumn column;
    };
    // Older tags are still read: salesPerWeek becomes the revenue metric, even when a different
    // metric stands beside it, and payingUsers becomes the per-day column. Unknown extra keys are
    // ignored.
    const Example cases[] = {
        {R"({"tag":"metric","metric":"pageViews"})", GraphableColumn(MetricKey::pageViews)},
        {R"({"tag":"salesPerWeek"})", GraphableColumn(MetricKey::revenue)},
        {R"({"tag":"salesPerWeek","metric":"impressions"})", GraphableColumn(MetricKey::revenue)},
        {R"({"tag":"payingUsers"})", GraphableColumn::derived(GraphableColumn::Case::payingUsersPerDay)},
        {R"({"tag":"arpu","extra":1})", GraphableColumn::derived(GraphableColumn::Case::arpu)},
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.json), c.column) << c.json;

    // This column is written with the tag payingUsers and not with its case name, so saved values
    // keep the same form in both directions.
    EXPECT_EQ(encode(GraphableColumn::derived(Case::payingUsersPerDay)), R"({"tag":"payingUsers"})");
    // Revenue is written in the general metric form, so a value read from salesPerWeek does not
    // come out with its old tag.
    EXPECT_EQ(encode(GraphableColumn(MetricKey::revenue)), R"({"metric":"revenue","tag":"metric"})");
    EXPECT_EQ(encode(GraphableColumn::derived(Case::uniqueDevicesPerDay)),
              R"({"tag":"uniqueDevicesPerDay"})");

    // In order: no tag, an unknown tag, a metric tag without its metric, an unknown metric name,
    // and a tag that is not a string. Each must throw and not fall back to some default column.
    for (const char* bad : {R"({})", R"({"tag":"weekly"})", R"({"tag":"metric"})",
                            R"({"tag":"metric","metric":"downloads"})", R"({"tag":3})"})
        EXPECT_THROW(decode(bad), json::DecodingError) << bad;
}

TEST(GraphableColumn, TitlesKindsAndAggregation) {
    // A column has a short title and one for cards. They can differ, as here, or be the same, as
    // for ARPU below.
    EXPECT_EQ(GraphableColumn(MetricKey::imprToPageView).title(), "TTR");
    EXPECT_EQ(GraphableColumn(MetricKey::imprToPageView).cardTitle(), "Tap-Through Rate");
    EXPECT_EQ(GraphableColumn(MetricKey::conversionRate).cardTitle(), "Conversion rate");
    EXPECT_EQ(GraphableColumn::derived(Case::arpu).title(), "ARPU (28d)");
    EXPECT_EQ(GraphableColumn::derived(Case::arpu).cardTitle(), "ARPU (28d)");
    EXPECT_EQ(GraphableColumn::derived(Case::crashRate).title(), "Crash Rate");

    // The kind decides how a value is formatted, so the number of refunds and the money refunded
    // must stay apart.
    EXPECT_EQ(GraphableColumn(MetricKey::refunds).valueKind(), MetricKind::count);
    EXPECT_EQ(GraphableColumn(MetricKey::refundedSales).valueKind(), MetricKind::money);
    EXPECT_EQ(GraphableColumn::derived(Case::ratingsPerThousand).valueKind(), MetricKind::ratio);
    EXPECT_EQ(GraphableColumn::derived(Case::timePerSession).valueKind(), MetricKind::duration);
    EXPECT_EQ(GraphableColumn::derived(Case::stickiness).valueKind(), MetricKind::rate);

    // How a longer period is summed up depends on the figure: a level such as active subscriptions
    // takes the latest value, a gain such as new ratings is added up, and a rate is averaged.
    EXPECT_EQ(GraphableColumn::derived(Case::activeSubs).aggregation(), GraphableColumn::Aggregation::latest);
    EXPECT_EQ(GraphableColumn::derived(Case::newRatings).aggregation(), GraphableColumn::Aggregation::total);
    EXPECT_EQ(GraphableColumn::derived(Case::crashRate).aggregation(), GraphableColumn::Aggregation::average);
}

TEST(GraphableColumn, SourceReportsAndBreakdownDimensions) {
    const auto downloads = GraphableColumn(MetricKey::totalDownloads).sourceReports();
    ASSERT_TRUE(downloads);
    EXPECT_EQ(downloads->report, "App Downloads Standard");
    // Total downloads have no key of their own in the report and are made up of these two.
    EXPECT_EQ(downloads->metricKeys, QStringList({"firstTimeDownloads", "redownloads"}));

    const auto sales = GraphableColumn(MetricKey::revenue).sourceReports();
    ASSERT_TRUE(sales);
    EXPECT_EQ(sales->report, "App Store Purchases Standard");
    // The report's key for revenue is "sales", which differs from the metric's own name.
    EXPECT_EQ(sales->metricKeys, QStringList({"sales"}));

    EXPECT_EQ(GraphableColumn::derived(Case::crashes).sourceReports()->report, "App Crashes");
    EXPECT_EQ(GraphableColumn::derived(Case::appStoreSessions).sourceReports()->report,
              "App Sessions Standard");
    EXPECT_EQ(GraphableColumn::derived(Case::deletions).sourceReports()->report,
              "App Store Installation and Deletion Standard");
    EXPECT_EQ(GraphableColumn(MetricKey::impressions).sourceReports()->report,
              "App Store Discovery and Engagement Standard");

    // Counts the columns that have a source report while the loop checks each column's dimensions.
    int withSources = 0;
    for (const GraphableColumn& column : GraphableColumn::allCases()) {
        const auto dimensions = column.breakdownDimensions();
        if (column.sourceReports()) {
            ++withSources;
        } else {
            // With no report behind it a column has nothing to break down, so it must offer no
            // dimensions.
            EXPECT_TRUE(dimensions.isEmpty()) << column.title().toStdString();
        }
        EXPECT_FALSE(dimensions.contains(BreakdownDimension::sourceInfo));
        EXPECT_FALSE(dimensions.contains(BreakdownDimension::appVersion));
        // Kept in allCases() order.
        for (qsizetype i = 1; i < dimensions.size(); ++i)
            EXPECT_LT(BreakdownDimension::allCases().indexOf(dimensions[i - 1]),
                      BreakdownDimension::allCases().indexOf(dimensions[i]));
    }
    // 14 of the 41 columns have a source, which leaves 27 without breakdowns. Without this total
    // the loop would also pass if sourceReports() were empty throughout.
    EXPECT_EQ(withSources, 14);
    EXPECT_TRUE(GraphableColumn(MetricKey::impressions)
                    .breakdownDimensions()
                    .contains(BreakdownDimension::territory));
}

TEST(GraphableColumn, ValuesNeedDataDivisorsAndReportedDays) {
    // The numbers are chosen so that each divisor gives a different result, which shows which one
    // a column uses.
    PeriodMetrics m;
    m.revenue = 90;
    m.firstTimeDownloads = 30;
    m.totalDownloads = 45;
    m.activeSubscriptions = 12;
    m.subscriptionRenewalsDue = 10;
    m.payingUserDays = 21;
    m.activeUsers28Day = 40;

    // No day with data: headline metrics and the per-download, per-day and per-user figures have none,
    // a plain level still reads.
    const auto empty = aggregate(0, m);
    // The totals in m are filled in, so an empty result here comes from the zero days with data
    // and not from missing numbers.
    for (const GraphableColumn& column : GraphableColumn::allCases())
        if (column.metric()) {
            EXPECT_FALSE(column.value(empty)) << column.title().toStdString();
        }
    EXPECT_FALSE(GraphableColumn::derived(Case::revenuePerDownload).value(empty));
    EXPECT_FALSE(GraphableColumn::derived(Case::payingUsersPerDay).value(empty));
    EXPECT_FALSE(GraphableColumn::derived(Case::arpu).value(empty));
    // A level is read as it stands and needs no day with data, so the 12 comes through.
    EXPECT_EQ(GraphableColumn::derived(Case::activeSubs).value(empty), 12.0);

    const auto week = aggregate(7, m);
    // Redownloads are total minus first-time downloads: 45 - 30 = 15.
    EXPECT_EQ(GraphableColumn(MetricKey::redownloads).value(week), 15.0);
    // The divisor is first-time downloads: 90 / 30 = 3. Dividing by the 45 total downloads would
    // give 2.
    EXPECT_EQ(GraphableColumn::derived(Case::revenuePerDownload).value(week), 3.0);
    // Ten renewals are due and none is recorded, so the rate is a real zero and not a missing
    // value.
    EXPECT_EQ(GraphableColumn::derived(Case::retentionRate).value(week), 0.0);
    // Revenue is scaled to 28 days and then divided by the 28-day active users: 90 * 28 / 7 = 360,
    // and 360 / 40 = 9.
    EXPECT_DOUBLE_EQ(*GraphableColumn::derived(Case::arpu).value(week), 90.0 * 28 / 7 / 40);

    // Renewals due 0 or absent: no rate rather than zero.
    PeriodMetrics noneDue = m;
    noneDue.subscriptionRenewalsDue = 0;
    EXPECT_FALSE(GraphableColumn::derived(Case::retentionRate).value(aggregate(7, noneDue)));
    noneDue.subscriptionRenewalsDue.reset();
    EXPECT_FALSE(GraphableColumn::derived(Case::retentionRate).value(aggregate(7, noneDue)));

    // Paying users: the sum over every day with data, even when some were unreported.
    EXPECT_EQ(GraphableColumn::derived(Case::payingUsersPerDay).value(aggregate(7, m, {{"payingUsers", 3}})),
              3.0);
    // When the metric is unreported on all seven days there is no value, even though the sum is
    // still set.
    EXPECT_FALSE(
        GraphableColumn::derived(Case::payingUsersPerDay).value(aggregate(7, m, {{"payingUsers", 7}})));

    // Ratings: the gain keeps its sign, the rate clamps it at zero.
    PeriodMetrics ratings;
    ratings.ratingCount = 95;
    ratings.ratingCountBaseline = 100;
    ratings.ratingWindowDownloads = 200;
    // The gain is the count minus its baseline: 95 - 100 = -5.
    EXPECT_EQ(GraphableColumn::derived(Case::newRatings).value(aggregate(7, ratings)), -5.0);
    EXPECT_EQ(GraphableColumn::derived(Case::ratingsPerThousand).value(aggregate(7, ratings)), 0.0);
    ratings.ratingCount = 110;
    // Ten new ratings over 200 downloads make 10 / 200 * 1000 = 50 per thousand.
    EXPECT_EQ(GraphableColumn::derived(Case::ratingsPerThousand).value(aggregate(7, ratings)), 50.0);
}

TEST(GraphableColumn, HeadlineMetricUnreportedOnEveryDayHasNoValue) {
    PeriodMetrics m;
    m.impressions = 500;
    const auto column = GraphableColumn(MetricKey::impressions);
    EXPECT_EQ(column.value(aggregate(3, m)), 500.0);
    // Three days with data and three unreported days mean that no day reported the metric, so the
    // 500 is not shown.
    EXPECT_FALSE(column.value(aggregate(3, m, {{"impressions", 3}})));
}

TEST(GraphableColumn, FormatsByKind) {
    struct Example {
        GraphableColumn column;
        double value;
        const char* text;
    };
    const auto sales = GraphableColumn(MetricKey::revenue);
    const auto count = GraphableColumn(MetricKey::impressions);
    const auto devices = GraphableColumn::derived(GraphableColumn::Case::uniqueDevicesPerDay);
    // Halves round away from zero: 0.125 gives $0.13 and -2.5 gives -3. Per-day figures show one
    // decimal below 100 and none from 100 on. The limit is tested before rounding, so 99.95 reads
    // "100.0" while 100.4 reads "100". Zero has a short form of its own. A duration is in seconds:
    // 200 = 3 * 60 + 20.
    const Example cases[] = {
        {sales, -0.5, "-$0.50"},
        {sales, 1234.5, "$1,234.50"},
        {sales, 0.125, "$0.13"},
        {count, 1234.5, "1,235"},
        {count, -2.5, "-3"},
        {GraphableColumn(MetricKey::conversionRate), 0.1234, "12.34%"},
        {GraphableColumn::derived(GraphableColumn::Case::retentionRate), 0, "0.00%"},
        {devices, 3, "3.0"},
        {devices, 12.34, "12.3"},
        {devices, 250.6, "251"},
        {devices, 99.95, "100.0"},
        {devices, 100.4, "100"},
        {devices, 0, "0"},
        {GraphableColumn::derived(GraphableColumn::Case::ratingsPerThousand), 12.25, "12.3"},
        {GraphableColumn::derived(GraphableColumn::Case::timePerSession), 200, "3m 20s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.column.format(c.value, "USD"), QString::fromUtf8(c.text)) << c.text;
    EXPECT_EQ(sales.format(5, "EUR"), QString::fromUtf8("€5.00"));
    // A currency code that is not recognised falls back to the dollar form.
    EXPECT_EQ(sales.format(5, "XYZ1"), "$5.00");
    // A negative duration has no text at all, so callers must handle an empty result.
    EXPECT_FALSE(GraphableColumn::derived(GraphableColumn::Case::timePerSession).format(-3, "USD"));
}
