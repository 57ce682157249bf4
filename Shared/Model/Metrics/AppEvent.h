#pragma once
// One dated event on an app's timeline: a release, a listing change, a campaign, a price change,
// an App Store feature, a blog post or anything else worth seeing beside the metrics. The user's
// own events live in the tracked app's list in config.json; release events imported from the App
// Store version history are merged in for display and never saved there.
//
// JSON: "date", "label", "type" required; "origin" written only for imported events (missing or
// null reads as manual; an unknown origin fails); "platform" optional. An unknown type reads as
// `other` rather than failing.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace orv {

namespace json {
class Object;
}

enum class EventType { version, metadata, campaign, priceChange, feature, blog, other };
enum class EventOrigin { manual, versionHistory };

struct AppEvent {
    // The event's day string; not checked here.
    QString date;
    // As the user or the importer wrote it (often a version number).
    QString label;
    EventType type = EventType::other;
    EventOrigin origin = EventOrigin::manual;
    // The App Store Connect platform code ("IOS", "MAC_OS", ...); usually absent on the user's own.
    std::optional<QString> platform;

    bool operator==(const AppEvent&) const = default;

    // "date|label", then "|platform" when a platform is present (even empty). Two events on one day
    // with the same label and platform share an identity.
    QString id() const;
    // A version event with a platform: "<platform display name>: <label>"; otherwise the label.
    QString displayLabel() const;
    // The version number a label names: the first word that, trimmed of punctuation and leading
    // "v"s, begins with a digit ("Version 2.1" -> "2.1", "(v4)" -> "4"); the label itself when none.
    static QString versionNumber(const QString& inLabel);

    static QString rawValue(EventType type);
    // What people read for a type: "Version", "Metadata", "Campaign", "Price Change", "Store Feature",
    // "Content", "Other".
    static QString displayName(EventType type);
    static QString rawValue(EventOrigin origin);
    static std::optional<EventType> eventType(const QString& rawValue);
    static std::optional<EventOrigin> eventOrigin(const QString& rawValue);
    // Every type in declaration order.
    static const QList<EventType>& allTypes();

    static AppEvent fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

size_t qHash(const AppEvent& event, size_t seed = 0);

}  // namespace orv
