#pragma once
// One transaction on an analytics store, rolled back on every way out that did not commit; after a
// rollback the store forgets its interned ids, which may name rolled-back rows. A writer's commit
// first makes the breakdown summaries of what the transaction wrote, so they are committed with
// the rows they come from. Lives on the stack of the thread that owns the store.
#include "Services/Database/AnalyticsStore.h"
#include "Services/Database/BreakdownSummaries.h"

namespace orv {

class StoreTransaction {
public:
    // `begin`: "BEGIN IMMEDIATE" for writers, "BEGIN DEFERRED" for reads. Throws when it fails.
    StoreTransaction(AnalyticsStore& store, const QString& begin) : m_store(store) {
        m_store.database().exec(begin);
        m_open = true;
    }
    ~StoreTransaction() {
        if (!m_open) return;
        try {
            m_store.database().exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
        m_store.clearInterned();
    }
    StoreTransaction(const StoreTransaction&) = delete;
    StoreTransaction& operator=(const StoreTransaction&) = delete;

    void commit() {
        BreakdownSummaries::refresh(m_store);
        m_store.database().exec(QStringLiteral("COMMIT"));
        m_open = false;
    }

    static QString immediate() { return QStringLiteral("BEGIN IMMEDIATE"); }
    static QString deferred() { return QStringLiteral("BEGIN DEFERRED"); }

private:
    AnalyticsStore& m_store;
    bool m_open = false;
};

}  // namespace orv
