/*
 * Converts AI check findings and their typos to and from JSON. Each type has one table pairing
 * JSON keys with members, and its fromJson and toJson both go through that table, so reading and
 * writing cannot drift apart.
 */
#include "Model/Listing/ListingAICheck.h"

#include "platform/JsonCoding.h"
#include "platform/JsonRecord.h"

namespace orv {

namespace {

// The quoted names are the JSON keys. Renaming one changes reading and writing together, so JSON
// written under the old key would no longer match.
constexpr json::RecordCodec typoCodec{json::field("word", &ListingAICheck::Typo::word),
                                      json::field("fix", &ListingAICheck::Typo::fix),
                                      json::field("context", &ListingAICheck::Typo::context)};

// A member added to Finding also needs an entry here, otherwise it is neither written nor read
// back.
constexpr json::RecordCodec findingCodec{json::field("field", &ListingAICheck::Finding::field),
                                         json::field("locale", &ListingAICheck::Finding::locale),
                                         json::field("key", &ListingAICheck::Finding::key),
                                         json::field("platforms", &ListingAICheck::Finding::platforms),
                                         json::field("text", &ListingAICheck::Finding::text),
                                         json::field("typos", &ListingAICheck::Finding::typos),
                                         json::field("problem", &ListingAICheck::Finding::problem),
                                         json::field("suggestion", &ListingAICheck::Finding::suggestion)};

}  // namespace

ListingAICheck::Typo ListingAICheck::Typo::fromJson(const json::Object& object) {
    return typoCodec.decode(object);
}

QJsonObject ListingAICheck::Typo::toJson() const {
    return typoCodec.encode(*this);
}

ListingAICheck::Finding ListingAICheck::Finding::fromJson(const json::Object& object) {
    return findingCodec.decode(object);
}

QJsonObject ListingAICheck::Finding::toJson() const {
    return findingCodec.encode(*this);
}

}  // namespace orv
