#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/KeychainMemoryBackend.h"
#include "platform/KeychainSecretService.h"
#include "platform/KeychainStore.h"
#include "platform/KeychainStoreError.h"

using namespace orv;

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

}  // namespace

TEST(KeychainStore, InMemoryBackend) {
    exerciseStore(KeychainStore::apiKeys(std::make_shared<KeychainMemoryBackend>()));
}

TEST(KeychainStore, ErrorTexts) {
    EXPECT_EQ(KeychainStoreError::notFound().description(),
              QStringLiteral(
                  "This Mac doesn\u2019t have this account\u2019s .p8 key file. Add it with Replace\u2026 "
                  "under Edit\u2026 in Settings \u203A Accounts."));
    EXPECT_EQ(KeychainStoreError::badData().description(),
              QStringLiteral("The stored API key couldn\u2019t be read."));
    auto backend = std::make_shared<KeychainMemoryBackend>();
    const KeychainStore store = KeychainStore::apiKeys(backend);
    backend->store(store.service(), QStringLiteral("bin"), QByteArray("\xff\xfe", 2));
    EXPECT_THROW(store.string(QStringLiteral("bin")), KeychainStoreError);
    backend->failWith(KeychainStoreError::interactionNotAllowed);
    try {
        store.set(QStringLiteral("x"), QStringLiteral("a"));
        ADD_FAILURE();
    } catch (const KeychainStoreError& e) {
        EXPECT_EQ(e.description(), QStringLiteral("Keychain access failed (error -25308)."));
    }
    EXPECT_EQ(store.makeItemsSynchronizable().moved, 0);
    EXPECT_EQ(store.migrateItemsToAccessGroup().failed, 0);
}

// Runs inside the private session the next test starts; skipped on its own.
TEST(KeychainStoreRealKeyring, Inner) {
    if (qEnvironmentVariable("ORV_KEYRING_SESSION") != QLatin1String("1"))
        GTEST_SKIP() << "runs inside a private session";
    exerciseStore(KeychainStore(QStringLiteral("com.quistralworks.Orvenna.test"),
                                std::make_shared<KeychainSecretService>()));
}

TEST(KeychainStoreRealKeyring, GnomeKeyringInAPrivateSession) {
    if (qEnvironmentVariable("ORV_KEYRING_SESSION") == QLatin1String("1")) GTEST_SKIP();
    const QString session = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (session.isEmpty() || daemon.isEmpty())
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
    QTemporaryDir home;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORV_KEYRING_SESSION"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    process.setProcessEnvironment(env);
    const QString script = QStringLiteral(
        "printf pw | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null 2>&1 || exit "
        "77; "
        "exec \"$0\" --gtest_filter=KeychainStoreRealKeyring.Inner");
    process.start(session, {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                            QCoreApplication::applicationFilePath()});
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        FAIL() << "the keyring session did not finish";
    }
    const QString output =
        QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError());
    if (process.exitCode() == 77)
        GTEST_SKIP() << "gnome-keyring-daemon could not start: " << output.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(output.contains(QLatin1String("[  SKIPPED ]"))) << output.toStdString();
}
