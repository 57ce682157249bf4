#pragma once
// Finds apps in the user's App Store Connect accounts that are not tracked, keeps the discovery
// ledger in step with the configuration, and announces changes of the pending list with
// availableAppsDidChange (the listener turns it into the event of that name). Newly found apps also
// go to the notification service.
//
// Lives on the main thread, with the data store, the notification centre and the backends it is
// given (all outlive it). A scan lists one account at a time on a worker thread (the listing is
// blocking network work) and records each listing back on the main thread, where the accounts and
// tracked apps are read again: an account removed, or whose issuer or key changed while its listing
// ran, has that listing dropped. One scan at a time; a scan asked for while one runs returns at once.
// The destructor cancels a running listing and waits for its worker.
#include <QFuture>
#include <QLatin1String>
#include <QObject>
#include <functional>
#include <memory>

#include "Model/ASC/ASCApp.h"
#include "Model/Accounts/Account.h"
#include "agent/ASCAppDiscoveryStore.h"
#include "platform/KeychainBackend.h"
#include "utils/CancelToken.h"

namespace orv {

class AgentBackends;
class DataStore;

class ASCAppDiscoveryService : public QObject {
    Q_OBJECT
public:
    // One account's apps; blocking, called on a worker thread; throws on any failure.
    using Lister = std::function<QList<ASCApp>(const Account& account, const qsw::CancelToken& cancel)>;
    // Lists with the account's own key from `keys` (general purpose, retry base delay 1 s).
    static Lister ascLister(std::shared_ptr<KeychainBackend> keys);

    ASCAppDiscoveryService(DataStore& store, AgentBackends& backends, Lister lister,
                           QObject* parent = nullptr);
    ~ASCAppDiscoveryService() override;

    ASCAppDiscoveryStore& store() { return m_store; }
    QList<DiscoveredASCApp> allPending() const { return m_store.ledger().allPending(); }
    bool isScanning() const { return m_scanning; }

    void reconcile();
    void acknowledge(const QSet<QString>& appIDs);
    // Starts a scan and returns at once; scanFinished() follows when it has ended.
    void scan();

Q_SIGNALS:
    void scanFinished();
    // The pending list changed.
    void availableAppsDidChange();

private:
    void scanNext();
    void recordListing(const Account& account, const QList<ASCApp>& listing);
    void finishScan();
    QSet<QString> trackedAppIDs() const;
    void announce();
    void announceChange(const ASCAppDiscoveryLedger& before, const QList<DiscoveredASCApp>& pendingBefore);

    DataStore& m_dataStore;
    AgentBackends& m_backends;
    Lister m_lister;
    ASCAppDiscoveryStore m_store;

    bool m_scanning = false;
    QList<Account> m_scanAccounts;
    qsizetype m_scanIndex = 0;
    QList<DiscoveredASCApp> m_scanFound;
    qsw::CancelToken m_cancel;
    QFuture<void> m_worker;
};

}  // namespace orv
