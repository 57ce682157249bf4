// App discovery: the ledger's rules, its file, and scans against the App Store Connect stand-in.
#include <QJsonArray>
#include <semaphore>

#include "Services/Storage/NotificationCenter.h"
#include "Shared/Services/ASC/ASCTestKeys.h"
#include "agent/ASCAppDiscoveryService.h"
#include "agent/AgentFixture.h"
#include "platform/KeychainMemoryBackend.h"
#include "platform/KeychainStore.h"
#include "support/FakeASCServer.h"

namespace orvtest {
namespace {

// The bundle ID is left unset, the case the file form has to handle.
orv::ASCApp listed(const char* id, const char* name = "App") {
    return {id, name, std::nullopt};
}

// All steps work on one ledger, so each expectation rests on the calls before it.
TEST(ASCAppDiscoveryLedger, BaselineThenNewAppsThenLeavingAndAcknowledging) {
    orv::ASCAppDiscoveryLedger ledger;
    const QUuid account = QUuid::createUuid();
    const QDateTime t1(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC), t2 = t1.addSecs(60);

    // An account's first listing only sets the baseline: all three apps count as seen and none is
    // reported, so apps that were there from the start are not announced as new.
    EXPECT_TRUE(ledger.record({listed("1"), listed("2"), listed("3")}, account, {}, t1).isEmpty());
    EXPECT_EQ(ledger.accounts.value(ledger.key(account)).seenAppIDs, (QSet<QString>{"1", "2", "3"}));

    // One new untracked app and one new tracked app: only the first is reported.
    const auto found = ledger.record({listed("1"), listed("4", "Beta"), listed("5"), listed("6", "alpha")},
                                     account, {"5"}, t2);
    // Of 1, 4, 5 and 6, app 1 is in the baseline and 5 is tracked, which leaves 4 and 6.
    ASSERT_EQ(found.size(), 2);
    // A case-sensitive sort would put "Beta" first, since capital letters come before small ones.
    EXPECT_EQ(ledger.allPending().at(0).name, "alpha");  // same instant: by name, case ignored
    // A tracked app is marked as seen although it was not reported.
    EXPECT_TRUE(ledger.accounts.value(ledger.key(account)).seenAppIDs.contains("5"));

    // "6" leaves the listing: no longer pending, and not reported when it comes back.
    EXPECT_TRUE(ledger.record({listed("4")}, account, {}, t2).isEmpty());
    EXPECT_TRUE(ledger.record({listed("4"), listed("6")}, account, {}, t2).isEmpty());
    EXPECT_EQ(ledger.allPending().size(), 1);

    // An empty set acknowledges nothing; it does not stand for all pending apps.
    ledger.acknowledge({});
    EXPECT_EQ(ledger.allPending().size(), 1);
    ledger.acknowledge({"4"});
    EXPECT_TRUE(ledger.allPending().isEmpty());

    // A removed account goes, and comes back with a new baseline.
    ledger.reconcile({}, {});
    EXPECT_TRUE(ledger.accounts.isEmpty());
}

TEST(ASCAppDiscoveryLedger, FileFormLeavesOutAMissingBundleID) {
    orv::ASCAppDiscoveryLedger ledger;
    const QUuid account = QUuid::createUuid();
    // An empty baseline makes the account known with nothing seen, so both apps recorded next
    // count as new. Without it that listing would itself be the baseline and nothing would be
    // pending.
    ledger.record({}, account, {}, QDateTime::currentDateTimeUtc());
    const QDateTime at(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC);
    ledger.record({listed("7"), {"8", "Eight", QString("com.example.eight")}}, account, {}, at);
    const QJsonObject json = ledger.toJson();
    const QJsonArray pending = json["accounts"][ledger.key(account)]["pending"].toArray();
    ASSERT_EQ(pending.size(), 2);
    // The key is absent altogether, not present with a null value.
    EXPECT_FALSE(pending[0].toObject().contains("bundleID"));
    EXPECT_EQ(pending[1]["discoveredAt"].toString(), "2025-01-01T08:00:00Z");
    // The round trip also shows that an absent bundle ID reads back as unset, since the ledgers
    // would differ otherwise.
    EXPECT_EQ(orv::ASCAppDiscoveryLedger::fromJson(orv::json::Object(json)), ledger);
}

// Runs the discovery service on one configured account, which tracks app 111 and has a key in an
// in-memory keychain.
class Discovery : public AgentFixture {
protected:
    void SetUp() override {
        // Written before the store is made; a test that edits the file later has to call
        // reloadConfig().
        write("config.json", configJSON(accountID, {"111"}));
        store = makeStore(orv::DataStore::Program::agent);
        orv::KeychainStore::apiKeys(keys).set(makeECKeyPEM(), orv::KeychainStore::mainKeyAccount(accountID));
    }
    // Calls add up: successive listings are answered in the order they were scripted, and the last
    // one repeats.
    void listing(const QJsonArray& apps) { asc.onJSON("GET", "/v1/apps", 200, FakeASCServer::page(apps)); }
    static QJsonObject app(const char* id, const char* name) {
        return {{"id", id}, {"type", "apps"}, {"attributes", QJsonObject{{"name", name}}}};
    }
    // The scan runs in the background, so the helper waits until the service is idle. A failed
    // ASSERT here leaves only this helper, and the test body goes on.
    void scan(orv::ASCAppDiscoveryService& service) {
        service.scan();
        ASSERT_TRUE(waitUntil([&] { return !service.isScanning(); }));
    }

