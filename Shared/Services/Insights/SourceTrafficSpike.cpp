#include "Services/Insights/SourceTrafficSpike.h"

#include <algorithm>
#include <cmath>

#include "platform/DayMath.h"

namespace orv {

namespace {

// The median of the reported values of the `baselineDays` days before `dayNumber`; nothing with
// fewer than the minimum.
std::optional<double> usualLevel(qint64 dayNumber, const SourceTrafficSpike::Series& series,
                                 const SourceTrafficSpike::Thresholds& thresholds) {
    std::vector<double> window;
    window.reserve(std::max(thresholds.baselineDays, 0));
    for (qint64 d = dayNumber - thresholds.baselineDays; d < dayNumber; ++d)
        if (const auto it = series.find(DayMath::dayString(d)); it != series.end())
            window.push_back(it->second);
    if (std::ssize(window) < thresholds.minimumBaselineDays) return std::nullopt;
    return SourceTrafficSpike::median(std::move(window));
}

double continuationThreshold(const SourceTrafficSpike::Run& run, const SourceTrafficSpike::Thresholds& t) {
    return std::max(t.continueRatio * run.baseline, t.continueMinimum);
}

void growRun(SourceTrafficSpike::Run& run, double value) {
    run.peak = std::max(run.peak, value);
    run.extraImpressions += std::max(value - run.baseline, 0.0);
}

}  // namespace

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
    const auto reported = values.find(day);
    if (reported == values.end()) return std::nullopt;
    const double value = reported->second;
    const qint64 dayNumber = DayMath::dayNumber(day);
    const auto usual = usualLevel(dayNumber, values, thresholds);
    if (!usual) return std::nullopt;
    if (!(value >= std::max(thresholds.startRatio * *usual, thresholds.startMinimum))) return std::nullopt;
    if (thresholds.companionShare) {
        if (const auto companion = companions.find(day); companion != companions.end()) {
            if (const auto companionUsual = usualLevel(dayNumber, companions, thresholds)) {
                const double rise = companion->second - *companionUsual;
                if (rise > 0 && *thresholds.companionShare * rise > value - *usual) return std::nullopt;
            }
        }
    }
    return Run{day, day, *usual, value, std::max(value - *usual, 0.0), true};
}

QList<SourceTrafficSpike::Run> SourceTrafficSpike::scan(const Series& values, const Series& companions,
                                                        const QString& from, const QString& through,
                                                        const Thresholds& thresholds) {
    QList<Run> runs;
    if (values.empty()) return runs;
    const qint64 first = DayMath::dayNumber(from);
    const qint64 last = DayMath::dayNumber(through);
    if (last < first || last - first > DayMath::maxSpanDays) return runs;
    // Nothing before the series' first reported day can start or join a run.
    const qint64 seriesFirst = DayMath::dayNumber(values.begin()->first);
    qint64 walkBackBound = first;
    std::optional<Run> current;
    for (qint64 d = std::max(first, seriesFirst); d <= last; ++d) {
        const QString day = DayMath::dayString(d);
        const auto reported = values.find(day);
        if (reported == values.end()) continue;
        const double value = reported->second;
        if (current) {
            if (value >= continuationThreshold(*current, thresholds)) {
                growRun(*current, value);
                current->end = day;
            } else {
                current->isOpen = false;
                runs.append(*current);
                walkBackBound = d + 1;
                current.reset();
            }
            continue;
        }
        current = startingRun(day, values, companions, thresholds);
        if (!current) continue;
        const double threshold = continuationThreshold(*current, thresholds);
        for (qint64 back = d - 1; back >= walkBackBound; --back) {
            const QString backDay = DayMath::dayString(back);
            const auto earlier = values.find(backDay);
            if (earlier == values.end()) continue;
            if (!(earlier->second >= threshold)) break;
            current->start = backDay;
            growRun(*current, earlier->second);
        }
    }
    if (current) runs.append(*current);
    runs.removeIf([&](const Run& run) { return !(run.extraImpressions >= thresholds.minimumExtra); });
    return runs;
}

}  // namespace orv
