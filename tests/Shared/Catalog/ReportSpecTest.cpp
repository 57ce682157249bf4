/*
 * Checks the table of analytics reports, the lookups built from it, and the rules that use it to
 * decide whether a period is covered and a metric settled. The table is compared row by row and
 * then against the metric catalogue, so a key must agree in both places. The coverage tests start
 * from fully covered days and remove one thing at a time.
 */
#include <gtest/gtest.h>

#include <QMap>

#include "Catalog/DailyMetric.h"
#include "Catalog/MetricDescriptor.h"
#include "Catalog/ReportSpec.h"
#include "Model/Metrics/DailyMetrics.h"
#include "platform/DayMath.h"

using namespace orv;

namespace {

// Turns the key list into a set, so comparisons ignore its order.
QSet<QString> keysOf(const ReportSpec& spec) {
    return QSet<QString>(spec.metricKeys.begin(), spec.metricKeys.end());
}

TEST(ReportSpec, CatalogueInOrder) {
    using D = BreakdownDimension;
    struct Expected {
        const char* name;
        const char* shortName;
        bool gates;
        int version;
        QSet<BreakdownDimension> dimensions;
    };
    // The dimensions most reports share; some rows below add one more with +, which leaves this
    // set unchanged.
    const QSet<D> storefront = {D::source, D::pageType, D::territory, D::device};
    const Expected expected[] = {
        {"App Store Discovery and Engagement Standard", "Discovery & Engagement", true, 2, storefront},
        {"App Store Discovery and Engagement Detailed",
         "App Referrer Attribution",
         false,
         1,
         {D::sourceInfo}},
        {"App Downloads Standard", "Downloads", true, 1, storefront},
        {"App Store Installation and Deletion Standard", "Installs & Deletions", false, 3, storefront},
        {"App Crashes", "Crashes", false, 1, {D::device}},
        {"App Sessions Standard", "Sessions", false, 1, storefront + QSet<D>{D::appVersion}},
        {"App Opt In", "New-user opt-in", false, 1, {}},
        {"App Store Pre-Orders Standard", "Pre-Orders", false, 1, storefront},
        {"App Store Purchases Standard", "Purchases", false, 1, storefront + QSet<D>{D::product}},
        {"App Store Subscription State Report Standard", "Subscriptions", false, 1,
         storefront + QSet<D>{D::product}},
    };
    const auto& all = ReportSpec::all();
    // Guards the indexing below; a new report needs a row in the table above and both 10s raised.
    ASSERT_EQ(all.size(), 10);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(all[i].name, QString::fromUtf8(expected[i].name));
        EXPECT_EQ(all[i].shortName, QString::fromUtf8(expected[i].shortName));
        EXPECT_EQ(all[i].gatesBackfill, expected[i].gates);
        EXPECT_EQ(all[i].calculationVersion, expected[i].version);
        EXPECT_EQ(all[i].breakdownDimensions, expected[i].dimensions);
        // The detailed discovery report is the exception: its one key feeds no daily column. In
        // the other reports each metric key is also a daily key.
        if (i == 1) {
            EXPECT_EQ(keysOf(all[i]), QSet<QString>({"appReferrerImpressions"}));
            EXPECT_TRUE(all[i].dailyMetricKeys.isEmpty());
        } else {
            EXPECT_EQ(keysOf(all[i]), all[i].dailyMetricKeys);
        }
    }
}

