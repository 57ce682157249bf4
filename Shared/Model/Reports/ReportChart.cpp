/*
 * Converts charts to and from JSON and writes their values as display text. Each enum has one list
 * of names indexed by the case's number, and that list serves encoding, lookup and decoding alike.
 * An unknown name gives nothing from the plain lookups but throws during decoding, which fails the
 * whole chart. Text formatting takes no part in the JSON and depends only on the value, the value
 * kind and, for money, the currency.
 */
#include "Model/Reports/ReportChart.h"

#include <QStringList>
#include <cmath>

#include "platform/JsonCoding.h"
#include "platform/ValueFormatting.h"
#include "utils/StringExtras.h"

namespace orv {

namespace {

// In the order of Kind: rawValue uses the case's number as the index, and kindFromRawValue casts
// the index back.
const QStringList& kindNames() {
    static const QStringList names = {"line", "bar", "pie", "donut"};
    return names;
}

// In the order of ValueKind, for the same reason.
const QStringList& valueKindNames() {
    static const QStringList names = {"count", "money", "rate", "ratio", "duration"};
    return names;
}

// Reads a required text and maps it with the given lookup. The error carries the key's path and
// the offending text, so a bad chart can be traced to its field.
template <class E>
E decodeCase(const json::Object& object, const QString& key, std::optional<E> (*read)(const QString&),
             const char* type) {
    const QString text = object.get<QString>(key);
    const std::optional<E> value = read(text);
    if (!value)
        throw json::DecodingError(json::DecodingError::dataCorrupted, object.pathOf(key),
                                  QStringLiteral("Cannot initialize %1 from invalid String value %2")
                                      .arg(QString::fromLatin1(type), text));
    return *value;
}

}  // namespace

QString ReportChart::rawValue(Kind kind) {
    return kindNames().at(int(kind));
}

QString ReportChart::rawValue(ValueKind kind) {
    return valueKindNames().at(int(kind));
}

std::optional<ReportChart::Kind> ReportChart::kindFromRawValue(const QString& text) {
    const qsizetype i = kindNames().indexOf(text);
    return i < 0 ? std::nullopt : std::optional(Kind(i));
}

std::optional<ReportChart::ValueKind> ReportChart::valueKindFromRawValue(const QString& text) {
    const qsizetype i = valueKindNames().indexOf(text);
    return i < 0 ? std::nullopt : std::optional(ValueKind(i));
}

QString ReportChart::pointText(double value) const {
    switch (valueKind) {
        case ValueKind::count: {
            double rounded = std::round(value);
            // Drops the sign of a negative zero: -0.4 rounds to -0, which compares equal to 0.
            if (rounded == 0) rounded = 0;
            return formatNumber(rounded, 0);
        }
        case ValueKind::money:
            // The sign is written before the symbol, so the amount itself is formatted without
            // one.
            return (value < 0 ? QStringLiteral("-") : QString()) + currencySymbol(currency) +
                   formatNumber(std::fabs(value), 2);
        case ValueKind::rate:
            return qsw::cFormatted("%.2f%%", value * 100);
        case ValueKind::ratio: {
            // Keeps one decimal: 2.46 becomes 24.6, rounds to 25 and gives 2.5.
            double rounded = std::round(value * 10) / 10;
            if (rounded == 0) rounded = 0;
            return formatNumber(rounded, 1);
        }
        case ValueKind::duration:
            return durationLabel(value).value_or(QStringLiteral("0s"));
    }
    return QString();
}

ReportChart::Point ReportChart::Point::fromJson(const json::Object& object) {
    // Filled by position, so the order must follow the members of Point.
    return {object.get<QString>("label"), object.get<double>("value")};
}

QJsonObject ReportChart::Point::toJson() const {
    return json::ObjectBuilder().set("label", label).set("value", value);
}

ReportChart ReportChart::fromJson(const json::Object& object) {
    ReportChart chart;
    // Accepts whatever number is stored; ReportChartMarkup::isAcceptable is what limits it to 1.
    chart.version = object.get<int>("version");
    chart.kind = decodeCase<Kind>(object, "kind", &kindFromRawValue, "Kind");
    chart.title = object.get<QString>("title");
    chart.metric = object.get<QString>("metric");
    chart.valueKind = decodeCase<ValueKind>(object, "valueKind", &valueKindFromRawValue, "ValueKind");
    chart.currency = object.get<QString>("currency");
    chart.points = object.get<QList<Point>>("points");
    return chart;
}

QJsonObject ReportChart::toJson() const {
    return json::ObjectBuilder()
        .set("version", version)
        .set("kind", rawValue(kind))
        .set("title", title)
        .set("metric", metric)
        .set("valueKind", rawValue(valueKind))
        .set("currency", currency)
        .set("points", points);
}

}  // namespace orv
