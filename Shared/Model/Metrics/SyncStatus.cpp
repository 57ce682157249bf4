/*
 * Converts the report request state and its nested snapshot records to and from JSON. The outer
 * record holds a snapshot status, which in turn holds one small record per report, and each level
 * handles only its own keys. No read passes a fallback value, unlike the settings record.
 */
#include "Model/Metrics/SyncStatus.h"

#include "platform/JsonCoding.h"

namespace orv {

SyncStatus::SnapshotReportStatus SyncStatus::SnapshotReportStatus::fromJson(const json::Object& o) {
    return {o.get<qint64>(QStringLiteral("instancesFound")), o.get<qint64>(QStringLiteral("days"))};
}

QJsonObject SyncStatus::SnapshotReportStatus::toJson() const {
    return json::ObjectBuilder()
        .set(QStringLiteral("instancesFound"), instancesFound)
        .set(QStringLiteral("days"), days);
}

SyncStatus::SnapshotStatus SyncStatus::SnapshotStatus::fromJson(const json::Object& o) {
    // The reports are keyed by name in a std::map, so they are held in name order whatever order
    // the JSON had.
    return {o.get<bool>(QStringLiteral("present")),
            o.get<std::map<QString, SnapshotReportStatus>>(QStringLiteral("reports"))};
}

QJsonObject SyncStatus::SnapshotStatus::toJson() const {
    return json::ObjectBuilder()
        .set(QStringLiteral("present"), present)
        .set(QStringLiteral("reports"), reports);
}

// The first three values are lists of the same type, so their order here must follow the field
// order; the compiler would not notice an exchange.
SyncStatus SyncStatus::fromJson(const json::Object& o) {
    return {o.get<QStringList>(QStringLiteral("reportsFound")),
            o.get<QStringList>(QStringLiteral("reportsMissing")),
            o.get<QStringList>(QStringLiteral("instancesPending")),
            o.get<SnapshotStatus>(QStringLiteral("snapshot"))};
}

QJsonObject SyncStatus::toJson() const {
    return json::ObjectBuilder()
        .set(QStringLiteral("reportsFound"), reportsFound)
        .set(QStringLiteral("reportsMissing"), reportsMissing)
        .set(QStringLiteral("instancesPending"), instancesPending)
        .set(QStringLiteral("snapshot"), snapshot);
}

}  // namespace orv
