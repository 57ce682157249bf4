// The operations on the lists held in config.json: change in memory, save, post.
#include <QSet>
#include <algorithm>

#include "Catalog/IntegrationProviderDescriptor.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/DataStoreChanges.h"
#include "utils/ListExtras.h"

namespace orv {

namespace {

// Puts the items named by `ids`, in that order, at the positions those items occupy; answers
// whether anything moved. Nothing moves unless the ids are distinct, all found and `accept`
// agrees to the ordered items.
template <class T, class Id, class IdOf, class Accept>
bool reorder(QList<T>& items, const QList<Id>& ids, IdOf idOf, Accept accept) {
    // A repeated id collapses in the set: ids a, a, b give a size of 2 against 3, and the list
    // stays as it is.
    if (QSet<Id>(ids.begin(), ids.end()).size() != ids.size()) return false;
    // The positions come out in ascending order, whatever the order of the ids. With items a, b,
    // c, d and ids d, b they are 1 and 3, so d goes to 1, b goes to 3 and the result is a, d, c,
    // b.
    QList<qsizetype> positions;
    for (qsizetype i = 0; i < items.size(); ++i)
        if (ids.contains(idOf(items[i]))) positions.append(i);
    QList<T> ordered;
    for (const Id& id : ids) {
        auto it = std::find_if(items.begin(), items.end(), [&](const T& item) { return idOf(item) == id; });
        if (it == items.end()) return false;
        // Copied out of the list, since the last loop overwrites the very places these items come
        // from.
        ordered.append(*it);
    }
    if (!accept(ordered)) return false;
    // With duplicate ids among the items themselves, the positions outnumber the named items.
    if (positions.size() != ordered.size()) return false;
    bool same = true;
    for (qsizetype k = 0; k < ordered.size(); ++k)
        same = same && idOf(items[positions[k]]) == idOf(ordered[k]);
    // An order that is already in place answers false, so the callers neither save nor post. An
    // empty list of ids ends here too, if accept agreed to it.
    if (same) return false;
    for (qsizetype k = 0; k < ordered.size(); ++k) items[positions[k]] = ordered[k];
    return true;
}

}  // namespace

// ---- accounts ----

std::optional<Account> DataStore::account(const QUuid& id) const {
    for (const Account& a : m_accounts)
        if (a.id == id) return a;
    return std::nullopt;
}

// The answer tells whether config.json was saved. In the config writer a failed save takes the
// account out again and posts nothing; elsewhere the change is announced even though the answer is
// false.
bool DataStore::addAccount(const Account& account) {
    m_accounts.append(account);
    const bool saved = saveConfig();
    // Outside the application the change stays in memory, as every change there does.
    if (!saved && isConfigWriter()) {
        m_accounts.removeLast();
        return false;
    }
    announce(&DataStoreChanges::accountsChanged);
    return saved;
}

bool DataStore::updateAccount(const Account& account) {
    auto it = std::find_if(m_accounts.begin(), m_accounts.end(),
                           [&](const Account& a) { return a.id == account.id; });
    // An unknown id answers false, as a failed save does below; nothing is added in its place.
    if (it == m_accounts.end()) return false;
    // Taken before the overwrite, so that a failed save in the config writer can put the old
    // account back at the same position.
    const Account previous = *it;
    *it = account;
    const bool saved = saveConfig();
    if (!saved && isConfigWriter()) {
        *it = previous;
        return false;
    }
    announce(&DataStoreChanges::accountsChanged);
    return saved;
}

void DataStore::reorderAccounts(const QList<QUuid>& ids) {
    // Any subset of the accounts may be reordered, hence an accept that agrees to everything;
    // accounts that are not named keep their places.
    if (!reorder(
            m_accounts, ids, [](const Account& a) { return a.id; },
            [](const QList<Account>&) { return true; }))
        return;
    saveConfig();
    announce(&DataStoreChanges::accountsChanged);
}

// ---- tracked apps ----

std::optional<TrackedApp> DataStore::app(const QString& id) const {
    // The list itself is kept without imported version events, so they are joined to a copy on the
    // way out. An app obtained here can be handed back to updateApp(), which takes them out again
    // before storing it.
    for (const TrackedApp& a : m_apps) {
        if (a.id != id) continue;
        TrackedApp copy = a;
        copy.events = withVersionEvents(a.events, a.id);
        return copy;
    }
    return std::nullopt;
}

// The result follows the order of m_apps, the order that reorderApps() changes.
QList<TrackedApp> DataStore::apps(const QUuid& accountID) const {
    QList<TrackedApp> result;
    for (const TrackedApp& a : m_apps) {
        if (a.accountID != accountID) continue;
        result.append(a);
        result.last().events = withVersionEvents(a.events, a.id);
    }
    return result;
}

bool DataStore::addApp(const TrackedApp& app) {
    // Only whether it is there: no copy, and no read of its version events.
    if (std::any_of(m_apps.cbegin(), m_apps.cend(), [&](const TrackedApp& a) { return a.id == app.id; }))
        return false;
    m_apps.append(strippingImportedEvents(app));
    saveConfig();
    announce(&DataStoreChanges::appsChanged);
    return true;
}

void DataStore::updateApp(const TrackedApp& app) {
    auto it = std::find_if(m_apps.begin(), m_apps.end(), [&](const TrackedApp& a) { return a.id == app.id; });
    // An unknown id is ignored without a save or a post: adding is left to addApp().
    if (it == m_apps.end()) return;
    *it = strippingImportedEvents(app);
    saveConfig();
    announce(&DataStoreChanges::appsChanged);
}

void DataStore::reorderApps(const QStringList& ids) {
    // Apps trade places within one account. Ids that span two accounts give a set of 2 and are
    // refused, and an empty list gives a set of 0 and is refused as well.
    const auto oneAccount = [](const QList<TrackedApp>& ordered) {
        QSet<QUuid> accounts;
        for (const TrackedApp& a : ordered) accounts.insert(a.accountID);
        return accounts.size() == 1;
    };
    if (!reorder(
            m_apps, QList<QString>(ids), [](const TrackedApp& a) { return a.id; }, oneAccount))
        return;
    saveConfig();
    announce(&DataStoreChanges::appsChanged);
}

// Splits the kinds over two lists: a dismissed help card is recorded once for the whole store, any
// other notice on the app itself. The app has to be tracked even when the kinds are all help
// cards.
void DataStore::dismissNotices(const QList<Notice::Kind>& kinds, const QString& appID) {
    auto it = std::find_if(m_apps.begin(), m_apps.end(), [&](const TrackedApp& a) { return a.id == appID; });
    if (it == m_apps.end()) return;
    // Both lists are edited as copies and written back only if something was new, so dismissing
    // the same notice twice costs no save and no post.
    QStringList appList = it->dismissedNotices.value_or(QStringList());
    QStringList helpCards = m_dismissedHelpCards;
    // The loop appends and does not remove, so a longer list is proof enough that the app's part
    // changed.
    const qsizetype appCount = appList.size();
    for (const Notice::Kind kind : kinds) {
        QStringList& list = kind.isHelpCard() ? helpCards : appList;
        if (!list.contains(kind.rawValue())) list.append(kind.rawValue());
    }
    if (helpCards == m_dismissedHelpCards && appList.size() == appCount) return;
    m_dismissedHelpCards = helpCards;
    // When just help cards were dismissed the app's list can still be empty; its optional is then
    // left as it was rather than filled with an empty list.
    if (!appList.isEmpty()) it->dismissedNotices = appList;
    saveConfig();
    announce(&DataStoreChanges::appsChanged);
}

// ---- imported version events ----

TrackedApp DataStore::strippingImportedEvents(const TrackedApp& app) {
    // Works on a copy, so the caller's app keeps its events. Only those whose origin is
    // versionHistory go; the rest are stored with the app in config.json.
    TrackedApp copy = app;
    qsw::removeWhere(copy.events, [](const AppEvent& e) { return e.origin == EventOrigin::versionHistory; });
    return copy;
}

QList<AppEvent> DataStore::withVersionEvents(const QList<AppEvent>& events, const QString& appID) const {
    const QList<AppEvent> imported = m_versionEvents.events(appID);
    // With nothing imported, or nothing new among it, the events come back in their stored order,
    // unsorted.
    if (imported.isEmpty()) return events;
    const QList<AppEvent> fresh = VersionEventsStore::newEvents(imported, events);
    if (fresh.isEmpty()) return events;
    QList<AppEvent> merged = events + fresh;
    // The stored events stand first in the joined list and the sort is stable, so on an equal date
    // a stored event comes before an imported one.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const AppEvent& a, const AppEvent& b) { return a.date < b.date; });
    return merged;
}

// ---- settings ----

void DataStore::updateSettings(const SyncSettings& settings) {
    // Settings equal to those held cause neither a save nor a post.
    if (settings == m_settings) return;
    m_settings = settings;
    saveConfig();
    announce(&DataStoreChanges::settingsChanged);
}

// ---- integrations ----

std::optional<Integration> DataStore::integration(const QUuid& id) const {
    for (const Integration& i : m_integrations)
        if (i.id == id) return i;
    return std::nullopt;
}

void DataStore::addIntegration(const Integration& integration) {
    m_integrations.append(integration);
    saveConfig();
    announce(&DataStoreChanges::integrationsChanged);
}

void DataStore::updateIntegration(const Integration& integration) {
    auto it = std::find_if(m_integrations.begin(), m_integrations.end(),
                           [&](const Integration& i) { return i.id == integration.id; });
    if (it == m_integrations.end()) return;
    *it = integration;
    saveConfig();
    announce(&DataStoreChanges::integrationsChanged);
}

void DataStore::removeIntegration(const Integration& integration) {
    // The argument must not be a reference into m_integrations: it is read again below, after this
    // line has taken the item out.
    qsw::removeWhere(m_integrations, [&](const Integration& i) { return i.id == integration.id; });
    deleteKeychainItems(QStringLiteral("integration"), [&] {
        // The function may be unset, and then no keychain item is released here.
        if (m_keychain.releaseAllUnder) m_keychain.releaseAllUnder(integration.id);
    });
    // Each app linked to this integration has its own metrics file for the provider, so one is
    // removed for each key.
    for (auto it = integration.resourceByAppID.cbegin(); it != integration.resourceByAppID.cend(); ++it)
        removeIntegrationMetricsFile(it.key(), integration.providerID);
    saveConfig();
    announce(&DataStoreChanges::integrationsChanged);
}

void DataStore::removeUnknownIntegrations() {
    // Loops over a copy, because removeIntegration() shrinks m_integrations during the loop and
    // goes on reading its argument after the removal. The copy keeps each item alive until then.
    const QList<Integration> atStart = m_integrations;
    for (const Integration& i : atStart)
        if (!IntegrationProviderDescriptor::lookup(i.providerID)) removeIntegration(i);
}

QList<Integration> DataStore::integrations(const QString& appID) const {
    QList<Integration> result;
    for (const Integration& i : m_integrations)
        if (i.resourceByAppID.contains(appID)) result.append(i);
    return result;
}

// Narrows integrations() to the providers among enabledIDs(). The daily figures and their extent
// are built from this list, so an integration outside it adds nothing to them although its link to
// the app stays.
QList<Integration> DataStore::metricIntegrations(const QString& appID) const {
    QList<Integration> result;
    for (const Integration& i : integrations(appID))
        if (IntegrationProviderDescriptor::enabledIDs().contains(i.providerID)) result.append(i);
    return result;
}

}  // namespace orv
