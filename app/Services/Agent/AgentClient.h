#pragma once
// The application's one link to the background agent: a connection to the agent's socket
// (protocol: Services/Agent/AgentProtocol.h) that says hello with the application's version, mirrors
// the agent's live state for the views (syncing apps and their progress, the ratings refresh, the
// App Store Connect apps the user does not track yet), turns every event the agent pushes into a
// notification of the process's NotificationCenter (or into a cache drop of the data store, which
// posts its own), and carries the operations the views ask of the agent.
//
// Connection. connect() makes a new connection with a new generation number. Everything that can
// end a connection (the socket's end, a failed hello, a failed connection attempt) reports the loss
// with the generation it belongs to: a loss of an older generation is ignored, and one loss counts
// once however many of those reports arrive. After a loss the client retries on the schedule
// 1, 2, 5, 10, 30, 30, ... seconds (on the injected clock); the first three losses since the last
// good hello show `connecting`, later ones `unavailable` with the login agent's status as the
// reason. A connection attempt that finds no agent listening asks for the agent to be started, as
// the system starts a service on demand. While the client is quitting the agent nothing reconnects.
//
// Staleness. After each good hello the agent's version, executable date and bundle folder are
// compared with the agent of this bundle; an older build is asked to quit (the reconnect brings up
// the current one), an agent of another bundle makes the login agent register again. An agent
// whose executable file was replaced while it ran is refused by the peer check before any hello;
// such a process of our user is asked to end at once, for the same reason.
//
// Operations. An awaiting operation's `done` runs exactly once, on the main thread, never inside
// the call, and not at all when `context` is gone first: with the agent's answer, or with
// AgentClientError::agentUnavailable (no connection) or failed(<text>) (the agent refused, the
// answer does not decode, or the connection ended while waiting). There is no time limit: a request
// ends with the agent's answer or with the connection. While the first connection since start() is
// still being made (the application may be starting the agent just then), an awaiting operation
// waits for it: it is sent after the first good hello, and fails with agentUnavailable only once the
// client shows `unavailable` or quits the agent. Later, without a connection, it fails at once.
// Fire-and-forget operations send nothing without a connection and never report.
//
// Its own changes are its signals (availabilityDidChange, availableAppsDidChange). The agent's events
// are announced as the store's changes (DataStoreChanges): syncStateChanged (the app for an event,
// none after a hello), syncProgressChanged, ratingsFetchStateChanged, ratingsFetchProgressChanged,
// reportStatusChanged, and the agent's data changes through the store's cache drops.
//
// Log lines: "AgentClient: connected to agent <version>" when a hello brings the connection up, the
// start and end of each app's sync (the app as its salted reference), stale agents, failed commands.
//
// Main thread only. One per process (main() builds it and hands it down).
#include <sys/types.h>

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

#include "Catalog/ReportCadence.h"
#include "Model/Accounts/DiscoveredASCApp.h"
#include "Model/Agent/AgentEvent.h"
#include "Model/Agent/AgentStatus.h"
#include "Model/Agent/BackfillOutcome.h"
#include "Model/Agent/IntegrationFetchOutcome.h"
#include "Model/Metrics/SyncEngineProgress.h"
#include "Model/Reviews/RatingsFetchState.h"
#include "Services/Agent/AgentProtocol.h"
#include "Services/Agent/AgentSocketClient.h"
#include "Services/Storage/DataStoreChanges.h"
#include "Services/Storage/NotificationCenter.h"
#include "app/Services/Common/TaskClock.h"

namespace orv {

class DataStore;

// Why an awaited agent operation did not give an answer.
class AgentClientError {
public:
    enum class Kind { failed, agentUnavailable };

    static AgentClientError failed(QString text) { return AgentClientError(Kind::failed, std::move(text)); }
    static AgentClientError agentUnavailable() { return AgentClientError(Kind::agentUnavailable, {}); }

    Kind kind() const { return m_kind; }
    // The text to show: the failure's own text, or the agent-unavailable sentence.
    QString description() const;

    bool operator==(const AgentClientError&) const = default;

    static constexpr const char* unavailableText =
        "Orvenna’s background agent isn’t running, so data can’t be refreshed. Quit and reopen Orvenna "
        "to restart it.";
    static constexpr const char* unreadableReplyText = "The background agent sent an unreadable reply.";

private:
    AgentClientError(Kind kind, QString text) : m_kind(kind), m_text(std::move(text)) {}
    Kind m_kind;
    QString m_text;
};

// The answer of an awaited operation, or its error.
template <class T>
class AgentCallResult {
public:
    AgentCallResult(T value) : m_value(std::move(value)) {}
    AgentCallResult(AgentClientError error) : m_error(std::move(error)) {}

