#pragma once
// The agent's side of every socket operation (the list, arguments and replies are written down in
// Services/Agent/AgentProtocol.h): it looks up and checks what the request names, hands the work to
// the agent's engines (AgentBackends) and answers exactly once on every path, also when the work
// fails or an engine is not wired in yet.
//
// Every app ID that arrives is looked up among the tracked apps before anything is built from it; an
// untracked one is answered with the operation's refusal and goes no further. Integration failures
// are keyed by app ID, so two apps of one name keep both entries.
//
// Main thread. Each request is taken up after the work already queued on the main thread (the
// socket handler returns at once); "hello" logs the client's version before that. The engines,
// stores and discovery service it is given outlive it.
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <exception>
#include <functional>

#include "Model/Agent/AgentStatus.h"
#include "Services/Agent/AgentSocketServer.h"

namespace orv {

class AgentBackends;
class ASCAppDiscoveryService;
class DataStore;

class AgentXPCServer : public QObject {
    Q_OBJECT
public:
    struct Environment {
        // "<short version> (<build>)".
        QString agentVersion;
        QString bundlePath;
        // The agent's executable, for its modification time; empty: none.
        QString executablePath;
        // Ends the process; called 0.2 s after "quit" was answered.
        std::function<void()> terminate;
        // The delay before terminate, in milliseconds.
        int quitDelayMs = 200;
    };

    AgentXPCServer(DataStore& store, AgentBackends& backends, ASCAppDiscoveryService& discovery,
                   Environment environment, QObject* parent = nullptr);

    // The socket server's handler.
    void handle(const AgentSocketServer::Request& request, const AgentSocketServer::Reply& reply);

    AgentStatus makeStatus() const;
    // When this process built its first status; fixed from then on.
    static QDateTime launchedAt();
    // The reply text of a failed App Store Connect read: the key-role message of a refused capability,
    // else every error entry of the answer joined with "; ", else the error's description.
    static QString failureText(const std::exception_ptr& error);

    static constexpr const char* untrackedText = "That app is no longer being tracked.";
    // The failure of a "hello" from a client of another data folder.
    static constexpr const char* otherDataFolderText = "This agent serves another data folder.";

private:
    void perform(const AgentSocketServer::Request& request, const AgentSocketServer::Reply& reply);
    void configDidChange();
    void appsAdded(const QStringList& appIDs);
    void checkSchedule();
    void fetchIntegrationNow(const QString& integrationID, const AgentSocketServer::Reply& reply);
    void fetchScreenshots(const QJsonObject& args, const AgentSocketServer::Reply& reply);

    DataStore& m_store;
    AgentBackends& m_backends;
    ASCAppDiscoveryService& m_discovery;
    Environment m_environment;
};

}  // namespace orv
