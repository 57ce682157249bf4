#pragma once
// Readers and writers between App Store Connect's listing documents and the listing editor's
// records: localisation documents to ListingFix::Localization lists (resource ids kept), the choice
// of the app info to edit, and the grouping of text changes into one PATCH per localisation
// resource. Pure functions without state; safe on any thread.
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

#include "Model/Listing/ListingFix.h"

namespace orv {

class ListingFixParser {
public:
    ListingFixParser() = delete;

    // One request of applyListingChanges.
    struct Patch {
        // "/v1/" + resource type + "/" + the resource id as one encoded path segment.
        QString endpoint;
        QJsonObject payload;
        // The ids of the changes it carries, in input order (a field changed twice counts twice).
        QStringList changeIDs;

        bool operator==(const Patch&) const = default;
    };

    struct AppInfoChoice {
        QString id;
        bool editable = false;
    };

    // Entries need a string id, an attributes object and a string locale, else they are skipped;
    // texts of another type are absent. Ascending by locale (ordinal); entries sharing a locale
    // are all kept. An id that is empty or not an App Store Connect id throws
    // ASCError::malformedResponse: changes are sent to the resource it names.
    static QList<ListingFix::Localization> versionLocalizations(const QJsonObject& document);
    static QList<ListingFix::Localization> appInfoLocalizations(const QJsonObject& document);
    // The first app info in an editable state, chosen editable; else the first live one, else the
    // first one, not editable; none for an empty document. A chosen id that is empty or not an App
    // Store Connect id throws ASCError::malformedResponse.
    static std::optional<AppInfoChoice> editableAppInfo(const QJsonObject& document);

    // One patch per distinct resource, in order of first appearance; changes without a resource
    // are left out.
    static QList<Patch> patches(const QList<ListingFix::Change>& changes);
    static std::optional<Patch> patch(const QString& resourceID,
                                      const QMap<QString, QList<ListingFix::Change>>& groups);
};

}  // namespace orv
