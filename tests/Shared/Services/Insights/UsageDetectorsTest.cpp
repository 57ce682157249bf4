// The usage detectors: engagement after a release, crashing devices, deletions and the device mix.
#include <gtest/gtest.h>

#include "Catalog/ReportSpec.h"
#include "Services/Insights/CrashingDevicesIncreaseDetector.h"
#include "Services/Insights/DeletionSurgeDetector.h"
#include "Services/Insights/DeviceMixDetector.h"
#include "Services/Insights/EngagementChangeDetector.h"
#include "Services/Insights/MetricReportNames.h"
#include "platform/DayMath.h"
#include "support/BreakdownBuilders.h"
#include "support/DailyMetricsBuilders.h"
#include "support/DetectorInputs.h"

using namespace orv;
using namespace orvtest;

namespace {

AppEvent release(const QString& day, const QString& label) {
    AppEvent event;
    event.date = day;
    event.label = label;
    event.type = EventType::version;
    return event;
}

// Usage from four weeks before a release on 2025-03-01 through 20 days after it: 100 devices and
// 200 sessions a day, 200 seconds per device before and `afterDuration` per device from day 7 on.
const QString kRelease = "2025-03-01";
InsightReviewInput usageAroundRelease(double afterDuration, double afterSessions, const QString& today) {
    InsightReviewInput input = inputFor(today);
    for (int k = -28; k <= 20; ++k)
        input.daily[dayPlus(kRelease, k)] =
            dayMetrics({{"uniqueDevices", 100},
                        {"appStoreSessions", k >= 7 ? afterSessions : 200},
                        {"totalSessionDuration", 100 * (k >= 7 ? afterDuration : 200)}});
    input.events = {release(kRelease, "3.0")};
    return input;
}

}  // namespace

TEST(EngagementChangeDetector, VersionsAndReleaseNames) {
    const std::pair<const char*, const char*> normalized[] = {
        {"1.0.0", "1"},  {"1.0", "1"},   {"1", "1"},         {"0.0", "0"},       {"1.0.beta", "1.0.beta"},
        {"1..2", "1.2"}, {" 3.0 ", "3"}, {"1.10.0", "1.10"}, {"2.0.1", "2.0.1"}, {"2.+0", "2"},
    };
    for (const auto& [raw, form] : normalized)
        EXPECT_EQ(EngagementChangeDetector::normalizedVersion(raw), form) << raw;
    const std::pair<const char*, const char*> names[] = {
        {"Version 2.1", "version 2.1"},
        {"V2.1", "version 2.1"},
        {"2.1 released", "version 2.1"},
        {"Spring update", "Spring update"},
    };
    for (const auto& [label, name] : names) EXPECT_EQ(versionName(label), name) << label;

    // 2.0 and 2.0.0 are one release, kept by its earlier event; a repeated non-numeric label on another
    // day is another release.
    const auto releases = EngagementChangeDetector::releases(
        {release("2025-01-10", "2.0.0"), release("2025-01-05", "2.0"), release("2025-02-01", "Spring update"),
         release("2025-03-01", "Spring update"), release("2025-01-05", "2.0")});
    ASSERT_EQ(releases.size(), 3);
    EXPECT_EQ(releases[0].date, "2025-01-05");
}

