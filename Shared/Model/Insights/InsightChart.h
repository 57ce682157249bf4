#pragma once
// The small chart an insight card may carry: two to 32 labelled points drawn in one of seven styles,
// with the unit that decides how values are written. Detectors build a chart and attach it only when
// it is well formed; the Insights tab checks again before drawing, since a file written by another
// version may hold anything. Decoding never validates: well-formedness is a separate question.
//
// JSON: the field names as keys; "day" and "threshold" may be missing or null; the enumerations are
// written as their case names and any other text fails the chart. A non-finite number cannot be
// written and makes encoding throw EncodingError.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace orv {

namespace json {
class Object;
}

struct InsightChart {
    enum class Style { comparison, weeklyTrend, ratingWeeks, threeWeeks, saleSplit, averageRating, bars };
    // percent values are fractions (0.25 is 25 %); seconds are seconds; money is US dollars.
    enum class Unit { count, decimal, percent, seconds, money, stars };

    struct Point {
        QString label;  // unique within the chart
        double value = 0;
        std::optional<QString> day;

        // Doubles compare numerically, so a NaN equals nothing.
        bool operator==(const Point&) const = default;
        static Point fromJson(const json::Object& object);
        QJsonObject toJson() const;
    };

    Style style = Style::comparison;
    QString title;
    Unit unit = Unit::count;
    QList<Point> points;
    QString caption;  // may be empty
    // Required by averageRating charts, where it is the mark the average is judged against.
    std::optional<double> threshold;

    bool operator==(const InsightChart&) const = default;

    bool isWellFormed() const;
    // The value as the chart's unit writes it, independent of the user's locale: 1,235 (count),
    // 12.3% (percent), 1.5 min (seconds), -$3.00 (money), 4.2 (decimal, stars).
    QString format(double value) const;

    static QString rawValue(Style style);
    static QString rawValue(Unit unit);
    static std::optional<Style> styleFromRawValue(const QString& rawValue);
    static std::optional<Unit> unitFromRawValue(const QString& rawValue);

    static InsightChart fromJson(const json::Object& object);
    QJsonObject toJson() const;

    // The money form shared with the record-trend strip: "-" for a negative value, "$", then the
    // absolute value grouped with two fraction digits.
    static QString moneyText(double value);
    // A count rounded half away from zero and grouped: 1234.6 gives 1,235.
    static QString countText(double value);
};

}  // namespace orv
