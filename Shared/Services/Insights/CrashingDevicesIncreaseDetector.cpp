/*
 * Finds stretches of days on which clearly more devices crashed than in the weeks before, and
 * makes a card of each recent one. detect turns the settled days into two series, crashing devices
 * and active devices, and runs both through spikes and sustainedIncreases. Each of these lays the
 * series out by day number and tests one start day after another. A day absent from the crashing
 * series is a gap, not a zero: it ends a spike and rules out a sustained window. Spikes win over
 * sustained rises that touch or nearly touch them.
 */
#include "Services/Insights/CrashingDevicesIncreaseDetector.h"

#include <QSet>
#include <algorithm>
#include <cmath>

#include "Services/Insights/DenseDaySeries.h"
#include "Services/Insights/DetectorText.h"
#include "Services/Insights/EngagementChangeDetector.h"

namespace orv {

namespace {

using CrashSeries = CrashingDevicesIncreaseDetector::Series;
using CrashIncident = CrashingDevicesIncreaseDetector::Incident;

// The windows below reach 28 days before a series' first day and 13 past its last: the series laid
// out by day over that span, read by day number.
DenseDaySeries<double> denseOf(const CrashSeries& series, qint64 first, qint64 last) {
    return DenseDaySeries<double>(series, first - 28, last + 13);
}

// The mean over the days the series holds, both ends included. Missing days are skipped rather
// than counted as 0, and with none held there is no mean.
std::optional<double> crashAverage(const DenseDaySeries<double>& series, qint64 from, qint64 through) {
    double sum = 0;
    int count = 0;
    for (qint64 d = from; d <= through; ++d)
        if (const double* value = series.find(d)) {
            sum += *value;
            ++count;
        }
    if (count == 0) return std::nullopt;
    return sum / count;
}

// The device mean of a baseline, when its days had devices at all.
struct BaselineDevices {
    // Kept apart from a mean of 0: an unknown baseline leaves thresholds unscaled, while a known
    // baseline of 0 devices makes the test fail.
    bool known = false;
    double mean = 0;
};

BaselineDevices baselineDevicesOf(const std::optional<double>& mean) {
    return mean ? BaselineDevices{true, *mean} : BaselineDevices{};
}

// 1 without baseline devices or without devices on the days; nothing when the baseline had none active.
std::optional<double> deviceScale(qint64 from, qint64 through, const BaselineDevices& baseline,
                                  const DenseDaySeries<double>& devices) {
    if (!baseline.known) return 1.0;
    const auto mean = crashAverage(devices, from, through);
    if (!mean) return 1.0;
    if (!(baseline.mean > 0)) return std::nullopt;
    // Growth in devices raises the threshold, but a fall doesn't lower it: from a baseline of 100
    // devices, 150 gives 1.5 and 80 gives 1.
    return std::max(1.0, *mean / baseline.mean);
}

// Tests whether a spike starts on this very day. The baseline is taken from the reported days
// among the 28 before it, at least seven of them, and stays fixed while the run is extended.
std::optional<CrashIncident> spikeAt(qint64 start, const DenseDaySeries<double>& crashing,
                                     const DenseDaySeries<double>& devices, qint64 lastDay) {
    static const int minimumBaselineDays = 7;
    std::vector<double> baseline;
    std::optional<qint64> baselineStart;
    for (qint64 d = start - 28; d < start; ++d)
        if (const double* value = crashing.find(d)) {
            baseline.push_back(*value);
            if (!baselineStart) baselineStart = d;
        }
    if (std::ssize(baseline) < minimumBaselineDays) return std::nullopt;
    double sum = 0;
    for (const double v : baseline) sum += v;
    const double baselineAverage = sum / static_cast<double>(baseline.size());
    // The device mean over the days the crashing series holds.
    double deviceSum = 0;
    int deviceCount = 0;
    for (qint64 d = start - 28; d < start; ++d) {
        // Days without a crash figure are passed over so that the device mean and the crash mean
        // describe the same days.
        if (!crashing.contains(d)) continue;
        if (const double* value = devices.find(d)) {
            deviceSum += *value;
            ++deviceCount;
        }
    }
    const BaselineDevices baselineDevices =
        deviceCount ? BaselineDevices{true, deviceSum / deviceCount} : BaselineDevices{};
    // Tripling decides for busier apps, the flat margin of 5 for quiet ones, with the switch at
    // 2.5 a day. A baseline of 1 needs 6 crashing devices, a baseline of 4 needs 12.
    const double threshold = std::max(3 * baselineAverage, baselineAverage + 5);
    // Each day is scaled by its own device count. A day without a crash figure is not above, so a
    // gap ends the run.
    const auto above = [&](qint64 d) {
        const double* value = crashing.find(d);
        if (!value) return false;
        const auto scale = deviceScale(d, d, baselineDevices, devices);
        return scale && *value >= threshold * *scale;
    };
    if (!above(start)) return std::nullopt;
    qint64 end = start;
    while (end < lastDay && above(end + 1)) ++end;
    // A single day above the threshold is not a spike.
    if (end == start) return std::nullopt;
    const auto average = crashAverage(crashing, start, end);
    // The baseline start is the first reported day of the 28, which may be later than start - 28.
    // It is set here because seven values were required above.
    return CrashIncident{DayMath::dayString(start), DayMath::dayString(end),
                         DayMath::dayString(*baselineStart), baselineAverage, average.value_or(0)};
}

// All 42 days must be held, from 28 before the start to 13 after it; one gap fails the window.
bool hasCompleteWindow(qint64 start, const DenseDaySeries<double>& crashing) {
    for (qint64 d = start - 28; d <= start + 13; ++d)
        if (!crashing.contains(d)) return false;
    return true;
}

// Tests the 14 days from start against the 28 before them. In values, indexes 0 to 27 are the
// baseline and 28 to 41 the two recent weeks.
std::optional<CrashIncident> sustainedAt(qint64 start, const DenseDaySeries<double>& crashing,
                                         const DenseDaySeries<double>& devices) {
    if (!hasCompleteWindow(start, crashing)) return std::nullopt;
    std::vector<double> values;
    for (qint64 d = start - 28; d <= start + 13; ++d) values.push_back(*crashing.find(d));
    double baselineTotal = 0;
    for (int k = 0; k < 28; ++k) baselineTotal += values[k];
    // Fewer than 70 in four weeks, or 2.5 a day, is too thin a baseline. The test also keeps the
    // average above 0 for the division that follows.
    if (baselineTotal < 70) return std::nullopt;
    const double baselineAverage = baselineTotal / 28;
    for (int week = 0; week < 4; ++week) {
        double sum = 0;
        for (int k = 0; k < 7; ++k) sum += values[week * 7 + k];
        // Each baseline week must average within 35% of the whole. At an average of 4 a day that
        // allows weeks from 2.6 to 5.4, so a baseline that is already climbing or swinging is
        // refused.
        if (!(std::abs(sum / 7 / baselineAverage - 1) <= 0.35)) return std::nullopt;
    }
    const BaselineDevices baselineDevices = baselineDevicesOf(crashAverage(devices, start - 28, start - 1));
    // The flat margin of 3 decides below an average of 6, the factor 1.5 above it: a baseline of 4
    // needs 7 a day, a baseline of 10 needs 15.
    const double threshold = std::max(1.5 * baselineAverage, baselineAverage + 3);
    double recent = 0;
    for (int week = 0; week < 2; ++week) {
        double sum = 0;
        for (int k = 0; k < 7; ++k) sum += values[28 + week * 7 + k];
        const auto scale = deviceScale(start + week * 7, start + week * 7 + 6, baselineDevices, devices);
        // Both weeks must pass on their own, each scaled by its own device mean, so one very bad
        // week can't carry a normal one.
        if (!(sum >= 35) || !scale || !(sum / 7 >= threshold * *scale)) return std::nullopt;
        recent += sum;
    }
    return CrashIncident{DayMath::dayString(start), DayMath::dayString(start + 13),
                         DayMath::dayString(start - 28), baselineAverage, recent / 14};
}

}  // namespace

// Walks forward from the eighth day, the first that can have seven baseline days, so a spike is
// caught at its earliest qualifying start.
QList<CrashIncident> CrashingDevicesIncreaseDetector::spikes(const CrashSeries& crashing,
                                                             const CrashSeries& devices) {
    QList<CrashIncident> found;
    if (crashing.empty()) return found;
    const qint64 first = DayMath::dayNumber(crashing.begin()->first);
    const qint64 last = DayMath::dayNumber(crashing.rbegin()->first);
    // The span is checked before the series are laid out, since their size follows the distance
    // between first and last day, not the number of entries.
    if (last < first + 7 || last - first > DayMath::maxSpanDays) return found;
    const DenseDaySeries<double> crashingDays = denseOf(crashing, first, last);
    const DenseDaySeries<double> deviceDays = denseOf(devices, first, last);
    for (qint64 day = first + 7; day <= last;) {
        if (const auto incident = spikeAt(day, crashingDays, deviceDays, last)) {
            found.append(*incident);
            // Resumes after the spike's end and at least 14 days past its start. A spike on days
            // 40 to 43 resumes at 54, one on days 40 to 60 at 61.
            day = std::max(DayMath::dayNumber(incident->end) + 1, day + 14);
        } else {
            ++day;
        }
    }
    return found;
}

// Moves each qualifying start forward, a day at a time, for as long as the 14-day average keeps
// rising, so that one rise is reported once, from its strongest window.
QList<CrashIncident> CrashingDevicesIncreaseDetector::sustainedIncreases(const CrashSeries& crashing,
                                                                         const CrashSeries& devices) {
    QList<CrashIncident> found;
    if (crashing.empty()) return found;
    const qint64 first = DayMath::dayNumber(crashing.begin()->first);
    const qint64 last = DayMath::dayNumber(crashing.rbegin()->first);
    if (last - first > DayMath::maxSpanDays) return found;
    const DenseDaySeries<double> crashingDays = denseOf(crashing, first, last);
    const DenseDaySeries<double> deviceDays = denseOf(devices, first, last);
    const qint64 from = first + 28;
    // The last start tried still has 13 days after it. A short series makes the count 0 or
    // negative, and the loop doesn't run.
    const qint64 count = last - 13 - from + 1;
    for (qint64 i = 0; i < count;) {
        auto best = sustainedAt(from + i, crashingDays, deviceDays);
        if (!best) {
            ++i;
            continue;
        }
        qint64 bestIndex = i;
        bool confirmed = false;
        while (bestIndex + 1 < count) {
            // Running into a gap, or out of starts, leaves the incident unconfirmed: the next day
            // might have given a better start.
            if (!hasCompleteWindow(from + bestIndex + 1, crashingDays)) break;
            const auto next = sustainedAt(from + bestIndex + 1, crashingDays, deviceDays);
            // The small margin keeps rounding noise in the averages from counting as a rise.
            if (next && next->average > best->average + 1e-9) {
                best = next;
                ++bestIndex;
                continue;
            }
            // Confirmed once the next start has a complete window and doesn't do better, either by
            // failing the test or by not raising the average.
            confirmed = true;
            break;
        }
        if (confirmed) found.append(*best);
        // The 14 days of the window are used up even when the incident was not confirmed, so the
        // windows reported don't overlap.
        i = bestIndex + 14;
    }
    return found;
}

std::optional<QString> CrashingDevicesIncreaseDetector::releaseLabel(const QString& near,
                                                                     const QList<AppEvent>& events) {
    const QString from = offsetDay(near, -3);
    std::optional<QString> latest;
    for (const AppEvent& event : events)
        if (event.type == EventType::version && event.date >= from && event.date <= near)
            if (!latest || event.date > *latest) latest = event.date;
    if (!latest) return std::nullopt;
    // A set, so several events with the same version name on that day count as one release, while
    // two different names give no label.
    QSet<QString> names;
    for (const AppEvent& event : events)
        if (event.type == EventType::version && event.date == *latest) names.insert(versionName(event.label));
    if (names.size() != 1) return std::nullopt;
    return *names.begin();
}

QList<Insight> CrashingDevicesIncreaseDetector::detect(const InsightReviewInput& input) const {
    CrashSeries crashing;
    CrashSeries devices;
    for (const auto& [day, metrics] : input.daily) {
        // A day without a usable sessions figure is left out altogether. Otherwise its missing
        // crash figure would pass for a day with 0 crashes.
        if (!metrics.hasReportData || !metrics.appStoreSessions ||
            !std::isfinite(*metrics.appStoreSessions) || !(*metrics.appStoreSessions >= 0))
            continue;
        // A pending day may still change; only a settled day without a crash figure had none.
        if (!metrics.isSettled(QStringLiteral("appStoreSessions")) ||
            !metrics.isSettled(QStringLiteral("crashingDevices")))
            continue;
        const double value = metrics.crashingDevices.value_or(0);
        if (!std::isfinite(value) || value < 0) continue;
        // The daily map is walked in day order, so the end is the right hint for both series.
        crashing.emplace_hint(crashing.end(), day, value);
        if (metrics.uniqueDevices && std::isfinite(*metrics.uniqueDevices) && *metrics.uniqueDevices >= 0)
            devices.emplace_hint(devices.end(), day, *metrics.uniqueDevices);
    }
    if (crashing.empty()) return {};
    const qint64 lastDay = DayMath::dayNumber(crashing.rbegin()->first);
    const QList<CrashIncident> spiking = spikes(crashing, devices);
    QList<CrashIncident> incidents = spiking;
    // A sustained rise is added only if it starts at least 14 days from every spike and shares no
    // day with one. With a spike on days 100 to 103, a rise starting on day 110 is dropped and one
    // starting on day 120 is kept.
    for (const CrashIncident& sustained : sustainedIncreases(crashing, devices)) {
        const bool apart = std::all_of(spiking.begin(), spiking.end(), [&](const CrashIncident& spike) {
            return std::abs(DayMath::dayNumber(sustained.start) - DayMath::dayNumber(spike.start)) >= 14 &&
                   (sustained.end < spike.start || spike.end < sustained.start);
        });
        if (apart) incidents.append(sustained);
    }
    // Old incidents are removed only after the comparison, so a spike from before the cutoff still
    // holds back a sustained rise close to it.
    const QString cutoff = offsetDay(input.today, -60);
    incidents.removeIf([&](const CrashIncident& incident) { return incident.start < cutoff; });
    std::sort(incidents.begin(), incidents.end(),
              [](const CrashIncident& a, const CrashIncident& b) { return a.start < b.start; });
    QList<Insight> insights;
    // An incident that ends within five days of the last usable day gets the note that its count
    // may still rise.
    for (const CrashIncident& incident : incidents)
        insights.append(insight(incident, DayMath::dayNumber(incident.end) >= lastDay - 5, input));
    return insights;
}

Insight CrashingDevicesIncreaseDetector::insight(const CrashIncident& incident, bool stillArriving,
                                                 const InsightReviewInput& input) {
    const auto release = releaseLabel(incident.start, input.events);
    const QString from = release ? QStringLiteral("starting with ") + *release
                                 : QStringLiteral("starting with recent releases");
    const QString range = dayRangeWithYear(incident.start, incident.end);
    Insight card;
    card.rawKind = Insight::Kind(Insight::Kind::crashingDevicesIncreased).rawValue();
    card.severity = Insight::Severity::problem;
    card.day = incident.start;
    card.title = QStringLiteral("More devices are crashing");
    card.detail =
        QStringLiteral(
            "About %1 devices a day crashed from %2, up from about %3 a day before that.%4 Apple only "
            "counts people who share analytics with developers, so this isn\u2019t a crash rate, and quiet "
            "days may be undercounted. Check Xcode Organizer or your crash-reporting service, %5.")
            .arg(wholeNumberText(incident.average), range, wholeNumberText(incident.baselineAverage),
                 stillArriving
                     ? QStringLiteral(" Apple is still receiving crash reports for these days, so the count "
                                      "may rise.")
                     : QString(),
                 from);
    InsightPresentation presentation;
    presentation.summary =
        QStringLiteral(
            "Apple is reporting more devices with crashes. Check crash reports in Xcode Organizer, %1.")
            .arg(from);
    InsightChart chart;
    chart.style = InsightChart::Style::comparison;
    chart.title = QStringLiteral("Crashing devices per day");
    chart.unit = InsightChart::Unit::count;
    chart.caption = QStringLiteral("Apple opt-in Usage data, %1.").arg(range);
    chart.points = {
        {InsightPresentation::rangeLabel(incident.baselineStart, offsetDay(incident.start, -1)),
         incident.baselineAverage, std::nullopt},
        {InsightPresentation::rangeLabel(incident.start, incident.end), incident.average, std::nullopt}};
    presentation.chart = std::move(chart);
    card.presentation = std::move(presentation);
    card.createdAt = input.now;
    return card;
}

}  // namespace orv
