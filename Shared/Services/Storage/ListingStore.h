#pragma once
// Reads the agent's snapshot of an app's App Store listing, listing/<appID>.json (ListingSnapshot,
// times as ISO-8601 text). Nothing is cached: each call reads the file again, so a snapshot the agent
// has just written is seen at once. A missing or unreadable file reads as none, silently.
//
// A plain value over the data folder; main thread only.
#include <QString>
#include <optional>

#include "Services/Storage/DataPaths.h"
#include "Model/Listing/ListingSnapshot.h"

namespace orv {

class ListingStore {
public:
    explicit ListingStore(DataPaths paths) : m_paths(std::move(paths)) {}

    std::optional<ListingSnapshot> snapshot(const QString& appID) const;

private:
    DataPaths m_paths;
};

}  // namespace orv
