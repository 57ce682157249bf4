/*
 * Tests account keys on a worker and writes the access found back to the store on the main thread.
 * recheck() is the path for a single account; deniedMessage() and syncStateDidChange() lead into
 * it after a refusal, posted so that they return first. run() goes through the untested accounts
 * in a chain and doesn't use the hourly limit. Both paths compare the key ID and issuer with the
 * store's current account before writing, because the account may have changed during the test.
 */
#include "app/Services/Accounts/AccountKeyRecheck.h"

#include "Services/ASC/ASCErrorText.h"
#include "Services/ASC/ASCKeyCheck.h"
#include "Services/Storage/DataStore.h"
#include "platform/AppLog.h"
#include "platform/KeychainStore.h"
#include "utils/HTTPError.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

// The shortest time between two tests of one account by recheck(): after a test at 10:00:00, a
// call at 10:59:59 (3,599 s) is skipped and one at 11:00:00 (3,600 s) runs.
constexpr qint64 throttleSeconds = 3600;

QString reference(const QUuid& id) {
    return AppLog::reference(QStringLiteral("acct"), KeychainStore::mainKeyAccount(id));
}

// Completes the "HTTP " that the log lines put before it: a 403 reads "HTTP 403", a failure
// without a status "HTTP none".
QString statusText(const std::exception_ptr& error) {
    const std::optional<int> status = qsw::httpStatusCode(error);
    return status ? QString::number(*status) : QStringLiteral("none");
}

bool isTestable(const Account& account, const DataStore& store) {
    if (account.keyId.isEmpty() || account.issuerId == QLatin1String("DEMO")) return false;
    // One demo app is enough to rule out the whole account.
    for (const TrackedApp& app : store.storedApps())
        if (app.accountID == account.id && app.isDemo == true) return false;
    return true;
}

QStringList appIDs(const DataStore& store, const QUuid& accountID) {
    QStringList ids;
    for (const TrackedApp& app : store.apps(accountID)) ids.append(app.id);
    return ids;
}

// The key test of one account on a worker thread; `done` gets the tested access or the failure.
void test(const Account& account, const QStringList& trackedAppIDs,
          const AccountKeyRecheck::MakeInterface& make, QObject* context, const qsw::CancelToken& cancel,
          std::function<void(qsw::WorkerOutcome<QList<ASCKeyAccess>>)> done) {
    qsw::runOnWorker<QList<ASCKeyAccess>>(
        context, cancel,
        [account, trackedAppIDs, make] {
            // The client is created, used and destroyed inside the worker's function. An exception
            // from it or from the check reaches `done` as the outcome's error, without a value.
            std::unique_ptr<ASCServerInterface> interface = make(account);
            const ASCKeyCheck check = ASCKeyCheck::run(*interface, trackedAppIDs, account.keyAccess);
            return ASCErrorText::missing(check.missingAccess);
        },
        std::move(done));
}

}  // namespace

AccountKeyRecheck::AccountKeyRecheck(DataStore& store, Environment environment, QObject* parent)
    : QObject(parent), m_store(store), m_environment(std::move(environment)) {}

AccountKeyRecheck::~AccountKeyRecheck() {
    m_cancel.cancel();
}

AccountKeyRecheck::MakeInterface AccountKeyRecheck::clientMaker(const KeychainStore& keychain) {
    // The keychain is captured by value because the maker is called later, on a worker, when the
    // caller's object may be gone.
    return [keychain](const Account& account) {
        return std::make_unique<ASCServerInterface>(account, keychain);
    };
}

QDateTime AccountKeyRecheck::now() const {
    return m_environment.now ? m_environment.now() : QDateTime::currentDateTimeUtc();
}

void AccountKeyRecheck::recheck(const QUuid& accountID, const QString& reason, std::function<void()> done) {
    const auto finish = [done] {
        if (done) done();
    };
    // Every early return goes through finish(), so `done` also runs when no test starts, and then
    // inside this call.
    const std::optional<Account> account = m_store.account(accountID);
    if (!account || account->keyId.isEmpty() || account->issuerId == QLatin1String("DEMO")) return finish();
    const QDateTime current = now();
    if (const auto last = m_lastChecked.constFind(accountID);
        last != m_lastChecked.constEnd() && last->secsTo(current) < throttleSeconds)
        return finish();
    // Noted before the test starts, not when it ends: calls made during the test are skipped, and
    // a failed test uses up the hour like a successful one.
    m_lastChecked.insert(accountID, current);
    test(*account, appIDs(m_store, accountID), m_environment.makeInterface, this, m_cancel,
         [this, remembered = *account, reason, finish](qsw::WorkerOutcome<QList<ASCKeyAccess>> outcome) {
             const QUuid id = remembered.id;
             // A failed test says nothing about the key's access, so the stored access stays as it
             // was.
             if (!outcome.value) {
                 ORV_LOG(QStringLiteral("Accounts: couldn’t re-test ") + reference(id) +
                         QStringLiteral(" after ") + reason + QStringLiteral(": HTTP ") +
                         statusText(outcome.error));
                 return finish();
             }
             // Read again because the test took time. With another key ID or issuer, the result
             // belongs to a key the account no longer uses. The fresh copy is also the one written
             // back, so other edits made meanwhile, such as a new name, are kept.
             std::optional<Account> current = m_store.account(id);
             if (!current || current->keyId != remembered.keyId || current->issuerId != remembered.issuerId)
                 return finish();
             // An equal result saves a write to the store. An account with no keyAccess yet
             // doesn't match even an empty result, so it is written and run() no longer counts the
             // key as untested.
             if (current->keyAccess && *current->keyAccess == *outcome.value) {
                 ORV_LOG(QStringLiteral("Accounts: re-tested ") + reference(id) + QStringLiteral(" after ") +
                         reason + QStringLiteral(", unchanged"));
                 return finish();
             }
             current->keyAccess = *outcome.value;
             m_store.updateAccount(*current);
             ORV_LOG(QStringLiteral("Accounts: re-tested after ") + reason + QStringLiteral(", now ") +
                     current->logDescription());
             finish();
         });
}