    bool ok() const { return m_value.has_value(); }
    const T& value() const { return *m_value; }
    const AgentClientError& error() const { return *m_error; }

private:
    std::optional<T> m_value;
    std::optional<AgentClientError> m_error;
};

class AgentClient : public QObject {
    Q_OBJECT
public:
    // What the application knows of the agent.
    class Availability {
    public:
        enum class Kind { connecting, connected, unavailable };

        static Availability connecting() { return Availability(Kind::connecting, {}); }
        // `agentVersion` from the agent's status.
        static Availability connected(QString agentVersion) {
            return Availability(Kind::connected, std::move(agentVersion));
        }
        // `reason` is shown to the user.
        static Availability unavailable(QString reason) {
            return Availability(Kind::unavailable, std::move(reason));
        }

        Kind kind() const { return m_kind; }
        // The agent's version when connected, the reason when unavailable, else empty.
        QString text() const { return m_text; }
        bool operator==(const Availability&) const = default;

    private:
        Availability(Kind kind, QString text) : m_kind(kind), m_text(std::move(text)) {}
        Kind m_kind;
        QString m_text;
    };

    // The answer to a notification permission request.
    struct NotificationAuthorization {
        bool granted = false;
        // The user turned the agent's notifications off in the system settings.
        bool denied = false;
        bool operator==(const NotificationAuthorization&) const = default;
    };

    // The delays of the reconnect schedule, by loss count (the last repeats).
    static const QList<int>& reconnectDelaysSeconds();
    static constexpr int configDebounceMs = 150;

    struct Environment {
        // The agent's socket and the check of the process listening there.
        QString socketPath;
        AgentSocketClient::PeerCheck agentCheck;
        // Default: TaskClock::system().
        TaskClock* clock = nullptr;
        // Sent with the hello; "?" when empty.
        QString clientVersion;
        // The agent of this bundle: its executable, the bundle folder it reports, and its
        // "<version> (<build>)" (nothing when it cannot be told).
        QString embeddedAgentPath;
        QString embeddedBundlePath;
        std::function<std::optional<QString>()> embeddedAgentVersion;
        // The login agent's status as the reason shown after the fourth loss.
        std::function<QString()> serviceStatusReason;
        // Unregisters and registers the login agent again (an agent of another bundle runs).
        std::function<void()> reregisterLoginAgent;
        // Starts the agent when none runs (the connection found no agent listening).
        std::function<void()> launchAgent;
        // Quits the application (the agent's quitRequested event).
        std::function<void()> terminateApplication;
        // The running agent processes of this bundle that serve the store's data folder, and how one
        // is asked to end. Default: AgentProcesses over embeddedAgentPath.
        std::function<QList<pid_t>()> runningAgents;
        std::function<void(pid_t)> terminateProcess;
        // Whether a refused process at the socket is an older build of our agent (its executable
        // replaced while it ran). Default: AgentProcesses::isReplacedBuild.
        std::function<bool(pid_t)> isReplacedAgent;
        int connectTimeoutMs = 2000;
    };

    AgentClient(DataStore& store, NotificationCenter& notifications, Environment environment,
                QObject* parent = nullptr);
    ~AgentClient() override;

    // ---- state the views read ----
    const Availability& availability() const { return m_availability; }
    const QSet<QString>& syncingAppIDs() const { return m_syncingAppIDs; }
    const QMap<QString, SyncEngineProgress>& syncProgress() const { return m_syncProgress; }
    const std::optional<RatingsFetchState>& ratingsFetch() const { return m_ratingsFetch; }
    const QList<DiscoveredASCApp>& availableApps() const { return m_availableApps; }
    bool hasConnection() const { return m_hasConnection; }
    qint64 reconnectAttempts() const { return m_reconnectAttempts; }
    bool isQuitting() const { return m_isQuitting; }

    // Replaces Environment::terminateApplication (the application's quit exists after the client).
    void setTerminateApplication(std::function<void()> terminate) {
        m_environment.terminateApplication = std::move(terminate);
    }

    // ---- the connection ----
    // The first start: clears quitting, connects, and from now on tells the agent, debounced by
    // 150 ms, after every save of config.json.
    void start();
    // A later start in the same run: clears quitting and the loss count, then connects.
    void restart();
    // Replaces the connection (see the class comment). Changes neither availability nor the count.
    void connect();
    // Stops the agent: "quit" over the connection, or without one every running agent process of
    // this bundle is asked to end. Later losses are not answered with a reconnect.
    void quitAgent();
    // quitAgent(), then waits (100 rounds of 100 ms at most) until no agent process of this bundle
    // runs; `done` runs once afterwards, on the main thread, unless `context` is gone.
    void stopForAppUpdate(QObject* context, std::function<void()> done);

