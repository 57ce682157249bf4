#include "mcp/BreakdownPresence.h"

#include "Services/Analytics/BreakdownSource.h"

namespace orv::mcp {

namespace {

// What an entry keeps in memory, roughly.
constexpr qint64 entryBytes = 256;

}  // namespace

BreakdownPresence::BreakdownPresence(CacheBudget& budget, Read read)
    : m_budget(budget), m_read(std::move(read)) {}

BreakdownPresence::~BreakdownPresence() {
    while (!m_entries.isEmpty()) drop(m_entries.begin().key());
}

bool BreakdownPresence::has(const DataPath& cacheDir) {
    const DataPath file = cacheDir.child(QLatin1String(BreakdownSource::databaseFileName));
    const QString database = file.path();
    std::optional<Identity> log = Identity::ofFile(file.withSuffix(QStringLiteral("-wal")).path());
    // Every reader that opens the log may set its owner again (SQLite does, run as root), which moves
    // its change time; a commit writes it, which moves its modification time.
    if (log) log->changed = 0;
    const Files files{Identity::ofFile(database), log};
    const auto kept = m_entries.find(database);
    if (kept != m_entries.end() && files.database && kept->files == files) {
        m_budget.touch(kept->ticket);
        return kept->has;
    }
    drop(database);
    // Looked at before the read: a commit after this shows as a changed file on the next call.
    const std::optional<qint64> now = m_now ? std::optional<qint64>(m_now()) : std::nullopt;
    const bool settled =
        files.database && files.database->settled(now) && (!files.log || files.log->settled(now));
    const std::optional<bool> has = m_read(cacheDir);
    if (!has) return false;
    if (settled) {
        const CacheBudget::Ticket ticket =
            m_budget.charge(entryBytes, [this, database] { m_entries.remove(database); });
        if (ticket != CacheBudget::none) m_entries.insert(database, {files, *has, ticket});
    }
    return *has;
}

void BreakdownPresence::drop(const QString& key) {
    const auto kept = m_entries.find(key);
    if (kept == m_entries.end()) return;
    const CacheBudget::Ticket ticket = kept->ticket;
    m_entries.erase(kept);
    m_budget.release(ticket);
}

}  // namespace orv::mcp
