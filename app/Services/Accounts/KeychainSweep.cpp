#include "app/Services/Accounts/KeychainSweep.h"

#include "Services/Storage/DataStore.h"
#include "platform/AppLog.h"
#include "utils/WorkerCall.h"

namespace orv {

std::optional<QSet<QString>> KeychainSweep::owners(const DataStore& store) {
    if (store.configState() != DataStore::ConfigState::ok) return std::nullopt;
    QSet<QString> names;
    for (const Account& account : store.accounts()) names.insert(KeychainStore::mainKeyAccount(account.id));
    for (const Integration& integration : store.integrations())
        names.insert(KeychainStore::mainKeyAccount(integration.id));
    return names;
}

QStringList KeychainSweep::orphans(const QList<KeychainItemInfo>& items, const QSet<QString>& owners,
                                   const QString& folder) {
    QStringList orphaned;
    if (folder.isEmpty()) return orphaned;
    for (const KeychainItemInfo& item : items)
        if (item.folder == folder && !owners.contains(item.account.section(QLatin1Char('/'), 0, 0)))
            orphaned.append(item.account);
    return orphaned;
}

void KeychainSweep::sweepOrphans(const DataStore& store, const KeychainStore& keychain, QObject* context,
                                 const qsw::CancelToken& cancel, std::function<void(Result)> done) {
    const DataStore* storePointer = &store;
    const QString folder = store.rootURL();
    const auto report = [done](const Result& result) {
        if (!result.removed.isEmpty() || result.failed > 0)
            ORV_LOG(
                QStringLiteral("Keychain: removed %1 key(s) of this data folder that belong to no account, "
                               "%2 failed")
                    .arg(result.removed.size())
                    .arg(result.failed));
        if (done) done(result);
    };
    qsw::runOnWorker<QList<KeychainItemInfo>>(
        context, cancel, [keychain] { return keychain.items(); },
        [storePointer, folder, keychain, context, cancel,
         report](qsw::WorkerOutcome<QList<KeychainItemInfo>> listed) {
            if (!listed.value) return report(Result{{}, 1});
            const std::optional<QSet<QString>> claimed = owners(*storePointer);
            if (!claimed) {
                ORV_LOG(QStringLiteral("Keychain: left its items alone: config.json could not be read"));
                return;
            }
            const QStringList orphaned = orphans(*listed.value, *claimed, folder);
            if (orphaned.isEmpty()) return report(Result{});
            qsw::runOnWorker<Result>(
                context, cancel,
                [keychain, orphaned] {
                    Result result;
                    for (const QString& name : orphaned) {
                        try {
                            keychain.deleteItem(name);
                            result.removed.append(name);
                        } catch (const std::exception&) {
                            ++result.failed;
                        }
                    }
                    return result;
                },
                [report](qsw::WorkerOutcome<Result> removed) {
                    report(removed.value.value_or(Result{{}, 1}));
                });
        });
}

}  // namespace orv
