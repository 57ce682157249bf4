// Sending requests to a real HTTP server on loopback: statuses and bodies, delivery threads,
// redirects, the idle limit, cancelling, what reaches the wire and what reaches the log.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QThread>
#include <atomic>
#include <memory>
#include <stdexcept>

#include "support/LocalHTTPServer.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "utils/Error.h"
#include "utils/HTTPError.h"
#include "utils/Logger.h"
#include "utils/QSWServerInterface.h"
#include "utils/QSWServerInterfaceError.h"
#include "utils/QSWServerInterfaceFormData.h"
#include "utils/TransportError.h"
#include "utils/UserDefaults.h"

namespace {

using qsw::QSWServerInterface;
using Method = QSWServerInterface::HTTPMethod;
using Option = QSWServerInterface::RequestOptions;
using L = qsw::QSWServerInterfaceLogOption;

std::string header(const orvtest::LocalHTTPServer::Recorded& r, const char* name) {
    const auto it = r.headers.find(name);
    return it == r.headers.end() ? std::string("<none>") : it->second;
}

using orvtest::LogCapture;

// A bare HTTP/1.1 endpoint on loopback that answers one request with 200 {} and keeps the bytes it
// received exactly. cpp-httplib cannot stand in here: its multipart parser insists on a line break
// after the closing delimiter, which the multipart grammar leaves optional and this client omits.
class RawCaptureServer {
public:
    // The socket is already listening when the thread starts, so a client may connect as soon as
    // the constructor returns: its connection waits in the backlog until serveOne accepts it.
    RawCaptureServer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // Value initialisation leaves sin_port at zero, which asks the kernel to pick a free port.
        // Test runs side by side therefore do not fight over a fixed one.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 1);
        // getsockname reads the buffer size from this variable and writes the real size back. The
        // address it fills in holds the port the kernel chose, in network byte order.
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started in the constructor body, when every member is initialised, including m_received,
        // which is declared after m_thread.
        m_thread = std::thread([this] { serveOne(); });
    }
    // On Linux, shutting down a listening socket makes a blocked accept return with an error, so
    // the join ends even if no client ever connected. The descriptor is closed only after the
    // join, since the thread may still be using it until then.
    ~RawCaptureServer() {
        ::shutdown(m_listener, SHUT_RDWR);
        // False when received() has already joined the thread; joining a second time would throw.
        if (m_thread.joinable()) m_thread.join();
        ::close(m_listener);
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }
    // Head and body as received, once the one exchange is over.
    QByteArray received() {
        // Blocks until serveOne has stored the request and returned, so call it after a request
        // has been sent. The join also orders the thread's write of m_received before the read
        // here. Later calls skip it and return the same bytes.
        if (m_thread.joinable()) m_thread.join();
        return m_received;
    }

private:
    // Reads one request, finding its end from Content-Length rather than from the end of the
    // stream: the client keeps its side open while it waits for the answer, so reading until the
    // connection closes would leave both sides waiting.
    void serveOne() {
        const int connection = ::accept(m_listener, nullptr, nullptr);
        if (connection < 0) return;
        QByteArray data;
        char buffer[4096];
        // Minus one means not known yet: headEnd until the blank line has been seen, wanted until
        // the total size of head and body can be worked out.
        qsizetype headEnd = -1;
        qsizetype wanted = -1;
        while (wanted < 0 || data.size() < wanted) {
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            // Zero means the peer closed the connection and a negative value is an error. What has
            // arrived so far is still stored, so a test sees a truncated request rather than
            // nothing.
            if (n <= 0) break;
            data.append(buffer, n);
            // The search covers all the data gathered so far, not just the newest piece, so a
            // blank line split across two reads is still found. Once headEnd is set, the search is
            // not repeated and bytes in the body cannot move it.
            if (headEnd < 0 && (headEnd = data.indexOf("\r\n\r\n")) >= 0) {
                // Header names are case-insensitive, so the lookup runs on a lowered copy. The
                // captured data keeps its original bytes.
                const QByteArray head = data.left(headEnd).toLower();
                const qsizetype at = head.indexOf("content-length:");
                // Minus one when Content-Length is the last header, because head stops short of
                // the blank line. The mid call below then takes everything up to the end.
                const qsizetype lineEnd = head.indexOf("\r\n", at);
                // 15 is the length of "content-length:". Without that header the body counts as
                // empty, so a plain GET is complete at its blank line.
                const qsizetype bodyLength =
                    at < 0 ? 0
                           : head.mid(at + 15, lineEnd < 0 ? -1 : lineEnd - at - 15).trimmed().toLongLong();
                // The 4 covers the blank line's CR LF CR LF. With headEnd at 120 and a body of 30
                // bytes, wanted is 154 and the loop ends once that many bytes are in.
                wanted = headEnd + 4 + bodyLength;
            }
        }
        m_received = data;
        // The array ends in a NUL that must not be sent, hence the minus 1 at the send;
        // Content-Length counts only the two braces. MSG_NOSIGNAL makes a client that has already
        // gone show up as a failed send instead of a SIGPIPE that would end the test process.
        const char answer[] =
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: "
            "close\r\n\r\n{}";
        ::send(connection, answer, sizeof answer - 1, MSG_NOSIGNAL);
        ::close(connection);
    }

