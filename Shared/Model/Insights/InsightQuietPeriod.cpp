#include "Model/Insights/InsightQuietPeriod.h"

#include <cmath>

#include "Model/Insights/InsightChart.h"
#include "platform/DayMath.h"
#include "platform/JsonCoding.h"

namespace orv {

qint64 InsightQuietPeriod::span() const {
    return DayMath::dayNumber(end) - DayMath::dayNumber(start) + 1;
}

bool InsightQuietPeriod::isWellFormed() const {
    if (!DayMath::isCanonicalDay(start) || !DayMath::isCanonicalDay(end)) return false;
    if (end < start) return false;
    if (reportedDays < 1 || reportedDays > span()) return false;
    return std::isfinite(usualPerDay) && usualPerDay > 0;
}

QString InsightQuietPeriod::durationText() const {
    const QString word = reportedDays == span() ? QStringLiteral("consecutive") : QStringLiteral("reported");
    return QStringLiteral("for %1 %2 days").arg(QString::number(reportedDays), word);
}

InsightQuietPeriod InsightQuietPeriod::fromJson(const json::Object& object) {
    InsightQuietPeriod period;
    period.start = object.get<QString>("start");
    period.end = object.get<QString>("end");
    period.reportedDays = object.get<qint64>("reportedDays");
    period.usualPerDay = object.get<double>("usualPerDay");
    return period;
}

QJsonObject InsightQuietPeriod::toJson() const {
    return json::ObjectBuilder()
        .set("start", start)
        .set("end", end)
        .set("reportedDays", reportedDays)
        .set("usualPerDay", usualPerDay);
}

}  // namespace orv
