#pragma once
// Reads the agent's snapshot of an app's customer reviews, reviews/<appID>.json (ReviewsSnapshot,
// times as ISO-8601 text). Nothing is cached; a missing or unreadable file reads as none, silently.
//
// A plain value over the data folder; main thread only.
#include <QString>
#include <optional>

#include "Services/Storage/DataPaths.h"
#include "Model/Reviews/ReviewsSnapshot.h"

namespace orv {

class ReviewsStore {
public:
    explicit ReviewsStore(DataPaths paths) : m_paths(std::move(paths)) {}

    std::optional<ReviewsSnapshot> snapshot(const QString& appID) const;

private:
    DataPaths m_paths;
};

}  // namespace orv
