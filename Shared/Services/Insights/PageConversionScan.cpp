/*
 * Turns daily metrics into episodes of changed page conversion, and an episode into a card. Usable
 * days become readings, readings become a gap-aware timeline with running sums, and each end day
 * of that timeline is tested against the rules until an episode opens. While one is open no new
 * one is sought; it ends when both halves of a trailing window are back near the old rate, or with
 * the data. A sign taken from the rules lets the same tests serve falls and rises.
 */
#include "Services/Insights/PageConversionScan.h"

#include <cmath>

#include "Services/Insights/CountShift.h"
#include "Services/Insights/DetectorText.h"

namespace orv {

namespace {

// Lets a change that equals its limit pass despite floating-point rounding: 0.2499999999 still
// counts as 0.25.
const double kSlack = 1e-9;

// The count score of `observed` downloads against `expected`, scaled by the comparison window's
// dispersion and downloads.
double anscombeScore(double observed, double expected, double dispersion, double comparisonDownloads) {
    // Doubled square roots give Poisson-like counts a spread of about one at any size, so one
    // limit suits small and large apps. The divisor widens that spread for uneven data and for the
    // uncertainty of the earlier window. With 100 expected, 64 observed, dispersion 1 and 200
    // earlier downloads the score is about -3.3.
    return 2 * (std::sqrt(observed + 0.375) - std::sqrt(expected + 0.375)) /
           std::sqrt(dispersion * (expected / comparisonDownloads + 1));
}

}  // namespace

PageConversionScan::Readings PageConversionScan::readings(const InsightReviewInput& input) {
    static const QString keys[] = {QStringLiteral("firstTimeDownloads"), QStringLiteral("redownloads"),
                                   QStringLiteral("pageViews")};
    const QString last = offsetDay(input.today, -3);
    Readings readings;
    for (const auto& [day, metrics] : input.daily) {
        // Stopping here rather than skipping relies on the days arriving in ascending order, as
        // does the end hint used for inserting below.
        if (day > last) break;
        if (!metrics.hasReportData) continue;
        bool settled = true;
        // All three metrics must be settled, since a rate built from a final and a provisional
        // count would mislead. A day left out becomes a gap, and a gap voids every window that
        // crosses it.
        for (const QString& key : keys) settled = settled && metrics.isSettled(key);
        if (!settled) continue;
        const double firstTime = metrics.firstTimeDownloads;
        const double redownloads = metrics.redownloads;
        const double views = metrics.pageViews;
        const auto usable = [](double v) { return std::isfinite(v) && v >= 0; };
        if (!usable(firstTime) || !usable(redownloads) || !usable(views)) continue;
        // Two finite doubles can still add up to infinity, which would spoil every running sum
        // after that day.
        if (!std::isfinite(firstTime + redownloads)) continue;
        readings.emplace_hint(readings.end(), day, Totals{firstTime + redownloads, views});
    }
    return readings;
}

PageConversionScan::Timeline PageConversionScan::timeline(const Readings& readings) {
    Timeline line;
    if (readings.empty()) {
        // Even without readings the sums keep their leading zero entry, so they are one longer
        // than the days in every case.
        line.sums.push_back({});
        line.absent.push_back(0);
        return line;
    }
    line.firstDay = DayMath::dayNumber(readings.begin()->first);
    const qint64 lastDay = DayMath::dayNumber(readings.rbegin()->first);
    // Entries start out empty, so calendar days without a reading stay marked as absent instead of
    // counting as zero.
    line.days.resize(static_cast<size_t>(lastDay - line.firstDay + 1));
    for (const auto& [day, totals] : readings) line.days[DayMath::dayNumber(day) - line.firstDay] = totals;
    line.sums.reserve(line.days.size() + 1);
    line.absent.reserve(line.days.size() + 1);
    line.sums.push_back({});
    line.absent.push_back(0);
    for (const auto& day : line.days) {
        Totals next = line.sums.back();
        if (day) {
            next.downloads += day->downloads;
            next.views += day->views;
        }
        line.sums.push_back(next);
        // Entry i + 1 covers days 0 through i, so a window is the difference of two entries: days
        // 3 to 5 are entry 6 minus entry 3.
        line.absent.push_back(line.absent.back() + (day ? 0 : 1));
    }
    return line;
}

std::optional<PageConversionScan::Totals> PageConversionScan::Timeline::windowTotals(int start,
                                                                                     int length) const {
    if (start < 0 || length <= 0 || start + length > size()) return std::nullopt;
    // The absent count grows only at a gap, so equal counts at both ends mean that no day in the
    // window is missing.
    if (absent[start + length] != absent[start]) return std::nullopt;
    const Totals totals{sums[start + length].downloads - sums[start].downloads,
                        sums[start + length].views - sums[start].views};
    // The negated comparison also turns away NaN, and positive views keep the rate's division
    // defined.
    if (!(totals.views > 0) || !std::isfinite(totals.views) || !std::isfinite(totals.downloads) ||
        !std::isfinite(totals.rate()))
        return std::nullopt;
    return totals;
}

std::optional<PageConversionScan::Episode> PageConversionScan::candidate(const Timeline& timeline,
                                                                         const Rules& rules, int end,
                                                                         int days) {
    // Multiplying by this sign makes a change in the wanted direction positive, so each test below
    // is a plain lower bound.
    const double s = rules.rising ? 1 : -1;
    const double c = rules.minimumChange;
    const int start = end - days + 1;
    // For 14 days ending at index 41, the recent window is 28 to 41 and the comparison window 0 to
    // 27.
    const int comparisonStart = end - 3 * days + 1;
    if (comparisonStart < 0) return std::nullopt;
    const auto after = timeline.windowTotals(start, days);
    const auto before = timeline.windowTotals(comparisonStart, 2 * days);
    if (!after || !before) return std::nullopt;
    const double A = after->downloads;
    const double V = after->views;
    const double B = before->downloads;
    const double E = before->rate();
    if (!(E > 0)) return std::nullopt;
    // The downloads the recent views would have brought at the old rate: 1,000 views at 0.2 give
    // 200. Below 30 expected, or within 10 of the expectation, the counts are too small to judge.
    const double X = E * V;
    if (!(X >= 30) || !(std::abs(A - X) >= 10)) return std::nullopt;

    const int half = days / 2;
    QList<CountShift::Block> blocks;
    // Four half-length blocks cover the comparison window exactly, so the dispersion reflects the
    // app's ordinary unevenness and not the change under test.
    for (int k = 0; k < 4; ++k) {
        const auto block = timeline.windowTotals(comparisonStart + k * half, half);
        if (!block) return std::nullopt;
        blocks.append({block->downloads, block->views});
    }
    const double Q = CountShift::dispersion(blocks, E);
    const auto firstHalf = timeline.windowTotals(start, half);
    const auto secondHalf = timeline.windowTotals(start + half, half);
    if (!firstHalf || !secondHalf) return std::nullopt;

    // The relative and the absolute limit must both be met. With limits of 0.25 and 0.03, a fall
    // from 0.20 to 0.15 passes both, while 0.10 to 0.075 is a quarter lower but only 0.025 in
    // rate, and fails.
    if (!(s * (A / V / E - 1) >= c - kSlack)) return std::nullopt;
    if (!(s * (A / V - E) >= rules.minimumRateChange - kSlack)) return std::nullopt;
    if (!(B > 0)) return std::nullopt;
    if (!(s * anscombeScore(A, X, Q, B) >= 3)) return std::nullopt;
    // Each half must show at least half the minimum change on its own, so a short burst in one
    // half can't carry the window.
    for (const Totals& part : {*firstHalf, *secondHalf})
        if (!(s * (part.rate() / E - 1) >= c / 2 - kSlack)) return std::nullopt;

    // Leave out the day that moves each half most in the tested direction.
    Totals rest;
    // Exactly one day is dropped per half, even if no day pulls in the tested direction; on a tie
    // the earlier one goes. The days can be dereferenced because both halves passed windowTotals,
    // which rules out gaps.
    for (const int from : {start, start + half}) {
        int dropped = -1;
        double largest = 0;
        for (int i = from; i < from + half; ++i) {
            const Totals& day = *timeline.days[i];
            const double pull = s * (day.downloads - E * day.views);
            if (dropped < 0 || pull > largest) {
                dropped = i;
                largest = pull;
            }
        }
        for (int i = from; i < from + half; ++i) {
            if (i == dropped) continue;
            rest.downloads += timeline.days[i]->downloads;
            rest.views += timeline.days[i]->views;
        }
    }
    if (!(rest.views > 0)) return std::nullopt;
    if (!(s * (rest.rate() / E - 1) >= c / 2 - kSlack)) return std::nullopt;
    const double expectedRest = E * rest.views;
    if (!(expectedRest > 0)) return std::nullopt;
    // The remaining days need a score of only 2 instead of 3, as the strongest evidence has just
    // been removed from them.
    if (!(s * anscombeScore(rest.downloads, expectedRest, Q, B) >= 2)) return std::nullopt;

    Episode episode;
    episode.day = timeline.dayAt(end);
    episode.start = timeline.dayAt(start);
    episode.span = {episode.start, episode.day};
    episode.before = *before;
    episode.after = *after;
    episode.days = days;
    return episode;
}

std::vector<PageConversionScan::Episode> PageConversionScan::episodes(const InsightReviewInput& input,
                                                                      const Rules& rules) {
    static const int lengths[] = {14, 28, 56};
    const Timeline line = timeline(readings(input));
    std::vector<Episode> found;
    // The shortest test needs 14 recent days and 28 before them, so index 41 is the first possible
    // end.
    if (line.size() < 42) return found;
    std::optional<Episode> open;
    for (int h = 41; h < line.size(); ++h) {
        if (!open) {
            // Shorter windows are tried first, so when several lengths fit on the same day the
            // shortest defines the episode and its later recovery test.
            for (const int days : lengths)
                if ((open = candidate(line, rules, h, days))) break;
            continue;
        }
        // The span grows before the recovery checks, so days with gaps or little traffic still
        // belong to the open episode.
        open->span.end = line.dayAt(h);
        const int D = open->days;
        const double R = open->before.rate();
        const auto trailing = line.windowTotals(h - D + 1, D);
        // Too few expected downloads, or a gap, says nothing about recovery, so the episode stays
        // open.
        if (!trailing || !(trailing->views * R >= 30)) continue;
        const auto first = line.windowTotals(h - D + 1, D / 2);
        const auto second = line.windowTotals(h - D + 1 + D / 2, D / 2);
        if (!first || !second) continue;
        // With an old rate of 0.20, a fall at factor 0.85 ends once both halves reach 0.17, and a
        // rise at 1.15 once both are down to 0.23.
        const double bound = R * rules.recoveryFactor;
        const bool back = rules.rising ? first->rate() <= bound && second->rate() <= bound
                                       : first->rate() >= bound && second->rate() >= bound;
        if (!back) continue;
        found.push_back(*open);
        open.reset();
    }
    // An episode that never recovered is still reported, running to the last day of the timeline.
    if (open) {
        open->span.end = line.dayAt(line.size() - 1);
        found.push_back(*open);
    }
    return found;
}

QString PageConversionScan::weeksText(int days) {
    static const char* const words[] = {"one", "two",   "three", "four", "five",
                                        "six", "seven", "eight", "nine"};
    const int weeks = days / 7;
    const QString count =
        weeks >= 1 && weeks <= 9 ? QString::fromLatin1(words[weeks - 1]) : QString::number(weeks);
    return count + (days >= 7 && days <= 13 ? QStringLiteral(" week") : QStringLiteral(" weeks"));
}

QString PageConversionScan::per100Text(const Totals& totals) {
    return tenthPercentText(totals.rate());
}

Insight PageConversionScan::insight(const Episode& episode, const InsightReviewInput& input, bool rising) {
    const QString after = per100Text(episode.after);
    const QString before = per100Text(episode.before);
    const QString weeks = weeksText(episode.days);
    // At 14 days the two tested halves are single weeks, so the sentence can say so; longer
    // windows speak of halves.
    const QString held = episode.days == 14
                             ? QStringLiteral("The %1 held in both weeks. ").arg(rising ? "increase" : "drop")
                             : QStringLiteral("The %1 held in both halves of those %2. ")
                                   .arg(rising ? "increase" : "drop", weeks);
    Insight card;
    card.rawKind =
        Insight::Kind(rising ? Insight::Kind::conversionRateRose : Insight::Kind::conversionRateDropped)
            .rawValue();
    card.severity = rising ? Insight::Severity::opportunity : Insight::Severity::problem;
    card.day = episode.day;
    card.title = rising ? QStringLiteral("Page conversion rate increased")
                        : QStringLiteral("Page conversion rate dropped");
    card.detail =
        QStringLiteral(
            "From %1, your product page got %2 views and %3 downloads: %4 downloads per 100 views, %5 from "
            "%6 in "
            "the %7 before. ")
            .arg(dayRangeWithYear(episode.start, episode.day), wholeNumberText(episode.after.views),
                 wholeNumberText(episode.after.downloads), after, rising ? "up" : "down", before,
                 weeksText(2 * episode.days)) +
        held +
        QStringLiteral(
            "Downloads can happen without a page visit, so this isn\u2019t the share of visitors who "
            "downloaded. ") +
        (rising ? QStringLiteral("Check recent changes to your listing, price, traffic sources and supported "
                                 "devices to see what helped.")
                : QStringLiteral("Check recent changes to your listing, price, traffic sources and supported "
                                 "devices."));
    InsightPresentation presentation;
    presentation.summary =
        QStringLiteral(
            "Downloads per product-page view %1 from %2% to %3% and stayed %4 for %5. Review listing, "
            "price and traffic changes.")
            .arg(rising ? "rose" : "fell", before, after, rising ? "higher" : "lower", weeks);
    InsightChart chart;
    chart.style = InsightChart::Style::comparison;
    chart.title = QStringLiteral("Downloads per unique product-page view");
    chart.unit = InsightChart::Unit::percent;
    chart.caption = QStringLiteral("Includes redownloads. Downloads can happen without a page visit.");
    // The first range is the comparison window, ending the day before the start. Points hold the
    // rate as a fraction, while the texts give it per 100 views.
    chart.points = {
        {InsightPresentation::rangeLabel(offsetDay(episode.start, -2 * episode.days),
                                         offsetDay(episode.start, -1)),
         episode.before.rate(), std::nullopt},
        {InsightPresentation::rangeLabel(episode.start, episode.day), episode.after.rate(), std::nullopt}};
    presentation.chart = std::move(chart);
    card.presentation = std::move(presentation);
    card.createdAt = input.now;
    // The span may reach past the card's day, because it grows for as long as the episode stays
    // open.
    card.pageConversionRun = episode.span;
    return card;
}

}  // namespace orv
