// The account-edit model without widgets, with the application's own key tests (one-time keys in
// memory) against the App Store Connect stand-in, a data folder on disk and an in-memory keyring: how
// an account opens, the checks before any request, choosing and placing keys, saving (what is tested,
// written and told), the failures with their texts and signals, and writes that fail half-way.
#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>

#include "Services/Storage/DataStore.h"
#include "app/Models/Settings/EditAccountModel.h"
#include "platform/KeychainMemoryBackend.h"
#include "platform/KeychainStoreError.h"
#include "support/EditAccountWorld.h"

using orv::ASCKeyAccess;
using orv::EditAccountModel;
using Job = EditAccountModel::Job;

namespace orvtest {
namespace {

class EditAccountModelTest : public EditAccountWorld {
protected:
    ~EditAccountModelTest() override {
        model.reset();
        drainEvents();
    }
    EditAccountModel& open() {
        EditAccountModel::Operations operations;
        operations.refreshAll = [this] { ++refreshes; };
        operations.clearSetupCard = [this] { ++cardsCleared; };
        operations.send = recordSends();
        saves = 0;
        model = std::make_unique<EditAccountModel>(app(), keys, account, operations);
        QObject::connect(model.get(), &EditAccountModel::saved, [this] { ++saves; });
        return *model;
    }
    // Chooses a key file named `name` for a row and waits for its test.
    void choose(Job job, const QString& name, const QString& pem = makeECKeyPEM()) {
        model->loadKeyFile(job, writeKeyFile(dir, name, pem));
        ASSERT_TRUE(waitUntil([&] { return !model->isTesting(job); }, 20000));
    }
    void save() {
        model->save();
        ASSERT_TRUE(waitUntil([&] { return !model->isSaving(); }, 20000));
        drainEvents();
    }
    std::optional<QString> item(bool listing) const {
        try {
            return keys.string(listing ? orv::KeychainStore::listingKeyAccount(account.id)
                                       : orv::KeychainStore::mainKeyAccount(account.id));
        } catch (const orv::KeychainStoreError&) {
            return std::nullopt;
        }
    }
    void blockConfig() {
        QFile::remove(root.path() + "/config.json");
        ASSERT_TRUE(QDir(root.path()).mkpath("config.json/blocked"));
    }

