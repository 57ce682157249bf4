// Pictures of the Integrations pane (an integration connected to a loopback stand-in for Google with
// its apps matched, one not yet connected, and the removal question) in light and dark at the screen's
// scale (run under xvfb-run once as it is and once with QT_SCALE_FACTOR=2), saved into
// ORV_SCREENSHOT_DIR for review by eye. Each picture must be written and not blank.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

#include "Services/Integrations/GoogleAnalyticsProvider.h"
#include "app/Common/WindowPictures.h"
#include "app/ViewControllers/Settings/IntegrationsViewController.h"
#include "app/Views/Common/ApplicationStyle.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/SymbolIcons.h"
#include "platform/KeychainMemoryBackend.h"
#include "support/DataStoreTestSupport.h"
#include "support/LocalHTTPServer.h"

namespace {

using orv::Appearance;

void save(QWidget* window, const QString& name) {
    orvtest::saveWindowPicture(window, name);
}

class IntegrationsScreenshots : public orvtest::DataStoreFixture {};

// The store, the keychain and the loopback server are set up once and shared by both passes of the
// loop, while each pass builds its own pane. A pass must therefore leave both integrations in the
// store, or the second look would picture a different list.
TEST_F(IntegrationsScreenshots, PaneAndRemovalInLightAndDark) {
    orv::ApplicationStyle::install();
    orv::SymbolIcons::installThemeFallback();
    orvtest::LocalHTTPServer http;
    // Any token request gets the same answer, whatever refresh token it carries.
    http.server().Post("/token", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"access_token": "a", "expires_in": 3600})", "application/json");
    });
    // The matches saved below use the bare number after "properties/", so "11" there is Tide iOS
    // here and "33" is Moss.
    http.server().Get("/v1beta/accountSummaries", [](const httplib::Request&, httplib::Response& res) {
        const QJsonArray properties{QJsonObject{{"property", "properties/11"}, {"displayName", "Tide iOS"}},
                                    QJsonObject{{"property", "properties/22"}, {"displayName", "Tide Web"}},
                                    QJsonObject{{"property", "properties/33"}, {"displayName", "Moss"}}};
        res.set_content(
            QJsonDocument(
                QJsonObject{{"accountSummaries", QJsonArray{QJsonObject{{"displayName", "Quistral Works"},
                                                                        {"propertySummaries", properties}}}}})
                .toJson()
                .toStdString(),
            "application/json");
    });
    http.start();
    // Both overrides take their address from the started server, and they must be set before a
    // pane first asks for its properties.
    orvtest::ScopedEnv oauthBase{orv::GoogleAnalyticsProvider::oauthOverrideVariable,
                                 http.url().toString().toUtf8()};
    orvtest::ScopedEnv apiBase{orv::GoogleAnalyticsProvider::dataAPIOverrideVariable,
                               http.url().toString().toUtf8()};

    const orv::Account acme = orvtest::makeAccount("Acme");
    app().addAccount(acme);
    // The names go through fromUtf8 because the first holds a dash outside ASCII.
    for (const auto& [id, name] :
         {std::pair{"1", "Tide — Weather & Surf"}, std::pair{"2", "Moss"}, std::pair{"3", "Harbour"}}) {
        orv::TrackedApp tracked = orvtest::makeApp(id, acme.id);
        tracked.name = QString::fromUtf8(name);
        app().addApp(tracked);
    }
    const orv::KeychainStore keychain =
        orv::KeychainStore::apiKeys(std::make_shared<orv::KeychainMemoryBackend>());
    orv::Integration connected;
    connected.id = QUuid::createUuid();
    connected.providerID = "google-analytics";
    connected.name = "Google Analytics";
    connected.settings = {{"clientID", "123456-abc.apps.googleusercontent.com"}};
    // App 1 is matched to Tide iOS and app 2 to Moss; app 3 has no entry, so the pane also has an
    // unmatched app to show.
    connected.resourceByAppID = {{"1", "11"}, {"2", "33"}};
    // The account name is derived from the integration's id, so the id has to be assigned before
    // this.
    keychain.set("1//r", orv::GoogleAnalyticsProvider::refreshTokenAccount(connected.id));
    app().addIntegration(connected);
    // No client ID, no matches and no refresh token: this is the integration pictured as not yet
    // connected.
    orv::Integration fresh;
    fresh.id = QUuid::createUuid();
    fresh.providerID = "google-analytics";
    fresh.name = "Google Analytics (Studio)";
    app().addIntegration(fresh);

    for (const auto& [appearance, name] :
         {std::pair{Appearance::light, "light"}, std::pair{Appearance::dark, "dark"}}) {
        // Set before the pane is built, so its widgets start out with the colours of this look.
        QApplication::setPalette(orv::ColorRoles::palette(appearance));
        const QString look = QString::fromLatin1(name);
        orv::IntegrationsViewController pane(
            {app(),
             keychain,
             {orv::IntegrationProviderDescriptor::googleAnalytics()},
             [](const QUuid&, QObject*, orv::IntegrationsViewController::FetchDone) {},
             [](const QUrl&) { return true; }});
        pane.setWindowTitle(QStringLiteral("Integrations"));
        pane.show();
        // Not being busy is not enough by itself, as it could also hold before loading begins; a
        // non-empty resource list shows that the server's answer has arrived.
        ASSERT_TRUE(orvtest::waitUntil([&] { return !pane.isBusy() && !pane.resources().isEmpty(); }));
        save(&pane, QStringLiteral("integrations-connected-") + look);

        pane.selectRow(1);
        save(&pane, QStringLiteral("integrations-not-connected-") + look);
        // The selected integration has no client ID in its settings, so this attempt lacks what a
        // sign-in needs.
        pane.connectSelected();
        save(&pane, QStringLiteral("integrations-required-") + look);

        pane.removeIntegration();
        QMessageBox* shown = nullptr;
        // The question is looked for among the application's widgets, and only a visible box
        // counts, so a hidden one left from the light pass cannot be taken for it.
        ASSERT_TRUE(orvtest::waitUntil([&] {
            for (QWidget* widget : QApplication::allWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) shown = box;
            return shown != nullptr;
        }));
        save(shown, QStringLiteral("integrations-remove-") + look);
        // Rejecting declines the removal, which keeps the second integration for the dark pass;
        // the events are drained while the pane still exists.
        shown->reject();
        orvtest::drainEvents();
    }
}

}  // namespace
