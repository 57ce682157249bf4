/*
 * Maps one language's listing texts to and from JSON through a single field table, and splits the
 * comma-separated keywords into a list.
 */
#include "Model/Listing/ListingLocalization.h"

#include "platform/JsonRecord.h"

namespace orv {

namespace {

// Both directions use this table, so a key changed here changes reading and writing together.
constexpr json::RecordCodec listingLocalizationCodec{
    json::field("locale", &ListingLocalization::locale),
    json::field("name", &ListingLocalization::name),
    json::field("subtitle", &ListingLocalization::subtitle),
    json::field("description", &ListingLocalization::description),
    json::field("keywords", &ListingLocalization::keywords),
    json::field("promotionalText", &ListingLocalization::promotionalText),
    json::field("whatsNew", &ListingLocalization::whatsNew)};

}  // namespace

QStringList ListingLocalization::keywordList() const {
    QStringList result;
    if (!keywords) return result;
    for (const QString& piece : keywords->split(QLatin1Char(','))) {
        const QString keyword = piece.trimmed();
        // Drops empty pieces but keeps order and duplicates: "a, ,b,a," gives "a", "b", "a".
        if (!keyword.isEmpty()) result.append(keyword);
    }
    return result;
}

ListingLocalization ListingLocalization::fromJson(const json::Object& object) {
    return listingLocalizationCodec.decode(object);
}

QJsonObject ListingLocalization::toJson() const {
    return listingLocalizationCodec.encode(*this);
}

}  // namespace orv
