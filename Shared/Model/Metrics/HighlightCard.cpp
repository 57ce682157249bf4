/*
 * Converts a card to and from JSON and hashes it. The three choices are stored as their texts
 * through the rawValue and fromRawValue helpers, which pass on to each choice's own table. Reading
 * starts from a default card and overwrites what the object holds, so the member defaults stand in
 * for absent keys.
 */
#include "Model/Metrics/HighlightCard.h"

#include "platform/JsonCoding.h"
#include "platform/RecordHashing.h"

namespace orv {

QString HighlightCard::rawValue(Span span) {
    return span.rawValue();
}

QString HighlightCard::rawValue(Comparison comparison) {
    return comparison.rawValue();
}

QString HighlightCard::rawValue(ChartStyle chart) {
    return chart.rawValue();
}

const QList<HighlightCard::Span>& HighlightCard::allSpans() {
    return Span::allCases();
}

const QList<HighlightCard::Comparison>& HighlightCard::allComparisons() {
    return Comparison::allCases();
}

const QList<HighlightCard::ChartStyle>& HighlightCard::allChartStyles() {
    return ChartStyle::allCases();
}

// An unknown text gives no value here; the fallback is chosen by fromJson.
std::optional<HighlightCard::Span> HighlightCard::spanFromRawValue(const QString& raw) {
    return Span::fromRawValue(raw);
}

std::optional<HighlightCard::Comparison> HighlightCard::comparisonFromRawValue(const QString& raw) {
    return Comparison::fromRawValue(raw);
}

std::optional<HighlightCard::ChartStyle> HighlightCard::chartStyleFromRawValue(const QString& raw) {
    return ChartStyle::fromRawValue(raw);
}

HighlightCard HighlightCard::fromJson(const json::Object& o) {
    HighlightCard card;  // a fresh id unless the object has one
    if (const auto id = o.getOptional<QUuid>(QStringLiteral("id"))) card.id = *id;
    card.columnID = o.get<QString>(QStringLiteral("columnID"));
    // An absent key leaves the member's default, and an unknown text gets the value named here.
    // The two agree only as long as both are changed together.
    if (const auto raw = o.getOptional<QString>(QStringLiteral("span")))
        card.span = spanFromRawValue(*raw).value_or(Span::last30);
    if (const auto raw = o.getOptional<QString>(QStringLiteral("comparison")))
        card.comparison = comparisonFromRawValue(*raw).value_or(Comparison::previousPeriod);
    if (const auto raw = o.getOptional<QString>(QStringLiteral("chart")))
        card.chart = chartStyleFromRawValue(*raw).value_or(ChartStyle::bars);
    card.colorIndex = o.get<qint64>(QStringLiteral("colorIndex"), 0);
    return card;
}

// The keys must match those fromJson reads. Choices are written as text, so reordering an enum
// leaves saved cards readable.
QJsonObject HighlightCard::toJson() const {
    return json::ObjectBuilder()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("columnID"), columnID)
        .set(QStringLiteral("span"), rawValue(span))
        .set(QStringLiteral("comparison"), rawValue(comparison))
        .set(QStringLiteral("chart"), rawValue(chart))
        .set(QStringLiteral("colorIndex"), colorIndex);
}

// Equal cards must hash alike, so nothing may enter the hash that equality ignores.
size_t qHash(const HighlightCard& card, size_t seed) {
    using namespace hashing;
    size_t h = combine(seed, qHash(card.id, seed));
    h = combine(h, qHash(card.columnID, seed));
    h = combine(h, qHash(HighlightCard::rawValue(card.span), seed));
    h = combine(h, qHash(HighlightCard::rawValue(card.comparison), seed));
    h = combine(h, qHash(HighlightCard::rawValue(card.chart), seed));
    // The qualified name reaches Qt's integer overload: inside orv the plain name finds this card
    // overload first, and a built-in type brings in no other namespace.
    return combine(h, ::qHash(card.colorIndex, seed));
}

}  // namespace orv
