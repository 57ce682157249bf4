/*
 * Checks the listing page's controller with toasts as its only service: without an app the
 * placeholder shows, setting an app starts a read that fails, and the failure becomes a toast
 * whose action reads again.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "app/Models/ListingModel.h"
#include "app/Models/ToastCenter.h"
#include "app/ViewControllers/ListingViewController.h"
#include "app/Views/ListingView.h"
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
    // The id is "listing-" and the app's id, so a second failure for app 123 takes the same place
    // and the count stays 1.
    const Toast toast = toasts.toasts().first();
    EXPECT_EQ(toast.id, "listing-123");
    EXPECT_EQ(toast.title, "Couldn’t read the listing");
    ASSERT_TRUE(toast.action);
    EXPECT_EQ(toast.action->title, "Try Again");
    EXPECT_TRUE(tab.model().failure());

    toasts.runAction(toast.id);
    ASSERT_TRUE(waitUntil([&] { return toasts.toasts().size() == 1 && !tab.model().isRefreshing(); }));
    EXPECT_EQ(toasts.toasts().first().id, "listing-123");

    // Clearing the app brings the placeholder back, even after a failure.
    tab.setCurrentApp(std::nullopt);
    EXPECT_FALSE(tab.placeholder()->isHidden());
}
