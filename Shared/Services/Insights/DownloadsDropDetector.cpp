/*
 * Turns an app's daily download counts into cards about lasting falls. insights() runs one pass:
 * readings() picks the usable days, totals() sums each day, DropScan finds the episodes by calling
 * back into episodeStart() and isSignificant(), and insight() words a card from the averages on
 * both sides of the fall. detect() runs the pass twice, on all downloads and then on first-time
 * downloads with sales reports merged in, and lets the first pass win where both give the same id.
 * The readings behind the scan also feed the text, so the split figures add up to the levels
 * shown, apart from rounding.
 */
#include "Services/Insights/DownloadsDropDetector.h"

#include <QSet>
#include <cmath>

#include "Services/Insights/CountShift.h"
#include "Services/Insights/DetectorText.h"

namespace orv {

namespace {

const QString kDropFirstTimeKey = QStringLiteral("firstTimeDownloads");
const QString kDropRedownloadsKey = QStringLiteral("redownloads");

}  // namespace

// The false asks for a fall rather than a rise. The start found may lie up to 14 days before the
// window.
std::optional<DropScan::Start> DownloadsDropDetector::episodeStart(
    const DropScan::Slots& series, int windowStart, int end, int earliest,
    const DropScan::Reference& reference) const {
    return DropScan::changePointStart(series, windowStart, end, earliest, reference, false);
}

// Three gates: enough expected downloads, a fall of at least a quarter, and a z-score of -3 or
// lower. With a reference level of 10 over 28 days and a 7-day window, 70 are expected. A count of
// 50 passes the share gate (limit 52.5) but gives z of about -2.3 at dispersion 1 and is refused;
// 40 gives about -3.6 and passes. At dispersion 2 the same 40 gives about -2.6 and fails, so an
// uneven reference needs a deeper fall.
bool DownloadsDropDetector::isSignificant(const std::vector<double>& window,
                                          const DropScan::Reference& reference) const {
    static const double minimumExpected = 30;
    static const double fallenShare = 0.75;
    static const double zLimit = -3;
    const double expected = static_cast<double>(window.size()) * reference.level;
    double counted = 0;
    for (const double v : window) counted += v;
    // The small slack keeps a count exactly on the limit from failing through rounding; the
    // negated form also refuses NaN.
    if (!(expected >= minimumExpected && counted <= fallenShare * expected + 1e-9)) return false;
    // Dispersion is measured on weekly sums, each passed with its number of reported days because
    // a week may have gaps.
    QList<CountShift::Block> blocks;
    for (const auto& block : DropScan::weeklyBlocks(reference.days)) {
        double sum = 0;
        for (const double v : block) sum += v;
        blocks.append({sum, static_cast<double>(block.size())});
    }
    const double phi = CountShift::dispersion(blocks, reference.level);
    double total = 0;
    for (const double v : reference.values) total += v;
    if (!(total > 0)) return false;
    // Square roots even out the spread of counts, so one limit serves small and large apps. The
    // term expected / total adds the uncertainty of the reference itself, which grows as the
    // window gets longer against it. Clamping the count at 0 keeps the root defined.
    const double z = 2 * (std::sqrt(std::max(counted, 0.0) + 0.375) - std::sqrt(expected + 0.375)) /
                     std::sqrt(phi * (expected / total + 1));
    return z <= zLimit;
}

// Days that fail a check are left out rather than stored as 0, because a 0 would look like a fall
// to the scan. Today is excluded, and unsettled redownloads only bar a day from the combined pass.
DownloadsDropDetector::Readings DownloadsDropDetector::readings(const InsightReviewInput& input,
                                                                bool firstTimeOnly) {
    Readings readings;
    for (const auto& [day, metrics] : input.daily) {
        if (!(day < input.today) || !metrics.hasReportData) continue;
        if (!metrics.isSettled(kDropFirstTimeKey)) continue;
        if (!firstTimeOnly && !metrics.isSettled(kDropRedownloadsKey)) continue;
        const double firstTime = metrics.firstTimeDownloads;
        if (!std::isfinite(firstTime)) continue;
        if (firstTimeOnly) {
            readings[day] = {firstTime, 0};
            continue;
        }
        const double redownloads = metrics.redownloads;
        // Two finite values can still overflow when added, so the sum is checked as well.
        if (!std::isfinite(redownloads) || !std::isfinite(firstTime + redownloads)) continue;
        readings[day] = {firstTime, redownloads};
    }
    return readings;
}

std::map<QString, double> DownloadsDropDetector::totals(const Readings& readings) {
    std::map<QString, double> totals;
    // The readings are already in key order, so the hint at the end makes each insertion cheap.
    for (const auto& [day, reading] : readings)
        totals.emplace_hint(totals.end(), day, reading.firstTime + reading.redownloads);
    return totals;
}

std::vector<DropScan::Episode> DownloadsDropDetector::episodes(const Readings& readings) {
    // The detector passed as the rules is a temporary; that is enough because the returned
    // episodes keep no reference to it.
    return DropScan::episodes(totals(readings), {}, DownloadsDropDetector());
}

QList<Insight> DownloadsDropDetector::detect(const InsightReviewInput& input) const {
    QList<Insight> found = insights(input, false);
    QSet<QString> ids;
    // Ids are gathered before the second pass, so a first-time card is dropped when the combined
    // pass already told of the same drop.
    for (const Insight& insight : found) ids.insert(insight.id());
    for (Insight& insight : insights(input.withSalesReports(), true))
        if (!ids.contains(insight.id())) found.append(std::move(insight));
    return found;
}

QList<Insight> DownloadsDropDetector::insights(const InsightReviewInput& input, bool firstTimeOnly) {
    static const qint64 recentDays = 60;
    static const qint64 salesLookBackDays = 98;
    const Readings byDay = readings(input, firstTimeOnly);
    const std::map<QString, double> daily = totals(byDay);
    const QString cutoff = offsetDay(input.today, -recentDays);
    QList<Insight> found;
    // The whole history is scanned and old episodes are skipped afterwards, because each episode
    // found decides how early the next may begin.
    for (const DropScan::Episode& episode : DropScan::episodes(daily, {}, DownloadsDropDetector())) {
        if (episode.start < cutoff) continue;
        if (firstTimeOnly) {
            // The span searched for a sales-report day starts 98 days before the fall, or at the
            // reference's first day if that is earlier, and runs through the episode's end.
            const QString from =
                std::min(offsetDay(episode.start, -salesLookBackDays), episode.referenceStart);
            if (!hasSalesReportDay(input.daily, from, episode.end, kDropFirstTimeKey)) continue;
        }
        const QString lastDay = daily.empty() ? episode.end : daily.rbegin()->first;
        // The chart shows at least 14 days from the start where readings exist: a fall from June 1
        // to June 7 is charted to June 14, or to June 10 if that is the last reading.
        const QString chartEnd = std::min(std::max(offsetDay(episode.start, 13), episode.end), lastDay);
        Insight card = insight(episode, byDay, input, firstTimeOnly);
        attachTrendEndingOn(card, chartEnd, daily, episode.reference,
                            firstTimeOnly ? InsightRecordTrend::TrafficSource::firstTimeDownloads
                                          : InsightRecordTrend::TrafficSource::downloads);
        found.append(std::move(card));
    }
    return found;
}

// Means run over the days that have readings, so gaps do not pull them down; a span without
// readings gives 0.
DownloadsDropDetector::Averages DownloadsDropDetector::averages(const DropScan::Episode& episode,
                                                                const Readings& readings) {
    const auto meanOf = [&](const QString& from, const QString& through, double& firstTime,
                            double& redownloads) {
        double first = 0;
        double re = 0;
        int count = 0;
        for (auto it = readings.lower_bound(from); it != readings.end() && it->first <= through; ++it) {
            first += it->second.firstTime;
            re += it->second.redownloads;
            ++count;
        }
        firstTime = count ? first / count : 0;
        redownloads = count ? re / count : 0;
    };
    Averages averages;
    meanOf(episode.referenceStart, episode.referenceEnd, averages.firstBefore, averages.redownloadsBefore);
    meanOf(episode.start, episode.end, averages.firstAfter, averages.redownloadsAfter);
    return averages;
}

// Names the kind behind at least 75% of the loss, a kind that grew counting as no loss. Going from
// 60 first-time and 40 redownloads to 55 and 10 loses 5 and 30; 30 / 35 is 86%, so redownloads are
// named. The other kind must also have made up 15% of the volume before: at 95 and 5, a fall in
// first-time downloads alone gives neither.
DownloadsDropDetector::Loss DownloadsDropDetector::mainLoss(const Averages& a) {
    static const double mainShare = 0.75;
    static const double minimumVolumeShare = 0.15;
    const double firstLoss = std::max(a.firstBefore - a.firstAfter, 0.0);
    const double redownloadsLoss = std::max(a.redownloadsBefore - a.redownloadsAfter, 0.0);
    const double loss = firstLoss + redownloadsLoss;
    const double volume = a.firstBefore + a.redownloadsBefore;
    // Guards the divisions below.
    if (!(loss > 0 && volume > 0)) return Loss::neither;
    if (firstLoss / loss >= mainShare && a.redownloadsBefore / volume >= minimumVolumeShare)
        return Loss::firstTime;
    if (redownloadsLoss / loss >= mainShare && a.firstBefore / volume >= minimumVolumeShare)
        return Loss::redownloads;
    return Loss::neither;
}

QString DownloadsDropDetector::amountText(double value) {
    if (!(value > 0)) return QStringLiteral("0");
    if (value >= 100) return wholeNumberText(value);
    // Rounding comes before the ending is cut, so 99.96 reads "100" and 7.02 reads "7".
    QString text = formatNumber(std::round(value * 10) / 10, 1);
    if (text.endsWith(QLatin1String(".0"))) text.chop(2);
    return text;
}

QString DownloadsDropDetector::changeText(double from, double to) {
    const QString before = amountText(from);
    const QString after = amountText(to);
    // Compares the texts, not the numbers: 7.02 and 6.98 both read "7", and "went from about 7 to
    // 7" would make no sense.
    if (before != after) return QStringLiteral("went from about %1 to %2 a day").arg(before, after);
    return QStringLiteral("held at about %1 a day").arg(before);
}

Insight DownloadsDropDetector::insight(const DropScan::Episode& episode, const Readings& readings,
                                       const InsightReviewInput& input, bool firstTimeOnly) {
    const Averages a = averages(episode, readings);
    const QString first = changeText(a.firstBefore, a.firstAfter);
    const QString redownloads = changeText(a.redownloadsBefore, a.redownloadsAfter);
    QString breakdown;
    QString summaryTail;
    // First-time readings carry 0 for redownloads, so a split would be meaningless in that pass.
    if (!firstTimeOnly) {
        switch (mainLoss(a)) {
            case Loss::redownloads:
                breakdown =
                    QStringLiteral("Most of the loss is redownloads, which %1. First-time downloads %2.")
                        .arg(redownloads, first);
                summaryTail = QStringLiteral(" Most of the loss is redownloads.");
                break;
            case Loss::firstTime:
                breakdown =
                    QStringLiteral("Most of the loss is first-time downloads, which %1. Redownloads %2.")
                        .arg(first, redownloads);
                summaryTail = QStringLiteral(" Most of the loss is first-time downloads.");
                break;
            case Loss::neither:
                breakdown =
                    QStringLiteral("First-time downloads %1 and redownloads %2.").arg(first, redownloads);
                break;
        }
    }
    const QString title =
        firstTimeOnly ? QStringLiteral("First-time downloads dropped") : QStringLiteral("Downloads dropped");
    const QString noun = firstTimeOnly ? QStringLiteral("first-time downloads") : QStringLiteral("downloads");
    const QString chartNoun =
        firstTimeOnly ? QStringLiteral("First-time downloads") : QStringLiteral("Total downloads");
    // The division is sound because DropScan only returns references with a level above 0; a level
    // of 6 against 10 is a fall of 40%.
    const QString pctText = wholePercentText(1 - episode.level / episode.reference);
    const QString startLabel = mediumDayLabel(episode.start);

    // A single arg() call fills all the markers in one go, so a "%1" inside the app name is not
    // replaced in turn. The later sentences are built separately and appended for the same reason
    // to hold.
    QString detail =
        QStringLiteral("From %1, %2 got about %3 %4 a day, down %5% from about %6 a day in %7.")
            .arg(dayRangeWithYear(episode.start, episode.end), input.appName, amountText(episode.level), noun,
                 pctText, amountText(episode.reference), episode.referenceDescription(false));
    if (!breakdown.isEmpty()) detail += QLatin1Char(' ') + breakdown;
    detail +=
        QStringLiteral(
            " Check what changed around %1, such as a release, a price change or a campaign that ended.")
            .arg(startLabel);

    InsightChart chart;
    chart.style = InsightChart::Style::comparison;
    chart.title = chartNoun + QStringLiteral(" per day");
    chart.unit = InsightChart::Unit::decimal;
    chart.points = {
        {InsightPresentation::rangeLabel(episode.referenceStart, episode.referenceEnd), episode.reference,
         std::nullopt},
        {InsightPresentation::rangeLabel(episode.start, episode.end), episode.level, std::nullopt}};
    chart.caption = QStringLiteral("Change began %1.").arg(startLabel) +
                    (firstTimeOnly ? QString() : QStringLiteral(" Includes redownloads."));

    Insight card;
    card.rawKind = Insight::Kind(Insight::Kind::downloadsDropped).rawValue();
    card.severity = Insight::Severity::problem;
    card.day = episode.start;
    card.title = title;
    card.detail = detail;
    InsightPresentation presentation;
    presentation.summary = title + QLatin1Char(' ') + pctText + QStringLiteral("%.") + summaryTail;
    presentation.chart = std::move(chart);
    card.presentation = std::move(presentation);
    card.createdAt = input.now;
    return card;
}

}  // namespace orv
