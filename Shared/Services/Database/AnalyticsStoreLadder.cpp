// The precedence ladder of AnalyticsStore: reading it and arranging it once per sync.
#include "Services/Database/AnalyticsStore.h"

namespace orv {

QList<AnalyticsStore::Scope> AnalyticsStore::ladder() {
    QList<Scope> scopes;
    SQLiteStatement select = m_database.prepare(
        QStringLiteral("SELECT s.request_id, s.access_type, s.report_id, r.name FROM scope s\n"
                       "JOIN report r ON r.id = s.report ORDER BY s.sequence"));
    while (select.step())
        scopes.append({select.text(0).value_or(QString()), select.text(1).value_or(QString()),
                       select.text(2).value_or(QString()), select.text(3).value_or(QString())});
    return scopes;
}

bool AnalyticsStore::arrangeLadder(const QList<Scope>& seen, const QString& ongoingRequestID,
                                   const QStringList& snapshotOrder) {
    QList<Scope> merged = ladder();
    for (const Scope& scope : seen) {
        if (merged.contains(scope)) continue;
        qsizetype at = merged.size();
        for (qsizetype i = 0; i < merged.size(); ++i) {
            if (merged[i].requestID == scope.requestID && merged[i].reportName == scope.reportName) {
                at = i;
                break;
            }
        }
        merged.insert(at, scope);
    }

    // A scope of neither access type belongs to no band and keeps its slot; it takes no part in
    // telling whether the ladder moved.
    QList<Scope> current, olderOngoing, snapshots, banded;
    for (const Scope& scope : merged) {
        QList<Scope>* band = scope.requestID == ongoingRequestID                  ? &current
                             : scope.accessType == QLatin1String(ongoing)         ? &olderOngoing
                             : scope.accessType == QLatin1String(oneTimeSnapshot) ? &snapshots
                                                                                  : nullptr;
        if (!band) continue;
        band->append(scope);
        banded.append(scope);
    }

    // Named snapshot requests take the caller's order among the slots they hold; scopes of requests
    // App Store Connect no longer lists keep their exact slot.
    QList<Scope> ordered;
    for (const QString& request : snapshotOrder)
        for (const Scope& scope : snapshots)
            if (scope.requestID == request && !ordered.contains(scope)) ordered.append(scope);
    qsizetype next = 0;
    for (Scope& slot : snapshots)
        if (snapshotOrder.contains(slot.requestID) && next < ordered.size()) slot = ordered[next++];

    const QList<Scope> arranged = current + olderOngoing + snapshots;
    // A scope whose slot stays is not written: a sequence's write marks the scope's report for its
    // breakdown summaries to be made again whole, and most syncs find the ladder as it was.
    SQLiteStatement update = m_database.prepare(
        QStringLiteral("UPDATE scope SET sequence = ? WHERE id = ? AND sequence IS NOT ?"));
    for (qsizetype i = 0; i < arranged.size(); ++i) {
        const std::int64_t id = scopeID(arranged[i]);
        update.run({std::int64_t(i), id, std::int64_t(i)});
    }
    return arranged != banded;
}

}  // namespace orv