    int m_listener = -1;
    int m_port = 0;
    // Joined by received() or else by the destructor. Destroying a std::thread that is still
    // joinable would terminate the process.
    std::thread m_thread;
    QByteArray m_received;  // written by the server thread, read after joining it
};

// Gives each test a fresh server with fixed routes and a client pointed at it. The client is
// declared after the server and so is destroyed first, which ends its exchanges while the server
// still exists.
class ServerInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = server.server();
        // Wrapping a handler this way is what makes its requests show up in server.requests(); a
        // route registered without it would answer but leave no record.
        auto answer = [this](httplib::Server::Handler handler) {
            return server.recording(std::move(handler));
        };
        s.Get("/json", answer([](const httplib::Request&, httplib::Response& res) {
                  res.set_content(R"({"data":[]})", "application/json");
              }));
        s.Get("/array", answer([](const httplib::Request&, httplib::Response& res) {
                  res.set_content("[1,2]", "application/json");
              }));
        s.Get("/empty", answer([](const httplib::Request&, httplib::Response& res) { res.status = 204; }));
        s.Get("/text", answer([](const httplib::Request&, httplib::Response& res) {
                  res.set_content("hello", "text/plain");
              }));
        s.Get("/missing", answer([](const httplib::Request&, httplib::Response& res) {
                  res.status = 404;
                  res.set_content(R"({"errors":[{"status":"404"}]})", "application/json");
              }));
        s.Get("/broken", answer([](const httplib::Request&, httplib::Response& res) {
                  res.status = 500;
                  res.set_content("oops", "text/plain");
              }));
        // Records the body as it was sent, because the form encoding test compares it byte for
        // byte.
        s.Post("/echo", server.recordingRawBody([](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"ok":true})", "application/json");
        }));
        // Blocks inside the handler, which keeps an exchange in flight for as long as a test
        // needs. Tests wait for holding() to reach 1 to know that the request has arrived here.
        s.Get("/hang", answer([this](const httplib::Request&, httplib::Response& res) {
                  server.holdUntilReleased();
                  res.set_content("{}", "application/json");
              }));
        // Must come after all the routes are registered.
        server.start();
        client.setBaseURL(server.url());
    }

    orvtest::LocalHTTPServer server;
    QSWServerInterface client;
};

