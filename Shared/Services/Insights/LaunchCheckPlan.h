#pragma once
// Which outside work a full review needs for the App Store launch card, decided from the stored
// listing and the insights file alone: read the listing's version list again (it is a day old or
// older), and ask the public App Store whether the app is live (the launched platforms are known).
// Once every platform the listing knows is launched or released, neither is done.
//
// A plain value; make() is pure.
#include <QDateTime>
#include <optional>

#include "Model/Insights/InsightsFile.h"
#include "Model/Listing/ListingSnapshot.h"

namespace orv {

struct LaunchCheckPlan {
    bool refreshListing = false;
    bool lookUpLaunch = false;

    // A version list this old or older is read again.
    static constexpr qint64 refreshAfterSeconds = 86400;

    bool operator==(const LaunchCheckPlan&) const = default;

    static LaunchCheckPlan make(const std::optional<ListingSnapshot>& listing, const InsightsFile& insights,
                                const QDateTime& now);
};

}  // namespace orv
