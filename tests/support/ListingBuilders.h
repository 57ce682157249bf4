#pragma once
// Builders of listing snapshots for tests: a listing is written as its app information and its
// versions, each version with its localisations, e.g.
//   ListingBuilder().appInfo("en-US", "Photo Lab", "Edit photos")
//       .version("v1", "2.0", "IOS", {texts("en-US", "photo,editor", "A description")}).snapshot
#include <QDateTime>
#include <initializer_list>
#include <optional>

#include "Model/Listing/ListingSnapshot.h"

namespace orvtest {

// The localisation of a version: keywords and description (absent when nullopt).
inline orv::ListingLocalization texts(const QString& locale, std::optional<QString> keywords,
                                      std::optional<QString> description = std::nullopt) {
    orv::ListingLocalization l;
    l.locale = locale;
    l.keywords = std::move(keywords);
    l.description = std::move(description);
    return l;
}

struct ListingBuilder {
    orv::ListingSnapshot snapshot;

    explicit ListingBuilder(const QString& appID = QStringLiteral("111"),
                            const QString& primaryLocale = "en-US",
                            const QDateTime& fetchedAt = QDateTime(QDate(2025, 3, 1), QTime(12, 0),
                                                                   Qt::UTC)) {
        snapshot.appID = appID;
        snapshot.primaryLocale = primaryLocale;
        snapshot.fetchedAt = fetchedAt;
    }

    ListingBuilder& appInfo(const QString& locale, std::optional<QString> name,
                            std::optional<QString> subtitle = std::nullopt) {
        orv::ListingLocalization l;
        l.locale = locale;
        l.name = std::move(name);
        l.subtitle = std::move(subtitle);
        snapshot.appInfo.append(l);
        return *this;
    }

    // Localisations of the app information as they are, in order.
    ListingBuilder& appInfo(const QList<orv::ListingLocalization>& localizations) {
        snapshot.appInfo.append(localizations);
        return *this;
    }

    // A version; its texts are stored unless `localizations` is nullopt (texts never read).
    ListingBuilder& version(const QString& id, const QString& versionString, std::optional<QString> platform,
                            std::optional<QList<orv::ListingLocalization>> localizations,
                            const QString& state = QStringLiteral("READY_FOR_SALE")) {
        orv::ListingVersion v;
        v.id = id;
        v.versionString = versionString;
        v.platform = std::move(platform);
        v.state = state;
        snapshot.versions.append(v);
        if (localizations)
            snapshot.texts.insert(id, orv::ListingVersionText{snapshot.fetchedAt, *localizations});
        return *this;
    }
};

// A listing whose review finds four insights (descriptionShort, keywordFieldHasRoom, keywordSpaces,
// subtitleRepeatsTitle): a short description, a German keyword field of 40 characters, English
// keywords separated by spaces and a subtitle that repeats a title word.
inline orv::ListingSnapshot listingWithFourFindings(const QString& appID, const QDateTime& fetchedAt) {
    return ListingBuilder(appID, "en-US", fetchedAt)
        .appInfo("en-US", "Lumen Studio", "A studio for bright pictures")
        .version("v2", "2.0", "IOS",
                 QList<orv::ListingLocalization>{
                     texts("en-US", "photo editor filters", "Edit your photos."),
                     texts("de-DE", "fotos,bearbeiten,filter,effekte,collagen", QString(400, 'd'))})
        .snapshot;
}

}  // namespace orvtest
