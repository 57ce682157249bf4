// The start-up sweep of keyring items against the data folder it runs for: the judging table, and
// two data folders sharing the user's one keyring, a real gnome-keyring under a private D-Bus
// session: the sweep of folder A removes A's own orphan and nothing of folder B, nor an item saved
// before items recorded their folder, nor the per-user OpenRouter key.
#include <gtest/gtest.h>

#include <QFile>
#include <QObject>

#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "app/Services/Accounts/AccountSetupContext.h"
#include "app/Services/Accounts/KeychainSweep.h"
#include "platform/KeychainMemoryBackend.h"
#include "platform/KeychainSecretService.h"
#include "platform/KeychainStore.h"
#include "platform/KeychainStoreError.h"
#include "support/DataStoreTestSupport.h"
#include "support/KeyringSession.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

using orv::KeychainItemInfo;
using orv::KeychainStore;
using orv::KeychainSweep;

namespace orvtest {
namespace {

QString name(const QUuid& id) {
    return KeychainStore::mainKeyAccount(id);
}

TEST(KeychainSweep, OnlyItemsOfItsOwnFolderWhoseOwnerIsGoneAreOrphans) {
    const QString mine = QStringLiteral("/home/u/.local/share/Orvenna");
    const QString other = QStringLiteral("/home/u/Orvenna B");
    const QUuid account = QUuid::createUuid();
    const QUuid integration = QUuid::createUuid();
    const QUuid gone = QUuid::createUuid();
    const QSet<QString> owners{name(account), name(integration)};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime recently = now.addDays(-1);
    const struct {
        const char* name;
        KeychainItemInfo item;
        bool orphan;
        bool unrecorded;  // an account's here, recorded for other folders only
    } cases[] = {
        {"an account's key", {name(account), {mine}}, false, false},
        {"an account's listing key", {KeychainStore::listingKeyAccount(account), {mine}}, false, false},
        {"an integration's secret", {name(integration) + "/refreshToken", {mine}}, false, false},
        {"an account's key shared with a copy", {name(account), {other, mine}}, false, false},
        {"an account's key saved in a copy", {name(account), {other}}, false, true},
        {"this folder's key of no account", {name(gone), {mine}}, true, false},
        {"this folder's listing key of no account",
         {KeychainStore::listingKeyAccount(gone), {mine}},
         true,
         false},
        {"a key of no account shared with a copy", {name(gone), {mine, other}}, true, false},
        {"another folder's key", {name(gone), {other}}, false, false},
        {"another folder's listing key", {KeychainStore::listingKeyAccount(gone), {other}}, false, false},
        {"a folder that differs only in a trailing slash", {name(gone), {mine + "/"}}, false, false},
        {"saved before items recorded their folder", {name(gone), {}}, false, false},
        {"an account's key saved before that", {name(account), {}}, false, false},
        {"an item of no UUID, this folder", {"stray", {mine}}, true, false},
        {"an account's key a folder gave up", {name(account), {}, recently}, false, true},
        {"a key of no account given up", {name(gone), {}, recently}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeychainSweep::orphans({c.item}, owners, mine),
                  c.orphan ? QStringList{c.item.account} : QStringList{})
            << c.name;
        EXPECT_EQ(KeychainSweep::unrecorded({c.item}, owners, mine),
                  c.unrecorded ? QStringList{c.item.account} : QStringList{})
            << c.name;
    }
    // What no folder has used for the days it is kept goes, unless an account here names it.
    const QDateTime longAgo = now.addDays(-KeychainStore::givenUpKeepDays);
    EXPECT_EQ(KeychainSweep::expired(
                  {{name(gone), {}, longAgo},
                   {name(gone) + "/listing", {}, now.addDays(1 - KeychainStore::givenUpKeepDays)},
                   {name(account), {}, longAgo},
                   {"recorded", {mine}},
                   {"saved before", {}}},
                  owners, now),
              QStringList{name(gone)});
    // A sweep that does not know its folder judges nothing.
    EXPECT_TRUE(
        KeychainSweep::orphans({{name(gone), {}}, {name(gone), {mine}}}, owners, QString()).isEmpty());
    EXPECT_TRUE(KeychainSweep::unrecorded({{name(account), {other}}}, owners, QString()).isEmpty());
}

// Two data folders, each with its own config.json, over one keyring.
class TwoFolders {
public:
    explicit TwoFolders(const KeychainStore& keyring) : keys(keyring) {}

