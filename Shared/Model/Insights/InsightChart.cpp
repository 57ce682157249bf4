/*
 * Checks, formats and JSON-codes the small chart of an insight card. Decoding maps the style and
 * unit texts to enumerators through two name tables and throws on an unknown text; whether the
 * points make sense is left to isWellFormed(), which applies common rules first and then those of
 * the chart's style. The unit decides how format() writes a number, and the count and money forms
 * are static so that other code can use them without a chart.
 */
#include "Model/Insights/InsightChart.h"

#include <QSet>
#include <cmath>

#include "platform/DayMath.h"
#include "platform/JsonCoding.h"
#include "platform/JsonRecord.h"
#include "platform/ValueFormatting.h"
#include "utils/StringExtras.h"

namespace orv {

namespace {

// Indexed by the enumerator's number, so the order must match Style in the header: saleSplit is 4
// and finds the fifth entry. These texts are also the stored JSON values, so changing one makes
// files that hold the old text fail to decode.
const QStringList& styleNames() {
    static const QStringList names = {"comparison", "weeklyTrend",   "ratingWeeks", "threeWeeks",
                                      "saleSplit",  "averageRating", "bars"};
    return names;
}

// Follows the same rule as styleNames(): the order must match Unit.
const QStringList& unitNames() {
    static const QStringList names = {"count", "decimal", "percent", "seconds", "money", "stars"};
    return names;
}

// Every point carries a canonical day and each lies exactly a week after the one before.
bool isWeeklyRun(const QList<InsightChart::Point>& points) {
    for (qsizetype i = 0; i < points.size(); ++i) {
        const auto& day = points[i].day;
        if (!day || !DayMath::isCanonicalDay(*day)) return false;
        // Going through day numbers carries the step over month and year ends: 26 February 2024
        // must be followed by 4 March. The previous day can be dereferenced because the turn
        // before has already checked it.
        if (i > 0 && DayMath::dayString(DayMath::dayNumber(*points[i - 1].day) + 7) != *day) return false;
    }
    return true;
}

// One field list serves both decoding and encoding, so a key cannot differ between the two
// directions.
constexpr json::RecordCodec pointCodec{json::field("label", &InsightChart::Point::label),
                                       json::field("value", &InsightChart::Point::value),
                                       json::field("day", &InsightChart::Point::day)};

}  // namespace

QString InsightChart::rawValue(Style style) {
    return styleNames().at(int(style));
}
QString InsightChart::rawValue(Unit unit) {
    return unitNames().at(int(unit));
}

// The position in the table is the enumerator's number. Matching is exact, case included, so
// "Bars" gives nullopt.
std::optional<InsightChart::Style> InsightChart::styleFromRawValue(const QString& rawValue) {
    const qsizetype i = styleNames().indexOf(rawValue);
    if (i < 0) return std::nullopt;
    return Style(i);
}

std::optional<InsightChart::Unit> InsightChart::unitFromRawValue(const QString& rawValue) {
    const qsizetype i = unitNames().indexOf(rawValue);
    if (i < 0) return std::nullopt;
    return Unit(i);
}

bool InsightChart::isWellFormed() const {
    // Outer limits for every style; the switch below narrows them to exactly two or three points
    // for some styles.
    if (points.size() < 2 || points.size() > 32) return false;
    if (title.isEmpty()) return false;
    QSet<QString> labels;
    for (const Point& point : points) {
        // NaN fails the comparison; negative zero passes it.
        if (point.label.isEmpty() || !std::isfinite(point.value) || !(point.value >= 0)) return false;
        // Labels are compared exactly, so "Mon" and "mon" count as different.
        if (labels.contains(point.label)) return false;
        labels.insert(point.label);
    }
    // A style value outside the enumeration matches no case and ends at the final return false.
    switch (style) {
        case Style::comparison:
        case Style::bars:
            return points.size() == 2;
        case Style::saleSplit:
            // The loop above has ruled out negative and non-finite values, so only the upper limit
            // of a fraction, 1 for 100 %, is left to test.
            return points.size() == 2 && unit == Unit::percent && points[0].value <= 1 &&
                   points[1].value <= 1;
        case Style::averageRating: {
            // The negated range test also rejects a NaN threshold, which would slip through a test
            // for less than 1 or greater than 5.
            if (unit != Unit::stars || !threshold || !(*threshold >= 1 && *threshold <= 5)) return false;
            for (qsizetype i = 0; i < points.size(); ++i) {
                const Point& point = points[i];
                if (!(point.value >= 1 && point.value <= 5)) return false;
                if (!point.day || !DayMath::isCanonicalDay(*point.day)) return false;
                // Days must strictly increase, so a repeated day fails, but gaps of any length are
                // allowed, unlike in a weekly run. Comparing the texts relies on canonical days
                // sorting in date order.
                if (i > 0 && !(*points[i - 1].day < *point.day)) return false;
            }
            return true;
        }
        case Style::weeklyTrend:
            return isWeeklyRun(points);
        case Style::ratingWeeks:
        case Style::threeWeeks:
            return points.size() == 3 && isWeeklyRun(points);
    }
    return false;
}

QString InsightChart::countText(double value) {
    double rounded = std::round(value);  // halves away from zero
    // For example, -0.4 rounds to negative zero, which compares equal to 0 and is replaced by
    // plain 0.
    if (rounded == 0) rounded = 0;       // no "-0"
    return formatNumber(rounded, 0);
}

QString InsightChart::moneyText(double value) {
    // The sign is written apart from the amount so that it comes before the currency symbol.
    QString text = value < 0 ? QStringLiteral("-") : QString();
    return text + currencySymbol(QStringLiteral("USD")) + formatNumber(std::fabs(value), 2);
}

QString InsightChart::format(double value) const {
    // The C printf forms, C rounding included, in the C locale: always a full stop and no grouping.
    switch (unit) {
        // Count and money leave the printf forms because they group thousands: 1234.6 is 1,235 as
        // a count but 1234.6 as a decimal.
        case Unit::count:
            return countText(value);
        case Unit::decimal:
        case Unit::stars:
            return qsw::cFormatted("%.1f", value);
        case Unit::percent:
            // Scales the stored fraction to a percentage: 0.123 gives 12.3%.
            return qsw::cFormatted("%.1f%%", value * 100);
        case Unit::seconds:
            return qsw::cFormatted("%.1f min", value / 60);
        case Unit::money:
            return moneyText(value);
    }
    return QString();
}

InsightChart::Point InsightChart::Point::fromJson(const json::Object& object) {
    return pointCodec.decode(object);
}

QJsonObject InsightChart::Point::toJson() const {
    return pointCodec.encode(*this);
}

InsightChart InsightChart::fromJson(const json::Object& object) {
    InsightChart chart;
    const QString style = object.get<QString>("style");
    const auto parsedStyle = styleFromRawValue(style);
    // The error carries the path of the offending key and the text found there.
    if (!parsedStyle)
        throw json::DecodingError(
            json::DecodingError::dataCorrupted, object.pathOf("style"),
            QStringLiteral("Cannot initialize Style from invalid String value %1").arg(style));
    chart.style = *parsedStyle;
    chart.title = object.get<QString>("title");
    const QString unit = object.get<QString>("unit");
    const auto parsedUnit = unitFromRawValue(unit);
    if (!parsedUnit)
        throw json::DecodingError(
            json::DecodingError::dataCorrupted, object.pathOf("unit"),
            QStringLiteral("Cannot initialize Unit from invalid String value %1").arg(unit));
    chart.unit = *parsedUnit;
    chart.points = object.get<QList<Point>>("points");
    chart.caption = object.get<QString>("caption");
    // Left empty when absent, whatever the style; isWellFormed() is what insists on it for
    // averageRating.
    chart.threshold = object.getOptional<double>("threshold");
    return chart;
}

QJsonObject InsightChart::toJson() const {
    return json::ObjectBuilder()
        .set("style", rawValue(style))
        .set("title", title)
        .set("unit", rawValue(unit))
        .set("points", points)
        .set("caption", caption)
        .set("threshold", threshold);
}

}  // namespace orv
