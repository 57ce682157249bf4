/*
 * Converts the two per-locale maps of a version's screenshots to and from JSON, with the same keys
 * repeated in both methods, so a key renamed in one has to be renamed in the other.
 */
#include "Model/Listing/VersionScreenshots.h"

#include "platform/JsonCoding.h"

namespace orv {

VersionScreenshots VersionScreenshots::fromJson(const json::Object& object) {
    VersionScreenshots v;
    v.localizationIDs = object.get<QMap<QString, QString>>(QStringLiteral("localizationIDs"));
    v.sets = object.get<QMap<QString, QList<ListingScreenshotSet>>>(QStringLiteral("sets"));
    return v;
}

QJsonObject VersionScreenshots::toJson() const {
    return json::ObjectBuilder()
        .set(QStringLiteral("localizationIDs"), localizationIDs)
        .set(QStringLiteral("sets"), sets);
}

}  // namespace orv
