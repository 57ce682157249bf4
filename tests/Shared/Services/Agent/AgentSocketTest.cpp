/*
 * Checks the agent's line protocol by itself, then its socket server and client against each other
 * over real local sockets in temporary folders, and last the choice and privacy of the socket's
 * path. The protocol tests compare decoding, argument checks and encoding with one table of
 * operations that both sides use. In the socket tests the servers live on the test thread, so they
 * make progress while waitUntil runs that thread's events, and blocking requests to a live server
 * are made from worker threads. A peer is admitted or refused by its credentials before its
 * requests count, and its kind then limits what it may ask.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <thread>

#include "Model/Agent/PeerRequirement.h"
#include "Services/Agent/AgentProtocol.h"
#include "Services/Agent/AgentSocketClient.h"
#include "Services/Agent/AgentSocketPath.h"
#include "Services/Agent/AgentSocketServer.h"
#include "support/RawAgentRequest.h"
#include "support/TestSupport.h"

using namespace orv;
using orvtest::TempDir;
using orvtest::waitUntil;
using Status = AgentSocketClient::Result::Status;
using Op = AgentProtocol::Op;

namespace {

// Admits this test process, the way the agent admits the application.
bool isThisProcess(const PeerCredentials& peer) {
    // Both the user and the executable must match; another program of the same user is turned
    // away.
    return peer.uid == ::getuid() && peer.executable == PeerCredentials::executableOf(::getpid());
}

// The agent's check for this process, admitted as `kind`.
AgentSocketServer::PeerCheck admitThisProcessAs(AgentProtocol::PeerKind kind) {
    // The kind is captured by value, as the returned check is used long after this call has ended.
    // An empty result means that the peer is refused.
    return [kind](const PeerCredentials& peer) -> std::optional<AgentProtocol::PeerKind> {
        if (!isThisProcess(peer)) return std::nullopt;
        return kind;
    };
}

// Text that does not parse becomes an empty object and raises no error, so a typing slip in a test
// row would act like "{}".
QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// A server whose handler echoes the op and its arguments, with a few operations that misbehave on
// purpose.
class AgentSocket : public ::testing::Test {
protected:
    void SetUp() override {
        // Nothing here creates the "run" folder; listen has to do it, and a later test checks the
        // mode it gave it.
        path = dir.file(QStringLiteral("run/agent.sock"));
        server = std::make_unique<AgentSocketServer>(
            admitThisProcessAs(AgentProtocol::PeerKind::application),
            [this](const auto& request, const auto& reply) { handle(request, reply); });
        QString error;
        // A fatal failure in SetUp keeps the test body from running against a server that is not
        // listening.
        ASSERT_TRUE(server->listen(path, &error)) << error.toStdString();
    }

    // The operation names are borrowed as switches for ways of answering: no answer, an exception,
    // a late double answer from another thread, and for the rest an immediate echo. They do none
    // of the work their names suggest.
    void handle(const AgentSocketServer::Request& request, const AgentSocketServer::Reply& reply) {
        if (request.op == QLatin1String("refreshAll")) return;  // dropped without an answer
        if (request.op == QLatin1String("checkSchedule")) throw std::runtime_error("boom");
        if (request.op == QLatin1String("refresh")) {
            // Answered later from a worker thread, twice: only the first answer goes out.
            workers.emplace_back([reply] {
                // `reply` is a copy owned by the thread, because the handler has usually returned
                // by the time this runs.
                reply.send(QStringLiteral("late"));
                reply.send(QStringLiteral("again"));
            });
            return;
        }
        reply.send(QJsonObject{{QStringLiteral("op"), request.op}, {QStringLiteral("args"), request.args}});
    }

    // A failed connection is recorded but does not end the function, so the caller gets a client
    // object in any case.
    std::unique_ptr<AgentSocketClient> connectedClient() {
        auto client = std::make_unique<AgentSocketClient>(isThisProcess);
        QString error;
        EXPECT_EQ(client->connectToAgent(path, 2000, &error), Status::replied) << error.toStdString();
        return client;
    }

    // Turns the callback form into a plain call: the request returns at once, and waitUntil runs
    // events until the callback has filled `out`. Without an answer the test is marked failed and
    // a default Result is returned, so callers can read the fields without a check.
    AgentSocketClient::Result ask(AgentSocketClient& client, Op op, const QJsonObject& args = {}) {
        std::optional<AgentSocketClient::Result> out;
        client.request({op, args}, 5000, nullptr, [&](const auto& r) { out = r; });
        EXPECT_TRUE(waitUntil([&] { return out.has_value(); }));
        return out.value_or(AgentSocketClient::Result{});
    }

    // Destroying a std::thread that was not joined ends the process. The join happens here, while
    // the server that the replies go to still exists.
    void TearDown() override {
        for (auto& worker : workers) worker.join();
    }

    TempDir dir;
    QString path;
    std::unique_ptr<AgentSocketServer> server;
    std::vector<std::thread> workers;
};

TEST(AgentProtocol, DecodesTheFourFormsAndRejectsTheRest) {
    struct Case {
        const char* name;
        const char* line;
        // Empty for a line that decode must reject.
        std::optional<AgentProtocol::Message::Kind> kind;
    };
    using K = AgentProtocol::Message::Kind;
    // The id rows probe the edge of a signed 64-bit number. Its largest value is
    // 9223372036854775807, so 2^63 is one too many, while -4611686018427387904 is -2^62 and fits.
    // A conversion through a floating-point number without a range check could let the first one
    // pass.
    const Case cases[] = {
        {"request", R"({"id":1,"op":"status","args":{}})", K::request},
        {"request without args", R"({"id":2,"op":"status"})", K::request},
        {"reply", R"({"id":3,"reply":null})", K::reply},
        {"failure", R"({"id":4,"error":"no"})", K::failure},
        {"event", R"({"event":{"reportStatusDidChange":{}}})", K::event},
        {"not JSON", "{", std::nullopt},
        {"array", "[1]", std::nullopt},
        {"fractional id", R"({"id":1.5,"op":"status"})", std::nullopt},
        {"id beyond 64 bits", R"({"id":1e300,"op":"status"})", std::nullopt},
        {"id of 2^63", R"({"id":9223372036854775808,"op":"status"})", std::nullopt},
        {"negative id within range", R"({"id":-4611686018427387904,"op":"status"})", K::request},
        {"text id", R"({"id":"1","op":"status"})", std::nullopt},
        {"op not text", R"({"id":1,"op":3})", std::nullopt},
        {"args not an object", R"({"id":1,"op":"status","args":[1]})", std::nullopt},
        {"event not an object", R"({"event":1})", std::nullopt},
        {"nothing known", R"({"id":1})", std::nullopt},
    };
    for (const Case& c : cases) {
        QString problem;
        const auto message = AgentProtocol::decode(c.line, &problem);
        EXPECT_EQ(message.has_value(), c.kind.has_value()) << c.name;
        if (message && c.kind) {
            EXPECT_EQ(message->kind, *c.kind) << c.name;
        }
        // A rejected line must come with a reason, as the caller has nothing else to report.
        if (!message) {
            EXPECT_FALSE(problem.isEmpty()) << c.name;
        }
    }
}

TEST(AgentProtocol, ChecksArgumentsByNameAndType) {
    struct Case {
        Op op;
        const char* args;
        bool ok;
    };
    // An optional argument may be missing or null, but a value of the wrong type is still refused.
    // Each element of a text list is checked, so one number among texts spoils it. Unknown
    // arguments are tolerated, which lets a newer peer send more than this side knows.
    const Case cases[] = {
        {Op::hello, R"({"clientVersion":"1.0"})", true},
        {Op::hello, R"({})", false},
        {Op::refresh, R"({"appID":7})", false},
        {Op::fetchScreenshots, R"({"appID":"1","versionID":"2"})", true},
        {Op::fetchScreenshots, R"({"appID":"1","versionID":"2","locale":null})", true},
        {Op::fetchScreenshots, R"({"appID":"1","versionID":"2","locale":5})", false},
        {Op::dismissInsights, R"({"appID":"1","insightIDs":["a","b"]})", true},
        {Op::dismissInsights, R"({"appID":"1","insightIDs":["a",1]})", false},
        {Op::appsAdded, R"({"appIDs":"1"})", false},
        {Op::quit, R"({"extra":true})", true},
    };
    for (const Case& c : cases) {
        const AgentProtocol::Operation& operation = AgentProtocol::operation(c.op);
        // checkArguments returns the problem it found or nothing, hence the negation.
        EXPECT_EQ(!AgentProtocol::checkArguments(operation, object(c.args)).has_value(), c.ok)
            << QString(operation.name).toStdString() << c.args;
    }
}

// The names on the socket are the published ones: the programs of an older build may still talk to a
// newer agent during an update. Each is its operation's, found by its text, and no other text is one.
TEST(AgentProtocol, EveryOperationKeepsItsPublishedName) {
    // A new operation needs its row here as well. Changing a name in this list means breaking with
    // peers that already use it.
    const std::pair<Op, const char*> published[] = {
        {Op::hello, "hello"},
        {Op::status, "status"},
        {Op::refresh, "refresh"},
        {Op::refreshAll, "refreshAll"},
        {Op::refreshRatings, "refreshRatings"},
        {Op::refreshListing, "refreshListing"},
        {Op::fetchListingVersion, "fetchListingVersion"},
        {Op::fetchScreenshots, "fetchScreenshots"},
        {Op::refreshReviews, "refreshReviews"},
        {Op::requestBackfill, "requestBackfill"},
        {Op::fetchIntegrationNow, "fetchIntegrationNow"},
        {Op::dismissInsights, "dismissInsights"},
        {Op::generateReport, "generateReport"},
        {Op::configDidChange, "configDidChange"},
        {Op::appsAdded, "appsAdded"},
        {Op::acknowledgeAvailableApps, "acknowledgeAvailableApps"},
        {Op::checkSchedule, "checkSchedule"},
        {Op::requestNotificationAuthorization, "requestNotificationAuthorization"},
        {Op::registerMCPLaunch, "registerMCPLaunch"},
        {Op::startMCPLaunch, "startMCPLaunch"},
        {Op::confirmMCPLaunch, "confirmMCPLaunch"},
        {Op::quit, "quit"},
    };
    for (const auto& [op, name] : published) {
        const AgentProtocol::Operation& row = AgentProtocol::operation(op);
        EXPECT_EQ(QString(row.name), QString::fromLatin1(name));
        EXPECT_EQ(row.op, op) << name;
        // Compares addresses: looking up by name must lead to the same row of the table as looking
        // up by op, not to an equal copy.
        EXPECT_EQ(AgentProtocol::operation(QString::fromLatin1(name)), &row) << name;
    }
    EXPECT_EQ(AgentProtocol::operation(QStringLiteral("launchMissiles")), nullptr);
    // The lookup respects case; "status" is known and "Status" is not.
    EXPECT_EQ(AgentProtocol::operation(QStringLiteral("Status")), nullptr);
    EXPECT_EQ(AgentProtocol::operation(QString()), nullptr);
}

// A client's request takes its operation's name and its arguments' names from the row, and its line
// is the one older agents read.
TEST(AgentProtocol, ARequestIsWrittenFromItsRow) {
    struct Case {
        const char* name;
        AgentProtocol::Request request;
        const char* line;
    };
    // QJsonObject keeps its keys sorted, so the encoded line always starts with args, then id,
    // then op, and can be compared byte for byte. A trailing optional argument that is not passed
    // is left out of the line, whereas one passed as std::nullopt is written as null; the agent
    // accepts both.
    const Case cases[] = {
        {"no arguments", AgentProtocol::request<Op::configDidChange>(),
         R"({"args":{},"id":3,"op":"configDidChange"})"},
        {"text", AgentProtocol::request<Op::refresh>(QStringLiteral("111")),
         R"({"args":{"appID":"111"},"id":3,"op":"refresh"})"},
        {"optional text left out", AgentProtocol::request<Op::hello>(QStringLiteral("1.0")),
         R"({"args":{"clientVersion":"1.0"},"id":3,"op":"hello"})"},
        {"optional text given",
         AgentProtocol::request<Op::hello>(QStringLiteral("1.0"), std::optional(QStringLiteral("/d"))),
         R"({"args":{"clientVersion":"1.0","dataFolder":"/d"},"id":3,"op":"hello"})"},
        {"optional text absent",
         AgentProtocol::request<Op::fetchScreenshots>(QStringLiteral("1"), QStringLiteral("2"), std::nullopt),
         R"({"args":{"appID":"1","locale":null,"versionID":"2"},"id":3,"op":"fetchScreenshots"})"},
        {"text list", AgentProtocol::request<Op::dismissInsights>(QStringLiteral("1"), QStringList{"a", "b"}),
         R"({"args":{"appID":"1","insightIDs":["a","b"]},"id":3,"op":"dismissInsights"})"},
    };
    for (const Case& c : cases) {
        // The newline is part of the encoded request, since it is what ends a message on the
        // socket.
        EXPECT_EQ(AgentProtocol::encodeRequest(3, c.request), QByteArray(c.line) + '\n') << c.name;
        // The written arguments must also pass the check that the agent applies to incoming ones,
        // so both directions agree on the row.
        EXPECT_FALSE(AgentProtocol::checkArguments(AgentProtocol::operation(c.request.op), c.request.args))
            << c.name;
    }
}

// The agent reads a request's arguments back by the same row: its handlers get the values in the row's
// order and types, whatever the line's key order, with an optional text that is null or missing as
// nothing.
TEST(AgentProtocol, ARequestsValuesAreReadBackByItsRow) {
    using Text = std::optional<QString>;
    EXPECT_EQ(AgentProtocol::values<Op::configDidChange>(QJsonObject{}), std::tuple<>());
    // The data folder was left out of the request and comes back as an empty optional, not as
    // empty text.
    EXPECT_EQ(AgentProtocol::values<Op::hello>(AgentProtocol::request<Op::hello>(QStringLiteral("1.0")).args),
              std::tuple(QStringLiteral("1.0"), Text()));
    EXPECT_EQ(AgentProtocol::values<Op::hello>(
                  AgentProtocol::request<Op::hello>(QStringLiteral("1.0"), Text(QStringLiteral("/d"))).args),
              std::tuple(QStringLiteral("1.0"), Text(QStringLiteral("/d"))));
    // The keys stand in the reverse of the row's order here, while the tuple below is expected as
    // app, version, locale.
    const std::optional<AgentProtocol::Message> line = AgentProtocol::decode(
        R"({"id":1,"op":"fetchScreenshots","args":{"locale":null,"versionID":"v2","appID":"111"}})");
    ASSERT_TRUE(line);
    EXPECT_EQ(AgentProtocol::values<Op::fetchScreenshots>(line->args),
              std::tuple(QStringLiteral("111"), QStringLiteral("v2"), Text()));
    EXPECT_EQ(
        AgentProtocol::values<Op::dismissInsights>(
            AgentProtocol::request<Op::dismissInsights>(QStringLiteral("1"), QStringList{"a", "b"}).args),
        std::tuple(QStringLiteral("1"), QStringList{"a", "b"}));
}

TEST_F(AgentSocket, EveryRequestGetsExactlyOneAnswer) {
    auto client = connectedClient();
    struct Case {
        const char* name;
        Op op;
        QJsonObject args;
        Status status;
        const char* text;  // the failure text, or the reply's "op"
    };
    // The bad argument is caught before the handler, which would otherwise have answered "late".
    // For the dropped and the thrown case the server itself supplies the answer, and the text of
    // the exception, "boom", does not reach the client. The late case has no text to compare,
    // because its reply is a plain string without an "op".
    const Case cases[] = {
        {"answered", Op::status, {}, Status::replied, "status"},
        {"answered later", Op::refresh, {{"appID", "1"}}, Status::replied, nullptr},
        {"bad argument", Op::refresh, {{"appID", 1}}, Status::failed, "argument \"appID\" must be text"},
        {"dropped", Op::refreshAll, {}, Status::failed, "The agent did not answer."},
        {"thrown", Op::checkSchedule, {}, Status::failed, "The agent could not carry out the operation."},
    };
    // All cases share one connection, so each also shows that the failure before it left the
    // connection usable.
    for (const Case& c : cases) {
        const auto r = ask(*client, c.op, c.args);
        EXPECT_EQ(r.status, c.status) << c.name;
        if (c.status == Status::failed) {
            EXPECT_EQ(r.message.toStdString(), c.text) << c.name;
        }
        if (c.status == Status::replied && c.text) {
            EXPECT_EQ(r.reply[QStringLiteral("op")].toString(), c.text);
        }
    }
    // A name of no row (a peer of another build) is answered as unknown, and its connection goes on.
    const auto unknown = orvtest::rawAgentAnswer(path, R"({"id":5,"op":"launchMissiles","args":{}})");
    ASSERT_TRUE(unknown.has_value());
    EXPECT_EQ(unknown->kind, AgentProtocol::Message::Kind::failure);
    // The failure carries the id of the request, which is how a client matches it to what it
    // asked.
    EXPECT_EQ(unknown->id, 5);
    EXPECT_EQ(unknown->failure, QStringLiteral("Unknown operation."));
    // The late answer from another thread arrives once, the second send is ignored.
    const auto late = ask(*client, Op::refresh, {{"appID", "2"}});
    EXPECT_EQ(late.reply.toString(), QStringLiteral("late"));
    // Gives a second answer the chance to arrive before the connection is checked.
    orvtest::drainEvents();
    EXPECT_TRUE(client->isConnected());
}

// An MCP server peer (a tool in the AI box can make it send anything) reaches the handler only with
// the listing reads, hello and status; every other operation is refused before the handler sees it,
// and the connection goes on.
TEST_F(AgentSocket, AnMCPServerPeerAsksOnlyForWhatItsKindMay) {
    TempDir other;
    const QString mcpPath = other.file(QStringLiteral("agent.sock"));
    // Filled by the handler alone, so an operation that is refused in time leaves no trace here.
    QStringList handled;
    AgentSocketServer agent(
        admitThisProcessAs(AgentProtocol::PeerKind::mcpServer),
        [&](const AgentSocketServer::Request& request, const AgentSocketServer::Reply& reply) {
            handled.append(request.op);
            reply.send();
        });
    ASSERT_TRUE(agent.listen(mcpPath, nullptr));
    AgentSocketClient client(isThisProcess);
    ASSERT_EQ(client.connectToAgent(mcpPath, 2000), Status::replied);
    const QStringList mcpOperations{
        "hello", "status", "refreshListing", "fetchListingVersion", "fetchScreenshots", "confirmMCPLaunch"};
    // Goes through the whole table, so an operation added later is tested without a change here
    // and is expected to be refused unless it is named in the list above.
    for (const AgentProtocol::Operation& operation : AgentProtocol::operations()) {
        QJsonObject args;
        // Supplies valid values for the required arguments and leaves out the optional ones. The
        // arguments then pass their check, and a refusal can come only from the kind of the peer.
        for (const AgentProtocol::Argument& argument : operation.arguments)
            if (argument.type == AgentProtocol::ArgumentType::text)
                args.insert(argument.name, QStringLiteral("1"));
            else if (argument.type == AgentProtocol::ArgumentType::textList)
                args.insert(argument.name, QJsonArray{QStringLiteral("1")});
        std::optional<AgentSocketClient::Result> r;
        client.request({operation.op, args}, 5000, nullptr, [&](const auto& x) { r = x; });
        ASSERT_TRUE(waitUntil([&] { return r.has_value(); })) << QString(operation.name).toStdString();
        if (mcpOperations.contains(operation.name)) {
            EXPECT_EQ(r->status, Status::replied) << QString(operation.name).toStdString();
        } else {
            EXPECT_EQ(r->status, Status::failed) << QString(operation.name).toStdString();
            EXPECT_EQ(r->message, QString::fromLatin1(AgentProtocol::refusedText));
        }
    }
    // Compares order too: the loop follows the table, so mcpOperations must name its entries in
    // table order.
    EXPECT_EQ(handled, mcpOperations);
    EXPECT_TRUE(client.isConnected());
}

// A tool in the box can open connections as the MCP server as long as it likes: past the bound they
// are refused, while the application still gets in and a place that frees up is taken again.
TEST_F(AgentSocket, MCPServerPeersAreBoundedAndTheApplicationStillGetsIn) {
    TempDir other;
    const QString boundedPath = other.file(QStringLiteral("agent.sock"));
    // The kind given to the next connection that is accepted. The check reads it by reference, so
    // it must be declared before the agent and be changed only after earlier connections have been
    // accepted.
    AgentProtocol::PeerKind next = AgentProtocol::PeerKind::mcpServer;
    AgentSocketServer agent(
        [&next](const PeerCredentials& peer) -> std::optional<AgentProtocol::PeerKind> {
            if (!isThisProcess(peer)) return std::nullopt;
            return next;
        },
        [](const AgentSocketServer::Request&, const AgentSocketServer::Reply& reply) { reply.send(); });
    ASSERT_TRUE(agent.listen(boundedPath, nullptr));
    // Owns the sockets for the length of the test; a socket that was destroyed would give its
    // place back.
    std::vector<std::unique_ptr<QLocalSocket>> sockets;
    // The server accepts on this thread: connections are waited for on its event loop.
    const auto open = [&] {
        // The returned pointer stays valid as the vector grows, since growing moves the
        // unique_ptrs and not the sockets they own.
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(boundedPath);
        sockets.push_back(std::move(socket));
        return sockets.back().get();
    };
    for (int i = 0; i < AgentSocketServer::maxMCPServerConnections; ++i) {
        open();
        // Waits after each connection, so a place that was wrongly refused shows at its own count.
        ASSERT_TRUE(waitUntil([&] { return agent.connectionCount() == i + 1; }));
    }
    ASSERT_TRUE(
        waitUntil([&] { return agent.connectionCount() == AgentSocketServer::maxMCPServerConnections; }));
    // One connection past the bound. The server closes it, and the count below must still be
    // exactly the maximum.
    QLocalSocket* refused = open();
    EXPECT_TRUE(waitUntil([&] { return refused->state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(agent.connectionsOf(AgentProtocol::PeerKind::mcpServer),
              AgentSocketServer::maxMCPServerConnections);

    // The MCP places are all taken at this moment, so getting in shows that the bound is counted
    // per kind and not over all connections.
    next = AgentProtocol::PeerKind::application;
    AgentSocketClient application(isThisProcess);
    EXPECT_EQ(application.connectToAgent(boundedPath, 2000), Status::replied);
    EXPECT_TRUE(waitUntil([&] { return agent.connectionsOf(AgentProtocol::PeerKind::application) == 1; }));

    next = AgentProtocol::PeerKind::mcpServer;
    sockets.front()->abort();
    // The server learns of the closed socket through its events. Opening the next one before the
    // count has dropped would get it refused.
    ASSERT_TRUE(waitUntil([&] {
        return agent.connectionsOf(AgentProtocol::PeerKind::mcpServer) <
               AgentSocketServer::maxMCPServerConnections;
    }));
    QLocalSocket* again = open();
    EXPECT_TRUE(waitUntil([&] {
        return agent.connectionsOf(AgentProtocol::PeerKind::mcpServer) ==
               AgentSocketServer::maxMCPServerConnections;
    }));
    EXPECT_EQ(again->state(), QLocalSocket::ConnectedState);
}

TEST_F(AgentSocket, EventsGoOnceToEachClientThatSaidHello) {
    auto first = connectedClient();
    auto second = connectedClient();
    auto silent = connectedClient();  // like the MCP server: never says hello
    ASSERT_TRUE(ask(*first, Op::hello, {{"clientVersion", "1"}}).ok());
    ASSERT_TRUE(ask(*second, Op::hello, {{"clientVersion", "1"}}).ok());
    ASSERT_TRUE(ask(*silent, Op::status).ok());
    EXPECT_EQ(server->subscriberCount(), 2);

    QList<QJsonObject> seen[3];
    AgentSocketClient* clients[3] = {first.get(), second.get(), silent.get()};
    // `i` is captured by value so that each connection writes to its own list after the loop has
    // moved on.
    for (int i = 0; i < 3; ++i)
        QObject::connect(clients[i], &AgentSocketClient::eventReceived,
                         [&seen, i](const QJsonObject& e) { seen[i].append(e); });
    const QJsonObject event = object(R"({"metricsDidChange":{"appID":"42"}})");
    server->broadcast(event);
    ASSERT_TRUE(waitUntil([&] { return seen[0].size() == 1 && seen[1].size() == 1; }));
    // Answers and events travel over the same connection in order. Once this answer is here, an
    // event sent to the silent client earlier would have arrived too, so the empty list below is
    // conclusive.
    EXPECT_TRUE(ask(*silent, Op::status).ok());  // a round trip after the event
    EXPECT_EQ(seen[0], QList<QJsonObject>{event});
    EXPECT_EQ(seen[1], QList<QJsonObject>{event});
    EXPECT_TRUE(seen[2].isEmpty());

    // A client that left no longer counts.
    first.reset();
    // Three clients were connected; the server notices the departure through its events, hence the
    // wait.
    ASSERT_TRUE(waitUntil([&] { return server->connectionCount() == 2; }));
}

TEST_F(AgentSocket, AMalformedOrOverlongLineClosesOnlyThatConnection) {
    auto good = connectedClient();
    // The second input has no newline at all. The server must give up once the limit is passed and
    // not go on collecting bytes until a line ends.
    for (const QByteArray& bad :
         {QByteArray("not json\n"), QByteArray(AgentProtocol::maxServerLineBytes + 10, 'x')}) {
        // A plain socket is used because AgentSocketClient would write well-formed lines.
        QLocalSocket raw;
        raw.connectToServer(path);
        ASSERT_TRUE(raw.waitForConnected(2000));
        raw.write(bad);
        raw.flush();
        EXPECT_TRUE(waitUntil([&] { return raw.state() == QLocalSocket::UnconnectedState; }));
        // The other client was connected the whole time and must still be answered.
        EXPECT_TRUE(ask(*good, Op::status).ok());
    }
}

TEST_F(AgentSocket, PeersOutsideTheBundleAreRefusedBothWays) {
    // The agent's real rule admits only the application and the MCP server of its bundle; this test
    // executable is neither.
    TempDir other;
    const QString strictPath = other.file(QStringLiteral("agent.sock"));
    // The rule is built for the bundle folder and this user, so the user matches and the refusal
    // comes from the executable.
    const PeerRequirement clients = PeerRequirement::agentClients(orvtest::bundleDir(), ::getuid());
    AgentSocketServer strict(AgentSocketServer::admitting(clients),
                             [](const auto&, const auto& reply) { reply.send(); });
    QString error;
    ASSERT_TRUE(strict.listen(strictPath, &error)) << error.toStdString();
    int refusals = 0;
    QObject::connect(&strict, &AgentSocketServer::peerRefused, [&] { ++refusals; });
    AgentSocketClient client(isThisProcess);
    // Either outcome is allowed. The system can complete a connection before the server has looked
    // at the peer, and connectToAgent then succeeds. The refusal shows up in that case as a
    // request that ends with the connection.
    if (client.connectToAgent(strictPath, 2000) == Status::replied) {
        std::optional<AgentSocketClient::Result> r;
        client.request({Op::status}, 5000, nullptr, [&](const auto& x) { r = x; });
        ASSERT_TRUE(waitUntil([&] { return r.has_value(); }));
        EXPECT_EQ(r->status, Status::disconnected);
    }
    // The signal must come whichever way the client learned of the refusal, and once for the one
    // connection.
    EXPECT_TRUE(waitUntil([&] { return refusals == 1; }));
    EXPECT_EQ(strict.connectionCount(), 0);

    // And a client refuses a socket whose listener is not the agent executable.
    AgentSocketClient picky([](const PeerCredentials& p) {
        // The mirror image of the server's check: the client asks who is listening and accepts the
        // agent's executable from the bundle alone.
        return PeerRequirement::agentService(QString::fromLatin1(PeerRequirement::agentIdentifier),
                                             orvtest::bundleDir(), ::getuid())
            .admits(p.uid, p.executable);
    });
    // The fixture's server would admit this process, so the refusal is the client's own decision.
    EXPECT_EQ(picky.connectToAgent(path, 2000, &error), Status::refused);
    EXPECT_FALSE(picky.isConnected());
}

TEST_F(AgentSocket, BlockingRequestsFromAnotherThreadAndNoAgent) {
    std::optional<AgentSocketClient::Result> result;
    // requestAndWait blocks the thread it is called on. The server needs the test thread for its
    // events, so a blocking request made there would hold up its own answer.
    std::thread worker([&] {
        AgentSocketClient client(isThisProcess);
        // Leaves `result` empty, which makes the wait below fail.
        if (client.connectToAgent(path, 2000) != Status::replied) return;
        result = client.requestAndWait({Op::status}, 5000);
    });
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
    worker.join();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->reply[QStringLiteral("op")].toString(), QStringLiteral("status"));

    // A server that refuses this process: the blocking form sees the connection end, it does not
    // wait out its time limit.
    TempDir other;
    AgentSocketServer refusing([](const PeerCredentials&) { return std::nullopt; },
                               [](const auto&, const auto& reply) { reply.send(); });
    ASSERT_TRUE(refusing.listen(other.file(QStringLiteral("agent.sock")), nullptr));
    std::optional<AgentSocketClient::Result> refused;
    std::thread refusedWorker([&] {
        AgentSocketClient client(isThisProcess);
        if (client.connectToAgent(other.file(QStringLiteral("agent.sock")), 2000) != Status::replied) {
            // A refusal may show up while connecting. The default Result marks that the worker is
            // done and satisfies both comparisons below.
            refused = AgentSocketClient::Result{};
            return;
        }
        // The limit of 60 seconds is longer than the 30 seconds the test waits below, so a request
        // that sat out its time would fail the test first.
        refused = client.requestAndWait({Op::status}, 60000);
    });
    EXPECT_TRUE(waitUntil([&] { return refused.has_value(); }, 30000));
    refusedWorker.join();
    ASSERT_TRUE(refused.has_value());
    // Whether the refusal was seen while connecting or while waiting depends on timing, so the
    // test excludes the two wrong outcomes and does not name one right status.
    EXPECT_NE(refused->status, Status::timedOut);
    EXPECT_NE(refused->status, Status::replied);

    AgentSocketClient nobody(isThisProcess);
    // No file exists at this path. The blocking request after it can run on the test thread, as
    // without a connection there is no server to wait for.
    EXPECT_EQ(nobody.connectToAgent(dir.file(QStringLiteral("none.sock")), 500), Status::notReachable);
    EXPECT_EQ(nobody.requestAndWait({Op::status}, 100).status, Status::notReachable);
}

TEST_F(AgentSocket, ASecondAgentCannotTakeALiveSocketButAStaleOneIsReplaced) {
    AgentSocketServer second(admitThisProcessAs(AgentProtocol::PeerKind::application),
                             [](const auto&, const auto& reply) { reply.send(); });
    QString error;
    // The fixture's server is listening on this path. The error text has to tell a live agent from
    // other reasons for failing.
    EXPECT_FALSE(second.listen(path, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("another agent")));
    server.reset();  // its socket file may stay behind, as after a crash
    // The same object is used again, so a failed listen must leave it able to try once more.
    EXPECT_TRUE(second.listen(path, &error)) << error.toStdString();
    // This is the folder that listen created for the fixture's server: access for the owner and
    // nobody else.
    EXPECT_EQ(orvtest::modeOf(QFileInfo(path).absolutePath()), 0700u);
}

TEST(AgentSocketPath, PrivateFolderWhateverTheUmaskAndNeverThroughALink) {
    TempDir dir;
    // With a umask of 0 the system takes no permission bits away, so the private mode has to come
    // from the code itself. The umask applies to the whole process and is put back right after the
    // call.
    const mode_t old = ::umask(0);
    QString error;
    EXPECT_TRUE(AgentSocketPath::preparePrivateFolder(dir.file(QStringLiteral("a/b")), &error));
    ::umask(old);
    EXPECT_EQ(orvtest::modeOf(dir.file(QStringLiteral("a/b"))), 0700u);
    // The parent folder created on the way must be as private as the last one.
    EXPECT_EQ(orvtest::modeOf(dir.file(QStringLiteral("a"))), 0700u);
    // The link leads to a folder that exists and belongs to this user, so being a link is the one
    // reason left to refuse it.
    ASSERT_TRUE(QFile::link(dir.path(), dir.file(QStringLiteral("link"))));
    EXPECT_FALSE(AgentSocketPath::preparePrivateFolder(dir.file(QStringLiteral("link")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("symbolic link")));
}

// One socket per data folder: two folders in one session never share one, and two spellings of one
// folder (through a link, with a trailing slash) name the same socket.
TEST(AgentSocketPath, OneSocketPerDataFolder) {
    TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("one"))));
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("two"))));
    // The alias resolves to a folder that already exists, so both spellings have one real path to
    // be compared by.
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("one")), dir.file(QStringLiteral("alias"))));
    const QString runtimeFolder = dir.file(QStringLiteral("run"));
    const QString one = AgentSocketPath::socketPath(runtimeFolder, dir.file(QStringLiteral("one")));
    EXPECT_NE(one, AgentSocketPath::socketPath(runtimeFolder, dir.file(QStringLiteral("two"))));
    EXPECT_EQ(one, AgentSocketPath::socketPath(runtimeFolder, dir.file(QStringLiteral("alias"))));
    // The trailing slash changes the text of the path but not the folder, so a name derived from
    // the raw text would differ here.
    EXPECT_EQ(one, AgentSocketPath::socketPath(runtimeFolder, dir.file(QStringLiteral("one/"))));
    EXPECT_TRUE(QFileInfo(one).fileName().startsWith(QStringLiteral("com.quistralworks.OrvennaAgent-")));
    EXPECT_TRUE(one.endsWith(QStringLiteral(".xpc")));
    // The socket lies directly in the runtime folder; data folders are told apart by the file name
    // alone.
    EXPECT_EQ(QFileInfo(one).absolutePath(), runtimeFolder);

    // Both variables apply from here to the end of the test, which is why this part comes last.
    orvtest::ScopedEnv runtime("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    orvtest::ScopedEnv data("ORVENNA_DATA_DIR", QFile::encodeName(dir.file(QStringLiteral("two"))));
    // Without arguments the path is taken from the environment: the application's own folder under
    // XDG_RUNTIME_DIR, and the data folder from ORVENNA_DATA_DIR. It must equal the path computed
    // from the same two folders given outright.
    EXPECT_EQ(AgentSocketPath::socketPath(),
              AgentSocketPath::socketPath(dir.path() + QStringLiteral("/Orvenna"),
                                          dir.file(QStringLiteral("two"))));
}

}  // namespace
