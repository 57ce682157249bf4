#include "Model/AI/AIModelCatalog.h"

#include "platform/JsonCoding.h"

namespace orv {

AIModelCatalog AIModelCatalog::fromJson(const json::Object& object) {
    AIModelCatalog catalog;
    catalog.models = object.get<QList<AIModelChoice>>(QStringLiteral("models"));
    catalog.defaultModelID = object.get<QString>(QStringLiteral("defaultModelID"));
    catalog.fetchedAt = object.getDate(QStringLiteral("fetchedAt"), json::DateForm::referenceSeconds);
    return catalog;
}

QJsonObject AIModelCatalog::toJson() const {
    return json::ObjectBuilder()
        .set(QStringLiteral("models"), models)
        .set(QStringLiteral("defaultModelID"), defaultModelID)
        .setDate(QStringLiteral("fetchedAt"), fetchedAt, json::DateForm::referenceSeconds);
}

}  // namespace orv