    // ---- operations ----
    using TextDone = std::function<void(const AgentCallResult<std::optional<QString>>&)>;
    void refresh(const QString& appID, QObject* context, TextDone done);
    void refreshAll();
    void refreshRatings(const QString& appID);
    void refreshListing(const QString& appID, QObject* context, TextDone done);
    void fetchListingVersion(const QString& appID, const QString& versionID, QObject* context, TextDone done);
    void refreshReviews(const QString& appID, QObject* context, TextDone done);
    void requestBackfill(const QString& appID, QObject* context,
                         std::function<void(const AgentCallResult<BackfillOutcome>&)> done);
    void fetchIntegrationNow(const QUuid& integrationID, QObject* context,
                             std::function<void(const AgentCallResult<IntegrationFetchOutcome>&)> done);
    void dismissInsights(const QString& appID, const QStringList& insightIDs, QObject* context,
                         std::function<void(const AgentCallResult<qint64>&)> done);
    void generateReport(const QString& appID, ReportCadence cadence, QObject* context, TextDone done);
    void requestNotificationAuthorization(
        QObject* context, std::function<void(const AgentCallResult<NotificationAuthorization>&)> done);
    void checkSchedule();
    // Nothing is sent for an empty list.
    void appsAdded(const QStringList& appIDs);
    // Takes the apps out of availableApps (without a signal) and tells the agent; nothing at
    // all for an empty list.
    void acknowledgeAvailableApps(const QStringList& appIDs);

Q_SIGNALS:
    // `availability` changed.
    void availabilityDidChange();
    // `availableApps` was replaced by an event or a hello.
    void availableAppsDidChange();

private:
    using RawDone = std::function<void(const AgentSocketClient::Result&)>;

    using Request = AgentProtocol::Request;

    void call(const Request& request, QObject* context, RawDone done);
    void send(const Request& request);
    template <class T>
    void callDecoding(const Request& request, QObject* context,
                      std::function<void(const AgentCallResult<T>&)> done,
                      std::function<std::optional<T>(const QJsonValue&)> decode);
    void callText(const Request& request, QObject* context, TextDone done);

    void hello(quint64 generation);
    void apply(const AgentStatus& status);
    void restartAgentIfStale(const AgentStatus& status);
    void connectionDidDrop(quint64 generation);
    void checkRefusedAgent(const std::optional<PeerCredentials>& peer);
    void receive(const QJsonObject& event);
    void handle(const AgentEvent& event);
    void scheduleConfigDidChange();
    void setAvailability(const Availability& availability);
    void announce(void (AgentClient::*signal)());
    // Announces a store change on the centre (DataStoreChanges::announce).
    void post(DataStoreChanges::Change change);
    void post(DataStoreChanges::AppChange change, const std::optional<QString>& appID = std::nullopt);
    void post(DataStoreChanges::OneAppChange change, const QString& appID);
    void waitForAgentsToStop(int round, QPointer<QObject> context, bool hasContext,
                             std::function<void()> done);
    bool isMakingFirstConnection() const;
    // Sends the operations that waited for the first connection, or fails them when it was not made.
    void sendWaitingCalls();
    void failWaitingCalls();

    DataStore& m_store;
    NotificationCenter& m_notifications;
    Environment m_environment;
    TaskClock& m_clock;
    AgentSocketClient m_socket;

    Availability m_availability = Availability::connecting();
    QSet<QString> m_syncingAppIDs;
    QMap<QString, SyncEngineProgress> m_syncProgress;
    std::optional<RatingsFetchState> m_ratingsFetch;
    QList<DiscoveredASCApp> m_availableApps;

    bool m_hasConnection = false;
    bool m_hasStarted = false;
    // A hello has brought a connection up since start().
    bool m_hasConnected = false;
    struct WaitingCall {
        Request request;
        QPointer<QObject> context;
        bool hasContext = false;
        RawDone done;
    };
    QList<WaitingCall> m_waitingCalls;
    quint64 m_generation = 0;
    // The newest generation whose loss has been counted.
    quint64 m_lostGeneration = 0;
    qint64 m_reconnectAttempts = 0;
    bool m_isQuitting = false;
    std::unique_ptr<TaskClock::Wait> m_reconnectWait;
    std::unique_ptr<TaskClock::Wait> m_configSaveDebounce;
    std::unique_ptr<TaskClock::Wait> m_stopWait;
};

}  // namespace orv
