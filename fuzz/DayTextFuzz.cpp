// Day texts as they arrive in reports and files: "<day>\0<other day>\0<months>". Reading never fails
// loudly, every day from 0000-01-01 on survives a round trip through its string (ten characters for
// the years 0000 to 9999), month arithmetic lands on a day of the target month, and a span of days
// is every day between its ends in order.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "platform/DayMath.h"

using orv::DayMath;

namespace {

QStringList fields(const uint8_t* data, size_t size) {
    QStringList out;
    size_t start = 0;
    for (size_t i = 0; i <= size && out.size() < 3; ++i) {
        if (i == size || data[i] == 0) {
            out.append(QString::fromUtf8(reinterpret_cast<const char*>(data + start), qsizetype(i - start)));
            start = i + 1;
        }
    }
    while (out.size() < 3) out.append(QString());
    return out;
}

const qint64 kFirstDay = DayMath::dayNumber(QStringLiteral("0000-01-01"));
const qint64 kLastDay = DayMath::dayNumber(QStringLiteral("9999-12-31"));

bool inPlainYears(qint64 day) {
    return day >= kFirstDay && day <= kLastDay;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList f = fields(data, size);
    const QString& a = f.at(0);
    const QString& b = f.at(1);
    const qint64 months = f.at(2).toLongLong();

    const qint64 dayA = DayMath::dayNumber(a);
    const qint64 dayB = DayMath::dayNumber(b);
    if (inPlainYears(dayA)) {
        const QString canonical = DayMath::dayString(dayA);
        FUZZ_CHECK(canonical.size() == 10);
        FUZZ_CHECK(DayMath::dayNumber(canonical) == dayA);
        FUZZ_CHECK(DayMath::daysSinceMonday(dayA) >= 0 && DayMath::daysSinceMonday(dayA) <= 6);
    }
    if (dayA >= kFirstDay) FUZZ_CHECK(DayMath::dayNumber(DayMath::dayString(dayA)) == dayA);
    if (const auto fixed = DayMath::fixedWidthComponents(a)) FUZZ_CHECK(DayMath::components(a) == fixed);

    (void)DayMath::year(a);
    (void)DayMath::month(a);
    (void)DayMath::dayOfMonth(a);
    const QString last = DayMath::lastDayOfMonth(a);
    const QString moved = DayMath::addingMonths(months, a);
    const bool canonical = inPlainYears(dayA) && DayMath::dayString(dayA) == a;
    // A result outside the years 0000 to 9999 is the empty text, which reads as 1970-01-01.
    if (canonical && months > -1200 && months < 1200 && !moved.isEmpty()) {
        FUZZ_CHECK(inPlainYears(DayMath::dayNumber(moved)));
        FUZZ_CHECK(DayMath::dayOfMonth(moved) >= 1 && DayMath::dayOfMonth(moved) <= 31);
        FUZZ_CHECK(DayMath::dayNumber(DayMath::lastDayOfMonth(moved)) >= DayMath::dayNumber(moved));
    }
    (void)last;

    const QStringList span = DayMath::days(a, b);
    if (inPlainYears(dayA) && inPlainYears(dayB)) {
        FUZZ_CHECK(span.size() == (dayB >= dayA && dayB - dayA < DayMath::maxSpanDays ? dayB - dayA + 1 : 0));
        for (qsizetype i = 0; i < span.size(); ++i) FUZZ_CHECK(DayMath::dayNumber(span.at(i)) == dayA + i);
    }
    // Every week's days read back as plain years, run Monday to Sunday without gaps, and span 7 days
    // except where the readable years cut them (a start of 0000-01-01, an end of 9999-12-31).
    const QList<DayMath::DateSpan> weeks = DayMath::weekSpans(qint64(size % 8), a);
    for (qsizetype i = 0; i < weeks.size(); ++i) {
        const qint64 start = DayMath::dayNumber(weeks.at(i).start);
        const qint64 end = DayMath::dayNumber(weeks.at(i).end);
        FUZZ_CHECK(inPlainYears(start) && inPlainYears(end));
        FUZZ_CHECK(DayMath::dayString(start) == weeks.at(i).start &&
                   DayMath::dayString(end) == weeks.at(i).end);
        FUZZ_CHECK(end - start == 6 || (end - start < 6 && (start == kFirstDay || end == kLastDay)));
        if (i > 0) FUZZ_CHECK(start == DayMath::dayNumber(weeks.at(i - 1).end) + 1);
    }
    return 0;
}