    std::unique_ptr<EditAccountModel> model;
    int cardsCleared = 0;
    int saves = 0;
};

TEST_F(EditAccountModelTest, OpensInTheRowModeItsKeysCallFor) {
    struct Case {
        const char* name;
        std::optional<QList<ASCKeyAccess>> access;
        std::optional<QString> listingKeyId;
        QString keyId;
        bool both;
        QString analyticsID, listingID;
        bool analyticsNote, listingNoteShown;
    };
    const QList<Case> cases = {
        {"untested", std::nullopt, std::nullopt, "MAINKEY001", false, "MAINKEY001", "", false, false},
        {"reads both", QList<ASCKeyAccess>{ASCKeyAccess::analyticsReports, ASCKeyAccess::listing},
         std::nullopt, "MAINKEY001", false, "MAINKEY001", "", false, false},
        {"listing only", QList<ASCKeyAccess>{ASCKeyAccess::listing}, std::nullopt, "MAINKEY001", true, "",
         "MAINKEY001", true, false},
        {"analytics only", QList<ASCKeyAccess>{ASCKeyAccess::analyticsReports}, std::nullopt, "MAINKEY001",
         true, "MAINKEY001", "", false, true},
        {"listing key", std::nullopt, QString("LISTKEY002"), "MAINKEY001", true, "MAINKEY001", "LISTKEY002",
         false, false},
        {"keyless", std::nullopt, std::nullopt, "", false, "", "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orv::Account made = base();
        made.keyAccess = c.access;
        made.listingKeyId = c.listingKeyId;
        made.keyId = c.keyId;
        account = made;
        open();
        EXPECT_EQ(model->showsBothRows(), c.both);
        EXPECT_EQ(model->rowLabel(Job::analytics), c.both ? "Analytics key:" : "API key:");
        EXPECT_EQ(model->keyID(Job::analytics), c.analyticsID);
        EXPECT_EQ(model->keyID(Job::listing), c.listingID);
        EXPECT_EQ(model->chooseTitle(Job::analytics),
                  c.analyticsID.isEmpty() ? "Choose .p8 Key…" : "Replace…");
        EXPECT_EQ(model->isNoteShown(Job::analytics), c.analyticsNote);
        EXPECT_EQ(model->isNoteShown(Job::listing), c.listingNoteShown);
        EXPECT_EQ(model->hasKey(Job::analytics), !c.analyticsID.isEmpty());
        if (!c.both) {
            EXPECT_EQ(model->missingNote(Job::analytics), oneRowNote);
        }
        EXPECT_EQ(model->missingNote(Job::listing), listingNote);
        // Typing a Key ID hides the notice; deleting it brings it back.
        if (c.analyticsID.isEmpty()) {
            QSignalSpy changed(model.get(), &EditAccountModel::changed);
            model->setKeyID(Job::analytics, "X");
            EXPECT_FALSE(model->isNoteShown(Job::analytics));
            model->setKeyID(Job::analytics, "X");
            model->setKeyID(Job::analytics, "");
            EXPECT_TRUE(model->isNoteShown(Job::analytics));
            EXPECT_EQ(changed.size(), 2);
        }
    }
}

TEST_F(EditAccountModelTest, SaveChecksRefuseBeforeAnyRequest) {
    orv::Account made = base();
    made.listingKeyId = "LISTKEY002";
    store(made);
    struct Case {
        const char* name;
        std::function<void(EditAccountModel&)> edit;
        QString text;
    };
    const QList<Case> cases = {
        {"no issuer", [](EditAccountModel& m) { m.setIssuer(" \t"); }, "Issuer ID is required."},
        {"vendor", [](EditAccountModel& m) { m.setVendorNumber("12 34"); },
         "That doesn’t look like your vendor number. It’s the number in the top-left corner of Payments and "
         "Financial Reports in App Store Connect."},
        {"typed ID without a file", [](EditAccountModel& m) { m.setKeyID(Job::analytics, "XYZ"); },
         "Choose the .p8 file for key XYZ. Each key ID has its own key file."},
        {"file without an ID",
         [this](EditAccountModel& m) {
             m.setIssuer("");
             m.loadKeyFile(Job::analytics, writeKeyFile(dir, "key.p8"));
             m.setKeyID(Job::analytics, " ");
             m.setIssuer(testIssuer);
         },
         "Enter the Key ID for the key file you chose."},
        {"same key twice",
         [this](EditAccountModel& m) {
             // A file chosen while the issuer is empty is not tested yet.
             m.setIssuer("");
             m.loadKeyFile(Job::listing, writeKeyFile(dir, "AuthKey_MAINKEY001.p8"));
             m.setIssuer(testIssuer);
         },
         "The listing key has to be a different key from the analytics key."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        c.edit(*model);
        model->save();
        drainEvents();
        EXPECT_EQ(model->errorText(), c.text);
        EXPECT_FALSE(model->isSaving());
        EXPECT_EQ(saves, 0);
        EXPECT_EQ(requestCount(), 0u);
    }
    EXPECT_EQ(stored(), made);
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(EditAccountModelTest, ChosenKeysAreTestedAndPlacedByWhatTheyRead) {
    orv::Account made = base();
    made.listingKeyId = "LISTKEY002";
    store(made);
    open();
    ASSERT_TRUE(model->showsBothRows());

    // Not a key, or no file at all: the row stays as it was.
    choose(Job::analytics, "notes.p8", "hello");
    EXPECT_EQ(model->errorText(), "That file doesn’t look like a .p8 private key.");
    EXPECT_EQ(model->keyID(Job::analytics), "MAINKEY001");
    model->loadKeyFile(Job::analytics, dir.file("missing.p8"));
    EXPECT_TRUE(model->errorText().startsWith("Couldn’t read the key file: "))
        << model->errorText().toStdString();
    EXPECT_FALSE(model->isTesting(Job::analytics));

    // A key that reads only the listing cannot take the analytics row while the listing row holds one.
    grant(false, true);
    choose(Job::analytics, "AuthKey_ABC1234567.p8");
    EXPECT_EQ(
        model->errorText(),
        "That key reads the App Store listing, not analytics. Use a key with the Sales and Reports role.");
    EXPECT_EQ(model->keyID(Job::analytics), "MAINKEY001");

    // A key from a team that does not list the account's app is refused by the app's name.
    asc.apps({{"222", "Second"}});
    grant(true, true);
    choose(Job::listing, "AuthKey_OTHER00001.p8");
    EXPECT_EQ(
        model->errorText(),
        "This key’s team doesn’t include First. Use a key from the team that owns this account’s apps.");
    EXPECT_EQ(model->keyID(Job::listing), "LISTKEY002");

    // A key that reads neither is refused.
    asc.apps({{"111", "First"}, {"222", "Second"}});
    grant(false, false);
    choose(Job::listing, "AuthKey_NOTHING001.p8");
    EXPECT_EQ(model->errorText(),
              "This key can’t read analytics or the App Store listing. Use a key with the Admin, Sales and "
              "Reports, or Marketing role.");
    EXPECT_EQ(model->keyID(Job::listing), "LISTKEY002");

    // A key that reads both, chosen into the listing row, moves to the analytics row: one row.
    grant(true, true);
    choose(Job::listing, "AuthKey_ADMIN00001.p8");
    EXPECT_EQ(model->errorText(), "");
    EXPECT_FALSE(model->showsBothRows());
    EXPECT_EQ(model->rowLabel(Job::analytics), "API key:");
    EXPECT_EQ(model->keyID(Job::analytics), "ADMIN00001");
    EXPECT_EQ(model->keyID(Job::listing), "");
    EXPECT_EQ(model->chooseTitle(Job::listing), "Choose .p8 Key…");

    // In one row, an analytics-only key asks for the listing row.
    grant(true, false);
    choose(Job::analytics, "AuthKey_SALES00001.p8");
    EXPECT_TRUE(model->showsBothRows());
    EXPECT_TRUE(model->isNoteShown(Job::listing));
    // Nothing is written until Save.
    EXPECT_EQ(item(false), mainPEM);
    EXPECT_EQ(item(true), listingPEM);
}

TEST_F(EditAccountModelTest, ASecondChoiceMakesTheFirstTestStale) {
    store(base());
    open();
    // The first test (of a key that reads only the listing) is held at the stand-in while a second
    // file, a key that reads both, is chosen; the first answer then comes last and counts for nothing.
    std::promise<void> release;
    FakeASCServer::Answer held = FakeASCServer::error(403, "FORBIDDEN_ERROR", "Forbidden", "Not allowed");
    held.gate = release.get_future().share();
    asc.server.set("GET", "/v1/apps/111/analyticsReportRequests", held);
    asc.server.on("GET", "/v1/apps/111/analyticsReportRequests",
                  FakeASCServer::json(200, FakeASCServer::page({})));
    model->loadKeyFile(Job::analytics, writeKeyFile(dir, "AuthKey_FIRST00001.p8"));
    // The held answer is the first test's once its request is logged (any other request of that test
    // in flight would not say so, and the second test's request could then be the one held).
    ASSERT_TRUE(waitUntil(
        [&] { return !asc.server.requests("GET", "/v1/apps/111/analyticsReportRequests").empty(); }));
    ASSERT_TRUE(asc.server.waitForInFlight(1));
    EXPECT_FALSE(model->canSave());
    model->save();
    EXPECT_FALSE(model->isSaving());
    choose(Job::analytics, "AuthKey_SECOND0001.p8");
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return asc.server.requests("GET", "/v1/apps/111/appInfos").size() >= 2; }));
    drainEvents();
    EXPECT_EQ(model->keyID(Job::analytics), "SECOND0001");
    EXPECT_FALSE(model->showsBothRows());
    EXPECT_TRUE(model->canSave());
}

TEST_F(EditAccountModelTest, ANameOnlyChangeRunsNoTestAndTellsNoRefresh) {
    orv::Account made = base();
    made.vendorNumber = "85012345";
    store(made);
    open();
    model->setName(" Acme Two ");
    save();
    EXPECT_EQ(requestCount(), 0u);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(stored().name, "Acme Two");
    EXPECT_EQ(sent, QStringList{"Account.edited key=kept listingKey=none"});
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(item(false), mainPEM);

    // Nothing changed at all: the sheet closes without a write or a signal.
    account = stored();
    sent.clear();
    open();
    save();
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(EditAccountModelTest, ANewKeyIsTestedWrittenAndTheAgentRefreshes) {
    orv::Account made = base();
    made.listingKeyId = "LISTKEY002";
    store(made);
    open();
    // Both rows get new keys: the main one reads analytics, the listing one the listing.
    grant(true, false);
    const QString newMain = makeECKeyPEM();
    choose(Job::analytics, "AuthKey_NEWMAIN001.p8", newMain);
    grant(false, true);
    const QString newListing = makeECKeyPEM();
    choose(Job::listing, "AuthKey_NEWLIST001.p8", newListing);
    ASSERT_EQ(model->errorText(), "");
    grant(true, true);
    save();
    EXPECT_EQ(saves, 1);
    const orv::Account saved = stored();
    EXPECT_EQ(saved.keyId, "NEWMAIN001");
    EXPECT_EQ(saved.listingKeyId, "NEWLIST001");
    EXPECT_EQ(item(false), newMain);
    EXPECT_EQ(item(true), newListing);
    // Saved before items recorded their folder, the keys now record this data folder.
    const QList<orv::KeychainItemInfo> recorded = keys.items();
    EXPECT_EQ(recorded.size(), 2);
    for (const orv::KeychainItemInfo& item : recorded)
        EXPECT_EQ(item.folders, QStringList{app().rootURL()}) << item.account.toStdString();
    EXPECT_EQ(sent, QStringList{"Account.edited key=replaced listingKey=set"});
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(cardsCleared, 1);
}

TEST_F(EditAccountModelTest, AKeyWithoutListingAccessAsksForTheListingRowFirst) {
    store(base());
    open();
    QSignalSpy revealed(model.get(), &EditAccountModel::listingRowRevealed);
    // One row; the issuer changes, and the stored key turns out to read only analytics.
    const QString issuer = "11111111-2222-3333-4444-555555555555";
    model->setIssuer(issuer);
    grant(true, false);
    save();
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(revealed.size(), 1);
    EXPECT_TRUE(model->showsBothRows());
    EXPECT_TRUE(model->isNoteShown(Job::listing));
    EXPECT_EQ(model->errorText(), "");
    EXPECT_EQ(stored(), account);
    // Saved again with the listing row left empty, the account keeps one key.
    save();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(stored().issuerId, issuer);
    EXPECT_EQ(stored().keyAccess, QList<ASCKeyAccess>{ASCKeyAccess::analyticsReports});
    EXPECT_EQ(item(false), mainPEM);
    EXPECT_EQ(refreshes, 1);
}

TEST_F(EditAccountModelTest, AKeyThatReadsBothReplacesTheSeparateListingKey) {
    orv::Account made = base();
    made.listingKeyId = "LISTKEY002";
    store(made);
    open();
    const QString admin = makeECKeyPEM();
    choose(Job::listing, "AuthKey_ADMIN00001.p8", admin);
    ASSERT_FALSE(model->showsBothRows());
    save();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(stored().keyId, "ADMIN00001");
    EXPECT_EQ(stored().listingKeyId, std::nullopt);
    EXPECT_EQ(item(false), admin);
    EXPECT_EQ(item(true), std::nullopt);
    EXPECT_EQ(sent, QStringList{"Account.edited key=replaced listingKey=none"});
    EXPECT_EQ(refreshes, 1);
}

TEST_F(EditAccountModelTest, RefusedTestsLeaveEverythingAsItWas) {
    struct Case {
        const char* name;
        FakeASCServer::Answer apps;
        QString text;
        QString signal;
    };
    const QList<Case> cases = {
        {"401", FakeASCServer::error(401, "NOT_AUTHORIZED", "Unauthorized", "Bad token"),
         "Apple rejected the credentials (HTTP 401). Check the Issuer ID, Key ID, and key file.",
         "Account.editFailed reason=http401"},
        {"agreements",
         FakeASCServer::error(403, "FORBIDDEN.REQUIRED_AGREEMENTS_MISSING_OR_EXPIRED", "Forbidden",
                              "Accept the agreement."),
         "Accept the agreement.", "Account.editFailed reason=http403"},
    };
    store(base());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        open();
        // The issuer changed: the stored key is tested again.
        model->setIssuer("11111111-2222-3333-4444-555555555555");
        asc.server.set("GET", "/v1/apps", c.apps);
        save();
        EXPECT_EQ(saves, 0);
        EXPECT_TRUE(model->errorText().contains(c.text)) << model->errorText().toStdString();
        EXPECT_EQ(sent, QStringList{c.signal});
        EXPECT_EQ(stored(), account);
        EXPECT_EQ(item(false), mainPEM);
    }
}

TEST_F(EditAccountModelTest, ARefusedVendorNumberIsNotSaved) {
    store(base());
    open();
    model->setVendorNumber("85012345");
    asc.server.set("GET", "/v1/salesReports",
                   FakeASCServer::error(400, "PARAMETER_ERROR.INVALID", "Invalid", "Invalid vendor number"));
    save();
    EXPECT_EQ(saves, 0);
    EXPECT_FALSE(model->errorText().isEmpty());
    EXPECT_EQ(sent, QStringList{"Account.editFailed reason=vendor"});
    EXPECT_EQ(stored().vendorNumber, std::nullopt);
    // The stored key signed the request; no key under test was written for it.
    EXPECT_EQ(asc.server.requests("GET", "/v1/salesReports").size(), 1u);
}

TEST_F(EditAccountModelTest, AFailedSecondWriteOrConfigSavePutsTheKeysBack) {
    orv::Account made = base();
    made.listingKeyId = "LISTKEY002";
    store(made);
    // The listing item cannot be written: the new main key is taken back out.
    open();
    grant(true, false);
    choose(Job::analytics, "AuthKey_NEWMAIN001.p8");
    grant(false, true);
    choose(Job::listing, "AuthKey_NEWLIST001.p8");
    backend->refuseSuffix = "/listing";
    grant(true, true);
    save();
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(model->errorText().startsWith("Verification failed: ")) << model->errorText().toStdString();
    EXPECT_EQ(item(false), mainPEM);
    EXPECT_EQ(item(true), listingPEM);
    EXPECT_EQ(stored(), made);

    // config.json cannot be written: both keys go back and the account stays as it was.
    backend->refuseSuffix.clear();
    blockConfig();
    save();
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(model->errorText().contains("settings file (config.json)"))
        << model->errorText().toStdString();
    EXPECT_EQ(item(false), mainPEM);
    EXPECT_EQ(item(true), listingPEM);
    EXPECT_EQ(stored(), made);
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(cardsCleared, 0);
}

TEST_F(EditAccountModelTest, AKeyThatCannotReadAnalyticsIsSavedOnlyWhenConfirmed) {
    store(base());
    open();
    QSignalSpy asked(model.get(), &EditAccountModel::noAnalyticsQuestionAsked);
    // Chosen without an issuer: no test yet, Save stays possible.
    model->setIssuer("");
    choose(Job::analytics, "AuthKey_MARKET0001.p8");
    EXPECT_TRUE(model->canSave());
    EXPECT_EQ(requestCount(), 0u);
    model->setIssuer(testIssuer);
    grant(false, true);
    model->save();
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 1; }));
    EXPECT_TRUE(model->isAskingNoAnalytics());
    EXPECT_TRUE(model->isSaving());
    model->answerNoAnalytics(false);
    EXPECT_FALSE(model->isSaving());
    EXPECT_EQ(model->errorText(), "");
    EXPECT_EQ(stored(), account);
    // A second answer to a question no longer asked does nothing.
    model->answerNoAnalytics(true);
    EXPECT_EQ(saves, 0);

    model->save();
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 2; }));
    model->answerNoAnalytics(true);
    ASSERT_TRUE(waitUntil([&] { return saves == 1; }));
    EXPECT_EQ(stored().keyId, "MARKET0001");
    EXPECT_EQ(stored().keyAccess, QList<ASCKeyAccess>{ASCKeyAccess::listing});
}

