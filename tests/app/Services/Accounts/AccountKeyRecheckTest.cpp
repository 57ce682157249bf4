// Key re-testing against the App Store Connect stand-in: the start-up test of keys saved before
// testing, the hourly throttle after permission refusals, and the messages refusals become; and the
// sweep of keyring items that belong to no account.
#include <gtest/gtest.h>

#include <QThreadPool>

#include "Services/ASC/ASCServerError.h"
#include "Services/ASC/ASCServerInterface.h"
#include "app/Models/Accounts/AccountSetupTestSupport.h"
#include "app/Services/Accounts/AccountKeyRecheck.h"
#include "app/Services/Accounts/KeychainSweep.h"
#include "platform/KeychainMemoryBackend.h"
#include "support/DataStoreTestSupport.h"

using orv::AccountKeyRecheck;
using orv::ASCKeyAccess;

namespace orvtest {
namespace {

class KeyRecheck : public DataStoreFixture {
protected:
    KeyRecheck() {
        account = keyedAccount(keys);
        app().addAccount(account);
        app().addApp(makeApp("111", account.id));
        asc.apps({{"111", "First"}});
        asc.grants({"111"}, true, false);
    }
    AccountKeyRecheck::MakeInterface maker() {
        return [k = keys](const orv::Account& a) {
            auto interface = std::make_unique<orv::ASCServerInterface>(a, k);
            interface->setRetryBaseDelay(0);
            return interface;
        };
    }
    std::optional<QList<ASCKeyAccess>> stored() { return app().account(account.id)->keyAccess; }
    size_t probes() { return asc.server.requests("GET", "/v1/apps").size(); }

    ScriptedASC asc;
    orv::Account account;
    std::shared_ptr<orv::KeychainMemoryBackend> backend = std::make_shared<orv::KeychainMemoryBackend>();
    orv::KeychainStore keys = orv::KeychainStore::apiKeys(backend);
    const qsw::CancelToken cancel;
};

TEST_F(KeyRecheck, UntestedKeysAreTestedOnceAtStartUp) {
    orv::Account demo = makeAccount("Demo");
    demo.issuerId = "DEMO";
    app().addAccount(demo);
    bool done = false;
    AccountKeyRecheck::run(app(), maker(), &context, cancel, [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }, 20000));
    EXPECT_EQ(stored(), QList<ASCKeyAccess>{ASCKeyAccess::analyticsReports});
    EXPECT_EQ(app().account(demo.id)->keyAccess, std::nullopt);
    EXPECT_EQ(probes(), 1u);  // the demo account is never tested
    // Nothing untested any more: no request at all.
    done = false;
    AccountKeyRecheck::run(app(), maker(), &context, cancel, [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(probes(), 1u);
}

TEST_F(KeyRecheck, RefusalsRetestAtMostHourly) {
    QDateTime now(QDate(2025, 1, 1), QTime(9, 0), Qt::UTC);
    AccountKeyRecheck recheck(app(), {maker(), [&] { return now; }, {}});
    const auto retest = [&] {
        bool done = false;
        recheck.recheck(account.id, "a refused listing read", [&] { done = true; });
        EXPECT_TRUE(waitUntil([&] { return done; }, 20000));
    };
    retest();
    EXPECT_EQ(stored(), QList<ASCKeyAccess>{ASCKeyAccess::analyticsReports});
    EXPECT_TRUE(log().contains("Accounts: re-tested after a refused listing read, now "));
    now = now.addSecs(600);
    retest();
    EXPECT_EQ(probes(), 1u);
    now = now.addSecs(3060);  // 61 minutes after the first
    retest();
    EXPECT_EQ(probes(), 2u);
    EXPECT_TRUE(log().contains("after a refused listing read, unchanged"));

    // A refusal of the listing names the roles and starts a re-test; another error gives its details.
    const auto denied = std::make_exception_ptr(orv::ASCServerError(
        403, {{QString("FORBIDDEN_ERROR"), QString("Forbidden"), std::nullopt}}, "/v1/apps/111/appInfos"));
    EXPECT_EQ(
        recheck.deniedMessage(denied, account.id, "a refused listing fix"),
        "This account’s API key isn’t allowed to read or edit the App Store listing, which requires a key "
        "with the Marketing, App Manager, or Admin role.");
    const auto other = std::make_exception_ptr(
        orv::ASCServerError(500, {{std::nullopt, QString("Oops"), QString("Try later")}}, "/v1/apps"));
    EXPECT_EQ(recheck.deniedMessage(other, account.id, "x"), "Oops — Try later");
}

TEST_F(KeyRecheck, KeysOfNoAccountAreGivenUp) {
    orv::Integration integration;
    integration.id = QUuid::createUuid();
    integration.providerID = "google-analytics";
    app().addIntegration(integration);
    const QString mine = orv::KeychainStore::mainKeyAccount(account.id);
    const QString orphan = orv::KeychainStore::mainKeyAccount(QUuid::createUuid());
    // As the application saves them: recording this data folder.
    const orv::KeychainStore saved = keys.withFolder(app().rootURL());
    saved.set("m", mine);
    saved.set("l", orv::KeychainStore::listingKeyAccount(account.id));
    saved.set("i", orv::KeychainStore::mainKeyAccount(integration.id) + "/refreshToken");
    saved.set("o", orphan);
    saved.set("o", orphan + "/listing");
    std::optional<orv::KeychainSweep::Result> result;

    // Cancelled by its owner before the event loop came back to it: nothing is judged or removed.
    const qsw::CancelToken stopped;
    orv::KeychainSweep::sweepOrphans(app(), keys, &context, stopped,
                                     [&](orv::KeychainSweep::Result r) { result = r; });
    stopped.cancel();
    for (int step = 0; step < 2; ++step) {  // the listing, then what would have removed
        QThreadPool::globalInstance()->waitForDone();
        drainEvents();
    }
    EXPECT_FALSE(result.has_value());
    EXPECT_TRUE(keys.accountNames().contains(orphan));

    orv::KeychainSweep::sweepOrphans(app(), keys, &context, cancel,
                                     [&](orv::KeychainSweep::Result r) { result = r; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    // The orphans are given up, kept a while for a copy of this folder; the owned keys stay its own.
    QStringList givenUp;
    QStringList own;
    for (const orv::KeychainItemInfo& item : keys.items())
        (item.givenUp ? givenUp : own).append(item.account);
    givenUp.sort();
    own.sort();
    QStringList expected{mine, orv::KeychainStore::listingKeyAccount(account.id),
                         orv::KeychainStore::mainKeyAccount(integration.id) + "/refreshToken"};
    expected.sort();
    EXPECT_EQ(own, expected);
    EXPECT_EQ(givenUp, (QStringList{orphan, orphan + "/listing"}));
    EXPECT_EQ(result->givenUp.size(), 2);
    EXPECT_TRUE(result->removed.isEmpty());
    EXPECT_TRUE(log().contains("Keychain: gave up 2 key(s) of this data folder that belong to no account"));
    EXPECT_FALSE(log().contains(orphan));

    // An unreadable config.json means "unknown": nothing is removed.
    write("config.json", "{");
    orv::DataStore unreadable(orv::DataStore::Program::application, root.path(), center);
    saved.set("o", orphan);
    result.reset();
    orv::KeychainSweep::sweepOrphans(unreadable, keys, &context, cancel,
                                     [&](orv::KeychainSweep::Result r) { result = r; });
    ASSERT_TRUE(waitUntil([&] { return log().contains("left its items alone"); }));
    EXPECT_TRUE(keys.accountNames().contains(orphan));
}

}  // namespace
}  // namespace orvtest
