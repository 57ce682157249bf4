#pragma once
// Small helpers the demo insight parts share: day arithmetic and labels as the demo texts write them.
#include <QString>
#include <limits>

#include "platform/DayMath.h"
#include "platform/ValueFormatting.h"

namespace orv::demo {

// The fixed word the demo texts use for the app (not the app record's name).
inline const QString& appWord() {
    static const QString word = QStringLiteral("Levenry");
    return word;
}

// The day `by` days after `day`.
inline QString shifted(const QString& day, qint64 by) {
    return DayMath::dayString(DayMath::dayNumber(day) + by);
}

// An inclusive range of days with the year always written.
inline QString range(const QString& from, const QString& through) {
    return dayRangeLabel(from, through, std::nullopt);
}

// The Monday of the week holding `day`.
inline QString mondayOf(const QString& day) {
    const qint64 number = DayMath::dayNumber(day);
    return DayMath::dayString(number - DayMath::daysSinceMonday(number));
}

// A missing reading in a table of values.
inline constexpr double none = std::numeric_limits<double>::quiet_NaN();

}  // namespace orv::demo
