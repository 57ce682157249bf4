#pragma once
// The two texts with which the application's status log describes an app: what its history
// snapshot request has listed so far, and whether its listing was ever on the App Store. Pure.
#include <QSet>
#include <QString>
#include <map>
#include <optional>

#include "Model/Listing/ListingSnapshot.h"
#include "Model/Metrics/SyncStatus.h"

namespace orv {

class StatusSummaryText {
public:
    StatusSummaryText() = delete;

    // "snapshot not requested", or "snapshot listed now: " and, in catalogue order, one
    // "<short name> <instances>f/<days>d" per catalogue report of `listed` joined by ", " ("nothing"
    // when there is none).
    static QString snapshotStatusSummary(bool requested,
                                         const std::map<QString, SyncStatus::SnapshotReportStatus>& listed);
    // "store: listing unread" without versions; "store: released" when a version is or was on sale;
    // else "store: never released".
    static QString storeStatusSummary(const std::optional<ListingSnapshot>& snapshot);

    // The states of a version that has been on sale and was then replaced or removed.
    static const QSet<QString>& formerlyLiveStates();
};

}  // namespace orv
