#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/KeychainMemoryBackend.h"
#include "platform/KeychainSecretService.h"
#include "platform/KeychainStore.h"
#include "platform/KeychainStoreError.h"
#include "support/KeyringSession.h"

using namespace orv;
using orvtest::KeyringSession;

namespace orv {
void PrintTo(const KeychainItemInfo& item, std::ostream* os) {
    *os << "{" << item.account.toStdString() << ", folders \"" << item.folders.join("\", \"").toStdString()
        << "\"}";
}
}  // namespace orv

namespace {

// The same behaviour over any backend.
void exerciseStore(const KeychainStore& store) {
    const QUuid account = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    const QString main = KeychainStore::mainKeyAccount(account);
    store.set(QStringLiteral("first"), main);
    store.set(QStringLiteral("second \u2603"), main);
    EXPECT_EQ(store.string(main), QStringLiteral("second \u2603"));
    store.set(QStringLiteral("listing"), KeychainStore::listingKeyAccount(account));
    store.set(QStringLiteral("other"), KeychainStore::listingKeyAccount(other));
    store.deleteAll(account);
    EXPECT_EQ(store.string(main), QStringLiteral("second \u2603"));
    EXPECT_EQ(store.string(KeychainStore::listingKeyAccount(other)), QStringLiteral("other"));
    EXPECT_THROW(store.string(KeychainStore::listingKeyAccount(account)), KeychainStoreError);
    store.deleteItem(main);
    store.deleteItem(main);  // a missing item is no error
    try {
        store.string(main);
        ADD_FAILURE();
    } catch (const KeychainStoreError& e) {
        EXPECT_EQ(e.kind(), KeychainStoreError::Kind::notFound);
    }
    store.deleteItem(KeychainStore::listingKeyAccount(other));
}

KeychainItemInfo itemNamed(const KeychainStore& store, const QString& account) {
    KeychainItemInfo found;
    int count = 0;
    for (const KeychainItemInfo& item : store.items())
        if (item.account == account) {
            found = item;
            ++count;
        }
    EXPECT_EQ(count, 1) << account.toStdString();
    return found;
}

// Every item records the data folders of the stores that saved it, and stays one item of its name: an
// item saved before items recorded their folder, or for another folder, is updated in place. A store
// without a folder (the OpenRouter key's) records none. A folder that claims an item is recorded
// beside the others; one that releases it leaves the record, and the last one gives the item up.
void exerciseFolders(const QString& service, const std::shared_ptr<KeychainBackend>& backend) {
    const KeychainStore unbound(service, backend);
    const QString a = QStringLiteral("/home/u/data A");
    const QString b = QStringLiteral("/home/u/.local/share/Orvenna");
    const KeychainStore folderA = unbound.withFolder(a);
    const KeychainStore folderB = unbound.withFolder(b);
    EXPECT_EQ(folderA.folder(), a);
    EXPECT_EQ(folderA.service(), service);
    const QString legacy = KeychainStore::mainKeyAccount(QUuid::createUuid());
    const QString fresh = KeychainStore::mainKeyAccount(QUuid::createUuid());

    // As an earlier version saved it: no folder. Claimed by nobody, then saved by A and B.
    ASSERT_EQ(backend->store(service, legacy, QString(), "old"), KeychainStoreError::success);
    EXPECT_EQ(itemNamed(unbound, legacy), (KeychainItemInfo{legacy, {}}));
    folderB.claim(legacy);
    EXPECT_EQ(itemNamed(unbound, legacy), (KeychainItemInfo{legacy, {}}));
    folderA.set(QStringLiteral("new"), legacy);
    EXPECT_EQ(itemNamed(unbound, legacy), (KeychainItemInfo{legacy, {a}}));
    EXPECT_EQ(unbound.string(legacy), QStringLiteral("new"));
    folderB.set(QStringLiteral("newer"), legacy);
    EXPECT_EQ(itemNamed(unbound, legacy), (KeychainItemInfo{legacy, {a, b}}));
    EXPECT_EQ(folderA.string(legacy), QStringLiteral("newer"));  // read whatever folders it records
    folderB.set(QStringLiteral("newest"), legacy);
    EXPECT_EQ(itemNamed(unbound, legacy).folders, (QStringList{a, b}));
    EXPECT_EQ(unbound.string(legacy), QStringLiteral("newest"));
    // The last folder to give it up keeps it, given up, for a copy of that folder that has not started
    // since it was made; that copy's claim takes it back, and a store of no folder removes it.
    EXPECT_FALSE(folderA.release(legacy));
    EXPECT_EQ(itemNamed(unbound, legacy), (KeychainItemInfo{legacy, {b}}));
    EXPECT_EQ(unbound.string(legacy), QStringLiteral("newest"));
    EXPECT_FALSE(folderA.release(legacy));
    EXPECT_FALSE(folderB.release(legacy));
    const KeychainItemInfo givenUp = itemNamed(unbound, legacy);
    EXPECT_TRUE(givenUp.folders.isEmpty());
    ASSERT_TRUE(givenUp.givenUp);
    EXPECT_LE(qAbs(givenUp.givenUp->secsTo(QDateTime::currentDateTimeUtc())), 600);
    EXPECT_EQ(unbound.string(legacy), QStringLiteral("newest"));
    EXPECT_FALSE(folderB.release(legacy));
    EXPECT_EQ(itemNamed(unbound, legacy), givenUp);
    folderA.claim(legacy);
    EXPECT_EQ(itemNamed(unbound, legacy), (KeychainItemInfo{legacy, {a}}));
    // Saved again by a folder after it was given up: in use again.
    EXPECT_FALSE(folderA.release(legacy));
    folderB.set(QStringLiteral("again"), legacy);
    EXPECT_EQ(itemNamed(unbound, legacy), (KeychainItemInfo{legacy, {b}}));
    EXPECT_TRUE(unbound.release(legacy));
    EXPECT_FALSE(unbound.accountNames().contains(legacy));
    EXPECT_TRUE(folderB.release(legacy));

    folderA.set(QStringLiteral("a"), fresh);
    folderB.claim(fresh);
    folderB.claim(fresh);
    EXPECT_EQ(itemNamed(unbound, fresh), (KeychainItemInfo{fresh, {a, b}}));
    EXPECT_EQ(unbound.string(fresh), QStringLiteral("a"));
    unbound.set(QStringLiteral("per user"), fresh);
    EXPECT_EQ(itemNamed(unbound, fresh), (KeychainItemInfo{fresh, {}}));
    EXPECT_EQ(unbound.string(fresh), QStringLiteral("per user"));
    folderB.deleteItem(fresh);  // removed whatever folder it records
    EXPECT_FALSE(unbound.accountNames().contains(fresh));
}

}  // namespace

