/*
 * Sorts keyring items by comparing the folders they record with the names found in the store's
 * configuration, then acts on each group. The three judging functions work on plain lists and sets
 * and touch neither the keyring nor the store. sweepOrphans chains the steps: list, judge, change,
 * report. The change step works from the names judged before it and does not list the keyring
 * again.
 */
#include "app/Services/Accounts/KeychainSweep.h"

#include "Services/Storage/DataStore.h"
#include "platform/AppLog.h"
#include "utils/WorkerCall.h"

namespace orv {

// No value and an empty set mean different things: no value stops the sweep, while an empty set
// lets it go on with nothing owned, which makes each item recording this folder an orphan. An
// unreadable configuration must therefore not come back as an empty set.
std::optional<QSet<QString>> KeychainSweep::owners(const DataStore& store) {
    if (store.configState() != DataStore::ConfigState::ok) return std::nullopt;
    QSet<QString> names;
    for (const Account& account : store.accounts()) names.insert(KeychainStore::mainKeyAccount(account.id));
    for (const Integration& integration : store.integrations())
        names.insert(KeychainStore::mainKeyAccount(integration.id));
    return names;
}

namespace {

KeychainSweep::Result failedOnce() {
    KeychainSweep::Result result;
    result.failed = 1;
    return result;
}

// Only the part before the first slash counts, so one owner name covers its main key and what is
// filed below it: with "A" in the set, "A" and "A/listing" are owned and "AB/listing" is not. The
// match is case-sensitive.
bool owned(const KeychainItemInfo& item, const QSet<QString>& owners) {
    return owners.contains(item.account.section(QLatin1Char('/'), 0, 0));
}

}  // namespace

// An item recording folders F and G is an orphan for F as well when no owner here claims it; what
// happens to it is left to release. An empty folder name matches nothing.
QStringList KeychainSweep::orphans(const QList<KeychainItemInfo>& items, const QSet<QString>& owners,
                                   const QString& folder) {
    QStringList orphaned;
    if (folder.isEmpty()) return orphaned;
    for (const KeychainItemInfo& item : items)
        if (item.folders.contains(folder) && !owned(item, owners)) orphaned.append(item.account);
    return orphaned;
}

// An owned item that records no folder passes only if it was given up, so one that never recorded
// a folder stays as it is. For folder F, an owned item recording only G is listed, one recording F
// and G is not.
QStringList KeychainSweep::unrecorded(const QList<KeychainItemInfo>& items, const QSet<QString>& owners,
                                      const QString& folder) {
    QStringList names;
    if (folder.isEmpty()) return names;
    for (const KeychainItemInfo& item : items)
        if ((!item.folders.isEmpty() || item.givenUp) && !item.folders.contains(folder) &&
            owned(item, owners))
            names.append(item.account);
    return names;
}

QStringList KeychainSweep::expired(const QList<KeychainItemInfo>& items, const QSet<QString>& owners,
                                   const QDateTime& now) {
    QStringList names;
    // The limit is inclusive: an item given up exactly givenUpKeepDays before now has expired, one
    // given up a second later has not.
    const QDateTime before = now.addDays(-KeychainStore::givenUpKeepDays);
    for (const KeychainItemInfo& item : items)
        if (item.givenUp && *item.givenUp <= before && !owned(item, owners)) names.append(item.account);
    return names;
}

// The store is captured by address and read again when the listing is back, so it must live as
// long as context can receive results. The folder name and the keychain are copied into the steps.
void KeychainSweep::sweepOrphans(const DataStore& store, const KeychainStore& keychain, QObject* context,
                                 const qsw::CancelToken& cancel, std::function<void(Result)> done) {
    const DataStore* storePointer = &store;
    const QString folder = store.rootURL();
    const auto report = [done](const Result& result) {
        if (!result.removed.isEmpty() || result.failed > 0)
            ORV_LOG(QStringLiteral("Keychain: removed %1 key(s) that belong to no account and no data folder "
                                   "has used for %2 days, %3 failed")
                        .arg(result.removed.size())
                        .arg(KeychainStore::givenUpKeepDays)
                        .arg(result.failed));
        if (!result.givenUp.isEmpty())
            ORV_LOG(
                QStringLiteral("Keychain: gave up %1 key(s) of this data folder that belong to no account; "
                               "they are kept %2 days for a copy of this folder that still uses them")
                    .arg(result.givenUp.size())
                    .arg(KeychainStore::givenUpKeepDays));
        if (!result.released.isEmpty() || !result.claimed.isEmpty())
            ORV_LOG(QStringLiteral("Keychain: recorded this data folder on %1 key(s) another data folder "
                                   "shares, left %2 of no account here to the other folders that use them")
                        .arg(result.claimed.size())
                        .arg(result.released.size()));
        if (done) done(result);
    };
    qsw::runOnWorker<QList<KeychainItemInfo>>(
        context, cancel, [keychain] { return keychain.items(); },
        [storePointer, folder, keychain, context, cancel,
         report](qsw::WorkerOutcome<QList<KeychainItemInfo>> listed) {
            if (!listed.value) return report(failedOnce());
            const std::optional<QSet<QString>> claimed = owners(*storePointer);
            if (!claimed) {
                ORV_LOG(QStringLiteral("Keychain: left its items alone: config.json could not be read"));
                return;
            }
            const QStringList orphaned = orphans(*listed.value, *claimed, folder);
            const QStringList shared = unrecorded(*listed.value, *claimed, folder);
            const QStringList old = expired(*listed.value, *claimed, QDateTime::currentDateTimeUtc());
            // The orphans this folder alone records: given up by this sweep.
            QStringList alone;
            // May also pick up owned items, which does no harm: the list is consulted only for
            // names in orphaned.
            for (const KeychainItemInfo& item : *listed.value)
                if (item.folders == QStringList{folder}) alone.append(item.account);
            if (orphaned.isEmpty() && shared.isEmpty() && old.isEmpty()) return report(Result{});
            qsw::runOnWorker<Result>(
                context, cancel,
                [keychain = keychain.withFolder(folder), orphaned, shared, old, alone] {
                    Result result;
                    // What fails is counted; the rest goes on.
                    const auto each = [&result](const QStringList& names, const auto& step) {
                        for (const QString& name : names) try {
                                step(name);
                            } catch (const std::exception&) {
                                ++result.failed;
                            }
                    };
                    each(old, [&](const QString& name) {
                        keychain.deleteItem(name);
                        result.removed.append(name);
                    });
                    each(orphaned, [&](const QString& name) {
                        // A true answer is booked as removed. After a false one the listing
                        // decides: an item that recorded only F goes to givenUp, one that recorded
                        // F and G to released.
                        if (keychain.release(name))
                            result.removed.append(name);
                        else
                            (alone.contains(name) ? result.givenUp : result.released).append(name);
                    });
                    each(shared, [&](const QString& name) {
                        keychain.claim(name);
                        result.claimed.append(name);
                    });
                    return result;
                },
                [report](qsw::WorkerOutcome<Result> removed) {
                    // A worker call that ends without a result counts as one failure, however many
                    // names it was given.
                    report(removed.value.value_or(failedOnce()));
                });
        });
}

}  // namespace orv
