/*
 * Finds recent spikes in impressions that come from web referrers and turns each into an
 * opportunity card. Impressions by source are narrowed to one daily series, the shared spike scan
 * splits that into runs with a baseline and a peak, and each recent run gets a card with a
 * comparison chart, to which a trend is then attached.
 */
#include "Services/Insights/PressCoverageDetector.h"

#include "Services/Insights/DetectorText.h"
#include "Services/Insights/MetricReportNames.h"

namespace orv {

const SourceTrafficSpike::Thresholds PressCoverageDetector::thresholds{28, 14, 5.0, 2.0,
                                                                       25, 5,  25,  std::nullopt};

QList<BreakdownNeed> PressCoverageDetector::breakdownNeeds() const {
    return impressionsBySourceNeeds();
}

QList<Insight> PressCoverageDetector::detect(const InsightReviewInput& input) const {
    const auto perDay = impressionsBySource(input);
    if (perDay->empty()) return {};
    const SourceTrafficSpike::Series web = sourceSeries(*perDay, [](const QString& source) {
        return source.contains(QLatin1String("web referrer"), Qt::CaseInsensitive);
    });
    const QString last = web.rbegin()->first;
    const QString recent = offsetDay(input.today, -30);
    // Runs lie within the series, so if its last day is before the cutoff no run can start late
    // enough.
    if (last < recent) return {};
    QList<Insight> insights;
    for (const auto& run : SourceTrafficSpike::scan(web, {}, web.begin()->first, last, thresholds)) {
        // The start of a run decides, not its end: one that began 31 days ago is skipped even if
        // it is still going.
        if (run.start < recent) continue;
        Insight card = insight(run, input);
        // The trend ends on the run's last day rather than today, and is added to the finished
        // card before that is moved into the list.
        attachTrend(
            card, trendEndingOn(run.end, web, run.baseline, InsightRecordTrend::TrafficSource::webReferrer),
            QStringLiteral(" The chart shows 30 days ending on %1; the highlighted point is the highest "
                           "reading in that window.")
                .arg(mediumDayLabel(run.end)));
        insights.append(std::move(card));
    }
    return insights;
}

Insight PressCoverageDetector::insight(const SourceTrafficSpike::Run& run, const InsightReviewInput& input) {
    // A baseline such as 0.4 a day is put in words, because a whole number would tell the reader
    // little.
    const QString usualText = run.baseline < 1
                                  ? QStringLiteral("almost none")
                                  : QStringLiteral("about %1/day").arg(wholeNumberText(run.baseline));
    const QString peak = wholeNumberText(run.peak);
    const QString startLabel = mediumDayLabel(run.start);
    // A one-day run reads "to 900 on" its date; a longer one names its first day and its peak,
    // since the peak may fall on a later day.
    const QString movement = run.start == run.end
                                 ? QStringLiteral("to %1 on %2").arg(peak, startLabel)
                                 : QStringLiteral("starting %1, peaking at %2/day").arg(startLabel, peak);
    Insight card;
    card.rawKind = Insight::Kind(Insight::Kind::pressCoverage).rawValue();
    card.severity = Insight::Severity::opportunity;
    card.day = run.start;
    card.title = QStringLiteral("Something published about %1 took off").arg(input.appName);
    card.detail = QStringLiteral(
                      "Web-referrer impressions rose from %1 %2. Press coverage, a social post or a shared "
                      "link is the likely cause. Search the web and social posts for \u201c%3\u201d or its "
                      "App Store link around that date.")
                      .arg(usualText, movement, input.appName);
    InsightChart chart;
    chart.style = InsightChart::Style::comparison;
    chart.title = QStringLiteral("Web-referrer impressions per day");
    chart.unit = InsightChart::Unit::count;
    // The bars take the unrounded baseline, so a usual level worded as "almost none" still has its
    // real height.
    chart.points = {{QStringLiteral("Usual"), run.baseline, std::nullopt},
                    {QStringLiteral("Peak"), run.peak, std::nullopt}};
    chart.caption = dayRangeWithYear(run.start, run.end) + QLatin1Char('.');
    InsightPresentation presentation;
    presentation.summary = QStringLiteral(
        "A web link brought more visitors. Look for press or social posts about your app around this date.");
    presentation.chart = std::move(chart);
    card.presentation = std::move(presentation);
    card.createdAt = input.now;
    return card;
}

}  // namespace orv
