#pragma once
// Stand-ins for the window shell's suites: a manual clock for the timed steps, and a scripted agent
// on a real Unix socket that records every request line and answers what the test tells it to.
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "Services/Agent/AgentProtocol.h"
#include "app/Services/Agent/AgentClient.h"
#include "app/Services/Agent/AgentServiceManager.h"
#include "app/Services/Agent/LoginAgentService.h"
#include "app/Services/Common/TaskClock.h"
#include "platform/Error.h"
#include "platform/PeerCredentials.h"
#include "support/TestSupport.h"
#include "utils/UserDefaults.h"

namespace orvtest {

// Time moves only when the test says so; due waits run in the order of their fire times.
class ManualTaskClock : public orv::TaskClock {
public:
    struct Entry {
        qint64 fireAt = 0;
        qint64 delay = 0;
        std::function<void()> work;
        bool cancelled = false;
    };

    std::unique_ptr<Wait> after(std::chrono::milliseconds delay, std::function<void()> work) override {
        auto entry =
            std::make_shared<Entry>(Entry{m_now + delay.count(), delay.count(), std::move(work), false});
        m_entries.push_back(entry);
        return std::make_unique<Handle>(entry);
    }

    // Moves time on by `ms`, running every wait that falls due (and the event loop's queued work
    // after each).
    void advance(qint64 ms) {
        const qint64 target = m_now + ms;
        while (true) {
            std::shared_ptr<Entry> next;
            for (const auto& entry : m_entries)
                if (!entry->cancelled && entry->fireAt <= target && (!next || entry->fireAt < next->fireAt))
                    next = entry;
            if (!next) break;
            m_now = next->fireAt;
            next->cancelled = true;
            auto work = std::move(next->work);
            if (work) work();
            drainEvents();
        }
        m_now = target;
        prune();
    }

    // The delays (ms) of the waits not yet run nor cancelled, in the order they were asked for.
    std::vector<qint64> pendingDelays() {
        prune();
        std::vector<qint64> delays;
        for (const auto& entry : m_entries) delays.push_back(entry->delay);
        return delays;
    }
    qint64 now() const { return m_now; }

private:
    class Handle : public Wait {
    public:
        explicit Handle(std::shared_ptr<Entry> entry) : m_entry(std::move(entry)) {}
        ~Handle() override { m_entry->cancelled = true; }

    private:
        std::shared_ptr<Entry> m_entry;
    };

    void prune() {
        m_entries.erase(
            std::remove_if(m_entries.begin(), m_entries.end(), [](const auto& e) { return e->cancelled; }),
            m_entries.end());
    }

    qint64 m_now = 0;
    std::vector<std::shared_ptr<Entry>> m_entries;
};

inline bool admitsThisProcess(const orv::PeerCredentials& peer) {
    return peer.uid == ::getuid() && peer.pid == ::getpid();
}

using AgentOp = orv::AgentProtocol::Op;

// An agent on a real socket in this process, driven by the test: it records each request, answers
// "hello" with `status` when set (else leaves it for the test), and lets the test reply, fail, push
// events and drop the connection.
class ScriptedAgent : public QObject {
public:
    explicit ScriptedAgent(const QString& path) : m_path(path) {}
    ~ScriptedAgent() override { stop(); }

    bool listen() {
        QLocalServer::removeServer(m_path);
        m_server = std::make_unique<QLocalServer>();
        QObject::connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* socket = m_server->nextPendingConnection()) {
                m_socket = socket;
                ++connections;
                QObject::connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
        return m_server->listen(m_path);
    }
    void stop() {
        if (m_socket) m_socket->abort();
        m_server.reset();
        QLocalServer::removeServer(m_path);
    }
    void drop() {
        if (m_socket) m_socket->abort();
    }

