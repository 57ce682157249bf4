#pragma once
// An app's written customer reviews as the agent last read them from App Store Connect, each placed
// in the App Store version it was written for where it could be. The agent's reviews reader is the
// only writer (sorted keys, no indentation); the application, the agent's detectors and the MCP
// server read it with this same record.
//
// JSON: "appID", "fetchedAt", "reviews" (array), "unplacedReviewIDs" (array, no defined order;
// written sorted) required; "fullReadAt" optional. Dates as CustomerReview's: strict ISO-8601 with
// whole seconds and "Z". A failure anywhere fails the whole snapshot.
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <set>

#include "Model/Reviews/CustomerReview.h"

namespace orv {

namespace json {
class Object;
}

struct ReviewsSnapshot {
    // The app's App Store identifier.
    QString appID;
    QDateTime fetchedAt;
    // In the order the writer gave.
    QList<CustomerReview> reviews;
    // Reviews the reader could not place in a version.
    std::set<QString> unplacedReviewIDs;
    // The last read of all reviews rather than only the newest; absent until the first one.
    std::optional<QDateTime> fullReadAt;

    // Reviews in order, unplaced ids as sets; texts by canonical equivalence, dates exactly.
    bool operator==(const ReviewsSnapshot& other) const;

    static ReviewsSnapshot fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
