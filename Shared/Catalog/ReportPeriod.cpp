/*
 * Computes the day ranges that AI-written reports cover and the labels and titles that name them.
 * Weekly and monthly ranges are found by turning a day into its day number, stepping back and
 * turning the result into text again, which handles month lengths and leap years; annual ranges
 * are built from the year alone. Titles are the label with a cadence prefix, so the two cannot
 * disagree.
 */
#include "Catalog/ReportPeriod.h"

#include <QStringList>

#include "platform/DayMath.h"
#include "platform/ValueFormatting.h"

namespace orv {

namespace {

// Keeps the "yyyy-MM-" prefix, so it relies on a four-digit year and a two-digit month:
// "2024-03-13" gives "2024-03-01".
QString firstOfMonth(const QString& day) {
    return day.left(8) + QStringLiteral("01");
}

QString yearStart(qint64 year) {
    return QString::asprintf("%04lld-01-01", static_cast<long long>(year));
}

ReportPeriod previousYear(const QString& day) {
    // An unreadable year reads as 0, so the previous year is -1.
    const qint64 year = DayMath::year(day) - 1;
    return {ReportCadence::annual, yearStart(year),
            QString::asprintf("%04lld-12-31", static_cast<long long>(year))};
}

}  // namespace

QString ReportPeriod::label() const {
    switch (cadence) {
        case ReportCadence::weekly:
            return dayRangeLabel(start, end, std::nullopt);
        case ReportCadence::monthly:
            return monthYearLabel(start);
        case ReportCadence::annual:
            break;
    }
    return QString::number(DayMath::year(start));
}

QString ReportPeriod::title() const {
    switch (cadence) {
        case ReportCadence::weekly:
            return QStringLiteral("Weekly report: ") + label();
        case ReportCadence::monthly:
            return QStringLiteral("Monthly report: ") + label();
        case ReportCadence::annual:
            break;
    }
    return QStringLiteral("Annual report: ") + label();
}

ReportPeriod ReportPeriod::lastComplete(ReportCadence cadence, const QString& asOf) {
    switch (cadence) {
        case ReportCadence::weekly: {
            const qint64 n = DayMath::dayNumber(asOf);
            // Goes back to this week's Monday, then one week more. For Wednesday 2024-03-13 that
            // is 03-11, then 03-04, and the period ends on Sunday 03-10.
            const qint64 start = n - DayMath::daysSinceMonday(n) - 7;
            return {cadence, DayMath::dayString(start), DayMath::dayString(start + 6)};
        }
        case ReportCadence::monthly: {
            // The day before the first of the month is the last day of the previous month,
            // whatever its length: 2024-03-13 gives 2024-02-29.
            const QString end = DayMath::dayString(DayMath::dayNumber(firstOfMonth(asOf)) - 1);
            return {cadence, firstOfMonth(end), end};
        }
        case ReportCadence::annual:
            break;
    }
    return previousYear(asOf);
}

ReportPeriod ReportPeriod::endingBefore(ReportCadence cadence, const QString& day) {
    const qint64 n = DayMath::dayNumber(day);
    switch (cadence) {
        case ReportCadence::weekly:
            return {cadence, DayMath::dayString(n - 7), DayMath::dayString(n - 1)};
        case ReportCadence::monthly: {
            // When `day` is a first, `end` falls in the previous month, so the start must come
            // from `end` and not from `day`. 2024-03-13 gives 03-01 to 03-12, while 2024-03-01
            // gives 02-01 to 02-29.
            const QString end = DayMath::dayString(n - 1);
            return {cadence, firstOfMonth(end), end};
        }
        case ReportCadence::annual:
            break;
    }
    // The annual period does not run up to `day`: any day of 2024 gives the whole of 2023.
    return previousYear(day);
}

std::optional<ReportPeriod> ReportPeriod::yearAgoPeriod(ReportCadence cadence, const QString& day) {
    if (cadence != ReportCadence::monthly) return std::nullopt;
    const QString start =
        QString::asprintf("%04lld-%02lld-01", static_cast<long long>(DayMath::year(day) - 1),
                          static_cast<long long>(DayMath::month(day)));
    // The end is looked up in the earlier year, so 2025-02-10 gives 2024-02-01 to 2024-02-29.
    return ReportPeriod{ReportCadence::monthly, start, DayMath::lastDayOfMonth(start)};
}

std::optional<ReportPeriod> ReportPeriod::fromReportInsightID(const QString& reportInsightID) {
    // The double bar yields an empty middle part, which must be kept for the check below:
    // "weeklyReport||2024-03-10" splits into the kind, an empty text and the last day.
    const QStringList parts = reportInsightID.split(u'|', Qt::KeepEmptyParts);
    if (parts.size() != 3 || !parts[1].isEmpty()) return std::nullopt;
    const QString& kind = parts[0];
    const QString& last = parts[2];
    // Only the last day is stored, so the start is derived from it: six days earlier for a week
    // (2024-03-10 gives 03-04), the first of its month or January 1 of its year.
    if (kind == QLatin1String("weeklyReport"))
        return ReportPeriod{ReportCadence::weekly, DayMath::dayString(DayMath::dayNumber(last) - 6), last};
    if (kind == QLatin1String("monthlyReport"))
        return ReportPeriod{ReportCadence::monthly, firstOfMonth(last), last};
    if (kind == QLatin1String("annualReport"))
        return ReportPeriod{ReportCadence::annual, yearStart(DayMath::year(last)), last};
    return std::nullopt;
}

}  // namespace orv
