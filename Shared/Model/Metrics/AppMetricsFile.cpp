#include "Model/Metrics/AppMetricsFile.h"

#include "platform/JsonCoding.h"

namespace orv {

namespace {
constexpr auto kDates = json::DateForm::iso8601;
}

AppMetricsFile AppMetricsFile::fromJson(const json::Object& o) {
    AppMetricsFile file;
    file.daily = o.get<DailyMetricsByDay>(QStringLiteral("daily"));
    file.generatedAt = o.getDate(QStringLiteral("generatedAt"), kDates);
    file.dataChangedAt = o.getOptionalDate(QStringLiteral("dataChangedAt"), kDates);
    file.requestID = o.getOptional<QString>(QStringLiteral("requestID"));
    file.status = o.get<SyncStatus>(QStringLiteral("status"));
    return file;
}

QJsonObject AppMetricsFile::toJson() const {
    json::ObjectBuilder b;
    b.set(QStringLiteral("daily"), daily)
        .setDate(QStringLiteral("generatedAt"), generatedAt, kDates)
        .setDate(QStringLiteral("dataChangedAt"), dataChangedAt, kDates)
        .set(QStringLiteral("requestID"), requestID)
        .set(QStringLiteral("status"), status);
    return b;
}

}  // namespace orv
