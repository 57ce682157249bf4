/*
 * Measures, checks and words a stretch of quiet days, and converts it to and from JSON. span()
 * supplies the calendar length that both the check and the wording compare with the number of
 * reported days.
 */
#include "Model/Insights/InsightQuietPeriod.h"

#include <cmath>

#include "Model/Insights/InsightChart.h"
#include "platform/DayMath.h"
#include "platform/JsonCoding.h"
#include "platform/JsonRecord.h"

namespace orv {

namespace {

constexpr json::RecordCodec quietPeriodCodec{json::field("start", &InsightQuietPeriod::start),
                                             json::field("end", &InsightQuietPeriod::end),
                                             json::field("reportedDays", &InsightQuietPeriod::reportedDays),
                                             json::field("usualPerDay", &InsightQuietPeriod::usualPerDay)};

}  // namespace

qint64 InsightQuietPeriod::span() const {
    // The 1 counts the first day as well: 3 March to 9 March is 6 days apart but spans 7.
    return DayMath::dayNumber(end) - DayMath::dayNumber(start) + 1;
}

bool InsightQuietPeriod::isWellFormed() const {
    if (!DayMath::isCanonicalDay(start) || !DayMath::isCanonicalDay(end)) return false;
    // Text order stands for date order here, which holds only once both days are known to be
    // canonical. Passing this test makes span() at least 1.
    if (end < start) return false;
    if (reportedDays < 1 || reportedDays > span()) return false;
    return std::isfinite(usualPerDay) && usualPerDay > 0;
}

QString InsightQuietPeriod::durationText() const {
    const QString word = reportedDays == span() ? QStringLiteral("consecutive") : QStringLiteral("reported");
    return QStringLiteral("for %1 %2 days").arg(QString::number(reportedDays), word);
}

InsightQuietPeriod InsightQuietPeriod::fromJson(const json::Object& object) {
    return quietPeriodCodec.decode(object);
}

QJsonObject InsightQuietPeriod::toJson() const {
    return quietPeriodCodec.encode(*this);
}

}  // namespace orv
