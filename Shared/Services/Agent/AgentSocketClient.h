#pragma once
// The client end of the agent's local socket (protocol: AgentProtocol.h), used by the application
// and the MCP server. It connects only to a genuine agent: the kernel's credentials of the listening
// process must pass the peer check (our user, the agent executable of our bundle), else the
// connection is closed and reported as refused.
//
// Two forms: request() answers asynchronously — the callback runs exactly once, on this object's
// thread, never inside request() itself, and not at all when its context object is gone;
// requestAndWait() blocks the calling thread (the MCP server's request loop) until the answer, the
// time limit or the end of the connection. Events that arrive are emitted as eventReceived().
// Lives on one thread; not for use from several threads at once.
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "Services/Agent/AgentProtocol.h"
#include "platform/LineBuffer.h"
#include "platform/PeerCredentials.h"

class QLocalSocket;
class QTimer;

namespace orv {

class AgentSocketClient : public QObject {
    Q_OBJECT
public:
    using PeerCheck = std::function<bool(const PeerCredentials&)>;

    struct Result {
        enum class Status {
            replied,       // `reply` holds the answer
            failed,        // the agent refused the request; `message` says why
            notReachable,  // no agent listens, or it closed the connection at once
            refused,       // the process at the socket is not our agent
            timedOut,
            disconnected,  // the connection ended before the answer
        };
        Status status = Status::notReachable;
        QJsonValue reply;
        QString message;
        bool ok() const { return status == Status::replied; }
    };

    explicit AgentSocketClient(PeerCheck agentCheck, QObject* parent = nullptr);
    ~AgentSocketClient() override;

    // Connects (waiting at most `timeoutMs`) and checks the agent. On failure answers the status
    // (notReachable or refused) and leaves the reason in `error`; on a refusal `refusedPeer` receives
    // the kernel's credentials of the process that was refused, when there were any.
    Result::Status connectToAgent(const QString& path, int timeoutMs, QString* error = nullptr,
                                  std::optional<PeerCredentials>* refusedPeer = nullptr);
    bool isConnected() const;
    void disconnectFromAgent();

    using Callback = std::function<void(const Result&)>;
    // A request is made by its operation's row (AgentProtocol::request<Op>): none is named by its text.
    void request(const AgentProtocol::Request& request, int timeoutMs, QObject* context, Callback done);
    Result requestAndWait(const AgentProtocol::Request& request, int timeoutMs);

Q_SIGNALS:
    void eventReceived(const QJsonObject& event);
    void disconnected();

private:
    struct Pending {
        QPointer<QObject> context;
        bool hasContext = false;
        Callback done;
        QTimer* timer = nullptr;
    };

    qint64 send(const AgentProtocol::Request& request);
    void readAvailable();
    void handleLine(const QByteArray& line);
    void resolve(qint64 id, const Result& result);
    void failAll(Result::Status status, const QString& message);

    PeerCheck m_agentCheck;
    QLocalSocket* m_socket = nullptr;
    LineBuffer m_lines;
    qint64 m_nextID = 1;
    QHash<qint64, Pending> m_pending;
    QHash<qint64, Result> m_waited;  // answers for requestAndWait, by id
};

}  // namespace orv
