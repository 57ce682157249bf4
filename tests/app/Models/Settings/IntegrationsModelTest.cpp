// The Integrations model without widgets, on a real data folder and an in-memory keyring, with a
// loopback stand-in for Google's token endpoint and Admin API and a sign-in that answers at once: what is
// saved where, what the status line says, which results count, and how apps are matched and fetched.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QThreadPool>

#include "Services/Storage/DataStore.h"
#include "app/Models/Settings/IntegrationsModel.h"
#include "support/IntegrationsWorld.h"

using namespace orv;

namespace orv {
// Drives an IntegrationsModel from outside: a test seeds the store and keyring, calls the model as
// a settings tab would, then reads back its status, its signals, config.json and the keyring. The
// fixture replaces two operations, sign-in and fetch, with lambdas that put their answer in the
// event loop, so a started operation leaves the model busy until the test lets the loop run. The
// lambdas read the fixture's fields when they are called, which lets one test change the answers
// between steps without building a new model. The printer gives GoogleTest readable text for a
// Status when a comparison fails.
void PrintTo(const IntegrationRules::Status& status, std::ostream* out) {
    *out << (status.isError ? "error: " : "information: ") << status.text.toStdString();
}
}  // namespace orv

namespace {

// The lambdas given to the model capture this fixture, so a model must not outlive it. The tests
// keep theirs in a local variable, which is gone before the fixture is torn down.
class IntegrationsModelTest : public orvtest::IntegrationsWorld {
protected:
    // Call this after seeding the store when the test needs a selection from the start:
    // construction selects the first integration and may already send its listing request. On an
    // empty store the selected row is -1.
    std::unique_ptr<IntegrationsModel> makeModel(QList<IntegrationProviderDescriptor> offered = {
                                                     IntegrationProviderDescriptor::googleAnalytics()}) {
        IntegrationsModel::Operations ops;
        ops.fetchIntegrationNow = [this](const QUuid& id, QObject* context,
                                         IntegrationsModel::FetchDone done) {
            fetchedIDs << id;
            // Copied at the call, so the queued answer carries the values in force then, even if
            // the test changes the fields before the loop runs.
            const std::optional<IntegrationFetchOutcome> outcome = fetchOutcome;
            const QString error = fetchError;
            // Queued so that done runs after fetchNow() has returned; a direct call could finish
            // the fetch before a test sees isBusy() true. Qt drops the queued call if context is
            // destroyed first.
            QMetaObject::invokeMethod(
                context, [done, outcome, error] { done(outcome, error); }, Qt::QueuedConnection);
        };
        // The browser's part: the token arrives (or the failure) once the event loop runs; a cancel
        // before that ends it with the cancellation's text.
        ops.signIn = [this](const QString& clientID, QObject* context,
                            IntegrationsModel::SignInDone done) -> std::function<void()> {
            signIns << clientID;
            // The queued answer and the returned cancel function hold copies of finish that share
            // this flag. Whichever runs first sets it, and the other then returns early, so done
            // runs at most once per sign-in.
            auto ended = std::make_shared<bool>(false);
            auto finish = [ended, done](const std::optional<QString>& token, const QString& error) {
                // exchange() returns the old value: false for the first caller, which goes on, and
                // true for a later one.
                if (std::exchange(*ended, true)) return;
                done(token, error);
            };
            // With signInAnswers false nothing is queued, and the sign-in stays open until it is
            // cancelled.
            if (signInAnswers)
                QMetaObject::invokeMethod(
                    context,
                    [finish, token = signInToken] { finish(token, "The integration isn’t authorized: no."); },
                    Qt::QueuedConnection);
            // Calling this function runs done on the caller's own stack and not through the loop,
            // so the model can receive the failure in the middle of its cancel call.
            return [finish] {
                finish(std::nullopt, "The integration isn’t authorized: Sign-in was cancelled.");
            };
        };
        return std::make_unique<IntegrationsModel>(app(), keychain, offered, ops);
    }
    static IntegrationRules::Status information(const QString& text) { return {text, false}; }
    static IntegrationRules::Status error(const QString& text) { return {text, true}; }

