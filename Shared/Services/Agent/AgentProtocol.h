#pragma once
// The agent's local socket protocol, written down once beside its codec. The application and the MCP
// server speak it as clients; the agent serves it (AgentSocketServer).
//
// Transport: a Unix stream socket at AgentSocketPath::socketPath(), in a folder private to the user.
// Each message is one JSON object on one line (UTF-8, ended by "\n"):
//   request  {"id": <integer>, "op": "<operation>", "args": {<name>: <value>, ...}}
//   reply    {"id": <integer of the request>, "reply": <value>}
//   failure  {"id": <integer of the request>, "error": "<text>"}   (unknown operation, bad arguments,
//            or an operation that ended without answering)
//   event    {"event": <AgentEvent JSON>}                          (agent to client, unasked)
// Every request gets exactly one reply or failure, in any order; operations that answer nothing
// still get {"reply": null} once their work has been started. Events go only to connections whose
// "hello" was answered (the MCP server never says it). A line longer than the receiver's limit, or one that
// is not such an object, closes that connection only.
//
// Operations (arguments by name; "?" marks one that may be absent or null):
//   hello            clientVersion, dataFolder?    AgentStatus object, or null; a failure when
//                                                  dataFolder names another folder than the agent's
//   status           -                             AgentStatus object, or null
//   refresh          appID                         failure text, or null on success
//   refreshAll       -                             null
//   refreshRatings   appID                         null
//   refreshListing   appID                         failure text, or null
//   fetchListingVersion  appID, versionID          failure text, or null
//   fetchScreenshots appID, versionID, locale?     {"screenshots": VersionScreenshots or null,
//                                                   "failure": text or null}, exactly one non-null
//   refreshReviews   appID                         failure text, or null
//   requestBackfill  appID                         BackfillOutcome object, or null
//   fetchIntegrationNow  integrationID             IntegrationFetchOutcome object, or null
//   dismissInsights  appID, insightIDs [text]      number of insights dismissed
//   generateReport   appID, cadence                refusal or outcome text, or null
//   configDidChange  -                             null
//   appsAdded        appIDs [text]                 null
//   acknowledgeAvailableApps  appIDs [text]        null
//   checkSchedule    -                             null
//   requestNotificationAuthorization  -            {"granted": bool, "denied": bool}
//   registerMCPLaunch  digest                      null; the SHA-256 (lower-case hexadecimal) of the
//                                                  launch token of an AI tool's run this client
//                                                  starts, known until this connection ends
//   confirmMCPLaunch token                         bool: whether the token is the launch of a run
//                                                  that is still going (one of the agent's own, or
//                                                  one registered on a connection still open)
//   quit             -                             null, sent before the agent exits
//
// Who may ask: the application every operation but confirmMCPLaunch; the MCP server only hello,
// status, refreshListing, fetchListingVersion and fetchScreenshots (what its listing reads send) and
// confirmMCPLaunch (its start-up check of the launch it was given). It runs inside the AI tools' box,
// where a tool can make it send anything, so any other operation from it is answered with a failure
// (refusedText) and goes no further: it can confirm a token it holds, never register one. The kind of a peer
// is decided once, when its connection is admitted, from the executable the kernel names (PeerRequirement),
// never from anything the peer says.
//
// The list above is table() below, one row per operation: its name, arguments, the peer kinds it is
// open to and how the dispatch answers it. The agent binds one handler to each row (AgentXPCServer);
// a row without a handler, or a handler without a row, does not compile.
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <array>
#include <initializer_list>
#include <optional>

namespace orv {

class AgentProtocol {
public:
    AgentProtocol() = delete;

    // The agent reads requests of at most this size; clients read replies and events of at most
    // maxClientLineBytes (listings and statuses are larger than any request).
    static constexpr qsizetype maxServerLineBytes = 1 << 20;
    static constexpr qsizetype maxClientLineBytes = 64 << 20;

    enum class PeerKind { application, mcpServer };

    // One value per operation, in the order of the list above (and of its rows).
    enum class Op {
        hello,
        status,
        refresh,
        refreshAll,
        refreshRatings,
        refreshListing,
        fetchListingVersion,
        fetchScreenshots,
        refreshReviews,
        requestBackfill,
        fetchIntegrationNow,
        dismissInsights,
        generateReport,
        configDidChange,
        appsAdded,
        acknowledgeAvailableApps,
        checkSchedule,
        requestNotificationAuthorization,
        registerMCPLaunch,
        confirmMCPLaunch,
        quit,
    };
    static constexpr int operationCount = int(Op::quit) + 1;

    enum class ArgumentType { text, optionalText, textList };
    struct Argument {
        constexpr Argument() = default;
        constexpr Argument(const char* name, ArgumentType type) : name(name), type(type) {}
        QLatin1String name;
        ArgumentType type = ArgumentType::text;
    };
    // An operation's arguments, in their order; at most three.
    class Arguments {
    public:
        constexpr Arguments(std::initializer_list<Argument> arguments) {
            for (const Argument& argument : arguments) m_arguments[m_count++] = argument;
        }
        constexpr const Argument* begin() const { return m_arguments.data(); }
        constexpr const Argument* end() const { return m_arguments.data() + m_count; }

