#pragma once
// One release of an app as the version history of the public App Store catalogue lists it: what
// the catalogue reader (VersionHistoryService) answers and the version events store records.
//
// A plain value.
#include <QString>
#include <optional>

namespace orv {

struct CatalogueRelease {
    QString versionDisplay;
    // "yyyy-MM-dd".
    QString releaseDate;
    std::optional<QString> releaseNotes;
    QString platform;
    bool operator==(const CatalogueRelease&) const = default;
};

}  // namespace orv
