#pragma once
// The world of the Integrations suites (the model's and the pane's): a data folder with the account
// "Acme", an in-memory keyring, and a loopback stand-in for Google's token endpoint (a code is
// exchanged for a refresh token, a refresh token for an access token) and for the Admin API's
// property list, which answers `summaries` and waits while `holdListing` is on.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "Model/Accounts/Integration.h"
#include "Services/Integrations/GoogleAnalyticsProvider.h"
#include "platform/KeychainMemoryBackend.h"
#include "platform/KeychainStore.h"
#include "support/DataStoreTestSupport.h"
#include "support/LocalHTTPServer.h"

namespace orvtest {

class IntegrationsWorld : public DataStoreFixture {
protected:
    IntegrationsWorld() {
        http.server().Post("/token", http.recording([](const httplib::Request& req, httplib::Response& res) {
            const bool exchange = req.body.find("grant_type=authorization_code") != std::string::npos;
            res.set_content(exchange
                                ? R"({"access_token": "a1", "expires_in": 3600, "refresh_token": "1//r"})"
                                : R"({"access_token": "a2", "expires_in": 3600})",
                            "application/json");
        }));
        http.server().Get("/v1beta/accountSummaries",
                          http.recording([this](const httplib::Request&, httplib::Response& res) {
                              if (holdListing) http.holdUntilReleased();
                              std::lock_guard lock(mutex);
                              res.set_content(summaries, "application/json");
                          }));
        http.start();
        acme = makeAccount("Acme");
        app().addAccount(acme);
    }

    // A Google Analytics integration named `name`, with its client ID when one is given.
    static orv::Integration integration(const char* name, const QString& clientID = {}) {
        orv::Integration i;
        i.id = QUuid::createUuid();
        i.providerID = "google-analytics";
        i.name = QString::fromLatin1(name);
        if (!clientID.isEmpty()) i.settings.insert("clientID", clientID);
        return i;
    }

    LocalHTTPServer http;
    ScopedEnv apiBase{orv::GoogleAnalyticsProvider::dataAPIOverrideVariable, http.url().toString().toUtf8()};
    ScopedEnv oauthBase{orv::GoogleAnalyticsProvider::oauthOverrideVariable, http.url().toString().toUtf8()};
    std::mutex mutex;
    std::atomic<bool> holdListing = false;
    // guarded by mutex
    std::string summaries =
        QJsonDocument(
            QJsonObject{{"accountSummaries",
                         QJsonArray{QJsonObject{
                             {"displayName", "Acme"},
                             {"propertySummaries", QJsonArray{QJsonObject{{"property", "properties/11"},
                                                                          {"displayName", "Tide iOS"}},
                                                              QJsonObject{{"property", "properties/22"},
                                                                          {"displayName", "Tide Web"}}}}}}}})
            .toJson()
            .toStdString();
    std::shared_ptr<orv::KeychainMemoryBackend> keyring = std::make_shared<orv::KeychainMemoryBackend>();
    orv::KeychainStore keychain{orv::KeychainStore::apiKeys(keyring)};
    orv::Account acme;
};

}  // namespace orvtest
