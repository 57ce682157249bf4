// The add-account sheet on the offscreen platform: its two pages, what is enabled when, the key
// file rows, the keyboard (Tab order, Return, Escape) and accessible names, with key tests held at
// the test's command.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <future>

#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "app/Models/Accounts/AccountSetupTestSupport.h"
#include "app/Services/Accounts/AccountSetupContext.h"
#include "app/ViewControllers/Accounts/AddAccountView.h"
#include "app/ViewControllers/Accounts/AppPickerViewController.h"
#include "app/Views/Accounts/SetupChoiceCard.h"
#include "app/Views/Accounts/SetupSheetParts.h"
#include "app/Views/Common/SetupNote.h"
#include "app/Views/Common/SheetPresentation.h"
#include "platform/KeychainMemoryBackend.h"
#include "support/DataStoreTestSupport.h"

using orv::AddAccountModel;
using orv::AddAccountView;
using Method = AddAccountModel::Method;

namespace orvtest {
namespace {

// The check runs off the test's thread and waits on a gate, so a test can look at the sheet while
// a key is still being tested. Calling release() opens the gate for good. Tests that only want the
// outcome call it first and then wait for the model to stop adding. What the sheet asks of its
// surroundings (files, links, the saved account, close requests) lands in the fields below instead
// of the desktop.
class AddAccountSheet : public ::testing::Test {
protected:
    AddAccountSheet() {
        AddAccountModel::Operations ops;
        // The arguments are ignored: whatever key is entered, the answer is one app, 111, plus the
        // contents of missing. That list is read only after the gate opens, so a test sets it
        // before it starts an add.
        ops.check = [this](const QString&, const QString&, const QString&, const QStringList&) {
            gate.wait();
            return orv::ASCKeyCheck{{{"111", "First", std::nullopt}}, missing, {}, {}};
        };
        // Only the account is kept. The other two arguments are dropped, so tests judge an add by
        // the account's fields.
        ops.commit = [this](const orv::Account& account, const QString&, const std::optional<QString>&) {
            committed = account;
        };
        AddAccountView::Environment environment;
        // Takes the place of the file dialog. The message is recorded so that tests can check its
        // wording and count how often a file was asked for. The answer is nextFile, which is empty
        // until a test sets it.
        environment.chooseFile = [this](QWidget*, const QString& message) {
            askedWith << message;
            return nextFile;
        };
        environment.openURL = [this](const QUrl& url) { opened << url; };
        // The operations and the environment are handed over at construction, so the callbacks
        // have to be filled in before this line.
        sheet = std::make_unique<AddAccountView>(ops, environment);
        sheet->resize(560, 640);
        // The connection has no receiver object and lasts as long as the model. The counter it
        // touches is declared before the sheet and so outlives it.
        QObject::connect(&sheet->model(), &AddAccountModel::closeRequested, [this] { ++closed; });
    }
    // Runs before any member is destroyed, so a check still waiting when a test ends early gets
    // past the gate while the promise and the list it reads still exist.
    ~AddAccountSheet() override { release(); }
    // A promise can be fulfilled only once and a second set_value() throws. The flag lets a test
    // call this and the destructor call it again.
    void release() {
        if (!released) {
            released = true;
            open.set_value();
        }
    }
    AddAccountModel& model() { return sheet->model(); }
    // Asks whether the widget would show if its window did, so it works on a sheet that has not
    // been shown. A null widget counts as not shown, which lets a test pass in a control that may
    // not exist.
    static bool shown(QWidget* widget) { return widget && widget->isVisibleTo(widget->window()); }
    // Goes the way a user does: the click makes the sheet call the environment's chooseFile, which
    // returns nextFile. The path therefore has to be set before the click. With listing true this
    // fills the Marketing row, with false the main one. Passing other text as pem makes a file
    // with a good name and bad content.
    void chooseFile(bool listing, const QString& name, const QString& pem = makeECKeyPEM()) {
        nextFile = writeKeyFile(dir, name, pem);
        sheet->keyFileButton(listing)->click();
    }
    // Leaves a form that can be added at once: the file name carries the ID MAINKEY001, so no ID
    // has to be typed. The method is not touched, so a test can choose limitedKeys first and have
    // the same fields filled under it.
    void fillAdmin() {
        sheet->showPage(AddAccountView::Page::setup, false);
        chooseFile(false, "AuthKey_MAINKEY001.p8");
        QTest::keyClicks(sheet->issuerField(), testIssuer);
        QTest::keyClicks(sheet->nameField(), "Acme");
    }

