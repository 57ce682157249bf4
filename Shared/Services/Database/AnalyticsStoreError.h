#pragma once
// What the analytics database itself refuses, as opposed to what SQLite refuses (SQLiteError): a
// file written by a newer build, an upgrade asked of a read-only connection, and a ledger row whose
// identifiers could not name a raw cache file.
#include "platform/Error.h"

namespace orv {

class AnalyticsStoreError : public Error {
public:
    enum class Kind { unsupportedVersion, readOnlyStore, invalidLedgerEntry };

    static AnalyticsStoreError unsupportedVersion(int storedVersion);
    static AnalyticsStoreError readOnlyStore();
    // `detail` names what was malformed; the identifiers themselves stay out of the text.
    static AnalyticsStoreError invalidLedgerEntry(const QString& detail);

    Kind kind() const { return m_kind; }
    // The stored version of `unsupportedVersion`; 0 otherwise.
    int storedVersion() const { return m_storedVersion; }

private:
    AnalyticsStoreError(Kind kind, QString description, int storedVersion, QString detail = {});

    Kind m_kind;
    int m_storedVersion = 0;
};

}  // namespace orv
