/*
 * Every routed request ends up in handle(), which logs it, chooses an answer under the lock, waits
 * on the answer's gate outside it, and then turns the answer's fields into an HTTP reply. The
 * static builders only fill in an Answer; its faults and generated bodies take effect when
 * handle() reads them. If several are set, the first of dropConnection, dropAfter, generatedBytes
 * and trickleEvery wins, and a plain body comes last. Script, log, responder and counters are
 * shared between the test's threads and the server's, so they are touched only with m_mutex held.
 */
#include "support/FakeASCServer.h"

#include <zlib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <algorithm>
#include <thread>

namespace orvtest {

QJsonObject FakeASCServer::Request::json() const {
    // A body that is malformed, or is JSON but not an object, gives an empty object rather than an
    // error.
    return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
}

std::string FakeASCServer::Request::header(const std::string& name) const {
    // httplib compares header names without regard to case; a header sent more than once yields
    // just one of its values.
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

std::string FakeASCServer::Request::query(const std::string& name) const {
    const auto mark = target.find('?');
    if (mark == std::string::npos) return {};
    // Reads the raw target, since `path` carries no query. With "?limit=2&limit=5" the first match
    // wins and "limit" gives "2"; percent escapes are decoded, so "%2C" comes back as ",".
    const QUrlQuery items(QString::fromStdString(target.substr(mark + 1)));
    for (const auto& [key, value] : items.queryItems(QUrl::FullyDecoded))
        if (key == QString::fromStdString(name)) return value.toStdString();
    return {};
}

FakeASCServer::FakeASCServer() {
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
    };
    auto& server = m_http.server();
    server.Get(".*", handler);
    server.Post(".*", handler);
    server.Patch(".*", handler);
    server.Put(".*", handler);
    server.Delete(".*", handler);
    // Started last, so the routes are all registered before the first request can arrive.
    m_http.start();
}

FakeASCServer::~FakeASCServer() = default;

QUrl FakeASCServer::baseURL() const {
    return m_http.url();
}

QString FakeASCServer::nextLink(const QString& pathAndQuery) const {
    return m_http.url(pathAndQuery).toString();
}

FakeASCServer& FakeASCServer::on(const std::string& method, const std::string& path, Answer answer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_script[{method, path}].push_back(std::move(answer));
    return *this;
}

FakeASCServer& FakeASCServer::set(const std::string& method, const std::string& path, Answer answer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The list is left with one entry, which handle() never removes, so it answers from here on. A
    // request that has already copied its answer keeps the earlier one.
    m_script[{method, path}] = {std::move(answer)};
    return *this;
}

FakeASCServer& FakeASCServer::onJSON(const std::string& method, const std::string& path, int status,
                                     const QJsonObject& body) {
    return on(method, path, json(status, body));
}

// Named fields only: an answer grows new ones, and a positional list would go out of step.
void FakeASCServer::setResponder(Responder responder) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // An empty function turns the responder off again, because handle() tests it before use.
    m_responder = std::move(responder);
}