    bool signInAnswers = true;
    std::optional<QString> signInToken = QString("1//r");
    QStringList signIns;
    QList<QUuid> fetchedIDs;
    std::optional<IntegrationFetchOutcome> fetchOutcome = IntegrationFetchOutcome(1);
    QString fetchError;
};

// Two adds of the same provider give two entries with equal names, so rows and ids, not names,
// tell them apart.
TEST_F(IntegrationsModelTest, AddingSelectsTheNewOneAndRemovingKeepsTheRow) {
    auto model = makeModel();
    EXPECT_EQ(model->selectedRow(), -1);
    EXPECT_FALSE(model->selectedIntegration());
    model->add(IntegrationProviderDescriptor::googleAnalytics());
    model->add(IntegrationProviderDescriptor::googleAnalytics());
    EXPECT_EQ(model->names(), (QStringList{"Google Analytics", "Google Analytics"}));
    // A second store, opened as the agent, has to read the entries from disk, so a size of 2 shows
    // that both adds were written and not just held in memory.
    EXPECT_EQ(makeStore(DataStore::Program::agent)->integrations().size(), 2) << "saved to config.json";
    EXPECT_EQ(model->selectedRow(), 1);
    EXPECT_EQ(model->connectTitle(), "Connect…");
    EXPECT_EQ(model->status(), information("Not connected."));
    EXPECT_TRUE(http.requests().empty());

    // The last row goes: nothing is selected; the first goes: the next one takes its row.
    model->remove(app().integrations()[1].id);
    // The selection was on row 1 of rows 0 and 1. With row 1 gone it is cleared and does not move
    // up to row 0.
    EXPECT_EQ(model->selectedRow(), -1);
    model->select(0);
    const QUuid second = QUuid::createUuid();
    Integration other = integration("Other");
    other.id = second;
    // Added through the store and not through the model, so the selection stays on row 0. Removing
    // row 0 then moves this entry from row 1 to row 0, where the selection finds it.
    app().addIntegration(other);
    model->remove(app().integrations()[0].id);
    EXPECT_EQ(model->selectedRow(), 0);
    EXPECT_EQ(model->selectedIntegration()->id, second);
    // An integration already gone is no error.
    model->remove(QUuid::createUuid());
    EXPECT_EQ(app().integrations().size(), 1);
}

TEST_F(IntegrationsModelTest, CredentialsAreTrimmedAndSavedOnlyWhenChangedAndConnectNeedsThem) {
    app().addIntegration(integration("GA"));
    auto model = makeModel();
    QSignalSpy missing(model.get(), &IntegrationsModel::credentialMissing);
    // Empties the record of what the setup posted, so the next check sees the effect of
    // commitCredential() alone.
    takePosted();
    model->commitCredential("clientID");
    EXPECT_TRUE(takePosted().isEmpty()) << "unchanged text writes nothing";

    model->setCredential("clientID", "  id-1.apps.example.com \n");
    EXPECT_EQ(app().integrations()[0].settings.value("clientID"), "") << "typing alone saves nothing";
    model->commitCredential("clientID");
    EXPECT_EQ(model->credential("clientID"), "id-1.apps.example.com");
    EXPECT_EQ(app().integrations()[0].settings.value("clientID"), "id-1.apps.example.com");
    EXPECT_EQ(model->connectTitle(), "Reconnect…");
    // A lone space trims to empty, so the commit clears the stored id. The button title follows
    // that id here: no sign-in has run either when it reads Reconnect… or when it reads Connect….
    model->setCredential("clientID", " ");
    model->commitCredential("clientID");
    EXPECT_EQ(app().integrations()[0].settings.value("clientID"), "");
    EXPECT_EQ(model->connectTitle(), "Connect…");
    // A key the provider does not have is not kept.
    model->setCredential("nothing", "x");
    EXPECT_EQ(model->credential("nothing"), "");

    // Connect with the field empty: the required text as an error, nothing saved, nothing started.
    takePosted();
    model->connectSelected();
    EXPECT_EQ(model->status(), error("“OAuth client ID” is required."));
    // The signal names the empty field by its key, clientID, while the status shows the field's
    // label, OAuth client ID.
    EXPECT_EQ(missing.size(), 1);
    EXPECT_EQ(missing.at(0).at(0).toString(), "clientID");
    EXPECT_FALSE(model->isBusy());
    EXPECT_TRUE(takePosted().isEmpty());
    EXPECT_TRUE(signIns.isEmpty());
}

TEST_F(IntegrationsModelTest, ConnectSignsInKeepsOnlyTheRefreshTokenAndMatchesApps) {
    app().addApp(orvtest::makeApp("1", acme.id));
    app().addApp(orvtest::makeApp("2", acme.id));
    app().addIntegration(integration("GA"));
    auto model = makeModel();
    QSignalSpy bindings(model.get(), &IntegrationsModel::bindingsChanged);
    // Typed but not left: connect saves it first.
    model->setCredential("clientID", "id-1.apps.example.com ");
    model->connectSelected();
    // Both flags are already set when connectSelected() returns, because the answer to the sign-in
    // is still waiting in the event loop.
    EXPECT_TRUE(model->isBusy());
    EXPECT_TRUE(model->isSigningIn());
    // Busy covers the sign-in and the listing that follows it: by the time it ends, the status
    // already counts the two properties.
    ASSERT_TRUE(orvtest::waitUntil([&] { return !model->isBusy(); }));
    EXPECT_FALSE(model->isSigningIn());
    ASSERT_EQ(model->status(), information("Connected. 2 properties available."));
    // The field held a trailing space, yet the sign-in received the trimmed id, so the commit ran
    // before the sign-in started.
    EXPECT_EQ(signIns, QStringList{"id-1.apps.example.com"});

    const Integration stored = app().integrations()[0];
    EXPECT_EQ(keychain.string(GoogleAnalyticsProvider::refreshTokenAccount(stored.id)), "1//r");
    // Recording this data folder, as the start-up sweep judges by.
    for (const orv::KeychainItemInfo& item : keychain.items())
        EXPECT_EQ(item.folders, QStringList{app().rootURL()}) << item.account.toStdString();
    // Without this check the loop above would also pass on an empty keyring.
    EXPECT_FALSE(keychain.items().isEmpty());
    // The whole map is compared, so a token left among the settings would fail here.
    EXPECT_EQ(stored.settings, (QMap<QString, QString>{{"clientID", "id-1.apps.example.com"}}));
    EXPECT_FALSE(QString::fromUtf8(read("config.json")).contains("1//r"));

    // One row per app; a resource stores its id, "None" removes the mapping.
    EXPECT_TRUE(model->showsBindings());
    EXPECT_GE(bindings.size(), 1);
    EXPECT_EQ(model->bindingsHeading(), "Match each app to a property");
    EXPECT_EQ(model->apps().size(), 2);
    // The arguments are app row and item. Item 0 is “None” and the resources start at 1, so
    // bind(1, 2) gives the second app, “2”, the second resource, “22”.
    model->bind(1, 2);
    EXPECT_EQ(app().integrations()[0].resourceByAppID, (QMap<QString, QString>{{"2", "22"}}));
    EXPECT_EQ(model->boundItem(1), 2);
    EXPECT_EQ(model->boundItem(0), 0);
    model->bind(1, 0);
    EXPECT_TRUE(app().integrations()[0].resourceByAppID.isEmpty());
    // Row 7 lies past the two apps, so the call changes nothing although item 1 exists.
    model->bind(7, 1);
    EXPECT_TRUE(app().integrations()[0].resourceByAppID.isEmpty());

    // A new tracked app asks for the rows again.
    bindings.clear();
    app().addApp(orvtest::makeApp("3", acme.id));
    // Waits instead of checking at once, so the test holds whether the signal comes directly or
    // through the event loop.
    EXPECT_TRUE(orvtest::waitUntil([&] { return bindings.size() >= 1; }));
}

TEST_F(IntegrationsModelTest, ACancelledSignInOrARefusedKeyringStoresNothing) {
    // The client id is filled in, so connecting gets past the check for required fields and
    // reaches the sign-in.
    app().addIntegration(integration("GA", "id-1.apps"));
    signInAnswers = false;
    auto model = makeModel();
    // Lets anything begun at construction finish first, so a busy state seen later belongs to the
    // sign-in.
    ASSERT_TRUE(orvtest::waitUntil([&] { return !model->isBusy(); }));
    model->connectSelected();
    ASSERT_TRUE(model->isSigningIn());
    model->cancelSignIn();
    ASSERT_TRUE(orvtest::waitUntil([&] { return !model->isBusy(); }));
    EXPECT_EQ(model->status(), error("The integration isn’t authorized: Sign-in was cancelled."));
    EXPECT_FALSE(model->isSigningIn());
    EXPECT_TRUE(keychain.accountNames().isEmpty());

    // The token cannot be kept: the status says so and nothing else holds it.
    signInAnswers = true;
    // The sign-in now succeeds and hands over a token, so the error below can only come from the
    // step that stores it.
    keyring->failWith(-1);
    model->connectSelected();
    ASSERT_TRUE(orvtest::waitUntil([&] { return !model->isBusy(); }));
    EXPECT_TRUE(model->status().isError);
    EXPECT_TRUE(model->status().text.startsWith("Couldn’t save the Google sign-in in your keyring"))
        << model->status().text.toStdString();
    // The keyring has to work again before it is read, or an empty list could just mean that
    // reading failed.
    keyring->failWith(0);
    EXPECT_TRUE(keychain.accountNames().isEmpty());
    EXPECT_FALSE(QString::fromUtf8(read("config.json")).contains("1//r"));
}

TEST_F(IntegrationsModelTest, ASelectionsLateResultsAreDropped) {
    Integration a = integration("A", "id-a.apps");
    // A's token is in the keyring before the model is built, so selecting A asks for its
    // properties without a sign-in.
    keychain.set("1//a", GoogleAnalyticsProvider::refreshTokenAccount(a.id));
    app().addIntegration(a);
    app().addIntegration(integration("B"));
    // Set before the model exists, because construction already sends the request that is to be
    // held.
    holdListing = true;
    auto model = makeModel();  // selects A: its listing hangs at the stand-in
    ASSERT_TRUE(orvtest::waitUntil([&] { return http.holding() == 1 && model->isBusy(); }));
    model->select(1);
    EXPECT_FALSE(model->isBusy());
    EXPECT_EQ(model->status(), information("Not connected."));
    // A's answer arrives while B is selected: it counts for nothing.
    QSignalSpy bindings(model.get(), &IntegrationsModel::bindingsChanged);
    http.release();
    // The worker threads end first, and then the events they posted are run. In the reverse order
    // A's result could still be on its way when the checks run.
    QThreadPool::globalInstance()->waitForDone();
    orvtest::drainEvents();
    EXPECT_EQ(bindings.size(), 0);
    EXPECT_EQ(model->status(), information("Not connected."));
    EXPECT_TRUE(model->resources().isEmpty());
    EXPECT_FALSE(model->showsBindings());

    // A sign-in running for A ends when the selection moves on; its cancellation is not shown on B.
    model->select(0);
    ASSERT_TRUE(orvtest::waitUntil([&] { return !model->isBusy(); }));
    // The late answer was dropped while B was shown, but A still gets its two properties once it
    // is selected again.
    EXPECT_EQ(model->resources().size(), 2);
    signInAnswers = false;
    model->connectSelected();
    ASSERT_TRUE(model->isSigningIn());
    model->select(1);
    EXPECT_FALSE(model->isSigningIn());
    // Runs whatever the cancelled sign-in left in the queue, so text arriving late on B would be
    // caught by the next check.
    orvtest::drainEvents();
    EXPECT_EQ(model->status(), information("Not connected."));
    EXPECT_FALSE(model->isBusy());
}

TEST_F(IntegrationsModelTest, FetchNowNeedsAMatchedAppAndReportsTheAgentsAnswer) {
    app().addApp(orvtest::makeApp("1", acme.id));
    Integration ga = integration("GA");
    app().addIntegration(ga);
    auto model = makeModel();
    model->fetchNow();
    // The error stands as soon as the call returns, and the fetch operation was not reached.
    EXPECT_EQ(model->status(), error("Match at least one app to a property first."));
    EXPECT_TRUE(fetchedIDs.isEmpty());

    ga.resourceByAppID = {{"1", "11"}};
    // The mapping is changed in the store while the model lives. The fetches below succeed because
    // the model does not rely on what it saw at construction.
    app().updateIntegration(ga);
    // An empty outcome means that no answer came and failure holds the reason; otherwise the
    // outcome gives the number of fetched apps and the failures by app name.
    struct Case {
        std::optional<IntegrationFetchOutcome> outcome;
        QString failure;
        IntegrationRules::Status status;
    };
    // With failures for Beta and Alpha the status is “Alpha: y”: the first by name is shown, not
    // the first given. One app and two apps differ in the plural.
    const Case cases[] = {
        {IntegrationFetchOutcome(1), {}, information("Fetched 1 app.")},
        {IntegrationFetchOutcome(2), {}, information("Fetched 2 apps.")},
        {IntegrationFetchOutcome(0, {{"Beta", "x"}, {"Alpha", "y"}}), {}, error("Alpha: y")},
        {std::nullopt, "The agent isn’t running.", error("The agent isn’t running.")},
    };
    for (const Case& c : cases) {
        fetchOutcome = c.outcome;
        fetchError = c.failure;
        model->fetchNow();
        EXPECT_TRUE(model->isBusy());
        ASSERT_TRUE(orvtest::waitUntil([&] { return !model->isBusy(); }));
        EXPECT_EQ(model->status(), c.status);
    }
    // Four cases give four recorded ids; the first fetchNow(), made without a matched app, added
    // none.
    EXPECT_EQ(fetchedIDs, (QList<QUuid>{ga.id, ga.id, ga.id, ga.id}));
}

}  // namespace
