// The timeline row builders of MetricsAggregator: calendar rows (day, week, month, year), rows by
// event interval, and the merge of selected rows into one stored span.
#include <QHash>
#include <algorithm>

#include "Model/Metrics/AppEvent.h"
#include "Services/Aggregation/MetricsAggregator.h"
#include "Services/Aggregation/PeriodRow.h"
#include "platform/DayMath.h"
#include "platform/ValueFormatting.h"

namespace orv {

namespace {

using RatingCountSeries = MetricsAggregator::RatingCountSeries;

// Steps through the day number rather than the text, so month ends, year ends and leap days need
// no special case: the day after 2024-02-29 is 2024-03-01.
QString dayAfter(const QString& day) {
    return DayMath::dayString(DayMath::dayNumber(day) + 1);
}
QString dayBefore(const QString& day) {
    return DayMath::dayString(DayMath::dayNumber(day) - 1);
}

// The year is padded to four digits because these texts are compared with the map's day keys as
// text, which follows date order just for equal widths.
QString yearStart(qint64 year) {
    return QString::asprintf("%04lld-01-01", static_cast<long long>(year));
}
QString yearEnd(qint64 year) {
    return QString::asprintf("%04lld-12-31", static_cast<long long>(year));
}

// Every builder's row is one aggregate of its start through end, with the builder's series.
PeriodRow makeRow(RowKind kind, QString label, const QString& start, const QString& end, bool partial,
                  const MetricsAggregator::Aggregate& aggregate) {
    PeriodRow row;
    row.kind = kind;
    row.label = std::move(label);
    row.start = start;
    row.end = end;
    row.partial = partial;
    row.numDays = aggregate.numDays;
    row.daysWithData = aggregate.daysWithData;
    row.metrics = aggregate.metrics;
    row.unreportedDays = aggregate.unreportedDays;
    return row;
}

// Both ends are inclusive and the events keep the order of the list they came from. A first day
// later than the last gives an empty list.
QList<AppEvent> eventsBetween(const QList<AppEvent>& events, const QString& first, const QString& last) {
    QList<AppEvent> within;
    for (const AppEvent& event : events)
        if (event.date >= first && event.date <= last) within.append(event);
    return within;
}

// The days of one month row. start and end bound the days that are aggregated, clipped to the
// data; eventsThrough may lie later than end, so that events after the last reported day still
// show in the row.
struct MonthRowRange {
    QString monthStart;
    QString start;
    QString end;
    QString eventsThrough;
};

PeriodRow monthRow(const DailyMetricsByDay& daily, const QList<AppEvent>& events,
                   const RatingCountSeries& series, const MonthRowRange& range) {
    const QString monthEnd = DayMath::lastDayOfMonth(range.monthStart);
    // Clipping at either side makes the row partial: data that begins on 2024-03-10 gives a
    // partial March even when the rest of the month is complete.
    const bool partial = range.start != range.monthStart || range.end != monthEnd;
    // A month row's rating count and active users may come from later in its month.
    PeriodRow row = makeRow(RowKind::month, monthYearLabel(range.monthStart), range.start, range.end, partial,
                            MetricsAggregator::aggregate(daily, range.start, range.end, monthEnd, series));
    row.events = eventsBetween(events, range.start, range.eventsThrough);
    return row;
}

// One row per calendar year of rangeStart through rangeEnd, the first and last clipped to the range
// and labelled "(partial)" when clipped. Only the last year's row takes latestThrough and `lastPartial`.
void appendEventYearRows(QList<PeriodRow>& rows, const DailyMetricsByDay& daily,
                         const RatingCountSeries& series, const QString& rangeStart, const QString& rangeEnd,
                         const std::optional<QString>& lastLatestThrough, bool lastPartial) {
    const qint64 firstYear = DayMath::year(rangeStart);
    const qint64 lastYear = DayMath::year(rangeEnd);
    // For 2022-03-05 through 2024-06-30 this appends "2022 (partial)", "2023" and "2024
    // (partial)". When the range lies within one year, that single row is clipped at both ends.
    for (qint64 year = firstYear; year <= lastYear; ++year) {
        const bool isLast = year == lastYear;
        const QString start = year == firstYear ? rangeStart : yearStart(year);
        const QString end = isLast ? rangeEnd : yearEnd(year);
        QString label = QString::number(year);
        if (start != yearStart(year) || end != yearEnd(year)) label += QStringLiteral(" (partial)");
        // The partial flag is separate from the label: a clipped first year is labelled
        // "(partial)" while its flag stays false, since the flag is set by lastPartial on the last
        // row alone.
        rows.append(makeRow(RowKind::event, std::move(label), start, end, isLast && lastPartial,
                            MetricsAggregator::aggregate(daily, start, end,
                                                         isLast ? lastLatestThrough : std::nullopt, series)));
    }
}

}  // namespace

QStringList MetricsAggregator::eventDaysWithoutData(const QList<AppEvent>& events,
                                                    const DailyMetricsByDay& metrics, const QString& today) {
    QStringList days;
    // Also protects the begin() below, which may not be dereferenced on an empty map.
    if (metrics.empty()) return days;
    const QString& first = metrics.begin()->first;
    for (const AppEvent& event : events)
        if (event.date >= first && event.date <= today && !metrics.count(event.date)) days.append(event.date);
    return days;
}

QList<PeriodRow> MetricsAggregator::dailyRows(const DailyMetricsByDay& daily, const QList<AppEvent>& events,
                                              const std::optional<QString>& today) {
    QStringList days;
    for (const auto& entry : daily) days.append(entry.first);
    if (today) days += eventDaysWithoutData(events, daily, *today);
    // Sorting has to come before unique, which drops adjacent repeats only. Repeats arise when
    // several events fall on the same day without data.
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());

