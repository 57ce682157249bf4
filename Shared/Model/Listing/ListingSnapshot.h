#pragma once
// The cached copy of one tracked app's App Store listing as App Store Connect last reported it: the
// primary locale, the app-level texts of the app information in effect and of the one being
// prepared, the versions, and the version-level texts of the versions whose texts were read. The
// agent's listing reader writes it (one JSON file per app); the application and the MCP server read
// it with the same record, so its JSON form is the one contract between them.
//
// JSON (dates ISO-8601, whole seconds, "Z"): {"appID", "primaryLocale", "fetchedAt",
// "versionListFetchedAt"?, "appInfo": [...], "pendingAppInfo"?: [...], "versions": [...],
// "texts": {versionID: {...}}}. Keys marked "?" may be missing or null and are left out when absent;
// the others are required (an empty list or map is still written). Unknown keys are ignored.
//
// The lookups are pure and never fail. Locale codes compare without regard to letter case; version
// identifiers are matched exactly.
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

#include "Model/Listing/ListingLocalization.h"
#include "Model/Listing/ListingVersion.h"
#include "Model/Listing/ListingVersionText.h"

namespace orv {

namespace json {
class Object;
}

struct ListingSnapshot {
    // The App Store Connect identifier of the app.
    QString appID;
    // e.g. "en-US".
    QString primaryLocale;
    QDateTime fetchedAt;
    // When `versions` was last read; absent when it never was.
    std::optional<QDateTime> versionListFetchedAt;
    // App-level texts (locale, name, subtitle) of the app information in effect.
    QList<ListingLocalization> appInfo;
    // The same for the app information being prepared, when there is one besides the one in effect.
    std::optional<QList<ListingLocalization>> pendingAppInfo;
    // In the order the reader stored them; ListingVersion orders them.
    QList<ListingVersion> versions;
    // Version-level texts by version id; only versions whose texts were read have an entry.
    QMap<QString, ListingVersionText> texts;

    // One heading of the version picker.
    struct VersionGroup {
        // Absent for the single untitled group and for the versions without a platform.
        std::optional<QString> platform;
        // Newest first.
        QList<ListingVersion> versions;
        std::optional<QString> title;

        // The identity in interface lists.
        QString id() const { return platform.value_or(QString()); }
        bool operator==(const VersionGroup&) const = default;
    };

    // Dates compare as instants.
    bool operator==(const ListingSnapshot&) const = default;

    static ListingSnapshot fromJson(const json::Object& object);
    QJsonObject toJson() const;

    std::optional<ListingVersionText> text(const std::optional<QString>& forVersionID) const;
    std::optional<ListingVersion> version(const std::optional<QString>& id) const;
    // The primary locale, the version's text locales, then the app information's locales; each
    // locale once (by lower case), spelled as first met, empty codes dropped.
    QStringList locales(const std::optional<QString>& forVersionID) const;
    // The merged texts of one locale of one version: name and subtitle from appInfo, the version
    // fields from the version's texts; `locale` as the caller spelled it. Absent when neither half
    // has the locale.
    std::optional<ListingLocalization> localization(const std::optional<QString>& versionID,
                                                    const std::optional<QString>& locale) const;
    // The value the app information being prepared will change `field` to for `locale` (trimmed;
    // empty text when it clears the field); absent when it changes nothing.
    std::optional<QString> pendingAppInfoValue(ListingLocalization::TextField field,
                                               const std::optional<QString>& locale) const;

    // The versions newest first, grouped by platform (the group of the newest version first), with a
    // platform heading each; one untitled group when there are fewer than two platforms.
    QList<VersionGroup> groupedByPlatform() const;
};

}  // namespace orv
