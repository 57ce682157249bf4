// Removal of apps and accounts with everything the data folder holds for them.
#include <QFileInfo>

#include "Catalog/IntegrationProviderDescriptor.h"
#include "Model/Accounts/Account.h"
#include "Services/Storage/DataPathError.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/DataStoreChanges.h"
#include "platform/AppLog.h"
#include "platform/JsonCoding.h"
#include "utils/ListExtras.h"

namespace orv {

void DataStore::removeInside(const DataPath& path) const {
    // A refusal is logged by the path itself; a removal always completes.
    path.removeRecursively();
}

// Runs one deletion and turns an Error into a log line, so removeAccount carries on to the files
// and the saved config. `what` goes into the log as given, which is why the caller passes a log
// reference for the account.
void DataStore::deleteKeychainItems(const QString& what, const std::function<void()>& deletion) const {
    try {
        deletion();
    } catch (const Error& e) {
        // The removal goes on: the record is gone either way, but a key left behind must be known.
        ORV_LOG(QStringLiteral("DataStore: failed to delete the keychain items of ") + what +
                QStringLiteral(": ") + e.description());
    }
}

// The cached metrics go first, outside the try, so they are dropped even when the file name is
// refused. For a provider id "x" the suffix is "-x.json", which keeps this file apart from the
// app's own ".json" in the same folder.
void DataStore::removeIntegrationMetricsFile(const QString& appID, const QString& providerID) {
    dropIntegrationMetricsCache(appID, providerID);
    try {
        removeInside(m_paths.appFile(QStringLiteral("metrics"), appID,
                                     QLatin1Char('-') + providerID + QStringLiteral(".json")));
    } catch (const DataPathError&) {
        // No file can have been written under a name the builder refuses.
    }
}

// Goes through the whole provider catalog rather than the integrations now set up, so metrics left
// by a provider no longer in use are removed too.
void DataStore::removeIntegrationData(const QString& appID) {
    for (const IntegrationProviderDescriptor& provider : IntegrationProviderDescriptor::all())
        removeIntegrationMetricsFile(appID, provider.id);
    // The integration itself stays, since other apps may be linked to it; only this app's entry
    // goes.
    for (Integration& integration : m_integrations) integration.resourceByAppID.remove(appID);
}

// Clears memory before the identifier is checked, so an app with an invalid identifier still loses
// its cached values. It leaves m_apps alone and saves nothing: removeApp and removeAccount do both
// around it.
void DataStore::removeAppFiles(const QString& appID) {
    dropMetricCaches(appID);
    m_ratings.drop(appID);
    if (!DataPaths::isAppID(appID)) {
        // The agent never wrote files for it: nothing on disk can be named after it.
        ORV_LOG(QStringLiteral("DataStore: removed an app with an invalid identifier; no files deleted"));
        // Still needed here for the links held in memory; a file name refused on the way is caught
        // for each provider.
        removeIntegrationData(appID);
        return;
    }
    const auto file = [&](const char* folder, const char* suffix) {
        removeInside(m_paths.appFile(QString::fromLatin1(folder), appID, QString::fromLatin1(suffix)));
    };
    const auto folder = [&](const char* parent) {
        removeInside(m_paths.appFolder(QString::fromLatin1(parent), appID));
    };
    file("sales-metrics", ".json");
    m_syncState.remove(appID);
    m_storedInsights.remove(appID);
    m_versionEvents.remove(appID);
    m_reports.remove(appID);
    file("metrics", ".json");
    const DataPath cache = m_paths.entry(QStringLiteral("cache"));
    removeInside(m_paths.instanceCache().child(appID));
    removeInside(cache.child(QStringLiteral("legacy-instances")).child(appID));
    folder("breakdowns");
    file("icons", ".png");
    file("ratings", ".json");
    file("ratings", "-storefronts.json");
    file("listing", ".json");
    file("reviews", ".json");
    file("ratings", "-average.json");
    folder("ai-context");
    folder("ai-chats");
    removeIntegrationData(appID);
}

void DataStore::removeApp(const QString& id) {
    // An id that matches no app is no error: the file cleanup, the save and the announcement still
    // run.
    qsw::removeWhere(m_apps, [&](const TrackedApp& a) { return a.id == id; });
    removeAppFiles(id);
    saveConfig();
    announce(&DataStoreChanges::appsChanged);
}

void DataStore::removeAccount(const QUuid& id) {
    qsw::removeWhere(m_accounts, [&](const Account& a) { return a.id == id; });
    QStringList appIDs;
    // The ids must be gathered before the apps are erased below, because the accountID link is
    // lost with them and removeAppFiles needs each id.
    for (const TrackedApp& a : m_apps)
        if (a.accountID == id) appIDs.append(a.id);
    qsw::removeWhere(m_apps, [&](const TrackedApp& a) { return a.accountID == id; });

    const QString idText = json::uuidString(id);
    const QString reference = Account::logReference(id);
    // Two separate calls, so a failure in the first does not skip the second. Each callback is
    // optional and passed over when unset.
    deleteKeychainItems(reference, [&] {
        if (m_keychain.releaseItem) m_keychain.releaseItem(idText);
    });
    deleteKeychainItems(reference, [&] {
        if (m_keychain.releaseAllUnder) m_keychain.releaseAllUnder(id);
    });
    removeInside(m_paths.accountFolder(QStringLiteral("sales-reports"), id));

    for (const QString& appID : appIDs) removeAppFiles(appID);
    // Saved once, after every app is gone, rather than once per app.
    saveConfig();
    announce(&DataStoreChanges::accountsChanged);
    announce(&DataStoreChanges::appsChanged);
}

}  // namespace orv
