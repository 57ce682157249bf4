#pragma once
// Keeps the app discovery ledger in "asc-app-discovery.json" of the data folder; only the agent
// reads and writes it. A missing or unreadable file gives an empty ledger (nothing logged: the next
// scan lays a new baseline and the next save replaces the file). Main thread only.
#include "Services/Storage/DataPath.h"
#include "Services/Storage/DataPaths.h"
#include "agent/ASCAppDiscoveryLedger.h"

namespace orv {

class ASCAppDiscoveryStore {
public:
    static constexpr const char* fileName = "asc-app-discovery.json";

    explicit ASCAppDiscoveryStore(const DataPaths& paths);

    const DataPath& url() const { return m_url; }
    ASCAppDiscoveryLedger& ledger() { return m_ledger; }
    const ASCAppDiscoveryLedger& ledger() const { return m_ledger; }

    // Writes the whole ledger atomically; a failure is logged ("ASCAppDiscoveryStore: failed to save:
    // <error>") and the ledger in memory stays in use.
    void save();

private:
    DataPath m_url;
    ASCAppDiscoveryLedger m_ledger;
};

}  // namespace orv
