#pragma once
// How days, day ranges, numbers, money and durations are written everywhere: views, notifications,
// reports and AI exports. English words and en_US numbers (grouping ",", decimal point ".") whatever
// the user's locale, so a text reads the same in every program. Pure; safe on any thread.
//
// Day inputs are day texts "yyyy-MM-dd". A month outside 1 to 12 has no month word; such a day is
// written with its month number in place of the word (DayMath never produces one).
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/DayMath.h"

namespace orv {

// Split at "-" (empty pieces dropped): exactly three decimal integers, else (0, 1, 1).
DayMath::Components dayComponents(const QString& day);
// "Mar 5"
QString shortDayLabel(const QString& day);
// "Mar 5, 2024"
QString mediumDayLabel(const QString& day);
// "March 2024"
QString monthYearLabel(const QString& day);
// "Tue, Mar 5, 2024"
QString weekdayDayLabel(const QString& day);
// Ranges are written with " – " (space, EN DASH, space) between their ends.
// An inclusive range; the end year is left out when it equals `currentYear` and both ends share it.
// "Mar 4 – 10", "Feb 26 – Mar 3, 2024", "Dec 25, 2023 – Jan 1, 2024".
QString dayRangeLabel(const QString& start, const QString& end, std::optional<qint64> currentYear);
// Always ends with the end year and never writes the start year: "Dec 25 – Jan 1, 2024".
QString spanLabel(const QString& from, const QString& to);

// "1st", "2nd", "11th", "21st"; negative numbers always get "th".
QString ordinal(qint64 n);
// "a", "a and b", "a, b and c" (no comma before "and").
QString joinedList(const QStringList& items);
// The en_US currency symbol of an ISO code ("$" for USD, "€" for EUR); "$" when there is none.
QString currencySymbol(const QString& currencyCode);
// Decimal en_US with exactly `fractionDigits` digits, rounding half to even: 1234.5 -> "1,234.50".
QString formatNumber(double value, int fractionDigits);
// Compact count: "0"; whole and grouped from 100 on ("1,235"); one decimal below ("99.5", "-250.0").
std::optional<QString> compactNumber(std::optional<double> value);
// "45s", "3m 20s", "2h 5m"; nothing for a missing, non-finite or negative value.
std::optional<QString> durationLabel(std::optional<double> seconds);

}  // namespace orv
