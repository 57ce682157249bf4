#pragma once
// Whether what an insight review reads besides the app's metrics changed since the app's last
// refresh: its stored listing and reviews, which the application and the reviews poll write between
// syncs. A review after a sync that brought no new figures finds only what the last one found unless
// one of these changed; their times of reading alone change nothing a detector reads.
//
// The files' identities are compared first; only a file written anew is decoded and compared by
// content. An app not noted yet counts as unchanged. Main thread (one thread at a time).
#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

#include "Services/Storage/CompactCopy.h"
#include "Services/Storage/DataPaths.h"

namespace orv {

class ReviewInputsWatch {
public:
    explicit ReviewInputsWatch(DataPaths paths) : m_paths(std::move(paths)) {}

    // Whether the app's stored listing or reviews differ from what note() last saw, times of
    // reading aside. False for an app never noted.
    bool changedSinceNoted(const QString& appID) const;
    bool noted(const QString& appID) const { return m_seen.contains(appID); }
    // Remembers the app's inputs as they stand now.
    void note(const QString& appID);
    void forget(const QString& appID) { m_seen.remove(appID); }

private:
    struct Files {
        std::optional<CompactCopy::Identity> listing;
        std::optional<CompactCopy::Identity> reviews;
        bool operator==(const Files&) const = default;
    };
    struct Seen {
        Files files;
        QByteArray digest;
    };

    Files files(const QString& appID) const;
    QByteArray digest(const QString& appID) const;

    DataPaths m_paths;
    QHash<QString, Seen> m_seen;
};

}  // namespace orv
