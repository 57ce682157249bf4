#pragma once
// One App Store version of a listing snapshot, and the rules every screen, check and tool uses to
// order versions, name their states and suggest the next version number. The state and platform
// codes are App Store Connect's, kept verbatim and matched exactly (letter case significant).
//
// JSON: {"id" (required), "versionString", "state", "platform", "createdDate" (ISO-8601, whole
// seconds, "Z"), "downloadable" (boolean)}; every key but "id" may be missing or null and is left
// out when absent. Unknown keys are ignored.
//
// All rules are pure and never fail.
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace orv {

namespace json {
class Object;
}

struct ListingVersion {
    QString id;
    // As the developer typed it: dotted numbers, possibly with a leading "v".
    std::optional<QString> versionString;
    // e.g. "READY_FOR_DISTRIBUTION", "PREPARE_FOR_SUBMISSION".
    std::optional<QString> state;
    // "IOS", "MAC_OS", "TV_OS", "VISION_OS" or any other code.
    std::optional<QString> platform;
    std::optional<QDateTime> createdDate;
    std::optional<bool> downloadable;

    // Dates compare as instants.
    bool operator==(const ListingVersion&) const = default;

    static ListingVersion fromJson(const json::Object& object);
    QJsonObject toJson() const;

    // "READY_FOR_SALE", "READY_FOR_DISTRIBUTION".
    static const QSet<QString>& liveStates();
    // The live states and every state of a version that has been on sale (seven codes).
    static const QSet<QString>& releasedStates();
    bool isLive() const { return state && liveStates().contains(*state); }

    // Spaces and tabs trimmed, and a "v"/"V" dropped when a number character follows it.
    static QString normalizedVersionString(const QString& text);
    // -1, 0 or +1. Parts between dots (empty parts dropped) compare as 64-bit integers when both
    // are, else as text; a part only one side has makes that side higher (1.0 is above 1).
    static int compareVersionStrings(const QString& a, const QString& b);
    // Equal lists name the same version: lower case, integers without leading zeros or "+",
    // trailing ".0" parts dropped (v1.0.0 and 1 are the same).
    static QStringList versionComponents(const QString& text);
    // Whether the text names the first release: 1.0 or 1.0.0 (each part digits only, any leading
    // zeros), after trimming and dropping one leading "v"/"V".
    static bool isInitialVersionString(const QString& text);

    // The one ordering of versions: by version number (absent = empty text), then creation date
    // (absent = most distant past), then identifier as text. Lists said to be newest first are
    // stable-sorted with it.
    bool isNewer(const ListingVersion& than) const;
    // Newest first, stable. The ordering is not transitive for every mix of numeric and text parts,
    // so only a merge sort is safe with it.
    static QList<ListingVersion> sortedNewestFirst(QList<ListingVersion> versions);
    // The identifiers of the newest live version of each platform (no platform and an empty
    // platform count as one).
    static QSet<QString> newestByPlatform(const QList<ListingVersion>& versions);
    // The version a listing screen selects first: the live iOS version, else the newest live
    // version, else the newest version; absent for an empty list.
    static std::optional<ListingVersion> defaultVersion(const QList<ListingVersion>& versions);

    // The interface's name for the state ("Released", "In review", ...); "Not live yet" for an
    // absent or unknown code.
    QString stateText() const;

    // The number the new-version sheet proposes: the newest version's last part plus one, its
    // other parts and "v" prefix kept; "1.0" when there are no versions; absent when the newest
    // version's number has no integer last part (or adding one would overflow).
    static std::optional<QString> suggestedNextVersionString(const QList<ListingVersion>& versions);
};

}  // namespace orv
