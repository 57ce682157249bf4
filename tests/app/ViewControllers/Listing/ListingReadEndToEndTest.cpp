// A listing read refused with a 403 through the real programs: on a fixture data folder, the Listing
// tab's controller with the application's wiring (its account, a key in a real keyring, its agent
// client, the key re-test) asks the agent from the build to read the app's listing from an App Store
// Connect stand-in that refuses the versions with FORBIDDEN_ERROR once. The tab shows the role text,
// the toast "Couldn’t read the listing" with "Try Again", and the account's key is tested once; Try
// Again reads the listing and the page shows it; a later answer without words says so in a sentence.
//
// The agent admits only the programs of its bundle, so this test runs as the application: a copy of
// the test program named as the application beside a copy of the agent, inside a private D-Bus
// session with a gnome-keyring.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QProcess>
#include <atomic>

#include "Model/Agent/PeerRequirement.h"
#include "Services/Agent/AgentSocketPath.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "Shared/Services/ASC/ASCTestKeys.h"
#include "app/Common/AgentUnderTest.h"
#include "app/Models/Common/ToastCenter.h"
#include "app/Models/Listing/ListingModel.h"
#include "app/Services/Accounts/AccountKeyRecheck.h"
#include "app/Services/Agent/AgentClient.h"
#include "app/ViewControllers/Listing/ListingRoad.h"
#include "app/ViewControllers/Listing/ListingViewController.h"
#include "app/ViewControllers/Shell/MainWindowServices.h"
#include "app/Views/Listing/ListingView.h"
#include "platform/KeychainStore.h"
#include "support/FakeASCServer.h"
#include "support/KeyringSession.h"
#include "support/StandInListing.h"
#include "support/TestSupport.h"
#include "support/fixture/FixtureWriter.h"

