// Upload runs of the screenshot upload model through the real sync against the App Store Connect
// stand-in: a row that breaks off part-way, a stop before anything is deleted, and quitting while a
// part is on its way. Also the application's wiring of the sync to the app's account.
#include <gtest/gtest.h>

#include <future>

#include "ScreenshotStandIn.h"
#include "Services/ASC/ListingService.h"
#include "Services/Storage/NotificationCenter.h"
#include "app/Models/Screenshots/ScreenshotUploadModel.h"
#include "app/Models/Screenshots/ScreenshotUploads.h"
#include "app/Services/Accounts/AccountKeyRecheck.h"
#include "app/Services/Agent/AgentClient.h"
#include "app/Services/Common/Analytics.h"
#include "app/Services/Listing/ListingSheetServices.h"
#include "platform/KeychainMemoryBackend.h"
#include "support/DataStoreTestSupport.h"

using namespace orv;
using orvtest::FakeASCServer;
using orvtest::Remote;
using orvtest::reorderedIDs;
using orvtest::setsAnswer;
using orvtest::waitUntil;
using Model = ScreenshotUploadModel;

// Runs the upload model with a canned file scan and a canned read of the current screenshots, but
// with the real sync underneath. ready() brings a model to the reviewing phase, a test then calls
// upload() and waits for the model to come back to reviewing. What happened is read from the row
// states and totals on one side and from the server's recorded requests on the other.
class ScreenshotUploadRunTest : public orvtest::ScreenshotStandIn {
protected:
    void SetUp() override {
        // The base goes first, since file() and the sync come from it.
        ScreenshotStandIn::SetUp();
        for (int i = 1; i <= 5; ++i) five << file(QString("0%1.png").arg(i));
    }

    // A model of the version with one localization (en-US, "L1"), reviewing `files`.
    std::shared_ptr<Model> ready(const QList<ScreenshotFile>& files) {
        Model::Environment environment;
        environment.readCurrent = [](const TrackedApp&, const QString&) {
            return std::function<VersionScreenshots(const qsw::CancelToken&)>([](const qsw::CancelToken&) {
                return VersionScreenshots{{{"en-US", "L1"}}, {}};
            });
        };
        // Ignores the paths it is given. `files` is captured by value because the model keeps this
        // function after ready() has returned and its parameter is gone.
        environment.scan = [files](const QStringList&, const QString&) {
            return Model::ScanResult{files, {}};
        };
        // Wraps the fixture's own sync and captures the fixture by pointer, so a model must not
        // run past the end of its test.
        environment.makeSync = [this](const TrackedApp&) -> Model::RowSync {
            return [this](const ScreenshotUploadPlan::Row& row, const QString& localizationID,
                          const std::function<bool()>& isStopping,
                          const std::function<void(const ScreenshotSyncStage&)>& onStage,
                          const qsw::CancelToken& cancel) {
                // The report is passed on before the wait, so the model already shows "preparing"
                // while the sync is held. A default-made future is not valid, so only a test that
                // sets afterPreparing is held here.
                const auto stage = [&](const ScreenshotSyncStage& s) {
                    onStage(s);
                    if (s.kind == ScreenshotSyncStage::Kind::preparing && afterPreparing.valid())
                        afterPreparing.wait();
                };
                return sync->sync(row, localizationID, isStopping, stage, cancel);
            };
        };
        TrackedApp app;
        app.id = "111";
        app.accountID = account.id;
        auto model = std::make_shared<Model>(app, Model::Version{"IOS", "v1", QString("2.1"), "en-US", {}},
                                             Model::newWorkDirectory(), environment);
        model->readCurrentScreenshots();
        model->load({dir.path()});
        // The scan and the read of the current screenshots finish independently, so both are
        // awaited. This is an EXPECT because gtest's ASSERT macros cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(waitUntil([&] {
            return model->phase() == Model::Phase::reviewing &&
                   model->currentRead().kind == Model::CurrentRead::Kind::read;
        }));
        return model;
    }

    orvtest::TempDir cache;
    // Points the cache folder at a temporary directory for the length of a test. It must stay
    // declared after `cache`, whose path it reads while the members are being initialized.
    orvtest::ScopedEnv cacheHome{"XDG_CACHE_HOME", cache.path().toUtf8()};
    QList<ScreenshotFile> five;
    // Holds the sync right after its preparing report until the test releases it; left unset,
    // nothing waits.
    std::shared_future<void> afterPreparing;
};

