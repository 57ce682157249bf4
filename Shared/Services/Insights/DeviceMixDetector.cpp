/*
 * Compares a device's downloads or impressions with what its earlier share of all devices
 * predicts, and turns large departures into cards. A day table becomes a Series of days and
 * totals, values lines one device up with those days, and shifts scans the two in step for
 * episodes. detect runs this on downloads first and turns to impressions for a device only when
 * downloads gave no recent episode. Impressions also serve a second purpose: they decide which
 * advice a download drop carries. Windows count covered days, so a gap in the reports stretches
 * them over more calendar days.
 */
#include "Services/Insights/DeviceMixDetector.h"

#include <QSet>
#include <algorithm>
#include <cmath>

#include "Services/Insights/DetectorText.h"
#include "Services/Insights/MetricReportNames.h"

namespace orv {

namespace {

// Sums up to `count` values starting at `from`, clipped to the vector at both ends; a range wholly
// outside gives 0.
double deviceSum(const std::vector<double>& values, qsizetype from, qsizetype count) {
    double sum = 0;
    for (qsizetype k = std::max<qsizetype>(from, 0); k < from + count && k < std::ssize(values); ++k)
        sum += values[k];
    return sum;
}

// An empty device name gets no episode scan of its own, though its value still counts in the
// totals that shares are taken of.
QSet<QString> devicesIn(const DeviceMixDetector::Table& table) {
    QSet<QString> devices;
    for (const auto& [day, byDevice] : table)
        for (const auto& [device, value] : byDevice)
            if (!device.isEmpty()) devices.insert(device);
    return devices;
}

}  // namespace

// These needs name the same reports, dimension and metrics that detect asks dailySplits for;
// change both together.
QList<BreakdownNeed> DeviceMixDetector::breakdownNeeds() const {
    QList<BreakdownNeed> needs;
    if (const auto& report = firstTimeDownloadsReportName())
        needs.append(BreakdownNeed(*report, BreakdownDimension::device,
                                   {QStringLiteral("firstTimeDownloads"), QStringLiteral("redownloads")}));
    if (const auto& report = impressionsReportName())
        needs.append(BreakdownNeed(*report, BreakdownDimension::device, {QStringLiteral("impressions")}));
    return needs;
}

std::optional<DeviceMixDetector::Series> DeviceMixDetector::series(const Table& table) {
    if (table.empty()) return std::nullopt;
    Series series;
    // The series keeps a pointer, not a copy, so the table must outlive it. detect holds both
    // tables as locals for that reason.
    series.table = &table;
    for (const auto& [day, byDevice] : table) {
        // The map's order makes the days ascending, which the binary searches in impressionsRatio
        // depend on.
        series.days.append(day);
        double total = 0;
        for (const auto& [device, value] : byDevice) total += value;
        series.totals.push_back(total);
    }
    return series;
}

// Gives exactly one value per entry of `days`, 0 where the day or the device is missing, so an
// index means the same day here as in the totals.
std::vector<double> DeviceMixDetector::values(const QString& device, const QStringList& days,
                                              const Table& table) {
    std::vector<double> result;
    result.reserve(days.size());
    for (const QString& day : days) {
        double value = 0;
        if (const auto it = table.find(day); it != table.end())
            if (const auto d = it->second.find(device); d != it->second.end()) value = d->second;
        result.push_back(value);
    }
    return result;
}

// Slides a 14-day window over the series and measures it against the 28 days just before it. The
// first window that passes opens an episode; its start is then narrowed to the first day that
// fits, and the scan resumes only after the departure has ended.
QList<DeviceMixDetector::Shift> DeviceMixDetector::shifts(const QString& device, const QStringList& days,
                                                          const std::vector<double>& totals,
                                                          const std::vector<double>& values,
                                                          double minimumExpected, double minimumGap,
                                                          double minimumSurge) {
    QList<Shift> found;
    const qsizetype n = std::min<qsizetype>(days.size(), std::min(std::ssize(totals), std::ssize(values)));
    // 28 baseline days plus a 14-day window are the least that can be judged.
    if (n < 42) return found;
    qsizetype i = 28;
    while (i <= n - 14) {
        const double baselineTotal = deviceSum(totals, i - 28, 28);
        // Without a positive baseline total there is no share to divide out, so the window moves
        // on a day. The negated test also catches NaN.
        if (!(baselineTotal > 0)) {
            ++i;
            continue;
        }
        const double baselineDevice = deviceSum(values, i - 28, 28);
        const double share = baselineDevice / baselineTotal;
        // The device's own 14-day level, whatever the other devices did. If they jump fivefold
        // while this device stays at 140, its expected value rises to about 700 and 140 looks like
        // a collapse; 140 is not within 35% of its own level of 140, so no drop is reported.
        const double ownLevel = baselineDevice * 14 / 28;
        const double expected = share * deviceSum(totals, i, 14);
        const double observed = deviceSum(values, i, 14);
        std::optional<Shift::Direction> direction;
        // With 560 of 2,800 in the baseline, the share is 0.2 and the own level 280. If the window
        // totals 1,200, 240 are expected, and a drop needs at most 84 observed. The absolute
        // floors take over for small numbers: with a minimum gap of 12, an expected 15 needs 3 or
        // fewer, although 35% would allow 5.
        if (observed <= 0.35 * expected && expected >= minimumExpected && expected - observed >= minimumGap &&
            observed <= 0.35 * ownLevel)
            direction = Shift::Direction::drop;
        else if (observed >= 3 * expected && observed - expected >= minimumSurge &&
                 observed >= std::max(minimumSurge, 3 * ownLevel))
            direction = Shift::Direction::surge;
        if (!direction) {
            ++i;
            continue;
        }
        const bool surge = *direction == Shift::Direction::surge;
        // The last day of the window is the fallback start, which is why the loop below tests just
        // the 13 days before it.
        qsizetype s = i + 13;
        for (qsizetype j = 0; j <= 12; ++j) {
            const double v = values[i + j];
            const double predicted = share * totals[i + j];
            // The floor of 1 keeps a day without any value from opening a surge when the
            // prediction is 0.
            if (surge ? v >= std::max(1.0, 3 * predicted) : v <= 0.35 * predicted) {
                s = i + j;
                break;
            }
        }
        // Expected and observed are summed again from the narrowed start, so the card's numbers
        // cover exactly the dates it names. They can therefore be smaller than the window sums
        // that passed the thresholds.
        const qsizetype span = i + 14 - s;
        found.append(Shift{device, *direction, days[s], days[i + 13], share,
                           share * deviceSum(totals, s, span), deviceSum(values, s, span)});
        // Follows the episode in 14-day windows after the first one, still using the share from
        // before it began, so the changed level does not become the new normal. A drop lasts while
        // the window stays at or below 70% of expected, a looser limit than the 35% that opened
        // it, so a partial recovery does not split one episode in two.
        qsizetype k = i;
        bool ended = false;
        while (k + 28 <= n) {
            const double nextExpected = share * deviceSum(totals, k + 14, 14);
            const double nextObserved = deviceSum(values, k + 14, 14);
            const bool holds = surge ? nextObserved >= std::max(minimumSurge, 3 * nextExpected)
                                     : nextObserved <= 0.7 * nextExpected;
            if (!holds) {
                ended = true;
                break;
            }
            ++k;
        }
        // The data ran out while the departure still held, so no later baseline would be free of
        // it.
        if (!ended) break;
        // The window that ended the episode starts at k + 14, and this makes the next baseline
        // start there too. With k = 28, days 42 to 55 ended it, the scan resumes at i = 70 and its
        // baseline is days 42 to 69.
        i = k + 42;
    }
    return found;
}

// Measures the device against its own earlier level, not its share. With 2,800 impressions in the
// baseline and 10 covered days in the episode, 1,000 are the norm, so 300 give 0.3. No result when
// the episode has no covered day, fewer than 28 covered days precede it, or the baseline is 0.
std::optional<double> DeviceMixDetector::impressionsRatio(const QString& device, const QString& start,
                                                          const QString& end, const Series& impressions) {
    const QStringList& days = impressions.days;
    const qsizetype j = std::lower_bound(days.begin(), days.end(), start) - days.begin();
    const qsizetype e = std::upper_bound(days.begin(), days.end(), end) - days.begin();
    if (j >= e || j < 28) return std::nullopt;
    const std::vector<double> v = values(device, days, *impressions.table);
    const double baseline = deviceSum(v, j - 28, 28);
    if (!(baseline > 0)) return std::nullopt;
    return deviceSum(v, j, e - j) / (baseline * static_cast<double>(e - j) / 28);
}

QList<Insight> DeviceMixDetector::detect(const InsightReviewInput& input) const {
    const auto& downloadsReport = firstTimeDownloadsReportName();
    if (!downloadsReport) return {};
    const auto downloadsSplits = input.dailySplits(
        BreakdownNeed(*downloadsReport, BreakdownDimension::device,
                      {QStringLiteral("firstTimeDownloads"), QStringLiteral("redownloads")}));
    if (!downloadsSplits) return {};
    const Table downloadsTable = downloadsSplits->byDay();
    const auto downloads = series(downloadsTable);
    if (!downloads) return {};
    Table impressionsTable;
    if (const auto& report = impressionsReportName())
        if (const auto splits = input.dailySplits(
                BreakdownNeed(*report, BreakdownDimension::device, {QStringLiteral("impressions")})))
            impressionsTable = splits->byDay();
    const auto impressions = series(impressionsTable);
    // Compared as day text with each episode's start; a start exactly 45 days before today still
    // counts.
    const QString cutoff = offsetDay(input.today, -45);
    QSet<QString> deviceSet = devicesIn(downloadsTable);
    // A device seen only in impressions has all-zero downloads, which open no episode, so it goes
    // on to the visibility check.
    if (impressions) deviceSet.unite(devicesIn(impressionsTable));
    // QSet has no stable order; sorting gives the cards the same order on each run.
    QStringList devices(deviceSet.begin(), deviceSet.end());
    std::sort(devices.begin(), devices.end());

    QList<Insight> insights;
    for (const QString& device : devices) {
        QList<Shift> found = shifts(device, downloads->days, downloads->totals,
                                    values(device, downloads->days, downloadsTable), 15, 12, 25);
        // Old episodes are removed before the emptiness test, so they do not keep a device from
        // the visibility check.
        found.removeIf([&](const Shift& shift) { return shift.start < cutoff; });
        if (!found.isEmpty()) {
            for (const Shift& shift : found) insights.append(downloadsInsight(shift, impressions, input));
            // A device with a download card gets no visibility card, since the download drop's
            // advice already weighs impressions.
            continue;
        }
        if (!impressions) continue;
        // Surges are found here as well and move the scan along, but only drops make a card.
        for (const Shift& shift : shifts(device, impressions->days, impressions->totals,
                                         values(device, impressions->days, impressionsTable), 700, 500, 700))
            if (shift.direction == Shift::Direction::drop && shift.start >= cutoff)
                insights.append(visibilityInsight(shift, input));
    }
    return insights;
}

// Builds the card for either direction. Dates, expected and observed all come from the narrowed
// episode, and a drop's advice depends on whether impressions fell with the downloads.
Insight DeviceMixDetector::downloadsInsight(const Shift& shift, const std::optional<Series>& impressions,
                                            const InsightReviewInput& input) {
    const QString& device = shift.device;
    const QString range = dayRangeWithYear(shift.start, shift.end);
    const QString observed = wholeNumberText(shift.observed);
    const QString expected = wholeNumberText(shift.expected);
    const QString share = wholePercentText(shift.share);
    const bool none = shift.observed == 0;
    const QString opening =
        none ? QStringLiteral("Between %1, %2 had no downloads.").arg(range, device)
             : QStringLiteral("Between %1, %2 accounted for %3 downloads.").arg(range, device, observed);
    InsightChart chart;
    chart.style = InsightChart::Style::comparison;
    chart.title = device + QStringLiteral(" downloads");
    chart.unit = InsightChart::Unit::count;
    chart.points = {{QStringLiteral("Expected"), shift.expected, std::nullopt},
                    {QStringLiteral("Reported"), shift.observed, std::nullopt}};
    InsightPresentation presentation;
    Insight card;
    card.day = shift.start;
    card.subject = device;
    card.createdAt = input.now;
    if (shift.direction == Shift::Direction::surge) {
        card.rawKind = Insight::Kind(Insight::Kind::deviceDownloadsSurged).rawValue();
        card.severity = Insight::Severity::info;
        // Below one expected download a percentage share would say nothing, so the text speaks of
        // a device that has newly appeared.
        const bool appeared = shift.expected < 1;
        const QString note =
            appeared ? QStringLiteral("It had barely appeared in this app\u2019s downloads before then.")
                     : QStringLiteral("About %1 were expected at its recent %2% share of downloads.")
                           .arg(expected, share);
        card.title = appeared ? device + QStringLiteral(" downloads have appeared")
                              : device + QStringLiteral(" downloads increased");
        card.detail = QStringLiteral(
                          "%1 %2 Downloads on the app\u2019s other devices didn\u2019t rise the same way, so "
                          "something changed for %3 alone. A new build, a placement on that platform\u2019s "
                          "store, or coverage aimed at it may explain the increase.")
                          .arg(opening, note, device);
        presentation.summary = QStringLiteral(
                                   "More downloads came from %1 without a similar rise on other devices. A "
                                   "release, store placement or coverage may explain it.")
                                   .arg(device);
        chart.caption = range + QStringLiteral("; expected from its prior share.");
    } else {
        card.rawKind = Insight::Kind(Insight::Kind::deviceDownloadsDropped).rawValue();
        card.severity = Insight::Severity::problem;
        card.title = none ? device + QStringLiteral(" downloads have stopped")
                          : device + QStringLiteral(" downloads dropped sharply");
        const auto ratio =
            impressions ? impressionsRatio(device, shift.start, shift.end, *impressions) : std::nullopt;
        QString advice;
        QString shortAdvice;
        // At 0.35 or less the impressions fell as well, at 0.7 or more they held up. A ratio
        // between, such as 0.5, or no ratio at all supports neither reading and gets the general
        // checks.
        if (ratio && *ratio <= 0.35) {
            advice = QStringLiteral(
                         "%1 impressions fell too, so the App Store appears to have stopped showing the app "
                         "there. Check that the current build still supports %1, and that a raised minimum "
                         "OS version hasn\u2019t cut off older devices.")
                         .arg(device);
            shortAdvice = QStringLiteral("Check device support and the minimum OS version.");
        } else if (ratio && *ratio >= 0.7) {
            advice = QStringLiteral(
                         "%1 impressions held up, so people are still seeing the app there and no longer "
                         "installing it. That points at the build or the %1 screenshots rather than "
                         "availability. Check that the current version installs and runs on %1.")
                         .arg(device);
            shortAdvice = QStringLiteral("Check that the app installs and runs on %1.").arg(device);
        } else {
            advice = QStringLiteral(
                         "Check that the current build still supports %1, that a raised minimum OS version "
                         "hasn\u2019t cut off older devices, and that the %1 screenshots are still right.")
                         .arg(device);
            shortAdvice = QStringLiteral("Check device support, installation and screenshots.");
        }
        // Passing all texts to one arg call fills the placeholders in a single pass, so a percent
        // sign followed by a digit inside a device name or the advice stays as it is. Chained
        // calls would replace it.
        card.detail = QStringLiteral(
                          "%1 About %2 were expected at its recent %3% share of downloads. Downloads on the "
                          "app\u2019s other devices didn\u2019t drop the same way, so an overall slowdown "
                          "doesn\u2019t explain this. %4")
                          .arg(opening, expected, share, advice);
        presentation.summary =
            none ? QStringLiteral("Downloads stopped on %1 without a similar drop on other devices. %2")
                       .arg(device, shortAdvice)
                 : QStringLiteral("Downloads fell for %1 without a similar drop on other devices. %2")
                       .arg(device, shortAdvice);
        chart.caption =
            none ? range + QLatin1Char('.') : range + QStringLiteral("; expected from its prior share.");
    }
    presentation.chart = std::move(chart);
    card.presentation = std::move(presentation);
    return card;
}

// The wording assumes a drop, the one direction detect passes here.
Insight DeviceMixDetector::visibilityInsight(const Shift& shift, const InsightReviewInput& input) {
    const QString& device = shift.device;
    const QString& app = input.appName;
    const QString range = dayRangeWithYear(shift.start, shift.end);
    Insight card;
    card.rawKind = Insight::Kind(Insight::Kind::deviceVisibilityDropped).rawValue();
    card.severity = Insight::Severity::problem;
    card.day = shift.start;
    card.subject = device;
    card.title = QStringLiteral("%1 is being shown less on %2").arg(app, device);
    card.detail = QStringLiteral(
                      "Between %1, the App Store showed %2 on %3 about %4 times. Around %5 were expected at "
                      "its recent %6% share of impressions, and impressions on the app\u2019s other devices "
                      "didn\u2019t drop the same way. When one device sees the app far less often, the cause "
                      "is usually availability: check that the current build still supports %3, and that a "
                      "raised minimum OS version hasn\u2019t cut off older devices.")
                      .arg(range, app, device, wholeNumberText(shift.observed),
                           wholeNumberText(shift.expected), wholePercentText(shift.share));
    InsightPresentation presentation;
    presentation.summary =
        QStringLiteral(
            "Your app is being shown much less on %1. Check device support and the minimum OS version.")
            .arg(device);
    InsightChart chart;
    chart.style = InsightChart::Style::comparison;
    chart.title = device + QStringLiteral(" impressions");
    chart.unit = InsightChart::Unit::count;
    chart.points = {{QStringLiteral("Expected"), shift.expected, std::nullopt},
                    {QStringLiteral("Reported"), shift.observed, std::nullopt}};
    chart.caption = range + QStringLiteral("; expected from its prior share.");
    presentation.chart = std::move(chart);
    card.presentation = std::move(presentation);
    card.createdAt = input.now;
    return card;
}

}  // namespace orv
