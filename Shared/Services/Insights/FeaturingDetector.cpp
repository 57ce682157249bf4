/*
 * Turns rises in App Store browse impressions into cards. detect splits impressions into a browse
 * series and an all-sources series, lets SourceTrafficSpike::scan find the runs, and builds one
 * card per recent run, plus a closing card once that run has ended and settled. topTerritories and
 * extraDownloads add where the rise came from and what it brought. Both measure a run against the
 * median of the 28 days before it, and both may find nothing, in which case the card text leaves
 * that part out.
 */
#include "Services/Insights/FeaturingDetector.h"

#include <QSet>
#include <algorithm>
#include <cmath>

#include "Catalog/Territories.h"
#include "Services/Insights/DetectorText.h"
#include "Services/Insights/MetricReportNames.h"

namespace orv {

const SourceTrafficSpike::Thresholds FeaturingDetector::thresholds{28, 14, 3.0, 1.75, 2000, 0, 5000, 0.6};

QList<BreakdownNeed> FeaturingDetector::breakdownNeeds() const {
    QList<BreakdownNeed> needs = impressionsBySourceNeeds();
    // Without a report name only the needs by source remain. The territory need must match the one
    // detect looks up: same report, dimension and metric.
    if (const auto& report = impressionsReportName())
        needs.append(BreakdownNeed(*report, BreakdownDimension::territory, {QStringLiteral("impressions")}));
    return needs;
}

QList<Insight> FeaturingDetector::detect(const InsightReviewInput& input) const {
    const auto& report = impressionsReportName();
    if (!report) return {};
    const auto territorySplits = input.dailySplits(
        BreakdownNeed(*report, BreakdownDimension::territory, {QStringLiteral("impressions")}));
    // No card is made without the territory splits, whereas splits that point to no clear
    // territory only drop the place from the text.
    if (!territorySplits) return {};
    const auto perDay = impressionsBySource(input);
    if (perDay->empty()) return {};
    const SourceTrafficSpike::Series browse = sourceSeries(*perDay, [](const QString& source) {
        return source.contains(QLatin1String("browse"), Qt::CaseInsensitive);
    });
    const SourceTrafficSpike::Series total = sourceSeries(*perDay, [](const QString&) { return true; });
    const QString last = browse.rbegin()->first;
    // Days are compared as text here and below, which needs a format that sorts by date. If the
    // newest browse day lies before this one, no run can start inside the window, so detect stops.
    const QString recent = offsetDay(input.today, -30);
    if (last < recent) return {};
    // A run is told from `recent` on, and its top territories are read from 28 days before it.
    const TerritoryImpressions territories = territorySplits->byDay(offsetDay(recent, -28));

    QList<Insight> insights;
    // A closing card waits for two more days of data: with data through the 12th, a run that ended
    // on the 10th gets one, a run that ended on the 11th does not yet.
    const QString settled = offsetDay(last, -2);
    for (const auto& run : SourceTrafficSpike::scan(browse, total, browse.begin()->first, last, thresholds)) {
        if (run.start < recent) continue;
        Insight featured = featuredInsight(run, input, topTerritories(run, territories));
        InsightRecordTrend trend = trendEndingOn(run.end, browse, run.baseline, std::nullopt);
        trend.browseImpressions = true;
        attachTrend(featured, std::move(trend),
                    QStringLiteral(
                        " The chart shows 30 days ending on %1; its highlighted peak is the highest reading "
                        "in that window.")
                        .arg(mediumDayLabel(run.end)));
        insights.append(std::move(featured));
        if (!run.isOpen && run.end <= settled) insights.append(endedInsight(run, input));
    }
    return insights;
}

QStringList FeaturingDetector::topTerritories(const SourceTrafficSpike::Run& run,
                                              const TerritoryImpressions& territories) {
    static const qsizetype minimumBaselineDays = 14;
    static const double minimumShare = 0.15;
    static const double enoughShare = 0.5;
    static const qsizetype mostTerritories = 3;
    const QString baselineFrom = offsetDay(run.start, -28);
    const QString baselineThrough = offsetDay(run.start, -1);
    // Pointers into territories, which must outlive both lists.
    QList<const std::map<QString, double>*> baseline;
    QList<const std::map<QString, double>*> during;
    for (auto it = territories.lower_bound(baselineFrom); it != territories.end() && it->first <= run.end;
         ++it)
        (it->first <= baselineThrough ? baseline : during).append(&it->second);
    // Codes come from both spans, so a territory that first appears during the run counts too,
    // with a usual value of 0.
    QSet<QString> codes;
    for (const auto* days : {&baseline, &during})
        for (const auto* day : *days)
            for (const auto& [code, value] : *day) codes.insert(code);
    // A code missing on a day counts as 0, so every median covers the same days. A territory seen
    // on fewer than half of the baseline days therefore has a usual value of 0.
    const auto valueOf = [](const std::map<QString, double>* day, const QString& code) {
        const auto it = day->find(code);
        return it == day->end() ? 0.0 : it->second;
    };
    std::vector<std::pair<QString, double>> extras;
    double total = 0;
    if (baseline.size() < minimumBaselineDays) return {};
    for (const QString& code : codes) {
        std::vector<double> usualValues;
        for (const auto* day : baseline) usualValues.push_back(valueOf(day, code));
        const double usual = SourceTrafficSpike::median(std::move(usualValues));
        double extra = 0;
        // Days below the usual level add 0 instead of cancelling a rise: with a usual 100, days of
        // 150, 80 and 130 give 50 + 0 + 30 = 80.
        for (const auto* day : during) extra += std::max(valueOf(day, code) - usual, 0.0);
        if (extra > 0) {
            extras.emplace_back(code, extra);
            total += extra;
        }
    }
    if (!(total > 0)) return {};
    // Ties are broken by code because QSet iterates in no fixed order; without that, the same data
    // could name different territories.
    std::sort(extras.begin(), extras.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    QStringList taken;
    double running = 0;
    // Takes the largest first until half of the rise is covered. Extras of 240, 210 and 150 have
    // shares of 0.40, 0.35 and 0.25: the first two reach 0.75, so the third is not taken.
    for (const auto& [code, extra] : extras) {
        const double share = extra / total;
        // Shares only shrink from here on, so no later territory can reach the minimum.
        if (share < minimumShare) break;
        taken.append(code);
        running += share;
        if (running >= enoughShare || taken.size() == mostTerritories) break;
    }
    // A widely spread rise names no place, since the card would say "mostly in": three territories
    // with 0.16 each reach only 0.48.
    if (running < enoughShare) return {};
    return taken;
}

std::optional<double> FeaturingDetector::extraDownloads(const SourceTrafficSpike::Run& run,
                                                        const DailyMetricsByDay& daily) {
    static const qsizetype minimumUsualDays = 14;
    // Days without report data or with unsettled first-time downloads are left out; counting them
    // as 0 would pull the usual level down.
    const auto downloadsOn = [](const DailyMetrics& day) -> std::optional<double> {
        if (!day.hasReportData || !day.isSettled(QStringLiteral("firstTimeDownloads"))) return std::nullopt;
        return day.firstTimeDownloads + day.redownloads;
    };
    std::vector<double> usualValues;
    for (auto it = daily.lower_bound(offsetDay(run.start, -28)); it != daily.end() && it->first < run.start;
         ++it)
        if (const auto v = downloadsOn(it->second)) usualValues.push_back(*v);
    if (std::ssize(usualValues) < minimumUsualDays) return std::nullopt;
    const double usual = SourceTrafficSpike::median(std::move(usualValues));
    double extra = 0;
    for (auto it = daily.lower_bound(run.start); it != daily.end() && it->first <= run.end; ++it)
        if (const auto v = downloadsOn(it->second)) extra += std::max(*v - usual, 0.0);
    // No rise gives nothing rather than 0, so that endedInsight omits the downloads phrase.
    if (extra > 0) return extra;
    return std::nullopt;
}

Insight FeaturingDetector::featuredInsight(const SourceTrafficSpike::Run& run,
                                           const InsightReviewInput& input, const QStringList& territories) {
    const QString usual = wholeNumberText(run.baseline);
    const QString peak = wholeNumberText(run.peak);
    const QString startLabel = mediumDayLabel(run.start);
    const QString span = run.start == run.end ? startLabel : dayRangeWithYear(run.start, run.end);
    QString movement;
    // Each variant continues "rose from about N a day". An open run gets no end date, because its
    // last day so far is not its end.
    if (run.isOpen)
        movement =
            QStringLiteral("starting %1, peaking at %2, and they\u2019re still up").arg(startLabel, peak);
    else if (run.start == run.end)
        movement = QStringLiteral("to %1 on %2").arg(peak, startLabel);
    else
        movement = QStringLiteral("to a peak of %1 over %2").arg(peak, span);
    QString where;
    if (!territories.isEmpty()) {
        QStringList names;
        for (const QString& code : territories) names.append(territoryNameWithArticle(code));
        where = QStringLiteral(", mostly in ") + joinedList(names);
    }

    Insight card;
    card.rawKind = Insight::Kind(Insight::Kind::appFeatured).rawValue();
    card.severity = Insight::Severity::celebration;
    card.day = run.start;
    if (territories.size() == 1) card.subject = territories[0];
    card.title =
        run.isOpen ? QStringLiteral("Your app is being featured!") : QStringLiteral("Your app was featured!");
    // One arg call fills all placeholders in a single pass, so a percent sign in an inserted text
    // cannot be taken for a placeholder.
    card.detail = QStringLiteral(
                      "App Store browse impressions rose from about %1 a day %2%3. Browse is where the "
                      "Today tab, editorial collections and the charts send people.")
                      .arg(usual, movement, where);
    InsightChart chart;
    chart.style = InsightChart::Style::comparison;
    chart.title = QStringLiteral("Browse impressions per day");
    chart.unit = InsightChart::Unit::count;
    chart.points = {{QStringLiteral("Usual"), run.baseline, std::nullopt},
                    {QStringLiteral("Peak"), run.peak, std::nullopt}};
    chart.caption = span + QLatin1Char('.');
    InsightPresentation presentation;
    presentation.summary =
        (run.isOpen ? QStringLiteral("Browse traffic is well above normal%1.").arg(where)
                    : QStringLiteral("Browse traffic rose well above normal%1, then settled.").arg(where)) +
        QStringLiteral(" An App Store feature or chart placement may explain it.");
    presentation.chart = std::move(chart);
    card.presentation = std::move(presentation);
    card.createdAt = input.now;
    return card;
}

Insight FeaturingDetector::endedInsight(const SourceTrafficSpike::Run& run, const InsightReviewInput& input) {
    // Both ends count: a run from the 3rd to the 7th lasts 7 - 3 + 1 = 5 days.
    const qint64 days = DayMath::dayNumber(run.end) - DayMath::dayNumber(run.start) + 1;
    const QString dayWord = days == 1 ? QStringLiteral(" day") : QStringLiteral(" days");
    const QString usual = wholeNumberText(run.baseline);
    const QString extra = wholeNumberText(run.extraImpressions);
    QString detailDownloads;
    QString summaryDownloads;
    if (const auto downloads = extraDownloads(run, input.daily)) {
        const QString n = wholeNumberText(*downloads);
        // The word follows the rounded value, to agree with a whole number: 1.4 takes the
        // singular, 1.6 the plural.
        const QString word = std::round(*downloads) == 1 ? QStringLiteral(" extra download")
                                                         : QStringLiteral(" extra downloads");
        detailDownloads = QStringLiteral(" and about ") + n + word;
        summaryDownloads = QStringLiteral(" and ") + n + word;
    }
    Insight card;
    card.rawKind = Insight::Kind(Insight::Kind::featuringEnded).rawValue();
    card.severity = Insight::Severity::info;
    card.day = run.end;
    card.title = QStringLiteral("Your App Store feature has ended");
    card.detail =
        QStringLiteral(
            "Browse impressions have fallen back toward their usual %1 a day since %2. The feature "
            "ran %3%4 and was worth about %5 extra impressions%6.")
            .arg(usual, mediumDayLabel(run.end), QString::number(days), dayWord, extra, detailDownloads);
    InsightPresentation presentation;
    presentation.summary = QStringLiteral(
                               "Browse traffic has settled. Your %1-day feature brought about %2 extra "
                               "impressions%3.")
                               .arg(QString::number(days), extra, summaryDownloads);
    card.presentation = std::move(presentation);
    card.createdAt = input.now;
    return card;
}

}  // namespace orv
