#include "Model/Listing/ListingLocalization.h"

#include "platform/JsonCoding.h"

namespace orv {

QStringList ListingLocalization::keywordList() const {
    QStringList result;
    if (!keywords) return result;
    for (const QString& piece : keywords->split(QLatin1Char(','))) {
        const QString keyword = piece.trimmed();
        if (!keyword.isEmpty()) result.append(keyword);
    }
    return result;
}

ListingLocalization ListingLocalization::fromJson(const json::Object& object) {
    ListingLocalization l;
    l.locale = object.get<QString>(QStringLiteral("locale"));
    l.name = object.getOptional<QString>(QStringLiteral("name"));
    l.subtitle = object.getOptional<QString>(QStringLiteral("subtitle"));
    l.description = object.getOptional<QString>(QStringLiteral("description"));
    l.keywords = object.getOptional<QString>(QStringLiteral("keywords"));
    l.promotionalText = object.getOptional<QString>(QStringLiteral("promotionalText"));
    l.whatsNew = object.getOptional<QString>(QStringLiteral("whatsNew"));
    return l;
}

QJsonObject ListingLocalization::toJson() const {
    return json::ObjectBuilder()
        .set(QStringLiteral("locale"), locale)
        .set(QStringLiteral("name"), name)
        .set(QStringLiteral("subtitle"), subtitle)
        .set(QStringLiteral("description"), description)
        .set(QStringLiteral("keywords"), keywords)
        .set(QStringLiteral("promotionalText"), promotionalText)
        .set(QStringLiteral("whatsNew"), whatsNew);
}

}  // namespace orv
