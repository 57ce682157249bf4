/*
 * Checks the body of an insight card as a whole and converts it to and from JSON. isWellFormed()
 * hands each part that is present to that part's own check, then adds the rule that spans them;
 * fromJson() applies none of this, so a decoded presentation has to be checked before use.
 */
#include "Model/Insights/InsightPresentation.h"

#include <cmath>

#include "platform/JsonCoding.h"
#include "platform/ValueFormatting.h"

namespace orv {

bool InsightPresentation::isWellFormed() const {
    // A summary of nothing but white space counts as empty.
    if (summary.trimmed().isEmpty()) return false;
    if (chart && !chart->isWellFormed()) return false;
    if (quietPeriod && !quietPeriod->isWellFormed()) return false;
    if (recordTrend && !recordTrend->isWellFormed()) return false;
    // The finite test is needed besides the sign test because infinity is greater than 0.
    if (arrivalDownloads && !(std::isfinite(*arrivalDownloads) && *arrivalDownloads > 0)) return false;
    if (countryNumber && *countryNumber <= 0) return false;
    // Each part present adds 1: a chart with a quiet period makes 2 and fails, while a summary
    // alone makes 0 and passes.
    return int(chart.has_value()) + int(quietPeriod.has_value()) + int(recordTrend.has_value()) <= 1;
}

QString InsightPresentation::rangeLabel(const QString& start, const QString& end) {
    if (start == end) return shortDayLabel(start);
    return shortDayLabel(start) + QChar(0x2013) + shortDayLabel(end);
}

InsightPresentation InsightPresentation::fromJson(const json::Object& object) {
    InsightPresentation presentation;
    presentation.summary = object.get<QString>("summary");
    presentation.chart = object.getOptional<InsightChart>("chart");
    presentation.quietPeriod = object.getOptional<InsightQuietPeriod>("quietPeriod");
    presentation.recordTrend = object.getOptional<InsightRecordTrend>("recordTrend");
    presentation.arrivalDownloads = object.getOptional<double>("arrivalDownloads");
    presentation.countryNumber = object.getOptional<qint64>("countryNumber");
    return presentation;
}

QJsonObject InsightPresentation::toJson() const {
    return json::ObjectBuilder()
        .set("summary", summary)
        .set("chart", chart)
        .set("quietPeriod", quietPeriod)
        .set("recordTrend", recordTrend)
        .set("arrivalDownloads", arrivalDownloads)
        .set("countryNumber", countryNumber);
}

}  // namespace orv