TEST_F(ScreenshotUploadRunTest, ARowBrokenAfterTwoImagesKeepsThemAndSaysWhy) {
    remoteSets({setsAnswer("set", {})});
    reserve("t1", {{0, 20}});
    reserve("t2", {{0, 20}});
    // Queued behind the two reservations, so the third of the five files is refused.
    server.on("POST", "/v1/appScreenshots", FakeASCServer::error(403, "FORBIDDEN_ERROR", "Forbidden", "No"));
    const auto model = ready(five);
    ASSERT_TRUE(model->canUpload());
    model->upload();
    ASSERT_TRUE(waitUntil([&] { return model->phase() == Model::Phase::reviewing; }));

    // Row states are keyed by locale and display type with a bar between them.
    const auto state = model->rowStates().value("en-US|APP_IPHONE_67");
    ASSERT_TRUE(state.outcome);
    EXPECT_EQ(state.outcome->sent, 2);
    EXPECT_EQ(model->sentTotal(), 2);
    // Once the row has broken off, the total to send drops from five to the two that were sent.
    EXPECT_EQ(model->toSendTotal(), 2);
    EXPECT_TRUE(model->didChange());
    EXPECT_FALSE(model->isFinished());
    EXPECT_EQ(model->summary(), QStringList{"English (United States): HTTP status 403"});
    EXPECT_EQ(reorderedIDs(
                  server.requests("PATCH", "/v1/appScreenshotSets/set/relationships/appScreenshots").back()),
              (QStringList{"t1", "t2"}));
}

// The sync is held between its preparing report and its first look at the stop flag, so the stop
// is certain to arrive before the delete.
TEST_F(ScreenshotUploadRunTest, AStopBeforeAnyDeleteLeavesTheSetAlone) {
    remoteSets({setsAnswer("set", {{"old", "0000"}})});
    server.on("DELETE", "/v1/appScreenshots/old", FakeASCServer::empty(204));
    std::promise<void> stopped;
    // Has to be set before upload(), because the sync looks at it as soon as it reports preparing.
    afterPreparing = stopped.get_future().share();
    const auto model = ready(five);
    model->upload();
    const QString row = "en-US|APP_IPHONE_67";
    // Seeing this state means the report was made and the sync is held at the gate, or about to
    // be.
    ASSERT_TRUE(waitUntil([&] { return model->rowStates().value(row) == Model::RowState::preparing(); }));
    // The stop comes first and the release second; the other way round, the sync could get to the
    // delete before the stop was set.
    model->stop();
    stopped.set_value();
    ASSERT_TRUE(waitUntil([&] { return model->phase() == Model::Phase::reviewing; }));

    EXPECT_TRUE(model->rowStates().value(row).outcome->stopped);
    EXPECT_TRUE(server.requests("DELETE", "/v1/appScreenshots/old").empty());
    // The run ended before any reservation too, not merely before the delete.
    EXPECT_TRUE(server.requests("POST", "/v1/appScreenshots").empty());
    EXPECT_FALSE(model->didChange());
    EXPECT_EQ(model->summary(), QStringList{Model::stoppedLine()});
}

