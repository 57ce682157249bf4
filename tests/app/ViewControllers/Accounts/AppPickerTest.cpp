// The app picker over a data folder and the App Store Connect stand-in: the listed apps with the
// tracked ones checked, Save adding and removing apps and telling the agent, Select All, a failed
// load with its error card, and the question about apps whose reports are off.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTest>

#include "app/Models/Accounts/AccountSetupTestSupport.h"
#include "app/Services/Insights/ErrorInsightsStore.h"
#include "app/ViewControllers/Accounts/AppPickerViewController.h"
#include "app/Views/Common/ColorRoles.h"
#include "platform/KeychainMemoryBackend.h"
#include "support/DataStoreTestSupport.h"

using orv::AppPickerViewController;

namespace orvtest {
namespace {

// The store starts with 111 and 222 tracked, while the list handed to the picker holds 111, 333
// and 444. That covers the three cases Save has to tell apart: tracked and listed, tracked but no
// longer listed, and listed but not tracked.
class AppPicker : public DataStoreFixture {
protected:
    AppPicker() {
        // The account is filled in here, not in its initialiser, because it needs the keychain
        // store that is declared after it.
        account = keyedAccount(keys);
        app().addAccount(account);
        app().addApp(makeApp("111", account.id));
        app().addApp(makeApp("222", account.id));
        cards =
            std::make_unique<orv::ErrorInsightsStore>(app(), center, orv::ErrorInsightsStore::Environment{});
        context = std::make_unique<orv::AccountSetupContext>(app(), keys);
        // A plain pointer: the fixture owns the cards and declares them before the context, so
        // they are destroyed after it.
        context->errorCards = cards.get();
        // Each call adds one entry, so a test can tell one message with two apps from two messages
        // with one each.
        context->appsAdded = [this](const QStringList& ids) { told << ids; };
        listed = {{"111", "One", QString("com.example.one")},
                  {"333", "Three", std::nullopt},
                  {"444", "Four", std::nullopt}};
    }
    std::unique_ptr<AppPickerViewController> make(std::optional<QList<orv::ASCApp>> apps) {
        auto picker = std::make_unique<AppPickerViewController>(*context, account, apps);
        QObject::connect(picker.get(), &AppPickerViewController::saved, [this] { ++saved; });
        // Takes the place of the activation step and records the IDs, so no second sheet opens
        // during a test.
        picker->activateReports = [this](const orv::Account&, const QStringList& ids, QWidget*) {
            activated << ids;
        };
        return picker;
    }
    // Reads the store and not the picker, so it shows what was saved rather than what is checked.
    QStringList tracked() {
        QStringList ids;
        for (const orv::TrackedApp& a : app().apps(account.id)) ids << a.id;
        return ids;
    }

