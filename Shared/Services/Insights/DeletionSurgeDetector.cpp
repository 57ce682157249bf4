/*
 * Finds two-week stretches in which deletions rose well above a steady four-week baseline, both
 * per install and per day, and makes a card of each recent one. readings reduces the daily metrics
 * to the settled days with usable figures; detect lays them out by day number and slides a start
 * day over them. surgeAt judges one start and returns the sums for its baseline and recent days,
 * which insight turns into rates. A day left out by readings is a gap, and no window may contain
 * one.
 */
#include "Services/Insights/DeletionSurgeDetector.h"

#include <cmath>

#include "Services/Insights/DenseDaySeries.h"
#include "Services/Insights/DetectorText.h"

namespace orv {

namespace {

using Reading = DeletionSurgeDetector::Reading;
// A surge's window reaches 28 days back and 13 on from its start: the readings by day number.
using ReadingDays = DenseDaySeries<Reading>;

bool completeDeletionWindow(qint64 start, const ReadingDays& readings) {
    for (qint64 d = start - 28; d <= start + 13; ++d)
        if (!readings.contains(d)) return false;
    return true;
}

// Tests the 14 days from start against the 28 before them, and returns both sums, baseline first.
// Indexes 0 to 27 of the window are the baseline, 28 to 41 the recent days.
std::optional<std::pair<Reading, Reading>> surgeAt(qint64 start, const ReadingDays& readings) {
    if (!completeDeletionWindow(start, readings)) return std::nullopt;
    std::vector<Reading> window;
    for (qint64 d = start - 28; d <= start + 13; ++d) window.push_back(*readings.find(d));
    const auto total = [&](int from, int count) {
        Reading sum;
        for (int k = from; k < from + count; ++k) {
            sum.installations += window[k].installations;
            sum.deletions += window[k].deletions;
        }
        return sum;
    };
    const Reading baseline = total(0, 28);
    const Reading recent = total(28, 14);
    // The minimum of 100 installs also keeps the baseline rate from dividing by 0.
    if (!(baseline.installations >= 100 && recent.deletions >= 10)) return std::nullopt;
    const double baselineRate = baseline.deletions / baseline.installations;
    for (int week = 0; week < 4; ++week) {
        const Reading w = total(week * 7, 7);
        if (!(w.installations >= 25)) return std::nullopt;
        // A relative test is impossible against a rate of 0, so that case is split off. Otherwise
        // each week's rate must lie within half of the baseline's: at 10%, between 5% and 15%.
        if (baselineRate == 0) {
            if (w.deletions != 0) return std::nullopt;
        } else if (!(std::abs((w.deletions / w.installations) / baselineRate - 1) <= 0.5)) {
            return std::nullopt;
        }
    }
    // Doubling the rate is enough only from a baseline of 7.5% up; below that the floor of 15%
    // applies. A baseline of 5% needs 15%, one of 10% needs 20%.
    const double rateFloor = std::max(2 * baselineRate, 0.15);
    const double dailyBaseline = baseline.deletions / 28;
    for (int week = 0; week < 2; ++week) {
        const Reading w = total(28 + week * 7, 7);
        // The daily count must rise too, because fewer installs alone would push the rate up. From
        // 70 installs and 7 deletions a week, a week of 70 and 21 passes: 30% against a floor of
        // 20%, and 3 a day against 1.5.
        if (!(w.installations >= 25 && w.deletions >= 5 && w.deletions / w.installations >= rateFloor &&
              w.deletions / 7 >= 1.5 * dailyBaseline))
            return std::nullopt;
    }
    // At least 8 deletions more than the baseline pace would have given: at 1 a day, 14 are
    // expected, so 22 are needed.
    if (!(recent.deletions - 14 * dailyBaseline >= 8)) return std::nullopt;
    return std::make_pair(baseline, recent);
}

}  // namespace

DeletionSurgeDetector::Readings DeletionSurgeDetector::readings(const DailyMetricsByDay& daily) {
    Readings result;
    for (const auto& [day, metrics] : daily) {
        if (!metrics.hasReportData) continue;
        // The installations report is asked by its offered column; the count read leaves updates out.
        if (!metrics.isSettled(QStringLiteral("installations")) ||
            !metrics.isSettled(QStringLiteral("deletions")))
            continue;
        // A missing install count makes the day a gap, whereas a missing deletion figure on a
        // settled day is read as 0.
        if (!metrics.installationsExcludingUpdates) continue;
        const double installations = *metrics.installationsExcludingUpdates;
        const double deletions = metrics.deletions.value_or(0);
        if (!std::isfinite(installations) || installations < 0 || !std::isfinite(deletions) || deletions < 0)
            continue;
        result.emplace_hint(result.end(), day, Reading{installations, deletions});
    }
    return result;
}

QList<Insight> DeletionSurgeDetector::detect(const InsightReviewInput& input) const {
    const Readings byDay = readings(input.daily);
    if (byDay.empty()) return {};
    const qint64 first = DayMath::dayNumber(byDay.begin()->first);
    const qint64 last = DayMath::dayNumber(byDay.rbegin()->first);
    const qint64 today = DayMath::dayNumber(input.today);
    // The last start must have its 14 days in the data, and those days must have ended at least
    // five days before today.
    const qint64 end = std::min(last - 13, today - 18);
    const qint64 from = first + 28;
    const qint64 count = end - from + 1;
    if (count <= 0 || count > DayMath::maxSpanDays) return {};
    const qint64 cutoff = today - 60;
    // No margin is needed around the data: starts run from first + 28 to at most last - 13, so the
    // windows stay within it.
    const ReadingDays readings(byDay, first, last);
    QList<Insight> insights;
    for (qint64 i = 0; i < count;) {
        auto best = surgeAt(from + i, readings);
        if (!best) {
            ++i;
            continue;
        }
        qint64 bestIndex = i;
        bool confirmed = false;
        // Shifts the start forward while the 14-day deletion total grows. As long as no later
        // complete window has failed to beat it, because of a gap or the end of the range, the
        // surge stays unconfirmed and is not reported.
        while (bestIndex + 1 < count) {
            if (!completeDeletionWindow(from + bestIndex + 1, readings)) break;
            const auto next = surgeAt(from + bestIndex + 1, readings);
            if (next && next->second.deletions > best->second.deletions + 1e-9) {
                best = next;
                ++bestIndex;
                continue;
            }
            confirmed = true;
            break;
        }
        // The cutoff is applied here and not to the scan, so an older surge still uses up its 14
        // days and its tail isn't taken for a new one.
        if (confirmed && from + bestIndex >= cutoff)
            insights.append(insight(DayMath::dayString(from + bestIndex), best->first, best->second, input));
        i = bestIndex + 14;
    }
    return insights;
}

Insight DeletionSurgeDetector::insight(const QString& start, const Reading& baseline, const Reading& recent,
                                       const InsightReviewInput& input) {
    const QString end = offsetDay(start, 13);
    const double recentPerDay = recent.deletions / 14;
    const double dailyBaseline = baseline.deletions / 28;
    // The sums are divided, not the daily rates averaged, so days with many installs weigh more.
    // 42 deletions on 140 installs give 30 per 100.
    const double recentPer100 = recent.installations > 0 ? recent.deletions / recent.installations * 100 : 0;
    const double baselinePer100 =
        baseline.installations > 0 ? baseline.deletions / baseline.installations * 100 : 0;
    // A baseline such as 7 deletions in 28 days, 0.25 a day, is put in words because a whole
    // number would say little.
    const QString baselinePhrase = dailyBaseline < 0.5
                                       ? QStringLiteral("almost none")
                                       : QStringLiteral("about %1 a day").arg(wholeNumberText(dailyBaseline));
    const QString range = dayRangeWithYear(start, end);
    Insight card;
    card.rawKind = Insight::Kind(Insight::Kind::deletionsSurged).rawValue();
    card.severity = Insight::Severity::problem;
    card.day = start;
    card.title = QStringLiteral("Deletions increased");
    card.detail =
        QStringLiteral(
            "About %1 deletions a day from %2, up from %3 in the four weeks before. That\u2019s %4 deletions "
            "for every 100 installs, not counting updates, up from %5. Apple only counts people who share "
            "analytics with developers, so this isn\u2019t the share of people who deleted the app. Check "
            "recent releases, onboarding and storage use.")
            .arg(wholeNumberText(recentPerDay), range, baselinePhrase, wholeNumberText(recentPer100),
                 wholeNumberText(baselinePer100));
    InsightPresentation presentation;
    presentation.summary = QStringLiteral(
        "Deletions rose faster than installations. Check recent releases and onboarding for changes that "
        "could drive "
        "people away.");
    InsightChart chart;
    chart.style = InsightChart::Style::comparison;
    chart.title = QStringLiteral("Deletions per 100 installs, not counting updates");
    chart.unit = InsightChart::Unit::decimal;
    chart.caption = QStringLiteral("Apple opt-in Usage data, %1.").arg(range);
    chart.points = {{InsightPresentation::rangeLabel(offsetDay(start, -28), offsetDay(start, -1)),
                     baselinePer100, std::nullopt},
                    {InsightPresentation::rangeLabel(start, end), recentPer100, std::nullopt}};
    presentation.chart = std::move(chart);
    card.presentation = std::move(presentation);
    card.createdAt = input.now;
    return card;
}

}  // namespace orv
