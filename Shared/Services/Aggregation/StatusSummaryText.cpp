/*
 * Builds the short status texts from values passed in, one from the listed snapshot reports and
 * one from the states of the listing's versions.
 */
#include "Services/Aggregation/StatusSummaryText.h"

#include <QStringList>

#include "Catalog/ReportSpec.h"

namespace orv {

QString StatusSummaryText::snapshotStatusSummary(
    bool requested, const std::map<QString, SyncStatus::SnapshotReportStatus>& listed) {
    if (!requested) return QStringLiteral("snapshot not requested");
    QStringList items;
    // Walking the catalogue instead of the map fixes the order and leaves out names the catalogue
    // lacks; a map holding only such names ends as "nothing".
    for (const ReportSpec& spec : ReportSpec::all()) {
        const auto it = listed.find(spec.name);
        if (it == listed.end()) continue;
        // With 3 instances and 40 days, a report of short name "X" reads "X 3f/40d".
        items << spec.shortName + QLatin1Char(' ') + QString::number(it->second.instancesFound) +
                     QStringLiteral("f/") + QString::number(it->second.days) + QLatin1Char('d');
    }
    return QStringLiteral("snapshot listed now: ") +
           (items.isEmpty() ? QStringLiteral("nothing") : items.join(QStringLiteral(", ")));
}

QString StatusSummaryText::storeStatusSummary(const std::optional<ListingSnapshot>& snapshot) {
    // An empty version list counts as unread, so it is not mistaken for an app that was never
    // released.
    if (!snapshot || snapshot->versions.isEmpty()) return QStringLiteral("store: listing unread");
    for (const ListingVersion& version : snapshot->versions) {
        // One matching version is enough, wherever it stands in the list; a version without a
        // state decides nothing.
        if (version.state && (ListingVersion::liveStates().contains(*version.state) ||
                              formerlyLiveStates().contains(*version.state)))
            return QStringLiteral("store: released");
    }
    return QStringLiteral("store: never released");
}

const QSet<QString>& StatusSummaryText::formerlyLiveStates() {
    static const QSet<QString> states{QStringLiteral("REPLACED_WITH_NEW_VERSION"),
                                      QStringLiteral("DEVELOPER_REMOVED_FROM_SALE"),
                                      QStringLiteral("REMOVED_FROM_SALE")};
    return states;
}

}  // namespace orv