    // Grouped once up front, so each row finds its events by lookup instead of scanning the whole
    // list for every day.
    QHash<QString, QList<AppEvent>> eventsByDay;
    for (const AppEvent& event : events) eventsByDay[event.date].append(event);

    const RatingCountSeries series = ratingCountSeries(daily);
    static const DailyMetricsByDay noData;
    QList<PeriodRow> rows;
    rows.reserve(days.size());
    for (const QString& day : days) {
        const bool hasEntry = daily.count(day) > 0;
        // An event day without data still gets its row, with nothing in it.
        PeriodRow row = makeRow(
            RowKind::day, weekdayDayLabel(day), day, day, false,
            hasEntry ? aggregate(daily, day, day, std::nullopt, series) : aggregate(noData, day, day));
        row.events = eventsByDay.value(day);
        // Left absent on an event day that is missing from the map, so such a row shows no rating
        // rate of its own even when the days before it would yield one.
        if (hasEntry) row.smoothedRatingsPerThousand = smoothedRatingsPerThousand(daily, day, series);
        rows.append(std::move(row));
    }
    return rows;
}

QList<PeriodRow> MetricsAggregator::weeklyRows(const DailyMetricsByDay& daily, const QList<AppEvent>& events,
                                               int weeks, const QString& today) {
    // Built once and handed to every aggregate call, so that the rating counts need not be
    // collected from the map again for each week.
    const RatingCountSeries series = ratingCountSeries(daily);
    QList<PeriodRow> rows;
    for (const DayMath::DateSpan& span : DayMath::weekSpans(weeks, today)) {
        const qint64 monday = DayMath::dayNumber(span.start);
        // A week that ends today is still partial, because the test is >= and today's figures may
        // yet grow.
        PeriodRow row =
            makeRow(RowKind::week, spanLabel(span.start, span.end), span.start, span.end, span.end >= today,
                    aggregate(daily, span.start, span.end, std::nullopt, series));
        for (const AppEvent& event : events) {
            const qint64 n = DayMath::dayNumber(event.date);
            // Subtracting the days since Monday gives the Monday of the event's week. An event on
            // a Wednesday with day number n yields n - 2, which matches exactly one span.
            if (n - DayMath::daysSinceMonday(n) == monday) row.events.append(event);
        }
        rows.append(std::move(row));
    }
    // Weeks before the app had any data say nothing; later empty weeks are real gaps and stay.
    const auto firstWithData =
        std::find_if(rows.begin(), rows.end(), [](const PeriodRow& row) { return row.daysWithData > 0; });
    // When no week at all has data, nothing is erased and every empty row is returned.
    if (firstWithData != rows.end()) rows.erase(rows.begin(), firstWithData);
    return rows;
}