TEST(KeychainStore, InMemoryBackend) {
    exerciseStore(KeychainStore::apiKeys(std::make_shared<KeychainMemoryBackend>()));
}

TEST(KeychainStore, InMemoryItemsRecordTheirFolder) {
    exerciseFolders(QString::fromLatin1(KeychainStore::apiKeysService),
                    std::make_shared<KeychainMemoryBackend>());
    EXPECT_TRUE(KeychainStore::openRouterKey(std::make_shared<KeychainMemoryBackend>()).folder().isEmpty());
}

TEST(KeychainStore, ErrorTexts) {
    EXPECT_EQ(KeychainStoreError::notFound().description(),
              QStringLiteral("Your keyring on this computer has no API key for this account. Choose its .p8 "
                             "key file again with Settings \u203A Accounts \u203A Edit\u2026 \u203A "
                             "Replace\u2026"));
    EXPECT_EQ(KeychainStoreError::badData().description(),
              QStringLiteral("The stored API key couldn\u2019t be read."));
    auto backend = std::make_shared<KeychainMemoryBackend>();
    const KeychainStore store = KeychainStore::apiKeys(backend);
    backend->store(store.service(), QStringLiteral("bin"), QString(), QByteArray("\xff\xfe", 2));
    EXPECT_THROW(store.string(QStringLiteral("bin")), KeychainStoreError);
    backend->failWith(KeychainStoreError::interactionNotAllowed);
    try {
        store.set(QStringLiteral("x"), QStringLiteral("a"));
        ADD_FAILURE();
    } catch (const KeychainStoreError& e) {
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("The keyring is locked.")));
        EXPECT_EQ(e.status(), KeychainStoreError::interactionNotAllowed);
    }
    // What happened, in words, and what to do where the user can do something; the number stays for
    // the callers that branch on it.
    const struct {
        int status;
        const char* text;
    } statuses[] = {
        {KeychainStoreError::notAvailable,
         "The keyring isn\u2019t available. Orvenna keeps its keys in a keyring that offers the Secret "
         "Service, such as GNOME Keyring (the gnome-keyring package) or KeePassXC with its Secret Service "
         "turned on: install or start one, then try again."},
        {KeychainStoreError::interactionNotAllowed,
         "The keyring is locked. Unlock it (with your login password, or in Passwords and Keys), then try "
         "again."},
        {KeychainStoreError::itemNotFound, "The keyring has no such item."},
        {-1, "The keyring couldn\u2019t be used."},
    };
    for (const auto& c : statuses) {
        const KeychainStoreError error = KeychainStoreError::unexpectedStatus(c.status);
        EXPECT_EQ(error.description(), QString::fromUtf8(c.text)) << c.status;
        EXPECT_EQ(error.status(), c.status);
        EXPECT_EQ(error.kind(), KeychainStoreError::Kind::unexpectedStatus);
        EXPECT_FALSE(error.description().contains(QString::number(c.status))) << c.status;
    }
    EXPECT_EQ(store.makeItemsSynchronizable().moved, 0);
    EXPECT_EQ(store.migrateItemsToAccessGroup().failed, 0);
}

