#pragma once
// One chart of an AI-written report: a title, a chart type, how its values read, and the labelled
// values in display order. The agent's chart compiler computes it and stores it in the report's
// Markdown as a fenced "orvenna-chart" block (ReportChartMarkup); the application draws it.
//
// JSON: exactly the keys "version", "kind", "title", "metric", "valueKind", "currency" and
// "points" (each point {"label", "value"}), all required; a kind or value kind outside the cases
// fails the whole chart. Written with sorted keys on one line. A plain value; pure.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace orv {

namespace json {
class Object;
}

struct ReportChart {
    enum class Kind { line, bar, pie, donut };
    // How a value reads: a count of things, money in `currency`, a fraction (0.034 is 3.4 %), a plain
    // quotient, or seconds.
    enum class ValueKind { count, money, rate, ratio, duration };

    struct Point {
        QString label;
        double value = 0;
        bool operator==(const Point&) const = default;
        static Point fromJson(const json::Object& object);
        QJsonObject toJson() const;
    };

    int version = 1;
    Kind kind = Kind::line;
    QString title;
    QString metric;
    ValueKind valueKind = ValueKind::count;
    QString currency;
    QList<Point> points;

    bool operator==(const ReportChart&) const = default;

    // A point's value as the portable text of a report writes it: 1,235 (count), -$3.50 (money),
    // 4.12% (rate), 2.5 (ratio), 1m 5s (duration).
    QString pointText(double value) const;

    // The case names ("line", "rate", ...); nothing for another text.
    static QString rawValue(Kind kind);
    static QString rawValue(ValueKind kind);
    static std::optional<Kind> kindFromRawValue(const QString& text);
    static std::optional<ValueKind> valueKindFromRawValue(const QString& text);

    static ReportChart fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
