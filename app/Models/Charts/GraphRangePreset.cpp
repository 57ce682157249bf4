/*
 * Turns a preset into first and last days counted back from the latest data day, and decides which
 * presets a menu offers. dateRange() first works out the preset's ideal days, then cuts them to
 * the data, and reports nothing if no day is left. options() uses that result as its first filter
 * and adds minimum spans, so that presets which would show nearly the same days are held back. Day
 * texts are compared directly in places, which relies on their zero-padded form.
 */
#include "app/Models/Charts/GraphRangePreset.h"

namespace orv {

namespace {

// Both ends of a range count, so callers pass one less than the length: 6 before the latest day
// gives 7 days.
QString daysBefore(const QString& day, qint64 n) {
    return DayMath::dayString(DayMath::dayNumber(day) - n);
}

qint64 leadingYearOrZero(const QString& day) {
    bool ok = false;
    const qint64 y = day.left(4).toLongLong(&ok);
    return ok ? y : 0;
}

// Pads the year to four digits so that the result has the same width as other day texts.
QString yearDay(qint64 year, const char* monthAndDay) {
    return QString::asprintf("%04lld-", static_cast<long long>(year)) + QLatin1String(monthAndDay);
}

}  // namespace

QString GraphRangePreset::title() const {
    switch (m_kind) {
        case Kind::last7Days:
            return QStringLiteral("Last 7 Days");
        case Kind::last30Days:
            return QStringLiteral("Last 30 Days");
        case Kind::last90Days:
            return QStringLiteral("Last 90 Days");
        case Kind::last365Days:
            return QStringLiteral("Last 365 Days");
        case Kind::lastYears:
            return QStringLiteral("Last %1 Years").arg(m_years);
        case Kind::lastWeek:
            return QStringLiteral("Previous Week");
        case Kind::lastMonth:
            return QStringLiteral("Previous Month");
        case Kind::previousYear:
            return QStringLiteral("Previous Year");
        case Kind::yearToDate:
            return QStringLiteral("Year to Date");
        case Kind::lifetime:
            break;
    }
    return QStringLiteral("Lifetime");
}

std::optional<DayMath::DateSpan> GraphRangePreset::dateRange(const QString& earliest,
                                                             const QString& latest) const {
    QString start;
    QString end = latest;
    switch (m_kind) {
        case Kind::last7Days:
            start = daysBefore(latest, 6);
            break;
        case Kind::last30Days:
            start = daysBefore(latest, 29);
            break;
        case Kind::last90Days:
            start = daysBefore(latest, 89);
            break;
        case Kind::last365Days:
            start = daysBefore(latest, 364);
            break;
        case Kind::lastYears: {
            // The day after the same date n years back, so that the range holds whole years
            // without counting that date twice. For 2 years and a latest day of 2024-05-15, back
            // is 2022-05-15 and the start is 2022-05-16.
            const QString back = DayMath::addingMonths(-12 * qint64(m_years), latest);
            // Beyond the years a day text can hold: the whole data.
            start = back.isEmpty() ? earliest : DayMath::dayString(DayMath::dayNumber(back) + 1);
            break;
        }
        case Kind::lastWeek: {
            const qint64 n = DayMath::dayNumber(latest);
            // The week holding the latest day is left out even when that day is its Sunday. For
            // both Wednesday 2024-05-15 and Sunday 2024-05-19 the Monday is 05-13, so the range is
            // 05-06 to 05-12.
            const qint64 monday = n - DayMath::daysSinceMonday(n);
            start = DayMath::dayString(monday - 7);
            end = DayMath::dayString(monday - 1);
            break;
        }
        case Kind::lastMonth: {
            // Goes through the last day of the previous month, so month lengths and year changes
            // need no special case: 2024-03-10 gives 2024-03-01, then the end 2024-02-29 and the
            // start 2024-02-01.
            const QString firstOfMonth = latest.left(8) + QStringLiteral("01");
            end = daysBefore(firstOfMonth, 1);
            start = end.left(8) + QStringLiteral("01");
            break;
        }
        case Kind::previousYear: {
            const qint64 y = leadingYearOrZero(latest) - 1;
            start = yearDay(y, "01-01");
            end = yearDay(y, "12-31");
            break;
        }
        case Kind::yearToDate:
            start = yearDay(leadingYearOrZero(latest), "01-01");
            break;
        case Kind::lifetime:
            start = earliest;
            break;
    }
    qint64 first = DayMath::dayNumber(start);
    qint64 last = DayMath::dayNumber(end);
    // Each text and its day number change together, because the inversion test below reads the
    // numbers and the result returns the texts. If the previous week is 05-06 to 05-12, data from
    // 05-09 cuts it to 05-09 to 05-12, and data from 05-13 leaves nothing.
    if (first < DayMath::dayNumber(earliest)) {
        start = earliest;
        first = DayMath::dayNumber(earliest);
    }
    if (last > DayMath::dayNumber(latest)) {
        end = latest;
        last = DayMath::dayNumber(latest);
    }
    if (last < first) return std::nullopt;
    return DayMath::DateSpan{start, end};
}

QList<GraphRangePreset> GraphRangeChoice::options(const QString& earliest, const QString& latest) {
    using Kind = GraphRangePreset::Kind;
    // A difference of day numbers, one less than the count of days: data over 11 days has a span
    // of 10, just enough for the 30-day preset below.
    const qint64 span = DayMath::dayNumber(latest) - DayMath::dayNumber(earliest);
    QList<GraphRangePreset> out;
    for (Kind kind : {Kind::last7Days, Kind::last30Days, Kind::last90Days, Kind::last365Days}) {
        const GraphRangePreset preset(kind);
        if (!preset.dateRange(earliest, latest)) continue;
        if ((kind == Kind::last30Days && span < 10) || (kind == Kind::last90Days && span < 35) ||
            (kind == Kind::last365Days && span < 140))
            continue;
        out.append(preset);
    }
    // The loop has no upper count; it ends once a start falls before the data. For 2020-05-16 to
    // 2024-05-15, n = 4 starts exactly on the earliest day and is offered, while n = 5 starts in
    // 2019 and stops it.
    for (int n = 2;; ++n) {
        const QString back = DayMath::addingMonths(-12 * qint64(n), latest);
        if (back.isEmpty()) break;
        const QString d = DayMath::dayString(DayMath::dayNumber(back) + 1);
        if (d < earliest) break;
        if (latest < std::max(d, earliest)) break;
        out.append(GraphRangePreset::lastYears(n));
    }
    const qint64 earliestYear = leadingYearOrZero(earliest);
    const qint64 latestYear = leadingYearOrZero(latest);
    for (Kind kind :
         {Kind::lastWeek, Kind::lastMonth, Kind::previousYear, Kind::yearToDate, Kind::lifetime}) {
        const GraphRangePreset preset(kind);
        if (!preset.dateRange(earliest, latest)) continue;
        if (kind == Kind::lastMonth && span < 25) continue;
        // Within a single calendar year, Year to Date would be cut to the same days as Lifetime,
        // so both year presets wait for data from an earlier year.
        if ((kind == Kind::previousYear || kind == Kind::yearToDate) && !(earliestYear < latestYear))
            continue;
        out.append(preset);
    }
    return out;
}

}  // namespace orv