TEST_F(EditAccountModelTest, RemovingEveryKeySavesAKeylessAccount) {
    orv::Account made = base();
    made.listingKeyId = "LISTKEY002";
    store(made);
    open();
    EXPECT_EQ(model->removalQuestion(Job::listing).title, "Remove the listing key?");
    EXPECT_EQ(model->removalQuestion(Job::listing).message,
              "The Listing pane, listing checks, and listing fixes will stop working for this account’s apps "
              "until you add a key with the Marketing role.");
    model->removeKey(Job::listing);
    EXPECT_EQ(model->removalQuestion(Job::analytics).title, "Remove the analytics key?");
    EXPECT_EQ(model->removalQuestion(Job::analytics).message,
              "Nothing for this account will refresh until you add a key.");
    model->removeKey(Job::analytics);
    save();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(requestCount(), 0u);
    EXPECT_EQ(stored().keyId, "");
    EXPECT_EQ(stored().listingKeyId, std::nullopt);
    EXPECT_EQ(stored().keyAccess, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return items().isEmpty(); }));
    EXPECT_EQ(sent, QStringList{"Account.edited key=removed listingKey=none"});
}

TEST_F(EditAccountModelTest, AKeylessSaveThatCannotBeWrittenKeepsTheKeys) {
    store(base());
    open();
    model->setKeyID(Job::analytics, "");
    blockConfig();
    save();
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(model->errorText().contains("settings file (config.json)"))
        << model->errorText().toStdString();
    EXPECT_EQ(stored(), account);
    drainEvents();
    EXPECT_EQ(item(false), mainPEM);
    EXPECT_TRUE(sent.isEmpty());
}

}  // namespace
}  // namespace orvtest
