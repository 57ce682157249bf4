#pragma once
// One app's rating count and average, collected storefront by storefront from the public App Store
// lookup, judged complete enough (or not) to be stored, and weighted into one average. What is
// stored, when and for which apps is the ratings scheduler's business; the files are RatingsStore's.
//
// The lookups are strictly sequential and paced: one request at a time, 120 ms between storefronts,
// up to three attempts per storefront with pauses of 0.5 s and 2 s (× the retry scale), and one
// second pass over the storefronts still unreachable. Waits go through an injected Sleeper so tests
// never sleep. A sweep ends early when the App Store cannot be reached: after six storefronts in a row
// without an answer (each after its three attempts) no sweep can be accepted without a second pass
// that would take as long again, so the rest count as unreachable and the sweep says why.
//
// Blocking calls for one worker thread; no state of their own. The progress callback is called on
// that thread, once per storefront of the first pass; an owner on the main thread posts it over.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <variant>

#include "Services/AppStore/AppStoreEndpoint.h"

namespace orv {

class RatingsCollection {
public:
    RatingsCollection() = delete;

    using Sleeper = std::function<void(int milliseconds)>;
    using Progress = std::function<void(int done, int total)>;

    // The storefronts swept, in sweep order (179 codes; fixed, not derived from any region list).
    static const QStringList& ratingsStorefronts();

    struct StorefrontRating {
        enum class Kind { rated, unlisted, unreachable };
        Kind kind = Kind::unreachable;
        double count = 0;
        std::optional<double> average;

        static StorefrontRating rated(double count, std::optional<double> average) {
            return {Kind::rated, count, average};
        }
        static StorefrontRating unlisted() { return {Kind::unlisted, 0, std::nullopt}; }
        static StorefrontRating unreachable() { return {}; }
        bool operator==(const StorefrontRating&) const = default;
    };

    struct StorefrontSweep {
        QMap<QString, double> answered;
        QMap<QString, double> averages;
        QStringList unlisted;
        QStringList unreachable;
        // The sweep ended early: the App Store could not be reached at all.
        bool storeUnreachable = false;
    };
    // Storefronts in a row without an answer that end a sweep: one more than a sweep may miss.
    static constexpr int unreachableRunLimit = 6;

    struct RatingsSweepVerdict {
        bool accepted = false;
        double total = 0;
        QString reason;
    };

    // What a lookup answer says about the count.
    struct ParsedCount {
        enum class Kind { count, notListed, unreadable };
        Kind kind = Kind::unreadable;
        double count = 0;
    };
    static ParsedCount parseRatingCount(const QByteArray& body);
    static std::optional<double> parseAverageRating(const QByteArray& body);

    // The lookup URL of one app in one storefront; both go in as percent-encoded query values.
    static std::optional<QUrl> lookupURL(const QString& appID, const QString& storefront);

    // Never fails: every failure ends as unreachable.
    static StorefrontRating lookUpStorefrontRating(const QString& appID, const QString& storefront,
                                                   const AppStoreEndpoint::Fetch& fetch,
                                                   double retryDelayScale, const Sleeper& sleep);

    static StorefrontSweep sweepStorefronts(const QString& appID, const AppStoreEndpoint::Fetch& fetch,
                                            double retryDelayScale, const Sleeper& sleep,
                                            const Progress& progress = {});

    static RatingsSweepVerdict judgeRatingsSweep(const QMap<QString, double>& answered,
                                                 const QStringList& unlisted, const QStringList& unreachable,
                                                 const std::optional<QMap<QString, double>>& lastCounts);

    static double totalRatingCount(const QMap<QString, double>& answered);
    static std::optional<double> weightedAverageRating(const QMap<QString, double>& counts,
                                                       const QMap<QString, double>& averages);
};

}  // namespace orv
