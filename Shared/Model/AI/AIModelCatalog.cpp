/*
 * Converts a model catalogue to and from JSON through one field table, so that both directions use
 * the same keys and the same date form.
 */
#include "Model/AI/AIModelCatalog.h"

#include "platform/JsonRecord.h"

namespace orv {

namespace {

// Renaming a key here makes catalogues already stored under the old key unreadable.
constexpr json::RecordCodec aIModelCatalogCodec{
    json::field("models", &AIModelCatalog::models),
    json::field("defaultModelID", &AIModelCatalog::defaultModelID),
    json::dateField("fetchedAt", &AIModelCatalog::fetchedAt, json::DateForm::referenceSeconds)};

}  // namespace

AIModelCatalog AIModelCatalog::fromJson(const json::Object& object) {
    return aIModelCatalogCodec.decode(object);
}

QJsonObject AIModelCatalog::toJson() const {
    return aIModelCatalogCodec.encode(*this);
}

}  // namespace orv
