#pragma once
// The version-level listing texts of one App Store version: one localization per locale, of which
// only locale, description, keywords, promotionalText and whatsNew are used.
//
// JSON: {"fetchedAt" (ISO-8601, whole seconds, "Z"), "localizations": [...]}, both required.
#include <QDateTime>
#include <QJsonObject>
#include <QList>

#include "Model/Listing/ListingLocalization.h"

namespace orv {

namespace json {
class Object;
}

struct ListingVersionText {
    QDateTime fetchedAt;
    QList<ListingLocalization> localizations;

    // Dates compare as instants.
    bool operator==(const ListingVersionText&) const = default;

    static ListingVersionText fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
