#pragma once
// A stand-in for the App Store Connect API on loopback: real HTTP (cpp-httplib), answers scripted
// per method and path, fault injection, and a log of every request. Suites for the client, the sync
// engine, sales, the agent and the MCP server share it.
//
// Scripting: `on(method, path, answer)` queues answers for that request; each request takes the
// next queued answer, and the last one keeps answering once the queue is down to it. Paths are
// matched without the query. An unscripted request gets 404 with an App Store Connect error
// document, unless a responder (setResponder) answers it. `nextLink` gives an absolute next-page
// address on this server.
//
// Threads: scripting and reading the log are safe while requests run.
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/LocalHTTPServer.h"

namespace orvtest {

class FakeASCServer {
public:
    struct Request;
    struct Answer {
        int status = 200;
        QByteArray body;
        std::string contentType = "application/json";
        std::map<std::string, std::string> headers;
        // Announces a body and closes the connection before sending it.
        bool dropConnection = false;
        // When valid, the answer is held back until the future is ready (requests in flight stay
        // counted meanwhile).
        std::shared_future<void> gate;
        // Announces the whole body, sends only its first `dropAfter` bytes, then closes.
        std::optional<size_t> dropAfter;
        // A body of this many bytes made while it is sent (never held whole), announced with its
        // length when `announceLength`, else sent in chunks without one.
        std::optional<qint64> generatedBytes;
        bool announceLength = false;
        // A body without end: one byte every `trickleEvery` until the client goes away.
        std::optional<std::chrono::milliseconds> trickleEvery;
        // When set, makes the body from the request as it came (a server that repeats what it was
        // sent, its Authorization header say).
        std::function<QByteArray(const Request&)> bodyFromRequest;
    };
    struct Request {
        std::string method;
        std::string path;
        std::string target;  // path and query as sent
        httplib::Headers headers;
        std::string body;

        QJsonObject json() const;
        std::string header(const std::string& name) const;
        // The decoded value of one query item, or "" when absent.
        std::string query(const std::string& name) const;
    };

    FakeASCServer();
    ~FakeASCServer();

    // "http://127.0.0.1:<port>" with an empty path.
    QUrl baseURL() const;
    // An absolute address on this server.
    QString nextLink(const QString& pathAndQuery) const;

    FakeASCServer& on(const std::string& method, const std::string& path, Answer answer);
    // Drops what is still queued for the request and answers with `answer` from now on.
    FakeASCServer& set(const std::string& method, const std::string& path, Answer answer);
    FakeASCServer& onJSON(const std::string& method, const std::string& path, int status,
                          const QJsonObject& body);
    // Asked for each request nothing is scripted for, on the server's thread and outside its lock (it
    // may block); no answer: the 404.
    using Responder = std::function<std::optional<Answer>(const Request&)>;
    void setResponder(Responder responder);

    static Answer json(int status, const QJsonObject& body);
    static Answer empty(int status);
    // {"errors":[{"status", "code", "title", "detail"}]}.
    static Answer error(int status, const QString& code = {}, const QString& title = {},
                        const QString& detail = {});
    static Answer bytes(int status, const QByteArray& body, const std::string& contentType);
    static Answer dropped();
    // `size` bytes of "x", generated while sent (see Answer::generatedBytes).
    static Answer generated(qint64 size, bool announceLength,
                            const std::string& contentType = "application/json");
    // One byte every `every`, for ever: a stalled server that still passes any idle limit.
    static Answer trickle(std::chrono::milliseconds every);
    // `inflated` zero bytes gzipped, sent with "Content-Encoding: gzip": a small answer that a client
    // decoding it would have to hold inflated.
    static Answer gzipBomb(qint64 inflated);
    // The body's first `sent` bytes, then a dropped connection (a transfer cut mid-body).
    static Answer droppedAfter(const QByteArray& body, size_t sent, const std::string& contentType);
    // A JSON:API resource object {"type", "id", "attributes"}.
    static QJsonObject resource(const QString& type, const QString& id, const QJsonObject& attributes);
    // {"data":[...], "links":{"next": next}} (no "links" when next is empty).
    static QJsonObject page(const QJsonArray& data, const QString& next = {});

    // Blocks until `count` requests are being answered at once (true), or `timeoutMs` passed.
    bool waitForInFlight(int count, int timeoutMs = 10000) const;
    // The most requests ever answered at once.
    int maxInFlight() const;

    std::vector<Request> requests() const;
    std::vector<Request> requests(const std::string& method, const std::string& path) const;

private:
    void handle(const httplib::Request& request, httplib::Response& response);

    LocalHTTPServer m_http;
    mutable std::mutex m_mutex;
    std::map<std::pair<std::string, std::string>, std::vector<Answer>> m_script;  // guarded by m_mutex
    std::vector<Request> m_log;                                                   // guarded by m_mutex
    Responder m_responder;                                                        // guarded by m_mutex
    int m_inFlight = 0;                                                           // guarded by m_mutex
    int m_maxInFlight = 0;                                                        // guarded by m_mutex
    mutable std::condition_variable m_inFlightChanged;
};

}  // namespace orvtest
