/*
 * Finds territories whose conversion rate fell and turns recent falls into cards. declineAt()
 * judges one position in a territory's day series, episodes() slides it along each series while
 * tracking whether an episode is open, and detect() filters the result by age and hands each
 * episode to insight() for its texts and chart. The readings are loaded once in detect() and
 * passed down, because the three-week chart needs them again after the search. Positions are
 * calendar days counted from the first reading, so days without a reading still take up an index.
 */
#include "Services/Insights/TerritoryConversionDeclineDetector.h"

#include <algorithm>
#include <cmath>

#include "Catalog/Territories.h"
#include "Services/Insights/DetectorText.h"

namespace orv {

namespace {

using Series = TerritoryConversionData::Series;
using Period = TerritoryConversionDeclineDetector::Period;
using Totals = TerritoryConversionData::Totals;

// A period's figures; its days' texts only for the periods an episode keeps (dated()), since the test
// runs at every position of every territory.
Period periodOf(const Series& line, int from, int through) {
    return {QString(), QString(), line.reported(from, through), line.country(from, through),
            line.all(from, through)};
}

// The span must be the one given to periodOf(), because a Period does not remember its indexes.
Period dated(Period period, const Series& line, int from, int through) {
    period.start = line.dayAt(from);
    period.end = line.dayAt(through);
    return period;
}

// Divides without a check: callers first make sure that all.impressions is above zero.
double shareOf(const Period& period) {
    return period.country.impressions / period.all.impressions;
}

// The decline test at position c (all tests in order; the first failure ends it).
std::optional<TerritoryConversionDeclineDetector::Episode> declineAt(const Series& line, const QString& code,
                                                                     int c) {
    // The 42 days ending at c split into 28 for before (c - 41 to c - 14) and 14 for after (c - 13
    // to c), so c must be at least 41.
    const Period before = periodOf(line, c - 41, c - 14);
    const Totals& b = before.country;
    if (before.days < 24 || b.impressions < 2800 || b.downloads < 100 || b.downloadDays < 21)
        return std::nullopt;
    // Written as negated comparisons so that a NaN fails the test too; a plain "< 0.05" would let
    // it through.
    if (!(before.all.impressions > 0) || !(shareOf(before) >= 0.05)) return std::nullopt;
    if (!(b.conversions() > 0) || !std::isfinite(b.rate())) return std::nullopt;
    const double B = b.rate();

    // The lower rate of the two earlier fortnights becomes the bar, so one unusually good
    // fortnight cannot make an ordinary week look like a fall.
    double baseline = 0;
    bool first = true;
    for (const int from : {c - 41, c - 27}) {
        const Period half = periodOf(line, from, from + 13);
        if (half.days < 12 || half.country.impressions < 1400) return std::nullopt;
        if (!(half.country.conversions() > 0) || !std::isfinite(half.country.rate())) return std::nullopt;
        baseline = first ? half.country.rate() : std::min(baseline, half.country.rate());
        first = false;
    }
    for (const int from : {c - 13, c - 6}) {
        const Period week = periodOf(line, from, from + 6);
        if (week.days < 6 || week.country.impressions < 700) return std::nullopt;
        if (!(week.all.impressions > 0) || !(shareOf(week) >= 0.05)) return std::nullopt;
        const double rate = week.country.rate();
        if (!(week.country.conversions() >= 0) || !std::isfinite(rate)) return std::nullopt;
        // Each week must be at least 35% below the baseline and also at least one percentage point
        // below it. From a baseline of 5% the first rule decides, at 3.25%; from 2% the second
        // does, at 1%, where 35% alone would accept 1.3%.
        if (!(rate <= 0.65 * baseline) || !(baseline - rate >= 0.01)) return std::nullopt;
    }
    const Period after = periodOf(line, c - 13, c);
    // Downloads lost are measured against the whole four weeks' rate B, not the lower baseline.
    // Falling from 5% to 3% over 1,750 impressions gives 0.02 * 1750 = 35, just enough.
    if (!((B - after.country.rate()) * after.country.impressions >= 35)) return std::nullopt;
    // The span is the two weeks of the after period and stays as set here; later days of an open
    // episode do not extend it.
    return TerritoryConversionDeclineDetector::Episode{code,
                                                       line.dayAt(c),
                                                       {line.dayAt(c - 13), line.dayAt(c)},
                                                       dated(before, line, c - 41, c - 14),
                                                       dated(after, line, c - 13, c)};
}

}  // namespace

std::vector<TerritoryConversionDeclineDetector::Episode> TerritoryConversionDeclineDetector::episodes(
    const InsightReviewInput& input, const TerritoryConversionData::Readings* given) {
    // Owns the readings loaded here for the rest of the call, since given is only a raw pointer
    // into them.
    std::shared_ptr<const TerritoryConversionData::Readings> held;
    if (!given) {
        held = TerritoryConversionData::readings(input);
        given = held.get();
    }
    const TerritoryConversionData::Readings& readings = *given;
    std::vector<Episode> found;
    if (readings.empty()) return found;
    // Calendar days from first to last reading, both included, so gaps count. The empty check
    // above must come first, as rbegin() and begin() are dereferenced here.
    const int size = static_cast<int>(DayMath::dayNumber(readings.rbegin()->first) -
                                      DayMath::dayNumber(readings.begin()->first) + 1);
    // The first testable position is 41, which takes 42 days.
    if (size <= 41) return found;
    TerritoryConversionData::SeriesWalk walk(readings);
    for (const QString& code : TerritoryConversionData::territoryCodes(readings)) {
        const Series line = walk.series(code);
        std::optional<Episode> open;
        int normal = 0;
        for (int c = 41; c < line.size; ++c) {
            // With no episode open, each day that has a reading is tried as the end of a window.
            // The day that opens an episode is not itself checked for recovery; counting starts on
            // the next one.
            if (!open) {
                if (line.hasReading(c)) open = declineAt(line, code, c);
                normal = 0;
                continue;
            }
            const Totals day = line.country(c, c);
            // Recovery is judged on single days against the episode's own before rate: after 6%, a
            // day needs 5.1% or more. A day with no reading or under 100 impressions is not
            // normal, so it breaks the streak rather than being skipped.
            const bool isNormal = line.hasReading(c) && day.impressions >= 100 && day.conversions() >= 0 &&
                                  std::isfinite(day.rate()) &&
                                  day.rate() >= 0.85 * open->before.country.rate();
            if (!isNormal) {
                normal = 0;
                continue;
            }
            // The fourteenth normal day in a row closes the episode, and the next position may
            // open a new one.
            if (++normal == 14) {
                found.push_back(*open);
                open.reset();
            }
        }
        // An episode still open when the data ends is reported as well.
        if (open) found.push_back(*open);
    }
    // Episodes were gathered territory by territory, so they need sorting into day order; code
    // settles equal days.
    std::stable_sort(found.begin(), found.end(), [](const Episode& a, const Episode& b) {
        return a.day != b.day ? a.day < b.day : a.code < b.code;
    });
    return found;
}

QList<Insight> TerritoryConversionDeclineDetector::detect(const InsightReviewInput& input) const {
    const auto readings = TerritoryConversionData::readings(input);
    // The age limit is applied after the search, not by trimming the input. An old episode that is
    // still open therefore keeps blocking a new one for its territory, though it gets no card
    // itself. An episode dated exactly 60 days back is kept.
    const QString cutoff = offsetDay(input.today, -60);
    QList<Insight> found;
    for (const Episode& episode : episodes(input, readings.get())) {
        if (episode.day < cutoff) continue;
        Insight card = insight(episode, input);
        if (takesThreeWeeks(card)) {
            QList<InsightChart::Point> points;
            // The chart starts one week before the after period, so it shows the last earlier week
            // and then the two low ones. If after starts on the 15th, the weeks start on the 8th,
            // 15th and 22nd.
            const QString first = offsetDay(episode.after.start, -7);
            for (int k = 0; k < 3; ++k) {
                const QString start = offsetDay(first, 7 * k);
                Totals week;
                bool complete = true;
                for (int d = 0; d < 7 && complete; ++d) {
                    const auto reading = readings->find(offsetDay(start, d));
                    // A day without a reading makes the week incomplete, whereas a reading that
                    // lacks this territory simply adds nothing to it.
                    if (reading == readings->end()) {
                        complete = false;
                        break;
                    }
                    if (const auto it = reading->second.territories.find(episode.code);
                        it != reading->second.territories.end())
                        week += it->second;
                }
                // Stops at the first unusable week instead of skipping it, so the points are
                // always consecutive weeks from the first; there may be fewer than three.
                if (!complete || !(week.impressions > 0) || !std::isfinite(week.rate()) || week.rate() < 0)
                    break;
                points.append({shortDayLabel(start), week.rate(), start});
            }
            attachThreeWeeks(card, std::move(points));
        }
        found.append(std::move(card));
    }
    return found;
}

Insight TerritoryConversionDeclineDetector::insight(const Episode& episode, const InsightReviewInput& input) {
    const QString name = territoryNameWithArticle(episode.code);
    // Averages over days with a reading, not calendar days: 2,600 impressions in 26 reported days
    // of a 28-day period is 100 a day. The floor of 1 avoids dividing by zero.
    const auto perDay = [](double amount, int days) {
        return wholeNumberText(amount / (days < 2 ? 1 : days));
    };
    const Period& before = episode.before;
    const Period& after = episode.after;
    const double share = after.all.impressions > 0 ? after.country.impressions / after.all.impressions : 0;
    Insight card;
    card.rawKind = Insight::Kind(Insight::Kind::territoryConversionDropped).rawValue();
    card.severity = Insight::Severity::problem;
    card.day = episode.day;
    card.subject = episode.code;
    card.title = QStringLiteral("Conversion rate dropped in %1").arg(name);
    // The values go in through one arg() call, which fills both uses of %3 from the single name.
    card.detail =
        QStringLiteral(
            "From %1, %2% of people in %3 who saw your app downloaded it, down from %4% in the four weeks "
            "before. "
            "Per day, impressions went from about %5 to %6 and downloads from %7 to %8. About %9% of your "
            "impressions came from %3. This rate is estimated from Apple\u2019s country data, so it may be "
            "slightly "
            "lower than what App Store Connect shows.")
            .arg(dayRangeWithYear(after.start, after.end),
                 TerritoryConversionData::rateText(after.country.rate()), name,
                 TerritoryConversionData::rateText(before.country.rate()),
                 perDay(before.country.impressions, before.days),
                 perDay(after.country.impressions, after.days), perDay(before.country.downloads, before.days),
                 perDay(after.country.downloads, after.days), TerritoryConversionData::rateText(share));
    InsightPresentation presentation;
    presentation.summary =
        QStringLiteral(
            "Fewer people in %1 who saw your app downloaded it. Check your listing and price "
            "there, and where that traffic comes from.")
            .arg(name);
    InsightChart chart;
    chart.style = InsightChart::Style::comparison;
    chart.title = QStringLiteral("Estimated conversion rate");
    chart.unit = InsightChart::Unit::percent;
    chart.caption = QStringLiteral("May be lower than App Store Connect shows.");
    chart.points = {
        {InsightPresentation::rangeLabel(before.start, before.end), before.country.rate(), std::nullopt},
        {InsightPresentation::rangeLabel(after.start, after.end), after.country.rate(), std::nullopt}};
    presentation.chart = std::move(chart);
    card.presentation = std::move(presentation);
    card.createdAt = input.now;
    card.territoryDeclineRun = episode.span;
    return card;
}

}  // namespace orv
