#pragma once
// Short secret texts (the .p8 keys of App Store Connect accounts, the OpenRouter key) kept in the
// desktop keyring, readable by all three programs. An item is (service, account name); the API-key
// store names an account's main key by its upper-case UUID text and every further key of the
// account by that text, "/" and a suffix ("…/listing"), which deleteAll relies on.
//
// The keyring is the user's, shared by every data folder (ORVENNA_DATA_DIR) the user runs the
// programs on. A store made with a data folder records that folder on every item it saves, so that
// the application's start-up sweep (KeychainSweep) can tell its own folder's items from those of
// other folders; whatever saves keys for a data store (adding and editing an account, an
// integration's secrets) binds that store's folder. A store without one saves per-user items (the
// OpenRouter key), which no folder owns. Reads and removals find an item by its name whatever folders
// it records. Copies of one data folder share its keys: an item records every folder that uses it
// (claim), and a folder that no longer does gives it up (release). The last folder to give an item up
// does not remove it: a copy of that folder made before (cp -a) names the same accounts and may not
// have started since to record itself; the item is kept, recorded as given up, for givenUpKeepDays,
// during which a folder whose accounts name it claims it back, and after which the start-up sweep of
// any folder removes it (KeychainSweep).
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
    static constexpr int givenUpKeepDays = 30;

    // `folder`: the data folder saved items belong to (DataStore::rootURL()); empty for none.
    KeychainStore(QString service, std::shared_ptr<KeychainBackend> backend, QString folder = {});

    // The Secret Service backend every program uses (stateless, shared).
    static std::shared_ptr<KeychainBackend> secretServiceBackend();
    // The App Store Connect keys (and integrations' secrets). What saves them for a data store binds
    // that store's folder (withFolder); a store only read from or removed with needs none.
    static KeychainStore apiKeys(std::shared_ptr<KeychainBackend> backend = secretServiceBackend());
    // The OpenRouter key: one per user, shared by every data folder, recorded with no folder.
    static KeychainStore openRouterKey(std::shared_ptr<KeychainBackend> backend = secretServiceBackend());

    // The account name of an account's main key and of its listing key.
    static QString mainKeyAccount(const QUuid& accountID);
    static QString listingKeyAccount(const QUuid& accountID);

    QString service() const { return m_service; }
    // The data folder saved items record; empty for none.
    QString folder() const { return m_folder; }
    // The same store saving for `folder`.
    KeychainStore withFolder(QString folder) const;

    // Stores `secret`, replacing an earlier value, and records this store's folder on the item.
    // Throws KeychainStoreError.
    void set(const QString& secret, const QString& account) const;
    // Throws notFound for a missing item, badData for a value that is not UTF-8 text,
    // unexpectedStatus for a locked or missing keyring.
    QString string(const QString& account) const;
    // Removing a missing item succeeds.
    void deleteItem(const QString& account) const;
    // The account names of every item of the service. Throws KeychainStoreError.
    QStringList accountNames() const;
    // Every item of the service with the folders it records, or when it was given up. Throws
    // KeychainStoreError.
    QList<KeychainItemInfo> items() const;
    // Removes every item named `under`'s UUID text + "/" + anything; the bare main-key item stays.
    // Stops at the first failure.
    void deleteAll(const QUuid& under) const;

    // Records this store's folder on the item (its secret unchanged), beside the folders it records
    // already; a given-up item records this folder alone. Nothing for a store without a folder, a
    // missing item, or one that records no folder and was never given up (a per-user item, or one
    // saved before items recorded their folder: nothing tells whose). Throws KeychainStoreError.
    void claim(const QString& account) const;
    // This store's folder no longer uses the item: it leaves the item's record, and the item is given
    // up when no other folder records it (kept; see above). A store without a folder, and an item
    // saved before items recorded their folder, remove it. A missing item is no error. Answers whether
    // nothing of the item is left. Throws KeychainStoreError.
    bool release(const QString& account) const;
    // release() of every item deleteAll() would remove. Stops at the first failure.
    void releaseAll(const QUuid& under) const;

    struct MigrationCounts {
        int moved = 0;
        int failed = 0;
    };
    MigrationCounts makeItemsSynchronizable() const { return {}; }
    MigrationCounts migrateItemsToAccessGroup() const { return {}; }

private:
    // Replaces the folders the item records. Throws KeychainStoreError.
    void record(const QString& account, const QStringList& folders) const;

    QString m_service;
    std::shared_ptr<KeychainBackend> m_backend;
    QString m_folder;
};

}  // namespace orv
