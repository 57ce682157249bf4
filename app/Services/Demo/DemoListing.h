#pragma once
// The demo app's App Store listing, made up without any network access: an iPhone and iPad app in
// two versions, a Mac, an Apple TV and an Apple Vision version line, texts in several languages, and
// dates that move with the current day so the listing always looks freshly fetched. The Listing
// tab, the listing checks and the review reply sheet ask it whenever the app is the demo app; the
// demo reviews take their reference date from it. Some values are chosen so the listing checks find
// something (the German keywords' spaces and the word "app", the Spanish listing without keywords
// or subtitle, repeated Italian texts, a repeated word in the French title, short descriptions on
// the other platforms, one misspelled word in the long English description).
//
// No state; every call builds a new snapshot. Pure apart from reading the clock; any thread.
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <optional>

#include "Model/Listing/ListingSnapshot.h"

namespace orv {

class DemoListing {
public:
    DemoListing() = delete;

    // The demo app's listing for the current time and the system's time zone; nothing for any other
    // app.
    static std::optional<ListingSnapshot> snapshot(const QString& appID);
    // The same for a given instant and time zone.
    static std::optional<ListingSnapshot> snapshot(const QString& appID, const QDateTime& now,
                                                   const QTimeZone& zone);

    // The day before the UTC day `today` ("yyyy-MM-dd") at 16:47:00 in `zone` (its wall clock; a time
    // the zone skips moves on as the clocks did). The current time when no date can be formed (an
    // unreadable day). Every date of the demo listing and reviews is this date or whole days before.
    static QDateTime referenceDate(const QString& today, const QTimeZone& zone);

    // The long English description, and what's new of the two iPhone and iPad versions.
    static QString englishDescription();
};

}  // namespace orv