TEST_F(ServerInterfaceTest, StatusesAndBodies) {
    // An empty map means that no map is delivered, which is different from an empty one. An empty
    // errorStatus means that the request must succeed.
    struct Case {
        const char* path;
        std::optional<QVariantMap> map;
        std::optional<int> errorStatus;
    };
    // Replies that are not JSON objects still arrive as a map: an array under insertedArrayKey,
    // other data under insertedDataKey. An error status does not discard the body, so the 404 and
    // 500 rows expect both a map and an error.
    const Case cases[] = {
        {"json", QVariantMap{{"data", QVariantList{}}}, std::nullopt},
        {"array", QVariantMap{{QSWServerInterface::insertedArrayKey, QVariantList{1, 2}}}, std::nullopt},
        {"empty", std::nullopt, std::nullopt},
        {"text", QVariantMap{{QSWServerInterface::insertedDataKey, QByteArray("hello")}}, std::nullopt},
        {"missing", QVariantMap{{"errors", QVariantList{QVariantMap{{"status", "404"}}}}}, 404},
        {"broken", QVariantMap{{QSWServerInterface::insertedDataKey, QByteArray("oops")}}, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The completion variant delivers map, response and error together, on the main thread.
        std::optional<QVariantMap> map;
        std::optional<qsw::HTTPURLResponse> response;
        std::exception_ptr error;
        int calls = 0;
        client.sendRequest(c.path, {}, {}, {}, std::nullopt, Method::get, &client,
                           [&](auto m, auto r, auto e) {
                               ++calls;
                               map = m;
                               response = r;
                               error = e;
                           });
        ASSERT_TRUE(orvtest::waitUntil([&] { return calls > 0; }));
        // Two empty optionals compare equal, but an empty optional differs from one holding an
        // empty map, so the "empty" row fails if the client delivers {} for a 204.
        EXPECT_EQ(map, c.map);
        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->isSuccessStatus(), !c.errorStatus.has_value());
        // For the successful rows this also checks that a null error yields no status code.
        EXPECT_EQ(qsw::httpStatusCode(error), c.errorStatus);
        if (c.errorStatus) {
            // Rethrowing is how the type behind an exception_ptr is reached. The last catch turns
            // any other type into a test failure rather than letting it escape.
            try {
                std::rethrow_exception(error);
            } catch (const qsw::HTTPError& e) {
                EXPECT_EQ(e.description(), QStringLiteral("HTTP status %1").arg(*c.errorStatus));
                EXPECT_EQ(e.statusCode(), *c.errorStatus);
                EXPECT_EQ(e.response(), c.map);
            } catch (...) {
                ADD_FAILURE() << "an HTTP status must fail with HTTPError";
            }
        }

        // The blocking variant answers the same, throwing the error alone.
        try {
            const auto reply = client.sendRequest(c.path);
            // Reached only when nothing was thrown, so for the 404 and 500 rows this line reports
            // the missing exception.
            EXPECT_FALSE(c.errorStatus.has_value());
            EXPECT_EQ(reply.map, c.map);
            EXPECT_EQ(reply.response->statusCode(), response->statusCode());
        } catch (const qsw::Error& e) {  // the one root catches HTTP errors too
            EXPECT_EQ(qsw::httpStatusCode(e), c.errorStatus);
        }
        // A second, unwanted completion could still be waiting in the event queue. Running the
        // queue first gives it the chance to raise the count.
        orvtest::drainEvents();
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(ServerInterfaceTest, CompletionArrivesLaterOnTheContextThread) {
    QThread* mainThread = QThread::currentThread();
    QThread* ranOn = nullptr;
    // Set only after sendRequest has returned. A completion called from inside sendRequest would
    // still see false here and so set calledBeforeReturn.
    bool returned = false;
    bool calledBeforeReturn = false;
    client.sendRequest("json", {}, {}, {}, std::nullopt, Method::get, &client, [&](auto, auto, auto) {
        calledBeforeReturn = !returned;
        ranOn = QThread::currentThread();
    });
    returned = true;
    ASSERT_TRUE(orvtest::waitUntil([&] { return ranOn != nullptr; }));
    EXPECT_EQ(ranOn, mainThread);
    EXPECT_FALSE(calledBeforeReturn);

    // A value of the wrong kind for nonMainCompletion counts as false.
    ranOn = nullptr;
    client.sendRequest("json", {}, {}, {},
                       QSWServerInterface::RequestOptionMap{{Option::nonMainCompletion, "yes"}}, Method::get,
                       &client, [&](auto, auto, auto) { ranOn = QThread::currentThread(); });
    ASSERT_TRUE(orvtest::waitUntil([&] { return ranOn != nullptr; }));
    EXPECT_EQ(ranOn, mainThread);

    // Atomic because a worker thread writes it while this thread polls it. The plain ranOn above
    // is enough where the completion runs on the polling thread.
    std::atomic<QThread*> workerThread{nullptr};
    client.sendRequest("json", {}, {}, {},
                       QSWServerInterface::RequestOptionMap{{Option::nonMainCompletion, true}}, Method::get,
                       &client, [&](auto, auto, auto) { workerThread = QThread::currentThread(); });
    ASSERT_TRUE(orvtest::waitUntil([&] { return workerThread.load() != nullptr; }));
    EXPECT_NE(workerThread.load(), mainThread);
}

TEST_F(ServerInterfaceTest, UnbuildableRequestFailsLaterWithUnknown) {
    // No base URL is ever set, so "json" cannot be turned into a full URL and the request fails
    // before anything is sent.
    QSWServerInterface noBase;
    std::exception_ptr error;
    bool returned = false;
    bool inline_ = false;
    noBase.sendRequest("json", {}, {}, {}, std::nullopt, Method::get, &noBase,
                       [&](auto map, auto response, auto e) {
                           inline_ = !returned;
                           // Checks that both optionals are empty: with no exchange there is
                           // neither a body nor a response to hand over.
                           EXPECT_FALSE(map || response);
                           error = e;
                       });
    returned = true;
    ASSERT_TRUE(orvtest::waitUntil([&] { return error != nullptr; }));
    EXPECT_FALSE(inline_);
    try {
        std::rethrow_exception(error);
    } catch (const qsw::QSWServerInterfaceError& e) {
        EXPECT_EQ(e.code(), 0);
        EXPECT_EQ(e.localizedDescription(), QStringLiteral("Unknown"));
    }
    // The blocking variant reports the same failure by throwing it straight to the caller.
    EXPECT_THROW(noBase.sendRequest("json"), qsw::QSWServerInterfaceError);
}

TEST_F(ServerInterfaceTest, CompletionIsDroppedWithItsContext) {
    int alive = 0;
    int dropped = 0;
    auto context = std::make_unique<QObject>();
    // Outlives the wait and acts as the control: its completion must arrive, which shows that the
    // other one was dropped with its context and was not merely late.
    QObject keeper;
    client.sendRequest("json", {}, {}, {}, std::nullopt, Method::get, context.get(),
                       [&](auto, auto, auto) { ++dropped; });
    client.sendRequest("json", {}, {}, {}, std::nullopt, Method::get, &keeper,
                       [&](auto, auto, auto) { ++alive; });
    // Destroyed before this thread has run its event loop again, so the completion cannot have
    // been delivered yet.
    context.reset();
    // Without this wait, a dropped count of zero could just mean that the exchanges had not
    // finished. Cancelled or not, each exchange ends in one completion, so alive is 1 either way.
    client.cancelAllAndWait();  // both exchanges have ended and posted their completions
    orvtest::drainEvents();
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(dropped, 0);
}

TEST(ServerInterfaceWire, MultipartBodyArrivesByteForByte) {
    RawCaptureServer capture;
    QSWServerInterface client;
    client.setBaseURL(capture.url());
    auto form = std::make_shared<qsw::QSWServerInterfaceFormData>();
    form->addField("name", QStringLiteral("Zoë"));
    // The explicit length keeps the leading NUL from ending the data: NUL, 0x01, CR, LF and two
    // dashes make 6 bytes. The tail resembles the start of a delimiter, so a body that was altered
    // or cut at such bytes would show up in the comparison.
    form->addFile("a.bin", "file", "application/octet-stream", QByteArray("\x00\x01\r\n--", 6));
    const auto reply =
        client.sendRequest("upload", QVariant::fromValue(form), {}, {}, std::nullopt, Method::post);
    // The server's {} gives a map that is present but empty, not a missing one.
    EXPECT_EQ(reply.map, QVariantMap());

    const QByteArray received = capture.received();
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    ASSERT_GT(headEnd, 0);
    const QByteArray head = received.left(headEnd);
    EXPECT_TRUE(head.startsWith("POST /upload HTTP/1.1\r\n")) << head.toStdString();
    // The line breaks on both sides make this match the whole header line, so nothing may follow
    // the boundary.
    EXPECT_TRUE(head.contains(
        "\r\nContent-Type: multipart/form-data; boundary=" + form->formBoundary().toUtf8() + "\r\n"));
    EXPECT_EQ(received.mid(headEnd + 4), form->formData());
    EXPECT_TRUE(form->formData().endsWith("--" + form->formBoundary().toUtf8() + "--"));
}

TEST_F(ServerInterfaceTest, QueryAndFormBodyReachTheWireEncoded) {
    // Both strings contain characters that would change the meaning if sent raw. In the query, [
    // becomes %5B, ] becomes %5D and & becomes %26. In the body, é becomes its two UTF-8 bytes
    // %C3%A9, and a space becomes %20 rather than a plus sign.
    client.sendRequest("echo", QVariantMap{{"text", "é & ="}}, {}, {{"filter[app]", "1&2"}},
                       QSWServerInterface::RequestOptionMap{{Option::formEncodeData, true}}, Method::post);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/echo?filter%5Bapp%5D=1%262");
    EXPECT_EQ(requests[0].body, "text=%C3%A9%20%26%20%3D");
    EXPECT_EQ(header(requests[0], "Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(ServerInterfaceTest, MethodsAndBodiesOnTheWire) {
    // Routes cannot change after start, so a server of its own takes the other methods.
    orvtest::LocalHTTPServer other;
    auto record =
        other.recordingRawBody([](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    other.server().Put("/r", record);
    other.server().Patch("/r", record);
    other.server().Delete("/r", record);
    other.server().Post("/r", record);
    other.start();
    // Moves the fixture's client to the new server; the fixture's own server takes no part in this
    // test.
    client.setBaseURL(other.url());
    client.sendRequest("r", QVariantMap{{"a", 1}}, {}, {}, std::nullopt, Method::put);
    client.sendRequest("r", QVariantMap{{"b", 2}}, {}, {}, std::nullopt, Method::patch);
    client.sendRequest("r", {}, {}, {}, std::nullopt, Method::delete_);
    client.sendRequest("r", {}, {}, {}, std::nullopt, Method::post);
    const auto requests = other.requests();
    // The four calls block one after another, so the recorded order is the order of the calls and
    // the indexes below can be relied on.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].method, "PUT");
    EXPECT_EQ(requests[0].body, R"({"a":1})");
    EXPECT_EQ(header(requests[0], "Content-Type"), "application/json");
    EXPECT_EQ(requests[1].method, "PATCH");
    EXPECT_EQ(requests[2].method, "DELETE");
    EXPECT_EQ(requests[2].body, "");
    EXPECT_EQ(requests[3].method, "POST");
    // curl adds no content type of its own to a POST without a body.
    EXPECT_EQ(header(requests[3], "Content-Type"), "<none>");
}

// A subclass that overrides every hook an exchange could reach and does not cancel in its own
// destructor: once its destructor has begun, any call of a hook is a call on a dying object.
class Forgetful : public QSWServerInterface {
public:
    // Points at a counter owned by the test, because it is read after this object has been
    // destroyed.
    std::atomic<int>* callsAfterDeath;
    std::function<void()> onDestroy;
    // Atomic because a hook may be called from another thread while the destructor runs on this
    // one.
    std::atomic<bool> dead{false};
    QThread* redirectThread = nullptr;

    explicit Forgetful(std::atomic<int>* counter) : callsAfterDeath(counter) {}
    // The flag must be set before onDestroy runs: onDestroy lets the server answer, and a hook
    // called because of that answer has to be counted.
    ~Forgetful() override {
        dead = true;
        if (onDestroy) onDestroy();
    }
    void note() const {
        if (dead) ++*callsAfterDeath;
    }
    // Like the other overrides here, it notes the call and passes on to the base class, so the
    // client behaves as it would without the subclass.
    qsw::QSWServerInterfaceLogOptions logOptions() const override {
        note();
        return QSWServerInterface::logOptions();
    }
    QMap<QString, QString> debugLoggingRegexReplacements() const override {
        note();
        return QSWServerInterface::debugLoggingRegexReplacements();
    }
    void serverInterfaceAddAuthHeaders(qsw::URLRequest& request) const override {
        note();
        QSWServerInterface::serverInterfaceAddAuthHeaders(request);
    }
    std::optional<qsw::URLRequest> willPerformHTTPRedirection(const qsw::URLRequest& original,
                                                              const qsw::HTTPURLResponse& response,
                                                              const qsw::URLRequest& proposed) override {
        note();
        redirectThread = QThread::currentThread();
        return QSWServerInterface::willPerformHTTPRedirection(original, response, proposed);
    }
};

class RedirectTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& a = origin.server();
        auto answer = [this](httplib::Server::Handler handler) {
            return origin.recording(std::move(handler));
        };
        a.Get("/start", answer([](const httplib::Request&, httplib::Response& res) {
                  res.set_redirect("/final", 302);
              }));
        // The target URL is built when a request comes in, not when the route is registered, so it
        // can name a server that is started only further down.
        a.Get("/away", answer([this](const httplib::Request&, httplib::Response& res) {
                  res.set_redirect(elsewhere.url("/landing").toString().toStdString(), 302);
              }));
        a.Post("/submit", origin.recordingRawBody([](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/final", 303);
        }));
        a.Get("/loop", answer([](const httplib::Request&, httplib::Response& res) {
                  res.set_redirect("/loop", 302);
              }));
        a.Get("/final", answer([](const httplib::Request&, httplib::Response& res) {
                  res.set_content(R"({"at":"final"})", "application/json");
              }));
        origin.start();
        elsewhere.server().Get("/landing",
                               elsewhere.recording([](const httplib::Request&, httplib::Response& res) {
                                   res.set_content(R"({"at":"landing"})", "application/json");
                               }));
        elsewhere.start();
        client.setBaseURL(origin.url());
        // From here on the client sends "Authorization: Bearer t0k" unless a request opts out or a
        // redirect leaves the origin.
        client.setAccessToken(QStringLiteral("t0k"));
    }

    orvtest::LocalHTTPServer origin;
    orvtest::LocalHTTPServer elsewhere;  // another port: another origin
    QSWServerInterface client;
};

TEST_F(RedirectTest, SameOriginKeepsTheBearerHeader) {
    const auto reply = client.sendRequest("start", {}, {{"Cookie", "sid=1"}});
    EXPECT_EQ(reply.map, (QVariantMap{{"at", "final"}}));
    const auto requests = origin.requests();
    // The first entry is the request for /start and the second is the one that followed the
    // redirect.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].target, "/final");
    EXPECT_EQ(header(requests[1], "Authorization"), "Bearer t0k");
    EXPECT_EQ(header(requests[1], "Cookie"), "sid=1");
}

TEST_F(RedirectTest, SameOriginRegainsCredentialsItWasSentWithout) {
    // The option governs the first request only. When the redirect is followed on the same origin,
    // the client adds its token to the new request, so a caller cannot count on skipAuthHeader for
    // the whole chain.
    client.sendRequest("start", {}, {}, {},
                       QSWServerInterface::RequestOptionMap{{Option::skipAuthHeader, true}});
    const auto requests = origin.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(header(requests[0], "Authorization"), "<none>");
    EXPECT_EQ(header(requests[1], "Authorization"), "Bearer t0k");
    EXPECT_EQ(header(requests[1], "Content-Type"), "application/json");
}

TEST_F(RedirectTest, AnotherOriginGetsNoCredentials) {
    // Three kinds of header go out: the client's token, a cookie from the caller and a neutral
    // header. Only the neutral one may reach the other origin, so removal is limited to
    // credentials.
    const auto reply = client.sendRequest("away", {}, {{"Cookie", "sid=1"}, {"X-Trace", "7"}});
    EXPECT_EQ(reply.map, (QVariantMap{{"at", "landing"}}));
    // The response reports the URL that finally answered, not the one first asked for.
    EXPECT_EQ(reply.response->url(), elsewhere.url("/landing"));
    const auto landed = elsewhere.requests();
    ASSERT_EQ(landed.size(), 1u);
    EXPECT_EQ(header(landed[0], "Authorization"), "<none>");
    EXPECT_EQ(header(landed[0], "Cookie"), "<none>");
    EXPECT_EQ(header(landed[0], "X-Trace"), "7");
}

TEST_F(RedirectTest, AnExchangeOnThePoolAsksTheRedirectHookOnTheClientsThread) {
    std::atomic<int> callsAfterDeath{0};
    Forgetful hooked(&callsAfterDeath);
    hooked.setBaseURL(origin.url());
    hooked.setAccessToken(QStringLiteral("t0k"));
    std::optional<QVariantMap> map;
    bool done = false;
    hooked.sendRequest("start", {}, {}, {},
                       QSWServerInterface::RequestOptionMap{{Option::nonMainCompletion, true}}, Method::get,
                       nullptr, [&](auto m, auto, auto) {
                           map = m;
                           done = true;
                       });
    ASSERT_TRUE(orvtest::waitUntil([&] { return done; }));
    EXPECT_EQ(map, (QVariantMap{{"at", "final"}}));
    // The exchange runs away from this thread, yet the hook, which may touch the client's own
    // state, must run here. That works because the wait above keeps processing this thread's
    // events; a client thread that does not would leave the redirect undecided.
    EXPECT_EQ(hooked.redirectThread, QThread::currentThread());
    EXPECT_EQ(header(origin.requests().at(1), "Authorization"), "Bearer t0k");
}

// After a 303 the follow-up must be a GET without the original body, so the {"a":1} sent to
// /submit must not turn up at /final.
TEST_F(RedirectTest, SeeOtherTurnsAPostIntoAGet) {
    const auto reply =
        client.sendRequest("submit", QVariantMap{{"a", 1}}, {}, {}, std::nullopt, Method::post);
    EXPECT_EQ(reply.map, (QVariantMap{{"at", "final"}}));
    const auto requests = origin.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].body, "");
}

TEST_F(RedirectTest, LoopsEndAndRefusedRedirectsAreFinal) {
    try {
        client.sendRequest("loop");
        ADD_FAILURE() << "a redirect loop must fail";
    } catch (const qsw::TransportError& e) {
        EXPECT_EQ(e.code(), qsw::TransportError::tooManyRedirects);
    }

    // Returning nullopt refuses the redirect. The 302 itself then becomes the final answer and,
    // not being a success status, surfaces as an HTTP error.
    class Stopping : public QSWServerInterface {
    public:
        std::optional<qsw::URLRequest> willPerformHTTPRedirection(const qsw::URLRequest&,
                                                                  const qsw::HTTPURLResponse&,
                                                                  const qsw::URLRequest&) override {
            return std::nullopt;
        }
        // Ends any exchange while the override still exists. Left to the base class destructor,
        // this would happen after the derived part is gone.
        ~Stopping() override { cancelAllAndWait(); }
    } stopping;
    stopping.setBaseURL(origin.url());
    try {
        stopping.sendRequest("start");
        ADD_FAILURE() << "a redirect answer that is not followed is an HTTP error";
    } catch (const std::exception& e) {
        EXPECT_EQ(qsw::httpStatusCode(e), 302);
    }
}

TEST(ServerInterfaceIdle, SilenceBeyondTheIdleLimitFailsButSlowSteadyDataDoesNot) {
    orvtest::LocalHTTPServer server;
    server.server().Get("/hang", [&](const httplib::Request&, httplib::Response& res) {
        server.holdUntilReleased();
        res.status = 204;
    });
    // Ten bytes a fifth of a second apart: longer in all than the idle limit, never idle for it.
    // (A type the server does not compress, or it would hold every byte back until the end.)
    server.server().Get("/trickle", [](const httplib::Request&, httplib::Response& res) {
        // offset is the number of bytes sent so far. The first goes out at once and each of the
        // other nine after 200 ms, about 1.8 s in all against a limit of 1.0 s, with no gap longer
        // than a fifth of that limit. At offset 10 the stream is closed.
        res.set_chunked_content_provider("application/octet-stream",
                                         [](size_t offset, httplib::DataSink& sink) {
                                             if (offset >= 10) {
                                                 sink.done();
                                                 return true;
                                             }
                                             if (offset > 0)
                                                 std::this_thread::sleep_for(std::chrono::milliseconds(200));
                                             sink.write("x", 1);
                                             return true;
                                         });
    });
    server.start();
    QSWServerInterface client;
    client.setBaseURL(server.url());
    // In seconds, and must stay well above the 200 ms gaps and below the 1.8 s total, or /trickle
    // no longer tells an idle limit from a limit on the whole exchange.
    client.setRequestTimeoutInterval(1.0);
    try {
        client.sendRequest("hang");
        ADD_FAILURE() << "a silent server must time out";
    } catch (const qsw::TransportError& e) {
        EXPECT_TRUE(e.isTimedOut());
    }
    // The client has given up, but the handler for /hang is still blocked; this lets it return.
    server.release();
    const auto reply = client.sendRequest("trickle");
    EXPECT_EQ(reply.map, (QVariantMap{{QSWServerInterface::insertedDataKey, QByteArray(10, 'x')}}));
}

TEST_F(ServerInterfaceTest, CancellingEndsAnExchangeInFlight) {
    qsw::CancelToken token;
    std::exception_ptr error;
    client.sendRequest(
        "hang", {}, {}, {}, std::nullopt, Method::get, &client, [&](auto, auto, auto e) { error = e; },
        token);
    // Cancelling before the handler has been entered would test a request that was never in
    // flight, so the test waits for the server to hold it.
    ASSERT_TRUE(orvtest::waitUntil([&] { return server.holding() == 1; }));
    token.cancel();
    ASSERT_TRUE(orvtest::waitUntil([&] { return error != nullptr; }));
    try {
        std::rethrow_exception(error);
    } catch (const qsw::TransportError& e) {
        EXPECT_TRUE(e.isCancelled());
    }
}

TEST_F(ServerInterfaceTest, DestroyingTheClientCancelsItsExchanges) {
    auto owned = std::make_unique<QSWServerInterface>();
    owned->setBaseURL(server.url());
    bool called = false;
    // The context is the fixture's client, not the one being destroyed. With owned as its context,
    // the completion would be dropped and called could never become true.
    owned->sendRequest("hang", {}, {}, {}, std::nullopt, Method::get, &client,
                       [&](auto, auto, auto) { called = true; });
    ASSERT_TRUE(orvtest::waitUntil([&] { return server.holding() == 1; }));
    owned.reset();  // returns only once the exchange has ended
    EXPECT_TRUE(orvtest::waitUntil([&] { return called; }));
}

TEST_F(ServerInterfaceTest, ThrowingCompletionIsLoggedAndLaterRequestsStillComplete) {
    LogCapture log;
    // One round per delivery path, since an exception escaping on the context thread and one
    // escaping on a worker are caught in different surroundings.
    for (const bool onWorker : {false, true}) {
        SCOPED_TRACE(onWorker ? "nonMainCompletion" : "context thread");
        const auto options = QSWServerInterface::RequestOptionMap{{Option::nonMainCompletion, onWorker}};
        client.sendRequest("json", {}, {}, {}, options, Method::get, &client,
                           [](auto, auto, auto) { throw std::runtime_error("completion failed"); });
        // Atomic because in the second round a worker thread sets it.
        std::atomic<bool> later{false};
        client.sendRequest("json", {}, {}, {}, options, Method::get, &client,
                           [&](auto, auto, auto) { later = true; });
        ASSERT_TRUE(orvtest::waitUntil([&] { return later.load(); }));
    }
    // The two exchanges of a pair run side by side, so the failing completion may come last.
    const QString line = QStringLiteral("*** HTTP completion threw: completion failed");
    EXPECT_TRUE(orvtest::waitUntil([&] { return log.text().count(line) == 2; })) << log.text().toStdString();
}

TEST(ServerInterfaceLifetime, ASubclassDestroyedWithItsRequestInFlightIsNeverCalled) {
    // The server answers (plainly, or with a redirect) only once the subclass's destructor has begun.
    for (const char* path : {"hang", "hang-redirect"}) {
        SCOPED_TRACE(path);
        // A new server for each round, since the previous one has already been released and would
        // no longer hold a request back.
        orvtest::LocalHTTPServer server;
        server.server().Get("/hang", [&](const httplib::Request&, httplib::Response& res) {
            server.holdUntilReleased();
            res.set_content("{}", "application/json");
        });
        server.server().Get("/hang-redirect", [&](const httplib::Request&, httplib::Response& res) {
            server.holdUntilReleased();
            res.set_redirect("/hang", 302);
        });
        server.start();
        std::atomic<int> callsAfterDeath{0};
        int completions = 0;
        std::exception_ptr error;
        // Outlives the client, so the completion can still be delivered after client.reset().
        QObject context;
        auto client = std::make_unique<Forgetful>(&callsAfterDeath);
        client->setBaseURL(server.url());
        // With all logging on, an answer would normally lead to the logging hooks, which gives a
        // late call every chance to be counted.
        client->setLogOptions({L::all});
        // Runs inside the destructor, so the answer arrives exactly while the object is being
        // destroyed.
        client->onDestroy = [&] { server.release(); };
        client->sendRequest(path, {}, {}, {}, std::nullopt, Method::get, &context, [&](auto, auto, auto e) {
            ++completions;
            error = e;
        });
        ASSERT_TRUE(orvtest::waitUntil([&] { return server.holding() == 1; }));
        client.reset();  // returns once the exchange has ended
        ASSERT_TRUE(orvtest::waitUntil([&] { return completions == 1; }));
        // Lets a second completion surface before the count is checked again.
        orvtest::drainEvents();
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(callsAfterDeath.load(), 0);
        // Only the redirect has a fixed outcome to check here; for the plain path the test asks
        // just for one completion and no late hook calls.
        if (std::string(path) == "hang-redirect") {
            // The redirect's decision needs the client, which is gone: the exchange ends cancelled.
            try {
                std::rethrow_exception(error);
            } catch (const qsw::TransportError& e) {
                EXPECT_TRUE(e.isCancelled());
            } catch (...) {
                ADD_FAILURE() << "a redirect after the client is gone must end cancelled";
            }
        }
    }
}

TEST_F(ServerInterfaceTest, DotSegmentsInAPathSegmentReachTheServerAsSent) {
    orvtest::LocalHTTPServer other;
    // Matches every path, so a request whose dots had been resolved would still be answered and
    // recorded, and would then fail the target comparison below.
    other.server().Get(R"(/.*)", other.recording([](const httplib::Request&, httplib::Response& res) {
        res.set_content("{}", "application/json");
    }));
    other.start();
    client.setBaseURL(other.url("/v1"));
    // Left unescaped, ".." would let /v1/apps/../builds collapse to /v1/builds, a different
    // resource. pathSegment sends the dots as %2E, and both the blocking and the completion
    // variant must keep them that way, hence two requests for each id.
    for (const QString& id : {QStringLiteral(".."), QStringLiteral(".")}) {
        client.sendRequest("apps/" + QSWServerInterface::pathSegment(id) + "/builds");
        std::exception_ptr error;
        bool done = false;
        client.sendRequest("apps/" + QSWServerInterface::pathSegment(id) + "/builds", {}, {}, {},
                           std::nullopt, Method::get, &client, [&](auto, auto, auto e) {
                               error = e;
                               done = true;
                           });
        ASSERT_TRUE(orvtest::waitUntil([&] { return done; }));
        EXPECT_FALSE(error);
    }
    const auto requests = other.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].target, "/v1/apps/%2E%2E/builds");
    EXPECT_EQ(requests[1].target, "/v1/apps/%2E%2E/builds");
    EXPECT_EQ(requests[2].target, "/v1/apps/%2E/builds");
    EXPECT_EQ(requests[3].target, "/v1/apps/%2E/builds");
}

