/*
 * Reads and writes the two step counts; the braces fill them by position, so swapping two
 * equal-typed fields would compile yet exchange them.
 */
#include "Model/Metrics/SyncEngineProgress.h"

#include "platform/JsonCoding.h"

namespace orv {

SyncEngineProgress SyncEngineProgress::fromJson(const json::Object& object) {
    return {object.get<qint64>(QStringLiteral("completed")), object.get<qint64>(QStringLiteral("total"))};
}

QJsonObject SyncEngineProgress::toJson() const {
    return json::ObjectBuilder()
        .set(QStringLiteral("completed"), completed)
        .set(QStringLiteral("total"), total);
}

}  // namespace orv
