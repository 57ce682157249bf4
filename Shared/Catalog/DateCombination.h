#pragma once
// How the values of several days of one metric combine into the value of a period.
#include <optional>

namespace orv {

class DateCombination {
public:
    enum class Kind { sum, snapshot, rollingUniqueCount, dailyAverage };

    constexpr DateCombination() = default;  // sum

    // The period's value is the sum of its days.
    static constexpr DateCombination sum() { return DateCombination(Kind::sum, 0); }
    // Each value is a count standing on its day; a period takes one day's value, never a sum.
    static constexpr DateCombination snapshot() { return DateCombination(Kind::snapshot, 0); }
    // Each day already counts distinct users over a trailing window of `days` days; never added up.
    static constexpr DateCombination rollingUniqueCount(int days) {
        return DateCombination(Kind::rollingUniqueCount, days);
    }
    // Each day counts distinct things of that day; a period shows a per-day average.
    static constexpr DateCombination dailyAverage() { return DateCombination(Kind::dailyAverage, 0); }

    constexpr Kind kind() const { return m_kind; }
    // The window length, present exactly for `rollingUniqueCount`.
    constexpr std::optional<int> days() const {
        return m_kind == Kind::rollingUniqueCount ? std::optional<int>(m_days) : std::nullopt;
    }

    bool operator==(const DateCombination&) const = default;

private:
    constexpr DateCombination(Kind kind, int days) : m_kind(kind), m_days(days) {}

    Kind m_kind = Kind::sum;
    int m_days = 0;
};

}  // namespace orv
