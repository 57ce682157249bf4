// The account sheet of the settings window on the offscreen platform, wired to its model with the
// application's own key tests against the App Store Connect stand-in, a data folder on disk and an
// in-memory keyring: that the sheet shows the model's rows, notices and errors, hands it the chosen
// files and typed fields, asks its questions, closes once saved, and the keyboard. What the model
// decides is EditAccountModelTest's.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "Services/Storage/DataStore.h"
#include "app/Services/Accounts/AccountSetupContext.h"
#include "app/Services/Insights/ErrorInsightsStore.h"
#include "app/ViewControllers/Settings/EditAccountSheet.h"
#include "platform/KeychainStoreError.h"
#include "support/EditAccountWorld.h"

using orv::EditAccountSheet;
using Job = EditAccountSheet::Job;
using orv::ASCKeyAccess;

namespace orvtest {
namespace {

// Runs the account sheet against a real store, with a fake file chooser, a refresh counter and a
// recorder for sent events. A test sets the account, calls open(), and then drives the sheet
// through its own buttons and fields; choose(), save() and answer() all dereference `sheet`, so
// open() has to come first. Key tests and saves finish later, so the helpers wait on the model's
// isTesting and isSaving. The sheet is held in a QPointer, which turns null once the sheet is
// deleted, and the tests read a null `sheet` as "saved or cancelled and gone".
class EditAccount : public EditAccountWorld {
protected:
    EditAccount() {
        cards =
            std::make_unique<orv::ErrorInsightsStore>(app(), center, orv::ErrorInsightsStore::Environment{});
        context = std::make_unique<orv::AccountSetupContext>(app(), keys);
        context->errorCards = cards.get();
    }
    ~EditAccount() override {
        // A sheet still open goes before the store it edits.
        delete sheet;
        // The destructor's body runs before any member is destroyed, so events still queued are
        // delivered while the context and the cards exist.
        drainEvents();
    }
    EditAccountSheet& open(bool shown = true) {
        EditAccountSheet::Environment environment;
        // nextFile is read at each click, not when the sheet opens, so a test can change it
        // between clicks. An empty optional stands for a chooser the user cancelled.
        environment.chooseFile = [this](QWidget*, const QString&) { return nextFile; };
        environment.operations.refreshAll = [this] { ++refreshes; };
        environment.operations.send = recordSends();
        sheet = new EditAccountSheet(*context, account, environment);
        // open() never clears `finished`, so after several sheets in one test it holds the result
        // of the last one that finished.
        QObject::connect(sheet, &QDialog::finished, [this](int result) { finished = result; });
        if (shown) {
            sheet->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
        }
        return *sheet;
    }
    // Chooses a key file named `name` for a row and waits for its test.
    void choose(Job job, const QString& name, const QString& pem = makeECKeyPEM()) {
        // The default PEM is built anew at each call, so every chosen file gets its own key text.
        // The wait ends at once when the file starts no test, as with a refused file. ASSERT_TRUE
        // leaves only this helper; the calling test goes on after a timeout.
        nextFile = writeKeyFile(dir, name, pem);
        sheet->chooseButton(job)->click();
        ASSERT_TRUE(waitUntil([&] { return !sheet->model().isTesting(job); }, 20000));
    }
    void save() {
        sheet->saveButton()->click();
        // A save that succeeds closes and deletes the sheet, so the null check must come before
        // the model is asked. A save that fails leaves the sheet open and ends the wait through
        // isSaving.
        ASSERT_TRUE(waitUntil([&] { return !sheet || !sheet->model().isSaving(); }, 20000));
        drainEvents();
    }
    void answer(const QString& button) {
        // The question may come only after a key test has run, so the helper waits for it. Buttons
        // are found by their exact text, and a text that no button carries clicks nothing.
        ASSERT_TRUE(waitUntil([&] { return sheet && sheet->question(); }));
        for (QAbstractButton* b : sheet->question()->buttons())
            if (b->text() == button) b->click();
        drainEvents();
    }

