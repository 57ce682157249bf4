// The fixed reports behind the demo app's report cards: Markdown that reads like an AI-written report
// of a healthy baking app, with an "At a Glance" block whose trends are fixed totals spread over the
// period's days (weekly, monthly) or weeks (annual) by a small deterministic noise. Compiled without
// floating-point contraction so the spreads come out the same on every machine.
#include <cmath>

#include "Model/Reports/ReportHighlights.h"
#include "app/Services/Demo/DemoData.h"
#include "app/Services/Demo/DemoDays.h"
#include "platform/DayMath.h"
#include "platform/ValueFormatting.h"

namespace orv {

namespace {

using Metric = ReportHighlights::Metric;

// The days one trend point stands for, both ends included. Start and end are equal in weekly and
// monthly reports; in an annual report a bucket is a week from Monday.
struct Bucket {
    QString start;
    QString end;
};

// The same label goes into the prose and into the highlights' priorLabel, so both name the
// preceding period alike.
QString previousLabel(const ReportPeriod& period) {
    return ReportPeriod::endingBefore(period.cadence, period.start).label();
}

// floor() keeps the result from 0 up to 1 for negative input too: -0.25 gives 0.75, where cutting
// off the whole part would give -0.25. noise() relies on this because its sine is negative half
// the time.
double frac(double x) {
    return x - std::floor(x);
}

// A factor between 1 - a and 1 + a that depends only on the day number, so a day gets the same
// factor on every launch. Day 0 has sine 0 and fraction 0, so with a = 0.1 it gives 0.9; a
// fraction of 0.75 would give 1.05. With a below 1 the factor stays positive, which keeps the
// weights positive.
double noise(qint64 d, double a) {
    // The large factor makes neighbouring days land on unrelated fractions. It also magnifies tiny
    // rounding differences, so rearranging this expression can change the demo trends.
    const double s = std::sin(12.9898 * static_cast<double>(d)) * 43758.5453;
    return 1 + a * (2 * frac(s) - 1);
}

qint64 dayNumberOr0(const QString& day) {
    return DayMath::isCanonicalDay(day) ? DayMath::dayNumber(day) : 0;
}

// An unreadable start or end gives no buckets. The highlights then still carry their totals, but
// with empty trends.
QList<Bucket> buckets(const ReportPeriod& period) {
    QList<Bucket> list;
    if (!DayMath::isCanonicalDay(period.start) || !DayMath::isCanonicalDay(period.end)) return list;
    if (period.cadence != ReportCadence::annual) {
        for (const QString& day : DayMath::days(period.start, period.end)) list.append({day, day});
        return list;
    }
    const qint64 last = DayMath::dayNumber(period.end);
    qint64 monday = DayMath::dayNumber(period.start);
    // Moves back to the Monday of the first week, so the first bucket can begin before the period.
    // For a year starting on Wednesday 1 January 2025 it begins on 30 December 2024.
    monday -= DayMath::daysSinceMonday(monday);
    // The last week is cut at the period's end, unlike the first. For 2025 the final bucket runs
    // from 29 to 31 December, and the year has 53 buckets.
    for (; monday <= last; monday += 7)
        list.append({DayMath::dayString(monday), DayMath::dayString(std::min(monday + 6, last))});
    return list;
}

// Only the proportions matter, as spread() divides by the sum. Gives one weight per bucket in the
// same order, which the pairing of shares and buckets later depends on.
QList<double> weights(const ReportPeriod& period, const QList<Bucket>& list) {
    QList<double> result;
    // Keeps n - 1 at 1 or more. A single bucket would otherwise divide 0 by 0 in the annual ramp
    // and make the weight NaN.
    const qsizetype n = list.size() < 3 ? 2 : list.size();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const qint64 d = dayNumberOr0(list[i].start);
        if (period.cadence == ReportCadence::annual) {
            // Rises in a straight line from 0.3 for the first week to 1.0 for the last, then
            // varies by up to 8%. Of 53 weeks, the middle one (i = 26) gets 26 / 52 * 0.7 + 0.3 =
            // 0.65. This is the steady growth the annual text describes.
            result.append((static_cast<double>(i) / static_cast<double>(n - 1) * 0.7 + 0.3) * noise(d, 0.08));
        } else {
            // The remainder is taken twice because % keeps the sign of a negative day number: for
            // d = -5 the first gives -2, and adding 7 makes it 5. When day 0 is a Thursday, as in
            // Unix days, Monday is 0 and Sunday 6.
            const qint64 weekday = ((d + 3) % 7 + 7) % 7;
            // Indexes 4 to 6 weigh more. Over seven days they hold 3 * 1.35 = 4.05 of 7.45, about
            // 54% before noise, which fits the monthly text's "about half" from Friday through
            // Sunday.
            result.append((weekday <= 3 ? 0.85 : 1.35) * noise(d, 0.1));
        }
    }
    return result;
}

// Shares of `total` in multiples of `step`, in proportion to the weights; the last share takes what
// the rounding left over, so the shares add up to the total.
QList<double> spread(double total, double step, const QList<double>& w) {
    // With total 10, step 1 and three equal weights, each share rounds from 3.33 to 3, which gives
    // 9, and the last one becomes 4. The total has to be a multiple of the step itself, or the
    // final rounding moves the sum away from it.
    double sum = 0;
    for (double value : w) sum += value;
    QList<double> shares;
    // Guards both the division by the sum and the call to last() on an empty list. Callers get an
    // empty list and thus an empty trend.
    if (w.isEmpty() || sum <= 0) return shares;
    double given = 0;
    for (double value : w) {
        const double share = std::round(value / sum * total / step) * step;
        shares.append(share);
        given += share;
    }
    // Each rounding can be off by half a step, and the last share takes all of it. A total that is
    // small for the number of buckets would therefore show a visible jump at the end.
    shares.last() += total - given;
    // Rounds once more because the subtraction leaves binary residue, such as a cent amount that
    // is off in its last digits.
    for (double& share : shares) share = std::round(share / step) * step;
    return shares;
}

// For ratings and subscriptions the value is the gain over the period, not the count at its end.
// An absent prior means that the highlight states no earlier figure.
struct Fixed {
    Metric::Value metric;
    double value;
    std::optional<double> prior;
};

// `subscriptionsAtEnd`, `subscriptionsFromZero` and `ratingsAtEnd` only set where the running
// counts begin, so they matter just for a subscriptions or ratings entry in `fixed`.
QString withHighlights(const ReportPeriod& period, const QString& markdown, const QList<Fixed>& fixed,
                       std::optional<double> subscriptionsAtEnd, bool subscriptionsFromZero,
                       double ratingsAtEnd) {
    ReportHighlights highlights;
    highlights.version = 1;
    highlights.currency = QStringLiteral("USD");
    highlights.priorLabel = previousLabel(period);
    highlights.cadence = period.cadence;
    const bool annual = period.cadence == ReportCadence::annual;
    highlights.trendInterval =
        annual ? ReportHighlights::TrendInterval::weekly : ReportHighlights::TrendInterval::daily;
    const QList<Bucket> list = buckets(period);
    // One set of weights serves all the totals, so downloads, sales and ratings rise and fall on
    // the same days.
    const QList<double> w = weights(period, list);
    for (const Fixed& item : fixed) {
        ReportHighlights::Item out;
        out.metric = item.metric;
        out.value = item.value;
        out.prior = item.prior;
        QList<double> series;
        switch (item.metric) {
            case Metric::downloads:
            case Metric::appStoreSessions:
                series = spread(item.value, 1, w);
                break;
            case Metric::sales:
                // Money is shared out in whole cents, so the trend adds up to the stated sales.
                series = spread(item.value, 0.01, w);
                break;
            case Metric::pageCR:
                // A rate can't be split into shares, so each bucket gets the period's rate varied
                // by up to 5%: 22.45% moves between about 21.3% and 23.6%. The points needn't
                // average exactly to the stated rate.
                for (const Bucket& bucket : list)
                    series.append(item.value * noise(dayNumberOr0(bucket.start), 0.05));
                break;
            case Metric::ratings: {
                // Starts at the count before the period, so that the gains lead up to the final
                // count: weekly 1236 - 31 = 1205. The annual report starts at 312 - 312 = 0, in
                // line with an app in its first year.
                double running = ratingsAtEnd - item.value;
                // Adds before it appends, so the first point already includes the first bucket's
                // gain and the last one lands on the count at the end.
                for (double share : spread(item.value, 1, w)) series.append(running += share);
                out.trendIsRatingCount = true;
                break;
            }
            case Metric::subscriptions: {
                // With `subscriptionsFromZero` the difference is 0 and the count at the end is
                // ignored. Otherwise the week begins at 874 - 13 = 861 and the month at 852 - 48 =
                // 804, the earlier counts quoted in their texts.
                double running =
                    (subscriptionsFromZero ? item.value : subscriptionsAtEnd.value_or(0)) - item.value;
                for (double share : spread(item.value, 1, w)) series.append(running += share);
                out.trendIsSubscriptionCount = true;
                break;
            }
        }
        QList<ReportHighlights::TrendPoint> trend;
        // Stops at the shorter list, since spread() can return nothing while there are buckets.
        // Only weekly points carry an end day; for a daily point the start says it all.
        for (qsizetype i = 0; i < std::min(list.size(), series.size()); ++i)
            trend.append({list[i].start, series[i],
                          annual ? std::optional<QString>(list[i].end) : std::nullopt, std::nullopt});
        out.trend = trend;
        highlights.items.append(out);
    }
    return highlights.markdownBlock(markdown);
}

// Heads all three reports. It is a text of its own, not read from DemoData::appName, so a new app
// name has to be entered here as well.
const QString kAppName = QStringLiteral("Levenry: Demo Baking App");

}  // namespace

