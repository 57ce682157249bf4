#include "Model/Metrics/HighlightCard.h"

#include "platform/JsonCoding.h"
#include "platform/RecordHashing.h"

namespace orv {

namespace {

template <class E>
std::optional<E> lookup(const QList<E>& all, const QString& raw) {
    for (E value : all)
        if (HighlightCard::rawValue(value) == raw) return value;
    return std::nullopt;
}

}  // namespace

QString HighlightCard::rawValue(Span span) {
    switch (span) {
        case Span::last7:
            return QStringLiteral("last7");
        case Span::last28:
            return QStringLiteral("last28");
        case Span::last30:
            return QStringLiteral("last30");
        case Span::last90:
            return QStringLiteral("last90");
        case Span::thisMonth:
            return QStringLiteral("thisMonth");
        case Span::lastMonth:
            return QStringLiteral("lastMonth");
        case Span::thisYear:
            return QStringLiteral("thisYear");
        case Span::allTime:
            return QStringLiteral("allTime");
    }
    return QStringLiteral("last30");
}

QString HighlightCard::rawValue(Comparison comparison) {
    switch (comparison) {
        case Comparison::previousPeriod:
            return QStringLiteral("previousPeriod");
        case Comparison::previousYear:
            return QStringLiteral("previousYear");
        case Comparison::none:
            return QStringLiteral("none");
    }
    return QStringLiteral("previousPeriod");
}

QString HighlightCard::rawValue(ChartStyle chart) {
    switch (chart) {
        case ChartStyle::bars:
            return QStringLiteral("bars");
        case ChartStyle::line:
            return QStringLiteral("line");
        case ChartStyle::none:
            return QStringLiteral("none");
    }
    return QStringLiteral("bars");
}

const QList<HighlightCard::Span>& HighlightCard::allSpans() {
    static const QList<Span> all = {Span::last7,     Span::last28,    Span::last30,   Span::last90,
                                    Span::thisMonth, Span::lastMonth, Span::thisYear, Span::allTime};
    return all;
}

const QList<HighlightCard::Comparison>& HighlightCard::allComparisons() {
    static const QList<Comparison> all = {Comparison::previousPeriod, Comparison::previousYear,
                                          Comparison::none};
    return all;
}

const QList<HighlightCard::ChartStyle>& HighlightCard::allChartStyles() {
    static const QList<ChartStyle> all = {ChartStyle::bars, ChartStyle::line, ChartStyle::none};
    return all;
}

std::optional<HighlightCard::Span> HighlightCard::spanFromRawValue(const QString& raw) {
    return lookup(allSpans(), raw);
}

std::optional<HighlightCard::Comparison> HighlightCard::comparisonFromRawValue(const QString& raw) {
    return lookup(allComparisons(), raw);
}

std::optional<HighlightCard::ChartStyle> HighlightCard::chartStyleFromRawValue(const QString& raw) {
    return lookup(allChartStyles(), raw);
}

HighlightCard HighlightCard::fromJson(const json::Object& o) {
    HighlightCard card;  // a fresh id unless the object has one
    if (const auto id = o.getOptional<QUuid>(QStringLiteral("id"))) card.id = *id;
    card.columnID = o.get<QString>(QStringLiteral("columnID"));
    if (const auto raw = o.getOptional<QString>(QStringLiteral("span")))
        card.span = spanFromRawValue(*raw).value_or(Span::last30);
    if (const auto raw = o.getOptional<QString>(QStringLiteral("comparison")))
        card.comparison = comparisonFromRawValue(*raw).value_or(Comparison::previousPeriod);
    if (const auto raw = o.getOptional<QString>(QStringLiteral("chart")))
        card.chart = chartStyleFromRawValue(*raw).value_or(ChartStyle::bars);
    card.colorIndex = o.get<qint64>(QStringLiteral("colorIndex"), 0);
    return card;
}

QJsonObject HighlightCard::toJson() const {
    return json::ObjectBuilder()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("columnID"), columnID)
        .set(QStringLiteral("span"), rawValue(span))
        .set(QStringLiteral("comparison"), rawValue(comparison))
        .set(QStringLiteral("chart"), rawValue(chart))
        .set(QStringLiteral("colorIndex"), colorIndex);
}

size_t qHash(const HighlightCard& card, size_t seed) {
    using namespace hashing;
    size_t h = combine(seed, qHash(card.id, seed));
    h = combine(h, qHash(card.columnID, seed));
    h = combine(h, qHash(HighlightCard::rawValue(card.span), seed));
    h = combine(h, qHash(HighlightCard::rawValue(card.comparison), seed));
    h = combine(h, qHash(HighlightCard::rawValue(card.chart), seed));
    return combine(h, ::qHash(card.colorIndex, seed));
}

}  // namespace orv