    void write(const QJsonObject& object) {
        if (!m_socket) return;
        m_socket->write(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
        m_socket->flush();
    }
    void reply(qint64 id, const QJsonValue& value) { write({{"id", id}, {"reply", value}}); }
    void fail(qint64 id, const QString& message) { write({{"id", id}, {"error", message}}); }
    void event(const QJsonObject& event) { write({{"event", event}}); }

    // The requests received so far, oldest first.
    std::vector<QJsonObject> requests;
    // Answers "hello" at once when it holds an object.
    std::optional<QJsonValue> helloReply;
    int connections = 0;

    std::vector<QJsonObject> requestsFor(AgentOp op) const {
        std::vector<QJsonObject> found;
        for (const auto& r : requests)
            if (isRequestFor(r, op)) found.push_back(r);
        return found;
    }
    qint64 lastID(AgentOp op) const {
        const auto found = requestsFor(op);
        return found.empty() ? -1 : found.back().value("id").toInteger();
    }

private:
    static bool isRequestFor(const QJsonObject& request, AgentOp op) {
        return request.value("op").toString() == QString(orv::AgentProtocol::operation(op).name);
    }
    void read(QLocalSocket* socket) {
        while (socket->canReadLine()) {
            const QJsonObject request = QJsonDocument::fromJson(socket->readLine()).object();
            requests.push_back(request);
            if (isRequestFor(request, AgentOp::hello) && helloReply && socket == m_socket)
                reply(request.value("id").toInteger(), *helloReply);
        }
    }

    QString m_path;
    std::unique_ptr<QLocalServer> m_server;
    QPointer<QLocalSocket> m_socket;
};

// Records what the manager asks; unregistering answers when the test says so.
class FakeLoginAgentService : public orv::LoginAgentService {
public:
    Status currentStatus = Status::notRegistered;
    QByteArray text = "unit v1";
    std::optional<QString> registerFailure;
    std::optional<QString> unregisterFailure;
    QStringList calls;
    std::vector<std::function<void()>> pendingUnregisters;

    Status status() override { return currentStatus; }
    void registerService() override {
        calls << "register";
        if (registerFailure) throw orv::Error(*registerFailure);
        currentStatus = Status::enabled;
    }
    void unregister(QObject*, std::function<void(std::optional<QString>)> done) override {
        calls << "unregister";
        pendingUnregisters.push_back([this, done] {
            currentStatus = Status::notRegistered;
            done(unregisterFailure);
        });
    }
    void launch() override { calls << "launch"; }
    std::optional<QByteArray> definition() const override {
        return text.isEmpty() ? std::nullopt : std::optional(text);
    }
    void finishUnregisters() {
        auto pending = std::move(pendingUnregisters);
        pendingUnregisters.clear();
        for (auto& finish : pending) finish();
    }
};

// The login-agent manager's environment in the shell's suites: `service`, the bundle "/bundle" of
// build "1" with its agent at `agentPath`.
inline orv::AgentServiceManager::Environment loginAgentEnvironment(
    std::unique_ptr<orv::LoginAgentService> service, qsw::UserDefaults& defaults, const QString& agentPath) {
    orv::AgentServiceManager::Environment environment;
    environment.service = std::move(service);
    environment.defaults = &defaults;
    environment.applicationPath = "/bundle";
    environment.buildVersion = "1";
    environment.agentExecutablePath = agentPath;
    return environment;
}

// A client of an agent at `socketPath` that this process passes the check of (a ScriptedAgent's, or
// none), on `clock`; it never starts an agent or finds one running elsewhere.
inline orv::AgentClient::Environment scriptedAgentClient(const QString& socketPath, orv::TaskClock& clock) {
    orv::AgentClient::Environment environment;
    environment.socketPath = socketPath;
    environment.agentCheck = &admitsThisProcess;
    environment.clock = &clock;
    environment.launchAgent = [] {};
    environment.runningAgents = [] { return QList<pid_t>(); };
    return environment;
}

}  // namespace orvtest
