/*
 * Keeps the charged entries in a list ordered by use, with a map from ticket to list position, so
 * touch and release need no search. m_used, the list and the map must change together. Eviction
 * takes entries from the front of the list.
 */
#include "Services/Storage/CacheBudget.h"

#include <algorithm>

namespace orv {

CacheBudget::Ticket CacheBudget::charge(qint64 bytes, std::function<void()> drop) {
    bytes = std::max<qint64>(bytes, 0);
    if (bytes > m_limit) return none;
    makeRoom(bytes);
    const Ticket ticket = m_next++;
    m_order.push_back({ticket, bytes, std::move(drop)});
    m_entries.emplace(ticket, std::prev(m_order.end()));
    m_used += bytes;
    return ticket;
}

void CacheBudget::touch(Ticket ticket) {
    const auto found = m_entries.find(ticket);
    if (found == m_entries.end()) return;
    // Splicing moves the node itself, so the iterator kept in m_entries stays valid.
    m_order.splice(m_order.end(), m_order, found->second);
}

void CacheBudget::release(Ticket ticket) {
    const auto found = m_entries.find(ticket);
    if (found == m_entries.end()) return;
    m_used -= found->second->bytes;
    m_order.erase(found->second);
    m_entries.erase(found);
}

void CacheBudget::setLimit(qint64 limit) {
    m_limit = std::max<qint64>(limit, 0);
    makeRoom(0);
}

void CacheBudget::dropAll() {
    makeRoom(0, true);
}

void CacheBudget::makeRoom(qint64 room, bool all) {
    // With a limit of 100 and entries of 40 and 50, room for 30 drops the 40: 50 + 30 fits.
    while (!m_order.empty() && (all || m_used + room > m_limit)) {
        // Out of the books first: the owner's drop may release the ticket again.
        Entry oldest = std::move(m_order.front());
        m_order.pop_front();
        m_entries.erase(oldest.ticket);
        m_used -= oldest.bytes;
        if (oldest.drop) oldest.drop();
    }
}

}  // namespace orv
