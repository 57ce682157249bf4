// The add-account model with the application's own key test (a one-time key, in memory) and save
// (keyring, then config.json), against the App Store Connect stand-in, a data folder on disk and an
// in-memory keyring: every method and slot, the refusals with their messages, a failed network, and
// a failed save that leaves no key behind.
#include <gtest/gtest.h>

#include "app/Models/Accounts/ASCKeyFile.h"
#include "app/Models/Accounts/AccountSetupTestSupport.h"
#include "app/Models/Accounts/AddAccountModel.h"
#include "app/Services/Accounts/AccountSetupContext.h"
#include "app/Services/Insights/ErrorInsightsStore.h"
#include "platform/KeychainMemoryBackend.h"
#include "platform/KeychainStoreError.h"
#include "support/DataStoreTestSupport.h"

using orv::AddAccountModel;
using Method = AddAccountModel::Method;

namespace orvtest {
namespace {

class AddAccountFlow : public DataStoreFixture {
protected:
    AddAccountFlow() {
        errorCards =
            std::make_unique<orv::ErrorInsightsStore>(app(), center, orv::ErrorInsightsStore::Environment{});
        context = std::make_unique<orv::AccountSetupContext>(app(), keys);
        context->errorCards = errorCards.get();
        asc.apps({{"111", "First"}, {"222", "Second"}});
        asc.grants({"111", "222"}, true, true);
        makeModel();
    }
    void makeModel() {
        AddAccountModel::Operations ops = context->addAccountOperations();
        ops.send = [this](const QString& signal, const QMap<QString, QString>& parameters) {
            QString text = signal;
            for (auto it = parameters.begin(); it != parameters.end(); ++it)
                text += " " + it.key() + "=" + it.value();
            sent << text;
        };
        model = std::make_unique<AddAccountModel>(ops);
        QObject::connect(model.get(), &AddAccountModel::closeRequested, [this] { events << "close"; });
        QObject::connect(model.get(), &AddAccountModel::added, model.get(),
                         [this](const orv::Account& account, const QList<orv::ASCApp>& apps) {
                             events << "added";
                             added = account;
                             addedApps = apps;
                         });
    }
    // Fills the form: the method, files named "AuthKey_<ID>.p8" (or without the ID), issuer and name.
    void fill(Method method, const QString& mainID = "MAINKEY001",
              const std::optional<QString>& listingID = {}) {
        model->setMethod(method);
        model->setIssuer("  " + QString(testIssuer) + "\t");
        model->setName(" Acme ");
        model->loadKey(mainPEM, "AuthKey_" + mainID + ".p8", false);
        if (listingID) model->loadKey(listingPEM, "AuthKey_" + *listingID + ".p8", true);
    }
    void add(bool confirmed = false) {
        model->add(confirmed);
        ASSERT_TRUE(waitUntil([&] { return !model->isAdding(); }, 20000));
    }
    QStringList keyringItems() const {
        QStringList names = keys.accountNames();
        names.sort();
        return names;
    }
    QString main(const orv::Account& account) const { return orv::KeychainStore::mainKeyAccount(account.id); }

