#include "Model/Metrics/AppSyncState.h"

#include "platform/JsonCoding.h"

namespace orv {

namespace {
constexpr auto kDates = json::DateForm::iso8601;
}

AppSyncState AppSyncState::fromJson(const json::Object& o) {
    AppSyncState s;
    s.schemaVersion = o.get<qint64>(QStringLiteral("schemaVersion"));
    s.ongoingRequestID = o.getOptional<QString>(QStringLiteral("ongoingRequestID"));
    s.reportsRequestedAt = o.getOptionalDate(QStringLiteral("reportsRequestedAt"), kDates);
    s.backfillRequestedAt = o.getOptionalDate(QStringLiteral("backfillRequestedAt"), kDates);
    s.lastSyncAttemptAt = o.getOptionalDate(QStringLiteral("lastSyncAttemptAt"), kDates);
    s.lastSyncSucceededAt = o.getOptionalDate(QStringLiteral("lastSyncSucceededAt"), kDates);
    s.lastError = o.getOptional<QString>(QStringLiteral("lastError"));
    s.lastErrorCode = o.getOptional<QString>(QStringLiteral("lastErrorCode"));
    s.nextSyncAttemptAt = o.getOptionalDate(QStringLiteral("nextSyncAttemptAt"), kDates);
    s.snapshotRequestError = o.getOptional<QString>(QStringLiteral("snapshotRequestError"));
    s.integrationErrors = o.get<QMap<QString, QString>>(QStringLiteral("integrationErrors"));
    s.ratingsError = o.getOptional<QString>(QStringLiteral("ratingsError"));
    s.reportsNeedSwitchingOn = o.getOptional<bool>(QStringLiteral("reportsNeedSwitchingOn"));
    s.historyNeedsSwitchingOn = o.getOptional<bool>(QStringLiteral("historyNeedsSwitchingOn"));
    return s;
}

QJsonObject AppSyncState::toJson() const {
    json::ObjectBuilder b;
    b.set(QStringLiteral("schemaVersion"), schemaVersion)
        .set(QStringLiteral("ongoingRequestID"), ongoingRequestID)
        .setDate(QStringLiteral("reportsRequestedAt"), reportsRequestedAt, kDates)
        .setDate(QStringLiteral("backfillRequestedAt"), backfillRequestedAt, kDates)
        .setDate(QStringLiteral("lastSyncAttemptAt"), lastSyncAttemptAt, kDates)
        .setDate(QStringLiteral("lastSyncSucceededAt"), lastSyncSucceededAt, kDates)
        .set(QStringLiteral("lastError"), lastError)
        .set(QStringLiteral("lastErrorCode"), lastErrorCode)
        .setDate(QStringLiteral("nextSyncAttemptAt"), nextSyncAttemptAt, kDates)
        .set(QStringLiteral("snapshotRequestError"), snapshotRequestError)
        .set(QStringLiteral("integrationErrors"), integrationErrors)
        .set(QStringLiteral("ratingsError"), ratingsError)
        .set(QStringLiteral("reportsNeedSwitchingOn"), reportsNeedSwitchingOn)
        .set(QStringLiteral("historyNeedsSwitchingOn"), historyNeedsSwitchingOn);
    return b;
}

}  // namespace orv
