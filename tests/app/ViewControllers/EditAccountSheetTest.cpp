// The account sheet of the settings window on the offscreen platform, with the application's own key
// tests (one-time keys in memory) against the App Store Connect stand-in, a data folder on disk and an
// in-memory keyring: how an account opens, the checks before any request, choosing and placing keys,
// saving (what is tested, written and told), the failures with their texts and signals, writes that
// fail half-way, and the keyboard.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "Services/Storage/DataStore.h"
#include "app/Models/AccountSetupTestSupport.h"
#include "app/Services/AccountSetupContext.h"
#include "app/Services/ErrorInsightsStore.h"
#include "app/ViewControllers/Settings/EditAccountSheet.h"
#include "platform/KeychainMemoryBackend.h"
#include "platform/KeychainStoreError.h"
#include "support/DataStoreTestSupport.h"

using orv::EditAccountSheet;
using Job = EditAccountSheet::Job;
using orv::ASCKeyAccess;

namespace orvtest {
namespace {

// A keyring whose stores fail for names with a suffix (the listing key), when asked.
class RefusingKeyring : public orv::KeychainMemoryBackend {
public:
    // While this is empty every store goes through. With "/listing" the main key's item can still
    // be written and the listing key's cannot, which breaks a save between its two writes.
    QString refuseSuffix;
    // A refused call returns the error before the memory backend is reached, so an item already
    // stored under that name keeps its old secret.
    int store(const QString& service, const QString& account, const QByteArray& secret) override {
        if (!refuseSuffix.isEmpty() && account.endsWith(refuseSuffix))
            return orv::KeychainStoreError::interactionNotAllowed;
        return KeychainMemoryBackend::store(service, account, secret);
    }
};

// Puts the sheet between a scripted server, a memory keyring and a data store on disk. A test
// usually sets what keys may read, calls store() and open(), works the sheet through choose(),
// save() and answer(), then compares the stored account, the keyring items, the signals sent and
// the number of refreshes.
class EditAccount : public DataStoreFixture {
protected:
    // The context gets a plain pointer to the error cards, which the fixture owns. Both apps start
    // out readable for analytics and listing, so a test names just what differs.
    EditAccount() {
        cards =
            std::make_unique<orv::ErrorInsightsStore>(app(), center, orv::ErrorInsightsStore::Environment{});
        context = std::make_unique<orv::AccountSetupContext>(app(), keys);
        context->errorCards = cards.get();
        asc.apps({{"111", "First"}, {"222", "Second"}});
        grant(true, true);
    }
    // The pointer is already null when the sheet has closed itself, and deleting null does
    // nothing. Item names begin with the account's ID in upper case, while QUuid writes lower
    // case, hence the conversion; an item left under any other name fails the test.
    ~EditAccount() override {
        // A sheet still open goes before the store it edits.
        delete sheet;
        drainEvents();
        // No key under test ever reaches the keyring: only the accounts' own items are there.
        for (const QString& name : items())
            EXPECT_TRUE(name.startsWith(account.id.toString(QUuid::WithoutBraces).toUpper()))
                << name.toStdString();
    }
    // Access is granted by app and not by key: whichever key is tested next gets these answers. A
    // test that needs two keys with different access therefore calls this again before choosing
    // the second.
    void grant(bool analytics, bool listing) { asc.grants({"111", "222"}, analytics, listing); }
    // Stores the account with a main key (and a listing key when it has an ID) and two tracked apps.
    void store(orv::Account made) {
        // Kept as the expected value too: open() hands it to the sheet, item() takes the keyring
        // names from its ID, and tests compare the stored account with it.
        account = made;
        keys.set(mainPEM, orv::KeychainStore::mainKeyAccount(account.id));
        if (account.listingKeyId) keys.set(listingPEM, orv::KeychainStore::listingKeyAccount(account.id));
        app().addAccount(account);
        // App 111 is the one the account tracks. A key whose team does not list it is refused with
        // this name in the text.
        orv::TrackedApp first = makeApp("111", account.id);
        first.name = "First";
        app().addApp(first);
    }
    // A new ID on every call, so that the keyring names of two accounts do not meet. There is a
    // main key ID but no listing key and no vendor number; tests add those when they need them.
    orv::Account base() const {
        orv::Account made;
        made.id = QUuid::createUuid();
        made.name = "Acme";
        made.issuerId = testIssuer;
        made.keyId = "MAINKEY001";
        return made;
    }
    // Replaces the sheet's ways to the outside: the file dialog returns nextFile, a refresh is
    // only counted and a signal becomes a line of text. The sheet opens on the fixture's account,
    // not on one read back from the store.
    EditAccountSheet& open(bool shown = true) {
        EditAccountSheet::Environment environment;
        environment.chooseFile = [this](QWidget*, const QString&) { return nextFile; };
        environment.refreshAll = [this] { ++refreshes; };
        environment.send = [this](const QString& signal, const QMap<QString, QString>& parameters) {
            QString text = signal;
            // QMap runs through its keys in sorted order, so the line is the same each time:
            // "Account.edited key=kept listingKey=none".
            for (auto it = parameters.begin(); it != parameters.end(); ++it)
                text += " " + it.key() + "=" + it.value();
            sent << text;
        };
        // Held through a QPointer, which turns null once the sheet is deleted. Tests use that as
        // the sign that a save or a cancel has closed it.
        sheet = new EditAccountSheet(*context, account, environment);
        // Keeps the last result and is not cleared by open(), so it tells something about a sheet
        // only after that sheet has closed.
        QObject::connect(sheet, &QDialog::finished, [this](int result) { finished = result; });
        if (shown) {
            sheet->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
        }
        return *sheet;
    }
    // Chooses a key file named `name` for a row and waits for its test.
    void choose(Job job, const QString& name, const QString& pem = makeECKeyPEM()) {
        // The file name carries the key ID: AuthKey_ADMIN00001.p8 puts ADMIN00001 into the field.
        // Unless a test passes its own, each call makes a new key.
        nextFile = writeKeyFile(dir, name, pem);
        sheet->chooseButton(job)->click();
        // Also passes at once when no test was started, as for a file that is no key or while the
        // issuer is empty. A failed ASSERT here leaves this helper and not the test that called
        // it.
        ASSERT_TRUE(waitUntil([&] { return !sheet->isTesting(job); }, 20000));
    }
    void save() {
        sheet->saveButton()->click();
        // A save ends in one of two ways: the sheet closes and the pointer is null, or the sheet
        // stays open with the save refused. The pointer is checked first, as there may be no sheet
        // left to ask.
        ASSERT_TRUE(waitUntil([&] { return !sheet || !sheet->isSaving(); }, 20000));
        drainEvents();
    }
    // Finds the button by its visible text. This works because the click that raises the question
    // returns while the question is still open; one that waited inside that click would never let
    // the test get here.
    void answer(const QString& button) {
        ASSERT_TRUE(waitUntil([&] { return sheet && sheet->question(); }));
        for (QAbstractButton* b : sheet->question()->buttons())
            if (b->text() == button) b->click();
        drainEvents();
    }
    // Sorted, so that the result does not depend on the order in which the backend lists its
    // items.
    QStringList items() const {
        QStringList names;
        backend->accounts(keys.service(), names);
        names.sort();
        return names;
    }
    // Reading a missing item throws, and this turns it into no value. Any other keyring error ends
    // the same way.
    std::optional<QString> item(bool listing) const {
        try {
            return keys.string(listing ? orv::KeychainStore::listingKeyAccount(account.id)
                                       : orv::KeychainStore::mainKeyAccount(account.id));
        } catch (const orv::KeychainStoreError&) {
            return std::nullopt;
        }
    }
    // Reads the account anew from the store at each call. The account must be there, since the
    // result is used unchecked.
    orv::Account stored() { return *app().account(account.id); }
    // Counts from the start of the test and is never set back, so a check for 0 covers key choices
    // as well as the save.
    size_t requestCount() const { return asc.server.requests().size(); }