FakeASCServer::Answer FakeASCServer::json(int status, const QJsonObject& body) {
    return bytes(status, QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json");
}

FakeASCServer::Answer FakeASCServer::empty(int status) {
    // With no bytes in the body, handle() sets no content, so the content type given here is not
    // sent.
    return bytes(status, {}, "application/json");
}

FakeASCServer::Answer FakeASCServer::error(int status, const QString& code, const QString& title,
                                           const QString& detail) {
    // The document holds the status as text, while the reply's own status stays a number. Empty
    // arguments leave their field out: error(500) gives {"errors":[{"status":"500"}]}.
    QJsonObject entry{{QStringLiteral("status"), QString::number(status)}};
    if (!code.isEmpty()) entry.insert(QStringLiteral("code"), code);
    if (!title.isEmpty()) entry.insert(QStringLiteral("title"), title);
    if (!detail.isEmpty()) entry.insert(QStringLiteral("detail"), detail);
    return json(status, QJsonObject{{QStringLiteral("errors"), QJsonArray{entry}}});
}

FakeASCServer::Answer FakeASCServer::bytes(int status, const QByteArray& body,
                                           const std::string& contentType) {
    Answer answer;
    answer.status = status;
    answer.body = body;
    answer.contentType = contentType;
    return answer;
}

FakeASCServer::Answer FakeASCServer::generated(qint64 size, bool announceLength,
                                               const std::string& contentType) {
    Answer answer;
    answer.generatedBytes = size;
    answer.announceLength = announceLength;
    answer.contentType = contentType;
    return answer;
}

FakeASCServer::Answer FakeASCServer::trickle(std::chrono::milliseconds every) {
    Answer answer;
    answer.trickleEvery = every;
    answer.contentType = "application/octet-stream";
    return answer;
}

FakeASCServer::Answer FakeASCServer::gzipBomb(qint64 inflated) {
    // Deflated a piece at a time, so the test never holds the inflated size either.
    z_stream stream{};
    // Window bits of 31 are 15, the largest window, plus 16, which asks zlib for a gzip wrapper
    // instead of its own.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
    const QByteArray zeros(1024 * 1024, '\0');
    QByteArray packed;
    QByteArray out(256 * 1024, Qt::Uninitialized);
    // Runs until nothing is left to feed and deflate has taken in all it was given. For 2.5 MiB
    // the pieces are 1 MiB, 1 MiB and 0.5 MiB; for 0 the loop is skipped and the result is a valid
    // gzip of nothing.
    for (qint64 left = inflated; left > 0 || stream.avail_in > 0;) {
        if (stream.avail_in == 0) {
            const qint64 piece = std::min<qint64>(left, zeros.size());
            // The same block of zeros serves for each piece; deflate only reads its input, which
            // is why casting away const is acceptable.
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
            stream.avail_in = uInt(piece);
            left -= piece;
        }
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = uInt(out.size());
        deflate(&stream, Z_NO_FLUSH);
        // avail_out is the room left over, so the difference is what this call produced.
        packed.append(out.constData(), out.size() - qsizetype(stream.avail_out));
    }
    int status = Z_OK;
    // deflate may still hold more than one buffer of output. Z_OK under Z_FINISH means it needs
    // more room, and Z_STREAM_END ends the loop with the gzip trailer written.
    do {
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = uInt(out.size());
        status = deflate(&stream, Z_FINISH);
        packed.append(out.constData(), out.size() - qsizetype(stream.avail_out));
    } while (status == Z_OK);
    deflateEnd(&stream);
    // A type the server would not compress again on its own.
    Answer answer = bytes(200, packed, "application/octet-stream");
    answer.headers["Content-Encoding"] = "gzip";
    return answer;
}

FakeASCServer::Answer FakeASCServer::dropped() {
    Answer answer;
    answer.dropConnection = true;
    return answer;
}

FakeASCServer::Answer FakeASCServer::droppedAfter(const QByteArray& body, size_t sent,
                                                  const std::string& contentType) {
    Answer answer = bytes(200, body, contentType);
    // A count beyond the body's length is cut down in handle(), in which case the whole body is
    // sent.
    answer.dropAfter = sent;
    return answer;
}

QJsonObject FakeASCServer::resource(const QString& type, const QString& id, const QJsonObject& attributes) {
    return QJsonObject{{QStringLiteral("type"), type},
                       {QStringLiteral("id"), id},
                       {QStringLiteral("attributes"), attributes}};
}

QJsonObject FakeASCServer::page(const QJsonArray& data, const QString& next) {
    QJsonObject document{{QStringLiteral("data"), data}};
    if (!next.isEmpty())
        document.insert(QStringLiteral("links"), QJsonObject{{QStringLiteral("next"), next}});
    return document;
}

bool FakeASCServer::waitForInFlight(int count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The count is checked before waiting, so a level already reached returns at once. It looks at
    // requests held now, not at the peak, so short requests should be kept in flight with a gate.
    return m_inFlightChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                      [&] { return m_inFlight >= count; });
}

int FakeASCServer::maxInFlight() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_maxInFlight;
}

std::vector<FakeASCServer::Request> FakeASCServer::requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_log;
}

std::vector<FakeASCServer::Request> FakeASCServer::requests(const std::string& method,
                                                            const std::string& path) const {
    std::vector<Request> result;
    // Works on the copy the other overload makes under the lock. Locking here as well would
    // deadlock, as the mutex is not recursive.
    for (const Request& request : requests())
        if (request.method == method && request.path == path) result.push_back(request);
    return result;
}

