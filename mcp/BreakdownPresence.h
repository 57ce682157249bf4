#pragma once
// Whether each app's analytics database holds breakdowns, as list_apps tells for every app on every
// call. Opening a database and reading its schema is most of that call's time once a user has many
// apps, so each answer is kept while the database file and its write-ahead log keep their identities
// (CompactCopy::Identity: device, inode, size, modification and change times to the nanosecond; the
// log's without its change time, which a reader's opening may move): every commit writes one of the
// two, and a database set aside and made anew is another file. File times tick coarsely, so an answer
// is kept only while both files are settled (neither changed within the last second); a read that
// fails is never kept.
//
// Entries are charged to the given CacheBudget, which may drop any of them. Not copyable; one thread
// (the server's). The budget outlives this.
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

#include "Services/Storage/CacheBudget.h"
#include "Services/Storage/CompactCopy.h"
#include "Services/Storage/DataPath.h"

namespace orv::mcp {

class BreakdownPresence {
public:
    // The database's answer for the app whose instance cache folder is `cacheDir`; nothing when it
    // cannot be read.
    using Read = std::function<std::optional<bool>(const DataPath& cacheDir)>;

    BreakdownPresence(CacheBudget& budget, Read read);
    ~BreakdownPresence();
    BreakdownPresence(const BreakdownPresence&) = delete;
    BreakdownPresence& operator=(const BreakdownPresence&) = delete;

    // False when the database cannot be read.
    bool has(const DataPath& cacheDir);
    // The time files are settled against, in nanoseconds since the epoch (tests move it).
    void setClock(std::function<qint64()> now) { m_now = std::move(now); }

private:
    using Identity = CompactCopy::Identity;
    struct Files {
        std::optional<Identity> database;
        std::optional<Identity> log;
        bool operator==(const Files&) const = default;
    };
    struct Entry {
        Files files;
        bool has = false;
        CacheBudget::Ticket ticket = CacheBudget::none;
    };
    void drop(const QString& key);

    CacheBudget& m_budget;
    Read m_read;
    std::function<qint64()> m_now;
    QHash<QString, Entry> m_entries;
};

}  // namespace orv::mcp