    ScriptedASC asc;
    // Shared with the key store below, so a test can make later writes fail by setting
    // refuseSuffix here.
    std::shared_ptr<RefusingKeyring> backend = std::make_shared<RefusingKeyring>();
    orv::KeychainStore keys = orv::KeychainStore::apiKeys(backend);
    std::unique_ptr<orv::ErrorInsightsStore> cards;
    // Declared after the cards and the keys it refers to, so it is destroyed before them.
    std::unique_ptr<orv::AccountSetupContext> context;
    orv::Account account;
    QPointer<EditAccountSheet> sheet;
    TempDir dir;
    std::optional<QString> nextFile;
    // Two different keys, so that a check of an item also tells which of the two ended up in it.
    QString mainPEM = makeECKeyPEM();
    QString listingPEM = makeECKeyPEM();
    QStringList sent;
    int refreshes = 0;
    std::optional<int> finished;
};

// The notices are compared in full, so a change of wording in the sheet has to be made here too.
const QString oneRowNote = "The API key is missing. Nothing for this account will refresh until you add one.";
const QString listingNote =
    "The Listing key is missing. To see and fix your App Store listing, add a key with the Marketing role. "
    "Alternatively, a single key with the Admin role can do both.";

TEST_F(EditAccount, OpensInTheRowModeItsKeysCallFor) {
    // The first fields describe the stored account and the others what the sheet must show for it:
    // whether there are two rows, the ID in each, and which row has its notice.
    struct Case {
        const char* name;
        std::optional<QList<ASCKeyAccess>> access;
        std::optional<QString> listingKeyId;
        QString keyId;
        bool both;
        QString analyticsID, listingID;
        bool analyticsNote, listingNoteShown;
    };
    // A listing key ID of its own calls for two rows, and so does a main key known to read only
    // one side. In "listing only" the main key's ID moves to the listing row and the analytics row
    // is left empty with its notice. An untested key gets one row, as nothing is known against it.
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
        // The account goes straight to the sheet without being stored, so opening must not depend
        // on a store entry or a keyring item.
        account = made;
        open();
        EXPECT_EQ(sheet->showsBothRows(), c.both);
        EXPECT_EQ(sheet->rowLabel(Job::analytics)->text(), c.both ? "Analytics key:" : "API key:");
        EXPECT_EQ(sheet->isRowShown(Job::listing), c.both);
        EXPECT_EQ(sheet->keyIDField(Job::analytics)->text(), c.analyticsID);
        EXPECT_EQ(sheet->keyIDField(Job::listing)->text(), c.listingID);
        EXPECT_EQ(sheet->chooseButton(Job::analytics)->text(),
                  c.analyticsID.isEmpty() ? "Choose .p8 Key…" : "Replace…");
        EXPECT_EQ(sheet->isNoteShown(Job::analytics), c.analyticsNote);
        EXPECT_EQ(sheet->isNoteShown(Job::listing), c.listingNoteShown);
        EXPECT_EQ(sheet->removeButton(Job::analytics)->isVisible(), !c.analyticsID.isEmpty());
        // This wording belongs to the single row. With two rows the analytics notice is checked
        // for being shown, not for its text.
        if (!c.both && c.analyticsNote) EXPECT_EQ(sheet->noteText(Job::analytics), oneRowNote);
        if (c.listingNoteShown) EXPECT_EQ(sheet->noteText(Job::listing), listingNote);
        EXPECT_EQ(sheet->vendorField()->placeholderText(), "Optional");
        // Typing a Key ID hides the notice and shows the remove button; deleting it brings them back.
        if (c.analyticsID.isEmpty()) {
            QTest::keyClicks(sheet->keyIDField(Job::analytics), "X");
            EXPECT_FALSE(sheet->isNoteShown(Job::analytics));
            EXPECT_TRUE(sheet->removeButton(Job::analytics)->isVisible());
            QTest::keyClick(sheet->keyIDField(Job::analytics), Qt::Key_Backspace);
            EXPECT_TRUE(sheet->isNoteShown(Job::analytics));
        }
        delete sheet;
    }
}

TEST_F(EditAccount, SaveChecksRefuseBeforeAnyRequest) {
    orv::Account made = base();
    made.listingKeyId = "LISTKEY002";
    store(made);
    // Each case makes one edit that a check on the sheet itself must catch, with the text expected
    // for it.
    struct Case {
        const char* name;
        std::function<void(EditAccountSheet&)> edit;
        QString text;
    };
    // An issuer of blanks counts as empty. The typed ID XYZ has no key file behind it, and the
    // vendor number fails on its form because of the space. Every case starts from a complete
    // account with two keys, so the one edit is what is refused.
    const QList<Case> cases = {
        {"no issuer", [](EditAccountSheet& s) { s.issuerField()->setText(" \t"); }, "Issuer ID is required."},
        {"vendor", [](EditAccountSheet& s) { s.vendorField()->setText("12 34"); },
         "That doesn’t look like your vendor number. It’s the number in the top-left corner of Payments and "
         "Financial Reports in App Store Connect."},
        {"typed ID without a file", [](EditAccountSheet& s) { s.keyIDField(Job::analytics)->setText("XYZ"); },
         "Choose the .p8 file for key XYZ. Each key ID has its own key file."},
        {"same key twice",
         [this](EditAccountSheet& s) {
             // A file chosen while the issuer is empty is not tested yet.
             s.issuerField()->clear();
             // The name gives this file the ID MAINKEY001, which the analytics row already holds,
             // and the save refuses one ID in both rows.
             nextFile = writeKeyFile(dir, "AuthKey_MAINKEY001.p8");
             s.chooseButton(Job::listing)->click();
             s.issuerField()->setText(testIssuer);
         },
         "The listing key has to be a different key from the analytics key."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        c.edit(*sheet);
        // Clicked directly and not through save(), since these checks answer without any test to
        // wait for.
        sheet->saveButton()->click();
        drainEvents();
        EXPECT_EQ(sheet->errorText(), c.text);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(requestCount(), 0u);
        delete sheet;
    }
    // Four refused saves later the account is unchanged, and no signal was sent for any of them.
    EXPECT_EQ(stored(), made);
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(EditAccount, ChosenKeysAreTestedAndPlacedByWhatTheyRead) {
    orv::Account made = base();
    made.listingKeyId = "LISTKEY002";
    store(made);
    open();
    ASSERT_TRUE(sheet->showsBothRows());

    // Not a key: the row stays as it was.
    choose(Job::analytics, "notes.p8", "hello");
    EXPECT_EQ(sheet->errorText(), "That file doesn’t look like a .p8 private key.");
    EXPECT_EQ(sheet->keyIDField(Job::analytics)->text(), "MAINKEY001");

    // A key that reads only the listing cannot take the analytics row while the listing row holds one.
    grant(false, true);
    choose(Job::analytics, "AuthKey_ABC1234567.p8");
    EXPECT_EQ(
        sheet->errorText(),
        "That key reads the App Store listing, not analytics. Use a key with the Sales and Reports role.");
    EXPECT_EQ(sheet->keyIDField(Job::analytics)->text(), "MAINKEY001");

    // A key from a team that does not list the account's app is refused by the app's name.
    asc.apps({{"222", "Second"}});
    grant(true, true);
    choose(Job::listing, "AuthKey_OTHER00001.p8");
    EXPECT_EQ(
        sheet->errorText(),
        "This key’s team doesn’t include First. Use a key from the team that owns this account’s apps.");
    EXPECT_EQ(sheet->keyIDField(Job::listing)->text(), "LISTKEY002");

    // A key that reads both, chosen into the listing row, moves to the analytics row: one row.
    asc.apps({{"111", "First"}, {"222", "Second"}});
    // The grants are still those for both sides. The listing row empties because one key now does
    // both jobs.
    choose(Job::listing, "AuthKey_ADMIN00001.p8");
    EXPECT_EQ(sheet->errorText(), "");
    EXPECT_FALSE(sheet->showsBothRows());
    EXPECT_EQ(sheet->rowLabel(Job::analytics)->text(), "API key:");
    EXPECT_EQ(sheet->keyIDField(Job::analytics)->text(), "ADMIN00001");
    EXPECT_EQ(sheet->keyIDField(Job::listing)->text(), "");

    // In one row, an analytics-only key asks for the listing row.
    grant(true, false);
    choose(Job::analytics, "AuthKey_SALES00001.p8");
    EXPECT_TRUE(sheet->showsBothRows());
    EXPECT_TRUE(sheet->isNoteShown(Job::listing));
    // Nothing is written until Save.
    EXPECT_EQ(item(false), mainPEM);
    EXPECT_EQ(item(true), listingPEM);
}

TEST_F(EditAccount, ASecondChoiceMakesTheFirstTestStale) {
    store(base());
    open();
    // The first test (of a key that reads only the listing) is held at the stand-in while a second
    // file, a key that reads both, is chosen; the first answer then comes last and counts for nothing.
    std::promise<void> release;
    // A 403 on this path is how a key shows that it cannot read analytics. If the late answer
    // counted, the sheet would take the first key for a listing-only one.
    FakeASCServer::Answer held = FakeASCServer::error(403, "FORBIDDEN_ERROR", "Forbidden", "Not allowed");
    held.gate = release.get_future().share();
    // The first request for this path gets the held refusal and the next one the empty page, so
    // the two tests receive different answers.
    asc.server.set("GET", "/v1/apps/111/analyticsReportRequests", held);
    asc.server.on("GET", "/v1/apps/111/analyticsReportRequests",
                  FakeASCServer::json(200, FakeASCServer::page({})));
    nextFile = writeKeyFile(dir, "AuthKey_FIRST00001.p8");
    sheet->chooseButton(Job::analytics)->click();
    // The first request must have reached the server before the second file is chosen, or the
    // second key could be given the held answer.
    ASSERT_TRUE(asc.server.waitForInFlight(1));
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    choose(Job::analytics, "AuthKey_SECOND0001.p8");
    release.set_value();
    // Each test asks for appInfos, so two such requests mean that the first test has gone on past
    // its released answer. Checking earlier would prove nothing about the late result.
    ASSERT_TRUE(waitUntil([&] { return asc.server.requests("GET", "/v1/apps/111/appInfos").size() >= 2; }));
    drainEvents();
    EXPECT_EQ(sheet->keyIDField(Job::analytics)->text(), "SECOND0001");
    EXPECT_FALSE(sheet->showsBothRows());
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
}

// The vendor number is there but unchanged, so it is not tested either. The name is stored without
// the blanks around it.
TEST_F(EditAccount, ANameOnlyChangeRunsNoTestAndTellsNoRefresh) {
    orv::Account made = base();
    made.vendorNumber = "85012345";
    store(made);
    open();
    sheet->nameField()->setText(" Acme Two ");
    save();
    EXPECT_EQ(requestCount(), 0u);
    EXPECT_EQ(finished, QDialog::Accepted);
    EXPECT_EQ(stored().name, "Acme Two");
    EXPECT_EQ(sent, QStringList{"Account.edited key=kept listingKey=none"});
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(item(false), mainPEM);
}

// Both keys are replaced in one sheet: each is tested when chosen, both are written at the save,
// and the refresh is asked for once.
TEST_F(EditAccount, ANewKeyIsTestedWrittenAndTheAgentRefreshes) {
    orv::Account made = base();
    made.listingKeyId = "LISTKEY002";
    store(made);
    open();
    // Both rows get new keys: the main one reads analytics, the listing one the listing.
    grant(true, false);
    const QString newMain = makeECKeyPEM();
    choose(Job::analytics, "AuthKey_NEWMAIN001.p8", newMain);
    // Changed between the two choices on purpose: a key that read both sides would move from the
    // listing row to the analytics row and leave one key.
    grant(false, true);
    const QString newListing = makeECKeyPEM();
    choose(Job::listing, "AuthKey_NEWLIST001.p8", newListing);
    ASSERT_EQ(sheet->errorText(), "");
    // Both sides are readable at the save, yet the two keys stay in their own rows.
    grant(true, true);
    save();
    EXPECT_EQ(sheet, nullptr);
    const orv::Account saved = stored();
    EXPECT_EQ(saved.keyId, "NEWMAIN001");
    EXPECT_EQ(saved.listingKeyId, "NEWLIST001");
    EXPECT_EQ(item(false), newMain);
    EXPECT_EQ(item(true), newListing);
    EXPECT_EQ(sent, QStringList{"Account.edited key=replaced listingKey=set"});
    EXPECT_EQ(refreshes, 1);
}

// A save that finds out something new about the key stops once to show the listing row, without an
// error and without writing. The next save counts as the user's answer.
TEST_F(EditAccount, AKeyWithoutListingAccessAsksForTheListingRowFirst) {
    store(base());
    open();
    // One row; the issuer changes, and the stored key turns out to read only analytics.
    const QString issuer = "11111111-2222-3333-4444-555555555555";
    // The key itself is untouched, but a new issuer changes what it signs in as, so the stored key
    // is tested again.
    sheet->issuerField()->setText(issuer);
    grant(true, false);
    save();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->showsBothRows());
    EXPECT_TRUE(sheet->isNoteShown(Job::listing));
    EXPECT_EQ(sheet->errorText(), "");
    EXPECT_EQ(stored(), account);
    // Saved again with the listing row left empty, the account keeps one key.
    save();
    EXPECT_FALSE(sheet);
    // What the test found out is stored with the account, so the next opening can show the right
    // rows.
    EXPECT_EQ(stored().issuerId, issuer);
    EXPECT_EQ(stored().keyAccess, QList<ASCKeyAccess>{ASCKeyAccess::analyticsReports});
    EXPECT_EQ(item(false), mainPEM);
    // One refresh from two saves: the first one wrote nothing.
    EXPECT_EQ(refreshes, 1);
}

TEST_F(EditAccount, AKeyThatReadsBothReplacesTheSeparateListingKey) {
    orv::Account made = base();
    made.listingKeyId = "LISTKEY002";
    store(made);
    open();
    const QString admin = makeECKeyPEM();
    // The fixture's grants let the key read both sides, so it takes over the analytics row and the
    // listing row goes.
    choose(Job::listing, "AuthKey_ADMIN00001.p8", admin);
    ASSERT_FALSE(sheet->showsBothRows());
    save();
    EXPECT_FALSE(sheet);
    EXPECT_EQ(stored().keyId, "ADMIN00001");
    EXPECT_EQ(stored().listingKeyId, std::nullopt);
    // The chosen key was put into the listing row but ends up under the main key's name, and the
    // old listing item is deleted with the ID that pointed to it.
    EXPECT_EQ(item(false), admin);
    EXPECT_EQ(item(true), std::nullopt);
    EXPECT_EQ(sent, QStringList{"Account.edited key=replaced listingKey=none"});
    EXPECT_EQ(refreshes, 1);
}

TEST_F(EditAccount, RefusedTestsLeaveEverythingAsItWas) {
    struct Case {
        const char* name;
        FakeASCServer::Answer apps;
        QString text;
        QString signal;
    };
    // Both refusals come from the list of apps. For a 401 the sheet uses its own wording; for
    // missing agreements it passes on the detail text of the answer. The status of the answer
    // becomes the reason in the signal.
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
        // The list is shared by the cases, so the first case's signal has to go before the second
        // is compared.
        sent.clear();
        open();
        // The issuer changed: the stored key is tested again.
        sheet->issuerField()->setText("11111111-2222-3333-4444-555555555555");
        asc.server.set("GET", "/v1/apps", c.apps);
        save();
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(sheet->errorText().contains(c.text)) << sheet->errorText().toStdString();
        EXPECT_EQ(sent, QStringList{c.signal});
        EXPECT_EQ(stored(), account);
        EXPECT_EQ(item(false), mainPEM);
        // A refused save leaves the sheet open, so each case closes its own before the next one is
        // opened.
        delete sheet;
    }
}

TEST_F(EditAccount, ARefusedVendorNumberIsNotSaved) {
    store(base());
    open();
    // Eight digits pass the check of the form, so this number gets as far as a request, where the
    // server turns it down.
    sheet->vendorField()->setText("85012345");
    asc.server.set("GET", "/v1/salesReports",
                   FakeASCServer::error(400, "PARAMETER_ERROR.INVALID", "Invalid", "Invalid vendor number"));
    save();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->errorText().isEmpty());
    // The reason is "vendor" and not the HTTP status, which tells this failure from a refused key.
    EXPECT_EQ(sent, QStringList{"Account.editFailed reason=vendor"});
    EXPECT_EQ(stored().vendorNumber, std::nullopt);
    // The stored key signed the request; no key under test was written for it.
    EXPECT_EQ(asc.server.requests("GET", "/v1/salesReports").size(), 1u);
}