    // Must stand before gate, whose initialiser takes the future from it; members are initialised
    // in the order they are declared.
    std::promise<void> open;
    // Shared, because one test can run several checks through it. Once the gate is open, each
    // further wait returns at once.
    std::shared_future<void> gate = open.get_future().share();
    bool released = false;
    // What the key test finds missing.
    QList<orv::ASCKeyAccess> missing;
    TempDir dir;
    // What the next file request returns. It is not cleared by being used, so a second request
    // would get the same path.
    std::optional<QString> nextFile;
    QStringList askedWith;
    QList<QUrl> opened;
    // Empty until the commit operation has run, so having a value is itself the sign that an add
    // went through.
    std::optional<orv::Account> committed;
    int closed = 0;
    // Declared last and so destroyed first: the sheet and its model go while the fields their
    // callbacks write to are still there.
    std::unique_ptr<AddAccountView> sheet;
};

// The sheet is not shown here. Clicks made in code and shown() are enough to follow the pages.
TEST_F(AddAccountSheet, ThePagesAndTheirSteps) {
    EXPECT_EQ(sheet->page(), AddAccountView::Page::choose);
    EXPECT_TRUE(sheet->card(Method::adminKey)->isSelected());
    EXPECT_EQ(sheet->card(Method::adminKey)->badge(), "Easiest");
    // The badge is optional, and this card has none at all rather than an empty one.
    EXPECT_FALSE(sheet->card(Method::limitedKeys)->badge());
    EXPECT_TRUE(shown(sheet->continueButton()));
    EXPECT_TRUE(sheet->continueButton()->isDefault());
    EXPECT_FALSE(shown(sheet->addButton()));
    EXPECT_FALSE(shown(sheet->backButton()));

    // Continue acts on the card selected at that moment. Here that is the Admin key, the choice
    // the sheet starts with.
    sheet->continueButton()->click();
    EXPECT_EQ(
        sheet->stepTexts(),
        (QStringList{
            "1. Get an Admin key.", "2. Choose the Admin key file:",
            "3. Copy the Issuer ID from the top of the App Store Connect API keys page and paste it here:",
            "4. Name this account, like your company’s name:"}));
    EXPECT_FALSE(shown(sheet->continueButton()));
    EXPECT_TRUE(shown(sheet->addButton()));
    EXPECT_EQ(sheet->issuerField()->placeholderText(), "e.g. 8d1b0e7f-3a5c-4f29-b6d4-c9e2a7f1053b");
    EXPECT_EQ(sheet->nameField()->placeholderText(), "e.g. Acme App Co");

    sheet->backButton()->click();
    // A click on a card changes the method and the selection only. The page turns with Continue.
    sheet->card(Method::limitedKeys)->click();
    EXPECT_EQ(model().method(), Method::limitedKeys);
    EXPECT_TRUE(sheet->card(Method::limitedKeys)->isSelected());
    EXPECT_FALSE(sheet->card(Method::adminKey)->isSelected());
    sheet->continueButton()->click();
    // Two separate keys need six steps where the Admin key needs four. The list counts from zero,
    // so index 3 holds the step numbered 4.
    EXPECT_EQ(sheet->stepTexts().size(), 6);
    EXPECT_TRUE(sheet->stepTexts()[3].startsWith("4. Choose the Marketing key file:"));
    // The panel's button opens the API keys page.
    sheet->findChild<QPushButton*>("setup.openKeysPage")->click();
    // Asserted rather than expected, because first() on an empty list is not allowed.
    ASSERT_EQ(opened.size(), 1);
    // Only the path is compared.
    EXPECT_EQ(opened.first().path(), "/access/integrations/api");
}

TEST_F(AddAccountSheet, KeyFileRowsAndWhenAddIsEnabled) {
    // Sets the method on the model directly, without a card, so the setup page is entered with
    // both key rows in use.
    model().setMethod(Method::limitedKeys);
    sheet->showPage(AddAccountView::Page::setup, false);
    EXPECT_EQ(sheet->keyFileButton(false)->text(), "Choose Key File…");
    EXPECT_FALSE(shown(sheet->removeListingButton()));

    // A name without the key ID asks for it; the message names the role of the slot.
    chooseFile(false, "sales.p8");
    EXPECT_EQ(askedWith.last(), "Choose an App Store Connect key file with the Sales and Reports role");
    EXPECT_EQ(sheet->keyFileButton(false)->text(), "Choose Another…");
    EXPECT_TRUE(shown(sheet->keyIDRow(false)));
    // Issuer and name are filled in first, so that the missing key ID is the one thing left that
    // holds Add back.
    QTest::keyClicks(sheet->issuerField(), testIssuer);
    QTest::keyClicks(sheet->nameField(), "Acme");
    EXPECT_FALSE(sheet->addButton()->isEnabled());
    // An ID typed in small letters is enough to enable Add, although small letters in a file name
    // are not taken as an ID.
    QTest::keyClicks(sheet->keyIDField(false), "abc1234567");
    EXPECT_TRUE(sheet->addButton()->isEnabled());
    // A second file replaces the first. Its name supplies the ID, so SALESKEY01 takes the place of
    // the typed abc1234567 and the row that asked for it goes away.
    chooseFile(false, "AuthKey_SALESKEY01.p8");
    EXPECT_FALSE(shown(sheet->keyIDRow(false)));
    EXPECT_EQ(sheet->keyIDField(false)->text(), "SALESKEY01");

    // The Marketing key: its ID is needed too; its remove button clears it.
    chooseFile(true, "marketing.p8");
    EXPECT_EQ(askedWith.last(), "Choose an App Store Connect key file with the Marketing role");
    // The Marketing key is optional, as Add was enabled without one. Once a file is chosen there,
    // though, it has to be complete: with no ID in the name marketing.p8, Add goes off again.
    EXPECT_FALSE(sheet->addButton()->isEnabled());
    ASSERT_TRUE(shown(sheet->removeListingButton()));
    EXPECT_EQ(sheet->removeListingButton()->accessibleName(), "Remove Marketing key");
    // Removing the incomplete key brings the form back to the state in which it could be added,
    // with the main key untouched.
    sheet->removeListingButton()->click();
    EXPECT_FALSE(model().keyFile(true));
    EXPECT_EQ(sheet->keyFileButton(true)->text(), "Choose Key File…");
    EXPECT_TRUE(sheet->addButton()->isEnabled());

    // A file that is no key: the note under its row.
    chooseFile(true, "AuthKey_NOTAKEY001.p8", "hello");
    // The file name has the right form, so only the content, the word hello, can be the reason for
    // the note.
    EXPECT_TRUE(shown(sheet->problemNote(true)));
    EXPECT_EQ(sheet->problemNote(true)->text(), "That file isn’t an App Store Connect key (.p8).");
    // Back keeps what was entered; switching methods keeps the chosen file.
    sheet->backButton()->click();
    // The main file was chosen under limitedKeys. After the switch to the Admin key, the same row
    // still offers to choose another, so the two methods share that slot.
    sheet->card(Method::adminKey)->click();
    sheet->continueButton()->click();
    EXPECT_EQ(sheet->keyFileButton(false)->text(), "Choose Another…");
    EXPECT_EQ(sheet->issuerField()->text(), testIssuer);
}

// The name must match from start to end: the prefix AuthKey_, an ID in capitals and digits, then
// .p8. Anything else leaves the ID to be typed.
TEST_F(AddAccountSheet, AKeyIDIsReadOnlyFromAppleNamedFiles) {
    sheet->showPage(AddAccountView::Page::setup, false);
    struct Case {
        const char* file;
        const char* keyID;  // empty: the row asks for the ID
    };
    // One name fits and five miss by one thing each: small letters, the (1) a second download
    // adds, text before the prefix, no ID at all, no prefix. The fitting name comes first, so the
    // next case also shows that an ID read from an earlier file is cleared: ABC123XYZ must become
    // empty.
    const Case cases[] = {
        {"AuthKey_ABC123XYZ.p8", "ABC123XYZ"}, {"AuthKey_abc123xyz.p8", ""}, {"AuthKey_ABC123XYZ (1).p8", ""},
        {"MyAuthKey_ABC123XYZ.p8", ""},        {"AuthKey_.p8", ""},          {"mykey.p8", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        chooseFile(false, c.file);
        EXPECT_EQ(sheet->keyIDField(false)->text(), c.keyID);
        // The row is there exactly when the name gave no ID, so the sheet neither asks for what it
        // knows nor hides what it lacks.
        EXPECT_EQ(shown(sheet->keyIDRow(false)), QString(c.keyID).isEmpty());
    }
}

// The gate stays shut until release(), so the add started by Return is still under way for every
// check before that call.
TEST_F(AddAccountSheet, WhileAKeyIsTestedOnlyTheWorkRuns) {
    fillAdmin();
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);  // Return presses Add Account
    ASSERT_TRUE(model().isAdding());
    EXPECT_TRUE(sheet->isShowingProgress());
    // Everything that could change or restart the add is off while it runs. The object name in the
    // message tells which control failed.
    for (QWidget* control : std::initializer_list<QWidget*>{sheet->backButton(), sheet->cancelButton(),
                                                            sheet->addButton(), sheet->issuerField(),
                                                            sheet->nameField(), sheet->keyFileButton(false)})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    // Escape would otherwise ask to close the sheet, as another test here shows. During a key test
    // it must do nothing.
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(closed, 0);
    release();
    // Has to come after release(), or the wait would run out with the check still held at the
    // gate.
    ASSERT_TRUE(waitUntil([&] { return !model().isAdding(); }));
    ASSERT_TRUE(committed);
    EXPECT_EQ(committed->name, "Acme");
    // Read without a further wait: by the time the model reports it is no longer adding, the close
    // request has been sent, and sent once.
    EXPECT_EQ(closed, 1);
}

// The gate is opened and the missing access set before the click, so the check runs straight
// through to a refusal.
TEST_F(AddAccountSheet, ARefusedKeyShowsItsMessageUnderItsRow) {
    release();
    // Both kinds of access are missing, and the message is the one about analytics. The Marketing
    // question is not what comes up.
    missing = {orv::ASCKeyAccess::analyticsReports, orv::ASCKeyAccess::listing};
    fillAdmin();
    sheet->addButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !model().isAdding(); }));
    EXPECT_TRUE(shown(sheet->problemNote(false)));
    EXPECT_TRUE(sheet->problemNote(false)->text().startsWith("This key can’t read analytics"));
    // The controls switched off during the check come back after a refusal, so the user can
    // correct the key or leave.
    EXPECT_TRUE(sheet->cancelButton()->isEnabled());
    // Escape cancels when nothing runs.
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    // One request in all, which also shows that the refused add did not ask to close the sheet.
    EXPECT_EQ(closed, 1);
}

