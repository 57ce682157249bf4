/*
 * Scans the App Store Connect accounts one after another for apps that are not tracked yet, and
 * keeps the stored ledger in step with accounts, tracked apps and acknowledgements. scan() takes a
 * snapshot of the accounts, and scanNext() lists one on a worker, records the result and calls
 * itself again until finishScan() reports everything found. Only the listing runs on the worker;
 * the ledger is changed in the completion callback.
 */
#include "agent/ASCAppDiscoveryService.h"

#include <exception>

#include "Services/ASC/ASCServerInterface.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "agent/AgentBackends.h"
#include "platform/AppLog.h"
#include "platform/KeychainStore.h"
#include "utils/Dispatch.h"
#include "utils/Error.h"
#include "utils/WorkerCall.h"

namespace orv {

// The returned function holds its own share of the key backend, so it stays usable on a worker
// whatever the creator does with its pointer. A new client is built for each call, so accounts
// share no client state.
ASCAppDiscoveryService::Lister ASCAppDiscoveryService::ascLister(std::shared_ptr<KeychainBackend> keys) {
    return [keys](const Account& account, const qsw::CancelToken& cancel) {
        ASCServerInterface client(account, KeychainStore::apiKeys(keys),
                                  ASCServerInterface::Purpose::general);
        client.setRetryBaseDelay(1.0);
        return client.apps(cancel);
    };
}

ASCAppDiscoveryService::ASCAppDiscoveryService(DataStore& store, NotificationCenter& notifications,
                                               AgentBackends& backends, Lister lister, QObject* parent)
    : QObject(parent),
      m_dataStore(store),
      m_notifications(notifications),
      m_backends(backends),
      m_lister(std::move(lister)),
      m_store(store.paths()) {}

// Cancelling comes first so that a running listing can stop early; waiting without it could last
// for the whole request.
ASCAppDiscoveryService::~ASCAppDiscoveryService() {
    m_cancel.cancel();
    m_worker.waitForFinished();
}

QSet<QString> ASCAppDiscoveryService::trackedAppIDs() const {
    QSet<QString> ids;
    for (const TrackedApp& app : m_dataStore.storedApps()) ids.insert(app.id);
    return ids;
}

// Expects copies taken before the ledger was changed. The two checks are separate because a change
// need not touch the pending list: forgetting an account with no pending apps is saved but not
// announced.
void ASCAppDiscoveryService::announceChange(const ASCAppDiscoveryLedger& before,
                                            const QList<DiscoveredASCApp>& pendingBefore) {
    if (!(m_store.ledger() == before)) m_store.save();
    if (!(m_store.ledger().allPending() == pendingBefore)) m_notifications.post(availableAppsDidChange);
}

void ASCAppDiscoveryService::reconcile() {
    const ASCAppDiscoveryLedger before = m_store.ledger();
    const QList<DiscoveredASCApp> pendingBefore = before.allPending();
    QSet<QUuid> accountIDs;
    for (const Account& account : m_dataStore.accounts()) accountIDs.insert(account.id);
    m_store.ledger().reconcile(accountIDs, trackedAppIDs());
    announceChange(before, pendingBefore);
}

void ASCAppDiscoveryService::acknowledge(const QSet<QString>& appIDs) {
    const ASCAppDiscoveryLedger before = m_store.ledger();
    const QList<DiscoveredASCApp> pendingBefore = before.allPending();
    m_store.ledger().acknowledge(appIDs);
    announceChange(before, pendingBefore);
}

void ASCAppDiscoveryService::scan() {
    // A request during a running scan is dropped, not queued. The flag stays set until
    // finishScan().
    if (m_scanning) return;
    m_scanning = true;
    // The demo app's account has no App Store Connect account (and no key) to list apps of.
    m_scanAccounts.clear();
    for (const Account& account : m_dataStore.accounts())
        if (!account.isDemo()) m_scanAccounts.append(account);
    m_scanIndex = 0;
    m_scanFound.clear();
    // Even a scan with no accounts ends after the caller's current work, never inside scan().
    qsw::mainAsync(this, [this] { scanNext(); });
}

void ASCAppDiscoveryService::scanNext() {
    if (m_scanIndex >= m_scanAccounts.size()) {
        finishScan();
        return;
    }
    // The index moves on before the work starts, so an account whose listing fails is not tried
    // again in this scan.
    const Account account = m_scanAccounts.at(m_scanIndex++);
    // The worker gets copies of the lister and token and so does not touch this object's members.
    const Lister lister = m_lister;
    const qsw::CancelToken cancel = m_cancel;
    m_worker = qsw::runOnWorker<QList<ASCApp>>(
        this, cancel,
        [lister, account, cancel] {
            if (!lister) throw qsw::Error(QStringLiteral("no App Store Connect client"));
            return lister(account, cancel);
        },
        [this, account](qsw::WorkerOutcome<QList<ASCApp>> listed) {
            if (listed.error)
                ORV_LOG(QStringLiteral("App discovery: account listing failed: %1")
                            .arg(AgentBackends::describe(listed.error)));
            else
                recordListing(account, *listed.value);
            // Runs after success and failure alike, so one failing account does not stop the
            // others, and no two listings overlap.
            scanNext();
        });
}

// The account may have been removed or given other keys while the worker ran. Such a listing is
// discarded whole, before it can create a baseline or pending apps.
void ASCAppDiscoveryService::recordListing(const Account& scanned, const QList<ASCApp>& listing) {
    // The keys that made this listing must still be the account's.
    const std::optional<Account> current = m_dataStore.account(scanned.id);
    if (!current || current->issuerId != scanned.issuerId || current->keyId != scanned.keyId) return;
    const ASCAppDiscoveryLedger before = m_store.ledger();
    // Whole seconds, as the file keeps them, so a reloaded ledger equals the one in memory.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    const QList<DiscoveredASCApp> found = m_store.ledger().record(listing, scanned.id, trackedAppIDs(), now);
    if (!(m_store.ledger() == before)) m_store.save();
    // Gathered across accounts so that finishScan() reports once: two accounts with 1 and 2 new
    // apps lead to one report of 3.
    m_scanFound.append(found);
}

void ASCAppDiscoveryService::finishScan() {
    if (!m_scanFound.isEmpty()) {
        ORV_LOG(QStringLiteral("App discovery: found %1 untracked app(s)").arg(m_scanFound.size()));
        m_backends.reportAvailableApps(m_scanFound);
        m_notifications.post(availableAppsDidChange);
    }
    m_scanFound.clear();
    m_scanAccounts.clear();
    // Cleared before the signal, so a directly connected slot can start the next scan; with the
    // flag still set, scan() would return at once.
    m_scanning = false;
    Q_EMIT scanFinished();
}

}  // namespace orv