TEST_F(EditAccount, AFailedSecondWriteOrConfigSavePutsTheKeysBack) {
    orv::Account made = base();
    made.listingKeyId = "LISTKEY002";
    store(made);
    // The listing item cannot be written: the new main key is taken back out.
    open();
    grant(true, false);
    choose(Job::analytics, "AuthKey_NEWMAIN001.p8");
    grant(false, true);
    choose(Job::listing, "AuthKey_NEWLIST001.p8");
    // Set after both keys were chosen and tested, so what fails is the write at the save. The main
    // key has been written by then, and the sheet has to put the old one back.
    backend->refuseSuffix = "/listing";
    grant(true, true);
    save();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->errorText().startsWith("Verification failed: ")) << sheet->errorText().toStdString();
    EXPECT_EQ(item(false), mainPEM);
    EXPECT_EQ(item(true), listingPEM);
    EXPECT_EQ(stored(), made);

    // config.json cannot be written: both keys go back and the account stays as it was.
    backend->refuseSuffix.clear();
    // A folder takes the file's place. The folder inside keeps it from being empty, so it can be
    // neither opened as a file nor replaced by renaming one over it.
    QFile::remove(root.path() + "/config.json");
    ASSERT_TRUE(QDir(root.path()).mkpath("config.json/blocked"));
    save();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->errorText().contains("settings file (config.json)"))
        << sheet->errorText().toStdString();
    EXPECT_EQ(item(false), mainPEM);
    EXPECT_EQ(item(true), listingPEM);
    EXPECT_EQ(stored(), made);
    EXPECT_EQ(refreshes, 0);
}

