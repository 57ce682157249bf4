// Listing saves from sheet to saved file with the real programs: on a fixture data folder, the
// application's listing wiring (its account, a key in a real keyring) reads the listing from
// `orv-asc-standin`, saves the repeated-keywords card's change (and, through the edit sheet's
// review, a new title and description past refused saves) there, and asks the agent from the build,
// over its socket, to read what changed again; the agent rewrites listing/<app>.json from the
// stand-in. The keyring is a gnome-keyring in a private D-Bus session, which each test starts
// around a second run of itself.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include "Services/Storage/DataStore.h"
#include "Services/Storage/ListingStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "app/Models/Listing/ListingEditModel.h"
#include "app/Models/Listing/ListingModel.h"
#include "app/Services/Listing/ListingSheetServices.h"
#include "app/ViewControllers/Listing/ListingRoad.h"
#include "support/InsightBuilders.h"
#include "support/KeyringSession.h"
#include "support/TestSupport.h"

namespace orvtest {
namespace {

constexpr const char* sessionFlag = "ORV_LISTING_KEYRING_SESSION";

// The fixture app's listing at the stand-in: one version in preparation whose English keywords
// repeat "photo"; its title may change only while the app information is in preparation.
QJsonObject standInListing(const orv::TrackedApp& app,
                           const QString& appInfoState = "READY_FOR_DISTRIBUTION") {
    return preparedListing(
        app, "v2", "2.0",
        {{"vl-en", "en-US", {{"keywords", "photo, photos ,Photo editor"}, {"description", "Edit photos."}}}},
        appInfoState);
}

// Runs inside the private session the next test starts; skipped on its own.
TEST(ListingSaveEndToEnd, Inner) {
    if (!KeyringSession::inside(sessionFlag)) GTEST_SKIP() << "runs inside a private session";
    Road road([](const orv::TrackedApp& app) { return standInListing(app); });
    ASSERT_TRUE(road.started) << road.agentLog().toStdString();
    ASSERT_TRUE(road.baseURL.startsWith("http://127.0.0.1:")) << road.baseURL.toStdString();
    const orv::TrackedApp& app = road.app;
    orv::DataStore& store = *road.store;
    QProcess& standIn = road.standIn;
    QProcess& call = road.call;
    const QStringList& asked = road.asked;
    const auto agentLog = [&] { return road.agentLog(); };
    orv::ListingFixModel::Environment environment = road.services->fixEnvironment(app);
    environment.refreshListing = road.refreshThroughAgent();

    std::unique_ptr<orv::ListingFixModel> fix(
        orv::ListingFixModel::forInsight(app, repeatedKeywordsFinding(), true, environment));
    QList<orv::ListingFixModel::Phase> phases;
    QObject::connect(fix.get(), &orv::ListingFixModel::phaseChanged, [&] { phases.append(fix->phase()); });
    fix->load();
    EXPECT_EQ(fix->phase(),
              orv::ListingFixModel::Phase::loading("Reading your listing from App Store Connect…"));
    ASSERT_TRUE(waitUntil([&] { return fix->phase().kind != orv::ListingFixModel::Phase::Kind::loading; },
                          kProcessWait));
    ASSERT_EQ(fix->phase(), orv::ListingFixModel::Phase::ready()) << fix->phase().text.toStdString();
    ASSERT_EQ(fix->changes().size(), 1);
    const orv::ListingFix::Change change = fix->changes().first();
    EXPECT_EQ(change.id(), "keywords|IOS|en-us");
    EXPECT_EQ(change.before, "photo, photos ,Photo editor");
    EXPECT_EQ(change.after, "photo,editor");
    EXPECT_EQ(fix->goLiveNote(),
              "Changes will go into version 2.0, which you’re preparing in App Store Connect.");
    EXPECT_FALSE(orv::ListingStore(store.paths()).snapshot(app.id));

    fix->apply();
    ASSERT_TRUE(waitUntil([&] { return fix->phase().kind != orv::ListingFixModel::Phase::Kind::applying; },
                          kProcessWait));
    EXPECT_EQ(fix->phase().kind, orv::ListingFixModel::Phase::Kind::applied)
        << fix->saveFailures().value(change.id()).toStdString();
    EXPECT_EQ(fix->saved(), QSet<QString>{change.id()});

    // The stand-in took exactly the one change.
    ASSERT_TRUE(waitUntil([&] { return standIn.canReadLine(); }));
    EXPECT_EQ(QString::fromUtf8(standIn.readAll()).trimmed(), R"(PATCH vl-en {"keywords":"photo,editor"})");

    // The agent read the version again and wrote the saved text into the app's listing file.
    EXPECT_EQ(asked, QStringList{"fetchListingVersion"});
    ASSERT_TRUE(waitUntil([&] { return call.state() == QProcess::NotRunning; }, kProcessWait));
    EXPECT_EQ(call.exitCode(), 0) << call.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(call.readAllStandardOutput()).trimmed(), R"({"reply":null})");
    const auto stored = orv::ListingStore(store.paths()).snapshot(app.id);
    ASSERT_TRUE(stored) << agentLog().toStdString();
    EXPECT_EQ(stored->texts.value("v2").localizations.value(0).keywords, "photo,editor");
    EXPECT_TRUE(readFile(road.data.file("listing/" + app.id + ".json")).contains("photo,editor"));
}

TEST(ListingSaveEndToEnd, ACardsFixIsSavedAndTheAgentRewritesTheListingFile) {
    if (KeyringSession::inside(sessionFlag)) GTEST_SKIP();
    KeyringSession::run(sessionFlag, {QStringLiteral("ListingSaveEndToEnd.Inner")}, 180000);
}

// The edit sheet's road: a new title and description reviewed and applied while the stand-in answers
// the title's PATCH with 429 five times (the client's own repeats used up) and the description's with
// a 403. The sheet stays open with both rows as typed and their errors (the 403 as the listing-role
// text, with one key re-test); Apply Changes again saves both, and the agent reads the app
// information and the version again into the listing file.
TEST(ListingSaveEndToEnd, EditInner) {
    if (!KeyringSession::inside(sessionFlag)) GTEST_SKIP() << "runs inside a private session";
    Road road([](const orv::TrackedApp& app) { return standInListing(app, "PREPARE_FOR_SUBMISSION"); },
              {"--fault", "PATCH", "/v1/appInfoLocalizations/ail-en", "429", "5", "--fault", "PATCH",
               "/v1/appStoreVersionLocalizations/vl-en", "403"});
    ASSERT_TRUE(road.started) << road.agentLog().toStdString();
    const orv::TrackedApp& app = road.app;
    using Field = orv::ListingFix::Field;
    using Kind = orv::ListingFixModel::Phase::Kind;

    orv::ListingEditModel::Environment environment =
        road.services->editEnvironment(app, "IOS", std::optional<QString>("v2"));
    environment.review.refreshListing = road.refreshThroughAgent();
    int rechecks = 0;
    const auto recheckKey = environment.review.recheckKey;
    environment.review.recheckKey = [&](const QString& reason) {
        ++rechecks;
        recheckKey(reason);
    };
    orv::ListingEditModel edit(app, "IOS", QString("v2"), "en-US", false, environment);
    QList<bool> closed;
    QObject::connect(&edit, &orv::ListingEditModel::closed, &edit, [&](bool saved) { closed.append(saved); });
    edit.load();
    ASSERT_TRUE(waitUntil([&] { return edit.phase().kind != orv::ListingEditModel::Phase::Kind::loading; },
                          kProcessWait));
    ASSERT_EQ(edit.phase().kind, orv::ListingEditModel::Phase::Kind::ready)
        << edit.phase().message.toStdString();
    EXPECT_EQ(edit.text(Field::name), app.name);
    const QString title = "Fixture Photo Studio";
    const QString description = "Edit photos, fast.";
    edit.setText(title, Field::name);
    edit.setText(description, Field::description);
    ASSERT_TRUE(edit.canReviewChanges());
    edit.reviewChanges();
    orv::ListingFixModel* review = edit.review();
    ASSERT_TRUE(review);
    review->load();
    ASSERT_TRUE(waitUntil([&] { return review->phase().kind != Kind::loading; }, kProcessWait));
    ASSERT_EQ(review->phase(), orv::ListingFixModel::Phase::ready()) << review->phase().text.toStdString();
    ASSERT_EQ(review->changes().size(), 2);
    QMap<Field, QString> ids;
    for (const orv::ListingFix::Change& change : review->changes())
        ids.insert(change.target.field, change.id());
    ASSERT_TRUE(ids.contains(Field::name) && ids.contains(Field::description));

    // Both saves fail: the sheet stays open, every row as typed, each with its error.
    review->apply();
    ASSERT_TRUE(waitUntil([&] { return review->phase().kind != Kind::applying; }, kProcessWait));
    EXPECT_EQ(review->phase(), orv::ListingFixModel::Phase::ready());
    EXPECT_TRUE(review->saved().isEmpty());
    EXPECT_EQ(review->saveFailures().keys().size(), 2);
    EXPECT_FALSE(review->saveFailures().value(ids[Field::name]).isEmpty());
    EXPECT_EQ(review->saveFailures().value(ids[Field::description]), orv::ListingModel::listingKeyMessage);
    EXPECT_EQ(rechecks, 1);
    for (const orv::ListingFix::Change& change : review->changes())
        EXPECT_EQ(change.after, change.target.field == Field::name ? title : description);
    EXPECT_EQ(edit.review(), review);
    EXPECT_TRUE(closed.isEmpty());
    EXPECT_TRUE(road.asked.isEmpty());
    EXPECT_TRUE(road.changes().isEmpty());

    // Apply Changes again: both saved, each with one PATCH.
    review->apply();
    ASSERT_TRUE(waitUntil([&] { return review->phase().kind != Kind::applying; }, kProcessWait));
    EXPECT_EQ(review->phase().kind, Kind::applied)
        << review->saveFailures().values().join(" | ").toStdString();
    EXPECT_EQ(review->saved(), (QSet<QString>{ids[Field::name], ids[Field::description]}));
    EXPECT_TRUE(review->saveFailures().isEmpty());
    QStringList patched = road.changes();
    patched.sort();
    EXPECT_EQ(patched, (QStringList{R"(PATCH ail-en {"name":"Fixture Photo Studio"})",
                                    R"(PATCH vl-en {"description":"Edit photos, fast."})"}));

    // The agent read the app information and the version again into the listing file.
    EXPECT_EQ(road.asked, (QStringList{"refreshListing", "fetchListingVersion"}));
    ASSERT_TRUE(waitUntil([&] { return road.call.state() == QProcess::NotRunning; }, kProcessWait));
    EXPECT_EQ(road.call.exitCode(), 0) << road.call.readAllStandardError().toStdString();
    const auto stored = orv::ListingStore(road.store->paths()).snapshot(app.id);
    ASSERT_TRUE(stored) << road.agentLog().toStdString();
    EXPECT_EQ(stored->appInfo.value(0).name, title);
    EXPECT_EQ(stored->texts.value("v2").localizations.value(0).description, description);

    // Closing the sheet after the save reports it saved.
    review->closed();
    EXPECT_EQ(closed, QList<bool>{true});
}

TEST(ListingSaveEndToEnd, AnEditSurvivesRefusedSavesAndIsSavedOnTheNextApply) {
    if (KeyringSession::inside(sessionFlag)) GTEST_SKIP();
    KeyringSession::run(sessionFlag, {QStringLiteral("ListingSaveEndToEnd.EditInner")}, 240000);
}

}  // namespace
}  // namespace orvtest