TEST_F(AddAccountSheet, TabVisitsEveryControlInOrderAndEachHasAName) {
    // The form has to be complete here: Add Account takes part in the Tab order only while it is
    // enabled, and the file button reads as in the expected list only once a file is chosen.
    fillAdmin();
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    sheet->keyFileButton(false)->setFocus();
    QStringList visited;
    // Seven controls and one step more, so that the last entry shows Tab coming round to the file
    // button again.
    for (int i = 0; i < 8; ++i) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        // A control without an accessible name is listed by its object name, which then fails the
        // comparison and says which one it is.
        visited << (focus->accessibleName().isEmpty() ? focus->objectName() : focus->accessibleName());
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    EXPECT_EQ(visited, (QStringList{"Choose Another…", "Issuer ID", "Account name", "Back", "Cancel",
                                    "Add Account", "Open App Store Connect", "Choose Another…"}))
        << visited.join(" | ").toStdString();
}

// As the desktop's dialogs: Return presses the focused button, and the default button (Add Account)
// when the focus is in a field.
TEST_F(AddAccountSheet, ReturnPressesTheFocusedButtonElseTheDefaultOne) {
    release();
    orv::SheetPresentation::attach(*sheet, nullptr);
    sheet->showPage(AddAccountView::Page::setup, false);
    sheet->show();
    // Waits for an active window, not just an exposed one, because keyboard focus belongs to the
    // active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    // Set by hand because chooseFile() would click the button itself, and here Return has to do
    // that.
    nextFile = writeKeyFile(dir, "AuthKey_MAINKEY001.p8");
    sheet->keyFileButton(false)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sheet->keyFileButton(false), Qt::Key_Return);
    // One request means that Return reached the file button and was not also passed on as a second
    // press.
    EXPECT_EQ(askedWith.size(), 1);
    EXPECT_EQ(model().keyID(false), "MAINKEY001");
    QTest::keyClicks(sheet->issuerField(), testIssuer);
    QTest::keyClicks(sheet->nameField(), "Acme");
    sheet->nameField()->setFocus(Qt::TabFocusReason);
    // The focus is in a field, so the default button has to answer. The account arriving in
    // committed is the proof.
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return committed.has_value(); }));
    EXPECT_EQ(askedWith.size(), 1) << "Return in a field is not the focused button's";

    // Back, focused, goes back rather than adding.
    AddAccountView other(AddAccountModel::Operations(), {});
    // A second sheet with empty operations is enough, as Return should only turn the page here.
    orv::SheetPresentation::attach(other, nullptr);
    other.showPage(AddAccountView::Page::setup, false);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    other.backButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(other.backButton(), Qt::Key_Return);
    EXPECT_EQ(other.page(), AddAccountView::Page::choose);
}