// Only the two period labels vary; the figures are the same for any week. They are tied to each
// other and to the table below, for example 3,684 + 1,228 = 4,912 downloads and 31 ratings per
// 3,684 first-time downloads = 8.4 per 1,000, so change them together.
QString DemoData::weeklyReport(const ReportPeriod& period) {
    const QString markdown =
        "# " + kAppName + " \u2014 Weekly Report, " + period.label() +
        "\n\n## Summary\n\nA quiet, healthy week. Total downloads were **4,912**, up 2.1% from 4,810 the "
        "week "
        "before, and sales rose to **$3,184.20** from $2,948.60 \u2014 an 8.0% increase with little change "
        "in "
        "downloads, so the growth came from what people bought rather than from more visitors.\n\n## "
        "Downloads & "
        "Visibility\n\nUnique impressions were **186,340**, down 1.4% from " +
        previousLabel(period) +
        "\u2019s 189,010, while product page views held at **21,880**. Page conversion rate finished at "
        "**22.45%**, up 0.11 pp. It remained broadly steady, matching the modest movement in downloads.\n\n- "
        "First-time downloads: **3,684** (up 1.8%)\n- Redownloads: **1,228** (up 3.0%)\n- Tap-through rate: "
        "**11.74%**, essentially flat\n\n## Sales, Subscriptions & Refunds\n\nProceeds were **$2,292.62** "
        "against $3,184.20 of gross sales. Active subscriptions read **874** at the week\u2019s last "
        "reported "
        "day, up from 861. There were **26** active free trials. No refunds were reported this week.\n\n## "
        "Ratings\n\nRatings gained: **+31**, against +24 the week before. That works out to **8.4 ratings "
        "per "
        "1,000 first-time downloads**, up from 6.6 \u2014 a sign the rating prompt is working.\n\n## Where "
        "Downloads Came From\n\nApp Store search stayed dominant at **68.1%** of downloads, with browse at "
        "22.4% "
        "and web referrers at 6.2%. The United States took **41.3%** of downloads, followed by the United "
        "Kingdom at 9.8% and Germany at 7.1%. iPhone accounted for 91.6%; iPad\u2019s 7.2% was up slightly "
        "on "
        "the week.\n\n## Watch Items\n\n- **Version 4.2.** Time spent in the app has dropped since it "
        "shipped. "
        "Review what changed in the release.\n- **Page conversion.** This week\u2019s small gain could be "
        "noise, "
        "so see whether it holds.\n- **iPad.** Its share of downloads has risen for three weeks, from a "
        "small "
        "base. Worth understanding if it continues.";
    // The conversion rate is downloads over product page views, 4,912 / 21,880, kept unrounded;
    // the text shows it as 22.45%. The 13 subscriptions are the gain from 861 to 874.
    return withHighlights(period, markdown,
                          {{Metric::downloads, 4912, 4810},
                           {Metric::pageCR, 0.22449725776965265, std::nullopt},
                           {Metric::ratings, 31, 24},
                           {Metric::sales, 3184.20, 2948.60},
                           {Metric::subscriptions, 13, std::nullopt}},
                          874, false, 1236);
}

