#pragma once
// The screenshots of one App Store version, per locale: the agent replies with this record when a
// client (the MCP server) asks for a version's screenshots.
//
// JSON: {"localizationIDs": {locale: id}, "sets": {locale: [set, ...]}}, both required; unknown keys
// ignored.
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include "Model/Listing/ListingScreenshotSet.h"

namespace orv {

namespace json {
class Object;
}

struct VersionScreenshots {
    // Locale code -> App Store Connect identifier of the version's localization for it.
    QMap<QString, QString> localizationIDs;
    // Locale code -> that locale's screenshot sets.
    QMap<QString, QList<ListingScreenshotSet>> sets;

    bool operator==(const VersionScreenshots&) const = default;

    static VersionScreenshots fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
