/*
 * Runs the listing page's controller without a main window, first with a toast center as its only
 * service and then with a data store in a temporary folder. The tests fill in the services, build
 * the controller, select an app with setCurrentApp and let waitUntil run until the page has
 * reacted. The outcome is then read from the placeholder, the toasts, the model or the widgets of
 * the view.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "app/Models/Common/ToastCenter.h"
#include "app/Models/Listing/ListingModel.h"
#include "app/ViewControllers/Listing/ListingViewController.h"
#include "app/Views/Listing/ListingView.h"
#include "support/DataStoreTestSupport.h"
#include "support/TestSupport.h"

using namespace orv;
using namespace orvtest;

// Without an agent every read fails: one toast per app, replaced by the next failure, whose
// "Try Again" reads again.
TEST(ListingViewController, ReadFailuresBecomeOneToastPerApp) {
    ToastCenter toasts;
    MainWindowServices services;
    services.toasts = &toasts;
    ListingViewController tab(services);
    EXPECT_FALSE(tab.placeholder()->isHidden());
    EXPECT_EQ(tab.placeholder()->text(), "Select an app in the sidebar");

    TrackedApp app;
    app.id = "123";
    app.name = "Tally";
    tab.setCurrentApp(app);
    EXPECT_TRUE(tab.placeholder()->isHidden());
    EXPECT_FALSE(tab.view()->isHidden());
    ASSERT_TRUE(waitUntil([&] { return toasts.toasts().size() == 1; }));
    // The copy keeps the id and the action at hand after runAction has changed the list.
    const Toast toast = toasts.toasts().first();
    EXPECT_EQ(toast.id, "listing-123");
    EXPECT_EQ(toast.title, "Couldn’t read the listing");
    ASSERT_TRUE(toast.action);
    EXPECT_EQ(toast.action->title, "Try Again");
    EXPECT_TRUE(tab.model().failure());

    toasts.runAction(toast.id);
    // The count may be 1 before the retry has ended, so the wait also asks that the model has
    // stopped refreshing.
    ASSERT_TRUE(waitUntil([&] { return toasts.toasts().size() == 1 && !tab.model().isRefreshing(); }));
    EXPECT_EQ(toasts.toasts().first().id, "listing-123");

    tab.setCurrentApp(std::nullopt);
    EXPECT_FALSE(tab.placeholder()->isHidden());
}

// An account whose key may not read the listing: the page's box opens the settings at that account.
TEST(ListingViewController, TheNeedsKeyBoxOpensTheAccountsSettings) {
    TempDir data;
    NotificationCenter center;
    DataStore store(DataStore::Program::application, data.path(), center);
    Account account = makeAccount("Acme");
    // Access to analytics reports alone doesn't cover the listing, which is what brings up the
    // box.
    account.keyAccess = QList<ASCKeyAccess>{ASCKeyAccess::analyticsReports};
    store.addAccount(account);
    const TrackedApp app = makeApp("123", account.id);
    store.addApp(app);
    QList<QUuid> opened;
    MainWindowServices services;
    services.store = &store;
    services.openAccountSettings = [&](const QUuid& id) { opened.append(id); };
    ListingViewController tab(services);
    tab.setCurrentApp(app);
    QPushButton* open = nullptr;
    // The page may not exist yet, so each try looks everything up again and allows for null.
    ASSERT_TRUE(waitUntil([&] {
        QWidget* box =
            tab.view()->page() ? tab.view()->page()->findChild<QWidget*>("listing.needsKey") : nullptr;
        open = box ? box->findChild<QPushButton*>() : nullptr;
        return open != nullptr;
    }));
    EXPECT_EQ(open->text(), "Open Settings › Accounts");
    open->click();
    EXPECT_EQ(opened, QList<QUuid>{account.id});
}
