#pragma once
// Keeps each account's tested key access true: at start-up it tests, once, every key saved before
// keys were tested; after an App Store Connect permission refusal it turns the error into the
// user's message and tests the account's key again (at most once an hour per account); and when an
// app's sync ended with "FORBIDDEN_ERROR" it tests that app's account.
//
// The key check runs on a worker thread through a client made there; the store is read again on
// the main thread afterwards, so an account edited or removed meanwhile is never overwritten with a
// stale copy.
//
// Main thread only. One per process (main() makes it).
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "Model/Accounts/Account.h"
#include "Services/ASC/ASCServerInterface.h"
#include "utils/CancelToken.h"

namespace orv {

class DataStore;

class AccountKeyRecheck : public QObject {
    Q_OBJECT

public:
    // A client for the account, made on a worker thread.
    using MakeInterface = std::function<std::unique_ptr<ASCServerInterface>(const Account&)>;

    struct Environment {
        MakeInterface makeInterface;
        // Default: the current time.
        std::function<QDateTime()> now;
        // Whether the agent reports the app as syncing now.
        std::function<bool(const QString& appID)> isSyncing;
    };

    AccountKeyRecheck(DataStore& store, Environment environment, QObject* parent = nullptr);
    ~AccountKeyRecheck() override;

    // The default client maker: the account's keys from `keychain`, the App Store Connect address.
    static MakeInterface clientMaker(const KeychainStore& keychain);

    // Re-tests the account's key unless this instance did within the hour. `done` (optional) runs on
    // the main thread when the test ended or was not started.
    void recheck(const QUuid& accountID, const QString& reason, std::function<void()> done = {});
    // The user's text for a failed request; a permission refusal also starts recheck().
    QString deniedMessage(const std::exception_ptr& error, const QUuid& accountID, const QString& reason);
    // An app's sync state changed: a finished sync refused with "FORBIDDEN_ERROR" re-tests its account.
    void syncStateDidChange(const std::optional<QString>& appID);

    // Tests every untested key (no keyAccess, a key ID, not the demo) once, one after another; `done`
    // runs on the main thread at the end. Nothing more is tested, nor `done` run, once `context` is
    // gone or `cancel` cancelled.
    static void run(DataStore& store, MakeInterface makeInterface, QObject* context,
                    const qsw::CancelToken& cancel, std::function<void()> done = {});
    // Cancelled by the destructor: work bounded by this object's life (main() starts the key tests and
    // the keychain sweep of the launch with it as their context) stops with it.
    const qsw::CancelToken& cancelToken() const { return m_cancel; }

private:
    QDateTime now() const;

    DataStore& m_store;
    Environment m_environment;
    QHash<QUuid, QDateTime> m_lastChecked;
    // Cancelled by the destructor: no key test answers an owner that is going.
    qsw::CancelToken m_cancel;
};

}  // namespace orv
