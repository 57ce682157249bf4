#pragma once
// One bound in bytes over what a long-lived reader keeps in memory between calls (the MCP server's
// decoded files and kept breakdowns, of every app), shared by the caches that keep it: each kept
// entry is charged its estimated size, and when an entry would take the total past the bound the
// least recently used entries go first, whichever cache and app they belong to. An entry larger
// than the bound is not kept at all.
//
// Caches hold the ticket an entry was charged under, touch it when it is used again and release it
// when they drop the entry themselves; an entry the budget drops is taken out of its cache through
// the callback given with it (which may release its ticket again: that does nothing).
//
// Not copyable; one thread (the reader's).
#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <limits>
#include <list>
#include <unordered_map>

namespace orv {

class CacheBudget {
public:
    using Ticket = std::uint64_t;
    // A ticket no entry holds.
    static constexpr Ticket none = 0;
    static constexpr qint64 unbounded = std::numeric_limits<qint64>::max();

    explicit CacheBudget(qint64 limit = unbounded) : m_limit(limit) {}
    CacheBudget(const CacheBudget&) = delete;
    CacheBudget& operator=(const CacheBudget&) = delete;

    // Charges an entry of `bytes`, the most recently used, after dropping least recently used ones
    // until it fits; `none` (and nothing dropped) when it alone passes the bound: the caller keeps
    // nothing then.
    Ticket charge(qint64 bytes, std::function<void()> drop);
    // Makes the entry the most recently used.
    void touch(Ticket ticket);
    // The entry left its cache; nothing for `none` or a ticket no longer charged.
    void release(Ticket ticket);
    // Lowers or raises the bound, dropping entries until the total is within it.
    void setLimit(qint64 limit);
    // Drops every entry, the bound unchanged.
    void dropAll();

    qint64 limit() const { return m_limit; }
    qint64 used() const { return m_used; }
    int entries() const { return int(m_entries.size()); }

private:
    struct Entry {
        Ticket ticket;
        qint64 bytes;
        std::function<void()> drop;
    };
    // Drops least recently used entries until `room` more bytes fit (all of them for `all`).
    void makeRoom(qint64 room, bool all = false);

    qint64 m_limit;
    qint64 m_used = 0;
    Ticket m_next = 1;
    // Least recently used first.
    std::list<Entry> m_order;
    std::unordered_map<Ticket, std::list<Entry>::iterator> m_entries;
};

}  // namespace orv
