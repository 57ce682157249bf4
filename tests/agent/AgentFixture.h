#pragma once
// A data folder with a configuration, the agent's objects over it, and socket clients that talk to
// the agent's listener in this process (the peer check admits everyone here; the real check is
// tried against the real agent process in AgentProcessTest).
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <memory>

#include "Services/Agent/AgentSocketClient.h"
#include "Services/Database/StartupRepairGate.h"
#include "agent/AgentBackends.h"
#include "agent/AgentDelegate.h"
#include "agent/MCPLaunchRegistry.h"
#include "support/DataStoreTestSupport.h"

namespace orvtest {

// Writes config.json: one account, the given apps (App Store identifiers) and the settings.
inline QByteArray configJSON(const QUuid& accountID, const QStringList& appIDs, bool launchAtLogin = true) {
    QJsonArray apps;
    for (const QString& id : appIDs)
        apps.append(QJsonObject{{"id", id},
                                {"name", "App " + id},
                                {"accountID", accountID.toString(QUuid::WithoutBraces).toUpper()},
                                {"currency", "USD"},
                                {"events", QJsonArray{}}});
    const QJsonObject account{{"id", accountID.toString(QUuid::WithoutBraces).toUpper()},
                              {"name", "Main"},
                              {"issuerId", "69a6de7e-1234-47e3-e053-5b8c7c11a4d1"},
                              {"keyId", "KEY1234567"}};
    return QJsonDocument(QJsonObject{{"accounts", QJsonArray{account}},
                                     {"apps", apps},
                                     {"settings", QJsonObject{{"launchAgentAtLogin", launchAtLogin}}}})
        .toJson();
}

// The start-up options of an agent in this process: its socket at `socketPath` admitting every peer
// as the application, the application not running, no app in any account, version "1.0.0 (1)" of
// "/bundle".
inline orv::AgentDelegate::Options inProcessAgentOptions(const QString& socketPath) {
    orv::AgentDelegate::Options options;
    options.socketPath = socketPath;
    options.peerCheck = [](const orv::PeerCredentials&) { return orv::AgentProtocol::PeerKind::application; };
    options.applicationRunning = [] { return false; };
    options.discoveryLister = [](const orv::Account&, const qsw::CancelToken&) {
        return QList<orv::ASCApp>{};
    };
    options.environment.agentVersion = "1.0.0 (1)";
    options.environment.bundlePath = "/bundle";
    options.environment.terminate = [] {};
    return options;
}

class AgentFixture : public DataStoreFixture {
protected:
    void startAgent(const QStringList& appIDs, orv::AgentBackends* engines = nullptr) {
        write("config.json", configJSON(accountID, appIDs));
        store = makeStore(orv::DataStore::Program::agent);
        orv::AgentDelegate::Options options = inProcessAgentOptions(runtime.file("agent.sock"));
        options.environment.terminate = [this] { ++terminated; };
        options.menuExtraTray = menuExtraTray;
        options.menuExtraAvailable = menuExtraAvailable;
        if (peerCheck) options.peerCheck = peerCheck;
        options.environment.launches = launches;
        delegate = std::make_unique<orv::AgentDelegate>(*store, center, engines ? *engines : backends, gate,
                                                        std::move(options));
        ASSERT_TRUE(delegate->start());
        ASSERT_TRUE(waitUntil([&] { return !delegate->discovery().isScanning() && gate.isFinished(); }));
    }

    std::unique_ptr<orv::AgentSocketClient> connect() {
        auto client =
            std::make_unique<orv::AgentSocketClient>([](const orv::PeerCredentials&) { return true; });
        EXPECT_EQ(client->connectToAgent(runtime.file("agent.sock"), 5000),
                  orv::AgentSocketClient::Result::Status::replied);
        return client;
    }

    QUuid accountID = QUuid::createUuid();
    TempDir runtime;
    orv::AgentBackends backends;
    orv::StartupRepairGate gate;
    std::unique_ptr<orv::DataStore> store;
    std::unique_ptr<orv::AgentDelegate> delegate;
    int terminated = 0;
    // The tray module; null (no menu extra) unless a suite opens it.
    const orv::MenuExtraTray* menuExtraTray = nullptr;
    // Empty: whether this process can show a tray decides.
    std::function<bool()> menuExtraAvailable;
    // Empty: every client is the application.
    orv::AgentSocketServer::PeerCheck peerCheck;
    // The runs going now; none unless a suite gives one.
    std::shared_ptr<orv::MCPLaunchRegistry> launches;
};

}  // namespace orvtest
