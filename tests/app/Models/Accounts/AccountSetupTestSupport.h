#pragma once
// The App Store Connect stand-in scripted for the account setup suites: an account's apps, the two
// probes of a key test (analytics report requests, app infos) granted or refused for the key's role,
// report requests, and fresh P-256 keys in key files.
#include <QDir>
#include <QJsonArray>

#include "Services/ASC/ASCServerInterface.h"
#include "Shared/Services/ASC/ASCTestKeys.h"
#include "app/Models/Accounts/ReportActivationModel.h"
#include "platform/KeychainMemoryBackend.h"
#include "platform/KeychainStore.h"
#include "platform/KeychainStoreError.h"
#include "support/FakeASCServer.h"
#include "support/TestSupport.h"

namespace orvtest {

// A keyring whose stores fail for names with a suffix (the listing key), when asked.
class RefusingKeyring : public orv::KeychainMemoryBackend {
public:
    QString refuseSuffix;
    int store(const QString& service, const QString& account, const QString& folder,
              const QByteArray& secret) override {
        if (!refuseSuffix.isEmpty() && account.endsWith(refuseSuffix))
            return orv::KeychainStoreError::interactionNotAllowed;
        return KeychainMemoryBackend::store(service, account, folder, secret);
    }
};

struct ASCApps {
    QString id;
    QString name;
};

// A fake whose base address the programs' clients use while it lives.
class ScriptedASC {
public:
    FakeASCServer server;
    ScopedEnv base{"ORVENNA_ASC_BASE_URL", server.baseURL().toString().toUtf8()};

    void apps(const QList<ASCApps>& apps) {
        QJsonArray data;
        for (const ASCApps& app : apps)
            data.append(FakeASCServer::resource("apps", app.id,
                                                {{"name", app.name}, {"bundleId", "com.example." + app.id}}));
        server.set("GET", "/v1/apps", FakeASCServer::json(200, FakeASCServer::page(data)));
    }
    // What the key may read, on every listed app: analytics reports and the listing.
    void grants(const QStringList& appIDs, bool analytics, bool listing) {
        for (const QString& id : appIDs) {
            const std::string app = "/v1/apps/" + id.toStdString();
            server.set("GET", app + "/analyticsReportRequests",
                       analytics ? FakeASCServer::json(200, FakeASCServer::page({}))
                                 : FakeASCServer::error(403, "FORBIDDEN_ERROR", "Forbidden", "Not allowed"));
            server.set("GET", app + "/appInfos",
                       listing ? FakeASCServer::json(200, FakeASCServer::page({}))
                               : FakeASCServer::error(403, "FORBIDDEN_ERROR", "Forbidden", "Not allowed"));
        }
    }
    // An app's report requests: (id, access type, stopped).
    void requests(const QString& appID, const QList<std::tuple<QString, QString, bool>>& list) {
        QJsonArray data;
        for (const auto& [id, type, stopped] : list)
            data.append(FakeASCServer::resource("analyticsReportRequests", id,
                                                {{"accessType", type}, {"stoppedDueToInactivity", stopped}}));
        server.set("GET", "/v1/apps/" + appID.toStdString() + "/analyticsReportRequests",
                   FakeASCServer::json(200, FakeASCServer::page(data)));
    }
    static FakeASCServer::Answer created(const QString& id, const QString& type) {
        return FakeASCServer::json(
            201,
            {{"data", FakeASCServer::resource("analyticsReportRequests", id,
                                              {{"accessType", type}, {"stoppedDueToInactivity", false}})}});
    }
    // The access types of the POSTs to create report requests, as "<app>:<type>", in order.
    QStringList createdRequests() const {
        QStringList made;
        for (const auto& request : server.requests("POST", "/v1/analyticsReportRequests")) {
            const QJsonObject data = request.json().value("data").toObject();
            made << data.value("relationships")
                            .toObject()
                            .value("app")
                            .toObject()
                            .value("data")
                            .toObject()
                            .value("id")
                            .toString() +
                        ":" + data.value("attributes").toObject().value("accessType").toString();
        }
        return made;
    }
};

// A key file with a fresh P-256 key.
inline QString writeKeyFile(const TempDir& dir, const QString& name, const QString& pem = makeECKeyPEM()) {
    writeFile(dir.file(name), pem.toUtf8());
    return dir.file(name);
}

constexpr const char* testIssuer = "69a6de7e-1234-47e3-e053-5b8c7c11a4d1";

// An account of the stand-in's issuer whose main key, a fresh P-256 key, is in `keys`.
inline orv::Account keyedAccount(const orv::KeychainStore& keys, const QString& name = "Acme") {
    orv::Account account;
    account.id = QUuid::createUuid();
    account.name = name;
    account.issuerId = testIssuer;
    account.keyId = "SALESKEY01";
    keys.set(makeECKeyPEM(), orv::KeychainStore::mainKeyAccount(account.id));
    return account;
}

// The activation model's clients over the stand-in (no waits between repeats) and the tracked apps
// of `tracked`; the rest is the test's to set.
inline orv::ReportActivationModel::Operations activationOperations(const orv::Account& account,
                                                                   const orv::KeychainStore& keys,
                                                                   QMap<QString, orv::TrackedApp> tracked) {
    orv::ReportActivationModel::Operations ops;
    ops.makeInterface = [account, keys] {
        auto interface = std::make_unique<orv::ASCServerInterface>(account, keys);
        interface->setRetryBaseDelay(0);
        return interface;
    };
    ops.makeAdminInterface = [account, keys](const orv::ASCServerInterface::OnceKey& key) {
        auto interface = std::make_unique<orv::ASCServerInterface>(
            account, keys, orv::ASCServerInterface::Purpose::general, key);
        interface->setRetryBaseDelay(0);
        return interface;
    };
    ops.trackedApp = [tracked](const QString& id) -> std::optional<orv::TrackedApp> {
        if (!tracked.contains(id)) return std::nullopt;
        return tracked.value(id);
    };
    ops.historyNeedsSwitchingOn = [](const QString&) { return false; };
    return ops;
}

}  // namespace orvtest