    ScriptedASC asc;
    std::shared_ptr<RefusingKeyring> backend = std::make_shared<RefusingKeyring>();
    orv::KeychainStore keys = orv::KeychainStore::apiKeys(backend);
    std::unique_ptr<orv::ErrorInsightsStore> errorCards;
    std::unique_ptr<orv::AccountSetupContext> context;
    std::unique_ptr<AddAccountModel> model;
    QString mainPEM = makeECKeyPEM();
    QString listingPEM = makeECKeyPEM();
    QStringList events;
    QStringList sent;
    std::optional<orv::Account> added;
    QList<orv::ASCApp> addedApps;
};

TEST_F(AddAccountFlow, LoadingKeyFilesAndWhenAddIsEnabled) {
    EXPECT_FALSE(model->canAdd());
    model->loadKey("not a key", "AuthKey_ABC.p8", false);
    EXPECT_EQ(model->problem(false), orv::ASCKeyFile::notAKeyText());
    EXPECT_FALSE(model->keyFile(false));
    model->setKeyID("typed", false);
    model->loadKey(mainPEM, "AuthKey_ABC123XYZ.p8", false);
    EXPECT_EQ(model->keyID(false), "ABC123XYZ");  // replaces what was typed
    EXPECT_TRUE(model->keyFile(false)->idFromName);
    EXPECT_EQ(model->problem(false), std::nullopt);
    model->loadKey(mainPEM, "AuthKey_ABC (1).p8", false);
    EXPECT_EQ(model->keyID(false), "");
    EXPECT_FALSE(model->keyFile(false)->idFromName);

    model->setKeyID(" abc123 ", false);
    EXPECT_EQ(model->trimmedKeyID(false), "ABC123");
    model->setIssuer(" \t");
    model->setName("Acme");
    EXPECT_FALSE(model->canAdd());
    model->setIssuer("x");
    EXPECT_TRUE(model->canAdd());
    // A Marketing key without its ID blocks adding, only with two keys; removing it unblocks.
    model->setMethod(Method::limitedKeys);
    model->loadKey(listingPEM, "marketing.p8", true);
    EXPECT_FALSE(model->canAdd());
    model->setMethod(Method::adminKey);
    EXPECT_TRUE(model->canAdd());
    model->setMethod(Method::limitedKeys);
    model->removeListingKey();
    EXPECT_TRUE(model->canAdd());

    // A new method clears both slot problems, keeps the rest.
    model->setProblem(QString("x"), false);
    model->setProblem(QString("y"), true);
    model->setMethod(Method::adminKey);
    EXPECT_EQ(model->problem(false), std::nullopt);
    EXPECT_EQ(model->problem(true), std::nullopt);
    EXPECT_EQ(model->keyID(false), " abc123 ");
}

TEST_F(AddAccountFlow, AnAdminKeyThatDoesEverythingIsSavedKeyFirst) {
    ASSERT_TRUE(errorCards->add(orv::Insight::Kind::errorAccountSetup, std::nullopt, "t", "m",
                                QDateTime::currentDateTimeUtc()));
    fill(Method::adminKey);
    add();
    ASSERT_TRUE(added) << log().toStdString();
    EXPECT_EQ(events, (QStringList{"close", "added"}));
    EXPECT_EQ(added->name, "Acme");
    EXPECT_EQ(added->issuerId, testIssuer);  // trimmed, case kept
    EXPECT_EQ(added->keyId, "MAINKEY001");
    EXPECT_EQ(added->keyAccess,
              (QList<orv::ASCKeyAccess>{orv::ASCKeyAccess::analyticsReports, orv::ASCKeyAccess::listing}));
    EXPECT_EQ(added->listingKeyId, std::nullopt);
    EXPECT_EQ(addedApps.size(), 2);
    EXPECT_EQ(app().account(added->id), added);
    EXPECT_EQ(keys.string(main(*added)), mainPEM);
    EXPECT_EQ(keyringItems(), QStringList{main(*added)});  // nothing else, not even for the test
    // The key records the data folder it was saved for, as the start-up sweep judges by.
    EXPECT_EQ(keys.items(), (QList<orv::KeychainItemInfo>{{main(*added), {app().rootURL()}}}));
    EXPECT_TRUE(errorCards->insights("111").isEmpty());
    EXPECT_EQ(sent.last(), "Account.added appCount=2 listingKey=none method=admin");
    // Each test request was signed with the key in memory; the log names the key by its end only.
    EXPECT_TRUE(log().contains("Accounts: tested new key \u2026Y001: reads analyticsReports+listing"));
    EXPECT_FALSE(log().contains("MAINKEY001"));
}

TEST_F(AddAccountFlow, KeysThatDoNotFitTheirSlotAreRefused) {
    struct Case {
        const char* name;
        Method method;
        bool analytics;
        bool listing;
        QString message;
    };
    const Case cases[] = {
        {"Admin, reads nothing", Method::adminKey, false, false,
         "This key can’t read analytics or your App Store listing. Choose a key with the Admin role."},
        {"limited, reads nothing", Method::limitedKeys, false, false,
         "This key can’t read analytics or your App Store listing. Choose a key with the Sales and Reports "
         "role."},
        {"Admin, listing only", Method::adminKey, false, true,
         "This key reads your App Store listing but not analytics, so it isn’t an Admin key. Choose a key "
         "with the "
         "Admin role."},
        {"limited, listing only", Method::limitedKeys, false, true,
         "This key reads your App Store listing, not analytics. Choose a key with the Sales and Reports role "
         "here. "
         "If it’s your Marketing key, choose it in step 4."},
        {"Admin, analytics only", Method::adminKey, true, false,
         "This key reads analytics but not your App Store listing, so it isn’t an Admin key. Choose an Admin "
         "key, "
         "or go back and choose two limited keys."},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        asc.grants({"111", "222"}, row.analytics, row.listing);
        makeModel();
        fill(row.method);
        add();
        EXPECT_EQ(model->problem(false), row.message);
        EXPECT_FALSE(added);
        EXPECT_EQ(sent.last(), "Account.addFailed reason=key");
        // The typed values stay for another try.
        EXPECT_EQ(model->name(), " Acme ");
        EXPECT_TRUE(model->keyFile(false));
    }
    EXPECT_TRUE(app().accounts().isEmpty());
    EXPECT_TRUE(keyringItems().isEmpty());
}

TEST_F(AddAccountFlow, TwoLimitedKeys) {
    // An analytics-only key without a Marketing key asks first; Add Anyway tests it again and saves.
    asc.grants({"111", "222"}, true, false);
    fill(Method::limitedKeys);
    add();
    EXPECT_TRUE(model->isConfirmingNoListingKey());
    EXPECT_FALSE(added);
    const size_t probes = asc.server.requests("GET", "/v1/apps").size();
    model->dismissNoListingKeyQuestion();
    add(true);
    ASSERT_TRUE(added);
    EXPECT_EQ(asc.server.requests("GET", "/v1/apps").size(), probes + 1);
    EXPECT_EQ(added->keyAccess, QList<orv::ASCKeyAccess>{orv::ASCKeyAccess::analyticsReports});
    EXPECT_EQ(sent.last(), "Account.added appCount=2 listingKey=none method=limited");

    // A key that reads both is added without the question.
    asc.grants({"111", "222"}, true, true);
    makeModel();
    fill(Method::limitedKeys);
    add();
    EXPECT_FALSE(model->isConfirmingNoListingKey());
    ASSERT_TRUE(added);

    // With a Marketing key: both keys are tested and stored. (The stand-in tells the keys apart by
    // turn: the analytics key's probe of the listing is refused, the Marketing key's granted.)
    makeModel();
    added.reset();
    asc.grants({"111", "222"}, true, true);
    asc.server.set("GET", "/v1/apps/111/appInfos", FakeASCServer::error(403, "FORBIDDEN_ERROR"));
    asc.server.on("GET", "/v1/apps/111/appInfos", FakeASCServer::json(200, FakeASCServer::page({})));
    fill(Method::limitedKeys, "SALESKEY01", QString("MARKETING1"));
    add();
    ASSERT_TRUE(added) << model->problem(true).value_or("").toStdString();
    EXPECT_EQ(added->listingKeyId, "MARKETING1");
    EXPECT_EQ(keys.string(orv::KeychainStore::listingKeyAccount(added->id)), listingPEM);
    for (const orv::KeychainItemInfo& item : keys.items())
        EXPECT_EQ(item.folders, QStringList{app().rootURL()}) << item.account.toStdString();
    EXPECT_EQ(sent.last(), "Account.added appCount=2 listingKey=set method=limited");
}

TEST_F(AddAccountFlow, MarketingKeysThatDoNotFit) {
    // The same key in both slots: refused before any request.
    fill(Method::limitedKeys, "SAMEKEY001", QString("  samekey001 "));
    model->setKeyID("  samekey001 ", true);
    model->add(false);
    EXPECT_FALSE(model->isAdding());
    EXPECT_EQ(model->problem(true),
              "This is the same key as the analytics key. Choose a key with the Marketing role.");
    EXPECT_TRUE(asc.server.requests("GET", "/v1/apps").empty());

    // From another team: it cannot see the apps the analytics key sees.
    makeModel();
    asc.server.set(
        "GET", "/v1/apps",
        FakeASCServer::json(
            200, FakeASCServer::page({FakeASCServer::resource("apps", "111", {{"name", "First"}})})));
    asc.server.on(
        "GET", "/v1/apps",
        FakeASCServer::json(
            200, FakeASCServer::page({FakeASCServer::resource("apps", "999", {{"name", "Other"}})})));
    asc.grants({"111", "999"}, true, true);
    fill(Method::limitedKeys, "SALESKEY01", QString("MARKETING1"));
    add();
    EXPECT_EQ(model->problem(true),
              "This key comes from a different team than the analytics key. Both keys have "
              "to come from the same team.");

    // One that cannot read the listing.
    makeModel();
    asc.apps({{"111", "First"}});
    asc.grants({"111"}, true, false);
    fill(Method::limitedKeys, "SALESKEY01", QString("MARKETING1"));
    add();
    EXPECT_EQ(model->problem(true),
              "This key can’t read your App Store listing. Choose a key with the Marketing role.");
    EXPECT_FALSE(added);
    EXPECT_TRUE(keyringItems().isEmpty());
}

TEST_F(AddAccountFlow, FailedTests) {
    asc.server.set("GET", "/v1/apps", FakeASCServer::error(401, "NOT_AUTHORIZED"));
    fill(Method::adminKey);
    add();
    EXPECT_EQ(model->problem(false),
              "Apple rejected the credentials (HTTP 401). Check the Issuer ID, Key ID, and key file.");
    EXPECT_EQ(sent.last(), "Account.addFailed reason=http401");

    // No server at all: the platform's own words.
    {
        ScopedEnv closed("ORVENNA_ASC_BASE_URL", QByteArray("http://127.0.0.1:9"));
        makeModel();
        fill(Method::adminKey);
        add();
    }
    EXPECT_TRUE(model->problem(false).value_or("").startsWith("Verification failed: "))
        << model->problem(false)->toStdString();
    EXPECT_EQ(sent.last(), "Account.addFailed reason=other");
    EXPECT_TRUE(app().accounts().isEmpty());
    EXPECT_TRUE(keyringItems().isEmpty());
}

TEST_F(AddAccountFlow, AFailedSaveLeavesNoKeyBehind) {
    // The keyring refuses, locked or with no Secret Service on the bus: nothing is stored, and the
    // sheet says what to do.
    for (const auto& [status, words] :
         {std::pair{orv::KeychainStoreError::interactionNotAllowed,
                    "The keyring is locked. Unlock it (with your login password, or in Passwords and "
                    "Keys), then try again."},
          std::pair{orv::KeychainStoreError::notAvailable,
                    "The keyring isn’t available. Orvenna keeps its keys in a keyring that offers the "
                    "Secret Service, such as GNOME Keyring (the gnome-keyring package) or KeePassXC with "
                    "its Secret Service turned on: install or start one, then try again."}}) {
        SCOPED_TRACE(status);
        makeModel();
        backend->failWith(status);
        fill(Method::adminKey);
        add();
        EXPECT_EQ(model->saveProblem(), QStringLiteral("Couldn’t save the keys in your keyring. ") + words);
        EXPECT_EQ(sent.last(), "Account.addFailed reason=keychain");
        backend->failWith(0);
        EXPECT_TRUE(keyringItems().isEmpty());
    }

    // The listing key is refused: the main key goes again.
    backend->refuseSuffix = "/listing";
    makeModel();
    asc.server.set("GET", "/v1/apps/111/appInfos", FakeASCServer::error(403, "FORBIDDEN_ERROR"));
    asc.server.on("GET", "/v1/apps/111/appInfos", FakeASCServer::json(200, FakeASCServer::page({})));
    fill(Method::limitedKeys, "SALESKEY01", QString("MARKETING1"));
    add();
    EXPECT_TRUE(model->saveProblem().has_value()) << model->problem(true).value_or("").toStdString();
    EXPECT_TRUE(keyringItems().isEmpty());
    backend->refuseSuffix.clear();

    // config.json cannot be written: the keys just stored go again and the account is not kept.
    QDir(root.path()).mkpath("config.json/blocked");
    makeModel();
    asc.grants({"111", "222"}, true, true);
    fill(Method::adminKey);
    add();
    EXPECT_TRUE(
        model->saveProblem().value_or("").startsWith("Couldn’t save the account. Orvenna couldn’t write its "
                                                     "settings file (config.json)."))
        << model->saveProblem().value_or("").toStdString();
    EXPECT_EQ(sent.last(), "Account.addFailed reason=config");
    EXPECT_FALSE(added);
    EXPECT_TRUE(app().accounts().isEmpty());
    EXPECT_TRUE(keyringItems().isEmpty());
    EXPECT_FALSE(model->isAdding());
    EXPECT_TRUE(model->canAdd());  // the form stays filled for another try
}

}  // namespace
}  // namespace orvtest
