#pragma once
// Reads the agent's snapshot of an app's App Store listing, listing/<appID>.json (ListingSnapshot,
// times as ISO-8601 text). Nothing is cached: each call reads the file again, so a snapshot the agent
// has just written is seen at once. A missing or unreadable file reads as none, silently.
//
// The agent is the one writer (ListingReader); save() exists only for it.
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
    // Writes the snapshot (sorted keys, compact, ISO-8601 dates) atomically, making the folder;
    // throws orv::Error (DataPathError for an identifier that names no file, DataFileError for a
    // failed write, which leaves the old file as it was).
    void save(const ListingSnapshot& snapshot, const QString& appID) const;

private:
    DataPaths m_paths;
};

}  // namespace orv