    FakeASCServer asc;
    // Has to follow asc in the class, because its initializer reads that server's address.
    ScopedEnv base{"ORVENNA_ASC_BASE_URL", asc.baseURL().toString().toUtf8()};
    // Shared so that SetUp and the lister work on the same keychain contents.
    std::shared_ptr<orv::KeychainMemoryBackend> keys = std::make_shared<orv::KeychainMemoryBackend>();
    int announced = 0;
};

TEST_F(Discovery, BaselinePendingAcknowledgedAndKeptInTheFile) {
    orv::ASCAppDiscoveryService service(*store, backends, orv::ASCAppDiscoveryService::ascLister(keys));
    QObject::connect(&service, &orv::ASCAppDiscoveryService::availableAppsDidChange, &context,
                     [this] { ++announced; });
    // The first scan reads the first listing; every later one the second.
    listing({app("111", "Tracked"), app("200", "Old")});
    listing({app("111", "Tracked"), app("200", "Old"), app("300", "New")});
    scan(service);
    EXPECT_TRUE(service.allPending().isEmpty());
    // The baseline is saved, as the file check below shows, but it is not announced.
    EXPECT_EQ(announced, 0);
    ASSERT_TRUE(exists("asc-app-discovery.json")) << log().toStdString();

    scan(service);
    ASSERT_EQ(service.allPending().size(), 1);
    EXPECT_EQ(service.allPending().at(0).id, "300");
    // App 300 is missing from the baseline and untracked, so this scan reports it, with one
    // signal.
    EXPECT_EQ(announced, 1);
    EXPECT_TRUE(log().contains("App discovery: found 1 untracked app(s)"));

    // A new process reads the same ledger back.
    orv::ASCAppDiscoveryService reloaded(*store, backends, orv::ASCAppDiscoveryService::ascLister(keys));
    EXPECT_EQ(reloaded.allPending(), service.allPending());

    service.acknowledge({"999"});
    // An id that is not pending changes nothing, so no signal is sent.
    EXPECT_EQ(announced, 1);
    service.acknowledge({"300"});
    EXPECT_TRUE(service.allPending().isEmpty());
    EXPECT_EQ(announced, 2);
}

TEST_F(Discovery, AListingFailureIsLoggedAndAChangedAccountIsDropped) {
    asc.on("GET", "/v1/apps", FakeASCServer::error(401, "NOT_AUTHORIZED", "Unauthorized", "bad key"));
    orv::ASCAppDiscoveryService failing(*store, backends, orv::ASCAppDiscoveryService::ascLister(keys));
    scan(failing);
    EXPECT_TRUE(log().contains("App discovery: account listing failed"));
    // No baseline may come from a failed listing: an empty one would make each app of the next
    // good listing look new.
    EXPECT_TRUE(failing.store().ledger().accounts.isEmpty());

    // The account's key is replaced while its listing is on the way: the listing is dropped.
    std::binary_semaphore started(0), proceed(0);
    // This lister reports that it has started and then blocks, which holds the listing open while
    // the test changes the account.
    orv::ASCAppDiscoveryService service(*store, backends, [&](const orv::Account&, const qsw::CancelToken&) {
        started.release();
        proceed.acquire();
        return QList<orv::ASCApp>{{"1", "One", std::nullopt}};
    });
    // Called directly because the scan() helper would wait for an end that cannot come before
    // proceed is released.
    service.scan();
    ASSERT_TRUE(waitUntil([&] { return started.try_acquire(); }));
    QJsonObject config = QJsonDocument::fromJson(read("config.json")).object();
    QJsonArray accounts = config["accounts"].toArray();
    QJsonObject changed = accounts[0].toObject();
    // The account keeps its id and only the key differs, so comparing ids alone would not notice
    // the change.
    changed["keyId"] = "NEWKEY9999";
    accounts[0] = changed;
    config["accounts"] = accounts;
    write("config.json", QJsonDocument(config).toJson());
    ASSERT_EQ(store->reloadConfig(), orv::DataStore::ConfigReload::changed);
    // Released only after the reload, so the listing is sure to return to an account that has
    // already changed.
    proceed.release();
    ASSERT_TRUE(waitUntil([&] { return !service.isScanning(); }));
    EXPECT_TRUE(service.store().ledger().accounts.isEmpty());
}

// The demo app's account stands for no App Store Connect account and has no key: it is never listed,
// so nothing fails for it at every start.
TEST_F(Discovery, TheDemoAccountIsNeverListed) {
    QJsonObject config = QJsonDocument::fromJson(read("config.json")).object();
    QJsonArray accounts = config["accounts"].toArray();
    accounts.append(QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                                {"name", "Levenry Demo"},
                                {"issuerId", "DEMO"},
                                {"keyId", "DEMO"}});
    config["accounts"] = accounts;
    write("config.json", QJsonDocument(config).toJson());
    ASSERT_EQ(store->reloadConfig(), orv::DataStore::ConfigReload::changed);
    // Shows that the store did load the second account, so its absence from the ledger is the work
    // of the scan.
    ASSERT_EQ(store->accounts().size(), 2);
    listing({app("111", "Tracked")});
    orv::ASCAppDiscoveryService service(*store, backends, orv::ASCAppDiscoveryService::ascLister(keys));
    scan(service);
    EXPECT_FALSE(log().contains("account listing failed")) << log().toStdString();
    EXPECT_EQ(service.store().ledger().accounts.size(), 1) << "the real account's listing only";
}

}  // namespace
}  // namespace orvtest
