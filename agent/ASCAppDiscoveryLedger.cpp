/*
 * Compares each account's app listing with the identifiers seen in earlier ones and keeps the new,
 * untracked apps pending until they are acknowledged, become tracked or leave the listing. All
 * operations work on the accounts map, where seen identifiers only grow while pending entries come
 * and go. Nothing is saved here: callers change the ledger in memory and write it through toJson,
 * and fromJson rebuilds it.
 */
#include "agent/ASCAppDiscoveryLedger.h"

#include <QCollator>
#include <QJsonArray>
#include <algorithm>

#include "platform/JsonCoding.h"

namespace orv {

// QUuid gives lower-case text, so it is raised to upper case here. Every lookup must use this
// form, or a known account would look new and start another baseline.
QString ASCAppDiscoveryLedger::key(const QUuid& accountID) {
    return accountID.toString(QUuid::WithoutBraces).toUpper();
}

QList<DiscoveredASCApp> ASCAppDiscoveryLedger::record(const QList<ASCApp>& listing, const QUuid& accountID,
                                                      const QSet<QString>& trackedAppIDs,
                                                      const QDateTime& now) {
    const QString accountKey = key(accountID);
    QSet<QString> listed;
    for (const ASCApp& app : listing) listed.insert(app.id);

    auto entry = accounts.find(accountKey);
    // An empty first listing also creates the entry, so an app that turns up in the next listing
    // is reported.
    if (entry == accounts.end()) {
        accounts.insert(accountKey, AccountState{listed, {}});
        return {};
    }
    AccountState& state = *entry;
    state.pending.removeIf([&](const DiscoveredASCApp& app) {
        return !listed.contains(app.id) || trackedAppIDs.contains(app.id);
    });
    QList<DiscoveredASCApp> found;
    for (const ASCApp& app : listing) {
        if (state.seenAppIDs.contains(app.id) || trackedAppIDs.contains(app.id)) continue;
        // A listing that names one app twice reports it once.
        if (std::any_of(found.begin(), found.end(),
                        [&](const DiscoveredASCApp& f) { return f.id == app.id; }))
            continue;
        found.append(DiscoveredASCApp{app.id, accountID, app.name, app.bundleID, now});
    }
    // Both updates belong together: found apps become pending, and the whole listing becomes seen.
    // Tracked apps are included, so untracking one later does not make it a discovery. Identifiers
    // are never taken out, so an app that leaves the listing and returns is not reported again.
    state.pending.append(found);
    state.seenAppIDs.unite(listed);
    return found;
}

void ASCAppDiscoveryLedger::reconcile(const QSet<QUuid>& accountIDs, const QSet<QString>& trackedAppIDs) {
    QSet<QString> keys;
    for (const QUuid& id : accountIDs) keys.insert(key(id));
    accounts.removeIf([&](const auto& entry) { return !keys.contains(entry.key()); });
    for (AccountState& state : accounts)
        state.pending.removeIf([&](const DiscoveredASCApp& app) { return trackedAppIDs.contains(app.id); });
}

void ASCAppDiscoveryLedger::acknowledge(const QSet<QString>& appIDs) {
    if (appIDs.isEmpty()) return;
    for (AccountState& state : accounts)
        state.pending.removeIf([&](const DiscoveredASCApp& app) { return appIDs.contains(app.id); });
}

QList<DiscoveredASCApp> ASCAppDiscoveryLedger::allPending() const {
    QList<DiscoveredASCApp> all;
    for (const AccountState& state : accounts) all.append(state.pending);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Apps found by one record call share the same time, so among them the name decides.
    std::stable_sort(all.begin(), all.end(), [&](const DiscoveredASCApp& a, const DiscoveredASCApp& b) {
        if (a.discoveredAt != b.discoveredAt) return a.discoveredAt < b.discoveredAt;
        return collator.compare(a.name, b.name) < 0;
    });
    return all;
}

ASCAppDiscoveryLedger ASCAppDiscoveryLedger::fromJson(const json::Object& object) {
    ASCAppDiscoveryLedger ledger;
    const json::Object accounts = object.object(QStringLiteral("accounts"));
    // Account keys are taken over as written, without passing through key().
    for (auto it = accounts.raw().begin(); it != accounts.raw().end(); ++it) {
        const json::Object entry = accounts.object(it.key());
        AccountState state;
        for (const QString& id : entry.get<QStringList>(QStringLiteral("seenAppIDs")))
            state.seenAppIDs.insert(id);
        state.pending = entry.get<QList<DiscoveredASCApp>>(QStringLiteral("pending"));
        ledger.accounts.insert(it.key(), state);
    }
    return ledger;
}

QJsonObject ASCAppDiscoveryLedger::toJson() const {
    QJsonObject byAccount;
    for (auto it = accounts.begin(); it != accounts.end(); ++it) {
        QStringList seen(it->seenAppIDs.begin(), it->seenAppIDs.end());
        // A QSet has no fixed order; sorting makes equal ledgers produce the same text.
        seen.sort();
        QJsonArray pending;
        for (const DiscoveredASCApp& app : it->pending) pending.append(app.toJson());
        byAccount.insert(it.key(),
                         QJsonObject{{QStringLiteral("pending"), pending},
                                     {QStringLiteral("seenAppIDs"), QJsonArray::fromStringList(seen)}});
    }
    return QJsonObject{{QStringLiteral("accounts"), byAccount}};
}

}  // namespace orv
