/*
 * Finds runs of days on which one traffic source stands well above its own recent median. The scan
 * lays both series out by day number, opens a run on a day that passes the start test, stretches
 * it back and forward over days that pass the lower continuation test, and drops runs with too
 * little extra traffic at the end. startingRun applies the same start test to a single day. A run
 * keeps the baseline of the day that opened it, so a long spike doesn't raise the level it is
 * measured against.
 */
#include "Services/Insights/SourceTrafficSpike.h"

#include <algorithm>
#include <cmath>

#include "Services/Insights/DenseDaySeries.h"
#include "platform/DayMath.h"

namespace orv {

namespace {

using Run = SourceTrafficSpike::Run;
using Thresholds = SourceTrafficSpike::Thresholds;

// A series laid out by day over the days from `first` through `last` and the baseline days before.
DenseDaySeries<double> windowOf(const SourceTrafficSpike::Series& series, qint64 first, qint64 last,
                                const Thresholds& thresholds) {
    // The layout has to reach back a full baseline before the first day, because usualLevel reads
    // those days. A negative length counts as 0.
    return DenseDaySeries<double>(series, first - std::max(thresholds.baselineDays, 0), last);
}

// The median of the reported values of the `baselineDays` days before `dayNumber`; nothing with
// fewer than the minimum.
std::optional<double> usualLevel(qint64 dayNumber, const DenseDaySeries<double>& series,
                                 const Thresholds& thresholds) {
    std::vector<double> window;
    window.reserve(std::max(thresholds.baselineDays, 0));
    for (qint64 d = dayNumber - thresholds.baselineDays; d < dayNumber; ++d)
        if (const double* value = series.find(d)) window.push_back(*value);
    if (std::ssize(window) < thresholds.minimumBaselineDays) return std::nullopt;
    return SourceTrafficSpike::median(std::move(window));
}

// The larger of the two limits decides: with a ratio of 2, a baseline of 50 and a minimum of 150,
// a day needs 150, not 100.
double continuationThreshold(const Run& run, const Thresholds& t) {
    return std::max(t.continueRatio * run.baseline, t.continueMinimum);
}

void growRun(Run& run, double value) {
    run.peak = std::max(run.peak, value);
    run.extraImpressions += std::max(value - run.baseline, 0.0);
}

std::optional<Run> startingRunOn(qint64 dayNumber, const QString& day, const DenseDaySeries<double>& values,
                                 const DenseDaySeries<double>& companions, const Thresholds& thresholds) {
    const double* reported = values.find(dayNumber);
    if (!reported) return std::nullopt;
    const double value = *reported;
    const auto usual = usualLevel(dayNumber, values, thresholds);
    if (!usual) return std::nullopt;
    // Written as a negated comparison so that a NaN value opens no run.
    if (!(value >= std::max(thresholds.startRatio * *usual, thresholds.startMinimum))) return std::nullopt;
    // Guards against a rise shared with the companion series. With a share of 0.3, a companion
    // rise of 1000 counts as 300 and blocks a source that rose by only 200. A companion without a
    // reading or a usual level blocks nothing.
    if (thresholds.companionShare) {
        if (const double* companion = companions.find(dayNumber)) {
            if (const auto companionUsual = usualLevel(dayNumber, companions, thresholds)) {
                const double rise = *companion - *companionUsual;
                if (rise > 0 && *thresholds.companionShare * rise > value - *usual) return std::nullopt;
            }
        }
    }
    return Run{day, day, *usual, value, std::max(value - *usual, 0.0), true};
}

}  // namespace

// Takes its own copy because it sorts. For an even count it averages the middle two: 1, 2, 4 and
// 10 give 3.
double SourceTrafficSpike::median(std::vector<double> values) {
    if (values.empty()) return 0;
    // NaN sorts last, so a stray NaN cannot break the ordering the sort relies on.
    std::sort(values.begin(), values.end(),
              [](double a, double b) { return std::isnan(b) ? !std::isnan(a) : a < b; });
    const size_t n = values.size();
    if (n % 2 == 1) return values[n / 2];
    return (values[n / 2 - 1] + values[n / 2]) * 0.5;
}

std::optional<SourceTrafficSpike::Run> SourceTrafficSpike::startingRun(const QString& day,
                                                                       const Series& values,
                                                                       const Series& companions,
                                                                       const Thresholds& thresholds) {
    const qint64 dayNumber = DayMath::dayNumber(day);
    return startingRunOn(dayNumber, day, windowOf(values, dayNumber, dayNumber, thresholds),
                         windowOf(companions, dayNumber, dayNumber, thresholds), thresholds);
}

QList<SourceTrafficSpike::Run> SourceTrafficSpike::scan(const Series& values, const Series& companions,
                                                        const QString& from, const QString& through,
                                                        const Thresholds& thresholds) {
    QList<Run> runs;
    if (values.empty()) return runs;
    const qint64 first = DayMath::dayNumber(from);
    const qint64 last = DayMath::dayNumber(through);
    // Checked before the layouts are built, so a reversed or overlong range gives no runs and
    // allocates no large day table.
    if (last < first || last - first > DayMath::maxSpanDays) return runs;
    // Nothing before the series' first reported day can start or join a run.
    const qint64 seriesFirst = DayMath::dayNumber(values.begin()->first);
    // Every day looked at below, by day number: the scanned days and the baselines before them.
    const DenseDaySeries<double> valueDays = windowOf(values, first, last, thresholds);
    const DenseDaySeries<double> companionDays = windowOf(companions, first, last, thresholds);
    // The earliest day a new run may stretch back to. It moves past the day that closed the
    // previous run, so two runs never share a day.
    qint64 walkBackBound = first;
    std::optional<Run> current;
    for (qint64 d = std::max(first, seriesFirst); d <= last; ++d) {
        const double* reported = valueDays.find(d);
        // An unreported day neither extends nor closes a run.
        if (!reported) continue;
        const QString day = DayMath::dayString(d);
        const double value = *reported;
        if (current) {
            if (value >= continuationThreshold(*current, thresholds)) {
                growRun(*current, value);
                current->end = day;
            } else {
                // The run's end stays on the last day that passed. The closing day isn't tested as
                // a start, which loses nothing new as long as the start limits are no lower than
                // the continuation limits.
                current->isOpen = false;
                runs.append(*current);
                walkBackBound = d + 1;
                current.reset();
            }
            continue;
        }
        current = startingRunOn(d, day, valueDays, companionDays, thresholds);
        if (!current) continue;
        const double threshold = continuationThreshold(*current, thresholds);
        // Takes in earlier days too weak to open a run but strong enough to continue one. With a
        // baseline of 100, a start ratio of 3 and a continue ratio of 2, days of 210 and 320 give
        // a run starting on the 210.
        for (qint64 back = d - 1; back >= walkBackBound; --back) {
            const double* earlier = valueDays.find(back);
            if (!earlier) continue;
            if (!(*earlier >= threshold)) break;
            current->start = DayMath::dayString(back);
            growRun(*current, *earlier);
        }
    }
    if (current) runs.append(*current);
    // Small runs are removed only now, because during the scan they still hold their days and move
    // the walk-back bound.
    runs.removeIf([&](const Run& run) { return !(run.extraImpressions >= thresholds.minimumExtra); });
    return runs;
}

}  // namespace orv