namespace {

constexpr const char* keyringFlag = "ORV_KEYRING_SESSION";
const QString realKeyringService = QStringLiteral("com.quistralworks.Orvenna.test");
constexpr int firstReaders = 8;

QString readerAccount(int reader) {
    return QStringLiteral("reader-%1").arg(reader);
}

}  // namespace

// The inner runs of the real-keyring test below: each is a process of its own in the private
// session, and is skipped on its own.
TEST(KeychainStoreRealKeyring, InnerStoresTheReadersItems) {
    if (!KeyringSession::inside(keyringFlag)) GTEST_SKIP() << "runs inside a private session";
    const KeychainStore store(realKeyringService, std::make_shared<KeychainSecretService>());
    for (int reader = 0; reader < firstReaders; ++reader)
        store.set(QStringLiteral("secret %1").arg(reader), readerAccount(reader));
}

// A process whose first keychain calls come from several threads at the same moment, as an agent's
// launch does: every thread gets its secret, none waits for ever.
TEST(KeychainStoreRealKeyring, InnerFirstReadsAtOnce) {
    if (!KeyringSession::inside(keyringFlag)) GTEST_SKIP() << "runs inside a private session";
    const KeychainStore store(realKeyringService, std::make_shared<KeychainSecretService>());
    std::mutex mutex;
    std::condition_variable finished;
    int done = 0;                       // guarded by mutex
    QStringList answers(firstReaders);  // guarded by mutex
    std::latch start(firstReaders);
    std::vector<std::thread> readers;
    for (int reader = 0; reader < firstReaders; ++reader) {
        readers.emplace_back([&, reader] {
            start.arrive_and_wait();
            QString answer;
            try {
                answer = store.string(readerAccount(reader));
            } catch (const KeychainStoreError& e) {
                answer = QStringLiteral("error: ") + e.description();
            }
            std::lock_guard lock(mutex);
            answers[reader] = answer;
            ++done;
            finished.notify_all();
        });
    }
    {
        std::unique_lock lock(mutex);
        if (!finished.wait_for(lock, std::chrono::seconds(40), [&] { return done == firstReaders; })) {
            // A thread that never returns cannot be joined: end the run with its own failure.
            std::fprintf(stderr, "%d of %d first reads never returned\n", firstReaders - done, firstReaders);
            std::fflush(stderr);
            std::_Exit(3);
        }
    }
    for (std::thread& reader : readers) reader.join();
    for (int reader = 0; reader < firstReaders; ++reader)
        EXPECT_EQ(answers.at(reader), QStringLiteral("secret %1").arg(reader)) << reader;
}

TEST(KeychainStoreRealKeyring, Inner) {
    if (!KeyringSession::inside(keyringFlag)) GTEST_SKIP() << "runs inside a private session";
    exerciseStore(KeychainStore(realKeyringService, std::make_shared<KeychainSecretService>()));
}

TEST(KeychainStoreRealKeyring, InnerItemsRecordTheirFolder) {
    if (!KeyringSession::inside(keyringFlag)) GTEST_SKIP() << "runs inside a private session";
    exerciseFolders(realKeyringService, std::make_shared<KeychainSecretService>());
}

TEST(KeychainStoreRealKeyring, GnomeKeyringInAPrivateSession) {
    if (KeyringSession::inside(keyringFlag)) GTEST_SKIP();
    KeyringSession::run(keyringFlag,
                        {QStringLiteral("KeychainStoreRealKeyring.InnerStoresTheReadersItems"),
                         QStringLiteral("KeychainStoreRealKeyring.InnerFirstReadsAtOnce"),
                         QStringLiteral("KeychainStoreRealKeyring.Inner"),
                         QStringLiteral("KeychainStoreRealKeyring.InnerItemsRecordTheirFolder")},
                        120000);
}