TEST_F(ScreenshotUploadRunTest, QuittingCancelsThePartInFlightAndDeletesItsReservation) {
    remoteSets({setsAnswer("set", {})});
    reserve("q1", {{0, 20}});
    std::promise<void> never;
    FakeASCServer::Answer held = FakeASCServer::empty(200);
    // The server receives the PUT but keeps its answer back until the promise is fulfilled, which
    // leaves the part in flight for as long as the test needs.
    held.gate = never.get_future().share();
    server.set("PUT", "/upload/q1/0", held);
    ScreenshotUploads uploads;
    const auto model = ready(five);
    model->upload();
    // stopAll() below is called on `uploads`, so the model has to be registered there first.
    uploads.registerUpload(model);
    ASSERT_TRUE(waitUntil([&] {
        return model->rowStates().value("en-US|APP_IPHONE_67").kind == Model::RowState::Kind::sending;
    }));
    // The part itself is held: an earlier request (the reservation) may still be in flight.
    ASSERT_TRUE(waitUntil([&] { return !server.requests("PUT", "/upload/q1/0").empty(); }));
    EXPECT_TRUE(uploads.isUploading());

    uploads.stopAll(5);
    // Checked straight after stopAll() with no further waiting: the reservation must already be
    // deleted when that call returns, as an application that is quitting has no later chance.
    EXPECT_EQ(server.requests("DELETE", "/v1/appScreenshots/q1").size(), 1u);
    // No commit may follow a cancelled part, since the file never arrived whole.
    EXPECT_TRUE(server.requests("PATCH", "/v1/appScreenshots/q1").empty());
    // Lets the server finish the request it was holding.
    never.set_value();
    // The run ends from the event loop once the application goes on.
    ASSERT_TRUE(waitUntil([&] { return model->phase() == Model::Phase::reviewing; }));
    EXPECT_TRUE(model->rowStates().value("en-US|APP_IPHONE_67").outcome->failure);
}

class ScreenshotUploadWiringTest : public orvtest::DataStoreFixture {};

// Builds the real listing services over a test store and an in-memory keychain, then asks for a
// sync for apps that must be refused and for one that must be accepted.
TEST_F(ScreenshotUploadWiringTest, TheSyncIsBuiltOnlyForAnAppWithItsAccount) {
    DataStore& store = app();
    const KeychainStore keys = KeychainStore::apiKeys(std::make_shared<KeychainMemoryBackend>());
    AccountKeyRecheck recheck(store, {AccountKeyRecheck::clientMaker(keys), {}, {}});
    AgentClient agent(store, center, {});
    Analytics analytics(store, center, {});
    const ListingSheetServices services(store, keys, recheck, agent, analytics);
    const Account account = orvtest::makeAccount("A");
    ASSERT_TRUE(store.addAccount(account));

    // The demo app carries a valid account, so only its demo flag can be the reason for the
    // refusal.
    TrackedApp demo = orvtest::makeApp("999", account.id);
    demo.isDemo = true;
    // The second app names a random account ID that was never added to the store.
    const std::vector<std::pair<TrackedApp, ListingService::ListingError::Kind>> refused = {
        {demo, ListingService::ListingError::Kind::demoApp},
        {orvtest::makeApp("111", QUuid::createUuid()), ListingService::ListingError::Kind::noAccount},
    };
    for (const auto& [app, kind] : refused) {
        SCOPED_TRACE(app.id.toStdString());
        // Both ways to a sync are tried, directly and through the upload environment, and must
        // refuse alike. `app = app` makes a plain copy, as a structured binding cannot be captured
        // portably by a bare [&].
        for (const auto& make : std::vector<std::function<void()>>{
                 [&, app = app] { services.makeScreenshotSync(app); },
                 [&, app = app] { services.screenshotUploadEnvironment(app).makeSync(app); }}) {
            try {
                make();
                ADD_FAILURE() << "built";
            } catch (const ListingService::ListingError& error) {
                EXPECT_EQ(error.kind(), kind);
            }
        }
    }
    const TrackedApp tracked = orvtest::makeApp("222", account.id);
    EXPECT_TRUE(services.makeScreenshotSync(tracked));
    // The interface must carry the account that the app names.
    EXPECT_EQ(services.makeScreenshotUploadInterface(tracked)->account().id, account.id);
    EXPECT_EQ(services.screenshotUploadEnvironment(tracked).concurrentRows, 3);
}
