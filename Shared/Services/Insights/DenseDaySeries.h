#pragma once
// A day-keyed series (day text -> value) laid out by day number over a window of days, so that a
// detector walking windows around each of years of days reads a day by its index instead of making
// its text and looking it up. A day of the window holds exactly what a look-up of that day's
// canonical text (DayMath::dayString) in the series finds; a day outside the window holds nothing.
//
// A value; any thread.
#include <QString>
#include <map>
#include <vector>

#include "platform/DayMath.h"

namespace orv {

template <typename T>
class DenseDaySeries {
public:
    DenseDaySeries() = default;
    // The series' days from `first` through `last` (day numbers). A window longer than twice
    // DayMath::maxSpanDays holds nothing: callers bound their spans by it, and reach a few weeks
    // beyond them at most.
    DenseDaySeries(const std::map<QString, T>& series, qint64 first, qint64 last) : m_first(first) {
        if (last < first || last - first > 2 * DayMath::maxSpanDays) return;
        m_values.assign(std::size_t(last - first + 1), T());
        m_has.assign(m_values.size(), 0);
        for (const auto& [text, value] : series) {
            const qint64 day = DayMath::dayNumber(text);
            // Only the text a look-up of that day would name: other texts read as some day too.
            if (day < first || day > last || DayMath::dayString(day) != text) continue;
            m_values[std::size_t(day - first)] = value;
            m_has[std::size_t(day - first)] = 1;
        }
    }

    // The day's value; null when the series has none for it.
    const T* find(qint64 day) const {
        if (day < m_first || day - m_first >= qint64(m_has.size())) return nullptr;
        const std::size_t at = std::size_t(day - m_first);
        return m_has[at] ? &m_values[at] : nullptr;
    }
    bool contains(qint64 day) const { return find(day) != nullptr; }

private:
    qint64 m_first = 0;
    std::vector<T> m_values;
    std::vector<char> m_has;
};

}  // namespace orv
