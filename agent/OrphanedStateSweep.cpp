#include "agent/OrphanedStateSweep.h"

#include <QDir>
#include <QSet>
#include <functional>

#include "Model/Accounts/Account.h"
#include "Services/SalesReports/SalesReportArchive.h"
#include "Services/Storage/DataPaths.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/SalesMetricsStore.h"
#include "platform/AppLog.h"
#include "utils/ListExtras.h"

namespace orv {

namespace {

// The app identifiers named by "<appID>.json" files (or by folders) directly inside `folder`.
QSet<QString> namesIn(const DataPath& folder, bool folders) {
    QSet<QString> ids;
    const QDir dir(folder.path());
    const auto entries = folders ? dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                                 : dir.entryList({QStringLiteral("*.json")}, QDir::Files);
    for (const QString& name : entries) {
        const QString id = folders ? name : name.chopped(5);
        if (DataPaths::isAppID(id)) ids.insert(id);
    }
    return ids;
}

}  // namespace

QStringList OrphanedStateSweep::storedAppIDs(DataStore& store) {
    const DataPaths& paths = store.paths();
    QSet<QString> ids;
    for (const char* folder : {"sync-state", "insights", "listing", "reviews"})
        ids.unite(namesIn(paths.entry(QString::fromLatin1(folder)), false));
    ids.unite(namesIn(store.versionEvents().dirURL(), false));
    ids.unite(namesIn(paths.entry(QStringLiteral("reports")), true));
    for (const QString& id : SalesMetricsStore(paths).storedAppIDs())
        if (DataPaths::isAppID(id)) ids.insert(id);
    return qsw::sortedList(ids);
}

void OrphanedStateSweep::run(DataStore& store) {
    const DataPaths& paths = store.paths();
    QSet<QString> tracked;
    for (const TrackedApp& app : store.storedApps()) tracked.insert(app.id);

    for (const QString& appID : storedAppIDs(store)) {
        if (tracked.contains(appID)) continue;
        ORV_LOG(QStringLiteral("Agent: dropping orphaned state for ") +
                AppLog::reference(QStringLiteral("app"), appID));
        const DataPath cache = paths.entry(QStringLiteral("cache"));
        // Each deletion on its own: one that fails (usually because there was nothing to delete)
        // neither stops the others nor the sweep of the next app.
        const std::function<void()> deletions[] = {
            [&] { store.syncState().remove(appID); },
            [&] { paths.instanceCache().child(appID).removeRecursively(); },
            [&] { cache.child(QStringLiteral("legacy-instances")).child(appID).removeRecursively(); },
            [&] { paths.appFolder(QStringLiteral("breakdowns"), appID).removeRecursively(); },
            [&] {
                paths.appFile(QStringLiteral("ratings"), appID, QStringLiteral(".json")).removeRecursively();
            },
            [&] { store.storedInsights().remove(appID); },
            [&] { store.reports().remove(appID); },
            [&] { store.versionEvents().remove(appID); },
            [&] {
                paths.appFile(QStringLiteral("listing"), appID, QStringLiteral(".json")).removeRecursively();
            },
            [&] {
                paths.appFile(QStringLiteral("reviews"), appID, QStringLiteral(".json")).removeRecursively();
            },
            [&] { SalesMetricsStore(paths).remove(appID); },
            [&] {
                paths.appFile(QStringLiteral("ratings"), appID, QStringLiteral("-average.json"))
                    .removeRecursively();
            },
        };
        for (const auto& deletion : deletions) {
            try {
                deletion();
            } catch (const std::exception&) {
            }
        }
    }

    QSet<QUuid> accounts;
    for (const Account& account : store.accounts()) accounts.insert(account.id);
    const SalesReportArchive archive(paths);
    for (const QUuid& accountID : archive.storedAccountIDs()) {
        if (accounts.contains(accountID)) continue;
        ORV_LOG(QStringLiteral("Agent: dropping orphaned sales reports for ") +
                Account::logReference(accountID));
        archive.remove(accountID);  // ignores its failure
    }
}

}  // namespace orv