TEST(ReportSpec, DailyKeysAreExactlyTheReportSourcedColumnsOnce) {
    // Counts how many reports supply each daily key; value() gives 0 for a key that none supplies,
    // so a missing key and a doubled one both fail the check for 1.
    QMap<QString, int> supplied;
    for (const ReportSpec& spec : ReportSpec::all())
        for (const QString& key : spec.dailyMetricKeys) ++supplied[key];
    qsizetype reportSourced = 0;
    for (const MetricDescriptor& d : MetricDescriptor::all()) {
        if (d.source.kind() != MetricSource::Kind::ascReport) continue;
        ++reportSourced;
        EXPECT_EQ(supplied.value(d.metric.rawValue()), 1) << d.metric.rawValue().toStdString();
        EXPECT_EQ(d.sourceReportName(), ReportSpec::reportNameByMetricKey().value(d.metric.rawValue()));
    }
    // With each report-sourced metric found once above, equal totals leave no room for a report
    // key that matches no such metric.
    EXPECT_EQ(supplied.size(), reportSourced);
    // Each report is found under its own case.
    for (const ReportSpec& spec : ReportSpec::all()) {
        // Addresses are compared, so of() must return the table's own element.
        EXPECT_EQ(&ReportSpec::of(spec.report), &spec);
        EXPECT_EQ(spec.name, spec.report.rawValue());
    }
    EXPECT_EQ(ReportSpec::all().size(), AnalyticsReport::count);
}

TEST(ReportSpec, LookupsByNameAndMetric) {
    const ReportSpec* crashes = ReportSpec::byName().value(QStringLiteral("App Crashes"));
    // Must stop the test on null, because the pointer is dereferenced below.
    ASSERT_NE(crashes, nullptr);
    EXPECT_EQ(crashes, &ReportSpec::all()[4]);
    EXPECT_EQ(crashes->breakdownDimensions, QSet<BreakdownDimension>({BreakdownDimension::device}));
    // Names match by exact case.
    EXPECT_FALSE(ReportSpec::byName().contains(QStringLiteral("App crashes")));
    EXPECT_EQ(ReportSpec::byName().size(), 10);

    const auto& byMetric = ReportSpec::reportNameByMetricKey();
    EXPECT_EQ(byMetric.value(QStringLiteral("payingUsers")), QStringLiteral("App Store Purchases Standard"));
    // These keys have no daily report behind them: the first belongs to a report but feeds no
    // daily column, and ratings come from their own sweep.
    for (const char* key : {"appReferrerImpressions", "ratingCount", "activeUsers"})
        EXPECT_FALSE(byMetric.contains(QString::fromLatin1(key))) << key;

    EXPECT_EQ(DailyMetric(DailyMetric::uniqueImpressions).descriptor().sourceReportName(),
              QStringLiteral("App Store Discovery and Engagement Standard"));
    EXPECT_FALSE(DailyMetric(DailyMetric::ratingCount).descriptor().sourceReportName());
    EXPECT_FALSE(DailyMetric(DailyMetric::subscriptionRenewals).descriptor().sourceReportName());

    // The same two reports that have gates set to true in the table above.
    EXPECT_EQ(ReportSpec::backfillGatingNames(),
              QSet<QString>({"App Store Discovery and Engagement Standard", "App Downloads Standard"}));
    // Coverable and gating are separate: downloads is in both sets, while purchases and
    // subscriptions can be covered by sales without gating the backfill.
    EXPECT_EQ(ReportSpec::salesCoverableReportNames(),
              QSet<QString>({"App Downloads Standard", "App Store Purchases Standard",
                             "App Store Subscription State Report Standard"}));
    const QStringList crashKeys = ReportSpec::metricKeysByReportName().value(QStringLiteral("App Crashes"));
    EXPECT_EQ(QSet<QString>(crashKeys.begin(), crashKeys.end()),
              QSet<QString>({"crashes", "crashingDevices"}));
}

