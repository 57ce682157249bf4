/*
 * Reads and writes an app's sync state and works out when the app last synced. toJson passes the
 * error texts through AppLog::redactSecrets, while fromJson takes them as they stand, so a state
 * read back can differ from the one in memory where redaction changed a text.
 */
#include "Model/Metrics/AppSyncState.h"

#include "platform/AppLog.h"
#include "platform/JsonCoding.h"

namespace orv {

namespace {
constexpr auto kDates = json::DateForm::iso8601;

// Error texts reach the file without the secrets a server may have echoed into them.
std::optional<QString> storedErrorText(const std::optional<QString>& text) {
    // An absent error stays absent instead of turning into an empty text.
    if (!text) return std::nullopt;
    return AppLog::redactSecrets(*text);
}
}  // namespace

// schemaVersion and integrationErrors are required; the other fields may be absent.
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

// Prefers the state's own success time. fileTime is called only when that is unknown, so a caller
// can leave costly work to it, and an empty function counts as having no time.
std::optional<QDateTime> AppSyncState::lastSyncedAt(
    const std::function<std::optional<QDateTime>()>& fileTime) const {
    // A date in year 1 or earlier counts as no date: 0001-01-01 is refused, 0002-01-01 accepted.
    // The year is taken in UTC so that the date's own offset cannot change the answer.
    const auto known = [](const std::optional<QDateTime>& at) {
        return at && at->isValid() && at->toUTC().date().year() > 1;
    };
    if (known(lastSyncSucceededAt)) return lastSyncSucceededAt;
    std::optional<QDateTime> file = fileTime ? fileTime() : std::nullopt;
    if (known(file)) return file;
    return std::nullopt;
}

QJsonObject AppSyncState::toJson() const {
    // Redacts into a copy, so the state in memory keeps its full texts. Only the values are
    // redacted; the keys are written unchanged.
    QMap<QString, QString> storedIntegrationErrors;
    for (auto it = integrationErrors.cbegin(); it != integrationErrors.cend(); ++it)
        storedIntegrationErrors.insert(it.key(), AppLog::redactSecrets(it.value()));
    json::ObjectBuilder b;
    b.set(QStringLiteral("schemaVersion"), schemaVersion)
        .set(QStringLiteral("ongoingRequestID"), ongoingRequestID)
        .setDate(QStringLiteral("reportsRequestedAt"), reportsRequestedAt, kDates)
        .setDate(QStringLiteral("backfillRequestedAt"), backfillRequestedAt, kDates)
        .setDate(QStringLiteral("lastSyncAttemptAt"), lastSyncAttemptAt, kDates)
        .setDate(QStringLiteral("lastSyncSucceededAt"), lastSyncSucceededAt, kDates)
        .set(QStringLiteral("lastError"), storedErrorText(lastError))
        .set(QStringLiteral("lastErrorCode"), lastErrorCode)
        .setDate(QStringLiteral("nextSyncAttemptAt"), nextSyncAttemptAt, kDates)
        .set(QStringLiteral("snapshotRequestError"), storedErrorText(snapshotRequestError))
        .set(QStringLiteral("integrationErrors"), storedIntegrationErrors)
        .set(QStringLiteral("ratingsError"), storedErrorText(ratingsError))
        .set(QStringLiteral("reportsNeedSwitchingOn"), reportsNeedSwitchingOn)
        .set(QStringLiteral("historyNeedsSwitchingOn"), historyNeedsSwitchingOn);
    return b;
}

}  // namespace orv
