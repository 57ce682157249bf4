#pragma once
// The agent's side of every socket operation (the list, arguments and replies are written down in
// Services/Agent/AgentProtocol.h): one handler per operation, bound to the operation's row in
// perform() and given the row's arguments decoded by the row, looks up and checks what the request
// names, hands the work to the agent's engines (AgentBackends) and answers exactly once on every path,
// also when the work fails or an engine is not wired in yet. The row says whether the handler answers
// or the dispatch sends the null reply.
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
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "Model/Agent/AgentStatus.h"
#include "Services/Agent/AgentSocketServer.h"

namespace orv {

class AgentBackends;
class ASCAppDiscoveryService;
class MCPLaunchRegistry;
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
        // The AI tools' runs going now; none: no launch is registered or confirmed.
        std::shared_ptr<MCPLaunchRegistry> launches;
    };

    AgentXPCServer(DataStore& store, AgentBackends& backends, ASCAppDiscoveryService& discovery,
                   Environment environment, QObject* parent = nullptr);

    // The socket server's handler.
    void handle(const AgentSocketServer::Request& request, const AgentSocketServer::Reply& reply);

    AgentStatus makeStatus() const;
    // When this process built its first status; fixed from then on.
    static QDateTime launchedAt();
    // The reply text of a failed App Store Connect read: the key-role message of a refused capability,
    // else every error entry of the answer joined with "; ", else ASCErrorText::message (an answer
    // without words names its status in a sentence, other errors give their description).
    static QString failureText(const std::exception_ptr& error);

    static constexpr const char* untrackedText = "That app is no longer being tracked.";
    // Logged when "quit" arrives. Nothing restarts an agent that ends this way (its service restarts
    // only after a failure): the application starts it again when it next finds no agent.
    static constexpr const char* quitLogLine =
        "Agent: quit requested; the application starts the agent again when it next connects";
    // The failure of a "hello" from a client of another data folder.
    static constexpr const char* otherDataFolderText = "This agent serves another data folder.";

private:
    using Reply = AgentSocketServer::Reply;

    void perform(const AgentSocketServer::Request& request, const Reply& reply);

    // The handlers, one per operation, named after it, each taking its row's arguments in the row's
    // order (as AgentProtocol::values() decodes them). Those of operations that answer null take no
    // Reply: the dispatch sends it.
    void hello(const QString& clientVersion, const std::optional<QString>& dataFolder, const Reply& reply);
    void status(const Reply& reply);
    void refresh(const QString& appID, const Reply& reply);
    void refreshAll();
    void refreshRatings(const QString& appID);
    void refreshListing(const QString& appID, const Reply& reply);
    void fetchListingVersion(const QString& appID, const QString& versionID, const Reply& reply);
    void fetchScreenshots(const QString& appID, const QString& versionID,
                          const std::optional<QString>& locale, const Reply& reply);
    void refreshReviews(const QString& appID, const Reply& reply);
    void requestBackfill(const QString& appID, const Reply& reply);
    void fetchIntegrationNow(const QString& integrationID, const Reply& reply);
    void dismissInsights(const QString& appID, const QStringList& insightIDs, const Reply& reply);
    void generateReport(const QString& appID, const QString& cadence, const Reply& reply);
    void configDidChange();
    void appsAdded(const QStringList& appIDs);
    void acknowledgeAvailableApps(const QStringList& appIDs);
    void checkSchedule();
    void requestNotificationAuthorization(const Reply& reply);
    void registerMCPLaunch(const QString& digest, const Reply& reply);
    void startMCPLaunch(const QString& digest, const QString& process, const Reply& reply);
    void confirmMCPLaunch(const QString& token, const Reply& reply);
    void quit();

    // refreshListing and fetchListingVersion: the app's listing, or the one version's, read again.
    void readListing(const QString& appID, const std::optional<QString>& versionID, const Reply& reply);

    DataStore& m_store;
    AgentBackends& m_backends;
    ASCAppDiscoveryService& m_discovery;
    Environment m_environment;
    // The store's count of configuration changes when configDidChange last acted on them.
    quint64 m_handledConfigChanges;
};

}  // namespace orv
