/*
 * Finds small territories that convert far better than the rest and turns the recent ones into
 * cards. For each territory, opportunities() slides a 28-day window over the series, splits it
 * into two fortnights and compares the territory with everyone else in each. A strong window opens
 * or refreshes an opportunity, and a long enough streak of ordinary ones closes it. detect() then
 * drops those first seen too long ago, builds a card from each of the others with insight() and
 * sorts the cards.
 */
#include "Services/Insights/TerritoryConversionDetector.h"

#include <algorithm>
#include <cmath>

#include "Catalog/Territories.h"
#include "Services/Insights/DetectorText.h"

namespace orv {

namespace {

using Totals = TerritoryConversionData::Totals;
using Half = TerritoryConversionDetector::Half;
using Series = TerritoryConversionData::Series;

// Gets everyone else by subtracting the territory from the total, field by field; a field added to
// Totals needs its own line here, or rest would still include the territory. Days with downloads
// cannot be subtracted, since both sides may have downloads on the same day, so that count is set
// to 0.
Half halfOf(const Totals& territory, const Totals& all) {
    Half half;
    half.territory = territory;
    half.rest = all;
    half.rest.impressions -= territory.impressions;
    half.rest.firstTime -= territory.firstTime;
    half.rest.downloads -= territory.downloads;
    half.rest.fulfilled -= territory.fulfilled;
    half.rest.placed -= territory.placed;
    half.rest.canceled -= territory.canceled;
    half.rest.downloadDays = 0;
    return half;
}

// Adds the counts, so shares and rates of the result are weighted by volume. Shares of 500 in
// 10,000 and 500 in 20,000 join to 1,000 in 30,000, or 3.3%, not the 3.75% average.
Half joined(const Half& a, const Half& b) {
    Half sum = a;
    sum.territory += b.territory;
    sum.rest += b.rest;
    return sum;
}

// rest excludes the territory, so the two are added to get the whole. Callers check hasVolume()
// first, which keeps the sum above zero.
double shareOf(const Half& half) {
    return half.territory.impressions / (half.territory.impressions + half.rest.impressions);
}

// The gate that makes the rates usable: isStrong() and isOrdinary() rely on it having passed.
// Download days are required of the territory only, because halfOf() sets them to 0 for the rest.
bool hasVolume(const Half& h) {
    const Totals& t = h.territory;
    const Totals& r = h.rest;
    return t.impressions >= 500 && t.downloads >= 25 && t.firstTime >= 10 && t.downloadDays >= 7 &&
           r.impressions >= 1000 && r.downloads >= 25 && t.conversions() >= 0 && r.conversions() >= 0 &&
           std::isfinite(t.rate()) && std::isfinite(r.rate());
}

// Both a three-point lead and double the rate are needed. Against 2% elsewhere the lead decides,
// at 5%; against 4% the doubling does, at 8%.
bool isStrong(const Half& h) {
    const double t = h.territory.rate();
    const double r = h.rest.rate();
    return t - r >= 0.03 && t >= 2 * r && shareOf(h) <= 0.05;
}

// Deliberately not the opposite of isStrong(): against 4% elsewhere, strong starts at 8% and
// ordinary ends at 5%, so a rate of 6% is neither. Too little volume is not ordinary either, so a
// territory that falls silent does not close its opportunity.
bool isOrdinary(const Half& h) {
    return hasVolume(h) && (h.territory.rate() <= 1.25 * h.rest.rate() || shareOf(h) >= 0.10);
}

}  // namespace

std::vector<TerritoryConversionDetector::Opportunity> TerritoryConversionDetector::opportunities(
    const InsightReviewInput& input) {
    const auto readings = TerritoryConversionData::readings(input);
    std::vector<Opportunity> found;
    if (readings->empty()) return found;
    const Series totals = TerritoryConversionData::series(*readings, QString());
    if (totals.size < 28) return found;
    // An index has a window when its day has a reading and each half at least 12.
    std::vector<char> windows(static_cast<size_t>(totals.size), 0);
    // Worked out once from the totals and shared by all territories. The first window ends at
    // index 27, with halves 0 to 13 and 14 to 27.
    for (int p = 27; p < totals.size; ++p)
        windows[p] =
            totals.hasReading(p) && totals.reported(p - 27, p - 14) >= 12 && totals.reported(p - 13, p) >= 12;

    TerritoryConversionData::SeriesWalk walk(*readings);
    for (const QString& code : TerritoryConversionData::territoryCodes(*readings)) {
        const Series line = walk.series(code);
        std::optional<Opportunity> open;
        int ordinary = 0;
        // windows is indexed by this series' positions, so each territory's series must cover the
        // same days as totals.
        for (int p = 27; p < line.size; ++p) {
            // A day without a window restarts the ordinary count but leaves an open opportunity
            // open.
            if (!windows[p]) {
                ordinary = 0;
                continue;
            }
            const Half before = halfOf(line.country(p - 27, p - 14), line.all(p - 27, p - 14));
            const Half after = halfOf(line.country(p - 13, p), line.all(p - 13, p));
            const Half whole = joined(before, after);
            // The joined window is tested as well, because two strong halves do not ensure a
            // strong whole when the territory and the rest have their impressions spread
            // differently between them.
            const bool qualifies = hasVolume(before) && isStrong(before) && hasVolume(after) &&
                                   isStrong(after) && hasVolume(whole) && isStrong(whole);
            if (qualifies) {
                // The code, day and start of the span are fixed at the first strong window, and
                // the rest is overwritten by each later one. Opening at index 27 and last
                // qualifying at 40 gives a span of 0 to 40, but a start and end of 13 to 40.
                if (!open) {
                    open = Opportunity{
                        code, line.dayAt(p), {line.dayAt(p - 27), line.dayAt(p)}, {}, {}, 0, {}, {}};
                }
                open->span.end = line.dayAt(p);
                open->start = line.dayAt(p - 27);
                open->end = line.dayAt(p);
                open->reportedDays = line.reported(p - 27, p);
                open->before = before;
                open->after = after;
                ordinary = 0;
                continue;
            }
            if (!open) continue;
            // Only consecutive ordinary windows count: one that is neither strong nor ordinary
            // starts the 28 over.
            if (isOrdinary(before) && isOrdinary(after)) {
                if (++ordinary == 28) {
                    found.push_back(*open);
                    open.reset();
                    ordinary = 0;
                }
            } else {
                ordinary = 0;
            }
        }
        if (open) found.push_back(*open);
    }
    std::stable_sort(found.begin(), found.end(), [](const Opportunity& a, const Opportunity& b) {
        return a.day != b.day ? a.day < b.day : a.code < b.code;
    });
    return found;
}

QList<Insight> TerritoryConversionDetector::detect(const InsightReviewInput& input) const {
    const QString cutoff = offsetDay(input.today, -60);
    QList<Insight> found;
    // Judged by the first detection, so a long-running opportunity stops being told after 60 days
    // even while its figures are still refreshed.
    for (const Opportunity& opportunity : opportunities(input))
        if (opportunity.day >= cutoff) found.append(insight(opportunity, input.now));
    std::stable_sort(found.begin(), found.end(),
                     [](const Insight& a, const Insight& b) { return a.sortsBefore(b); });
    return found;
}

Insight TerritoryConversionDetector::insight(const Opportunity& opportunity, const QDateTime& now) {
    const QString name = territoryNameWithArticle(opportunity.code);
    // The title opens with the name, whose article may be in lower case.
    const QString capitalized = name.left(1).toUpper() + name.mid(1);
    // The card's figures cover the latest qualifying four weeks, the same days as range, not the
    // whole span.
    const Half all = joined(opportunity.before, opportunity.after);
    const Totals& t = all.territory;
    const Totals& r = all.rest;
    const QString range = dayRangeWithYear(opportunity.start, opportunity.end);
    Insight card;
    card.rawKind = Insight::Kind(Insight::Kind::territoryConvertsAboveAverage).rawValue();
    card.severity = Insight::Severity::opportunity;
    card.day = opportunity.day;
    card.subject = opportunity.code;
    card.title = QStringLiteral("%1 converts strongly on a small audience").arg(capitalized);
    card.detail = QStringLiteral(
                      "From %1, %2% of people in %3 who saw your app downloaded it, compared with %4% "
                      "everywhere else. But %3 "
                      "brought in only %5 impressions (%6% of yours), which led to %7 downloads. A small "
                      "test there could show "
                      "whether this continues with a larger audience. This rate is estimated from "
                      "Apple\u2019s country data, "
                      "so it may be slightly lower than what App Store Connect shows.")
                      .arg(range, TerritoryConversionData::rateText(t.rate()), name,
                           TerritoryConversionData::rateText(r.rate()), wholeNumberText(t.impressions),
                           TerritoryConversionData::rateText(shareOf(all)), wholeNumberText(t.downloads));
    InsightPresentation presentation;
    presentation.summary =
        QStringLiteral(
            "Few people see your app in %1, but many of them download it. A small marketing or "
            "localization test there could be worth trying.")
            .arg(name);
    InsightChart chart;
    chart.style = InsightChart::Style::comparison;
    chart.title = QStringLiteral("Estimated conversion rate");
    chart.unit = InsightChart::Unit::percent;
    chart.caption = range + QStringLiteral(". May be lower than App Store Connect shows.");
    chart.points = {{QStringLiteral("Other countries"), r.rate(), std::nullopt},
                    {BreakdownDimension(BreakdownDimension::territory).displayValue(opportunity.code),
                     t.rate(), std::nullopt}};
    presentation.chart = std::move(chart);
    card.presentation = std::move(presentation);
    card.createdAt = now;
    // The full run since the first strong window, which can be longer than the range in the text.
    card.territoryOpportunityRun = opportunity.span;
    return card;
}

}  // namespace orv
