/*
 * Finds days on which App Store search impressions fell sharply below their usual level while
 * browse impressions held, and writes a card for each recent fall. Control runs from detect
 * through history, which takes the two series and their drops from the review's shared cache or
 * builds them with makeHistory. The drops method scans the whole span and fixes each drop's start,
 * baseline and new level, and insight turns one drop into text and a two-bar chart. The age limit
 * is applied after the scan, so it decides which drops are told but not where they start.
 */
#include "Services/Insights/SearchRankingDetector.h"

#include <cmath>
#include <memory>

#include "Services/Insights/DetectorText.h"
#include "Services/Insights/MetricReportNames.h"

namespace orv {

const QString SearchRankingDetector::cacheKey = QStringLiteral("SearchRankingDetector.history");

QList<BreakdownNeed> SearchRankingDetector::breakdownNeeds() const {
    return impressionsBySourceNeeds();
}

SearchRankingDetector::History SearchRankingDetector::history(const InsightReviewInput& input) {
    // The cache holds a shared pointer to a const history, so callers share one build. This method
    // returns a copy, which the caller may change without touching the cached one.
    const auto held = input.shared->value<std::shared_ptr<const History>>(
        cacheKey, [&] { return std::make_shared<const History>(makeHistory(input)); });
    return *held;
}

SearchRankingDetector::History SearchRankingDetector::makeHistory(const InsightReviewInput& input) {
    History history;
    const auto perDay = impressionsBySource(input);
    history.search = sourceSeries(*perDay, [](const QString& source) {
        return source.compare(QLatin1String("App Store search"), Qt::CaseInsensitive) == 0;
    });
    history.browse = sourceSeries(*perDay, [](const QString& source) {
        return source.compare(QLatin1String("App Store browse"), Qt::CaseInsensitive) == 0;
    });
    // The first and last keys may only be read from a series that has entries; with no search days
    // the drop list stays empty.
    if (!history.search.empty())
        history.drops = drops(history.search, history.browse, history.search.begin()->first,
                              history.search.rbegin()->first);
    return history;
}

QList<SearchRankingDetector::Drop> SearchRankingDetector::drops(const SourceTrafficSpike::Series& search,
                                                                const SourceTrafficSpike::Series& browse,
                                                                const QString& from, const QString& through) {
    // Worked limits for a usual level of 1000 a day: the first day must be at 650 or less, each of
    // the three days at 800 or less, and the three losses must total 500 or more. At a usual level
    // of 300 the minimum loss of 150 is the stricter test, so the first day must be at 150 or less
    // rather than 195.
    static const int usualDays = 28;
    static const int minimumUsualDays = 14;
    static const double minimumUsual = 300;
    static const double dropShare = 0.65;
    static const double minimumLoss = 150;
    static const double windowShare = 0.8;
    static const double minimumWindowLoss = 500;
    static const double browseShare = 0.35;
    static const double browseSlack = 25;
    static const double recoveredShare = 0.85;

    // The days with both readings, with their values, in order.
    struct Day {
        QString day;
        qint64 number;
        double search;
        double browse;
    };
    std::vector<Day> days;
    // Days are compared as text. A day missing from either series is left out, so three
    // neighbouring entries can span more than three calendar days.
    for (auto it = search.lower_bound(from); it != search.end() && it->first <= through; ++it)
        if (const auto b = browse.find(it->first); b != browse.end())
            days.push_back({it->first, DayMath::dayNumber(it->first), it->second, b->second});
    QList<Drop> found;
    // Looks back over calendar days in the full series, not over the paired days, and gives
    // nothing when fewer than 14 of the 28 have a reading.
    const auto usual = [&](const SourceTrafficSpike::Series& series, qint64 day) -> std::optional<double> {
        std::vector<double> values;
        for (qint64 d = day - usualDays; d < day; ++d)
            if (const auto it = series.find(DayMath::dayString(d)); it != series.end())
                values.push_back(it->second);
        if (std::ssize(values) < minimumUsualDays) return std::nullopt;
        return SourceTrafficSpike::median(std::move(values));
    };
    const qsizetype n = std::ssize(days);
    qsizetype i = 0;
    while (i + 3 <= n) {
        const Day& k = days[i];
        const auto r = usual(search, k.number);
        const auto y = r ? usual(browse, k.number) : std::nullopt;
        bool isDrop =
            r && y && *r >= minimumUsual && k.search <= dropShare * *r && *r - k.search >= minimumLoss;
        if (isDrop) {
            double lost = 0;
            for (qsizetype w = i; w < i + 3; ++w) {
                // All three days are measured against the usual level of the first one, so the
                // fall itself doesn't lower the bar. The negated test also rejects NaN.
                if (!(days[w].search <= windowShare * *r)) isDrop = false;
                lost += std::max(*r - days[w].search, 0.0);
            }
            isDrop = isDrop && lost >= minimumWindowLoss;
        }
        if (isDrop) {
            // Browse may differ by 35% or by 25, whichever is larger: from a usual 200 it may move
            // by 70, from a usual 40 by 25.
            const double b =
                SourceTrafficSpike::median({days[i].browse, days[i + 1].browse, days[i + 2].browse});
            isDrop = std::abs(b - *y) <= std::max(browseShare * *y, browseSlack);
        }
        if (!isDrop) {
            ++i;
            continue;
        }
        // Pulls the start back over earlier days already at or below 85% of the baseline. With a
        // baseline of 1000 and days of 840, 790 and 600, detection falls on the 600 but the drop
        // starts on the 840. Baseline and new level still come from the detection window.
        qsizetype j = i;
        while (j > 0 && days[j - 1].search <= recoveredShare * *r) --j;
        found.append(
            Drop{days[j].day, *r,
                 SourceTrafficSpike::median({days[i].search, days[i + 1].search, days[i + 2].search})});
        qsizetype next = i + 3;
        int above = 0;
        // Two listed days in a row above 85% of the baseline end the drop, and scanning resumes
        // after them. Without such a recovery the scan runs to the end, so one long fall isn't
        // found again.
        while (next < n) {
            above = days[next].search > recoveredShare * *r ? above + 1 : 0;
            ++next;
            if (above == 2) break;
        }
        i = next;
    }
    return found;
}

QList<Insight> SearchRankingDetector::detect(const InsightReviewInput& input) const {
    const History h = history(input);
    if (h.search.empty()) return {};
    const QString last = h.search.rbegin()->first;
    const QString recent = offsetDay(input.today, -30);
    if (last < recent) return {};
    QList<Insight> insights;
    for (const Drop& drop : h.drops) {
        if (drop.start < recent) continue;
        // The trend covers up to 14 days from the start, cut short at the last reported search
        // day.
        const QString chartEnd = std::min(offsetDay(drop.start, 13), last);
        Insight card = insight(drop, input);
        attachTrendEndingOn(card, chartEnd, h.search, drop.baseline,
                            InsightRecordTrend::TrafficSource::search);
        insights.append(std::move(card));
    }
    return insights;
}

Insight SearchRankingDetector::insight(const Drop& drop, const InsightReviewInput& input) {
    // Drops found by the scan have a baseline of at least 300, so this doesn't divide by zero.
    // From 1000 to 600 the share lost is 0.4.
    const QString percent = wholePercentText(1 - drop.newLevel / drop.baseline);
    const QString startLabel = mediumDayLabel(drop.start);
    const QChar dash(0x2013);
    const QString before =
        shortDayLabel(offsetDay(drop.start, -28)) + dash + shortDayLabel(offsetDay(drop.start, -1));
    const QString after = shortDayLabel(drop.start) + dash + shortDayLabel(offsetDay(drop.start, 2));

    Insight card;
    card.rawKind = Insight::Kind(Insight::Kind::searchImpressionsDropped).rawValue();
    card.severity = Insight::Severity::problem;
    card.day = drop.start;
    card.title = QStringLiteral("App Store search visibility dropped");
    card.detail =
        QStringLiteral(
            "Search impressions fell %1% from about %2/day to %3/day starting %4, while browse stayed near "
            "normal. Search includes Apple Search Ads, so check campaign changes first. If ads are steady, "
            "review your keywords, title and subtitle.")
            .arg(percent, wholeNumberText(drop.baseline), wholeNumberText(drop.newLevel), startLabel);
    InsightChart chart;
    chart.style = InsightChart::Style::comparison;
    chart.title = QStringLiteral("Search impressions per day");
    chart.unit = InsightChart::Unit::count;
    chart.points = {{before, drop.baseline, std::nullopt}, {after, drop.newLevel, std::nullopt}};
    chart.caption = QStringLiteral("Change began %1.").arg(startLabel);
    InsightPresentation presentation;
    presentation.summary = QStringLiteral(
        "Fewer people are seeing your app in search, while browse stayed near normal. Check Search Ads "
        "changes, "
        "then your keywords and listing.");
    presentation.chart = std::move(chart);
    card.presentation = std::move(presentation);
    card.createdAt = input.now;
    return card;
}

}  // namespace orv