    // Saves `account` into `store` as adding an account does: its key into the keyring, then the
    // account into config.json.
    void addAccount(orv::DataStore& store, const orv::Account& account, const QString& pem) const {
        orv::AccountSetupContext::defaultCommit(store, keys, nullptr)(account, pem, std::nullopt);
    }
    // Runs the start-up sweep for `store` and answers its result.
    KeychainSweep::Result sweep(const orv::DataStore& store) {
        std::optional<KeychainSweep::Result> result;
        KeychainSweep::sweepOrphans(store, keys, &context, cancel,
                                    [&](KeychainSweep::Result r) { result = r; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, 30000));
        if (result) return *result;
        KeychainSweep::Result none;
        none.failed = -1;
        return none;
    }
    // Makes folder B a copy of folder A as cp -a does: the same config.json, at a path of its own.
    void copyAIntoB() {
        QFile::remove(folderB.file("config.json"));
        EXPECT_TRUE(QFile::copy(folderA.file("config.json"), folderB.file("config.json")));
        EXPECT_EQ(storeB.reloadConfig(), orv::DataStore::ConfigReload::changed);
    }
    std::optional<QString> key(const QString& item) const {
        try {
            return keys.string(item);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    KeychainStore keys;
    TempDir folderA;
    TempDir folderB;
    orv::NotificationCenter center;
    orv::DataStore storeA{orv::DataStore::Program::application, folderA.path(), center};
    orv::DataStore storeB{orv::DataStore::Program::application, folderB.path(), center};
    QObject context;
    const qsw::CancelToken cancel;
};

// What the start-up of the application on folder A does to the keys of folder B: nothing. Before
// items recorded their folder, the sweep of A removed B's key ("removed 1 key(s) that belong to no
// account"), and folder B then read "keyring has no API key" for an account whose .p8 key Apple
// lets one download once.
void sweepOfOneFolderLeavesTheOther(const KeychainStore& keys, const KeychainStore& openRouter) {
    LogCapture log;
    TwoFolders folders(keys);
    const orv::Account accountA = makeAccount("A");
    const orv::Account accountB = makeAccount("B");
    folders.addAccount(folders.storeA, accountA, "key of A");
    folders.addAccount(folders.storeB, accountB, "key of B");
    // Left behind in folder A by a save that failed half-way: recorded for A, owned by nothing there.
    const QString orphanA = name(QUuid::createUuid());
    keys.withFolder(folders.storeA.rootURL()).set("orphan of A", orphanA);
    // Saved by an earlier version, which recorded no folder: nothing tells whose it is.
    const QString unrecorded = name(QUuid::createUuid());
    keys.set("saved before folders were recorded", unrecorded);
    // The OpenRouter key: one per user, in a service of its own.
    openRouter.set("sk-or-user", QStringLiteral("openrouter"));

    const QList<KeychainItemInfo> items = keys.items();
    EXPECT_TRUE(items.contains(KeychainItemInfo{name(accountA.id), {folders.storeA.rootURL()}}));
    EXPECT_TRUE(items.contains(KeychainItemInfo{name(accountB.id), {folders.storeB.rootURL()}}));
    EXPECT_TRUE(items.contains(KeychainItemInfo{orphanA, {folders.storeA.rootURL()}}));
    EXPECT_TRUE(items.contains(KeychainItemInfo{unrecorded, {}}));

    // A's orphan is given up: kept a while for a copy of A that may name its account.
    const KeychainSweep::Result a = folders.sweep(folders.storeA);
    EXPECT_EQ(a.givenUp, QStringList{orphanA});
    EXPECT_TRUE(a.removed.isEmpty());
    EXPECT_EQ(a.failed, 0);
    EXPECT_TRUE(
        log.text().contains("Keychain: gave up 1 key(s) of this data folder that belong to no account; "
                            "they are kept 30 days for a copy of this folder that still uses them"))
        << log.text().toStdString();
    EXPECT_EQ(folders.key(name(accountB.id)), QStringLiteral("key of B"));
    EXPECT_EQ(folders.key(name(accountA.id)), QStringLiteral("key of A"));
    EXPECT_EQ(folders.key(unrecorded), QStringLiteral("saved before folders were recorded"));
    EXPECT_EQ(folders.key(orphanA), QStringLiteral("orphan of A"));
    EXPECT_EQ(openRouter.string(QStringLiteral("openrouter")), QStringLiteral("sk-or-user"));

    // And the start on folder B keeps A's key as well.
    const KeychainSweep::Result b = folders.sweep(folders.storeB);
    EXPECT_TRUE(b.removed.isEmpty()) << b.removed.join(", ").toStdString();
    EXPECT_EQ(folders.key(name(accountA.id)), QStringLiteral("key of A"));
    EXPECT_EQ(folders.key(name(accountB.id)), QStringLiteral("key of B"));
    EXPECT_EQ(folders.key(unrecorded), QStringLiteral("saved before folders were recorded"));

    // An account removed from B while its key could not be: B's next start gives the key up.
    folders.storeB.removeAccount(accountB.id);
    EXPECT_EQ(folders.sweep(folders.storeB).givenUp, QStringList{name(accountB.id)});
    EXPECT_EQ(folders.key(name(accountA.id)), QStringLiteral("key of A"));
}

// Folder B is a copy of folder A (cp -a: the same config.json, a path of its own), so both name the
// account whose key A saved. Neither folder's removal of the account, nor the sweep that follows one
// made while the key could not be removed, takes the key the other still names: each start records
// its folder on the shared key, a folder that no longer names it leaves the record, and the sweep of
// the last folder that recorded it removes it. Before, the sweep of A removed the key recorded for A
// alone though B named its account, and B read "keyring has no API key" for a .p8 key Apple lets one
// download once.
void keyOfCopiedFoldersStaysWhileOneNamesIt(const KeychainStore& keys) {
    LogCapture log;
    TwoFolders folders(keys);
    const orv::Account account = makeAccount("Copied");
    folders.addAccount(folders.storeA, account, "the one key");
    const QString key = name(account.id);
    folders.copyAIntoB();
    ASSERT_EQ(folders.storeB.accounts().size(), 1);

    // B's first start records B on the key it shares.
    const KeychainSweep::Result firstB = folders.sweep(folders.storeB);
    EXPECT_TRUE(firstB.removed.isEmpty());
    EXPECT_EQ(firstB.claimed, QStringList{key});
    EXPECT_TRUE(
        keys.items().contains(KeychainItemInfo{key, {folders.storeA.rootURL(), folders.storeB.rootURL()}}));
    EXPECT_TRUE(
        log.text().contains("Keychain: recorded this data folder on 1 key(s) another data folder "
                            "shares, left 0 of no account here to the other folders that use them"))
        << log.text().toStdString();
    EXPECT_TRUE(folders.sweep(folders.storeB).claimed.isEmpty());

    // A removes the account while the key cannot be removed; its next start leaves the key to B.
    folders.storeA.removeAccount(account.id);
    const KeychainSweep::Result a = folders.sweep(folders.storeA);
    EXPECT_TRUE(a.removed.isEmpty()) << a.removed.join(", ").toStdString();
    EXPECT_EQ(a.released, QStringList{key});
    EXPECT_EQ(folders.key(key), QStringLiteral("the one key"));
    EXPECT_TRUE(keys.items().contains(KeychainItemInfo{key, {folders.storeB.rootURL()}}));
    EXPECT_TRUE(folders.sweep(folders.storeA).released.isEmpty());

    // B removes it too, with its keychain as the application binds it: the last folder gives it up.
    folders.storeB.setKeychain(orv::DataStore::keychainOf(keys.withFolder(folders.storeB.rootURL())));
    folders.storeB.removeAccount(account.id);
    EXPECT_EQ(folders.key(key), QStringLiteral("the one key"));
}

// The copy has not started when the folder it was copied from (started first) gives the key of the
// account up: the key is kept, and the copy's first start takes it back. A key that no folder took
// back for the days it is kept goes at the next start of any folder.
void aKeyGivenUpBeforeTheCopyStartedStaysForIt(const KeychainStore& keys, orv::KeychainBackend& backend) {
    TwoFolders folders(keys);
    const orv::Account account = makeAccount("Copied");
    folders.addAccount(folders.storeA, account, "the one key");
    const QString key = name(account.id);
    folders.copyAIntoB();
    EXPECT_TRUE(folders.sweep(folders.storeA).claimed.isEmpty());
    folders.storeA.setKeychain(orv::DataStore::keychainOf(keys.withFolder(folders.storeA.rootURL())));
    folders.storeA.removeAccount(account.id);
    EXPECT_EQ(folders.key(key), QStringLiteral("the one key"));
    EXPECT_TRUE(folders.sweep(folders.storeA).removed.isEmpty());
    EXPECT_EQ(folders.sweep(folders.storeB).claimed, QStringList{key});
    EXPECT_TRUE(keys.items().contains(KeychainItemInfo{key, {folders.storeB.rootURL()}}));
    EXPECT_EQ(folders.key(key), QStringLiteral("the one key"));

    // B gives it up too; no folder takes it back.
    folders.storeB.setKeychain(orv::DataStore::keychainOf(keys.withFolder(folders.storeB.rootURL())));
    folders.storeB.removeAccount(account.id);
    const QDateTime longAgo = QDateTime::currentDateTimeUtc().addDays(-KeychainStore::givenUpKeepDays - 1);
    ASSERT_EQ(backend.record(keys.service(), key, {KeychainItemInfo::givenUpEntry(longAgo)}),
              orv::KeychainStoreError::success);
    EXPECT_EQ(folders.sweep(folders.storeA).removed, QStringList{key});
    EXPECT_EQ(folders.key(key), std::nullopt);
}

// The same, with the removal in A made through its keychain: A gives the key up at once.
void removalOfACopiedFoldersAccountLeavesTheSharedKey(const KeychainStore& keys) {
    TwoFolders folders(keys);
    const orv::Account account = makeAccount("Copied");
    folders.addAccount(folders.storeA, account, "the one key");
    const QString key = name(account.id);
    folders.copyAIntoB();
    EXPECT_EQ(folders.sweep(folders.storeB).claimed, QStringList{key});
    folders.storeA.setKeychain(orv::DataStore::keychainOf(keys.withFolder(folders.storeA.rootURL())));
    folders.storeA.removeAccount(account.id);
    EXPECT_EQ(folders.key(key), QStringLiteral("the one key"));
    EXPECT_TRUE(folders.sweep(folders.storeB).removed.isEmpty());
    EXPECT_EQ(folders.key(key), QStringLiteral("the one key"));
}

TEST(KeychainSweep, TwoDataFoldersInMemory) {
    const auto backend = std::make_shared<orv::KeychainMemoryBackend>();
    sweepOfOneFolderLeavesTheOther(KeychainStore::apiKeys(backend), KeychainStore::openRouterKey(backend));
}

TEST(KeychainSweep, ACopiedDataFolderKeepsTheKeyItShares) {
    keyOfCopiedFoldersStaysWhileOneNamesIt(
        KeychainStore::apiKeys(std::make_shared<orv::KeychainMemoryBackend>()));
    removalOfACopiedFoldersAccountLeavesTheSharedKey(
        KeychainStore::apiKeys(std::make_shared<orv::KeychainMemoryBackend>()));
    const auto backend = std::make_shared<orv::KeychainMemoryBackend>();
    aKeyGivenUpBeforeTheCopyStartedStaysForIt(KeychainStore::apiKeys(backend), *backend);
}

constexpr const char* keyringFlag = "ORV_KEYCHAIN_SWEEP_KEYRING_SESSION";

TEST(KeychainSweepRealKeyring, InnerTwoDataFolders) {
    if (!KeyringSession::inside(keyringFlag)) GTEST_SKIP() << "runs inside a private session";
    const auto backend = std::make_shared<orv::KeychainSecretService>();
    sweepOfOneFolderLeavesTheOther(KeychainStore::apiKeys(backend), KeychainStore::openRouterKey(backend));
    keyOfCopiedFoldersStaysWhileOneNamesIt(KeychainStore::apiKeys(backend));
    removalOfACopiedFoldersAccountLeavesTheSharedKey(KeychainStore::apiKeys(backend));
    aKeyGivenUpBeforeTheCopyStartedStaysForIt(KeychainStore::apiKeys(backend), *backend);
}

TEST(KeychainSweepRealKeyring, TwoDataFoldersInAPrivateSession) {
    if (KeyringSession::inside(keyringFlag)) GTEST_SKIP();
    KeyringSession::run(keyringFlag, {QStringLiteral("KeychainSweepRealKeyring.InnerTwoDataFolders")},
                        120000);
}

}  // namespace
}  // namespace orvtest
