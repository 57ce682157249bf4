#pragma once
// Reads the agent's snapshot of an app's App Store listing, listing/<appID>.json (ListingSnapshot,
// times as ISO-8601 text). Nothing is cached: each call reads the file again, so a snapshot the agent
// has just written is seen at once. A missing or unreadable file reads as none, silently.
//
// The agent also writes through it (save: sorted keys, compact, ISO-8601 dates, atomically) and the
// orphaned-state sweep lists and removes files.
//
// A plain value over the data folder; holds no state, so copies on worker threads are safe.
#include <QString>
#include <QStringList>
#include <optional>

#include "Model/Listing/ListingSnapshot.h"
#include "Services/Storage/DataPaths.h"

namespace orv {

class ListingStore {
public:
    explicit ListingStore(DataPaths paths) : m_paths(std::move(paths)) {}

    std::optional<ListingSnapshot> snapshot(const QString& appID) const;
    // Writes the snapshot (sorted keys, compact, ISO-8601 dates) atomically, making the folder;
    // throws orv::Error (DataPathError for an identifier that names no file, DataFileError for a
    // failed write, which leaves the old file as it was). Posts and logs nothing.
    void save(const ListingSnapshot& snapshot, const QString& appID) const;
    // The app ids of the ".json" files of the folder, in listing order; empty when it cannot be
    // listed.
    QStringList storedAppIDs() const;
    // Deletes the app's file; every failure, a missing file included, is ignored.
    void remove(const QString& appID) const;

private:
    DataPaths m_paths;
};

}  // namespace orv
