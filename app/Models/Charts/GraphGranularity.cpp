/*
 * Cuts a span of days into ordered buckets without gaps and decides which bucket sizes suit a
 * span. Days and weeks are stepped by day number; months and years are cut by comparing day texts,
 * so those two need zero-padded year-month-day input. Captions are built alongside, and the
 * helpers add a year line only when the first and last day of the whole range lie in different
 * years. The only shared state is the constant list of cases.
 */
#include "app/Models/Charts/GraphGranularity.h"

#include <algorithm>
#include <cmath>

#include "app/Models/Common/IntegerRawValue.h"
#include "platform/DayMath.h"
#include "platform/ValueFormatting.h"

namespace orv {

namespace {

// The year in the first four characters of a day text, when they are a number.
std::optional<qint64> leadingYear(const QString& day) {
    bool ok = false;
    const qint64 y = day.left(4).toLongLong(&ok);
    if (!ok) return std::nullopt;
    return y;
}

// Keeps what stands before the first space of the short day label, so it relies on the month
// coming first there. Without a space, indexOf gives -1 and left(-1) returns the whole label.
QString monthAbbreviation(const QString& day) {
    const QString label = shortDayLabel(day);
    return label.left(label.indexOf(u' '));
}

QString withYearLine(const QString& text, const QString& day, bool crossesYears) {
    if (!crossesYears) return text;
    return text + u'\n' + QString::number(DayMath::year(day));
}

// Text order equals date order only while both texts have the same zero-padded form: "2024-9-01"
// would sort after "2024-10-01".
const QString& later(const QString& a, const QString& b) {
    return a < b ? b : a;
}

const QString& earlier(const QString& a, const QString& b) {
    return b < a ? b : a;
}

}  // namespace

// This is display order, not raw value order. choices() walks it when it rebuilds its list, so a
// change here reorders that list too.
const QList<GraphGranularity>& GraphGranularity::allCases() {
    static const QList<GraphGranularity> cases = {day, week, month, year};
    return cases;
}

std::optional<GraphGranularity> GraphGranularity::fromRawValue(int rawValue) {
    // A plain range check is enough because the raw values run without a gap from week (0) to day
    // (3). A case added above day needs this bound moved.
    if (rawValue < week || rawValue > day) return std::nullopt;
    return GraphGranularity(Value(rawValue));
}

QString GraphGranularity::word() const {
    switch (m_value) {
        case day:
            return QStringLiteral("day");
        case week:
            return QStringLiteral("week");
        case month:
            return QStringLiteral("month");
        case year:
            return QStringLiteral("year");
    }
    return QStringLiteral("week");
}

QList<GraphGranularity::Bucket> GraphGranularity::buckets(const QString& start, const QString& end) const {
    const qint64 first = DayMath::dayNumber(start);
    const qint64 last = DayMath::dayNumber(end);
    QList<Bucket> out;
    if (last < first) return out;
    // A range longer than any history would make a list without bound.
    if (m_value != year && last - first > DayMath::maxSpanDays) return out;
    const auto startYear = leadingYear(start);
    const auto endYear = leadingYear(end);
    // Compared as optionals, so two unreadable years count as equal and no year line is added.
    const bool crossesYears = startYear != endYear;

    switch (m_value) {
        case day:
            for (qint64 d = first; d <= last; ++d) {
                const QString text = DayMath::dayString(d);
                const QString label = shortDayLabel(text);
                out.append({text, text, label, withYearLine(label, text, crossesYears)});
            }
            break;
        case week: {
            // Steps from the Monday of the week that holds the first day, then cuts both ends.
            // Wednesday 2024-05-15 to Tuesday 2024-05-21 starts at Monday 05-13 and gives 05-15 to
            // 05-19 and 05-20 to 05-21. The caption takes the cut start, so the first one names
            // the 15th, not the 13th.
            const qint64 firstMonday = first - DayMath::daysSinceMonday(first);
            for (qint64 m = firstMonday; m <= last; m += 7) {
                const QString bucketStart = DayMath::dayString(std::max(first, m));
                const QString bucketEnd = DayMath::dayString(std::min(last, m + 6));
                const QString label = shortDayLabel(bucketStart);
                out.append({bucketStart, bucketEnd, label, withYearLine(label, bucketStart, crossesYears)});
            }
            break;
        }
        case month: {
            // Starts at the first of the month, which may lie before the range; later() and
            // earlier() cut it back. 2024-01-20 to 2024-03-05 gives 01-20 to 01-31, 02-01 to 02-29
            // and 03-01 to 03-05.
            QString monthStart = start.left(8) + QStringLiteral("01");
            while (DayMath::dayNumber(monthStart) <= last) {
                const QString monthEnd = DayMath::lastDayOfMonth(monthStart);
                if (monthEnd.isEmpty()) break;
                out.append({later(start, monthStart), earlier(end, monthEnd), monthYearLabel(monthStart),
                            withYearLine(monthAbbreviation(monthStart), monthStart, crossesYears)});
                const qint64 next = DayMath::dayNumber(monthEnd) + 1;
                // The loop must move forward each round; a next day that is not after this month's
                // start would repeat forever.
                if (next <= DayMath::dayNumber(monthStart)) break;
                monthStart = DayMath::dayString(next);
            }
            break;
        }
        case year: {
            const qint64 fromYear = startYear.value_or(0);
            const qint64 toYear = endYear.value_or(0);
            for (qint64 y = fromYear; y <= toYear; ++y) {
                // The padding to four digits keeps these texts comparable with start and end. The
                // caption below uses the plain number.
                const QString yearStart = QString::asprintf("%04lld-01-01", static_cast<long long>(y));
                const QString yearEnd = QString::asprintf("%04lld-12-31", static_cast<long long>(y));
                const QString label = QString::number(y);
                out.append({later(start, yearStart), earlier(end, yearEnd), label, label});
            }
            break;
        }
    }
    return out;
}

QList<GraphGranularity> GraphGranularity::choices(qint64 span, std::optional<GraphGranularity> current) {
    QList<GraphGranularity> offered;
    // The limits overlap on purpose of range: a span of 30 offers day and week, 100 offers week
    // and month, 400 offers week, month and year.
    if (span <= 92) offered.append(day);
    if (span >= 6 || span > 92) offered.append(week);
    if (span >= 60) offered.append(month);
    if (span >= 365) offered.append(year);
    // Rebuilt rather than appended to, so that the current size lands in its usual place: a span
    // of 400 with day current gives day, week, month, year.
    if (current && !offered.contains(*current)) {
        QList<GraphGranularity> rebuilt;
        for (GraphGranularity g : allCases())
            if (offered.contains(g) || g == *current) rebuilt.append(g);
        offered = rebuilt;
    }
    if (offered.isEmpty()) offered.append(day);
    return offered;
}

GraphGranularity GraphGranularity::fromJsonValue(const QJsonValue& value, const QString& path) {
    return decodeIntegerRawValue<GraphGranularity>(value, path, "GraphGranularity");
}

QList<qsizetype> evenlySpacedIndices(qsizetype count, qsizetype wanted) {
    QList<qsizetype> out;
    if (count <= 0 || wanted <= 0) return out;
    if (wanted >= count) {
        for (qsizetype i = 0; i < count; ++i) out.append(i);
        return out;
    }
    // Must come before the loop, which divides by wanted - 1.
    if (wanted == 1) return {0};
    // Here wanted is below count, so the step is greater than 1 and no index repeats after
    // rounding. For 8 items and 4 labels the step is 7/3, giving 0, 2, 5, 7.
    for (qsizetype i = 0; i < wanted; ++i)
        out.append(qsizetype(std::round(double(i) * double(count - 1) / double(wanted - 1))));
    return out;
}

}  // namespace orv
