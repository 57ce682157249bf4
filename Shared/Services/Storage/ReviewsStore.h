#pragma once
// Reads the agent's snapshot of an app's customer reviews, reviews/<appID>.json (ReviewsSnapshot,
// times as ISO-8601 text). Nothing is cached; a missing or unreadable file reads as none, silently.
//
// A plain value over the data folder; main thread only.
#include <QString>
#include <QStringList>
#include <optional>

#include "Model/Reviews/ReviewsSnapshot.h"
#include "Services/Storage/DataPaths.h"

namespace orv {

class ReviewsStore {
public:
    explicit ReviewsStore(DataPaths paths) : m_paths(std::move(paths)) {}

    std::optional<ReviewsSnapshot> snapshot(const QString& appID) const;

    // The agent's side. Writes the snapshot (sorted keys, compact, ISO-8601 dates) atomically,
    // making the folder; throws orv::Error (DataPathError for an identifier that names no file).
    void save(const ReviewsSnapshot& snapshot, const QString& appID) const;
    // The app ids of the ".json" files of the folder; empty when it cannot be listed.
    QStringList storedAppIDs() const;
    // Deletes the app's file; throws orv::Error when there is none or it cannot be deleted.
    void remove(const QString& appID) const;

private:
    DataPaths m_paths;
};

}  // namespace orv
