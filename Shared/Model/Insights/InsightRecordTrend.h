#pragma once
// The 30-day strip of an insight card: one point per day of one series, oldest first, with a
// reference level drawn as a line. For a record the strip singles out the record day; for a trend
// (search, unique impressions, downloads) it singles out the latest reading.
//
// JSON: {"points", "previousBest"} required; "browseImpressions", "trafficSource" and "proceeds"
// optional. A point is {"day"} with an optional "value" (absent for a day without a report).
// Decoding never validates; isWellFormed() is the separate check.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace orv {

namespace json {
class Object;
}

struct InsightRecordTrend {
    // The first four are impression sources, `all` the unique impressions of every source, the last
    // two download series.
    enum class TrafficSource { browse, webReferrer, appReferrer, search, all, downloads, firstTimeDownloads };

    struct Point {
        QString day;
        std::optional<double> value;

        bool operator==(const Point&) const = default;
        static Point fromJson(const json::Object& object);
        QJsonObject toJson() const;
    };

    QList<Point> points;
    double previousBest = 0;
    // Only consulted when trafficSource is absent (older files).
    std::optional<bool> browseImpressions;
    std::optional<TrafficSource> trafficSource;
    std::optional<bool> proceeds;  // the series is proceeds, in US dollars

    bool operator==(const InsightRecordTrend&) const = default;

    bool isWellFormed() const;
    // Index into `points` of the point the strip singles out (0 when no point has a value).
    qsizetype highlightedIndex() const;
    // Money when the series is proceeds, else a rounded count; nothing for a missing value. The
    // reference level is written the same way.
    std::optional<QString> format(std::optional<double> value) const;
    QString caption() const;

    static QString rawValue(TrafficSource source);
    static std::optional<TrafficSource> trafficSourceFromRawValue(const QString& rawValue);

    static InsightRecordTrend fromJson(const json::Object& object);
    QJsonObject toJson() const;

private:
    // search, all, downloads and firstTimeDownloads: a trend that singles out its latest reading.
    bool isLatestReadingTrend() const;
};

}  // namespace orv