    ScriptedASC asc;
    orv::Account account;
    orv::KeychainStore keys = orv::KeychainStore::apiKeys(std::make_shared<orv::KeychainMemoryBackend>());
    std::unique_ptr<orv::ErrorInsightsStore> cards;
    std::unique_ptr<orv::AccountSetupContext> context;
    QList<orv::ASCApp> listed;
    QList<QStringList> told;
    QList<QStringList> activated;
    int saved = 0;
};

TEST_F(AppPicker, SaveTracksTheCheckedAppsAndTellsTheAgent) {
    auto picker = make(listed);
    EXPECT_EQ(picker->width(), 600);
    // What the sheet is for, above the list.
    EXPECT_EQ(picker->findChild<QLabel*>("appPicker.heading")->text(), "Choose Apps to Track");
    EXPECT_TRUE(
        picker->findChild<QLabel*>("appPicker.explanation")->text().contains("“" + account.name + "”"));
    // Three rows for the listed apps. 222 is among the checked IDs but has no row, so the two
    // counts need not agree.
    EXPECT_EQ(picker->tableView()->rowCount(), 3);
    EXPECT_TRUE(picker->statusLabel()->text().isEmpty());
    EXPECT_TRUE(picker->saveButton()->isEnabled());
    EXPECT_TRUE(picker->saveButton()->isDefault());
    // Tracked apps start checked, 222 too although App Store Connect no longer lists it.
    EXPECT_EQ(picker->checkedIDs(), (QSet<QString>{"111", "222"}));
    // Column 0 carries the check box and column 2 the bundle identifier.
    EXPECT_EQ(picker->tableView()->item(0, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(picker->tableView()->item(0, 2)->text(), "com.example.one");
    // The cell with the box shows no text that says what it does, so a screen reader is given the
    // action and the app together.
    EXPECT_EQ(picker->tableView()->item(1, 0)->data(Qt::AccessibleTextRole).toString(), "Track Three");

    // Space on the current row checks it, as a click on its box does.
    picker->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.get()));
    picker->tableView()->setFocus();
    // Row 1 is 333, the first app in the list that is not tracked.
    picker->tableView()->setCurrentCell(1, 0);
    QTest::keyClick(picker->tableView(), Qt::Key_Space);
    EXPECT_TRUE(picker->checkedIDs().contains("333"));
    // The checked set is now 222 and 333: it began as 111 and 222, Space added 333, and this takes
    // 111 out. Saving it means one app to remove and one to add.
    picker->setChecked("111", false);
    // Unchecking a tracked app asks first; Cancel keeps everything and the sheet.
    picker->save();
    // The question is there as soon as save() returns, so no wait is needed.
    ASSERT_TRUE(picker->stopTrackingAlert());
    EXPECT_EQ(picker->stopTrackingAlert()->text(), "Stop tracking 1 app?");
    EXPECT_EQ(picker->stopTrackingAlert()->informativeText(),
              "Their downloaded data is deleted from this computer.");
    picker->stopTrackingAlert()->reject();
    // Lets the answer be handled before the store is read. Otherwise the unchanged list could just
    // mean that nothing had happened yet.
    orvtest::drainEvents();
    EXPECT_EQ(tracked(), (QStringList{"111", "222"}));
    EXPECT_EQ(saved, 0);
    picker->save();
    ASSERT_TRUE(picker->stopTrackingAlert());
    for (QAbstractButton* button : picker->stopTrackingAlert()->buttons())
        if (button->text() == "Stop Tracking") button->click();
    orvtest::drainEvents();
    // 222 is kept although App Store Connect does not list it, because it was not unchecked.
    EXPECT_EQ(tracked(), (QStringList{"222", "333"}));
    // The name comes from the list the picker was given, and a new app starts out with USD.
    EXPECT_EQ(app().app("333")->name, "Three");
    EXPECT_EQ(app().app("333")->currency, "USD");
    // Only the newly added app is passed on: neither 222, which was tracked before, nor 111, which
    // was removed.
    EXPECT_EQ(told, QList<QStringList>{{"333"}});
    EXPECT_EQ(saved, 1);
}

TEST_F(AppPicker, AnAppTrackedUnderAnotherAccountIsNeitherAddedNorReported) {
    const orv::Account other = keyedAccount(keys, "Other");
    app().addAccount(other);
    // 444 is tracked by the other account before the picker opens, and it is also in the list this
    // account gets.
    app().addApp(makeApp("444", other.id));
    auto picker = make(listed);
    picker->setChecked("333", true);
    picker->setChecked("444", true);
    picker->save();
    drainEvents();
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(tracked(), (QStringList{"111", "222", "333"}));
    // Checking the app here does not move it: it stays with the account that had it first, and the
    // save goes through for the rest.
    EXPECT_EQ(app().app("444")->accountID, other.id);
    EXPECT_EQ(told, QList<QStringList>{{"333"}});
}

TEST_F(AppPicker, SelectAllAndAnAccountWithoutApps) {
    auto picker = make(listed);
    EXPECT_TRUE(picker->selectAllButton()->isEnabled());
    picker->selectAllButton()->click();
    // With every listed app checked there is nothing left to select, so the button goes off.
    // Unchecking one app brings it back.
    EXPECT_FALSE(picker->selectAllButton()->isEnabled());
    picker->setChecked("444", false);
    EXPECT_TRUE(picker->selectAllButton()->isEnabled());

    auto empty = make(QList<orv::ASCApp>{});
    // An empty list has nothing to select, yet Save stays on, so an account without apps can still
    // be finished.
    EXPECT_FALSE(empty->selectAllButton()->isEnabled());
    EXPECT_TRUE(empty->saveButton()->isEnabled());
    // 111 has no row in this picker and is tracked already, so this gives Save nothing new to add.
    empty->setChecked("111", true);
    empty->save();
    EXPECT_TRUE(told.isEmpty());
    EXPECT_EQ(tracked(), (QStringList{"111", "222"}));  // unlisted tracked apps stay
    EXPECT_EQ(saved, 1);
}

// The bundle identifiers are drawn in the secondary colour of the sheet's window: onboarding's light
// one while the application is dark (the sheet made dark, then presented over the light window), and
// the new appearance after a live switch under a window that follows the application's.
TEST_F(AppPicker, TheBundleIDsTakeTheColoursOfTheSheetsWindow) {
    using orv::Appearance;
    using orv::ColorRole;
    using orv::ColorRoles;
    const QPalette before = QApplication::palette();
    // The palette belongs to the whole process. The guard puts it back even when an ASSERT leaves
    // the test early, so later tests do not run in dark colours.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
    // Reads the colour stored in the table item. It is set per cell, so it does not follow a
    // palette change unless the picker renews it.
    const auto bundleColor = [](AppPickerViewController* picker) {
        return picker->tableView()->item(0, 2)->foreground().color();
    };
    QApplication::setPalette(ColorRoles::palette(Appearance::dark));
    QWidget onboarding;
    // The window gets a light palette of its own, so it differs from the dark application and
    // shows which of the two the sheet follows.
    onboarding.setPalette(ColorRoles::palette(Appearance::light));
    onboarding.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&onboarding));
    // A guarded pointer, which turns null when the sheet is deleted and is then used again for the
    // second sheet.
    QPointer<AppPickerViewController> picker =
        AppPickerViewController::present(*context, account, listed, &onboarding);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker));
    ASSERT_EQ(picker->tableView()->item(0, 2)->text(), "com.example.one");
    EXPECT_EQ(ColorRoles::appearanceOf(picker->tableView()), Appearance::light);
    EXPECT_EQ(bundleColor(picker), ColorRoles::color(ColorRole::secondaryLabel, Appearance::light));
    delete picker;

    QApplication::setPalette(ColorRoles::palette(Appearance::light));
    // This window sets no palette and so takes the application's, including the switch to dark
    // below.
    QWidget settings;
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    picker = AppPickerViewController::present(*context, account, listed, &settings);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker));
    EXPECT_EQ(bundleColor(picker), ColorRoles::color(ColorRole::secondaryLabel, Appearance::light));
    QApplication::setPalette(ColorRoles::palette(Appearance::dark));
    // The new palette reaches the sheet through events, so they have to be handled before the
    // colour is read.
    drainEvents();
    EXPECT_EQ(bundleColor(picker), ColorRoles::color(ColorRole::secondaryLabel, Appearance::dark));
    delete picker;
}