TEST(EngagementChangeDetector, AppWideFallJudgedFromTwentyFiveToSixtyDays) {
    const struct {
        int age;
        bool judged;
    } ages[] = {{24, false}, {25, true}, {60, true}, {61, false}};
    for (const auto& c : ages)
        EXPECT_EQ(
            EngagementChangeDetector().detect(usageAroundRelease(100, 200, dayPlus(kRelease, c.age))).size(),
            c.judged ? 1 : 0)
            << c.age;

    const auto insights =
        EngagementChangeDetector().detect(usageAroundRelease(100, 220, dayPlus(kRelease, 30)));
    ASSERT_EQ(insights.size(), 1);
    const Insight& card = insights[0];
    EXPECT_EQ(card.severity, Insight::Severity::problem);
    EXPECT_EQ(card.day, kRelease);
    EXPECT_EQ(card.title, "Time in app fell after version 3.0");
    EXPECT_EQ(
        card.detail,
        "Time spent in the app per device each day was 50% lower from Mar 8 \u2013 21, 2025 than in the four "
        "weeks before the release. People opened it 10% more often, and each session was 55% shorter. The "
        "first "
        "week after release is skipped to allow for rollout. This includes people still on older versions. "
        "Apple only counts people who share analytics with developers.");
    ASSERT_TRUE(card.presentation && card.presentation->chart);
    ASSERT_EQ(card.presentation->chart->points.size(), 2);
    EXPECT_EQ(card.presentation->chart->points[0].value, 200);
    EXPECT_EQ(card.presentation->chart->points[1].value, 100);

    // Another event in the window could explain it: nothing is told.
    InsightReviewInput confounded = usageAroundRelease(100, 200, dayPlus(kRelease, 30));
    AppEvent campaign;
    campaign.date = dayPlus(kRelease, 20);
    campaign.label = "Spring sale";
    campaign.type = EventType::campaign;
    confounded.events.append(campaign);
    EXPECT_TRUE(EngagementChangeDetector().detect(confounded).isEmpty());
    // A day of the 49 without a settled reading blocks the judgement.
    InsightReviewInput pending = usageAroundRelease(100, 200, dayPlus(kRelease, 30));
    pending.daily[dayPlus(kRelease, 10)].pendingReports =
        QStringList{ReportSpec::reportNameByMetricKey().value("appStoreSessions")};
    EXPECT_TRUE(EngagementChangeDetector().detect(pending).isEmpty());
}

TEST(EngagementChangeDetector, PlansAndDispersion) {
    const auto plan = EngagementChangeDetector::plan(
        release("2025-03-01", "2.0"),
        {release("2025-03-01", "2.0"), release("2025-03-04", "2.0.1"), release("2025-03-15", "2.1")});
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->family.size(), 2);
    EXPECT_EQ(plan->after.size(), 7);  // Mar 8 through the day before 2.1
    // 2.0.1 follows 2.0 within six days: no plan of its own.
    EXPECT_FALSE(EngagementChangeDetector::plan(
        release("2025-03-04", "2.0.1"), {release("2025-03-01", "2.0"), release("2025-03-04", "2.0.1")}));
    // A next release 12 days after leaves 5 after days: no plan.
    EXPECT_FALSE(EngagementChangeDetector::plan(
        release("2025-03-01", "2.0"), {release("2025-03-01", "2.0"), release("2025-03-13", "2.1")}));

    using C = EngagementChangeDetector::Comparison;
    EXPECT_EQ(EngagementChangeDetector::dispersion({C{1, 2, 1, 1, 10}}), 3);
    EXPECT_EQ(EngagementChangeDetector::dispersion({C{1, 1, 1, 1, 10}, C{1, 1, 1, 1, 10}}), 3);
    EXPECT_GT(EngagementChangeDetector::dispersion({C{2, 1, 1, 1, 100}, C{1, 2, 1, 1, 100}}), 3);
}

namespace {

QString crashReport() {
    return ReportSpec::reportNameByMetricKey().value("crashingDevices");
}

// 28 days of `baseline` crashing devices from Jan 1, then `spike` on Jan 29 and 30, then the baseline
// again through Feb 20.
InsightReviewInput crashes(double baseline, double spike) {
    InsightReviewInput input = inputFor("2025-02-21");
    for (int k = 0; k < 51; ++k) {
        const QString day = dayPlus("2025-01-01", k);
        const bool spiking = day == "2025-01-29" || day == "2025-01-30";
        input.daily[day] =
            dayMetrics({{"appStoreSessions", 500}, {"crashingDevices", spiking ? spike : baseline}});
    }
    return input;
}

}  // namespace