QString AccountKeyRecheck::deniedMessage(const std::exception_ptr& error, const QUuid& accountID,
                                         const QString& reason) {
    const std::optional<ASCKeyAccess> denied = ASCErrorText::deniedAccess(error);
    if (denied) {
        // The test is posted, not called, so the caller has its message before recheck() does
        // anything. The hourly limit still applies, so a series of refusals gives one message each
        // but not one test each.
        QPointer<AccountKeyRecheck> self(this);
        qsw::mainAsync(this, [self, accountID, reason] {
            if (self) self->recheck(accountID, reason);
        });
        switch (*denied) {
            case ASCKeyAccess::analyticsReports:
                return QStringLiteral(
                    "This account’s API key isn’t allowed to read analytics reports, which requires a key "
                    "with the Sales and Reports, Finance, or Admin role.");
            case ASCKeyAccess::reportRequests:
                return QStringLiteral(
                    "This account’s API key isn’t allowed to enable analytics reports for this app, which "
                    "requires a key with the Admin role.");
            case ASCKeyAccess::listing:
                return QStringLiteral(
                    "This account’s API key isn’t allowed to read or edit the App Store listing, which "
                    "requires a key with the Marketing, App Manager, or Admin role.");
        }
    }
    // Rethrowing is the way to reach the exception behind the pointer. Detailed App Store Connect
    // text is preferred, then the general description. A null pointer or an exception not derived
    // from std::exception falls through to "Unknown error".
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        if (const auto details = ASCErrorText::details(e)) return *details;
        return qsw::describe(e);
    } catch (...) {
    }
    return QStringLiteral("Unknown error");
}

void AccountKeyRecheck::syncStateDidChange(const std::optional<QString>& appID) {
    if (!appID) return;
    // While the app is syncing the outcome is still open, so the error code is looked at only once
    // the sync has ended.
    if (m_environment.isSyncing && m_environment.isSyncing(*appID)) return;
    const std::optional<TrackedApp> app = m_store.app(*appID);
    if (!app) return;
    const AppSyncState state = m_store.syncState().state(*appID, &*app);
    if (state.lastErrorCode != QLatin1String("FORBIDDEN_ERROR")) return;
    QPointer<AccountKeyRecheck> self(this);
    // Copied out because `app` is gone by the time the posted call runs.
    const QUuid accountID = app->accountID;
    qsw::mainAsync(this, [self, accountID] {
        if (self) self->recheck(accountID, QStringLiteral("a refused sync"));
    });
}

void AccountKeyRecheck::run(DataStore& store, MakeInterface makeInterface, QObject* context,
                            const qsw::CancelToken& cancel, std::function<void()> done) {
    // The accounts are copied into a fixed list first, since updateAccount() changes the store
    // while the chain runs. An account added later is not part of this pass.
    QList<Account> untested;
    for (const Account& account : store.accounts())
        if (!account.keyAccess && isTestable(account, store)) untested.append(account);
    // One after another: each test starts when the one before has ended.
    auto next = std::make_shared<std::function<void(int)>>();
    *next = [&store, makeInterface, context, cancel, done, untested,
             weakNext = std::weak_ptr(next)](int index) {
        // The function holds only a weak pointer to itself; a strong one would be a cycle that is
        // never freed. The callback of the pending test holds the strong one, which keeps the
        // chain alive between steps. With two accounts the indexes are 0, 1 and 2, and 2 calls
        // `done`; with none, `done` runs at once, inside run().
        const auto again = weakNext.lock();
        if (index >= untested.size() || !again) {
            if (done) done();
            return;
        }
        const Account& account = untested.at(index);
        test(account, appIDs(store, account.id), makeInterface, context, cancel,
             [&store, account, index, again](qsw::WorkerOutcome<QList<ASCKeyAccess>> outcome) {
                 // keyAccess stays empty after a failure, which is what makes a later run() pick
                 // the account up again. On success the result is written only if keyAccess is
                 // still empty, as recheck() may have filled it meanwhile. Either way the chain
                 // goes on with the next account.
                 if (!outcome.value) {
                     ORV_LOG(QStringLiteral("Accounts: couldn’t test the key of ") + reference(account.id) +
                             QStringLiteral(", will retry next launch: HTTP ") + statusText(outcome.error));
                 } else if (std::optional<Account> current = store.account(account.id);
                            current && !current->keyAccess && current->keyId == account.keyId &&
                            current->issuerId == account.issuerId) {
                     current->keyAccess = *outcome.value;
                     store.updateAccount(*current);
                     ORV_LOG(QStringLiteral("Accounts: tested a key saved before testing, now ") +
                             current->logDescription());
                 }
                 (*again)(index + 1);
             });
    };
    (*next)(0);
}

}  // namespace orv
