/*
 * Detects a lasting fall in daily unique impressions and explains it by traffic source. The
 * per-source readings are reduced to days whose split matches the day's total, then summed into
 * one series that DropScan searches, calling back into this class for the level, the start and the
 * significance of a fall. Falls that are too old or that a search drop accounts for are discarded.
 * For the rest, the same readings are split into losses per source, and the largest of these shape
 * the card's text and advice.
 */
#include "Services/Insights/ImpressionsDropDetector.h"

#include <QSet>
#include <algorithm>
#include <cmath>

#include "Services/Insights/CountShift.h"
#include "Services/Insights/DetectorText.h"
#include "Services/Insights/MetricReportNames.h"
#include "Services/Insights/SearchRankingDetector.h"
#include "Services/Insights/TapThroughDetector.h"

namespace orv {

double ImpressionsDropDetector::SourceLoss::loss() const {
    // A source that grew counts as no loss, so its gain does not offset what the others lost when
    // shares are worked out.
    return std::max(before - after, 0.0);
}

QList<BreakdownNeed> ImpressionsDropDetector::breakdownNeeds() const {
    const auto& report = uniqueImpressionsReportName();
    if (!report) return {};
    return {BreakdownNeed(*report, BreakdownDimension::source, {QStringLiteral("uniqueImpressions")})};
}

std::optional<DropScan::Start> ImpressionsDropDetector::episodeStart(
    const DropScan::Slots& s, int l, int i, int earliest, const DropScan::Reference& reference) const {
    static const double startShare = 0.875;
    static const double deepShare = 0.75;
    // Looks for the first day in the window at or below 87.5 % of the level, which is 875 for a
    // level of 1000. If no day before i qualifies, i itself is the start.
    int t = i;
    for (int k = std::max(l, 0); k < i; ++k)
        if (s[k] && *s[k] <= startShare * reference.level) {
            t = k;
            break;
        }
    int v = t;
    // Extends the start backwards over days at or below 75 % of the level, at most 14 days before
    // the window and not past the earliest allowed slot. A missing day is stepped over without
    // ending the run, but the start moves only to days that have a value.
    for (int k = t - 1; k >= std::max({earliest, l - 14, 0}); --k) {
        if (!s[k]) continue;
        if (!(*s[k] <= deepShare * reference.level)) break;
        v = k;
    }
    return DropScan::Start{v, t};
}

bool ImpressionsDropDetector::isSignificant(const std::vector<double>& window,
                                            const DropScan::Reference& reference) const {
    const double n = static_cast<double>(window.size());
    const double md = DropScan::median(window);
    // The small tolerance keeps a median of exactly 75 % from failing through rounding. Written as
    // a negated comparison, the test also rejects a median that is not a number.
    if (!(md <= 0.75 * reference.level + 1e-9)) return false;
    const auto low =
        std::count_if(window.begin(), window.end(), [&](double v) { return v <= 0.875 * reference.level; });
    // At least 85 % of the days, rounded up, must be low, so a few bad days are not enough: a
    // window of 7 needs 6, one of 14 needs 12.
    if (static_cast<double>(low) < std::ceil(0.85 * n)) return false;
    const double expected = reference.level * n;
    // Small apps swing widely by chance, so at least 100 impressions must be expected and 50 lost.
    // A level of 10 over 7 days expects 70 and fails; a level of 20 expects 140 and passes if the
    // median is about 12.8 or less.
    if (!(expected >= 100 && expected - md * n >= 50)) return false;
    QList<CountShift::Block> blocks;
    // Each block's total is its median times its length, which keeps a single spike day from
    // inflating the measured spread.
    for (const auto& block : DropScan::weeklyBlocks(reference.days))
        blocks.append(
            {DropScan::median(block) * static_cast<double>(block.size()), static_cast<double>(block.size())});
    const double phi = CountShift::dispersion(blocks, reference.level);
    const double total = static_cast<double>(reference.values.size()) * reference.level;
    if (!(total > 0)) return false;
    // Compares the two counts on a square-root scale, where the spread of counts hardly depends on
    // their size. The divisor grows with the dispersion phi and with a short reference. With a
    // level of 100 over 28 days and a 7-day median of 70, the counts are 700 and 490: phi 1 gives
    // about -7.7, which is significant, while phi 9 gives about -2.6, which is not.
    const double z = 2 * (std::sqrt(md * n + 0.375) - std::sqrt(expected + 0.375)) /
                     std::sqrt(phi * (expected / total + 1));
    return z <= -3;
}

ImpressionsDropDetector::Readings ImpressionsDropDetector::readings(const InsightReviewInput& input) {
    Readings readings;
    const auto& report = uniqueImpressionsReportName();
    if (!report) return readings;
    const auto splits = input.dailySplits(
        BreakdownNeed(*report, BreakdownDimension::source, {QStringLiteral("uniqueImpressions")}));
    if (!splits) return readings;
    for (const auto& [day, sources] : splits->byDay()) {
        const auto metrics = input.daily.find(day);
        if (metrics == input.daily.end() || !metrics->second.hasReportData) continue;
        // While the impressions report is pending the day's figures may still change, so the day
        // is left out.
        if (metrics->second.pendingReports && metrics->second.pendingReports->contains(*report)) continue;
        auto normalized = TapThroughDetector::normalizedSources(sources);
        const double x = metrics->second.uniqueImpressions;
        double s = 0;
        for (const auto& [source, value] : normalized) s += value;
        // Keeps the day only if its sources add up to the day's figure, otherwise the losses per
        // source would not explain the fall in the total. The tolerance is relative with a floor:
        // 0.0005 for 5000 impressions, 0.0001 for 100.
        if (!(std::abs(s - x) <= std::max(1e-7 * std::max(std::abs(x), std::abs(s)), 1e-4))) continue;
        readings.emplace_hint(readings.end(), day, std::move(normalized));
    }
    return readings;
}

std::map<QString, double> ImpressionsDropDetector::totals(const Readings& readings) {
    std::map<QString, double> totals;
    for (const auto& [day, sources] : readings) {
        double sum = 0;
        for (const auto& [source, value] : sources) sum += value;
        totals.emplace_hint(totals.end(), day, sum);
    }
    return totals;
}

QList<Insight> ImpressionsDropDetector::detect(const InsightReviewInput& input) const {
    const Readings byDay = readings(input);
    if (byDay.empty()) return {};
    const QList<SearchRankingDetector::Drop> searchDrops = SearchRankingDetector::history(input).drops;
    const std::map<QString, double> daily = totals(byDay);
    const QString cutoff = offsetDay(input.today, -60);
    QList<Insight> insights;
    for (const DropScan::Episode& episode : DropScan::episodes(daily, {}, ImpressionsDropDetector())) {
        if (episode.start < cutoff) continue;
        // A search drop that starts from 7 days before the fall through its last day suppresses
        // the card. For a fall from 10 to 30 May, a search drop starting on 3 May does so, one
        // starting on 2 May does not.
        const QString suppressFrom = offsetDay(episode.start, -7);
        if (std::any_of(searchDrops.begin(), searchDrops.end(), [&](const SearchRankingDetector::Drop& drop) {
                return drop.start >= suppressFrom && drop.start <= episode.end;
            }))
            continue;
        const QString lastDay = daily.rbegin()->first;
        // Shows at least 14 days from the start of the fall, or all of it if longer, without
        // running past the data. A fall from 1 to 5 May is charted to 14 May, or to 10 May if that
        // is the last day. The series is not empty here because byDay was checked above.
        const QString chartEnd = std::min(std::max(offsetDay(episode.start, 13), episode.end), lastDay);
        Insight card = insight(episode, byDay, input);
        attachTrendEndingOn(card, chartEnd, daily, episode.reference, InsightRecordTrend::TrafficSource::all);
        insights.append(std::move(card));
    }
    return insights;
}

double ImpressionsDropDetector::typicalValue(const QList<const std::map<QString, double>*>& days,
                                             const QString& source) {
    std::vector<double> values;
    for (const auto* day : days) {
        const auto it = day->find(source);
        // A day without the source counts as 0 rather than being skipped, so a source present on 3
        // of 7 days has a typical value of 0.
        values.push_back(it == day->end() ? 0 : it->second);
    }
    return SourceTrafficSpike::median(std::move(values));
}

QList<ImpressionsDropDetector::SourceLoss> ImpressionsDropDetector::sourceLosses(
    const DropScan::Episode& episode, const Readings& readings) {
    // Collects the days of an inclusive range as pointers into readings, which must therefore
    // outlive the lists.
    const auto within = [&](const QString& from, const QString& through) {
        QList<const std::map<QString, double>*> days;
        for (auto it = readings.lower_bound(from); it != readings.end() && it->first <= through; ++it)
            days.append(&it->second);
        return days;
    };
    const auto before = within(episode.referenceStart, episode.referenceEnd);
    const auto after = within(episode.start, episode.end);
    // Takes the sources of both periods, so one that vanished entirely still appears, with 0 as
    // its later value.
    QSet<QString> sources;
    for (const auto* days : {&before, &after})
        for (const auto* day : *days)
            for (const auto& [source, value] : *day) sources.insert(source);
    QList<SourceLoss> losses;
    for (const QString& source : sources)
        losses.append(SourceLoss{source, typicalValue(before, source), typicalValue(after, source)});
    // Largest loss first, as mainSources expects. Equal losses are ordered by name because the
    // set's iteration order is not fixed and the card's wording would otherwise vary.
    std::sort(losses.begin(), losses.end(), [](const SourceLoss& a, const SourceLoss& b) {
        return a.loss() != b.loss() ? a.loss() > b.loss() : a.source < b.source;
    });
    return losses;
}

QList<ImpressionsDropDetector::SourceLoss> ImpressionsDropDetector::mainSources(
    const QList<SourceLoss>& sorted) {
    static const double minimumShare = 0.15;
    static const double coveredShare = 0.75;
    static const int mostSources = 3;
    double total = 0;
    for (const SourceLoss& loss : sorted) total += loss.loss();
    QList<SourceLoss> main;
    // Without any loss there is nothing to share out, and the division below would be by zero.
    if (!(total > 0)) return main;
    double running = 0;
    for (const SourceLoss& loss : sorted) {
        const double share = loss.loss() / total;
        // The list is sorted, so no later source can reach the minimum either. Ten equal losses of
        // 10 % each therefore give an empty result.
        if (share < minimumShare) break;
        main.append(loss);
        running += share;
        // Losses of 500, 300, 150 and 50 have shares of 0.5, 0.3, 0.15 and 0.05; the first two
        // reach 0.8, so the list ends there.
        if (running >= coveredShare || main.size() == mostSources) break;
    }
    return main;
}

QString ImpressionsDropDetector::advice(const QList<SourceLoss>& main) {
    // This also covers an empty list, so main[0] below is known to exist.
    if (main.size() != 1)
        return QStringLiteral(
            "When several sources fall together, check that the app is still available everywhere you expect "
            "it, "
            "and whether a quieter season is usual for it.");
    // The keys must match the normalised source names used in the readings; a source missing here
    // gets the general sentence at the end.
    static const std::map<QString, QString> bySource = {
        {QStringLiteral("app store search"),
         QStringLiteral(
             "Search includes Apple Search Ads, so check campaign changes first. If ads are steady, "
             "review your keywords, title and subtitle.")},
        {QStringLiteral("app store browse"),
         QStringLiteral(
             "Browse is the Today tab, the charts and editorial collections, so a chart position or a "
             "placement may have changed.")},
        {QStringLiteral("app referrer"),
         QStringLiteral(
             "App referrer is people arriving from other apps, so check whether an app or ad that linked "
             "to yours has stopped.")},
        {QStringLiteral("web referrer"),
         QStringLiteral(
             "Web referrer is people arriving from links on the web, so check whether a page, post or "
             "campaign that linked to yours has ended.")},
    };
    if (const auto it = bySource.find(main[0].source); it != bySource.end()) return it->second;
    return QStringLiteral("Check what changed in that traffic.");
}

Insight ImpressionsDropDetector::insight(const DropScan::Episode& episode, const Readings& readings,
                                         const InsightReviewInput& input) {
    const QList<SourceLoss> main = mainSources(sourceLosses(episode, readings));
    QStringList names;
    for (const SourceLoss& loss : main) names.append(TapThroughDetector::sourceName(loss.source));
    const QString list = joinedList(names);
    // The share lost: a level of 600 against a reference of 1000 gives 0.4. The percent sign
    // itself stands in the detail text.
    const QString pct = wholePercentText(1 - episode.level / episode.reference);

    QString breakdown;
    QString summaryPart;
    // The three cases match what mainSources can return: none, one, or two to three sources. With
    // none, summaryPart stays empty and the summary names no source.
    if (main.isEmpty()) {
        breakdown = QStringLiteral("No single source accounts for most of the loss.");
    } else if (main.size() == 1) {
        // These are the source's medians before and during the fall, so the figures of several
        // sources need not add up to the overall level.
        breakdown = QStringLiteral("Most of the loss came from %1, which went from about %2 to %3 a day.")
                        .arg(names[0], wholeNumberText(main[0].before), wholeNumberText(main[0].after));
        summaryPart = QStringLiteral("Most of the loss is from %1. ").arg(names[0]);
    } else {
        const QString quantifier = main.size() == 2 ? QStringLiteral("both") : QStringLiteral("all");
        QStringList items;
        for (qsizetype k = 0; k < main.size(); ++k)
            items.append(QStringLiteral("%1 from about %2 to %3 a day")
                             .arg(names[k], wholeNumberText(main[k].before), wholeNumberText(main[k].after)));
        breakdown = QStringLiteral("%1 %2 fell: %3.").arg(list, quantifier, joinedList(items));
        summaryPart = QStringLiteral("%1 %2 fell. ").arg(list, quantifier);
    }
    const QString startLabel = mediumDayLabel(episode.start);

    Insight card;
    card.rawKind = Insight::Kind(Insight::Kind::impressionsDropped).rawValue();
    card.severity = Insight::Severity::problem;
    card.day = episode.start;
    card.title = QStringLiteral("Fewer people are seeing your app");
    card.detail = QStringLiteral(
                      "From %1, %2 got about %3 unique impressions a day, down %4% from about %5 a day in "
                      "%6. %7 %8")
                      .arg(dayRangeWithYear(episode.start, episode.end), input.appName,
                           wholeNumberText(episode.level), pct, wholeNumberText(episode.reference),
                           episode.referenceDescription(false), breakdown, advice(main));
    InsightChart chart;
    chart.style = InsightChart::Style::comparison;
    chart.title = QStringLiteral("Unique impressions per day");
    chart.unit = InsightChart::Unit::count;
    // The bars use the same two levels as the detail text, so chart and wording agree.
    chart.points = {
        {InsightPresentation::rangeLabel(episode.referenceStart, episode.referenceEnd), episode.reference,
         std::nullopt},
        {InsightPresentation::rangeLabel(episode.start, episode.end), episode.level, std::nullopt}};
    chart.caption = QStringLiteral("Change began %1.").arg(startLabel);
    InsightPresentation presentation;
    // Trimming removes the space left at the end, whether or not a source sentence follows.
    presentation.summary = (QStringLiteral("Fewer people are seeing your app. ") + summaryPart).trimmed();
    presentation.chart = std::move(chart);
    card.presentation = std::move(presentation);
    card.createdAt = input.now;
    return card;
}

}  // namespace orv