TEST(CrashingDevicesIncreaseDetector, SpikeThresholds) {
    const struct {
        double baseline;
        double spike;
        bool found;
    } cases[] = {{1, 6, true}, {1, 5.9, false}, {4, 12, true}, {4, 11.9, false}};
    for (const auto& c : cases)
        EXPECT_EQ(CrashingDevicesIncreaseDetector().detect(crashes(c.baseline, c.spike)).size(),
                  c.found ? 1 : 0)
            << c.baseline << " " << c.spike;

    InsightReviewInput input = crashes(4, 20);
    input.events = {release("2025-01-27", "Version 2.1")};
    const auto insights = CrashingDevicesIncreaseDetector().detect(input);
    ASSERT_EQ(insights.size(), 1);
    EXPECT_EQ(insights[0].day, "2025-01-29");
    EXPECT_EQ(
        insights[0].detail,
        "About 20 devices a day crashed from Jan 29 \u2013 30, 2025, up from about 4 a day before that. "
        "Apple only "
        "counts people who share analytics with developers, so this isn\u2019t a crash rate, and quiet days "
        "may "
        "be undercounted. Check Xcode Organizer or your crash-reporting service, starting with version 2.1.");
    ASSERT_TRUE(insights[0].presentation && insights[0].presentation->chart);
    ASSERT_FALSE(insights[0].presentation->chart->points.isEmpty());
    EXPECT_EQ(insights[0].presentation->chart->points[0].label, QString("Jan 1\u2013Jan 28"));

    // Near the end of the data the reports may still be arriving.
    InsightReviewInput recent = crashes(4, 20);
    for (int k = 31; k < 51; ++k) recent.daily.erase(dayPlus("2025-01-01", k));
    const auto arriving = CrashingDevicesIncreaseDetector().detect(recent);
    ASSERT_EQ(arriving.size(), 1);
    EXPECT_TRUE(arriving[0].detail.contains("still receiving crash reports"));
}

TEST(CrashingDevicesIncreaseDetector, APendingCrashDayIsNoZero) {
    // Most baseline days carry no crash figure. Settled, they count as 0 and a spike of 8 stands out;
    // pending, they are unreported, the baseline is 4 and 8 does not.
    InsightReviewInput settled = crashes(4, 8);
    for (int k = 0; k < 20; ++k) settled.daily[dayPlus("2025-01-01", k)].crashingDevices.reset();
    EXPECT_EQ(CrashingDevicesIncreaseDetector().detect(settled).size(), 1);
    InsightReviewInput pending = settled;
    for (int k = 0; k < 20; ++k)
        pending.daily[dayPlus("2025-01-01", k)].pendingReports = QStringList{crashReport()};
    EXPECT_TRUE(CrashingDevicesIncreaseDetector().detect(pending).isEmpty());
}

namespace {

// `installs` a day from Jan 1; `usual` deletions a day, `surging` a day from Jan 29 through Feb 11,
// `usual` again to Feb 20.
InsightReviewInput deletions(double surging = 3, double installs = 10, double usual = 1) {
    InsightReviewInput input = inputFor("2025-02-17");
    for (int k = 0; k < 51; ++k) {
        const QString day = dayPlus("2025-01-01", k);
        const bool inSurge = day >= "2025-01-29" && day <= "2025-02-11";
        input.daily[day] = dayMetrics(
            {{"installationsExcludingUpdates", installs}, {"deletions", inSurge ? surging : usual}});
    }
    return input;
}

}  // namespace

TEST(DeletionSurgeDetector, ASurgeConfirmedByALaterWindow) {
    const auto insights = DeletionSurgeDetector().detect(deletions());
    ASSERT_EQ(insights.size(), 1);
    EXPECT_EQ(insights[0].day, "2025-01-29");
    EXPECT_EQ(insights[0].detail,
              "About 3 deletions a day from Jan 29 \u2013 Feb 11, 2025, up from about 1 a day in the four "
              "weeks before. "
              "That\u2019s 30 deletions for every 100 installs, not counting updates, up from 10. Apple only "
              "counts "
              "people who share analytics with developers, so this isn\u2019t the share of people who "
              "deleted the app. "
              "Check recent releases, onboarding and storage use.");
    // The window must end by today - 5; a day earlier the peak is the last candidate and waits.
    InsightReviewInput early = deletions();
    early.today = "2025-02-16";
    EXPECT_TRUE(DeletionSurgeDetector().detect(early).isEmpty());
    // A pending installations day leaves its windows incomplete.
    InsightReviewInput pending = deletions();
    pending.daily["2025-01-20"].pendingReports =
        QStringList{ReportSpec::reportNameByMetricKey().value("installations")};
    EXPECT_TRUE(DeletionSurgeDetector().detect(pending).isEmpty());
    // Each case fails only the one test it names, on one side of its edge.
    const struct {
        const char* name;
        double surging;
        double installs;
        double usual;
        bool found;
    } edges[] = {
        // Against 10 deletions per 100 installs each recent week needs twice that rate (the floor of
        // 15 passes both).
        {"twice the usual rate", 2, 10, 1, true},
        {"under twice the usual rate", 1.9, 10, 1, false},
        // Against 5 per 100 the floor of 15 per 100 rules.
        {"at the rate floor", 3, 20, 1, true},
        {"under the rate floor", 2.9, 20, 1, false},
        // Against a quarter of a deletion a day the two weeks need 8 deletions above 14 usual days.
        {"8.05 above the usual", 0.825, 5, 0.25, true},
        {"7.91 above the usual", 0.815, 5, 0.25, false},
    };
    for (const auto& c : edges)
        EXPECT_EQ(DeletionSurgeDetector().detect(deletions(c.surging, c.installs, c.usual)).size(),
                  c.found ? 1 : 0)
            << c.name;

    const auto phrase = [](double dailyBaseline) {
        return DeletionSurgeDetector::insight("2025-01-29", {1000, dailyBaseline * 28}, {200, 60},
                                              inputFor("2025-03-01"))
            .detail;
    };
    EXPECT_TRUE(phrase(0.49).contains("up from almost none in the four weeks"));
    EXPECT_TRUE(phrase(0.5).contains("up from about 1 a day in the four weeks"));
}

