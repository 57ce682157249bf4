// The Integrations pane on a real data folder, with Google Analytics offered, a loopback stand-in for
// Google's token endpoint and Admin API, and a fake browser that follows the consent address to the
// sign-in's loopback port: that the pane shows its model, hands it what the user does, and makes the
// real sign-in and the agent's fetch into its operations. What the model decides is
// IntegrationsModelTest's.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpSocket>
#include <QTimer>
#include <QToolButton>
#include <QUrlQuery>

#include "app/Models/Settings/IntegrationRules.h"
#include "app/ViewControllers/Common/AlertTesting.h"
#include "app/ViewControllers/Settings/IntegrationsViewController.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/OutsideTextProbe.h"
#include "app/Views/Common/ToneLabel.h"
#include "support/IntegrationsWorld.h"

using namespace orv;

namespace {

// The browser: asks the loopback port for the redirect Google would send, with the address's state.
void followToLoopback(const QUrl& consent, const QString& code, QObject* context) {
    // The address is decoded once here and the state encoded once below, so it comes back as it
    // was sent: "a%2Bb" is read as "a+b" and goes out as "a%2Bb" again.
    const QUrlQuery query(consent);
    const QUrl redirect(query.queryItemValue("redirect_uri", QUrl::FullyDecoded));
    const QByteArray request =
        "GET /?state=" + QUrl::toPercentEncoding(query.queryItemValue("state", QUrl::FullyDecoded)) +
        "&code=" + QUrl::toPercentEncoding(code) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // The request starts from the event loop, after openBrowser has returned, as with a real
    // browser. Timer and socket hang on the context, so destroying it drops whatever is still
    // pending.
    QTimer::singleShot(0, context, [redirect, request, context] {
        auto* socket = new QTcpSocket(context);
        // Both handlers are in place before connectToHost. The socket deletes itself once the
        // connection has ended.
        QObject::connect(socket, &QTcpSocket::connected, socket,
                         [socket, request] { socket->write(request); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        socket->connectToHost(QHostAddress::LocalHost, quint16(redirect.port()));
    });
}

using orvtest::press;
using orvtest::shownAlert;

class IntegrationsPaneTest : public orvtest::IntegrationsWorld {
protected:
    std::unique_ptr<IntegrationsViewController> makePane(
        QList<IntegrationProviderDescriptor> offered = {IntegrationProviderDescriptor::googleAnalytics()}) {
        IntegrationsViewController::Environment environment{app(), keychain, offered, {}, {}};
        environment.fetchIntegrationNow = [this](const QUuid& id, QObject* context,
                                                 IntegrationsViewController::FetchDone done) {
            fetchedIDs << id;
            // The outcome is copied when the fetch starts, so a later change of fetchOutcome
            // affects only the next fetch. The reply comes from the event loop, which lets a test
            // look at the busy pane after fetchNow() returns.
            const IntegrationFetchOutcome outcome = fetchOutcome;
            QTimer::singleShot(0, context, [done, outcome] { done(outcome); });
        };
        environment.openBrowser = [this](const QUrl& url) {
            // Noted before the check, so a test can read the consent address, or see that no
            // browser was asked for, even when nobody follows it.
            opened = url;
            if (browserFollows) followToLoopback(url, "c0de", &browserContext);
            return true;
        };
        return std::make_unique<IntegrationsViewController>(environment);
    }
    static ColorRole statusRole(IntegrationsViewController& pane) {
        // The cast is unchecked and holds only as long as the pane makes its status line a
        // ToneLabel.
        return static_cast<ToneLabel*>(pane.statusLabel())->role();
    }
    static void edit(QLineEdit* field, const QString& text) {
        // setText does not emit editingFinished, so the helper emits it to stand for the user
        // leaving the field.
        field->setText(text);
        Q_EMIT field->editingFinished();
    }
    // Off: the fake browser opens the page and nobody answers it.
    bool browserFollows = true;
    QObject browserContext;
    QUrl opened;
    QList<QUuid> fetchedIDs;
    IntegrationFetchOutcome fetchOutcome{1};
};

TEST_F(IntegrationsPaneTest, AddingOffersOnlyTheGivenProvidersAndSelectsTheNewOne) {
    // With no provider offered, adding does nothing, and the pane shows its placeholder instead of
    // the details.
    auto none = makePane({});
    EXPECT_FALSE(none->detailStack()->isVisibleTo(none.get()));
    EXPECT_TRUE(none->placeholder()->isVisibleTo(none.get()));
    EXPECT_EQ(none->placeholder()->text(), "No integration selected.");
    EXPECT_FALSE(none->removeButton()->isEnabled());
    none->addIntegration();
    EXPECT_TRUE(app().integrations().isEmpty());

    auto pane = makePane();
    pane->addIntegration();
    ASSERT_EQ(app().integrations().size(), 1);
    EXPECT_EQ(app().integrations()[0].name, "Google Analytics");
    // A second store, opened as the agent on the same folder, sees the integration, which proves
    // that it reached the disk and not only the app's memory.
    EXPECT_EQ(makeStore(DataStore::Program::agent)->integrations().size(), 1) << "saved to config.json";
    EXPECT_EQ(pane->tableView()->currentRow(), 0);
    EXPECT_TRUE(pane->removeButton()->isEnabled());
    EXPECT_EQ(pane->providerLabel()->text(), "Google Analytics");
    ASSERT_TRUE(pane->credentialControl("clientID"));
    EXPECT_EQ(pane->connectButton()->text(), "Connect…");
    EXPECT_EQ(pane->statusLabel()->text(), "Not connected.");
    EXPECT_TRUE(http.requests().empty());
}

TEST_F(IntegrationsPaneTest, CredentialEditsAreTrimmedAndSavedOnlyWhenChanged) {
    app().addIntegration(integration("GA"));
    auto pane = makePane();
    QLineEdit* clientID = pane->credentialControl("clientID");
    ASSERT_TRUE(clientID);
    // Drops what adding the integration posted, so the next check sees only what the edit does.
    takePosted();
    edit(clientID, "");
    EXPECT_TRUE(takePosted().isEmpty()) << "unchanged text writes nothing";

    edit(clientID, "  id-1.apps.example.com \n");
    EXPECT_EQ(clientID->text(), "id-1.apps.example.com");
    EXPECT_EQ(app().integrations()[0].settings.value("clientID"), "id-1.apps.example.com");
    EXPECT_EQ(pane->connectButton()->text(), "Reconnect…");
    // A lone space is trimmed to nothing, and the button goes back to its first title. value()
    // also gives an empty string for a missing entry, so this holds whether the entry is emptied
    // or removed.
    edit(clientID, " ");
    EXPECT_EQ(app().integrations()[0].settings.value("clientID"), "");
    EXPECT_EQ(pane->connectButton()->text(), "Connect…");

    // Connect with the field empty: the required text in red, nothing saved, nothing started.
    takePosted();
    pane->connectSelected();
    EXPECT_EQ(pane->statusLabel()->text(), "“OAuth client ID” is required.");
    EXPECT_EQ(statusRole(*pane), ColorRole::systemRed);
    EXPECT_FALSE(pane->isBusy());
    EXPECT_TRUE(takePosted().isEmpty());
    // `opened` still has its default, an invalid address, so the missing client ID stopped the
    // sign-in before the browser was asked.
    EXPECT_FALSE(opened.isValid());
}

TEST_F(IntegrationsPaneTest, ConnectSignsInKeepsOnlyTheRefreshTokenAndMatchesApps) {
    app().addApp(orvtest::makeApp("1", acme.id));
    app().addApp(orvtest::makeApp("2", acme.id));
    app().addIntegration(integration("GA"));
    auto pane = makePane();
    edit(pane->credentialControl("clientID"), "id-1.apps.example.com");
    pane->connectSelected();
    EXPECT_TRUE(pane->isBusy());
    EXPECT_FALSE(pane->connectButton()->isEnabled());
    ASSERT_TRUE(orvtest::waitUntil([&] { return !pane->isBusy(); }));
    ASSERT_EQ(pane->statusLabel()->text(), "Connected. 2 properties available.");
    EXPECT_EQ(statusRole(*pane), ColorRole::secondaryLabel);
    EXPECT_TRUE(pane->fetchButton()->isEnabled());

    const Integration stored = app().integrations()[0];
    // The keychain entry is named by the integration's ID, without braces and in upper case,
    // followed by "/refreshToken".
    EXPECT_EQ(keychain.string(stored.id.toString(QUuid::WithoutBraces).toUpper() + "/refreshToken"), "1//r");
    // The whole map is compared, so anything from the sign-in that slipped into the saved settings
    // would fail here.
    EXPECT_EQ(stored.settings, (QMap<QString, QString>{{"clientID", "id-1.apps.example.com"}}));
    EXPECT_FALSE(QString::fromUtf8(read("config.json")).contains("1//r"));
    EXPECT_EQ(QUrlQuery(opened).queryItemValue("client_id"), "id-1.apps.example.com");

    // One row per app; a resource stores its id, "None" removes the mapping.
    EXPECT_EQ(pane->bindingsLabel()->text(), "Match each app to a property");
    QComboBox* second = pane->bindingPopUp(1);
    ASSERT_TRUE(second);
    ASSERT_TRUE(pane->bindingPopUp(0));
    EXPECT_EQ(second->itemText(2), "Acme › Tide Web");
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // test emits it. Row 1 belongs to app "2" and entry 2 is the property with ID "22", hence the
    // mapping {"2": "22"}; entry 0 is "None".
    second->setCurrentIndex(2);
    Q_EMIT second->activated(2);
    EXPECT_EQ(app().integrations()[0].resourceByAppID, (QMap<QString, QString>{{"2", "22"}}));
    second->setCurrentIndex(0);
    Q_EMIT second->activated(0);
    EXPECT_TRUE(app().integrations()[0].resourceByAppID.isEmpty());

    // A new tracked app gets its row at once.
    app().addApp(orvtest::makeApp("3", acme.id));
    // The row appears through the event loop after the app is added, so it is waited for.
    EXPECT_TRUE(orvtest::waitUntil([&] { return pane->bindingPopUp(2) != nullptr; }));
}

TEST_F(IntegrationsPaneTest, CancelledSignInOrARefusedKeyringStoresNothing) {
    app().addIntegration(integration("GA", "id-1.apps"));
    browserFollows = false;
    auto pane = makePane();
    // Lets the pane finish its work on opening, so that the next busy state can only come from the
    // sign-in.
    ASSERT_TRUE(orvtest::waitUntil([&] { return !pane->isBusy(); }));
    pane->connectSelected();
    // The cancel button shows only while a sign-in waits, and with browserFollows off this one
    // waits until it is cancelled.
    ASSERT_TRUE(pane->cancelSignInButton()->isVisibleTo(pane.get()));
    pane->cancelSignInButton()->click();
    ASSERT_TRUE(orvtest::waitUntil([&] { return !pane->isBusy(); }));
    EXPECT_EQ(pane->statusLabel()->text(), "The integration isn’t authorized: Sign-in was cancelled.");
    EXPECT_EQ(statusRole(*pane), ColorRole::systemRed);
    EXPECT_FALSE(pane->cancelSignInButton()->isVisibleTo(pane.get()));
    EXPECT_TRUE(keychain.accountNames().isEmpty());

    // The token cannot be kept: the pane says so and nothing else holds it.
    browserFollows = true;
    keyring->failWith(-1);
    pane->connectSelected();
    ASSERT_TRUE(orvtest::waitUntil([&] { return !pane->isBusy(); }));
    EXPECT_TRUE(pane->statusLabel()->text().startsWith("Couldn’t save the Google sign-in in your keyring"))
        << pane->statusLabel()->text().toStdString();
    // Ended before the keyring is read again, so the empty list speaks of what was stored and not
    // of a failing read.
    keyring->failWith(0);
    EXPECT_TRUE(keychain.accountNames().isEmpty());
    EXPECT_FALSE(QString::fromUtf8(read("config.json")).contains("1//r"));
}

TEST_F(IntegrationsPaneTest, TabFollowsTheReadingOrder) {
    app().addApp(orvtest::makeApp("1", acme.id));
    Integration ga = integration("GA", "id-1.apps");
    // With a stored token the pane offers its fetch button and its app rows, both of which the
    // expected order needs.
    keychain.set("1//r", GoogleAnalyticsProvider::refreshTokenAccount(ga.id));
    app().addIntegration(ga);
    auto pane = makePane();
    pane->show();
    ASSERT_TRUE(orvtest::waitUntil([&] { return pane->bindingPopUp(0) != nullptr; }));
    QList<QWidget*> order;
    QWidget* widget = pane->tableView();
    // Goes once round the focus ring and stops back at the table. Hidden or disabled controls are
    // left out, such as the cancel button of the sign-in.
    do {
        if (widget->isVisible() && widget->isEnabled() && widget->focusPolicy() & Qt::TabFocus)
            order << widget;
        widget = widget->nextInFocusChain();
    } while (widget != pane->tableView());
    const QList<QWidget*> expected{
        pane->tableView(),     pane->addButton(),   pane->removeButton(), pane->credentialControl("clientID"),
        pane->connectButton(), pane->fetchButton(), pane->bindingPopUp(0)};
    // Pointers say little when the comparison fails, so the message lists class and accessible
    // name of each stop.
    QStringList names;
    for (QWidget* w : order) names << w->metaObject()->className() + (":" + w->accessibleName());
    EXPECT_EQ(order, expected) << names.join(", ").toStdString();
}

TEST_F(IntegrationsPaneTest, AnUnsignedIntegrationShowsTheMissingSignIn) {
    // The client ID is there but no token is stored. The button already reads "Reconnect…",
    // because that title depends on the client ID and not on a finished sign-in.
    app().addIntegration(integration("GA", "id-1.apps"));
    auto pane = makePane();
    ASSERT_TRUE(orvtest::waitUntil([&] { return !pane->isBusy(); }));
    EXPECT_EQ(pane->statusLabel()->text(),
              "This integration is missing its “Google sign-in”. Re-connect it in Settings.");
    EXPECT_EQ(statusRole(*pane), ColorRole::systemRed);
    EXPECT_EQ(pane->connectButton()->text(), "Reconnect…");
}

TEST_F(IntegrationsPaneTest, FetchNowShowsTheAgentsOutcomeInItsTone) {
    app().addApp(orvtest::makeApp("1", acme.id));
    Integration ga = integration("GA");
    ga.resourceByAppID = {{"1", "11"}};
    app().addIntegration(ga);
    auto pane = makePane();
    // No app fetched and one error: the line reads "name: error" in red. An outcome of 2 without
    // errors gives "Fetched 2 apps." in the quiet colour.
    fetchOutcome = IntegrationFetchOutcome(0, {{"Alpha", "y"}});
    pane->fetchNow();
    EXPECT_FALSE(pane->connectButton()->isEnabled());
    ASSERT_TRUE(orvtest::waitUntil([&] { return !pane->isBusy(); }));
    EXPECT_EQ(pane->statusLabel()->text(), "Alpha: y");
    EXPECT_EQ(statusRole(*pane), ColorRole::systemRed);
    fetchOutcome = IntegrationFetchOutcome(2);
    pane->fetchNow();
    ASSERT_TRUE(orvtest::waitUntil([&] { return !pane->isBusy(); }));
    EXPECT_EQ(pane->statusLabel()->text(), "Fetched 2 apps.");
    EXPECT_EQ(statusRole(*pane), ColorRole::secondaryLabel);
    // Two entries with the same ID: each fetchNow() asked the agent once, for the selected
    // integration.
    EXPECT_EQ(fetchedIDs, (QList<QUuid>{ga.id, ga.id}));
}

// The agent's reply to a fetch names the app and its error, and the binding rows name the apps: markup
// in them is shown as its characters in the status line and the rows, and nothing reads what it names.
TEST_F(IntegrationsPaneTest, MarkupInTheAgentsReplyAndAppNamesIsShownAsItsCharacters) {
    orvtest::OutsideTextProbe probe;
    ASSERT_TRUE(probe.ready());
    const QString markup = probe.markup();
    TrackedApp named = orvtest::makeApp("1", acme.id);
    named.name = markup;
    app().addApp(named);
    Integration ga = integration("GA", "id-1.apps");
    ga.resourceByAppID = {{"1", "11"}};
    keychain.set("1//r", GoogleAnalyticsProvider::refreshTokenAccount(ga.id));
    app().addIntegration(ga);
    auto pane = makePane();
    pane->show();
    // The rows must be there and the opening work done before the fetch; otherwise the wait for
    // its end could be met by the earlier work.
    ASSERT_TRUE(orvtest::waitUntil([&] { return pane->bindingPopUp(0) != nullptr && !pane->isBusy(); }));
    // The markup stands as both the app's name and the error, so it passes through both halves of
    // the status line.
    fetchOutcome = IntegrationFetchOutcome(0, {{markup, markup}});
    pane->fetchNow();
    ASSERT_TRUE(orvtest::waitUntil([&] { return !pane->isBusy(); }));
    orvtest::exercise(pane.get());
    // Text taken as rich would have loaded what the markup names, and the probe would have counted
    // a read.
    EXPECT_EQ(probe.reads(), 0);
    EXPECT_EQ(pane->statusLabel()->text(), markup + ": " + markup);
    EXPECT_FALSE(orvtest::isRich(pane->statusLabel()));
    EXPECT_GE(orvtest::placesShowing(pane.get(), markup).size(), 2) << "the status and the app's row";
}

TEST_F(IntegrationsPaneTest, RemovingAsksFirst) {
    Integration ga = integration("Tide GA", "id");
    keychain.set("1//r", GoogleAnalyticsProvider::refreshTokenAccount(ga.id));
    app().addIntegration(ga);
    auto pane = makePane();
    // The call returns with the alert still open, so the test can find it by its object name and
    // press its buttons.
    pane->removeIntegration();
    QMessageBox* alert = shownAlert("RemoveIntegrationAlert");
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), "Remove “Tide GA”?");
    EXPECT_EQ(alert->informativeText(),
              "Its credentials will be removed from your keyring and any data it downloaded will be deleted. "
              "Your App Store Connect data isn’t affected.");
    press(alert, "Cancel");
    EXPECT_EQ(app().integrations().size(), 1);

    pane->removeIntegration();
    // The alert is looked up again, as the second request puts up its own; the pointer from the
    // cancelled one must not be reused.
    press(shownAlert("RemoveIntegrationAlert"), "Remove");
    EXPECT_TRUE(app().integrations().isEmpty());
    EXPECT_TRUE(pane->placeholder()->isVisibleTo(pane.get()));
    EXPECT_FALSE(pane->removeButton()->isEnabled());
}

TEST_F(IntegrationsPaneTest, EveryControlHasAName) {
    app().addApp(orvtest::makeApp("1", acme.id));
    Integration ga = integration("GA", "id-1.apps");
    keychain.set("1//r", GoogleAnalyticsProvider::refreshTokenAccount(ga.id));
    app().addIntegration(ga);
    auto pane = makePane();
    ASSERT_TRUE(orvtest::waitUntil([&] { return pane->bindingPopUp(0) != nullptr; }));
    for (QWidget* widget : pane->findChildren<QWidget*>()) {
        // The pane is never shown here, so visibility is asked relative to it; isVisible() would
        // be false for every child and the loop would check nothing.
        if (!widget->isVisibleTo(pane.get()) || widget->focusPolicy() == Qt::NoFocus) continue;
        // Only controls the user types into, picks from or presses need a name; other widgets that
        // accept focus, such as scroll areas, are passed over.
        if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
            qobject_cast<QAbstractButton*>(widget) || qobject_cast<QListWidget*>(widget)) {
            EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->metaObject()->className();
        }
    }
}

TEST(IntegrationRules, StatusTexts) {
    // Only a count of 1 takes the singular; 0 is plural, as in "0 sites". "property" becomes
    // "properties", while "key", with a vowel before its y, becomes "keys".
    EXPECT_EQ(IntegrationRules::connectedStatus(1, "property"), "Connected. 1 property available.");
    EXPECT_EQ(IntegrationRules::connectedStatus(3, "property"), "Connected. 3 properties available.");
    EXPECT_EQ(IntegrationRules::connectedStatus(0, "site"), "Connected. 0 sites available.");
    EXPECT_EQ(IntegrationRules::plural("key"), "keys");
    // Without a third value the title is the name alone; the menu entry "Acme › Tide Web" in the
    // sign-in test shows the longer form.
    EXPECT_EQ(IntegrationRules::resourceTitle({"1", "Tide", std::nullopt}), "Tide");
}

}  // namespace
