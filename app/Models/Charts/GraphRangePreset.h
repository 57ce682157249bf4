#pragma once
// The presets of a graph's range menu ("Last 30 Days", "Previous Month", "Lifetime", ...) and the
// day arithmetic that turns one into a range. Every preset is anchored on the latest day the graph's
// data holds, not on today. Pure values; any thread.
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <optional>

#include "platform/DayMath.h"

namespace orv {

class GraphRangePreset {
public:
    // Declaration order; `lastYears` carries a count of years.
    enum class Kind {
        last7Days,
        last30Days,
        last90Days,
        last365Days,
        lastYears,
        lastWeek,
        lastMonth,
        previousYear,
        yearToDate,
        lifetime,
    };

    constexpr GraphRangePreset(Kind kind) : m_kind(kind) {}
    static constexpr GraphRangePreset lastYears(int count) {
        return GraphRangePreset(Kind::lastYears, count);
    }

    Kind kind() const { return m_kind; }
    // The count of `lastYears`; 0 for every other preset.
    int years() const { return m_years; }

    // "Last 7 Days", "Last 3 Years" (also for a count of 1), "Previous Week", "Lifetime", ...
    QString title() const;

    // The preset's first and last day for data from `earliest` through `latest`, cut to that data.
    // Nothing when the cut range is inverted (the preset's whole span lies outside the data): such a
    // preset has no range to offer or to bucket.
    std::optional<DayMath::DateSpan> dateRange(const QString& earliest, const QString& latest) const;

    bool operator==(const GraphRangePreset&) const = default;

private:
    constexpr GraphRangePreset(Kind kind, int years) : m_kind(kind), m_years(years) {}

    Kind m_kind;
    int m_years = 0;
};

inline size_t qHash(const GraphRangePreset& preset, size_t seed = 0) {
    return qHashMulti(seed, int(preset.kind()), preset.years());
}

// What a graph's range menu or a drag across the chart chose: a preset over the data's value span,
// exact days, or the span the graph was opened with.
class GraphRangeChoice {
public:
    enum class Kind { preset, custom, asOpened };

    static GraphRangeChoice preset(GraphRangePreset preset) {
        return GraphRangeChoice(Kind::preset, preset, {});
    }
    static GraphRangeChoice custom(const QString& start, const QString& end) {
        return GraphRangeChoice(Kind::custom, GraphRangePreset::Kind::lifetime, {start, end});
    }
    static GraphRangeChoice asOpened() {
        return GraphRangeChoice(Kind::asOpened, GraphRangePreset::Kind::lifetime, {});
    }

    Kind kind() const { return m_kind; }
    // The preset of a `preset` choice (lifetime for the other kinds).
    GraphRangePreset presetValue() const { return m_preset; }
    // The days of a `custom` choice (empty for the other kinds).
    const DayMath::DateSpan& days() const { return m_days; }

    bool operator==(const GraphRangeChoice&) const = default;

    // The presets a graph's range menu offers for data from `earliest` through `latest`, in menu
    // order: the rolling spans worth their length, "Last n Years" for every n whose full span the data
    // covers (from 2), then the calendar presets and Lifetime.
    static QList<GraphRangePreset> options(const QString& earliest, const QString& latest);

private:
    GraphRangeChoice(Kind kind, GraphRangePreset preset, DayMath::DateSpan days)
        : m_kind(kind), m_preset(preset), m_days(std::move(days)) {}

    Kind m_kind;
    GraphRangePreset m_preset;
    DayMath::DateSpan m_days;
};

}  // namespace orv