// The figures hang together as in the weekly text: 15,860 + 5,280 = 21,140 downloads, and 118
// ratings per 15,860 first-time downloads make 7.4 per 1,000.
QString DemoData::monthlyReport(const ReportPeriod& period) {
    const QString markdown =
        "# " + kAppName + " \u2014 Monthly Report, " + period.label() +
        "\n\n## Summary\n\nA solid month. Total downloads were **21,140**, up 4.6% from 20,210 in " +
        previousLabel(period) +
        ", and sales rose 6.3% to **$13,720.45** from $12,907.20. Search held steady and weekends did most "
        "of "
        "the lifting, while page conversion barely moved.\n\n## Downloads & Visibility\n\nProduct page views "
        "reached **94,300**, and page conversion rate finished at **22.42%**, up 0.27 pp. Friday through "
        "Sunday "
        "brought in about half of the month\u2019s downloads, as they usually do for a baking app.\n\n- "
        "First-time downloads: **15,860** (up 4.1%)\n- Redownloads: **5,280** (up 6.1%)\n\n## Sales, "
        "Subscriptions & Refunds\n\nProceeds were **$9,878.72** against $13,720.45 of gross sales. Active "
        "subscriptions read **852** on the month\u2019s last reported day, up from 804.\n\n## "
        "Ratings\n\nRatings "
        "gained: **+118**, against +104 the month before. That works out to **7.4 ratings per 1,000 "
        "first-time "
        "downloads**.\n\n## Where Downloads Came From\n\nApp Store search brought in **67.4%** of downloads, "
        "with browse at 23.1% and web referrers at 5.8%. The United States led at **40.8%**, followed by the "
        "United Kingdom at 10.2% and Germany at 7.4%.\n\n## Watch Items\n\n- **Search.** It brings in "
        "two-thirds of downloads, so a keyword or ranking change would show up quickly.\n- "
        "**Subscriptions.** "
        "Growth is steady. See whether it holds as more free trials convert.";
    // Here the rate is 21,140 / 94,300, and the 48 subscriptions are 852 - 804.
    return withHighlights(period, markdown,
                          {{Metric::downloads, 21140, 20210},
                           {Metric::pageCR, 0.2241781548250265, std::nullopt},
                           {Metric::ratings, 118, 104},
                           {Metric::sales, 13720.45, 12907.20},
                           {Metric::subscriptions, 48, std::nullopt}},
                          852, false, 1214);
}

