/*
 * Computes what a highlight card reads from a map of daily metrics. compute() finds the anchor
 * day, derives the card's range from it, reads the column's value for each day and for the whole
 * range, and then adds the earlier period and the chart bars. All values come through one
 * ValueReader, so the card, its comparison and its bars are aggregated the same way. Days are
 * year-first, zero-padded strings, which lets plain string comparison order them.
 */
#include "app/Models/Dashboard/HighlightCardReading.h"

#include <cmath>

#include "Services/Aggregation/MetricsAggregator.h"
#include "platform/DayMath.h"

namespace orv {

namespace {

using Span = HighlightCard::Span;
using Comparison = HighlightCard::Comparison;

// Caps how many single-day aggregations the backward search for the anchor can make on a long
// history.
constexpr qsizetype kAnchorSearchDays = 120;

// The column's values over ranges of one day map, sharing its rating-count series.
class ValueReader {
public:
    // Keeps references to the column and the map, so both must outlive the reader. The
    // rating-count series is built once here and handed to every aggregation instead of being
    // derived again for each day.
    ValueReader(const GraphableColumn& column, const DailyMetricsByDay& daily)
        : m_column(column), m_daily(daily), m_ratings(MetricsAggregator::ratingCountSeries(daily)) {}

    // Aggregates the range first and then asks the column for its value, so a range's value need
    // not be the sum of its days. Nothing comes back when the column has no value for the
    // aggregate.
    std::optional<double> over(const QString& from, const QString& through) const {
        return m_column.value(MetricsAggregator::aggregate(m_daily, from, through, std::nullopt, m_ratings));
    }
    bool hasValue(const QString& day) const { return over(day, day).has_value(); }
    int covered(const QStringList& days) const {
        int n = 0;
        for (const QString& day : days)
            if (hasValue(day)) ++n;
        return n;
    }

private:
    const GraphableColumn& m_column;
    const DailyMetricsByDay& m_daily;
    MetricsAggregator::RatingCountSeries m_ratings;
};

// A negative n goes back in time; working on day numbers carries the result over month and year
// ends.
QString plusDays(const QString& day, qint64 n) {
    return DayMath::dayString(DayMath::dayNumber(day) + n);
}

// The distance, not the count of days: 2024-03-04 to 2024-03-10 gives 6, although that range holds
// 7 days.
qint64 daysBetween(const QString& from, const QString& to) {
    return DayMath::dayNumber(to) - DayMath::dayNumber(from);
}

// Keeps the year, the month and both dashes: "2024-03-10" becomes "2024-03-" plus "01".
QString firstOfMonth(const QString& day) {
    return day.left(8) + QStringLiteral("01");
}

// A year that does not parse gives "0000-01-01", which sorts before ordinary days, so spanRange()
// then raises the start to the first day of data.
QString yearStart(const QString& day) {
    bool ok = false;
    const qint64 y = day.left(4).toLongLong(&ok);
    return QString::asprintf("%04lld-01-01", static_cast<long long>(ok ? y : 0));
}

// Returns a reference to one of its arguments, so a result taken from temporaries has to be copied
// within the same expression.
const QString& earlierOf(const QString& a, const QString& b) {
    return b < a ? b : a;
}

using DayRange = std::pair<QString, QString>;

// The newest day with a value, searched among the newest 120 days; else the last reported day.
QString anchorDay(const ValueReader& reader, const DailyMetricsByDay& daily, const QString& first,
                  const QString& last) {
    const QStringList allDays = DayMath::days(first, last);
    // Walks back from the newest day. With 400 days it tries indexes 399 down to 280; the first
    // bound ends the loop on shorter histories.
    for (qsizetype i = allDays.size() - 1; i >= 0 && i >= allDays.size() - kAnchorSearchDays; --i)
        if (reader.hasValue(allDays[i])) return allDays[i];
    return MetricsAggregator::lastReportedDay(daily).value_or(last);
}

// The days the card reads: its span ending on the anchor, or the picked range; all time starts at the
// first day with a value. Nothing when the range ends before it starts.
std::optional<DayRange> spanRange(const HighlightCard& card, const QString& anchor, const QString& first,
                                  const ValueReader& reader,
                                  const std::optional<HighlightCardReading::Picked>& picked) {
    QString start;
    QString end = anchor;
    switch (card.span) {
        case Span::last7:
            // The anchor itself counts, so the offset is one less than the span: seven days ending
            // on 2024-03-10 start on 2024-03-04.
            start = plusDays(anchor, -6);
            break;
        case Span::last28:
            start = plusDays(anchor, -27);
            break;
        case Span::last30:
            start = plusDays(anchor, -29);
            break;
        case Span::last90:
            start = plusDays(anchor, -89);
            break;
        case Span::thisMonth:
            start = firstOfMonth(anchor);
            break;
        case Span::lastMonth:
            // Last month is counted from the anchor, not from today: an anchor of 2024-03-10 reads
            // 2024-02-01 to 2024-02-29. This is the one span that moves the end off the anchor.
            start = DayMath::addingMonths(-1, firstOfMonth(anchor));
            end = DayMath::lastDayOfMonth(start);
            break;
        case Span::thisYear:
            start = yearStart(anchor);
            break;
        case Span::allTime:
            // Only a placeholder; the all-time branch below, or a picked range, sets the real
            // start.
            start = anchor;
            break;
    }
    if (picked) {
        start = picked->start;
        // A picked range cannot run past the anchor, so newer days for which the column has no
        // data yet do not count as missing.
        end = earlierOf(anchor, picked->end);
    } else if (card.span == Span::allTime) {
        // Stays in force when no day up to the anchor has a value.
        start = first;
        for (const QString& day : DayMath::days(first, anchor)) {
            if (reader.hasValue(day)) {
                start = day;
                break;
            }
        }
    }
    // A span longer than the history shrinks to it: 90 days over a 40-day history read 40 days.
    // The end is not moved, so last month ends before it starts when the data begins this month,
    // and the next check rejects it.
    if (start < first) start = first;
    if (end.isEmpty() || end < start) return std::nullopt;
    return DayRange(start, end);
}

// The earlier period the card compares start...end with: the picked one, the same period a year
// before, or the period just before (a month against the month before); none for all time.
std::optional<DayRange> comparisonRange(const HighlightCard& card, const QString& start, const QString& end,
                                        const std::optional<HighlightCardReading::Picked>& picked) {
    // Comes first, so a card set to compare with nothing does so even when two sets were picked.
    if (card.comparison == Comparison::none) return std::nullopt;
    const auto shiftedYear = [&] {
        return std::make_pair(DayMath::addingMonths(-12, start), DayMath::addingMonths(-12, end));
    };
    const auto periodBefore = [&] {
        // Same length, ending the day before start: 2024-03-04 to 2024-03-10 is compared with
        // 2024-02-26 to 2024-03-03.
        return std::make_pair(plusDays(start, -daysBetween(start, end) - 1), plusDays(start, -1));
    };
    if (picked && picked->against) return std::make_pair(picked->against->start, picked->against->end);
    // Tested before the all-time case, so a picked range gets a comparison on an all-time card
    // too.
    if (picked) return card.comparison == Comparison::previousYear ? shiftedYear() : periodBefore();
    if (card.span == Span::allTime) return std::nullopt;
    if (card.comparison == Comparison::previousYear) return shiftedYear();
    switch (card.span) {
        case Span::thisMonth: {
            const QString es = DayMath::addingMonths(-1, start);
            // Takes as many days from the month before, capped at its end: March 1 to 10 meets
            // February 1 to 10, while March 1 to 31 would reach into March again and stops at the
            // last day of February.
            return std::make_pair(
                es, earlierOf(plusDays(es, daysBetween(start, end)), DayMath::lastDayOfMonth(es)));
        }
        case Span::lastMonth: {
            const QString es = DayMath::addingMonths(-1, start);
            return std::make_pair(es, DayMath::lastDayOfMonth(es));
        }
        case Span::thisYear:
            // Even for the previous-period setting, a year so far is compared with the same dates
            // a year earlier.
            return shiftedYear();
        default:
            return periodBefore();
    }
}

// The comparison's reading, when the earlier range lies in the data and is covered at least as well as
// the read days (a picked pair of totals: exactly as well).
std::optional<HighlightCardReading::Earlier> earlierReading(
    const std::optional<DayRange>& range, const HighlightCardReading& reading, const GraphableColumn& column,
    const ValueReader& reader, const QString& first, qsizetype days, int covered,
    const std::optional<HighlightCardReading::Picked>& picked) {
    // An earlier period that starts before the data would be cut short and make the change
    // misleading, so it is dropped whole.
    if (!range || range->first.isEmpty() || range->second.isEmpty() || range->first < first || covered <= 0)
        return std::nullopt;
    const auto& [es, ee] = *range;
    const std::optional<double> ev = reader.over(es, ee);
    if (!ev) return std::nullopt;
    // Coverage does not matter for a level, which is read at the period's end.
    if (!reading.readsLatest) {
        const QStringList earlierDays = DayMath::days(es, ee);
        const int earlierCovered = reader.covered(earlierDays);
        // Normally the earlier range may miss at most as many days as the current one: with 28 of
        // 30 days covered, up to 2 may be missing. Two picked sets can differ in length, and a
        // total grows with its days, so there the covered counts must match.
        const bool keep =
            picked && picked->against && column.aggregation() == GraphableColumn::Aggregation::total
                ? earlierCovered == covered
                : days - covered >= earlierDays.size() - earlierCovered;
        if (!keep) return std::nullopt;
    }
    std::optional<double> change;
    // Dividing by the absolute value keeps the sign tied to the direction: from -50 to -25 is 0.5,
    // a rise. With an earlier value of 0 the change stays empty, but the period is still returned.
    if (reading.value && *ev != 0) change = (*reading.value - *ev) / std::abs(*ev);
    return HighlightCardReading::Earlier{es, ee, *ev, change};
}

// The small chart: one bar per day up to 92 days, else one per week or month.
void addSparkline(HighlightCardReading& reading, const ValueReader& reader, const QStringList& days,
                  const QList<std::optional<double>>& dayValues) {
    const qsizetype n = days.size();
    reading.granularity = n < 93    ? GraphGranularity::day
                          : n < 401 ? GraphGranularity::week
                                    : GraphGranularity::month;
    // Must agree with the day limit chosen above. Daily bars reuse the values compute() already
    // read, matched to days by index; wider bars are aggregated anew over each bucket.
    if (n <= 92) {
        for (qsizetype i = 0; i < n; ++i) reading.bars.append({days[i], days[i], dayValues[i]});
    } else {
        for (const auto& bucket : reading.granularity.buckets(reading.start, reading.end))
            reading.bars.append({bucket.start, bucket.end, reader.over(bucket.start, bucket.end)});
    }
}

}  // namespace

std::optional<HighlightCardReading> HighlightCardReading::compute(const HighlightCard& card,
                                                                  const GraphableColumn& column,
                                                                  const DailyMetricsByDay& daily,
                                                                  const std::optional<Picked>& picked) {
    // The lines below read the first and last key, which an empty map does not have.
    if (daily.empty()) return std::nullopt;
    const QString first = daily.begin()->first;
    const QString last = daily.rbegin()->first;
    const ValueReader reader(column, daily);

    const QString anchor = anchorDay(reader, daily, first, last);
    const std::optional<DayRange> range = spanRange(card, anchor, first, reader, picked);
    if (!range) return std::nullopt;
    const QStringList days = DayMath::days(range->first, range->second);
    if (days.isEmpty()) return std::nullopt;
    QList<std::optional<double>> dayValues;
    int covered = 0;
    // Days without a value are stored as well, keeping dayValues aligned with days for the chart.
    for (const QString& day : days) {
        dayValues.append(reader.over(day, day));
        if (dayValues.last()) ++covered;
    }

    HighlightCardReading reading;
    // These fields are filled before the two calls below: earlierReading() uses readsLatest and
    // value, and addSparkline() uses start and end for its buckets.
    reading.readsLatest = column.aggregation() == GraphableColumn::Aggregation::latest;
    reading.start = range->first;
    reading.end = range->second;
    reading.value = reader.over(reading.start, reading.end);
    reading.earlier = earlierReading(comparisonRange(card, reading.start, reading.end, picked), reading,
                                     column, reader, first, days.size(), covered, picked);
    addSparkline(reading, reader, days, dayValues);
    reading.uncoveredDays = reading.readsLatest ? 0 : int(days.size() - covered);
    return reading;
}

}  // namespace orv
