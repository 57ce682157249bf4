/*
 * Keeps a socket connection to the background agent and mirrors what the agent reports into fields
 * and change notifications. A connection runs through connect, hello and apply; a loss runs
 * through connectionDidDrop, which waits and connects again unless m_isQuitting is set.
 * m_generation numbers the attempts, so a late callback of an earlier one is recognised and
 * ignored. Requests leave in two ways: call gives its caller an outcome and may hold the request
 * during the first connection, while send drops it when there is no connection and only logs a
 * failure.
 */
#include "app/Services/Agent/AgentClient.h"

#include <QFileInfo>
#include <QJsonArray>
#include <limits>
#include <utility>

#include "Services/Storage/DataStore.h"
#include "Services/Storage/DataStoreChanges.h"
#include "app/Services/Agent/AgentProcesses.h"
#include "platform/AppLog.h"
#include "platform/JsonCoding.h"
#include "utils/Dispatch.h"

namespace orv {

namespace {

// A request has no time limit of its own: it ends with the agent's answer or with the connection.
constexpr int noTimeLimitMs = std::numeric_limits<int>::max();
// Together with stopRoundDelay this bounds the wait for the agent's end: 100 rounds of 100 ms are
// about ten seconds, plus the time the process checks take.
constexpr int stopRounds = 100;
constexpr std::chrono::milliseconds stopRoundDelay{100};

using Op = AgentProtocol::Op;

// Meant for results that are not ok. No agent and a refused peer look the same to the caller,
// agentUnavailable; the other cases keep a text of their own.
AgentClientError errorOf(const AgentSocketClient::Result& result) {
    using Status = AgentSocketClient::Result::Status;
    switch (result.status) {
        case Status::notReachable:
        case Status::refused:
            return AgentClientError::agentUnavailable();
        case Status::failed:
            return AgentClientError::failed(result.message);
        case Status::disconnected:
            return AgentClientError::failed(QStringLiteral("The connection to the background agent ended."));
        case Status::timedOut:
        case Status::replied:
            break;
    }
    return AgentClientError::failed(result.message);
}

// A reply that is no object and one whose fields do not decode both give no value, so callers have
// a single case to turn into the unreadable-reply error. Only Error is caught; another exception
// type passes through.
template <class T>
std::optional<T> decodeObject(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    try {
        return T::fromJson(json::Object(value.toObject()));
    } catch (const Error&) {
        return std::nullopt;
    }
}

}  // namespace

QString AgentClientError::description() const {
    return m_kind == Kind::agentUnavailable ? QString::fromUtf8(unavailableText) : m_text;
}

const QList<int>& AgentClient::reconnectDelaysSeconds() {
    static const QList<int> delays{1, 2, 5, 10, 30};
    return delays;
}

// The initializers after m_environment read the member, because the parameter has been moved from
// by then; m_environment must stay declared before m_clock and m_socket. Process functions the
// caller left empty get real defaults here, so later code can call runningAgents and
// terminateProcess without a check.
AgentClient::AgentClient(DataStore& store, NotificationCenter& notifications, Environment environment,
                         QObject* parent)
    : QObject(parent),
      m_store(store),
      m_notifications(notifications),
      m_environment(std::move(environment)),
      m_clock(m_environment.clock ? *m_environment.clock : TaskClock::system()),
      m_socket(m_environment.agentCheck) {
    const QString agentPath = m_environment.embeddedAgentPath;
    if (!m_environment.runningAgents)
        m_environment.runningAgents = [agentPath, dataRoot = m_store.rootURL()] {
            return AgentProcesses::running(agentPath, dataRoot);
        };
    if (!m_environment.terminateProcess) m_environment.terminateProcess = &AgentProcesses::terminate;
    if (!m_environment.isReplacedAgent)
        m_environment.isReplacedAgent = [agentPath](pid_t pid) {
            return AgentProcesses::isReplacedBuild(pid, agentPath);
        };
    // The socket client reports the end of the current connection only: it forgets an older
    // socket's signals when it makes a new one.
    QObject::connect(&m_socket, &AgentSocketClient::disconnected, this,
                     [this] { connectionDidDrop(m_generation); });
    QObject::connect(&m_socket, &AgentSocketClient::eventReceived, this, &AgentClient::receive);
}

AgentClient::~AgentClient() = default;

// ---- the connection ----

void AgentClient::start() {
    // May be called again, for example after quitAgent: it lifts the quitting state and connects
    // anew. The configSaved connection is made on the first call only, since a second one would
    // run the slot twice for each save.
    m_isQuitting = false;
    const bool first = !std::exchange(m_hasStarted, true);
    connect();
    if (first) {
        QObject::connect(&m_store.changes(), &DataStoreChanges::configSaved, this,
                         &AgentClient::scheduleConfigDidChange);
    }
}

// Clearing the attempt count puts the next loss back at the shortest delay and at "connecting"
// instead of "unavailable".
void AgentClient::restart() {
    m_isQuitting = false;
    m_reconnectAttempts = 0;
    connect();
}

void AgentClient::connect() {
    // Raising the number first makes callbacks still queued for the previous attempt fail their
    // generation check. Dropping the reconnect timer keeps it from starting another attempt beside
    // this one.
    const quint64 generation = ++m_generation;
    m_reconnectWait.reset();
    QString error;
    std::optional<PeerCredentials> refusedPeer;
    // Replaces the socket: requests still waiting on the previous one fail once, later.
    const auto status = m_socket.connectToAgent(m_environment.socketPath, m_environment.connectTimeoutMs,
                                                &error, &refusedPeer);
    // For connectToAgent, replied stands for a connection that was made; any other status is a
    // failed attempt.
    if (status != AgentSocketClient::Result::Status::replied) {
        m_hasConnection = false;
        // A refused peer means something already holds the socket, so launching another agent is
        // not tried; the peer is examined instead.
        if (status == AgentSocketClient::Result::Status::refused)
            checkRefusedAgent(refusedPeer);
        else if (m_environment.launchAgent)
            qsw::runCallback("agent launch", m_environment.launchAgent);
        // The loss is reported from the event loop, so a caller of start or restart does not see
        // the availability change inside its own call. If another connect comes first, the
        // generation check discards this report.
        qsw::mainAsync(this, [this, generation] { connectionDidDrop(generation); });
        return;
    }
    m_hasConnection = true;
    qsw::mainAsync(this, [this, generation] { hello(generation); });
}

// Ends a process only when its credentials are known and isReplacedAgent recognises it as an
// earlier build. Any other refused peer is left running, and the normal reconnect delays apply.
void AgentClient::checkRefusedAgent(const std::optional<PeerCredentials>& peer) {
    if (!peer || !m_environment.isReplacedAgent || !m_environment.isReplacedAgent(peer->pid)) return;
    // An older build of our own agent still holds the socket; it cannot pass the check, so it
    // cannot be asked over the socket. It is asked to end, and the next attempt starts the current one.
    ORV_LOG(QStringLiteral("AgentClient: agent bundle is stale; re-registering"));
    m_environment.terminateProcess(peer->pid);
}

void AgentClient::hello(quint64 generation) {
    // Runs from the event loop, so the connection may have been lost or replaced since connect
    // queued it.
    if (generation != m_generation || !m_hasConnection) return;
    const QString version =
        m_environment.clientVersion.isEmpty() ? QStringLiteral("?") : m_environment.clientVersion;
    // The agent refuses a client of another data folder, so a socket shared by mistake never carries
    // this folder's requests to another folder's agent.
    m_socket.request(AgentProtocol::request<Op::hello>(version, std::optional(m_store.rootURL())),
                     noTimeLimitMs, this, [this, generation](const AgentSocketClient::Result& result) {
                         if (generation != m_generation) return;  // an older connection's answer
                         if (!result.ok()) {
                             // Here the agent did answer, with a refusal, so the socket is still
                             // open and has to be closed by hand. Should the close also be
                             // signalled, connectionDidDrop counts the loss once per generation.
                             if (result.status == AgentSocketClient::Result::Status::failed) {
                                 ORV_LOG(QStringLiteral("AgentClient: the agent refused the connection: ") +
                                         result.message);
                                 m_socket.disconnectFromAgent();
                             }
                             connectionDidDrop(generation);
                             return;
                         }
                         const auto status = decodeObject<AgentStatus>(result.reply);
                         // An unreadable status leaves the socket open and starts no reconnect
                         // timer; the availability becomes unavailable, which also fails the calls
                         // held back so far.
                         if (!status) {
                             setAvailability(Availability::unavailable(
                                 QString::fromUtf8(AgentClientError::unreadableReplyText)));
                             return;
                         }
                         apply(*status);
                     });
}

// Takes the agent's status as the whole truth: the mirrored fields are replaced, not merged. They
// are set before setAvailability because its observers may read them at once. Held calls go out
// before the stale check, which may ask this agent to quit.
void AgentClient::apply(const AgentStatus& status) {
    m_reconnectAttempts = 0;
    m_syncingAppIDs = QSet<QString>(status.syncingAppIDs.begin(), status.syncingAppIDs.end());
    m_syncProgress = status.syncProgress;
    m_ratingsFetch = status.ratingsFetch;
    m_availableApps = status.availableApps.value_or(QList<DiscoveredASCApp>());
    // Read before setAvailability changes it; otherwise the connection would never be logged.
    const bool wasConnected = m_availability.kind() == Availability::Kind::connected;
    m_hasConnected = true;
    setAvailability(Availability::connected(status.agentVersion));
    if (!wasConnected) ORV_LOG(QStringLiteral("AgentClient: connected to agent %1").arg(status.agentVersion));
    // What the agent wrote while the application was not connected is read again.
    m_store.reloadConfig();
    m_store.invalidateCaches();
    post(&DataStoreChanges::syncStateChanged);
    announce(&AgentClient::availableAppsDidChange);
    sendWaitingCalls();
    restartAgentIfStale(status);
}

// Compares the running agent with the embedded one in three steps, each reached only if the one
// before found no difference: version, modification time, bundle path. A version that cannot be
// read is skipped. Without an embedded executable there is nothing to compare, and the running
// agent stays.
void AgentClient::restartAgentIfStale(const AgentStatus& status) {
    if (!QFileInfo(m_environment.embeddedAgentPath).isFile()) return;
    bool stale = false;
    const std::optional<QString> embeddedVersion =
        m_environment.embeddedAgentVersion ? m_environment.embeddedAgentVersion() : std::nullopt;
    if (embeddedVersion && *embeddedVersion != status.agentVersion) {
        stale = true;
    } else {
        const QFileInfo executable(m_environment.embeddedAgentPath);
        const std::optional<QDateTime> embeddedDate =
            executable.exists() ? std::optional(executable.lastModified()) : std::nullopt;
        const std::optional<QDateTime>& runningDate = status.executableModifiedAt;
        // A date known on one side only counts as a difference; two missing dates fall through to
        // the path comparison.
        if (embeddedDate.has_value() != runningDate.has_value())
            stale = true;
        else if (embeddedDate && std::abs(embeddedDate->msecsTo(*runningDate)) >= 1000)
            stale = true;
        else
            stale = status.bundlePath != m_environment.embeddedBundlePath;
    }
    if (!stale) return;
    ORV_LOG(QStringLiteral("AgentClient: agent bundle is stale; re-registering"));
    // An agent from the same bundle path only has to quit. m_isQuitting stays false, so the lost
    // connection leads to a reconnect, and a failed attempt there runs launchAgent. An agent from
    // another path needs the login registration renewed instead.
    if (status.bundlePath == m_environment.embeddedBundlePath)
        send(AgentProtocol::request<Op::quit>());
    else if (m_environment.reregisterLoginAgent)
        qsw::runCallback("login agent registration", m_environment.reregisterLoginAgent);
}

// Both the socket signal and a failed hello can report the same loss, and a failed connect reports
// its own. m_lostGeneration lets the first report through and stops the rest, so one loss raises
// the attempt count by one and starts one timer.
void AgentClient::connectionDidDrop(quint64 generation) {
    // A loss is counted once, and only for the current connection.
    if (generation != m_generation || m_lostGeneration == generation) return;
    m_lostGeneration = generation;
    m_hasConnection = false;
    // After a wanted quit the loss is expected: no retry is planned and the availability is left
    // as it was.
    if (m_isQuitting) return;
    m_syncingAppIDs.clear();
    m_syncProgress.clear();
    m_ratingsFetch.reset();
    const qint64 attempt = ++m_reconnectAttempts;
    // The first three losses in a row still show as connecting; from the fourth on the state is
    // unavailable, which also fails held calls. The count returns to zero in apply and restart.
    if (attempt <= 3)
        setAvailability(Availability::connecting());
    else
        setAvailability(Availability::unavailable(m_environment.serviceStatusReason
                                                      ? m_environment.serviceStatusReason()
                                                      : QStringLiteral("Unknown")));
    const QList<int>& delays = reconnectDelaysSeconds();
    // Attempts count from 1 and the list from 0, and the last delay repeats: attempt 1 waits 1 s,
    // attempt 3 waits 5 s, attempt 5 waits 30 s, and attempt 9 takes min(9, 5) - 1 = 4, again 30
    // s.
    const int delay = delays.at(static_cast<qsizetype>(std::min<qint64>(attempt, delays.size()) - 1));
    m_reconnectWait = m_clock.after(std::chrono::seconds(delay), [this] {
        if (!m_hasConnection && !m_isQuitting) connect();
    });
}

// m_isQuitting is set first, so the loss that follows the quit request starts no reconnect. Both
// timers are dropped for the same reason: neither may connect or send once quitting has begun.
// Without a connection the agent cannot be asked, so the processes found running are ended
// directly.
void AgentClient::quitAgent() {
    m_isQuitting = true;
    failWaitingCalls();
    m_configSaveDebounce.reset();
    m_reconnectWait.reset();
    if (!m_hasConnection) {
        for (const pid_t pid : m_environment.runningAgents()) m_environment.terminateProcess(pid);
        return;
    }
    send(AgentProtocol::request<Op::quit>());
}

void AgentClient::stopForAppUpdate(QObject* context, std::function<void()> done) {
    quitAgent();
    waitForAgentsToStop(0, context, context != nullptr, std::move(done));
}

// Polls the process list, one round per timer, until no agent is left or the rounds run out.
// hasContext is carried separately because a null QPointer alone cannot tell "no context was
// given", where done must run, from "the context was destroyed", where it must not.
void AgentClient::waitForAgentsToStop(int round, QPointer<QObject> context, bool hasContext,
                                      std::function<void()> done) {
    const auto finish = [context, hasContext](const std::function<void()>& work) {
        if (hasContext && !context) return;
        qsw::runCallback("agent stop handler", work);
    };
    if (m_environment.runningAgents().isEmpty()) {
        // Never inside stopForAppUpdate itself.
        qsw::mainAsync(this, [finish, done] { finish(done); });
        return;
    }
    // Rounds count from 0, so the list is checked 101 times with 100 waits between. done runs
    // after a timeout too; the caller is not told which way the wait ended.
    if (round == stopRounds) {
        ORV_LOG(QStringLiteral("AgentClient: timed out waiting for the agent to stop before app update"));
        qsw::mainAsync(this, [finish, done] { finish(done); });
        return;
    }
    m_stopWait = m_clock.after(stopRoundDelay, [this, round, context, hasContext, done] {
        waitForAgentsToStop(round + 1, context, hasContext, done);
    });
}

// ---- events ----

void AgentClient::receive(const QJsonObject& event) {
    std::optional<AgentEvent> decoded;
    try {
        decoded = AgentEvent::fromJson(json::Object(event));
    } catch (const Error&) {
        return;  // an event of another version, or damaged: dropped without a word
    }
    handle(*decoded);
}

// In the cases that change mirrored fields or cached data, this is done before the notification
// goes out, so an observer that reads back on the signal gets the new state.
void AgentClient::handle(const AgentEvent& event) {
    using Case = AgentEvent::Case;
    switch (event.kind()) {
        case Case::syncStateDidChange: {
            const auto& change = *event.as<AgentEvent::SyncStateDidChange>();
            if (change.syncing) {
                m_syncingAppIDs.insert(change.appID);
            } else {
                m_syncingAppIDs.remove(change.appID);
                // Progress belongs to a running sync, so it goes with it; otherwise the next sync
                // of this app would begin with the old figure.
                m_syncProgress.remove(change.appID);
            }
            m_store.syncState().invalidate(change.appID);
            ORV_LOG(QStringLiteral("AgentClient: %1 %2")
                        .arg(AppLog::reference(QStringLiteral("app"), change.appID),
                             change.syncing ? QStringLiteral("started syncing")
                                            : QStringLiteral("finished syncing")));
            post(&DataStoreChanges::syncStateChanged, change.appID);
            return;
        }
        case Case::syncProgressDidChange: {
            const auto& change = *event.as<AgentEvent::SyncProgressDidChange>();
            // Progress that arrives for an app not marked as syncing is dropped, so it cannot
            // bring back an entry removed when the sync finished.
            if (!m_syncingAppIDs.contains(change.appID)) return;
            m_syncProgress.insert(change.appID, change.progress);
            post(&DataStoreChanges::syncProgressChanged, change.appID);
            return;
        }
        case Case::metricsDidChange:
            m_store.invalidateMetrics(event.as<AgentEvent::MetricsDidChange>()->appID);
            return;
        case Case::insightsDidChange:
            m_store.invalidateInsights(event.as<AgentEvent::InsightsDidChange>()->appID);
            return;
        case Case::eventsDidChange:
            m_store.invalidateVersionEvents(event.as<AgentEvent::EventsDidChange>()->appID);
            return;
        case Case::ratingsFetchStateDidChange:
            m_ratingsFetch = event.as<AgentEvent::RatingsFetchStateDidChange>()->state;
            post(&DataStoreChanges::ratingsFetchStateChanged);
            return;
        case Case::ratingsFetchProgressDidChange:
            // A fraction without a known fetch has nothing to be stored in and is dropped, though
            // the notification is still posted.
            if (m_ratingsFetch)
                m_ratingsFetch->fraction = event.as<AgentEvent::RatingsFetchProgressDidChange>()->fraction;
            post(&DataStoreChanges::ratingsFetchProgressChanged);
            return;
        case Case::availableAppsDidChange:
            m_availableApps = event.as<AgentEvent::AvailableAppsDidChange>()->apps;
            announce(&AgentClient::availableAppsDidChange);
            return;
        case Case::reportStatusDidChange:
            post(&DataStoreChanges::reportStatusChanged);
            return;
        case Case::quitRequested:
            // Set before the application is asked to end, so the agent closing its side does not
            // set off a reconnect and launch it again.
            m_isQuitting = true;
            failWaitingCalls();
            if (m_environment.terminateApplication)
                qsw::runCallback("application quit", m_environment.terminateApplication);
            return;
    }
}

void AgentClient::scheduleConfigDidChange() {
    // Each save replaces the pending timer, so a burst of saves ends in one message after the
    // last. The connection is checked when the timer fires, not when the save happens; without one
    // the message is dropped.
    m_configSaveDebounce = m_clock.after(std::chrono::milliseconds(configDebounceMs), [this] {
        if (m_hasConnection) send(AgentProtocol::request<Op::configDidChange>());
    });
}

// An unchanged value stays silent, which keeps repeated losses from announcing the same state
// again. The member is assigned first, so observers and isMakingFirstConnection already see the
// new value.
void AgentClient::setAvailability(const Availability& availability) {
    if (availability == m_availability) return;
    m_availability = availability;
    if (availability.kind() == Availability::Kind::unavailable) failWaitingCalls();
    announce(&AgentClient::availabilityDidChange);
}

void AgentClient::announce(void (AgentClient::*signal)()) {
    // The observers run inside the barrier, as those of the posted notifications do.
    qsw::runCallback("agent client observer", [this, signal] { (this->*signal)(); });
}

void AgentClient::post(DataStoreChanges::Change change) {
    DataStoreChanges::announce(m_notifications, change);
}

void AgentClient::post(DataStoreChanges::AppChange change, const std::optional<QString>& appID) {
    DataStoreChanges::announce(m_notifications, change, appID);
}

void AgentClient::post(DataStoreChanges::OneAppChange change, const QString& appID) {
    DataStoreChanges::announce(m_notifications, change, appID);
}

// ---- operations ----

bool AgentClient::isMakingFirstConnection() const {
    return m_hasStarted && !m_hasConnected && !m_isQuitting &&
           m_availability.kind() == Availability::Kind::connecting;
}

void AgentClient::sendWaitingCalls() {
    // The list is emptied before the loop because call may append to m_waitingCalls again if the
    // connection is already gone. A call whose context has been destroyed is skipped.
    const QList<WaitingCall> waiting = std::exchange(m_waitingCalls, {});
    for (const WaitingCall& call : waiting) {
        if (call.hasContext && !call.context) continue;
        this->call(call.request, call.context.data(), call.done);
    }
}

void AgentClient::failWaitingCalls() {
    const QList<WaitingCall> waiting = std::exchange(m_waitingCalls, {});
    for (const WaitingCall& call : waiting) {
        // Each failure is posted, not run here, so a handler cannot call back into the client in
        // the middle of a state change. The context is checked when the handler's turn comes, as
        // it may be destroyed in between.
        qsw::mainAsync(this, [call] {
            if (call.hasContext && !call.context) return;
            AgentSocketClient::Result result;
            result.status = AgentSocketClient::Result::Status::notReachable;
            qsw::runCallback("agent reply handler", [&] { call.done(result); });
        });
    }
}

void AgentClient::call(const Request& request, QObject* context, RawDone done) {
    // Both are asked because m_hasConnection follows the socket's signal and can lag behind the
    // socket itself.
    if (!m_hasConnection || !m_socket.isConnected()) {
        if (isMakingFirstConnection()) {
            m_waitingCalls.append({request, QPointer<QObject>(context), context != nullptr, std::move(done)});
            return;
        }
        // Answered at once, though never inside the call.
        QPointer<QObject> guard(context);
        // Noted now, since the guard later reads as null both for a missing context and for a
        // destroyed one.
        const bool hasContext = context != nullptr;
        qsw::mainAsync(this, [guard, hasContext, done = std::move(done)] {
            if (hasContext && !guard) return;
            AgentSocketClient::Result result;
            result.status = AgentSocketClient::Result::Status::notReachable;
            qsw::runCallback("agent reply handler", [&] { done(result); });
        });
        return;
    }
    m_socket.request(request, noTimeLimitMs, context, std::move(done));
}

// For commands nobody waits on. They are not held during the first connection as those of call
// are, so one sent too early is lost without a log line.
void AgentClient::send(const Request& request) {
    if (!m_hasConnection || !m_socket.isConnected()) return;
    m_socket.request(request, noTimeLimitMs, this, [](const AgentSocketClient::Result& result) {
        if (!result.ok())
            ORV_LOG(QStringLiteral("AgentClient: command failed: %1").arg(errorOf(result).description()));
    });
}

// Turns a raw result into one of three outcomes: the transport or agent error, the
// unreadable-reply error when decode gives no value, or the decoded value. A decode function
// signals failure by returning nothing.
template <class T>
void AgentClient::callDecoding(const Request& request, QObject* context,
                               std::function<void(const AgentCallResult<T>&)> done,
                               std::function<std::optional<T>(const QJsonValue&)> decode) {
    call(request, context, [done = std::move(done), decode = std::move(decode)](const auto& result) {
        if (!result.ok()) {
            done(AgentCallResult<T>(errorOf(result)));
            return;
        }
        std::optional<T> value = decode(result.reply);
        if (!value) {
            done(AgentCallResult<T>(
                AgentClientError::failed(QString::fromUtf8(AgentClientError::unreadableReplyText))));
            return;
        }
        done(AgentCallResult<T>(std::move(*value)));
    });
}

void AgentClient::callText(const Request& request, QObject* context, TextDone done) {
    // Two optionals are nested: the outer says whether the reply was readable, the inner whether
    // it held a text. A null reply is a success without text, "abc" a success with it, and the
    // number 5 an unreadable reply.
    callDecoding<std::optional<QString>>(
        request, context, std::move(done),
        [](const QJsonValue& reply) -> std::optional<std::optional<QString>> {
            if (reply.isNull() || reply.isUndefined()) return std::optional<QString>();
            if (reply.isString()) return std::optional<QString>(reply.toString());
            return std::nullopt;
        });
}

void AgentClient::refresh(const QString& appID, QObject* context, TextDone done) {
    callText(AgentProtocol::request<Op::refresh>(appID), context, std::move(done));
}

void AgentClient::refreshAll() {
    send(AgentProtocol::request<Op::refreshAll>());
}

void AgentClient::refreshRatings(const QString& appID) {
    send(AgentProtocol::request<Op::refreshRatings>(appID));
}

void AgentClient::refreshListing(const QString& appID, QObject* context, TextDone done) {
    callText(AgentProtocol::request<Op::refreshListing>(appID), context, std::move(done));
}

void AgentClient::fetchListingVersion(const QString& appID, const QString& versionID, QObject* context,
                                      TextDone done) {
    callText(AgentProtocol::request<Op::fetchListingVersion>(appID, versionID), context, std::move(done));
}

void AgentClient::refreshReviews(const QString& appID, QObject* context, TextDone done) {
    callText(AgentProtocol::request<Op::refreshReviews>(appID), context, std::move(done));
}

void AgentClient::requestBackfill(const QString& appID, QObject* context,
                                  std::function<void(const AgentCallResult<BackfillOutcome>&)> done) {
    callDecoding<BackfillOutcome>(AgentProtocol::request<Op::requestBackfill>(appID), context,
                                  std::move(done), &decodeObject<BackfillOutcome>);
}

void AgentClient::fetchIntegrationNow(
    const QUuid& integrationID, QObject* context,
    std::function<void(const AgentCallResult<IntegrationFetchOutcome>&)> done) {
    // The identifier is sent as upper-case UUID text without braces, whereas QUuid writes lower
    // case by default.
    callDecoding<IntegrationFetchOutcome>(AgentProtocol::request<Op::fetchIntegrationNow>(
                                              integrationID.toString(QUuid::WithoutBraces).toUpper()),
                                          context, std::move(done), &decodeObject<IntegrationFetchOutcome>);
}

void AgentClient::dismissInsights(const QString& appID, const QStringList& insightIDs, QObject* context,
                                  std::function<void(const AgentCallResult<qint64>&)> done) {
    callDecoding<qint64>(AgentProtocol::request<Op::dismissInsights>(appID, insightIDs), context,
                         std::move(done), [](const QJsonValue& reply) -> std::optional<qint64> {
                             // JSON numbers arrive as doubles, so the count is checked as a double
                             // and then cut to an integer. Any other type is an unreadable reply,
                             // not a zero.
                             if (!reply.isDouble()) return std::nullopt;
                             return static_cast<qint64>(reply.toDouble());
                         });
}

void AgentClient::generateReport(const QString& appID, ReportCadence cadence, QObject* context,
                                 TextDone done) {
    callText(AgentProtocol::request<Op::generateReport>(appID, cadence.rawValue()), context, std::move(done));
}

void AgentClient::requestNotificationAuthorization(
    QObject* context, std::function<void(const AgentCallResult<NotificationAuthorization>&)> done) {
    callDecoding<NotificationAuthorization>(
        AgentProtocol::request<Op::requestNotificationAuthorization>(), context, std::move(done),
        [](const QJsonValue& reply) -> std::optional<NotificationAuthorization> {
            // A reply that is no object becomes an empty one here, so both lookups fail the isBool
            // test and no separate check is needed. A missing flag is an error and is not read as
            // false.
            const QJsonObject object = reply.toObject();
            const QJsonValue granted = object.value(QStringLiteral("granted"));
            const QJsonValue denied = object.value(QStringLiteral("denied"));
            if (!granted.isBool() || !denied.isBool()) return std::nullopt;
            return NotificationAuthorization{granted.toBool(), denied.toBool()};
        });
}

void AgentClient::checkSchedule() {
    send(AgentProtocol::request<Op::checkSchedule>());
}

void AgentClient::appsAdded(const QStringList& appIDs) {
    if (appIDs.isEmpty()) return;
    send(AgentProtocol::request<Op::appsAdded>(appIDs));
}

void AgentClient::acknowledgeAvailableApps(const QStringList& appIDs) {
    if (appIDs.isEmpty()) return;
    const QSet<QString> acknowledged(appIDs.begin(), appIDs.end());
    // The apps leave the local list at once, without waiting for the agent and without
    // availableAppsDidChange. The next status or availableApps event replaces the list with the
    // agent's own, so an acknowledgement that was not delivered can bring them back.
    m_availableApps.removeIf([&](const DiscoveredASCApp& app) { return acknowledged.contains(app.id); });
    send(AgentProtocol::request<Op::acknowledgeAvailableApps>(appIDs));
}

}  // namespace orv
