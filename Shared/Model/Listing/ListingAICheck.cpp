#include "Model/Listing/ListingAICheck.h"

#include "platform/JsonCoding.h"

namespace orv {

ListingAICheck::Typo ListingAICheck::Typo::fromJson(const json::Object& object) {
    Typo typo;
    typo.word = object.get<QString>("word");
    typo.fix = object.get<QString>("fix");
    typo.context = object.getOptional<QString>("context");
    return typo;
}

QJsonObject ListingAICheck::Typo::toJson() const {
    return json::ObjectBuilder().set("word", word).set("fix", fix).set("context", context);
}

ListingAICheck::Finding ListingAICheck::Finding::fromJson(const json::Object& object) {
    Finding finding;
    finding.field = object.get<Field>("field");
    finding.locale = object.get<QString>("locale");
    finding.key = object.get<QString>("key");
    finding.platforms = object.getOptional<QStringList>("platforms");
    finding.text = object.getOptional<QString>("text");
    finding.typos = object.getOptional<QList<Typo>>("typos");
    finding.problem = object.getOptional<QString>("problem");
    finding.suggestion = object.getOptional<QString>("suggestion");
    return finding;
}

QJsonObject ListingAICheck::Finding::toJson() const {
    return json::ObjectBuilder()
        .set("field", field)
        .set("locale", locale)
        .set("key", key)
        .set("platforms", platforms)
        .set("text", text)
        .set("typos", typos)
        .set("problem", problem)
        .set("suggestion", suggestion);
}

}  // namespace orv
