// OrvennaAgent: the background program that owns all fetching and every derived file. main() builds
// the process's objects and hands them to the start-up sequence (AgentDelegate).
#include <unistd.h>

#include <QCoreApplication>
#include <csignal>

#include "Model/Agent/PeerRequirement.h"
#include "Services/Agent/AgentSocketPath.h"
#include "Services/Agent/ApplicationInstanceLock.h"
#include "Services/Database/StartupRepairGate.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "agent/AgentASCWork.h"
#include "agent/AgentBackends.h"
#include "agent/AgentDelegate.h"
#include "platform/AppEnvironment.h"
#include "platform/KeychainStore.h"
#include "platform/ProgramBundle.h"
#include "platform/ProgramInfo.h"

int main(int argc, char** argv) {
    // A client that goes away mid-answer must not end the agent.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    orv::ProgramInfo::applyProcessConventions();
    if (app.arguments().mid(1).contains(QStringLiteral("--version"))) {
        const QByteArray line = "OrvennaAgent " + orv::AgentDelegate::agentVersionText().toUtf8() + "\n";
        return ::write(1, line.constData(), static_cast<size_t>(line.size())) == line.size() ? 0 : 1;
    }

    const QString dataRoot = orv::AppEnvironment::dataRootURL();
    orv::AgentDelegate::configureFileLogging(dataRoot);

    orv::NotificationCenter notifications;
    const auto keys = orv::KeychainStore::secretServiceBackend();
    orv::DataStore store(orv::DataStore::Program::agent, dataRoot, notifications,
                         orv::DataStore::keychainOf(orv::KeychainStore::apiKeys(keys)));
    orv::AgentASCWork ascWork(store, notifications, orv::KeychainStore::apiKeys(keys));
    orv::AgentBackends backends;
    backends.connectASCWork(&ascWork);
    orv::StartupRepairGate gate;

    orv::AgentDelegate::Options options;
    options.socketPath = orv::AgentSocketPath::socketPath();
    const orv::PeerRequirement clients = orv::PeerRequirement::agentClients();
    options.peerCheck = [clients](const orv::PeerCredentials& peer) { return clients.admits(peer.uid, peer.executable); };
    options.applicationRunning = [] { return orv::ApplicationInstanceLock::isHeld(orv::AppEnvironment::runtimeFolderURL()); };
    options.discoveryLister = orv::ASCAppDiscoveryService::ascLister(keys);
    options.environment.agentVersion = orv::AgentDelegate::agentVersionText();
    options.environment.bundlePath = orv::ProgramBundle::bundleDirectory();
    options.environment.executablePath = QCoreApplication::applicationFilePath();
    options.environment.terminate = [] { QCoreApplication::quit(); };

    orv::AgentDelegate delegate(store, notifications, backends, gate, std::move(options));
    if (!delegate.start()) return 0;
    return app.exec();
}