// Written as a first year, so it quotes no earlier figures whichever year the period names.
// Downloads again add up: 30,150 + 8,310 = 38,460.
QString DemoData::annualReport(const ReportPeriod& period) {
    const QString markdown =
        "# " + kAppName + " \u2014 Annual Report, " + period.label() + "\n\n## Summary\n\n" +
        demo::appWord() +
        "\u2019s first year on the App Store. Since launch it has had **38,460** downloads and "
        "**$24,315.80** in "
        "sales, and both kept climbing through the year. There\u2019s no earlier year to compare with, so "
        "this "
        "report follows the trend since launch instead.\n\n## Downloads & Visibility\n\nProduct page views "
        "totaled **171,900**, for a page conversion rate of **22.37%**. Weekly downloads grew steadily after "
        "launch.\n\n- First-time downloads: **30,150**\n- Redownloads: **8,310**\n\n## Sales, Subscriptions "
        "& "
        "Refunds\n\nProceeds were **$17,507.38** against $24,315.80 of gross sales. Active subscriptions "
        "read "
        "**456** on the year\u2019s last reported day.\n\n## Ratings\n\n" +
        demo::appWord() +
        " gained **312** ratings, about **10.3 per 1,000 first-time downloads**.\n\n## Where Downloads Came "
        "From\n\nApp Store search brought in **65.2%** of downloads, with browse at 25.3% and web referrers "
        "at "
        "6.0%. The United States led at **42.1%**, followed by the United Kingdom at 9.6% and Canada at "
        "6.9%.\n\n"
        "## Watch Items\n\n- **Search.** It brought in nearly two-thirds of the year\u2019s downloads, so "
        "keep "
        "the keywords and subtitle current.\n- **Subscriptions.** The base is still small. See how many free "
        "trials convert as it grows.";
    // No entry has a prior, matching the text. Subscriptions have no entry either, so the 456
    // appears in the prose alone. The rate is 38,460 / 171,900.
    return withHighlights(period, markdown,
                          {{Metric::downloads, 38460, std::nullopt},
                           {Metric::pageCR, 0.2237347294938918, std::nullopt},
                           {Metric::ratings, 312, std::nullopt},
                           {Metric::sales, 24315.80, std::nullopt}},
                          std::nullopt, true, 312);
}

// Annual leaves the switch and returns after it, so the function also returns a report for a
// cadence value outside the three cases.
QString DemoData::report(const ReportPeriod& period) {
    switch (period.cadence) {
        case ReportCadence::weekly:
            return weeklyReport(period);
        case ReportCadence::monthly:
            return monthlyReport(period);
        case ReportCadence::annual:
            break;
    }
    return annualReport(period);
}

}  // namespace orv
