#pragma once
// An App Store Connect app of one of the user's accounts that is not tracked yet, found by the
// agent's app discovery and offered to the user. Carried in the agent's status and in the
// availableAppsDidChange event.
//
// JSON: {"id", "accountID" (upper-case UUID text), "name", "bundleID" (may be missing or null),
// "discoveredAt" (ISO-8601, whole seconds, "Z")}; unknown keys ignored.
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>

namespace orv {

namespace json {
class Object;
}

struct DiscoveredASCApp {
    // The App Store identifier.
    QString id;
    // The Account whose keys found it.
    QUuid accountID;
    QString name;
    std::optional<QString> bundleID;
    QDateTime discoveredAt;

    // Dates compare as instants.
    bool operator==(const DiscoveredASCApp&) const = default;

    static DiscoveredASCApp fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