TEST_F(ServerInterfaceTest, LogLinesNeverShowTheUserInfoOfAURL) {
    LogCapture log;
    QUrl base = server.url();
    base.setUserName(QStringLiteral("robot"));
    base.setPassword(QStringLiteral("pa55word"));
    client.setBaseURL(base);
    client.setLogOptions({L::all});
    client.sendRequest("json");
    EXPECT_THROW(client.sendRequest("missing"), qsw::HTTPError);
    const QString text = log.text();
    // Built from the server's own URL, which has no user info, so it is the exact form the log
    // lines must show.
    const QString url = server.url("/json").toString();
    EXPECT_TRUE(text.contains(QStringLiteral("⬆️ GET: ") + url + "\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("⬇️ 200 returned for ") + url));
    EXPECT_TRUE(
        text.contains(QStringLiteral("⬇️ 404 returned for ") + server.url("/missing").toString()));
    EXPECT_FALSE(text.contains(QStringLiteral("pa55word")));
    EXPECT_FALSE(text.contains(QStringLiteral("robot")));
}

TEST_F(ServerInterfaceTest, DefaultLoggingShowsRequestAndStatusLinesOnly) {
    LogCapture log;
    client.sendRequest("json");
    client.sendRequest("empty");
    const QString text = log.text();
    const QString url = server.url("/json").toString();
    // The line break right after the URL proves that nothing else follows it on the request line.
    EXPECT_TRUE(text.contains(QStringLiteral("⬆️ GET: ") + url + "\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("⬇️ 200 returned for ") + url));
    EXPECT_FALSE(text.contains(QStringLiteral("JSON response")));
    EXPECT_TRUE(text.contains(QStringLiteral("⬇️ Response not a JSON object")));
    EXPECT_TRUE(text.contains(QStringLiteral("⬇️ Ignoring 0-length data")));
    // The client's own lines carry no file information.
    EXPECT_FALSE(text.contains(QStringLiteral("[QSWServerInterface")));
}

TEST_F(ServerInterfaceTest, FullLoggingMasksSecretsAndAppliesReplacements) {
    LogCapture log;
    client.setAccessToken(QStringLiteral("t0k-secret"));
    client.setLogOptions({L::all});
    // $1 keeps the captured name and replaces only the value: api_key=k3y becomes api_key=***. The
    // token and the cookie have no rule here, so their masking has to come from the client itself.
    client.setDebugLoggingRegexReplacements({{QStringLiteral("(api_key=)\\w+"), QStringLiteral("$1***")}});
    // A failing request is used on purpose, because it also produces the error lines and the raw
    // response text checked below.
    EXPECT_THROW(client.sendRequest("missing", {}, {{"Cookie", "sid=cookie-secret"}}, {{"api_key", "k3y"}}),
                 qsw::DomainError);
    const QString text = log.text();
    EXPECT_FALSE(text.contains(QStringLiteral("t0k-secret"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("cookie-secret")));
    EXPECT_FALSE(text.contains(QStringLiteral("k3y")));
    EXPECT_TRUE(text.contains(QStringLiteral("api_key=***")));
    EXPECT_TRUE(text.contains(QStringLiteral("[Authorization: <masked>]")));
    EXPECT_TRUE(text.contains(QStringLiteral("⬇️ JSON response:")));
    EXPECT_TRUE(text.contains(QStringLiteral("*** server returned 404")));
    EXPECT_TRUE(text.contains(QStringLiteral("*** raw response string: {\"errors\"")));
}

TEST_F(ServerInterfaceTest, NoLogOptionsNoLines) {
    LogCapture log;
    client.setLogOptions({});
    EXPECT_THROW(client.sendRequest("broken"), qsw::DomainError);
    QSWServerInterface noBase;
    noBase.setLogOptions({});
    EXPECT_THROW(noBase.sendRequest("x"), qsw::QSWServerInterfaceError);
    // Covers both kinds of failure at once: an error status from the server and a request that
    // could not be built.
    EXPECT_EQ(log.text(), QString());

    // [error] alone: no request line, failures still logged.
    client.setLogOptions({L::error});
    EXPECT_THROW(client.sendRequest("broken"), qsw::DomainError);
    noBase.setLogOptions({L::error});
    EXPECT_THROW(noBase.sendRequest("x"), qsw::QSWServerInterfaceError);
    // The log was still empty before the options changed, so everything in this text was written
    // with the error option alone.
    const QString text = log.text();
    EXPECT_FALSE(text.contains(QStringLiteral("⬆️")));
    EXPECT_TRUE(text.contains(QStringLiteral("*** server returned 500")));
    EXPECT_TRUE(text.contains(QStringLiteral("*** Couldn't create URL. Bad chars?")));
}

}  // namespace
