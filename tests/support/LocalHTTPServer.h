#pragma once
// A real HTTP server on 127.0.0.1 for tests (or at a stand-in host's address, for what the AI tools'
// box must reach: StandInHost): cpp-httplib on its own thread, bound to a free port.
// Register handlers on server() before start(). A handler wrapped in recording() records its request
// (raw target, headers, body) before it answers, so a client that has its answer sees the record;
// recordingRawBody() also takes the body exactly as sent, even a multipart one that cpp-httplib's
// own parser would refuse. A handler that must hang (to test idle limits or
// cancelling) calls holdUntilReleased(), which returns when the test calls release() or when the
// server is destroyed, so no thread outlives the test.
#include <httplib.h>

#include <QString>
#include <QUrl>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/StandInHost.h"

namespace orvtest {

class LocalHTTPServer {
public:
    struct Recorded {
        std::string method;
        std::string target;  // path and query exactly as sent
        httplib::Headers headers;
        std::string body;
    };

    LocalHTTPServer() { m_port = m_server.bind_to_any_port(m_host.toStdString()); }
    // At `host`'s address, in its network namespace; not bound (port() -1) where it is not valid.
    explicit LocalHTTPServer(const StandInHost& host) : m_host(host.address()) {
        if (host.isValid()) host.inside([this] { m_port = m_server.bind_to_any_port(m_host.toStdString()); });
    }
    ~LocalHTTPServer() {
        release();
        m_server.stop();
        if (m_thread.joinable()) m_thread.join();
    }
    LocalHTTPServer(const LocalHTTPServer&) = delete;
    LocalHTTPServer& operator=(const LocalHTTPServer&) = delete;

    httplib::Server& server() { return m_server; }

    httplib::Server::Handler recording(httplib::Server::Handler handler) {
        return [this, handler](const httplib::Request& request, httplib::Response& response) {
            record(request, request.body);
            handler(request, response);
        };
    }
    httplib::Server::HandlerWithContentReader recordingRawBody(httplib::Server::Handler handler) {
        return [this, handler](const httplib::Request& request, httplib::Response& response,
                               const httplib::ContentReader& reader) {
            httplib::Request copy = request;
            reader([&](const char* data, size_t length) {
                copy.body.append(data, length);
                return true;
            });
            record(copy, copy.body);
            handler(copy, response);
        };
    }
    // The socket listens from construction on; this starts answering. It returns once the server
    // runs, since a stop() that comes earlier would be lost and leave the thread serving for ever. A
    // server that could not bind never runs.
    void start() {
        if (m_port < 0) return;
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::yield();
    }

    int port() const { return m_port; }
    QUrl url(const QString& pathAndQuery = QString()) const {
        return QUrl(QStringLiteral("http://%1:%2%3").arg(m_host).arg(m_port).arg(pathAndQuery));
    }

    // Requests recorded so far, in arrival order.
    std::vector<Recorded> requests() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

    void holdUntilReleased() {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_holding;
        m_released.wait(lock, [this] { return m_isReleased; });
    }
    // How many handlers have started holding.
    int holding() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_holding;
    }
    void release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_isReleased = true;
        m_released.notify_all();
    }

private:
    void record(const httplib::Request& request, const std::string& body) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back({request.method, request.target, request.headers, body});
    }

    QString m_host = QStringLiteral("127.0.0.1");
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = -1;
    mutable std::mutex m_mutex;
    std::vector<Recorded> m_requests;  // guarded by m_mutex
    std::condition_variable m_released;
    bool m_isReleased = false;  // guarded by m_mutex
    int m_holding = 0;          // guarded by m_mutex
};

}  // namespace orvtest