TEST_F(EditAccount, AKeyThatCannotReadAnalyticsIsSavedOnlyWhenConfirmed) {
    store(base());
    open();
    // Chosen without an issuer: no test yet, Save stays enabled.
    sheet->issuerField()->clear();
    // The helper returns at once, as without an issuer there is nothing to test with. The file is
    // remembered and tested at the save.
    choose(Job::analytics, "AuthKey_MARKET0001.p8");
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    EXPECT_EQ(requestCount(), 0u);
    sheet->issuerField()->setText(testIssuer);
    // Now that there is an issuer, the test at the save finds a key that reads the listing alone,
    // and the sheet asks before it stores an account that gets no analytics.
    grant(false, true);
    sheet->saveButton()->click();
    answer("Cancel");
    // A cancelled question ends the save but is no failure: no error text is shown, the sheet
    // stays open and the account is as before.
    ASSERT_TRUE(waitUntil([&] { return !sheet->isSaving(); }));
    EXPECT_EQ(sheet->errorText(), "");
    EXPECT_EQ(stored(), account);
    sheet->saveButton()->click();
    answer("Save Anyway");
    ASSERT_TRUE(waitUntil([&] { return !sheet; }));
    // The key is stored as the main key although it reads just the listing, with that access
    // recorded beside it.
    EXPECT_EQ(stored().keyId, "MARKET0001");
    EXPECT_EQ(stored().keyAccess, QList<ASCKeyAccess>{ASCKeyAccess::listing});
}

