#pragma once
// One of the small figure cards at the top of the dashboard: which metric column it shows, over
// which days, compared with which earlier period, drawn with which small chart and colour. Kept per
// dashboard section in the tracked app's `highlightCards`, saved with the configuration.
//
// JSON: all six keys written ("id" as upper-case UUID text). Reading is lenient: only "columnID" is
// required; a missing "id" gets a fresh random id, a missing or unknown span, comparison or chart
// reads as last30, previousPeriod, bars, a missing colour index as 0. A value of the wrong JSON
// type (or an id that is no UUID) still fails the card.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

#include "platform/TextEnum.h"

namespace orv {

namespace json {
class Object;
}

struct HighlightCard {
    // Each choice is one table: its cases and their stored texts, in menu order. A new case does not
    // build until it has its text here, and every switch over the choice in the application (its
    // menu title, its drawing) refuses to build until it handles the case.
    class Span : public TextEnum<Span> {
    public:
        enum Value { last7, last28, last30, last90, thisMonth, lastMonth, thisYear, allTime };
        static constexpr int count = allTime + 1;
        static constexpr auto kRawValues = enumTexts<count>(
            u"last7", u"last28", u"last30", u"last90", u"thisMonth", u"lastMonth", u"thisYear", u"allTime");

        constexpr Span(Value value) : m_value(value) {}
        constexpr operator Value() const { return m_value; }

    private:
        Value m_value;
    };
    class Comparison : public TextEnum<Comparison> {
    public:
        enum Value { previousPeriod, previousYear, none };
        static constexpr int count = none + 1;
        static constexpr auto kRawValues = enumTexts<count>(u"previousPeriod", u"previousYear", u"none");

        constexpr Comparison(Value value) : m_value(value) {}
        constexpr operator Value() const { return m_value; }

    private:
        Value m_value;
    };
    class ChartStyle : public TextEnum<ChartStyle> {
    public:
        enum Value { bars, line, none };
        static constexpr int count = none + 1;
        static constexpr auto kRawValues = enumTexts<count>(u"bars", u"line", u"none");

        constexpr ChartStyle(Value value) : m_value(value) {}
        constexpr operator Value() const { return m_value; }

    private:
        Value m_value;
    };

    QUuid id = QUuid::createUuid();
    // A timeline column id.
    QString columnID;
    Span span = Span::last30;
    Comparison comparison = Comparison::previousPeriod;
    ChartStyle chart = ChartStyle::bars;
    // Index into the highlight-card palette.
    qint64 colorIndex = 0;

    bool operator==(const HighlightCard&) const = default;

    static QString rawValue(Span span);
    static QString rawValue(Comparison comparison);
    static QString rawValue(ChartStyle chart);
    static std::optional<Span> spanFromRawValue(const QString& rawValue);
    static std::optional<Comparison> comparisonFromRawValue(const QString& rawValue);
    static std::optional<ChartStyle> chartStyleFromRawValue(const QString& rawValue);
    static const QList<Span>& allSpans();
    static const QList<Comparison>& allComparisons();
    static const QList<ChartStyle>& allChartStyles();

    static HighlightCard fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

size_t qHash(const HighlightCard& card, size_t seed = 0);

}  // namespace orv
