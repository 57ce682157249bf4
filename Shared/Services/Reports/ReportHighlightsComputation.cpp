/*
 * Turns one report input into the highlight items, with a value, a prior value and a trend for
 * each. The period and the one before it are condensed into period bodies and aggregates, from
 * which the helpers read figures that stay empty when unknown. Which items appear depends on what
 * the daily metrics hold up to the period's end. A second pass cuts the period into buckets and
 * adds one trend point per bucket to every item. The helpers rely on the daily map being ordered
 * by day and on day strings that sort in date order.
 */
#include "Services/Reports/ReportHighlightsComputation.h"

#include <QSet>
#include <cmath>
#include <map>
#include <optional>

#include "Catalog/MetricDescriptor.h"
#include "Services/Aggregation/MetricsAggregator.h"
#include "Services/Aggregation/PeriodBody.h"
#include "platform/DayMath.h"

namespace orv {

namespace {

using Metric = ReportHighlights::Metric;

// downloadsTotal reads these two by index, so the list must keep at least two entries.
const QStringList kDownloadKeys = {QStringLiteral("firstTimeDownloads"), QStringLiteral("redownloads")};
const QStringList kPageKeys = {QStringLiteral("firstTimeDownloads"), QStringLiteral("redownloads"),
                               QStringLiteral("pageViews")};
const QString kSubscriptions = QStringLiteral("activeSubscriptions");

// One point of the rating count curve; estimated marks a value interpolated between two recorded
// counts.
struct RatingReading {
    double value = 0;
    bool estimated = false;
};

// The reported flag is checked first, so a column nobody reported gives no value instead of a
// total of zero.
std::optional<double> total(const QString& key, const PeriodBody& body) {
    if (!body.reported.value(key)) return std::nullopt;
    return body.totals.value(key);
}

// One reported download column is enough: with first-time downloads known and redownloads not, the
// combined total is still returned. The result is empty when neither was reported.
std::optional<double> downloadsTotal(const PeriodBody& body) {
    if (!body.reported.value(kDownloadKeys[0]) && !body.reported.value(kDownloadKeys[1])) return std::nullopt;
    return body.totals.value(QStringLiteral("totalDownloads"));
}

// Needs both sides of the ratio, at least one download column and the page views; otherwise the
// rate is unknown.
std::optional<double> pageConversion(const PeriodBody& body) {
    if (!downloadsTotal(body) || !body.reported.value(QStringLiteral("pageViews"))) return std::nullopt;
    return body.rates.value(QStringLiteral("pageConversionRate"));
}

// Growth over the period, not the count itself: a count of 1,240 against a baseline of 1,200 gives
// 40. Without either number the gain is unknown.
std::optional<double> highlightRatingGain(const MetricsAggregator::Aggregate& aggregate) {
    if (!aggregate.metrics.ratingCount || !aggregate.metrics.ratingCountBaseline) return std::nullopt;
    return *aggregate.metrics.ratingCount - *aggregate.metrics.ratingCountBaseline;
}

// Last reading in the range minus the last reading before it. With 100 on the 1st, 120 on the 10th
// and a range from the 5th to the 11th, the change is 20. readingDays must be ascending, because
// the loop keeps the latest day it saw as the baseline.
std::optional<double> netSubscriptionChange(const QString& from, const QString& through,
                                            const QStringList& readingDays, const DailyMetricsByDay& daily) {
    QStringList inRange;
    std::optional<QString> before;
    for (const QString& day : readingDays) {
        if (day < from)
            before = day;
        else if (day <= through)
            inRange.append(day);
    }
    // Without a reading inside the range the change is unknown, even if an earlier reading exists.
    if (inRange.isEmpty()) return std::nullopt;
    QString baseline;
    // With no earlier reading the first one in the range becomes the baseline. A single reading
    // would then be compared with itself and show a false zero, so it gives no value.
    if (before)
        baseline = *before;
    else if (inRange.size() == 1)
        return std::nullopt;
    else
        baseline = inRange.first();
    const auto end = daily.find(inRange.last());
    const auto start = daily.find(baseline);
    if (end == daily.end() || start == daily.end()) return std::nullopt;
    const std::optional<double> a = start->second.optionalValue(kSubscriptions);
    const std::optional<double> b = end->second.optionalValue(kSubscriptions);
    if (!a || !b) return std::nullopt;
    return *b - *a;
}

// Recorded counts from the day before the period on, and straight-line estimates between two
// recorded counts; keyed by day number.
std::map<qint64, RatingReading> ratingReadings(const DailyMetricsByDay& daily, const QString& start,
                                               const QString& end) {
    // Also collects counts from long before the period, since a gap that reaches into the period
    // may start at one of them.
    QList<std::pair<qint64, double>> recorded;
    for (const auto& [day, metrics] : daily) {
        if (day > end) break;
        const std::optional<double> count = metrics.ratingCount;
        if (count && std::isfinite(*count)) recorded.append({DayMath::dayNumber(day), *count});
    }
    const qint64 dayBefore = DayMath::dayNumber(start) - 1;
    std::map<qint64, RatingReading> readings;
    for (const auto& [number, count] : recorded)
        if (number >= dayBefore) readings[number] = {count, false};
    // Fills the days strictly between two neighbouring counts. With 100 on day 10 and 130 on day
    // 13, day 11 becomes 110 and day 12 becomes 120. Adjacent days leave nothing to fill, and
    // pairs that end by the day before the period are skipped. Nothing is extended past the last
    // recorded count, so later days have no reading.
    for (qsizetype i = 0; i + 1 < recorded.size(); ++i) {
        const auto [p, pCount] = recorded[i];
        const auto [n, nCount] = recorded[i + 1];
        const qint64 gap = n - p;
        if (gap < 2 || n <= dayBefore) continue;
        for (qint64 d = std::max(p + 1, dayBefore); d < n; ++d)
            readings[d] = {pCount + double(d - p) / double(gap) * (nCount - pCount), true};
    }
    return readings;
}

// Whether some day on or before `end` has a value in one of the columns.
bool hasColumn(const DailyMetricsByDay& daily, const QString& end, const QStringList& keys) {
    for (const auto& [day, metrics] : daily) {
        if (day > end) break;
        for (const QString& key : keys)
            if (metrics.optionalValue(key)) return true;
    }
    return false;
}

// Copies the days from first to last, both included. The start must not lie after the end, or the
// two iterators would not form a valid range.
DailyMetricsByDay slice(const DailyMetricsByDay& daily, const QString& from, const QString& through) {
    return DailyMetricsByDay(daily.lower_bound(from), daily.upper_bound(through));
}

}  // namespace

// True when some day of the range lacks a record or report data, or still waits for a report that
// feeds one of the keys. Keys that are unknown or come from another kind of source add no report
// name, so for them pending reports don't matter. An empty range counts as complete, even when
// there are no metrics.
bool ReportHighlightsComputation::isPartial(const QString& from, const QString& through,
                                            const QStringList& keys, const DailyMetricsByDay& daily) {
    QSet<QString> reports;
    for (const QString& key : keys) {
        const auto descriptor = MetricDescriptor::byKey().constFind(key);
        if (descriptor == MetricDescriptor::byKey().constEnd() ||
            descriptor->source.kind() != MetricSource::Kind::ascReport)
            continue;
        if (const std::optional<QString> name = descriptor->sourceReportName()) reports.insert(*name);
    }
    const QStringList days = DayMath::days(from, through);
    if (days.isEmpty()) return false;
    if (daily.empty()) return true;
    for (const QString& day : days) {
        const auto it = daily.find(day);
        if (it == daily.end() || !it->second.hasReportData) return true;
        if (reports.isEmpty() || !it->second.pendingReports) continue;
        for (const QString& pending : *it->second.pendingReports)
            if (reports.contains(pending)) return true;
    }
    return false;
}

// One bucket per day, or for an annual period one per week from Monday to Sunday, cut off at the
// period's edges. The buckets are ascending, without gaps or overlaps; a reversed period gives
// none.
QList<std::pair<QString, QString>> ReportHighlightsComputation::trendBuckets(const ReportPeriod& period) {
    QList<std::pair<QString, QString>> buckets;
    if (period.start > period.end) return buckets;
    if (period.cadence != ReportCadence::annual) {
        for (const QString& day : DayMath::days(period.start, period.end)) buckets.append({day, day});
        return buckets;
    }
    const qint64 last = DayMath::dayNumber(period.end);
    for (qint64 first = DayMath::dayNumber(period.start); first <= last;) {
        // Steps back to the Monday of the week, with day 4 of this numbering being a Monday. Day 6
        // has offset 2, giving Monday 4 and end 10, so the next bucket starts at 11. The second
        // modulo keeps the offset between 0 and 6 for negative day numbers too.
        const qint64 monday = first - (((first + 3) % 7) + 7) % 7;
        const qint64 end = std::min(monday + 6, last);
        buckets.append({DayMath::dayString(first), DayMath::dayString(end)});
        first = end + 1;
    }
    return buckets;
}

// The items are appended in display order: downloads, page conversion, ratings, sales,
// subscriptions, then sessions as a filler. Their trends can be filled only after the list is
// final.
ReportHighlights ReportHighlightsComputation::compute(const ReportDigestInput& input) {
    const DailyMetricsByDay& daily = input.daily;
    const QString& start = input.period.start;
    const QString& end = input.period.end;
    const PeriodBody body = PeriodBody::make(daily, start, end);
    const ReportPeriod prior = ReportPeriod::endingBefore(input.period.cadence, start);
    const PeriodBody priorBody = PeriodBody::make(daily, prior.start, prior.end);
    const auto aggregate = MetricsAggregator::aggregate(daily, start, end);
    const auto priorAggregate = MetricsAggregator::aggregate(daily, prior.start, prior.end);

    // Value and prior get separate partial flags, so a complete period can be set against an
    // incomplete prior one.
    const auto partialItem = [&](Metric metric, std::optional<double> value, std::optional<double> priorValue,
                                 const QStringList& keys) {
        ReportHighlights::Item item;
        item.metric = metric;
        item.value = value;
        item.prior = priorValue;
        item.partial = isPartial(start, end, keys, daily);
        item.priorPartial = isPartial(prior.start, prior.end, keys, daily);
        return item;
    };

    QList<ReportHighlights::Item> items;
    const bool anyDay = hasColumn(daily, end, kDownloadKeys);
    const bool anyRating = hasColumn(daily, end, {QStringLiteral("ratingCount")});
    // Without a single download or rating count up to the period's end, the three basic items are
    // still listed, with unknown values, rather than leaving the block empty.
    const bool keepAll = !anyDay && !anyRating;
    if (anyDay || keepAll) {
        items.append(
            partialItem(Metric::downloads, downloadsTotal(body), downloadsTotal(priorBody), kDownloadKeys));
        items.append(partialItem(Metric::pageCR, pageConversion(body), pageConversion(priorBody), kPageKeys));
    }
    if (anyRating || keepAll) {
        ReportHighlights::Item ratings;
        ratings.metric = Metric::ratings;
        ratings.value = highlightRatingGain(aggregate);
        ratings.prior = highlightRatingGain(priorAggregate);
        items.append(ratings);
    }

    // Both searches run over the whole history up to the period's end, so earlier sales keep the
    // sales item in a period without any. Refunds alone are enough too. The map's order makes
    // readingDays ascending, as netSubscriptionChange needs.
    bool hasSales = false;
    QStringList readingDays;
    for (const auto& [day, metrics] : daily) {
        if (day > end) break;
        hasSales = hasSales || (metrics.hasReportData && (metrics.sales != 0 || metrics.refundedSales != 0));
        if (metrics.optionalValue(kSubscriptions)) readingDays.append(day);
    }
    if (hasSales) {
        const QString key = QStringLiteral("sales");
        items.append(partialItem(Metric::sales, total(key, body), total(key, priorBody), {key}));
    }
    if (!readingDays.isEmpty()) {
        ReportHighlights::Item subscriptions;
        subscriptions.metric = Metric::subscriptions;
        subscriptions.value = netSubscriptionChange(start, end, readingDays, daily);
        subscriptions.prior = netSubscriptionChange(prior.start, prior.end, readingDays, daily);
        // The current count is given only if the latest reading falls inside the period; an older
        // one would pass for a present figure.
        if (readingDays.last() >= start)
            subscriptions.subscriptionCount = daily.at(readingDays.last()).optionalValue(kSubscriptions);
        items.append(subscriptions);
    }
    const QString sessionsKey = QStringLiteral("appStoreSessions");
    const std::optional<double> sessions = total(sessionsKey, body);
    const std::optional<double> priorSessions = total(sessionsKey, priorBody);
    // Sessions fill a free place, so the list never exceeds five items.
    if (items.size() <= 4 && (sessions || priorSessions))
        items.append(partialItem(Metric::appStoreSessions, sessions, priorSessions, {sessionsKey}));

    const bool annual = input.period.cadence == ReportCadence::annual;
    const QList<std::pair<QString, QString>> buckets = trendBuckets(input.period);
    const std::map<qint64, RatingReading> readings = ratingReadings(daily, start, end);
    // The trend must exist before the loop below appends through it. Without buckets it stays
    // unset.
    if (!buckets.isEmpty())
        for (ReportHighlights::Item& item : items) item.trend.emplace();
    for (const auto& [first, last] : buckets) {
        const PeriodBody bucket = PeriodBody::make(slice(daily, first, last), first, last);
        const auto lastRecord = daily.find(last);
        for (ReportHighlights::Item& item : items) {
            ReportHighlights::TrendPoint point;
            point.day = first;
            if (annual) point.endDay = last;
            switch (Metric::Value(item.metric)) {
                case Metric::downloads:
                    // An incomplete bucket keeps an empty value, which shows as unknown rather
                    // than as a dip in the curve.
                    if (!isPartial(first, last, kDownloadKeys, daily)) point.value = downloadsTotal(bucket);
                    break;
                case Metric::pageCR:
                    if (!isPartial(first, last, kPageKeys, daily)) point.value = pageConversion(bucket);
                    break;
                case Metric::ratings:
                    // Takes the running count on the bucket's last day, recorded or estimated,
                    // unlike the item's value, which is the gain.
                    if (const auto it = readings.find(DayMath::dayNumber(last)); it != readings.end()) {
                        point.value = it->second.value;
                        if (it->second.estimated) point.estimated = true;
                    }
                    break;
                case Metric::sales:
                    if (!isPartial(first, last, {QStringLiteral("sales")}, daily))
                        point.value = total(QStringLiteral("sales"), bucket);
                    break;
                case Metric::subscriptions:
                    // A level is read on the bucket's last day, not summed. If that day has no
                    // reading the point stays empty, even when earlier days of the week have one.
                    if (lastRecord != daily.end())
                        point.value = lastRecord->second.optionalValue(kSubscriptions);
                    break;
                case Metric::appStoreSessions:
                    if (!isPartial(first, last, {sessionsKey}, daily))
                        point.value = total(sessionsKey, bucket);
                    break;
            }
            // Appended even when empty, so the trends of all items have the same length and line
            // up by index.
            item.trend->append(point);
        }
    }
    // Tells the reader of the result that these two trends hold running counts while the item's
    // value holds a change.
    for (ReportHighlights::Item& item : items) {
        if (item.metric == Metric::ratings) item.trendIsRatingCount = true;
        if (item.metric == Metric::subscriptions) item.trendIsSubscriptionCount = true;
    }

    ReportHighlights highlights;
    highlights.version = 1;
    highlights.currency = input.currency;
    highlights.priorLabel = prior.label();
    highlights.cadence = input.period.cadence;
    highlights.trendInterval =
        annual ? ReportHighlights::TrendInterval::weekly : ReportHighlights::TrendInterval::daily;
    highlights.items = items;
    return highlights;
}

}  // namespace orv
