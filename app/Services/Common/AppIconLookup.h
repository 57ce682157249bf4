#pragma once
// Finding apps' artwork addresses in the public App Store lookup (path "/lookup", query items "id"
// and "country"): batches of at most 100 identifiers, 120 ms between requests, up to three attempts
// per request, and a fallback through the storefronts where an app has ratings when the US
// storefront does not list it.
//
// Plain blocking functions for a worker thread; the transport (one GET, and the pause between
// requests) is handed in, so tests count requests and pauses without waiting. Stateless.
#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>
#include <utility>

#include "Services/AppStore/AppStoreEndpoint.h"

namespace orv {

class AppIconLookup {
public:
    AppIconLookup() = delete;

    // Waits the given milliseconds; answers false when the work was cancelled meanwhile, which ends
    // the lookup with what it has.
    using Pause = std::function<bool(int milliseconds)>;

    struct Transport {
        AppStoreEndpoint::Fetch fetch;
        Pause pause;
        // Multiplies every pause and retry delay.
        double delayScale = 1.0;
    };

    // App identifier -> artwork address.
    using ArtworkURLs = QHash<QString, QString>;

    struct Result {
        ArtworkURLs artworkURLs;
        // Without an address after a request for them failed (in the order of the input).
        QStringList failedIDs;
        // Without an address, though every request for them succeeded: no storefront lists them.
        QStringList unlistedIDs;
    };

    struct CountryResult {
        ArtworkURLs artworkURLs;
        QStringList failedIDs;
    };

    static constexpr int batchSize = 100;
    static constexpr int spacingMilliseconds = 120;
    static constexpr int attempts = 3;

    // Every identifier in "us" first, then in the storefronts of `storefronts` (identifier -> the
    // storefront codes where it has ratings), most missing apps first, until no storefront is left
    // that could list a missing app.
    static Result lookUpArtwork(const QStringList& ids, const QHash<QString, QSet<QString>>& storefronts,
                                const Transport& transport);
    // One storefront, batch after batch.
    static CountryResult lookUpArtworkInCountry(const QStringList& ids, const QString& country,
                                                const Transport& transport);
    // One request with its retries: a transport failure, 403, 429, 500 and above, and a 200 whose body
    // does not read are tried again after 2 s and 8 s (× delayScale); any other status gives nothing at
    // once. Nothing when every attempt failed.
    static std::optional<ArtworkURLs> lookUpArtworkBatch(const QStringList& ids, const QString& country,
                                                         const Transport& transport);
    // The addresses of the requested apps in a lookup answer: per result, the first of
    // "artworkUrl512", "artworkUrl100" and "artworkUrl60" that is present, when it is text. Nothing
    // when the body is no object with a "results" array of objects.
    static std::optional<ArtworkURLs> parseArtworkResponse(const QByteArray& body, const QStringList& ids);
    // The storefront not yet tried that the most missing apps have ratings in (ties: the code that
    // sorts first) with those apps in `missing` order; nothing when none is left.
    static std::optional<std::pair<QString, QStringList>> nextStorefront(
        const QStringList& missing, const QHash<QString, QSet<QString>>& storefronts,
        const QSet<QString>& tried);
    // The lookup address for a batch; nothing when none can be made.
    static std::optional<QUrl> lookupURL(const QStringList& ids, const QString& country);
};

}  // namespace orv
