/*
 * Provides in-memory listing data shared by tests, with no requests made. One helper makes a bare
 * localization, the source builder fills these in for app info and both platforms, and a last
 * helper wraps an edit with its target. Tests alter the returned copy to create blocked or live
 * cases.
 */
#pragma once
// A small listing source for the listing-fix tests: an editable app info (en-US primary, de-DE) and
// editable iPhone and Mac versions 2.0 with the same two locales; resource ids name their place.
#include "Model/Listing/ListingFix.h"

namespace orvtest {

// Texts stay unset here; callers fill in those that belong to the record.
inline orv::ListingFix::Localization localization(const QString& locale, const QString& resource) {
    orv::ListingFix::Localization l;
    l.locale = locale;
    l.resourceID = resource;
    return l;
}

inline orv::ListingFix::Source listingSource() {
    using namespace orv;
    ListingFix::Source source;
    source.appName = "Snapshot";
    source.primaryLocale = "en-US";
    ListingFix::Record info;
    info.editable = true;
    auto en = localization("en-US", "info-en");
    en.name = "Snapshot Photo Pro";
    en.subtitle = "Photo editor pro";
    auto de = localization("de-DE", "info-de");
    de.name = "Snapshot Foto";
    de.subtitle = "Fotos bearbeiten";
    // The order matters to tests that remove the German entry by index 1.
    info.localizations = {en, de};
    source.appInfo = info;
    for (const QString& platform : {QString("IOS"), QString("MAC_OS")}) {
        ListingFix::Record version;
        version.editable = true;
        // Gives "v-IOS", the version id the editor tests ask for.
        version.versionID = "v-" + platform;
        version.versionString = "2.0";
        auto ven = localization("en-US", "loc-en-" + platform);
        // Different keywords per platform make a mix-up visible.
        ven.keywords = platform == "IOS" ? "photo, photos ,Photo editor" : "filters,frames";
        ven.description = "Edit photos.";
        ven.promotionalText = "Now faster.";
        auto vde = localization("de-DE", "loc-de-" + platform);
        vde.keywords = "foto,rahmen";
        vde.description = "Fotos bearbeiten.";
        version.localizations = {ven, vde};
        source.versions.insert(platform, version);
    }
    return source;
}

// The platform is optional because name and subtitle sit in app info, outside the platform
// versions.
inline orv::ListingFix::Request request(orv::ListingFix::Field field, const QString& locale,
                                        std::optional<QString> platform, const orv::ListingFix::Edit& edit) {
    return {{field, locale, std::move(platform)}, edit};
}

}  // namespace orvtest
