/*
 * Reads and writes the outcome as a flat JSON object of two members, using the same two keys in
 * both directions.
 */
#include "Model/Agent/IntegrationFetchOutcome.h"

#include "platform/JsonCoding.h"

namespace orv {

IntegrationFetchOutcome IntegrationFetchOutcome::fromJson(const json::Object& object) {
    // A statement of its own, so the count is read before the failures.
    const auto count = object.get<qint64>(QStringLiteral("fetchedAppCount"));
    return IntegrationFetchOutcome(count, object.get<QMap<QString, QString>>(QStringLiteral("failures")));
}

QJsonObject IntegrationFetchOutcome::toJson() const {
    return json::ObjectBuilder()
        .set(QStringLiteral("fetchedAppCount"), fetchedAppCount)
        .set(QStringLiteral("failures"), failures);
}

}  // namespace orv