TEST(DeviceMixDetector, ShiftsOfOneDevice) {
    EXPECT_TRUE(DeviceMixDetector::shifts("iPad", DayMath::days("2025-01-01", "2025-02-10"),
                                          std::vector<double>(41, 100), std::vector<double>(41, 0), 15, 12,
                                          25)
                    .isEmpty());

    BreakdownBuilder file;
    file.fill("2025-01-01", 42, "firstTimeDownloads", "device", "iPhone", 100)
        .set("2025-02-01", "firstTimeDownloads", "device", "Vision", 25);
    InsightReviewInput input = inputFor("2025-02-20");
    input.breakdowns[firstTimeDownloadsReportName().value()] = file.file;
    const auto insights = DeviceMixDetector().detect(input);
    ASSERT_EQ(insights.size(), 1);
    EXPECT_EQ(insights[0].rawKind, "deviceDownloadsSurged");
    EXPECT_EQ(insights[0].subject, "Vision");
    EXPECT_EQ(insights[0].title, "Vision downloads have appeared");
    EXPECT_EQ(
        insights[0].detail,
        "Between Feb 1 \u2013 11, 2025, Vision accounted for 25 downloads. It had barely appeared in this "
        "app\u2019s downloads before then. Downloads on the app\u2019s other devices didn\u2019t rise the "
        "same "
        "way, so something changed for Vision alone. A new build, a placement on that platform\u2019s store, "
        "or "
        "coverage aimed at it may explain the increase.");

    // Drops: a device with a daily share of the baseline days' totals and the window's, all of the
    // window's downloads on its first day. A drop needs at most 35 % of what its share expects and at
    // most 35 % of its own level over 14 baseline days; each case fails one of the two or neither.
    const struct {
        const char* name;
        double baselineTotal;
        double baselineDevice;
        double windowTotal;
        double observed;
        bool drop;
    } drops[] = {
        // Its share 0.5 expects 70; its own level is 1,400.
        {"34 % of the expected", 200, 100, 10, 24, true},
        {"36 % of the expected", 200, 100, 10, 25, false},
        // Its share expects 40; its own level is 29 or 28.
        {"34 % of its own level", 10, 2 * 29.0 / 28, 400 / 29.0, 10, true},
        {"36 % of its own level", 10, 2 * 28.0 / 28, 400 / 28.0, 10, false},
    };
    for (const auto& c : drops) {
        std::vector<double> totals(42, c.windowTotal);
        std::vector<double> values(42, 0);
        for (int k = 0; k < 28; ++k) {
            totals[k] = c.baselineTotal;
            values[k] = c.baselineDevice;
        }
        values[28] = c.observed;
        const auto found = DeviceMixDetector::shifts("iPad", DayMath::days("2025-01-01", "2025-02-11"),
                                                     totals, values, 15, 12, 25);
        ASSERT_EQ(found.size(), c.drop ? 1 : 0) << c.name;
        if (!found.isEmpty()) {
            EXPECT_EQ(found[0].direction, DeviceMixDetector::Shift::Direction::drop);
        }
    }
}