TEST_F(EditAccount, RemovingEveryKeySavesAKeylessAccount) {
    orv::Account made = base();
    made.listingKeyId = "LISTKEY002";
    store(made);
    open();
    // Each removal is asked about first, and the question says what is lost: the listing key by
    // its name, the last key by the refreshes that stop.
    sheet->removeButton(Job::listing)->click();
    EXPECT_EQ(sheet->question()->text(), "Remove the listing key?");
    answer("Remove");
    sheet->removeButton(Job::analytics)->click();
    EXPECT_EQ(sheet->question()->informativeText(),
              "Nothing for this account will refresh until you add a key.");
    answer("Remove");
    save();
    // Without a key there is nothing to test, so the save goes straight to writing.
    EXPECT_EQ(requestCount(), 0u);
    EXPECT_EQ(stored().keyId, "");
    EXPECT_EQ(stored().listingKeyId, std::nullopt);
    EXPECT_EQ(stored().keyAccess, std::nullopt);
    // The items can go a little after the sheet has saved, so the keyring is polled and not read
    // once.
    ASSERT_TRUE(waitUntil([&] { return items().isEmpty(); }));
    EXPECT_EQ(sent, QStringList{"Account.edited key=removed listingKey=none"});
}

// The keys may be deleted only once the keyless account is on disk. In the other order a failed
// write would leave an account that names a key which is gone.
TEST_F(EditAccount, AKeylessSaveThatCannotBeWrittenKeepsTheKeys) {
    store(base());
    open();
    // Emptying the ID field has the effect of a removal, without the question that the remove
    // button asks.
    sheet->keyIDField(Job::analytics)->clear();
    QFile::remove(root.path() + "/config.json");
    ASSERT_TRUE(QDir(root.path()).mkpath("config.json/blocked"));
    save();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->errorText().contains("settings file (config.json)"))
        << sheet->errorText().toStdString();
    EXPECT_EQ(stored(), account);
    // Gives a deletion that was left for later the chance to run, so that the key still being
    // there means something.
    drainEvents();
    EXPECT_EQ(item(false), mainPEM);
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(EditAccount, KeyboardReturnSavesEscapeCancels) {
    store(base());
    open();
    // Tab follows reading order; every control that takes the keyboard has a name or a title.
    QList<QWidget*> order;
    // The focus chain is a ring, so the walk needs a limit. It takes the first five visible
    // controls that Tab reaches; with fewer, the same ones would come round again and fail the
    // comparison.
    for (QWidget* widget = sheet->nameField(); order.size() < 5; widget = widget->nextInFocusChain())
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(sheet)) order << widget;
    EXPECT_EQ(order,
              (QList<QWidget*>{sheet->nameField(), sheet->issuerField(), sheet->keyIDField(Job::analytics),
                               sheet->chooseButton(Job::analytics), sheet->removeButton(Job::analytics)}));
    for (QWidget* child : sheet->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(sheet) || !(child->focusPolicy() & Qt::TabFocus)) continue;
        auto* button = qobject_cast<QAbstractButton*>(child);
        // A button may go by its text; any other control, and a button without text, needs an
        // accessible name.
        EXPECT_FALSE(child->accessibleName().isEmpty() && !(button && !button->text().isEmpty()))
            << child->metaObject()->className();
    }
    EXPECT_EQ(sheet->removeButton(Job::analytics)->accessibleName(), "Remove analytics key");

    sheet->nameField()->setFocus();
    sheet->nameField()->setText("Renamed");
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !sheet; }));
    EXPECT_EQ(stored().name, "Renamed");

    // While a save runs, Escape and Return do nothing.
    open();
    std::promise<void> release;
    // A good answer held back: the new issuer calls for a test, and the save stays in that test
    // until the promise is set.
    FakeASCServer::Answer held = FakeASCServer::json(
        200, FakeASCServer::page({FakeASCServer::resource("apps", "111", {{"name", "First"}})}));
    held.gate = release.get_future().share();
    asc.server.set("GET", "/v1/apps", held);
    sheet->issuerField()->setText("11111111-2222-3333-4444-555555555555");
    sheet->saveButton()->click();
    // The request has arrived and its answer is held, so the save is certain to be running while
    // the keys are pressed.
    ASSERT_TRUE(waitUntil([&] { return !asc.server.requests("GET", "/v1/apps").empty(); }));
    EXPECT_TRUE(sheet->isSaving());
    EXPECT_FALSE(sheet->cancelButton()->isEnabled());
    EXPECT_FALSE(sheet->chooseButton(Job::analytics)->isEnabled());
    QTest::keyClick(sheet->nameField(), Qt::Key_Escape);
    // Escape would close the sheet under the running save, and Return would start a second one.
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    drainEvents();
    EXPECT_TRUE(sheet);
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return !sheet; }, 20000));
    // One request for the apps in the whole test: the rename needed none, and the Return pressed
    // during the save added none.
    EXPECT_EQ(asc.server.requests("GET", "/v1/apps").size(), 1u);

    open();
    // With no save running Escape closes the sheet as a cancel, which shows that the key was
    // blocked by the save alone.
    QTest::keyClick(sheet->nameField(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !sheet; }));
    EXPECT_EQ(finished, QDialog::Rejected);
}

}  // namespace
}  // namespace orvtest
