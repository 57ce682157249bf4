#pragma once
// The bucket size of a chart: one bar or point per day, Monday-to-Sunday week, calendar month or
// calendar year. Saved graph tabs keep it as an integer: week 0, month 1, year 2, day 3 (day was
// added last, so it is 3, not 0). Pure values; any thread.
#include <QHashFunctions>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace orv {

class GraphGranularity {
public:
    // The raw values; allCases() and every menu list day, week, month, year.
    enum Value { week = 0, month = 1, year = 2, day = 3 };

    // One bucket: its first and last day (inclusive, inside the asked range), the longer caption and
    // the caption under a chart column (a second line after "\n" holds the year when the range
    // crosses years).
    struct Bucket {
        QString start;
        QString end;
        QString label;
        QString axisLabel;
        bool operator==(const Bucket&) const = default;
    };

    constexpr GraphGranularity() = default;
    constexpr GraphGranularity(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static const QList<GraphGranularity>& allCases();
    constexpr int rawValue() const { return int(m_value); }
    // Nothing for an integer outside 0 to 3.
    static std::optional<GraphGranularity> fromRawValue(int rawValue);
    // The bucket's word in a sentence: "day", "week", "month", "year".
    QString word() const;

    // The ordered buckets between two day texts, both included; none when `end` is before `start`.
    // Weeks start on the Monday on or before `start`; the first and last bucket are cut to the range.
    QList<Bucket> buckets(const QString& start, const QString& end) const;

    // The granularities worth offering for a span of days (last day number minus first): day up to
    // 92, week from 6, month from 60, year from 365; the current one always stays offered.
    static QList<GraphGranularity> choices(qint64 span, std::optional<GraphGranularity> current);

    // An integer; anything else, or an integer outside 0 to 3, is a decoding error.
    static GraphGranularity fromJsonValue(const QJsonValue& value, const QString& path);
    QJsonValue toJsonValue() const { return rawValue(); }

private:
    Value m_value = week;
};

inline size_t qHash(GraphGranularity granularity, size_t seed = 0) {
    return ::qHash(int(granularity), seed);
}

// Indexes of `wanted` axis labels spread evenly over `count` items, ascending, the first 0 and the
// last count - 1; every index when there is room for all.
QList<qsizetype> evenlySpacedIndices(qsizetype count, qsizetype wanted);

}  // namespace orv
