// Chart requests compiled into charts: the four-chart cap, repeated and unusable requests, buckets
// per cadence, compositions with "Other", default and cut titles.
#include <gtest/gtest.h>

#include "Catalog/BreakdownMetric.h"
#include "Model/Reports/ReportChartMarkup.h"
#include "Services/Reports/ReportChartCompiler.h"
#include "platform/DayMath.h"
#include "support/DailyMetricsBuilders.h"

namespace orv {
namespace {

using orvtest::dayMetrics;

// Monday to Sunday, seven days. The counts expected below depend on that length.
const ReportPeriod kWeek{ReportCadence::weekly, "2025-03-03", "2025-03-09"};

// Builds the data shared by these tests. The days begin well before the week, so the previous
// week, and February for a March report, have records to compare with. Nothing lies in 2024, so
// there is no year-earlier value unless a test adds one.
ReportDigestInput input(ReportPeriod period = kWeek) {
    ReportDigestInput in;
    in.currency = "USD";
    in.period = period;
    for (const QString& day : DayMath::days("2025-01-20", "2025-03-31"))
        in.daily[day] = dayMetrics({{"firstTimeDownloads", 10}, {"impressions", 100}, {"sales", 2}});
    // Only the daily record goes; the breakdown rows below still cover this day. A line over the
    // week therefore has six points, while a composition still sums seven days.
    in.daily.erase("2025-03-05");
    BreakdownFile file;
    file.dimensions = {"territory"};
    const QStringList codes = {"US", "DE", "FR", "GB", "JP", "IT", "", "ES"};
    // Each day gives the codes 8, 7, 6, 5, 4, 3, 2 and 0 in list order. The last is set to 0 by
    // hand, since 8 - 7 would make it 1 and it would count towards "Other".
    for (const QString& day : DayMath::days("2025-01-20", "2025-03-31"))
        for (qsizetype i = 0; i < codes.size(); ++i)
            file.rows[day]["firstTimeDownloads"]["territory"][codes[i]] = i == 7 ? 0 : double(8 - i);
    // The file is stored under the metric's own report name, the key by which a breakdown is
    // matched to its metric.
    in.breakdowns[BreakdownMetric::named("totalDownloads")->reportName] = file;
    return in;
}

QString block(const QString& body) {
    return "```orvenna-chart\n" + body + "\n```";
}

TEST(ReportChartCompiler, AnswersWithoutBlocksStayUnchanged) {
    // The leading spaces and the final newline must survive. Without chart blocks the answer is
    // passed through and not trimmed, unlike the answer in the next test.
    const auto result = ReportChartCompiler::compile("  # Title\n\nText.\n", input());
    EXPECT_EQ(result.markdown, "  # Title\n\nText.\n");
    EXPECT_TRUE(result.charts.isEmpty());
}

TEST(ReportChartCompiler, CapsRepeatsAndUnusableRequests) {
    // The order matters. Only the first, tenth, eleventh and twelfth requests become charts, so
    // dropped ones don't use up the cap, and the thirteenth is a fifth chart. A repeat is judged
    // without its title: "Again" doesn't make the second paidSubscriptions request a new one.
    const QStringList requests = {
        R"({"type":"line","metric":"totalDownloads","title":"Mine"})",
        R"({"type":"line","metric":"totalDownloads"})",                       // repeated
        R"({"type":"line","metric":"totalDownloads","dimension":"source"})",  // line with a split
        R"({"type":"pie","metric":"totalDownloads"})",                        // pie without one
        R"({"type":"pie","metric":"activeSubscriptions","dimension":"territory"})",
        R"({"type":"bar","metric":"units","title":7})",
        R"({"type":"pie","metric":"totalDownloads","dimension":"country"})",
        R"({"type":"line","metric":"paidSubscriptions"})",  // no values: still blocks a repeat
        R"({"type":"line","metric":"paidSubscriptions","title":"Again"})",
        R"({"type":"bar","metric":"sales"})",
        R"({"type":"donut","metric":"totalDownloads","dimension":"territory"})",
        R"({"type":"line","metric":"impressions","title":"  \n  "})",
        R"({"type":"line","metric":"firstTimeDownloads"})",  // a fifth
    };
    QString answer = "# Report\n\n";
    for (const QString& request : requests) answer += block(request) + "\n\nText.\n\n";
    const auto result = ReportChartCompiler::compile(answer, input());
    ASSERT_EQ(result.charts.size(), 4);
    EXPECT_EQ(result.charts[0].title, "Mine");
    EXPECT_EQ(result.charts[0].points.size(), 6);  // the day without a record is left out
    EXPECT_EQ(result.charts[0].points.first().label, "Mar 3");
    EXPECT_EQ(result.charts[0].points.last().label, "Mar 9");
    EXPECT_EQ(result.charts[1].title, "Sales compared");
    // One point for the week and one for the week before.
    EXPECT_EQ(result.charts[1].points.size(), 2);
    EXPECT_EQ(result.charts[1].valueKind, ReportChart::ValueKind::money);
    EXPECT_EQ(result.charts[2].title, "Total downloads by territory");
    // A title of nothing but white space counts as none, so the default title is used.
    EXPECT_EQ(result.charts[3].title, "Impressions over the period");
    // Blocks of refused requests are taken out of the text and not left as raw JSON, so the fences
    // match the charts.
    EXPECT_EQ(result.markdown.count("```orvenna-chart"), 4);
    EXPECT_TRUE(result.markdown.endsWith("Text."));
    // What was written reads back as the same charts.
    QList<ReportChart> readBack;
    // Pieces without a chart are the text between the blocks. The comparison below covers whole
    // charts, so anything lost in writing or reading the markup shows up there.
    for (const auto& piece : ReportChartMarkup::blocks(result.markdown))
        if (piece.chart) readBack.append(*piece.chart);
    EXPECT_EQ(readBack, result.charts);
}

TEST(ReportChartCompiler, CompositionKeepsFiveAndOther) {
    const auto chart =
        ReportChartCompiler::chart(ReportChart::Kind::pie, BreakdownDimension::territory, std::nullopt,
                                   *ReportChartCompiler::metric("totalDownloads"), input());
    ASSERT_TRUE(chart);
    QStringList labels;
    for (const auto& point : chart->points) labels.append(point.label);
    EXPECT_EQ(labels,
              QStringList({"United States", "Germany", "France", "United Kingdom", "Japan", "Other"}));
    // The first code has 8 a day over seven days, 56 in all. The day missing from the daily
    // records is counted, because a composition is summed from the breakdown rows.
    EXPECT_EQ(chart->points.first().value, 8 * 7);
    EXPECT_EQ(chart->points.last().value, (3 + 2) * 7);  // Italy and Unknown; Spain's 0 is not counted
    EXPECT_EQ(ReportChartCompiler::compositionPoints({{"", 3}, {"US", 1}}, BreakdownDimension::territory)
                  .first()
                  .label,
              "Unknown");
}

TEST(ReportChartCompiler, BucketsPerCadence) {
    // 31 days cut into sevens start on the 1st, 8th, 15th, 22nd and 29th. The last bucket stops at
    // the period's end and holds three days. Each label is the bucket's first day.
    const auto month = ReportChartCompiler::buckets({ReportCadence::monthly, "2025-03-01", "2025-03-31"});
    ASSERT_EQ(month.size(), 5);
    EXPECT_EQ(month[1], std::make_tuple(QString("2025-03-08"), QString("2025-03-14"), QString("Mar 8")));
    EXPECT_EQ(month[4], std::make_tuple(QString("2025-03-29"), QString("2025-03-31"), QString("Mar 29")));
    // A year is cut by calendar month, and February ends on the 29th in the leap year 2024.
    const auto year = ReportChartCompiler::buckets({ReportCadence::annual, "2024-01-01", "2024-12-31"});
    ASSERT_EQ(year.size(), 12);
    EXPECT_EQ(year[1], std::make_tuple(QString("2024-02-01"), QString("2024-02-29"), QString("Feb")));
    // A period that ends before it starts gives no buckets.
    EXPECT_TRUE(ReportChartCompiler::buckets({ReportCadence::weekly, "2025-03-09", "2025-03-03"}).isEmpty());
}

TEST(ReportChartCompiler, TitlesAndMetricKeys) {
    const auto metric = *ReportChartCompiler::metric("totalDownloads");
    EXPECT_EQ(
        ReportChartCompiler::defaultTitle(ReportChart::Kind::donut, BreakdownDimension::sourceInfo, metric),
        "Total downloads by app referrer");
    // The flag is one visible character made of four UTF-16 units. The cut comes after 90 visible
    // characters, 89 letters and the flag, and the 30 letters behind it go. Counting units instead
    // would cut at 90 inside the flag and leave half a surrogate pair.
    const QString longTitle = QString(89, u'a') + QString::fromUtf8("🇩🇪") + "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
    const auto chart =
        ReportChartCompiler::chart(ReportChart::Kind::line, std::nullopt, longTitle, metric, input());
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->title, QString(89, u'a') + QString::fromUtf8("🇩🇪"));
    // This pins the number of keys, so adding or removing a metric means changing it here.
    EXPECT_EQ(ReportChartCompiler::availableMetricKeys().size(), 34);
    EXPECT_TRUE(ReportChartCompiler::metric("stickiness"));
    EXPECT_FALSE(ReportChartCompiler::metric("TotalDownloads"));
}

TEST(ReportChartCompiler, MonthlyBarsIncludeTheYearEarlier) {
    // March is compared with February, which the shared data covers, so the first chart has two
    // bars and none for 2024.
    ReportDigestInput in = input({ReportCadence::monthly, "2025-03-01", "2025-03-31"});
    auto chart = ReportChartCompiler::chart(ReportChart::Kind::bar, std::nullopt, std::nullopt,
                                            *ReportChartCompiler::metric("totalDownloads"), in);
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->points.size(), 2);
    // One record anywhere in March 2024 is enough for the third bar. Its value is that single
    // day's 4, with nothing scaled up for the days that have no record.
    in.daily["2024-03-10"] = dayMetrics({{"firstTimeDownloads", 4}});
    chart = ReportChartCompiler::chart(ReportChart::Kind::bar, std::nullopt, std::nullopt,
                                       *ReportChartCompiler::metric("totalDownloads"), in);
    ASSERT_EQ(chart->points.size(), 3);
    EXPECT_EQ(chart->points[2].label, "Year earlier");
    EXPECT_EQ(chart->points[2].value, 4);
}

}  // namespace
}  // namespace orv
