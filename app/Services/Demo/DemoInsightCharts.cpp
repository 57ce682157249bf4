// The fixed bodies of the demo cards whose texts are written here rather than by a detector: small
// charts, 30-day trends with a highlighted record, and single figures, all dated from the card's
// reference day.
#include <cmath>
#include <functional>
#include <initializer_list>
#include <utility>

#include "app/Services/Demo/DemoData.h"
#include "app/Services/Demo/DemoDays.h"

namespace orv {

namespace {

using Kind = Insight::Kind;
using Style = InsightChart::Style;
using Unit = InsightChart::Unit;
using Source = InsightRecordTrend::TrafficSource;

using demo::range;
using demo::shifted;

// A point for one week or day: its short label and its day.
InsightChart::Point dayPoint(const QString& day, double value) {
    return {shortDayLabel(day), value, day};
}

// A point for a span of days, labelled with its ends (one label when it is a single day), no day.
InsightChart::Point periodPoint(const QString& from, const QString& through, double value) {
    return {InsightPresentation::rangeLabel(from, through), value, std::nullopt};
}

// The four weeks before the reference day.
InsightChart::Point before(const QString& r, double value) {
    // Whole weeks, so each weekday counts four times, and the span stops short of the reference
    // day: for 29 June it covers 1 to 28 June.
    return periodPoint(shifted(r, -28), shifted(r, -1), value);
}

// Fills in only the summary and the chart; the record trend and the arrival figure keep their
// defaults.
InsightPresentation chartBody(const QString& summary, Style style, Unit unit, const QString& title,
                              QList<InsightChart::Point> points, const QString& caption) {
    InsightChart chart;
    chart.style = style;
    chart.unit = unit;
    chart.title = title;
    chart.points = std::move(points);
    chart.caption = caption;
    InsightPresentation presentation;
    presentation.summary = summary;
    presentation.chart = std::move(chart);
    return presentation;
}

// Weekly points: value i on the week starting `firstWeek` + 7 × i.
QList<InsightChart::Point> weekPoints(const QString& firstWeek, std::initializer_list<double> values) {
    QList<InsightChart::Point> points;
    qint64 offset = 0;
    for (double value : values) {
        points.append(dayPoint(shifted(firstWeek, offset), value));
        offset += 7;
    }
    return points;
}

// Shared by the three-week charts and both rating cards, whose points are all labelled with the
// first day of their week.
const QString kWeekCaption = QStringLiteral("Each date marks the start of a seven-day period.");

// A three-week chart of a rate, value i on the week starting R − 20 + 7 × i.
InsightPresentation threeWeeks(const QString& r, const QString& summary, const QString& title,
                               std::initializer_list<double> values) {
    // Starting 20 days back makes the third week run from R − 6 to R, so the chart ends on the
    // reference day.
    return chartBody(summary, Style::threeWeeks, Unit::percent, title, weekPoints(shifted(r, -20), values),
                     kWeekCaption);
}

// Lays the values out one per day from `firstDay`. The number of values therefore decides the last
// day: 30 values from R − 29 end on R, while 30 values from R − 16 end on R + 13.
InsightPresentation trendBody(const QString& summary, const QString& firstDay,
                              std::initializer_list<double> values, double previousBest,
                              std::optional<Source> source, bool browse = false) {
    InsightRecordTrend trend;
    qint64 offset = 0;
    for (double value : values) {
        // The offset advances for a missing reading too, so the values after a gap keep their own
        // dates.
        InsightRecordTrend::Point point{shifted(firstDay, offset++), std::nullopt};
        // NaN marks a gap and leaves the point without a value, while a 0 is kept as a real
        // reading. The test needs isnan because NaN compares unequal even to itself.
        if (!std::isnan(value)) point.value = value;
        trend.points.append(point);
    }
    // Taken as passed, not worked out from the values, so changing a series means checking this
    // number by hand as well.
    trend.previousBest = previousBest;
    trend.trafficSource = source;
    // Set only for browse trends; for the others the field keeps its default.
    if (browse) trend.browseImpressions = true;
    InsightPresentation presentation;
    presentation.summary = summary;
    presentation.recordTrend = std::move(trend);
    return presentation;
}

// Every caller passes two points, the earlier or expected value first and the reported one second.
InsightPresentation comparison(const QString& summary, Unit unit, const QString& title,
                               QList<InsightChart::Point> points, const QString& caption) {
    return chartBody(summary, Style::comparison, unit, title, std::move(points), caption);
}

}  // namespace

std::optional<InsightPresentation> DemoData::presentation(Insight::Kind kind, const QString& r) {
    // Names the same two spans the four tap-through cards plot: the 28 days before the reference
    // day and the 14 days starting on it.
    const QString mixCaption =
        range(shifted(r, -28), shifted(r, -1)) + " vs " + range(r, shifted(r, 13)) + ".";
    // Pairs each kind with a function, so only the body asked for is built. The functions capture
    // `r` and `mixCaption` by reference, so the table must stay local to the call: a static one
    // would keep references to variables that are gone.
    const std::pair<Kind::Value, std::function<std::optional<InsightPresentation>()>> bodies[] = {
        {Kind::territoryWentQuiet,
         [&] {
             // The seven closing zeros fall on R − 6 to R. They are written as 0 rather than as
             // missing because the silence itself is the finding; the two gaps earlier in the
             // series are days without a reading.
             return trendBody(
                 "Check that your app is still available in Canada under Pricing and Availability in App "
                 "Store Connect.",
                 shifted(r, -29), {39, 44, 41, 37, 43, 46, 40, 38, 42, 45, 41, 36, demo::none, demo::none, 43,
                                   40, 44, 39, 42, 41, 38, 45, 40, 0,  0,  0,  0,  0,          0,          0},
                 41, Source::firstTimeDownloads);
         }},
        {Kind::appFeatured,
         [&] {
             // The rise starts at R − 7 with 2400 and peaks at 9480 on R − 5. No traffic source is
             // given; the last argument marks the series as browse impressions instead.
             return trendBody(
                 "Browse traffic is well above normal, mostly in Italy. An App Store feature or chart "
                 "placement may explain it.",
                 shifted(r, -29), {280, 320, 310,        295,        340,  290,  325,  300,  315,  330,
                                   285, 310, demo::none, demo::none, 320,  300,  345,  310,  290,  340,
                                   310, 380, 2400,       6100,       9480, 8200, 7600, 8500, 7100, 6800},
                 310, std::nullopt, true);
         }},
        {Kind::pressCoverage,
         [&] {
             // Visits leave their usual 2 to 6 a day at R − 7, peak at 286 on R − 5 and have faded
             // to 64 by the reference day.
             return trendBody(
                 "A web link brought more visitors. Look for press or social posts about your app around "
                 "this date.",
                 shifted(r, -29), {3, 4, 2, 5, 4, 6, 3, 4,  5,  2,   4,   3,   5,   demo::none, demo::none,
                                   4, 6, 3, 4, 5, 4, 3, 18, 96, 286, 220, 174, 135, 92,         64},
                 4, Source::webReferrer);
         }},
        {Kind::appReferralSurge,
         [&] {
             // Shaped like the press series but slower to fade: after the peak of 94 on R − 5 it
             // still stands at 58 on the reference day, which is why the text says the traffic is
             // still elevated.
             return trendBody(
                 "Traffic from other apps is still elevated. Most of the increase came from Instagram.",
                 shifted(r, -29), {2, 3, 4, 2, 5, 3, 2, 3,  4,  3,  2,  4,  demo::none, demo::none, 3,
                                   5, 2, 3, 4, 3, 4, 3, 20, 48, 94, 80, 67, 76,         62,         58},
                 3, Source::appReferrer);
         }},
        {Kind::searchImpressionsDropped,
         [&] {
             // Starting at R − 16 puts the seventeenth value, 650, on the reference day, so the
             // drop begins exactly there and the series runs on to R + 13. Adding or removing an
             // earlier value would shift the drop off that day.
             return trendBody(
                 "Fewer people are seeing your app in search, while browse stayed near normal. Check Search "
                 "Ads changes, then your keywords and listing.",
                 shifted(r, -16), {1180, 1260, 1210,       1290,       1240, 1310, 1190, 1220, 1270, 1250,
                                   1200, 1240, demo::none, demo::none, 1280, 1210, 650,  590,  610,  620,
                                   580,  630,  600,        570,        620,  590,  630,  580,  610,  610},
                 1240, Source::search);
         }},
        {Kind::impressionsDropped,
         [&] {
             // Laid out like the search series: the first low value, 2790, falls on the reference
             // day.
             return trendBody("Fewer people are seeing your app. Search and Browse both fell.",
                              shifted(r, -16),
                              {4180, 4320, 4090,       4260,       4210, 4350, 4120, 4230, 4290, 4160,
                               4240, 4200, demo::none, demo::none, 4310, 4170, 2790, 2620, 2680, 2710,
                               2590, 2660, 2640,       2560,       2700, 2610, 2680, 2590, 2650, 2630},
                              4200, Source::all);
         }},
        {Kind::downloadsDropped,
         [&] {
             // Eighteen days come before the drop, so 548 falls on the reference day. The twelve
             // days from there average about 520 against the 750 passed below, which is the 31% in
             // the summary.
             return trendBody(
                 "Downloads dropped 31%.", shifted(r, -18),
                 {742, 768, 731, 755, 760, 779, 736, 748, 771, 744, 758, 752, demo::none, 763, 739,
                  757, 746, 761, 548, 512, 526, 531, 507, 519, 522, 498, 529, 511,        524, 516},
                 750, Source::downloads);
         }},
        {Kind::weeklyDownloadGrowth,
         [&] {
             // The six weeks start 42 to 7 days before this Monday, so the last one ends on the
             // Sunday before it and the week holding the reference day, possibly unfinished, is
             // left out. Six values make the five increases the text counts.
             const QString monday = demo::mondayOf(r);
             return chartBody("Weekly downloads increased every week for 5 weeks in a row.",
                              Style::weeklyTrend, Unit::count, "Total downloads per week",
                              weekPoints(shifted(monday, -42), {3840, 4012, 4275, 4580, 4860, 5126}),
                              QStringLiteral("Complete Monday\u2013Sunday weeks."));
         }},
        {Kind::ratingVelocityCollapsed,
         [&] {
             // The weeks start at R − 7, R and R + 7, so the first point is the week before the
             // release and the other two follow it.
             return chartBody(
                 "Fewer ratings arrived for each download after this release. Check whether your rating "
                 "prompt changed.",
                 Style::ratingWeeks, Unit::decimal, "Ratings per 1,000 first-time downloads",
                 weekPoints(shifted(r, -7), {3.0, 1.8, 1.3}), kWeekCaption);
         }},
        {Kind::ratingVelocityRose,
         [&] {
             // The two later weeks average 3.05 against 1.6 before, which gives the 1.9 times in
             // the text; change the values and the wording together.
             return chartBody(
                 "More ratings arrived for each download after this release: about 1.9 times as many as "
                 "before.",
                 Style::ratingWeeks, Unit::decimal, "Ratings per 1,000 first-time downloads",
                 weekPoints(shifted(r, -7), {1.6, 2.9, 3.2}), kWeekCaption);
         }},
        {Kind::engagementChangedAfterVersion,
         [&] {
             // The later span skips the first week from the reference day and covers the 14 days
             // from R + 7 to R + 20. The caption repeats those offsets and has to move with them.
             return comparison("Time spent in your app fell after this release. Review what changed.",
                               Unit::seconds, "Time in app per device, per day",
                               {before(r, 300), periodPoint(shifted(r, 7), shifted(r, 20), 192)},
                               "Apple, " + range(shifted(r, 7), shifted(r, 20)) +
                                   ". Compared with the same weekdays before.");
         }},
        {Kind::deviceDownloadsDropped,
         [&] {
             // This window ends on the reference day, while the two device cards below start
             // theirs on it. The bars compare two figures for the same days, so the points carry
             // no day.
             return comparison(
                 "Downloads stopped on iPad without a similar drop on other devices. Check device support "
                 "and the minimum OS version.",
                 Unit::count, "iPad downloads", {{"Expected", 96, {}}, {"Reported", 0, {}}},
                 range(shifted(r, -13), r) + ".");
         }},
        {Kind::deviceDownloadsSurged,
         [&] {
             return comparison(
                 "More downloads came from Apple Vision without a similar rise on other devices. A "
                 "release, store placement or coverage may explain it.",
                 Unit::count, "Apple Vision downloads", {{"Expected", 40, {}}, {"Reported", 186, {}}},
                 range(r, shifted(r, 13)) + "; expected from its prior share.");
         }},
        {Kind::deviceVisibilityDropped,
         [&] {
             // 1120 of an expected 3900 is a fall of about 71%.
             return comparison(
                 "Your app is being shown much less on Desktop. Check device support and the minimum OS "
                 "version.",
                 Unit::count, "Desktop impressions", {{"Expected", 3900, {}}, {"Reported", 1120, {}}},
                 range(r, shifted(r, 13)) + "; expected from its prior share.");
         }},
        {Kind::refundsSpiked,
         [&] {
             // Percent values are written as fractions, so 0.21 stands for 21%. The later span is
             // one week here, not the two weeks of the deletion and crash cards.
             return comparison(
                 "A larger share of purchases was refunded. Review recent releases, pricing and how "
                 "subscriptions are presented.",
                 Unit::percent, "Refunds as a share of purchases",
                 {before(r, 0), periodPoint(r, shifted(r, 6), 0.21)}, range(r, shifted(r, 6)) + ".");
         }},
        {Kind::deletionsSurged,
         [&] {
             // A rate per 100 installs, so more installations alone would not raise it; it goes up
             // about 2.9 times.
             return comparison(
                 "Deletions rose faster than installations. Check recent releases and onboarding for "
                 "changes that could drive people away.",
                 Unit::decimal, "Deletions per 100 installs, not counting updates",
                 {before(r, 8.6), periodPoint(r, shifted(r, 13), 24.7)},
                 "Apple opt-in Usage data, " + range(r, shifted(r, 13)) + ".");
         }},
        {Kind::crashingDevicesIncreased,
         [&] {
             return comparison(
                 "Apple is reporting more devices with crashes. Check crash reports in Xcode Organizer, "
                 "starting with recent releases.",
                 Unit::count, "Crashing devices per day",
                 {before(r, 3.2), periodPoint(r, shifted(r, 13), 10.0)},
                 "Apple opt-in Usage data, " + range(r, shifted(r, 13)) + ".");
         }},
        {Kind::tapThroughDroppedFromMix,
         [&] {
             // Plots the cause rather than the effect: Browse's share grows from 38% to 61%, while
             // the tap-through rate itself does not appear in the chart.
             return comparison(
                 "The mix of traffic sources is the main reason people tapped through less often. Each "
                 "source\u2019s own rate stayed about the same.",
                 Unit::percent, "Browse\u2019s share of unique impressions",
                 {before(r, 0.38), periodPoint(r, shifted(r, 13), 0.61)}, mixCaption);
         }},
        {Kind::sourceTapThroughDropped,
         [&] {
             // Here the source's own rate moves, from 6.4% to 4.1%, so that rate is charted
             // instead of a share of traffic.
             return comparison(
                 "People from Search tapped through less often. Check Search Ads changes, then your "
                 "listing.",
                 Unit::percent, "Search tap-through rate",
                 {before(r, 0.064), periodPoint(r, shifted(r, 13), 0.041)}, mixCaption);
         }},
        {Kind::tapThroughRoseFromMix,
         [&] {
             // The counterpart of the mix card above, with Search gaining share, from 38% to 64%.
             return comparison(
                 "The mix of traffic sources is the main reason people tapped through more often. Each "
                 "source\u2019s own rate stayed about the same.",
                 Unit::percent, "Search\u2019s share of unique impressions",
                 {before(r, 0.38), periodPoint(r, shifted(r, 13), 0.64)}, mixCaption);
         }},
        {Kind::sourceTapThroughRose,
         [&] {
             return comparison(
                 "People from Search tapped through more often. Check Search Ads changes to see what "
                 "drove it.",
                 Unit::percent, "Search tap-through rate",
                 {before(r, 0.064), periodPoint(r, shifted(r, 13), 0.097)}, mixCaption);
         }},
        {Kind::commissionRateChanged,
         [&] {
             // The two labels meet without a gap: the old share runs through the day before the
             // reference day and the new one starts on it. On sales of 100 the amount kept goes
             // from 85 to 70.
             return chartBody(
                 "Your share of sales dropped. Check your Small Business Program status in App Store "
                 "Connect.",
                 Style::saleSplit, Unit::percent, "Share of sales you keep",
                 {{"Through " + shortDayLabel(shifted(r, -1)), 0.85, {}},
                  {"From " + shortDayLabel(r), 0.7, {}}},
                 "Change began " + mediumDayLabel(r) + ".");
         }},
        {Kind::territoryConversionDropped,
         [&] {
             // The weeks start at R − 20, R − 13 and R − 6; the rate roughly halves in the second
             // and stays low in the third.
             return threeWeeks(
                 r,
                 "Fewer people in Germany who saw your app downloaded it. Check your listing and price "
                 "there, and where that traffic comes from.",
                 "Estimated conversion rate", {0.042, 0.022, 0.02});
         }},
        {Kind::territoryConvertsAboveAverage,
         [&] {
             // Both bars cover the same 28 days, which include the reference day, unlike the span
             // that before() gives.
             return comparison(
                 "Few people see your app in Brazil, but many of them download it. A small marketing or "
                 "localization test there could be worth trying.",
                 Unit::percent, "Estimated conversion rate",
                 {{"Other countries", 0.02, {}}, {"Brazil", 0.1, {}}},
                 range(shifted(r, -27), r) + ". May be lower than App Store Connect shows.");
         }},
        {Kind::newTerritory,
         [&] {
             InsightPresentation presentation;
             presentation.summary =
                 "People in Japan keep downloading your app. This could be a good time to review its "
                 "local listing and price.";
             // The count has a field of its own because this card has no chart and its text gives
             // no number.
             presentation.arrivalDownloads = 46;
             return presentation;
         }},
        {Kind::featuringEnded,
         [&] {
             // Only a summary: the figures are part of the text, and nothing in this body depends
             // on the reference day.
             InsightPresentation presentation;
             presentation.summary =
                 "Browse traffic has settled. Your 10-day feature brought about 58,400 extra "
                 "impressions and 2,740 extra downloads.";
             return presentation;
         }},
    };
    // The first entry for a kind wins, so a second one for the same kind would not be reached.
    for (const auto& [each, part] : bodies)
        if (each == kind) return part();
    return std::nullopt;
}

}  // namespace orv
