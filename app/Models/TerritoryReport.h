#pragma once
// The Territories view's report of an app's metrics by territory. Here: the period and the sort
// column the view offers, whose text raw values are what the window state stores; an unknown text
// names neither (the view falls back to `last30` and `firstTimeDownloads`).
#include <QList>
#include <QString>
#include <optional>

namespace orv {

struct TerritoryReport {
    class Range {
    public:
        enum Value { last7, last30, last90, last365, allTime };

        constexpr Range() = default;
        constexpr Range(Value value) : m_value(value) {}
        constexpr operator Value() const { return m_value; }

        static std::optional<Range> fromRawValue(const QString& rawValue);
        QString rawValue() const;
        static const QList<Range>& allCases();

    private:
        Value m_value = last30;
    };

    class Column {
    public:
        enum Value { impressions, pageViews, conversionRate, firstTimeDownloads, redownloads, sales };

        constexpr Column() = default;
        constexpr Column(Value value) : m_value(value) {}
        constexpr operator Value() const { return m_value; }

        static std::optional<Column> fromRawValue(const QString& rawValue);
        QString rawValue() const;
        static const QList<Column>& allCases();

    private:
        Value m_value = firstTimeDownloads;
    };
};

}  // namespace orv