namespace orvtest {
namespace {

constexpr const char* sessionFlag = "ORV_LISTING_READ_KEYRING_SESSION";
constexpr const char* bundleFlag = "ORV_LISTING_READ_BUNDLE";

// The app's listing: one version in preparation with an English title and description.
QJsonObject listingOf(const orv::TrackedApp& app) {
    return preparedListing(app, "v2", "2.0", {{"vl-en", "en-US", {{"description", "Edit photos."}}}});
}

// Runs inside the private session, as the application of a bundle the next test makes.
TEST(ListingReadEndToEnd, Inner) {
    if (!KeyringSession::inside(sessionFlag)) GTEST_SKIP() << "runs inside a private session";
    const QString bundle = qEnvironmentVariable(bundleFlag);
    ASSERT_FALSE(bundle.isEmpty());
    TempDir data;
    TempDir config;
    const orv::KeychainStore keys = orv::KeychainStore::apiKeys();
    const orv::TrackedApp app = oneAppWithKey(data.path(), keys);

    // App Store Connect: the listing, whose versions are refused once.
    FakeASCServer asc;
    StandInListing listing(listingOf(app));
    listing.serve(asc);
    const std::string versions = "/v1/apps/" + app.id.toStdString() + "/appStoreVersions";
    listing.fault(asc, "GET", versions, FakeASCServer::error(403, "FORBIDDEN_ERROR"));
    ScopedEnv ascBase("ORVENNA_ASC_BASE_URL", asc.baseURL().toString().toUtf8());
    ScopedEnv dataDir("ORVENNA_DATA_DIR", data.path().toUtf8());

    QProcess agent;
    agent.setProcessEnvironment(agentEnvironment(data.path(), config.path(), {}, asc.baseURL().toString()));
    agent.start(bundle + "/OrvennaAgent");
    ASSERT_TRUE(agent.waitForStarted());
    const auto agentLog = [&] { return QString::fromUtf8(readFile(data.file("agentLog.txt"))); };
    ASSERT_TRUE(waitUntil([&] { return agentLog().contains("Agent: listening"); }, kProcessWait))
        << agentLog().toStdString();

    // The tab as the main window makes it, with the application's agent client and key re-test.
    orv::NotificationCenter center;
    orv::DataStore store(orv::DataStore::Program::application, data.path(), center);
    orv::AgentClient agentClient(store, center, bundleAgentClient());
    agentClient.start();
    std::atomic<int> keyTests = 0;
    const orv::AccountKeyRecheck::MakeInterface makeInterface = orv::AccountKeyRecheck::clientMaker(keys);
    orv::AccountKeyRecheck recheck(store,
                                   orv::AccountKeyRecheck::Environment{[&](const orv::Account& account) {
                                                                           ++keyTests;
                                                                           return makeInterface(account);
                                                                       },
                                                                       {},
                                                                       {}});
    orv::ToastCenter toasts;
    orv::MainWindowServices services;
    services.store = &store;
    services.notifications = &center;
    services.agent = &agentClient;
    services.toasts = &toasts;
    services.keyRecheck = &recheck;
    orv::ListingViewController controller(services);
    controller.resize(1000, 800);
    controller.show();
    controller.setCurrentApp(app);

    // No listing file yet: the tab reads through the agent, which App Store Connect refuses.
    const QString toastID = "listing-" + app.id;
    const auto toast = [&]() -> std::optional<orv::Toast> {
        for (const orv::Toast& shown : toasts.toasts())
            if (shown.id == toastID) return shown;
        return std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return toast().has_value(); }, kProcessWait)) << agentLog().toStdString();
    EXPECT_EQ(toast()->title, "Couldn’t read the listing");
    EXPECT_EQ(toast()->message, orv::ListingModel::listingKeyMessage);
    ASSERT_TRUE(toast()->action);
    EXPECT_EQ(toast()->action->title, "Try Again");
    EXPECT_EQ(controller.model().failure(), orv::ListingModel::listingKeyMessage);
    EXPECT_FALSE(controller.model().snapshot());
    EXPECT_TRUE(
        waitUntil([&] { return controller.view()->page()->findChild<QWidget*>("listing.tryAgain"); }));
    EXPECT_TRUE(waitUntil([&] { return keyTests == 1; }, kProcessWait));
    EXPECT_EQ(asc.requests("GET", versions).size(), 1u);

    // Try Again: the refusal is used up, the listing is read and shown; the key was tested once.
    toasts.runAction(toastID);
    ASSERT_TRUE(waitUntil([&] { return controller.model().snapshot() && !controller.model().isRefreshing(); },
                          kProcessWait))
        << controller.model().failure().value_or(QString()).toStdString() << agentLog().toStdString();
    EXPECT_FALSE(controller.model().failure());
    EXPECT_FALSE(toast());
    ASSERT_TRUE(controller.model().selectedLocalization());
    EXPECT_EQ(controller.model().selectedLocalization()->description, "Edit photos.");
    EXPECT_TRUE(waitUntil(
        [&] { return controller.view()->page()->findChild<QWidget*>("listing.card.Description"); }));
    drainEvents();
    EXPECT_EQ(keyTests, 1);

    // An answer without words reads as every App Store Connect failure does, not as the log's
    // "HTTP status 404".
    listing.fault(asc, "GET", versions, FakeASCServer::empty(404));
    controller.model().refresh();
    ASSERT_TRUE(waitUntil([&] { return toast().has_value(); }, kProcessWait)) << agentLog().toStdString();
    EXPECT_EQ(toast()->message, "App Store Connect answered with an error (HTTP 404).");
    EXPECT_TRUE(controller.model().snapshot()) << "a failed read keeps the listing shown";

    stop(agent);
}

TEST(ListingReadEndToEnd, ARefusedReadShowsTheRoleTextAndATryAgainToast) {
    if (KeyringSession::inside(sessionFlag)) GTEST_SKIP();
    runAsApplication(sessionFlag, bundleFlag, QStringLiteral("ListingReadEndToEnd.Inner"));
}

}  // namespace
}  // namespace orvtest