void FakeASCServer::handle(const httplib::Request& request, httplib::Response& response) {
    // The 404 stands unless a scripted answer or the responder replaces it.
    Answer answer = error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Not found"),
                          QStringLiteral("No scripted answer."));
    Responder responder;
    Request logged;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log.push_back({request.method, request.path, request.target, request.headers, request.body});
        auto it = m_script.find({request.method, request.path});
        if (it != m_script.end() && !it->second.empty()) {
            answer = it->second.front();
            // The front answer is dropped only while another waits behind it: with A and B queued,
            // the requests get A, B, B, B.
            if (it->second.size() > 1) it->second.erase(it->second.begin());
        } else if (m_responder) {
            // Responder and request are copied so that the call can happen after the lock is
            // released; a responder may then block or use this object's own methods.
            responder = m_responder;
            logged = m_log.back();
        }
        // Counted in the same locked step as the log entry, so a request seen in flight is also in
        // requests().
        m_maxInFlight = std::max(m_maxInFlight, ++m_inFlight);
        // The lock is still held, so the last log entry is this very request. For the same reason
        // the function must not call methods of this object that lock.
        if (answer.bodyFromRequest) answer.body = answer.bodyFromRequest(m_log.back());
    }
    m_inFlightChanged.notify_all();
    if (responder)
        if (std::optional<Answer> made = responder(logged)) answer = std::move(*made);
    // Waits without the lock, so other requests can be answered and the test can go on scripting
    // meanwhile.
    if (answer.gate.valid()) answer.gate.wait();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Lowered before the reply is sent, so a long generated or trickling body is not counted
        // as in flight. Nobody is notified, since waiters look only for a rising count.
        --m_inFlight;
    }
    response.status = answer.status;
    // Set ahead of the branches below, so extra headers go out with the faulty and generated
    // replies too.
    for (const auto& [name, value] : answer.headers) response.set_header(name, value);
    if (answer.dropConnection) {
        // The headers announce 1024 bytes, then the provider fails on its first call and httplib
        // closes the connection without a body.
        response.set_content_provider(1024, "application/json",
                                      [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
    }
    if (answer.dropAfter) {
        const std::string body = answer.body.toStdString();
        const size_t sent = std::min(*answer.dropAfter, body.size());
        // The provider runs after this method has returned, so it holds its own copy of the body.
        // With 10 bytes and a cut at 4, the reply announces 10, the first call writes 4, and the
        // next, at offset 4, fails and closes the connection.
        response.set_content_provider(body.size(), answer.contentType,
                                      [body, sent](size_t offset, size_t, httplib::DataSink& sink) {
                                          if (offset >= sent) return false;
                                          sink.write(body.data() + offset, sent - offset);
                                          return true;
                                      });
        return;
    }
    if (answer.generatedBytes) {
        const size_t total = size_t(*answer.generatedBytes);
        const auto fill = [total](size_t offset, httplib::DataSink& sink) {
            static const std::string chunk(64 * 1024, 'x');
            // The last piece is shortened to fit: 100000 bytes go out as 65536 and then 34464.
            const size_t length = std::min(chunk.size(), total - offset);
            return sink.write(chunk.data(), length);
        };
        if (answer.announceLength) {
            response.set_content_provider(
                total, answer.contentType,
                [fill](size_t offset, size_t, httplib::DataSink& sink) { return fill(offset, sink); });
        } else {
            response.set_chunked_content_provider(answer.contentType,
                                                  [fill, total](size_t offset, httplib::DataSink& sink) {
                                                      if (offset >= total) {
                                                          // Without an announced length httplib cannot tell
                                                          // where the body ends; done() sends the closing
                                                          // chunk and stops further calls.
                                                          sink.done();
                                                          return true;
                                                      }
                                                      return fill(offset, sink);
                                                  });
        }
        return;
    }
    if (answer.trickleEvery) {
        const auto every = *answer.trickleEvery;
        response.set_chunked_content_provider(answer.contentType,
                                              [every](size_t offset, httplib::DataSink& sink) {
                                                  // The server's own pace, not a wait for a result: a write
                                                  // fails once the client has gone.
                                                  if (offset > 0) std::this_thread::sleep_for(every);
                                                  // The first byte goes out at once and later ones
                                                  // after a pause. done() is never called, so the body
                                                  // has no regular end.
                                                  return sink.write(" ", 1);
                                              });
        return;
    }
    if (!answer.body.isEmpty()) response.set_content(answer.body.toStdString(), answer.contentType);
}

}  // namespace orvtest
