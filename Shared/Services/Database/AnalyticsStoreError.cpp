/*
 * Builds the errors of the analytics store through one named function per kind, each passing its
 * message and the data that goes with it to a shared constructor.
 */
#include "Services/Database/AnalyticsStoreError.h"

#include "Services/Database/AnalyticsSchema.h"

namespace orv {

// The kind doubles as the base class's integer code, so reordering the enum changes the codes.
AnalyticsStoreError::AnalyticsStoreError(Kind kind, QString description, int storedVersion, QString detail)
    : Error(std::move(description), int(kind), std::move(detail)),
      m_kind(kind),
      m_storedVersion(storedVersion) {}

AnalyticsStoreError AnalyticsStoreError::unsupportedVersion(int storedVersion) {
    return AnalyticsStoreError(Kind::unsupportedVersion,
                               QStringLiteral("analytics.sqlite is version %1; this build understands %2")
                                   .arg(storedVersion)
                                   .arg(AnalyticsSchema::currentVersion),
                               storedVersion);
}

AnalyticsStoreError AnalyticsStoreError::readOnlyStore() {
    return AnalyticsStoreError(Kind::readOnlyStore, QStringLiteral("analytics.sqlite is open read-only"), 0);
}

// The detail is used twice: inside the message and separately as the base class's detail.
AnalyticsStoreError AnalyticsStoreError::invalidLedgerEntry(const QString& detail) {
    return AnalyticsStoreError(Kind::invalidLedgerEntry,
                               QStringLiteral("analytics.sqlite refused a ledger row: %1").arg(detail), 0,
                               detail);
}

}  // namespace orv
