/*
 * Checks, captions and formats the 30-day strip of an insight card, and converts it to and from
 * JSON. The traffic source, or the browseImpressions flag when there is none, decides which point
 * highlightedIndex() singles out, and isWellFormed() then holds that point to the rule for a trend
 * or for a record. The proceeds flag switches the values to money and can change the caption.
 */
#include "Model/Insights/InsightRecordTrend.h"

#include <cmath>

#include "Model/Insights/InsightChart.h"
#include "platform/DayMath.h"
#include "platform/JsonCoding.h"

namespace orv {

namespace {
// Indexed by the enumerator's number, so the order must match TrafficSource; the texts are also
// the stored JSON values.
const QStringList& sourceNames() {
    static const QStringList names = {"browse", "webReferrer", "appReferrer",       "search",
                                      "all",    "downloads",   "firstTimeDownloads"};
    return names;
}
}  // namespace

QString InsightRecordTrend::rawValue(TrafficSource source) {
    return sourceNames().at(int(source));
}

std::optional<InsightRecordTrend::TrafficSource> InsightRecordTrend::trafficSourceFromRawValue(
    const QString& rawValue) {
    const qsizetype i = sourceNames().indexOf(rawValue);
    if (i < 0) return std::nullopt;
    return TrafficSource(i);
}

bool InsightRecordTrend::isLatestReadingTrend() const {
    // A strip without a source is never treated as a trend, even if its series is downloads.
    if (!trafficSource) return false;
    switch (*trafficSource) {
        case TrafficSource::search:
        case TrafficSource::all:
        case TrafficSource::downloads:
        case TrafficSource::firstTimeDownloads:
            return true;
        default:
            return false;
    }
}

qsizetype InsightRecordTrend::highlightedIndex() const {
    // With neither a source nor the browse flag, the last day is singled out whether or not it has
    // a value. An unset flag counts the same as false.
    if (!trafficSource && browseImpressions != true) return points.size() - 1;
    if (isLatestReadingTrend()) {
        // Walks back from the newest day, so trailing days without a report are skipped.
        for (qsizetype i = points.size() - 1; i >= 0; --i)
            if (points[i].value) return i;
        return 0;
    }
    // A record: the largest value, the earliest of equal ones.
    qsizetype best = -1;
    // The strict comparison keeps the earliest of equal values: 5, 9, 9 gives index 1. Days
    // without a value are passed over, and best stays -1 until one is found.
    for (qsizetype i = 0; i < points.size(); ++i)
        if (points[i].value && (best < 0 || *points[i].value > *points[best].value)) best = i;
    return best < 0 ? 0 : best;
}

bool InsightRecordTrend::isWellFormed() const {
    // The size test must come first, since the next line indexes points with a position that
    // exists only in a list that is not empty.
    if (points.size() != 30 || !std::isfinite(previousBest)) return false;
    const std::optional<double> highlighted = points[highlightedIndex()].value;
    if (!highlighted) return false;
    // A trend's latest reading may be 0 and need not beat anything, while a record must lie
    // strictly above previousBest: 12 against 12 fails. The negated forms also reject NaN.
    if (isLatestReadingTrend() ? !(*highlighted >= 0) : !(*highlighted > previousBest)) return false;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const Point& point = points[i];
        if (!DayMath::isCanonicalDay(point.day)) return false;
        // Days other than the highlighted one may lack a value, but a value that is present must
        // be finite.
        if (point.value && !std::isfinite(*point.value)) return false;
        // The days must run on without a gap, month and year ends included, so a day without a
        // report still needs its own point.
        if (i > 0 && DayMath::dayString(DayMath::dayNumber(points[i - 1].day) + 1) != point.day) return false;
    }
    return true;
}

std::optional<QString> InsightRecordTrend::format(std::optional<double> value) const {
    if (!value) return std::nullopt;
    // Comparing the optional with true makes an unset flag behave like false, which gives a count.
    return proceeds == true ? InsightChart::moneyText(*value) : InsightChart::countText(*value);
}

QString InsightRecordTrend::caption() const {
    const QString proceedsCaption = QStringLiteral("Daily proceeds");
    if (!trafficSource) {
        // Proceeds takes precedence over the browse flag if both are set.
        if (proceeds == true) return proceedsCaption;
        return browseImpressions == true ? QStringLiteral("Daily browse impressions")
                                         : QStringLiteral("Daily downloads");
    }
    switch (*trafficSource) {
        case TrafficSource::browse:
            return proceeds == true ? proceedsCaption : QStringLiteral("Daily browse impressions");
        case TrafficSource::webReferrer:
            return QStringLiteral("Daily web-referrer impressions");
        case TrafficSource::appReferrer:
            return QStringLiteral("Daily app-referrer impressions");
        case TrafficSource::search:
            return QStringLiteral("Daily search impressions");
        case TrafficSource::all:
            return QStringLiteral("Daily unique impressions");
        case TrafficSource::downloads:
            return QStringLiteral("Daily downloads");
        case TrafficSource::firstTimeDownloads:
            return QStringLiteral("Daily first-time downloads");
    }
    return QString();
}

InsightRecordTrend::Point InsightRecordTrend::Point::fromJson(const json::Object& object) {
    Point point;
    point.day = object.get<QString>("day");
    point.value = object.getOptional<double>("value");
    return point;
}

QJsonObject InsightRecordTrend::Point::toJson() const {
    return json::ObjectBuilder().set("day", day).set("value", value);
}

InsightRecordTrend InsightRecordTrend::fromJson(const json::Object& object) {
    InsightRecordTrend trend;
    trend.points = object.get<QList<Point>>("points");
    trend.previousBest = object.get<double>("previousBest");
    trend.browseImpressions = object.getOptional<bool>("browseImpressions");
    // A missing source is accepted and leaves the strip to the rules for older files, but an
    // unknown text throws, so that it is not mistaken for a missing one.
    if (const auto source = object.getOptional<QString>("trafficSource")) {
        trend.trafficSource = trafficSourceFromRawValue(*source);
        if (!trend.trafficSource)
            throw json::DecodingError(
                json::DecodingError::dataCorrupted, object.pathOf("trafficSource"),
                QStringLiteral("Cannot initialize TrafficSource from invalid String value %1").arg(*source));
    }
    trend.proceeds = object.getOptional<bool>("proceeds");
    return trend;
}

QJsonObject InsightRecordTrend::toJson() const {
    json::ObjectBuilder builder;
    builder.set("points", points)
        .set("previousBest", previousBest)
        .set("browseImpressions", browseImpressions);
    // The enumerator has to be turned into its text first, which is possible only when a source is
    // set; otherwise the key is left out.
    if (trafficSource) builder.set("trafficSource", rawValue(*trafficSource));
    return builder.set("proceeds", proceeds);
}

}  // namespace orv
