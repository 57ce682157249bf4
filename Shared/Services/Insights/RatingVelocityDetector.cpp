/*
 * Two searches, one for a fall and one for a rise, each yield at most one finding, which becomes a
 * card. A search turns daily metrics into rating counts, the counts into intervals between
 * neighbouring readings, and tries the day after each interval's start as the first day of a
 * recent window. Window totals are summed from that one interval list. Volume, ratio and
 * persistence checks come before the binomial test, and the smallest p-value wins. Days are
 * compared as strings, so their text has to sort in date order.
 */
#include "Services/Insights/RatingVelocityDetector.h"

#include <cmath>

#include "Services/Insights/DetectorText.h"
#include "utils/StringExtras.h"

namespace orv {

namespace {

// The name given to isSettled has to match the field that intervals() sums, or days would be
// accepted on another metric's state.
const QString kVelocityDownloads = QStringLiteral("firstTimeDownloads");

// lgamma_r returns the sign through its argument, where lgamma writes a shared global. The sign
// can be dropped because the arguments here are counts plus one, and gamma is positive there.
double logGamma(double x) {
    int sign = 0;
    return lgamma_r(x, &sign);
}

}  // namespace

// A day without a count is left out, not read as zero, so neighbours in the result can be several
// days apart. Stopping at the first day past `through` relies on the map running in day order.
std::vector<std::pair<QString, double>> RatingVelocityDetector::ratingCounts(const DailyMetricsByDay& daily,
                                                                             const QString& through) {
    std::vector<std::pair<QString, double>> counts;
    for (auto it = daily.begin(); it != daily.end() && it->first <= through; ++it)
        if (it->second.ratingCount) counts.emplace_back(it->first, *it->second.ratingCount);
    return counts;
}

std::vector<RatingVelocityDetector::Interval> RatingVelocityDetector::intervals(
    const DailyMetricsByDay& daily, const std::vector<std::pair<QString, double>>& counts) {
    std::vector<Interval> result;
    for (size_t k = 1; k < counts.size(); ++k) {
        const auto& [earlier, before] = counts[k - 1];
        const auto& [later, after] = counts[k];
        const double growth = after - before;
        // A falling or fractional count gives no usable number of new ratings: 120 then 118 is
        // skipped, and the next interval starts afresh from 118. The negated comparisons also
        // reject NaN.
        if (!(growth >= 0) || !(std::abs(growth - std::round(growth)) < 1e-6)) continue;
        Interval interval{earlier, later, std::round(growth), 0, 0};
        bool usable = true;
        // Readings on the 3rd and the 6th cover the 4th, 5th and 6th, so three days are summed.
        // One absent or unsettled day discards the whole interval, because the growth cannot be
        // divided among its days.
        for (qint64 d = DayMath::dayNumber(earlier) + 1; d <= DayMath::dayNumber(later) && usable; ++d) {
            const auto day = daily.find(DayMath::dayString(d));
            usable =
                day != daily.end() && day->second.hasReportData && day->second.isSettled(kVelocityDownloads);
            if (!usable) break;
            interval.downloads += day->second.firstTimeDownloads;
            ++interval.reportedDays;
        }
        if (!usable || interval.reportedDays == 0 || !(interval.downloads > 0)) continue;
        result.push_back(std::move(interval));
    }
    return result;
}

RatingVelocityDetector::Window RatingVelocityDetector::window(const std::vector<Interval>& intervals,
                                                              const QString& from, const QString& through) {
    Window sums;
    if (through < from) return sums;
    // The opening reading may fall on the day before `from`, since an interval covers the days
    // after its start. For the 8th to the 14th, readings 7th to 10th and 10th to 14th count, while
    // 6th to 9th does not, as it includes the 7th.
    const QString dayBefore = offsetDay(from, -1);
    for (const Interval& interval : intervals) {
        if (interval.start < dayBefore || interval.end > through) continue;
        sums.ratings += interval.ratings;
        sums.downloads += interval.downloads;
        sums.reportedDays += interval.reportedDays;
        ++sums.intervals;
    }
    return sums;
}

// Compares the two 28-day halves of the eight weeks before `before`. A baseline that was already
// shifting makes its average a poor yardstick, so the later rate must be between half and double
// the earlier one: 0.02 then 0.03 gives 1.5 and passes.
bool RatingVelocityDetector::hasStableBaseline(const std::vector<Interval>& intervals,
                                               const QString& before) {
    const Window a = window(intervals, offsetDay(before, -56), offsetDay(before, -29));
    const Window b = window(intervals, offsetDay(before, -28), offsetDay(before, -1));
    if (a.ratings < 10 || b.ratings < 10 || !(a.downloads > 0) || !(b.downloads > 0) || !(a.rate() > 0))
        return false;
    const double ratio = b.rate() / a.rate();
    return ratio >= 0.5 && ratio <= 2;
}

// Works in logarithms because factorials overflow a double beyond 170. log1p(-p) keeps precision
// when p is tiny. Needs 0 <= j <= n and p strictly between 0 and 1.
double RatingVelocityDetector::logBinomialProbability(double j, double n, double p) {
    return logGamma(n + 1) - logGamma(j + 1) - logGamma(n - j + 1) + j * std::log(p) +
           (n - j) * std::log1p(-p);
}

// Given n ratings in total, the first window's share is binomial with p equal to its share of the
// downloads. Unusable input returns 1, which callers read as no evidence. With 1 and 3 ratings on
// equal downloads, n is 4, p is 0.5 and the result is 5/16.
double RatingVelocityDetector::pValue(double ratings, double downloads, double otherRatings,
                                      double otherDownloads) {
    const double k = std::round(ratings);
    const double m = std::round(otherRatings);
    const double n = k + m;
    if (k < 0 || m < 0 || !(n > 0) || !(downloads > 0) || !(otherDownloads > 0)) return 1;
    const double p = downloads / (otherDownloads + downloads);
    if (!(p > 0 && p < 1)) return 1;
    // floor((n + 1) * p) is the most likely count. At or below it the terms shrink going down from
    // k, so the lower tail can be summed directly and cut off early.
    if (std::floor((n + 1) * p) >= k) {
        double sum = 1;
        double term = 1;
        for (double j = k; j > 0; --j) {
            // Each step multiplies by P(j - 1) / P(j), so the sum is relative to P(k), which is
            // put back in at the end. For k = 1, n = 4, p = 0.5 the sum is 1.25 and P(1) is 0.25,
            // giving 0.3125.
            term *= j / (n - j + 1) * (1 - p) / p;
            sum += term;
            if (term <= 1e-15 * sum) break;
        }
        const double log = logBinomialProbability(k, n, p);
        if (!std::isfinite(log)) return 1;
        return std::min(1.0, std::exp(std::log(sum) + log));
    }
    // Above the most likely count the upper tail is the short one, so it is summed from k + 1 and
    // subtracted from 1. The loop starts at k + 2 because the initial 1 stands for the k + 1 term.
    if (k < n) {
        double sum = 1;
        double term = 1;
        for (double j = k + 2; j <= n; ++j) {
            term *= (n - j + 1) / j * p / (1 - p);
            sum += term;
            if (term <= 1e-15 * sum) break;
        }
        const double log = logBinomialProbability(k + 1, n, p);
        if (!std::isfinite(log)) return 1;
        return std::max(0.0, 1 - std::exp(std::log(sum) + log));
    }
    // Here k equals n, and getting at most all of the ratings is certain.
    return 1;
}

std::optional<RatingVelocityDetector::Evidence> RatingVelocityDetector::evidence(
    bool rose, const DailyMetricsByDay& daily, const QString& today) {
    const auto counts = ratingCounts(daily, today);
    const auto all = intervals(daily, counts);
    if (all.empty()) return std::nullopt;
    // `counts` cannot be empty here, because an interval needs two readings. No recent window may
    // run past this last reading.
    const QString last = counts.back().first;
    const QString horizon = offsetDay(today, -90);
    std::optional<Evidence> held;
    double heldRatio = 0;
    for (const Interval& interval : all) {
        // J is never later than interval.end, so this skips hopeless intervals before any window
        // is summed.
        if (interval.end < horizon) continue;
        const QString J = offsetDay(interval.start, 1);
        if (J < horizon || J > last) continue;
        // At most 28 days counting both ends, cut short at the last reading. The baseline is the
        // 56 days that end the day before J.
        const QString K = std::min(offsetDay(J, 27), last);
        const Window baseline = window(all, offsetDay(J, -56), offsetDay(J, -1));
        const Window recent = window(all, J, K);
        if (baseline.reportedDays < 42 || baseline.intervals < 8 || baseline.ratings < 30) continue;
        // reportedDays is whole, so a rise needs at least 25 reported days and a fall at least 21.
        if (!(recent.reportedDays > (rose ? 24 : 20)) || recent.intervals < 4) continue;
        if (!(baseline.downloads > 0) || !(baseline.rate() > 0) || !(recent.downloads > 0)) continue;
        const double base = baseline.rate();
        const double ratio = recent.rate() / base;
        if (!(rose ? ratio >= 1.5 : ratio <= 0.65)) continue;
        // Tests the ratings expected at the old rate, not those received, since a real collapse
        // may bring almost none. A rate of 0.01 needs 2,000 recent downloads.
        if (!(base * recent.downloads >= 20)) continue;
        // Fewer downloads alone can lift the ratio. Two ratings a day on 100 downloads, then two a
        // day on 50, doubles the rate, but 2 is below 1.25 * 2, so it is no rise.
        if (rose &&
            !(recent.ratings / recent.reportedDays >= 1.25 * (baseline.ratings / baseline.reportedDays)))
            continue;
        if (!hasStableBaseline(all, J)) continue;

        // A 28-day window splits into 14 and 14, a 25-day one into 12 and 13. An interval that
        // straddles the split belongs to neither half, so the halves may add up to less than
        // `recent`.
        const qint64 length = DayMath::dayNumber(K) - DayMath::dayNumber(J) + 1;
        const QString mid = offsetDay(J, length / 2);
        bool halvesHold = true;
        for (const Window& half : {window(all, J, offsetDay(mid, -1)), window(all, mid, K)}) {
            // This is NaN when the half has no ratings and no downloads; the downloads check below
            // then rejects it.
            const double halfRatio = half.rate() / base;
            halvesHold = halvesHold && half.downloads > 0 && base * half.downloads >= 6 &&
                         (rose ? halfRatio >= 1.25 : halfRatio <= 0.8);
        }
        if (!halvesHold) continue;

        // Looks at what followed the window, so that a change that has since worn off is not told.
        // With too little data after K the finding stands.
        if (offsetDay(K, 1) <= last) {
            Window after;
            if (!rose) {
                after = window(all, offsetDay(K, 1), last);
            } else {
                // A rise is judged on the newest intervals only, walking back until at least 14
                // days are gathered. A fall is judged on everything after K.
                for (auto it = all.rbegin(); it != all.rend() && it->start >= K && after.reportedDays <= 13;
                     ++it) {
                    after.ratings += it->ratings;
                    after.downloads += it->downloads;
                    after.reportedDays += it->reportedDays;
                    ++after.intervals;
                }
            }
            if (after.reportedDays >= 14 && after.downloads > 0 && base * after.downloads >= 6) {
                // A rise has faded once half of its gain is gone: from 0.01 to 0.02, a later rate
                // of 0.015 or less drops it. A fall has faded once the rate is back to 0.8 of the
                // baseline.
                const bool faded =
                    rose ? after.rate() <= (base + recent.rate()) * 0.5 : after.rate() / base >= 0.8;
                if (faded) continue;
            }
        }
        // pValue measures how unlikely so few ratings are for its first window. For a rise the
        // windows are swapped, asking whether the baseline got too few.
        const double p = rose
                             ? pValue(baseline.ratings, baseline.downloads, recent.ratings, recent.downloads)
                             : pValue(recent.ratings, recent.downloads, baseline.ratings, baseline.downloads);
        if (!(p <= (rose ? 0.0001 : 0.001))) continue;
        const double perThousand = (recent.ratings / recent.downloads * 1000) / (base * 1000);
        // Ties on p are possible because it can reach exactly 0 when the evidence is very strong.
        // The larger change then wins, and after that the earlier day.
        const bool better =
            !held || p < held->pValue ||
            (p == held->pValue && (rose ? perThousand > heldRatio : perThousand < heldRatio)) ||
            (p == held->pValue && perThousand == heldRatio && J < held->day);
        if (!better) continue;
        held = Evidence{J, baseline.ratings, baseline.downloads, recent.ratings, recent.downloads, K, p};
        heldRatio = perThousand;
    }
    return held;
}

// Accepts a version event up to seven days either side of `near`. Two at the same smallest
// distance, such as three days before and three days after, give nothing, as neither can be
// singled out. A closer one found later clears the tie.
std::optional<AppEvent> RatingVelocityDetector::release(const QString& near, const QList<AppEvent>& events) {
    std::optional<AppEvent> nearest;
    qint64 best = 8;
    bool tied = false;
    for (const AppEvent& event : events) {
        if (event.type != EventType::version) continue;
        const qint64 distance = std::abs(DayMath::dayNumber(event.date) - DayMath::dayNumber(near));
        if (distance >= 8) continue;
        if (distance < best) {
            best = distance;
            nearest = event;
            tied = false;
        } else if (distance == best) {
            tied = true;
        }
    }
    if (tied) return std::nullopt;
    return nearest;
}

std::optional<InsightChart> RatingVelocityDetector::weeklyChart(const DailyMetricsByDay& daily,
                                                                const QString& day) {
    const auto all = intervals(daily, ratingCounts(daily, offsetDay(day, 13)));
    InsightChart chart;
    for (const int offset : {-7, 0, 7}) {
        const QString start = offsetDay(day, offset);
        const Window week = window(all, start, offsetDay(start, 6));
        // Seven reported days are reached only if readings fall on the day before the week and on
        // its last day, because intervals crossing an edge are left out. One incomplete week drops
        // the whole chart.
        if (week.reportedDays != 7 || !(week.downloads > 0)) return std::nullopt;
        chart.points.append({shortDayLabel(start), week.rate() * 1000, start});
    }
    chart.style = InsightChart::Style::ratingWeeks;
    chart.title = QStringLiteral("Ratings per 1,000 first-time downloads");
    chart.unit = InsightChart::Unit::decimal;
    chart.caption = QStringLiteral("Each date marks the start of a seven-day period.");
    return chart;
}

QList<Insight> RatingVelocityDetector::detect(const InsightReviewInput& input) const {
    QList<Insight> found;
    for (const bool rose : {false, true})
        if (const auto held = evidence(rose, input.daily, input.today))
            found.append(insight(*held, rose, release(held->day, input.events), input));
    return found;
}

Insight RatingVelocityDetector::insight(const Evidence& evidence, bool rose,
                                        const std::optional<AppEvent>& release,
                                        const InsightReviewInput& input) {
    const auto tenths = [](double value) { return formatNumber(std::round(value * 10) / 10, 1); };
    // Relies on evidence() having required downloads in both windows and a baseline rate above
    // zero; a caller building its own Evidence must keep to that.
    const double recent = evidence.recentRatings / evidence.recentDownloads * 1000;
    const double baseline = evidence.baselineRatings / evidence.baselineDownloads * 1000;
    const QString times = tenths(recent / baseline);
    const QString range = dayRangeWithYear(evidence.day, evidence.recentEnd);
    Insight card;
    card.rawKind =
        Insight::Kind(rose ? Insight::Kind::ratingVelocityRose : Insight::Kind::ratingVelocityCollapsed)
            .rawValue();
    card.severity = rose ? Insight::Severity::celebration : Insight::Severity::problem;
    // The card takes the release's date when there is one, while the text and charts keep the
    // measured window.
    card.day = release ? release->date : evidence.day;
    InsightPresentation presentation;
    QString advice;
    if (release) {
        const QString version = AppEvent::versionNumber(release->label);
        // The window can start before the release it is matched with, and "after" would then be
        // untrue. A start on the release day itself counts as "after".
        const QString when =
            evidence.day < release->date ? QStringLiteral("around") : QStringLiteral("after");
        card.subject = version;
        card.title =
            QStringLiteral("Ratings %1 %2 version %3").arg(rose ? "sped up" : "slowed", when, version);
        presentation.summary =
            rose ? QStringLiteral(
                       "More ratings arrived for each download %1 this release: about %2 times as many as "
                       "before.")
                       .arg(when, times)
                 : QStringLiteral(
                       "Fewer ratings arrived for each download %1 this release. Check whether your rating "
                       "prompt changed.")
                       .arg(when);
        advice = rose ? QStringLiteral(
                            "If this release changed when or how your app asks for a rating, that change "
                            "may be paying off.")
                      : QStringLiteral(
                            "Check whether your rating prompt changed in this release: when it appears, who "
                            "sees it, or whether it still appears.");
    } else {
        card.title = rose ? QStringLiteral("Ratings are arriving faster")
                          : QStringLiteral("Ratings are arriving more slowly");
        presentation.summary =
            rose ? QStringLiteral(
                       "More ratings are arriving for each download: about %1 times as many as before.")
                       .arg(times)
                 : QStringLiteral(
                       "Fewer ratings are arriving for each download. Check when and how often your app "
                       "asks for a rating.");
        advice =
            rose ? QStringLiteral("This often follows a change to when or how your app asks for a rating.")
                 : QStringLiteral(
                       "Check whether your rating prompt changed recently: when it appears, who sees it, "
                       "or whether it still appears.");
    }
    if (!rose)
        advice += QStringLiteral(
            " The mix of people downloading and Apple\u2019s limits on how often the prompt can show "
            "also affect this.");
    card.detail = QStringLiteral(
                      "You got %1 ratings from %2 first-time downloads over %3: about %4 for every 1,000 "
                      "downloads, %5 from %6 in the 8 weeks before. ")
                      .arg(wholeNumberText(evidence.recentRatings), wholeNumberText(evidence.recentDownloads),
                           range, tenths(recent), rose ? "up" : "down", tenths(baseline)) +
                  advice;
    // Without three complete weeks the chart falls back to two points, the baseline and recent
    // rates already used in the text.
    if (auto weekly = weeklyChart(input.daily, evidence.day)) {
        presentation.chart = std::move(*weekly);
    } else {
        InsightChart chart;
        chart.style = InsightChart::Style::comparison;
        chart.title = QStringLiteral("Ratings per 1,000 first-time downloads");
        chart.unit = InsightChart::Unit::decimal;
        chart.points = {
            {InsightPresentation::rangeLabel(offsetDay(evidence.day, -56), offsetDay(evidence.day, -1)),
             baseline, std::nullopt},
            {InsightPresentation::rangeLabel(evidence.day, evidence.recentEnd), recent, std::nullopt}};
        chart.caption = QStringLiteral("Recent period: %1.").arg(range);
        presentation.chart = std::move(chart);
    }
    card.presentation = std::move(presentation);
    card.createdAt = input.now;
    return card;
}

}  // namespace orv
