#pragma once
// Short secret texts (the .p8 keys of App Store Connect accounts, the OpenRouter key) kept in the
// desktop keyring, readable by all three programs. An item is (service, account name); the API-key
// store names an account's main key by its upper-case UUID text and every further key of the
// account by that text, "/" and a suffix ("…/listing"), which deleteAll relies on.
//
// The keyring has no access groups and no synchronised items, so the two start-up migrations of the
// design have nothing to move here and report zero.
//
// A value type over a shared backend; all operations are synchronous, may block briefly on D-Bus,
// never prompt, and are safe from any thread.
#include <QString>
#include <QStringList>
#include <QUuid>
#include <memory>

#include "platform/KeychainBackend.h"

namespace orv {

class KeychainStore {
public:
    static constexpr const char* apiKeysService = "com.quistralworks.Orvenna.p8";
    static constexpr const char* openRouterService = "com.quistralworks.Orvenna.openrouter";

    KeychainStore(QString service, std::shared_ptr<KeychainBackend> backend);

    // The Secret Service backend every program uses (stateless, shared).
    static std::shared_ptr<KeychainBackend> secretServiceBackend();
    static KeychainStore apiKeys(std::shared_ptr<KeychainBackend> backend = secretServiceBackend());
    static KeychainStore openRouterKey(std::shared_ptr<KeychainBackend> backend = secretServiceBackend());

    // The account name of an account's main key and of its listing key.
    static QString mainKeyAccount(const QUuid& accountID);
    static QString listingKeyAccount(const QUuid& accountID);

    QString service() const { return m_service; }

    // Stores `secret`, replacing an earlier value. Throws KeychainStoreError.
    void set(const QString& secret, const QString& account) const;
    // Throws notFound for a missing item, badData for a value that is not UTF-8 text,
    // unexpectedStatus for a locked or missing keyring.
    QString string(const QString& account) const;
    // Removing a missing item succeeds.
    void deleteItem(const QString& account) const;
    // The account names of every item of the service. Throws KeychainStoreError.
    QStringList accountNames() const;
    // Removes every item named `under`'s UUID text + "/" + anything; the bare main-key item stays.
    // Stops at the first failure.
    void deleteAll(const QUuid& under) const;

    struct MigrationCounts {
        int moved = 0;
        int failed = 0;
    };
    MigrationCounts makeItemsSynchronizable() const { return {}; }
    MigrationCounts migrateItemsToAccessGroup() const { return {}; }

private:
    QString m_service;
    std::shared_ptr<KeychainBackend> m_backend;
};

}  // namespace orv