// Lacking only the listing access is not a refusal: the sheet asks whether to go on without a
// Marketing key.
TEST_F(AddAccountSheet, TheQuestionAboutAMissingMarketingKey) {
    release();
    missing = {orv::ASCKeyAccess::listing};
    // Chosen before fillAdmin(), which leaves the method alone and fills the main key, so the
    // Marketing slot stays empty.
    model().setMethod(Method::limitedKeys);
    fillAdmin();
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    // Cancel comes first because it leaves the sheet open with its entries, and the second round
    // then adds from that same sheet. It also shows that the question can be asked again.
    for (const char* answer : {"Cancel", "Add Anyway"}) {
        SCOPED_TRACE(answer);
        sheet->addButton()->click();
        // The question follows the key check, which runs in the background, so it is not there yet
        // when click() returns.
        ASSERT_TRUE(waitUntil([&] { return sheet->noListingKeyQuestion() != nullptr; }));
        QMessageBox* question = sheet->noListingKeyQuestion();
        EXPECT_EQ(question->text(), "Add without a Marketing key?");
        EXPECT_EQ(question->informativeText(),
                  "Orvenna won’t be able to check or fix your App Store listing without one.");
        for (QAbstractButton* button : question->buttons())
            if (button->text() == answer) button->click();
        // Both states must have ended before the next round clicks Add, or that click would meet a
        // sheet still busy with the last answer.
        ASSERT_TRUE(waitUntil([&] { return !model().isConfirmingNoListingKey() && !model().isAdding(); }));
    }
    ASSERT_TRUE(committed);
    EXPECT_EQ(committed->listingKeyId, std::nullopt);
}