    private:
        std::array<Argument, 3> m_arguments{};
        int m_count = 0;
    };
    // The peer kinds an operation is open to.
    class Peers {
    public:
        constexpr Peers(std::initializer_list<PeerKind> kinds) {
            for (PeerKind kind : kinds) m_kinds |= bit(kind);
        }
        constexpr bool contains(PeerKind kind) const { return (m_kinds & bit(kind)) != 0; }

    private:
        static constexpr unsigned bit(PeerKind kind) { return 1u << unsigned(kind); }
        unsigned m_kinds = 0;
    };
    // How the dispatch answers a request (what the answer holds is the list's third column).
    enum class ReplyForm {
        // The handler answers, with a reply or a failure, at once or later.
        byHandler,
        // null, sent before the handler starts the work: the client goes on while the agent works.
        nullFirst,
        // null, sent once the handler has started the work.
        nullAfter,
    };
    struct Operation {
        constexpr Operation(Op op, const char* name, Arguments arguments, Peers peers, ReplyForm reply)
            : op(op), name(name), arguments(arguments), peers(peers), reply(reply) {}
        Op op;
        QLatin1String name;
        Arguments arguments;
        Peers peers;
        ReplyForm reply;
    };
    using Operations = std::array<Operation, operationCount>;

    // The failure a peer gets for an operation its kind may not ask for.
    static constexpr const char* refusedText = "This program may not ask the agent for that.";

    // The rows, each at its Op's place (checked at compile time beside the codec).
    static constexpr Operations table();
    // table(), made once.
    static const Operations& operations();
    static const Operation* operation(const QString& name);
    static bool allows(const Operation& operation, PeerKind peer);

    // The kind of the program of a signing identifier (PeerRequirement); nothing for another one.
    static std::optional<PeerKind> peerKind(const QString& identifier);
    // The kind as the agent's log names it.
    static QString peerName(PeerKind peer);

    // Nothing when `args` holds every argument of the operation with its type (other keys are
    // ignored); else what is wrong, for the failure message.
    static std::optional<QString> checkArguments(const Operation& operation, const QJsonObject& args);

    static QByteArray encodeRequest(qint64 id, const QString& op, const QJsonObject& args);
    static QByteArray encodeReply(qint64 id, const QJsonValue& reply);
    static QByteArray encodeFailure(qint64 id, const QString& message);
    static QByteArray encodeEvent(const QJsonObject& event);

    struct Message {
        enum class Kind { request, reply, failure, event };
        Kind kind = Kind::request;
        qint64 id = 0;
        QString op;
        QJsonObject args;
        QJsonValue reply;
        QString failure;
        QJsonObject event;
    };
    // Decodes one line (without its "\n"); nothing, with the reason in `problem`, when it is not one
    // of the four message forms.
    static std::optional<Message> decode(const QByteArray& line, QString* problem = nullptr);
};

constexpr AgentProtocol::Operations AgentProtocol::table() {
    using enum Op;
    using enum ArgumentType;
    using enum ReplyForm;
    const Peers application{PeerKind::application};
    const Peers mcpServer{PeerKind::mcpServer};
    const Peers everyClient{PeerKind::application, PeerKind::mcpServer};
    return {{
        {hello, "hello", {{"clientVersion", text}, {"dataFolder", optionalText}}, everyClient, byHandler},
        {status, "status", {}, everyClient, byHandler},
        {refresh, "refresh", {{"appID", text}}, application, byHandler},
        {refreshAll, "refreshAll", {}, application, nullAfter},
        {refreshRatings, "refreshRatings", {{"appID", text}}, application, nullAfter},
        {refreshListing, "refreshListing", {{"appID", text}}, everyClient, byHandler},
        {fetchListingVersion,
         "fetchListingVersion",
         {{"appID", text}, {"versionID", text}},
         everyClient,
         byHandler},
        {fetchScreenshots,
         "fetchScreenshots",
         {{"appID", text}, {"versionID", text}, {"locale", optionalText}},
         everyClient,
         byHandler},
        {refreshReviews, "refreshReviews", {{"appID", text}}, application, byHandler},
        {requestBackfill, "requestBackfill", {{"appID", text}}, application, byHandler},
        {fetchIntegrationNow, "fetchIntegrationNow", {{"integrationID", text}}, application, byHandler},
        {dismissInsights,
         "dismissInsights",
         {{"appID", text}, {"insightIDs", textList}},
         application,
         byHandler},
        {generateReport, "generateReport", {{"appID", text}, {"cadence", text}}, application, byHandler},
        {configDidChange, "configDidChange", {}, application, nullFirst},
        {appsAdded, "appsAdded", {{"appIDs", textList}}, application, nullFirst},
        {acknowledgeAvailableApps,
         "acknowledgeAvailableApps",
         {{"appIDs", textList}},
         application,
         nullFirst},
        {checkSchedule, "checkSchedule", {}, application, nullFirst},
        {requestNotificationAuthorization, "requestNotificationAuthorization", {}, application, byHandler},
        {registerMCPLaunch, "registerMCPLaunch", {{"digest", text}}, application, byHandler},
        {confirmMCPLaunch, "confirmMCPLaunch", {{"token", text}}, mcpServer, byHandler},
        {quit, "quit", {}, application, nullFirst},
    }};
}

}  // namespace orv
