/*
 * Ties each JSON key of a metrics file to its member in one codec table that both fromJson and
 * toJson go through, so a field added to the table is read and written alike.
 */
#include "Model/Metrics/AppMetricsFile.h"

#include "platform/JsonRecord.h"

namespace orv {

namespace {
constexpr auto kDates = json::DateForm::iso8601;

constexpr json::RecordCodec appMetricsFileCodec{
    json::field("daily", &AppMetricsFile::daily),
    json::dateField("generatedAt", &AppMetricsFile::generatedAt, kDates),
    json::dateField("dataChangedAt", &AppMetricsFile::dataChangedAt, kDates),
    json::field("requestID", &AppMetricsFile::requestID), json::field("status", &AppMetricsFile::status)};

}  // namespace

AppMetricsFile AppMetricsFile::fromJson(const json::Object& object) {
    return appMetricsFileCodec.decode(object);
}

QJsonObject AppMetricsFile::toJson() const {
    return appMetricsFileCodec.encode(*this);
}

}  // namespace orv