// Sheets belong to the window they are opened from: window-modal children of it, centred over it,
// without minimise and maximise buttons, their default button marked. A key file is chosen in the
// desktop's chooser, starting in the download folder.
TEST(AccountSheets, AreTheWindowsOwnAndChooseKeysInTheDesktopsChooser) {
    TempDir data;
    orv::NotificationCenter center;
    // The store is given the folder and the center, so both are declared before it and outlive it.
    orv::DataStore store(orv::DataStore::Program::application, data.path(), center);
    orv::Account account = makeAccount("Acme");
    store.addAccount(account);
    orv::AccountSetupContext context(
        store, orv::KeychainStore::apiKeys(std::make_shared<orv::KeychainMemoryBackend>()));
    QMainWindow window;
    // Within the offscreen screen of 800 by 800, so no placement is pushed back onto it.
    window.setGeometry(20, 40, 760, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The sheets are opened from this inner widget, not from the window, so the parent check below
    // shows that they find the window on their own.
    QWidget* inside = new QWidget(&window);
    window.setCentralWidget(inside);

    // An ASSERT inside the lambda leaves only the lambda. The test itself then carries on with the
    // next sheet.
    const auto expectSheet = [&](QDialog* sheet, QPushButton* defaultButton) {
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        EXPECT_EQ(sheet->parentWidget(), &window);
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_FALSE(sheet->windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_FALSE(sheet->windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_TRUE(sheet->windowFlags() & Qt::WindowCloseButtonHint);
        // The distance is the sum of both offsets: 15 across and 20 down gives 35 and passes, 25
        // and 20 gives 45 and fails.
        EXPECT_LE((sheet->frameGeometry().center() - window.frameGeometry().center()).manhattanLength(), 40)
            << "centred over the window";
        EXPECT_TRUE(defaultButton->isDefault());
    };
    AddAccountView* add = AddAccountView::presentSheet(context, {}, inside);
    expectSheet(add, add->continueButton());
    add->close();
    orv::AppPickerViewController* picker = orv::AppPickerViewController::present(
        context, account, QList<orv::ASCApp>{{"111", "One", std::nullopt}}, inside);
    expectSheet(picker, picker->findChild<QPushButton*>("appPicker.save"));
    picker->close();

    TempDir downloads;
    // Points the download folder at a temporary one, so the place where the chooser starts is
    // known in advance.
    ScopedEnv folder("XDG_DOWNLOAD_DIR", downloads.path().toUtf8());
    EXPECT_EQ(orv::SetupSheetParts::keyFileFolder(), downloads.path());
    QFileDialog* seen = nullptr;
    // chooseKeyFile() does not return until its dialog is closed, so the look at the dialog is
    // queued beforehand and runs inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(widget)) seen = dialog;
        if (!seen) return;
        // With this option off, Qt is free to use the desktop's own chooser.
        EXPECT_FALSE(seen->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(seen->directory().absolutePath(), QDir(downloads.path()).absolutePath());
        EXPECT_EQ(seen->nameFilters().value(0), "API key (*.p8)");
        // Closes the chooser as Cancel would, which lets the blocked call return with no file.
        seen->reject();
    });
    EXPECT_EQ(orv::SetupSheetParts::chooseKeyFile(&window, "Choose a key"), std::nullopt);
    EXPECT_TRUE(seen) << "the chooser opened";
}

}  // namespace
}  // namespace orvtest