    // Declared before the context, which keeps a raw pointer to these cards: members are destroyed
    // in reverse order, so the context goes first.
    std::unique_ptr<orv::ErrorInsightsStore> cards;
    std::unique_ptr<orv::AccountSetupContext> context;
    QPointer<EditAccountSheet> sheet;
    std::optional<QString> nextFile;
    std::optional<int> finished;
};

// Most expectations compare the widgets with the model's own answers, so a change of wording in
// the model does not break them; only a few texts are spelled out. Each case gets a fresh sheet on
// an account that is handed over without store(), as nothing is saved here.
TEST_F(EditAccount, ShowsTheRowsNoticesAndButtonsOfItsModel) {
    struct Case {
        const char* name;
        std::optional<QString> listingKeyId;
        QString keyId;
        bool both;
    };
    const QList<Case> cases = {
        {"one key", std::nullopt, "MAINKEY001", false},
        {"listing key", QString("LISTKEY002"), "MAINKEY001", true},
        {"keyless", std::nullopt, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orv::Account made = base();
        made.listingKeyId = c.listingKeyId;
        made.keyId = c.keyId;
        account = made;
        open();
        const orv::EditAccountModel& model = sheet->model();
        for (Job job : {Job::analytics, Job::listing}) {
            EXPECT_EQ(sheet->rowLabel(job)->text(), model.rowLabel(job));
            EXPECT_EQ(sheet->keyIDField(job)->text(), model.keyID(job));
            EXPECT_EQ(sheet->chooseButton(job)->text(), model.chooseTitle(job));
            EXPECT_EQ(sheet->isNoteShown(job), model.isNoteShown(job));
            EXPECT_EQ(sheet->noteText(job), model.missingNote(job));
            // A row offers removal only if it has a key, and the listing row only if it is shown.
            // "one key" gives a button in the analytics row alone, "listing key" gives both,
            // "keyless" gives none.
            EXPECT_EQ(sheet->removeButton(job)->isVisibleTo(sheet),
                      model.hasKey(job) && (job == Job::analytics || c.both));
        }
        EXPECT_EQ(sheet->isRowShown(Job::listing), c.both);
        EXPECT_EQ(sheet->rowLabel(Job::analytics)->text(), c.both ? "Analytics key:" : "API key:");
        if (c.keyId.isEmpty()) {
            EXPECT_EQ(sheet->noteText(Job::analytics), oneRowNote);
        }
        if (c.both) {
            EXPECT_EQ(sheet->keyIDField(Job::listing)->text(), "LISTKEY002");
        }
        EXPECT_EQ(sheet->vendorField()->placeholderText(), "Optional");
        // Typing a Key ID hides the notice and shows the remove button; deleting it brings them back.
        if (c.keyId.isEmpty()) {
            QTest::keyClicks(sheet->keyIDField(Job::analytics), "X");
            EXPECT_EQ(model.keyID(Job::analytics), "X");
            EXPECT_FALSE(sheet->isNoteShown(Job::analytics));
            EXPECT_TRUE(sheet->removeButton(Job::analytics)->isVisible());
            QTest::keyClick(sheet->keyIDField(Job::analytics), Qt::Key_Backspace);
            EXPECT_TRUE(sheet->isNoteShown(Job::analytics));
        }
        // Nothing closes the sheet in this loop, and the next open() overwrites the pointer, so
        // without this line the sheet of each earlier case would stay open with nobody to delete
        // it.
        delete sheet;
    }
}

// The keyring's "no key" text sends the user here: for an account whose key is gone from the keyring,
// the step it names last is the key row's button.
TEST_F(EditAccount, TheKeyringsNoKeyTextNamesTheKeyRowsButton) {
    account = base();
    ASSERT_FALSE(account.keyId.isEmpty());
    open();
    // The end of the text is compared with the button's live title after the menu arrow, so
    // renaming the button without changing the keyring's text, or the reverse, fails here.
    const QString text = orv::KeychainStoreError::notFound().description();
    EXPECT_TRUE(text.endsWith(QStringLiteral(" \u203A ") + sheet->chooseButton(Job::analytics)->text()))
        << text.toStdString();
}

TEST_F(EditAccount, AChosenFileGoesToTheModelAndItsPlaceShows) {
    orv::Account made = base();
    made.listingKeyId = "LISTKEY002";
    store(made);
    open();
    ASSERT_TRUE(sheet->isRowShown(Job::listing));
    // A key that reads both, chosen into the listing row, moves to the analytics row: one row.
    choose(Job::listing, "AuthKey_ADMIN00001.p8");
    EXPECT_FALSE(sheet->isRowShown(Job::listing));
    EXPECT_EQ(sheet->rowLabel(Job::analytics)->text(), "API key:");
    EXPECT_EQ(sheet->keyIDField(Job::analytics)->text(), "ADMIN00001");
    EXPECT_EQ(sheet->keyIDField(Job::listing)->text(), "");
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    // A refusal shows its text under the fields.
    choose(Job::analytics, "notes.p8", "hello");
    EXPECT_EQ(sheet->errorText(), "That file doesn’t look like a .p8 private key.");
    EXPECT_TRUE(sheet->findChild<QLabel*>("editAccount.error")->isVisible());
    // A cancelled chooser changes nothing.
    nextFile.reset();
    sheet->chooseButton(Job::analytics)->click();
    EXPECT_EQ(sheet->keyIDField(Job::analytics)->text(), "ADMIN00001");
}

TEST_F(EditAccount, AChosenFileNamesTheKeyIDOnlyInApplesForm) {
    orv::Account made = base();
    made.keyId = "";
    store(made);
    open();
    QTest::keyClicks(sheet->keyIDField(Job::analytics), "TYPED00001");
    struct Case {
        const char* file;
        const char* keyID;
    };
    // Any other name keeps the ID in the field.
    const Case cases[] = {
        {"mykey.p8", "TYPED00001"},
        {"AuthKey_ABC123XYZ.p8", "ABC123XYZ"},
        {"AuthKey_abc.p8", "ABC123XYZ"},
        {"AuthKey_SECOND0001 (1).p8", "ABC123XYZ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        choose(Job::analytics, c.file);
        EXPECT_EQ(sheet->keyIDField(Job::analytics)->text(), c.keyID);
        EXPECT_EQ(sheet->model().keyID(Job::analytics), c.keyID);
    }
}

TEST_F(EditAccount, RemovingAKeyAsksFirst) {
    orv::Account made = base();
    made.listingKeyId = "LISTKEY002";
    store(made);
    open();
    // The question is there as soon as click() returns, so its text can be read without waiting.
    sheet->removeButton(Job::listing)->click();
    EXPECT_EQ(sheet->question()->text(), "Remove the listing key?");
    answer("Cancel");
    EXPECT_EQ(sheet->keyIDField(Job::listing)->text(), "LISTKEY002");
    sheet->removeButton(Job::listing)->click();
    answer("Remove");
    EXPECT_EQ(sheet->keyIDField(Job::listing)->text(), "");
    EXPECT_TRUE(sheet->isNoteShown(Job::listing));
    EXPECT_EQ(sheet->noteText(Job::listing), listingNote);
    // The listing key is already gone by now, so this removes the last key of the account, and the
    // question warns that nothing will refresh.
    sheet->removeButton(Job::analytics)->click();
    EXPECT_EQ(sheet->question()->informativeText(),
              "Nothing for this account will refresh until you add a key.");
    answer("Remove");
    save();
    EXPECT_FALSE(sheet);
    EXPECT_EQ(finished, QDialog::Accepted);
    // Removal in the sheet only changes the model; the stored key ID becomes empty through the
    // save, and the one event sent tells of both keys together.
    EXPECT_EQ(stored().keyId, "");
    EXPECT_EQ(sent, QStringList{"Account.edited key=removed listingKey=none"});
}

TEST_F(EditAccount, AKeyThatCannotReadAnalyticsIsSavedOnlyWhenConfirmed) {
    store(base());
    open();
    // Chosen without an issuer: no test yet, Save stays enabled.
    sheet->issuerField()->clear();
    choose(Job::analytics, "AuthKey_MARKET0001.p8");
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    // No request at all shows that the key test was put off for want of an issuer, and not merely
    // failed.
    EXPECT_EQ(requestCount(), 0u);
    sheet->issuerField()->setText(testIssuer);
    // From here the key can read listings but not analytics, which is what makes the save stop and
    // ask.
    grant(false, true);
    sheet->saveButton()->click();
    answer("Cancel");
    // Declining ends the save without an error text and leaves the stored account as it was, so
    // the same sheet can be saved again below.
    ASSERT_TRUE(waitUntil([&] { return !sheet->model().isSaving(); }));
    EXPECT_EQ(sheet->errorText(), "");
    EXPECT_TRUE(sheet->cancelButton()->isEnabled());
    EXPECT_EQ(stored(), account);
    sheet->saveButton()->click();
    answer("Save Anyway");
    ASSERT_TRUE(waitUntil([&] { return !sheet; }));
    EXPECT_EQ(stored().keyId, "MARKET0001");
    EXPECT_EQ(stored().keyAccess, QList<ASCKeyAccess>{ASCKeyAccess::listing});
}

TEST_F(EditAccount, AFailedSaveShowsItsTextAndKeepsTheSheet) {
    store(base());
    open();
    // A space and a tab count as an empty issuer, and the check refuses them before any request
    // goes out.
    sheet->issuerField()->setText(" \t");
    sheet->saveButton()->click();
    drainEvents();
    EXPECT_EQ(sheet->errorText(), "Issuer ID is required.");
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(requestCount(), 0u);
    // A new vendor number, typed, reaches the model and is tested with the stored key.
    sheet->issuerField()->setText(testIssuer);
    QTest::keyClicks(sheet->vendorField(), "85012345");
    asc.server.set("GET", "/v1/salesReports",
                   FakeASCServer::error(400, "PARAMETER_ERROR.INVALID", "Invalid", "Invalid vendor number"));
    save();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->errorText().isEmpty());
    EXPECT_EQ(sent, QStringList{"Account.editFailed reason=vendor"});
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
}

TEST_F(EditAccount, KeyboardReturnSavesEscapeCancels) {
    store(base());
    open();
    // Tab follows reading order; every control that takes the keyboard has a name or a title.
    QList<QWidget*> order;
    // The focus chain is a ring, so the walk ends at five stops even if fewer controls qualify; a
    // control met twice would then fail the comparison.
    for (QWidget* widget = sheet->nameField(); order.size() < 5; widget = widget->nextInFocusChain())
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(sheet)) order << widget;
    EXPECT_EQ(order,
              (QList<QWidget*>{sheet->nameField(), sheet->issuerField(), sheet->keyIDField(Job::analytics),
                               sheet->chooseButton(Job::analytics), sheet->removeButton(Job::analytics)}));
    for (QWidget* child : sheet->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(sheet) || !(child->focusPolicy() & Qt::TabFocus)) continue;
        auto* button = qobject_cast<QAbstractButton*>(child);
        // A button may rely on its title, but one that shows only an icon needs an accessible
        // name, as do the fields.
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
    // The server's answer is held back until set_value, so the save is certain to be running while
    // the keys are pressed, whatever the machine's speed.
    std::promise<void> release;
    FakeASCServer::Answer held = FakeASCServer::json(
        200, FakeASCServer::page({FakeASCServer::resource("apps", "111", {{"name", "First"}})}));
    held.gate = release.get_future().share();
    asc.server.set("GET", "/v1/apps", held);
    // The changed issuer makes this save ask for /v1/apps, the request that is held.
    sheet->issuerField()->setText("11111111-2222-3333-4444-555555555555");
    sheet->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !asc.server.requests("GET", "/v1/apps").empty(); }));
    EXPECT_TRUE(sheet->model().isSaving());
    EXPECT_FALSE(sheet->cancelButton()->isEnabled());
    EXPECT_FALSE(sheet->chooseButton(Job::analytics)->isEnabled());
    QTest::keyClick(sheet->nameField(), Qt::Key_Escape);
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    drainEvents();
    EXPECT_TRUE(sheet);
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return !sheet; }, 20000));
    // One request in all: the Return pressed during the save did not start a second one.
    EXPECT_EQ(asc.server.requests("GET", "/v1/apps").size(), 1u);

    open();
    QTest::keyClick(sheet->nameField(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !sheet; }));
    EXPECT_EQ(finished, QDialog::Rejected);
}

}  // namespace
}  // namespace orvtest