// Works in two passes: the first walks the months from the map's first day to the last reported
// day, the second adds months after that which are needed to show events. Both build their rows
// with monthRow, and the second starts right after the last data month, so no month appears twice.
QList<PeriodRow> MetricsAggregator::monthlyRows(const DailyMetricsByDay& daily, const QList<AppEvent>& events,
                                                const std::optional<QString>& today) {
    if (daily.empty()) return {};
    const QString first = daily.begin()->first;
    // May be earlier than the map's last key, since later days can carry a rating count without
    // report data.
    const QString last = *lastReportedDay(daily);
    if (last < first) return {};

    const RatingCountSeries series = ratingCountSeries(daily);
    QList<PeriodRow> rows;
    // The first eight characters of "2024-03-10" are "2024-03-", so this gives "2024-03-01".
    QString monthStart = first.left(8) + QStringLiteral("01");
    for (;;) {
        const QString monthEnd = DayMath::lastDayOfMonth(monthStart);
        // Day texts compare in date order, so max and min clip the month to the data: data from
        // 2024-03-10 makes the March row start there and not on the 1st.
        const QString start = std::max(first, monthStart);
        const QString end = std::min(last, monthEnd);
        if (end < start) break;
        // The month of the last reported day marks the events after it up to today.
        const QString eventsThrough =
            end < last ? end : std::min(std::max(end, today.value_or(end)), monthEnd);
        // With the last reported day 2024-05-20 and today 2024-05-28, the row aggregates through
        // the 20th and takes events through the 28th. If today is already 2024-06-03, events stop
        // at 2024-05-31; if today lies before end, they still run through end.
        rows.append(monthRow(daily, events, series, {monthStart, start, end, eventsThrough}));
        if (!(end < last)) break;
        // Day keys that are no "yyyy-MM-dd" must not keep the walk going forever.
        const QString next = dayAfter(monthEnd);
        if (next <= monthStart) break;
        monthStart = next;
    }

    if (!today) return rows;
    // Events after the last data month up to today get their months, and so do the months between.
    const QString lastMonthEnd = DayMath::lastDayOfMonth(last);
    // Becomes the latest event date after the last data month and not after today. It decides how
    // far the extra months run, so without such an event none are added.
    std::optional<QString> bound;
    for (const AppEvent& event : events)
        if (event.date > lastMonthEnd && event.date <= *today && (!bound || event.date > *bound))
            bound = event.date;
    if (!bound) return rows;
    // With data through 2024-05-20, one event on 2024-07-04 and today 2024-08-10, rows for June
    // and July are added. June has no event but fills the gap, and August is left out because the
    // bound lies in July.
    for (monthStart = dayAfter(lastMonthEnd); monthStart <= *bound;) {
        const QString monthEnd = DayMath::lastDayOfMonth(monthStart);
        // Clipped to today, which makes the current month's row partial, while an earlier month
        // runs to its end.
        const QString end = std::min(*today, monthEnd);
        rows.append(monthRow(daily, events, series, {monthStart, monthStart, end, end}));
        const QString next = dayAfter(monthEnd);
        // The same guard as in the first walk: if the next month does not come later as text, the
        // loop would not end.
        if (next <= monthStart) break;
        monthStart = next;
    }
    return rows;
}

QList<PeriodRow> MetricsAggregator::yearlyRows(const DailyMetricsByDay& daily) {
    if (daily.empty()) return {};
    const QString first = daily.begin()->first;
    const QString last = *lastReportedDay(daily);
    if (last < first) return {};

    const RatingCountSeries series = ratingCountSeries(daily);
    QList<PeriodRow> rows;
    // Years are walked as numbers and turned back into day texts for clipping, so a year without
    // any data between the first and the last still gets its row.
    for (qint64 year = DayMath::year(first); year <= DayMath::year(last); ++year) {
        const QString start = std::max(first, yearStart(year));
        const QString end = std::min(last, yearEnd(year));
        if (end < start) continue;
        const bool partial = start != yearStart(year) || end != yearEnd(year);
        // Passing the end of the year lets the last row pick up a rating count or active users
        // dated after the last reported day, while its sums still stop at end.
        rows.append(makeRow(RowKind::year, QString::number(year), start, end, partial,
                            aggregate(daily, start, end, yearEnd(year), series)));
    }
    return rows;
}