// Holds fourteen covered days that each test may change freely, since GoogleTest builds a new
// fixture for every test.
class LatestCoveredPeriod : public ::testing::Test {
protected:
    // The week 2024-03-04 to 2024-03-10 and the week before it, fully covered.
    LatestCoveredPeriod() {
        for (const QString& day : DayMath::days(QStringLiteral("2024-02-26"), QStringLiteral("2024-03-10"))) {
            DailyMetrics metrics;
            metrics.hasReportData = true;
            // Adds a report that does not gate, so extra names in the coverage list must not
            // disturb the result.
            metrics.coreReportCoverage = QStringList(ReportSpec::backfillGatingNames().values())
                                         << "App Crashes";
            days[day] = metrics;
        }
    }
    // Asks for the last complete week as seen from the given day, reading the fixture's current
    // map.
    std::optional<ReportPeriod> weekThrough(const char* day) const {
        return DailyMetrics::latestCoveredPeriod(ReportCadence::weekly, QString::fromLatin1(day), days);
    }
    DailyMetricsByDay days;
};

TEST_F(LatestCoveredPeriod, GivesTheLastCompleteWeekWhenEveryDayHasAllCoreReports) {
    const ReportPeriod week{ReportCadence::weekly, QStringLiteral("2024-03-04"),
                            QStringLiteral("2024-03-10")};
    EXPECT_EQ(weekThrough("2024-03-13"), week);
    // Days outside the tested week do not matter.
    days.erase(QStringLiteral("2024-02-26"));
    EXPECT_EQ(weekThrough("2024-03-13"), week);
}

// The earlier week stays fully covered throughout, so an empty result shows that the search does
// not fall back to it.
TEST_F(LatestCoveredPeriod, OneUncoveredDayGivesNothingEvenWithAnEarlierCompleteWeek) {
    const QString tuesday = QStringLiteral("2024-03-05");
    // Four ways for one day to fall short: one of the two gating reports absent, the day itself
    // absent, no coverage list at all, and a full list on a day without report data.
    const std::function<void(DailyMetricsByDay&)> faults[] = {
        [&](auto& d) { d[tuesday].coreReportCoverage = QStringList{"App Downloads Standard"}; },
        [&](auto& d) { d.erase(tuesday); },
        [&](auto& d) { d[tuesday].coreReportCoverage.reset(); },
        [&](auto& d) { d[tuesday].hasReportData = false; },
    };
    for (size_t i = 0; i < std::size(faults); ++i) {
        // Each fault starts from the intact map; without the restore below, later faults would
        // pass because of earlier ones.
        const auto saved = days;
        faults[i](days);
        EXPECT_FALSE(weekThrough("2024-03-13")) << "fault " << i;
        days = saved;
    }
    // The lookup form sees the same days.
    EXPECT_TRUE(ReportSpec::latestCoveredPeriod(
        ReportCadence::weekly, QStringLiteral("2024-03-13"),
        [](const QString&) -> std::optional<ReportSpec::DayCoverage> {
            // Answers full coverage for whatever day is asked, so this form needs no map.
            return ReportSpec::DayCoverage{true, ReportSpec::backfillGatingNames().values()};
        }));
}

TEST(ReportSpec, SettledMetrics) {
    const QString downloads = QStringLiteral("firstTimeDownloads");
    DailyMetrics day;
    // Only metrics fed by a pending report are unsettled, so downloads wait while impressions do
    // not.
    day.pendingReports = QStringList{QStringLiteral("App Downloads Standard")};
    EXPECT_FALSE(day.isSettled(downloads));
    EXPECT_TRUE(day.isSettled(QStringLiteral("impressions")));
    EXPECT_TRUE(day.isSettled(QStringLiteral("ratingCount")));  // no report behind it
    // Having some sales figures is not enough; the set must contain the metric being asked about.
    day.salesReportMetrics = QSet<QString>{QStringLiteral("units")};
    EXPECT_FALSE(day.isSettled(downloads));
    // The report is still pending, but a sales figure for this metric settles it.
    day.salesReportMetrics->insert(downloads);
    EXPECT_TRUE(day.isSettled(downloads));
    // With nothing pending, a metric is settled even on a day that holds no data.
    day = DailyMetrics();
    EXPECT_TRUE(day.isSettled(downloads));
}

}  // namespace