TEST_F(AppPicker, TheAppsAreLoadedAndAFailureRaisesTheAccountCard) {
    asc.apps({{"111", "One"}, {"555", "Five"}});
    auto picker = make(std::nullopt);
    EXPECT_EQ(picker->statusLabel()->text(), "Loading apps…");
    // There is no list to save from until the load ends.
    EXPECT_FALSE(picker->saveButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !picker->isLoading(); }, 20000));
    // Two rows for the two apps the server sent. 222 is still tracked but gets no row.
    EXPECT_EQ(picker->tableView()->rowCount(), 2);
    EXPECT_TRUE(picker->saveButton()->isEnabled());

    asc.server.set("GET", "/v1/apps",
                   FakeASCServer::error(401, "NOT_AUTHORIZED", "Unauthorized", "Bad key."));
    // Uses a new picker, since the first one has finished its load. The refusal is scripted before
    // this line because the load starts with the picker.
    auto failing = make(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !failing->isLoading(); }, 20000));
    EXPECT_TRUE(failing->statusLabel()->text().startsWith("Couldn’t load apps: "))
        << failing->statusLabel()->text().toStdString();
    // After a failed load both buttons stay off: without a list there is nothing to choose, and
    // saving must not change what is tracked.
    EXPECT_FALSE(failing->saveButton()->isEnabled());
    EXPECT_FALSE(failing->selectAllButton()->isEnabled());
    // The failure belongs to the account but is shown on an app it tracks, which is why it is
    // looked up under 111.
    ASSERT_EQ(cards->insights("111").size(), 1);
    EXPECT_EQ(cards->insights("111").first().title, "Account apps couldn’t be loaded");
    // A later load that works clears it.
    asc.apps({{"111", "One"}});
    auto again = make(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !again->isLoading(); }, 20000));
    EXPECT_TRUE(cards->insights("111").isEmpty());
}

TEST_F(AppPicker, AppsWhoseReportsAreOffAreOfferedForActivation) {
    // The key can read analytics reports and nothing more is recorded for it. This is set before
    // make(), which hands the account to the picker.
    account.keyAccess = QList<orv::ASCKeyAccess>{orv::ASCKeyAccess::analyticsReports};
    // 333 has no report request and 444 has an ongoing one. Both are about to be added, but only
    // Three is named in the question.
    asc.requests("333", {});
    asc.requests("444", {{"o4", "ONGOING", false}});
    // Cancel goes first because it must leave the store as it was, and the second round then
    // starts from the same two apps.
    for (const char* answer : {"Cancel", "Add and Activate…"}) {
        SCOPED_TRACE(answer);
        auto picker = make(listed);
        picker->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.get()));
        picker->setChecked("333", true);
        picker->setChecked("444", true);
        picker->save();
        // Save goes off while the picker asks the server about the reports, so a second press
        // cannot start another save.
        EXPECT_FALSE(picker->saveButton()->isEnabled());
        ASSERT_TRUE(waitUntil([&] { return picker->activationAlert() != nullptr; }, 20000));
        QMessageBox* alert = picker->activationAlert();
        EXPECT_EQ(alert->text(), "Reports aren’t active for Three");
        EXPECT_EQ(alert->informativeText(),
                  "Apple isn’t making analytics reports for Three yet, and only a key with "
                  "the Admin role can ask it to. You can activate them now or later.");
        for (QAbstractButton* button : alert->buttons())
            if (button->text() == answer) button->click();
        if (QString(answer) == "Cancel") {
            // Cancel returns to the picker with Save usable again and nothing added, not even 444,
            // whose reports are on.
            EXPECT_TRUE(picker->saveButton()->isEnabled());
            EXPECT_EQ(tracked(), (QStringList{"111", "222"}));
        }
    }
    drainEvents();
    EXPECT_EQ(tracked(), (QStringList{"111", "222", "333", "444"}));
    // One message carrying both apps, so the round that was cancelled passed nothing on.
    EXPECT_EQ(told, (QList<QStringList>{{"333", "444"}}));
}

}  // namespace
}  // namespace orvtest