std::optional<SpanAggregate> MetricsAggregator::combine(const QList<PeriodRow>& rows) {
    if (rows.isEmpty()) return std::nullopt;
    SpanAggregate span;
    // Relies on the rows being in table order, oldest first: the span runs from the first row's
    // start to the last row's end without looking for the smallest or largest day. Days in gaps
    // between selected rows lie inside the span but add nothing to its figures.
    span.start = rows.first().start;
    span.end = rows.last().end;
    PeriodMetrics& m = span.metrics;
    // Keeps "absent" apart from zero: absent, 5 and absent sum to 5, and the sum stays absent when
    // no row has a value.
    const auto addOptional = [](std::optional<double>& sum, const std::optional<double>& value) {
        if (value) sum = sum.value_or(0) + *value;
    };
    for (const PeriodRow& row : rows) {
        span.daysWithData += row.daysWithData;
        span.partial = span.partial || row.partial;
        const PeriodMetrics& r = row.metrics;
        m.impressions += r.impressions;
        m.uniqueImpressions += r.uniqueImpressions;
        m.pageViews += r.pageViews;
        m.firstTimeDownloads += r.firstTimeDownloads;
        m.totalDownloads += r.totalDownloads;
        m.preOrders += r.preOrders;
        m.preOrderDownloads += r.preOrderDownloads;
        m.revenue += r.revenue;
        addOptional(m.proceeds, r.proceeds);
        addOptional(m.refunds, r.refunds);
        addOptional(m.refundedSales, r.refundedSales);
    }
    const auto ratio = [](double numerator, double denominator) -> std::optional<double> {
        if (denominator <= 0) return std::nullopt;
        return numerator / denominator;
    };
    // Ratios are taken from the summed figures, not averaged over rows: 50 views of 100
    // impressions and 10 of 900 give 60 / 1000 = 0.06, although the first row alone stands at 0.5.
    m.imprToPageView = ratio(m.pageViews, m.uniqueImpressions);
    m.pageViewToDownload = ratio(m.totalDownloads, m.pageViews);
    // Downloads that came from pre-orders are taken out and new pre-orders put in, so each counts
    // at the time it was ordered. With 120 downloads, 20 of them from pre-orders, 5 new pre-orders
    // and 1000 unique impressions the rate is 105 / 1000 = 0.105.
    m.conversionRate = ratio(m.totalDownloads - m.preOrderDownloads + m.preOrders, m.uniqueImpressions);
    return span;
}

QList<PeriodRow> MetricsAggregator::eventRows(const DailyMetricsByDay& daily, const QList<AppEvent>& events,
                                              const std::optional<QString>& today) {
    if (daily.empty()) return {};
    const QString first = daily.begin()->first;
    // The last key may lie after the last reported day. Intervals that reach the end of the data
    // use it to search those extra days for the latest rating count and active users, while the
    // sums end at last.
    const QString lastKey = daily.rbegin()->first;
    const QString last = *lastReportedDay(daily);

    // Events dated later than both today and the last reported day are left out; without today,
    // the data alone sets the limit.
    const QString limit = today ? std::max(*today, last) : last;
    QList<AppEvent> considered;
    for (const AppEvent& event : events)
        if (event.date <= limit) considered.append(event);
    // Each interval ends where the next event begins, so the events must be in date order. The
    // stable sort keeps events of one day in their given order, which decides which of them gets
    // the interval.
    std::stable_sort(considered.begin(), considered.end(),
                     [](const AppEvent& a, const AppEvent& b) { return a.date < b.date; });

    const RatingCountSeries series = ratingCountSeries(daily);
    QList<PeriodRow> rows;
    // Without events the whole history becomes calendar-year rows, and the last of them is marked
    // partial because it is still open.
    if (considered.isEmpty()) {
        if (last < first) return rows;
        appendEventYearRows(rows, daily, series, first, last, lastKey, true);
        return rows;
    }

    // Ends the history the day before the first event, or at the last reported day if that is
    // earlier. An event on or before the map's first day leaves no history, and the test below
    // then skips the year rows.
    const QString historyEnd = std::min(last, dayBefore(considered.first().date));
    if (!(historyEnd < first))
        appendEventYearRows(rows, daily, series, first, historyEnd, std::nullopt, false);

    const qsizetype n = considered.size();
    for (qsizetype k = 0; k < n; ++k) {
        const AppEvent& event = considered[k];
        const bool isLast = k == n - 1;
        const QString& start = event.date;
        QString end;
        std::optional<QString> latestThrough;
        // Such an event has no reported days, so clipping its end to last would give an end before
        // its start and the row would be dropped. Since considered holds nothing past the limit,
        // today is not before start here.
        if (today && last < start) {
            // After the last reported day: the interval runs on to today.
            end = isLast ? *today : dayBefore(considered[k + 1].date);
        } else {
            // With events on 2024-03-01 and 2024-03-15 and data through 2024-04-10, the intervals
            // are 03-01 to 03-14 and 03-15 to 04-10. The min matters when the next event comes
            // after the last reported day.
            end = isLast ? last : std::min(last, dayBefore(considered[k + 1].date));
            if (isLast) latestThrough = lastKey;
        }
        // Two events on one day: the earlier one's interval is empty.
        if (end < start) continue;
        // The partial flag marks the newest interval, which no later event has closed yet.
        PeriodRow row = makeRow(RowKind::event, event.label, start, end, isLast,
                                aggregate(daily, start, end, latestThrough, series));
        row.event = event;
        rows.append(std::move(row));
    }
    return rows;
}

}  // namespace orv
