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
// Operations: the rows of table() below, one per Op value, each with its arguments by name, the peer
// kinds it is open to and how the dispatch answers it; the comment above a row says what its answer
// holds. The names on the socket are the rows' own and stay as they are: a client of an older build
// may still talk to a newer agent while it is being updated.
//
// Who may ask: the application every operation but confirmMCPLaunch; the MCP server only hello,
// status, refreshListing, fetchListingVersion and fetchScreenshots (what its listing reads send) and
// confirmMCPLaunch (its start-up check of the launch it was given). It runs inside the AI tools' box,
// where a tool can make it send anything, so any other operation from it is answered with a failure
// (refusedText) and goes no further: it can confirm a token it holds, never register one. The kind of a peer
// is decided once, when its connection is admitted, from the executable the kernel names (PeerRequirement),
// never from anything the peer says.
//
// One source: an operation is an Op value, and nothing names one by its text but its row. A client makes
// a request with request<Op>(arguments...), which names the arguments from the row and checks their
// number and types at compile time; the agent binds one handler to each row (AgentXPCServer), which
// gets the values decoded by the row (values<Op>()), never reading an argument by its name. An Op
// without a row, a row without a handler, a handler without a row, or a handler whose parameters are
// not the row's arguments does not compile.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace orv {

class AgentProtocol {
public:
    AgentProtocol() = delete;

    // The agent reads requests of at most this size; clients read replies and events of at most
    // maxClientLineBytes (listings and statuses are larger than any request).
    static constexpr qsizetype maxServerLineBytes = 1 << 20;
    static constexpr qsizetype maxClientLineBytes = 64 << 20;

    enum class PeerKind { application, mcpServer };

    // One value per operation, in the order of table()'s rows.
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
        startMCPLaunch,
        confirmMCPLaunch,
        quit,
        // Not an operation: the number of those above, so that one added anywhere above leaves the
        // rows and the agent's handlers each one short, and neither builds until it is written.
        count,
    };
    static constexpr int operationCount = int(Op::count);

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
        constexpr int size() const { return m_count; }
        constexpr const Argument& operator[](int i) const { return m_arguments[std::size_t(i)]; }
        // The arguments a request must give: all but the optional ones at the end.
        constexpr int required() const {
            int count = m_count;
            while (count > 0 && m_arguments[std::size_t(count - 1)].type == ArgumentType::optionalText)
                --count;
            return count;
        }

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
    static const Operation& operation(Op op);
    // The row of a name read from the socket (the agent's dispatch, a test program's command line);
    // nothing for an unknown one.
    static const Operation* operation(const QString& name);
    static bool allows(const Operation& operation, PeerKind peer);

    // The kind of the program of a signing identifier (PeerRequirement); nothing for another one.
    static std::optional<PeerKind> peerKind(const QString& identifier);
    // The kind as the agent's log names it.
    static QString peerName(PeerKind peer);

    // Nothing when `args` holds every argument of the operation with its type (other keys are
    // ignored); else what is wrong, for the failure message.
    static std::optional<QString> checkArguments(const Operation& operation, const QJsonObject& args);

    // A client's request: an operation and its arguments by name. request<Op>(values...) makes one from
    // the values of the row's arguments, in their order: QString for text, std::optional<QString> for
    // optional text (nothing is sent as null; trailing ones may be left out), QStringList for a list of
    // text. Another number of values, or a value of another type, does not compile. Tests of the
    // agent's own checks make one with arguments of their choosing.
    struct Request {
        Op op;
        QJsonObject args = {};
    };
    template <Op op, class... Values>
    static Request request(const Values&... values);

    // The other side of request<Op>(): the values of a request's arguments, in the row's order and of
    // its types (a std::tuple of QString, std::optional<QString> and QStringList), decoded by the row's
    // names from `args` that checkArguments() passed. The agent's handlers take their arguments from
    // here, so that none names an argument by its text: one that takes another number of values, or
    // values of other types, than its row gives does not compile.
    template <Op op>
    static auto values(const QJsonObject& args);

    static QByteArray encodeRequest(qint64 id, const Request& request);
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
        // AgentStatus object, or null; a failure when dataFolder names another folder than the agent's.
        {hello, "hello", {{"clientVersion", text}, {"dataFolder", optionalText}}, everyClient, byHandler},
        // AgentStatus object, or null.
        {status, "status", {}, everyClient, byHandler},
        // Failure text, or null on success.
        {refresh, "refresh", {{"appID", text}}, application, byHandler},
        {refreshAll, "refreshAll", {}, application, nullAfter},
        {refreshRatings, "refreshRatings", {{"appID", text}}, application, nullAfter},
        // Failure text, or null.
        {refreshListing, "refreshListing", {{"appID", text}}, everyClient, byHandler},
        // Failure text, or null.
        {fetchListingVersion,
         "fetchListingVersion",
         {{"appID", text}, {"versionID", text}},
         everyClient,
         byHandler},
        // {"screenshots": VersionScreenshots or null, "failure": text or null}, exactly one non-null.
        {fetchScreenshots,
         "fetchScreenshots",
         {{"appID", text}, {"versionID", text}, {"locale", optionalText}},
         everyClient,
         byHandler},
        // Failure text, or null.
        {refreshReviews, "refreshReviews", {{"appID", text}}, application, byHandler},
        // BackfillOutcome object, or null.
        {requestBackfill, "requestBackfill", {{"appID", text}}, application, byHandler},
        // IntegrationFetchOutcome object, or null.
        {fetchIntegrationNow, "fetchIntegrationNow", {{"integrationID", text}}, application, byHandler},
        // The number of insights dismissed.
        {dismissInsights,
         "dismissInsights",
         {{"appID", text}, {"insightIDs", textList}},
         application,
         byHandler},
        // Refusal or outcome text, or null.
        {generateReport, "generateReport", {{"appID", text}, {"cadence", text}}, application, byHandler},
        {configDidChange, "configDidChange", {}, application, nullFirst},
        {appsAdded, "appsAdded", {{"appIDs", textList}}, application, nullFirst},
        {acknowledgeAvailableApps,
         "acknowledgeAvailableApps",
         {{"appIDs", textList}},
         application,
         nullFirst},
        {checkSchedule, "checkSchedule", {}, application, nullFirst},
        // {"granted": bool, "denied": bool}.
        {requestNotificationAuthorization, "requestNotificationAuthorization", {}, application, byHandler},
        // Null. The digest is the SHA-256 (lower-case hexadecimal) of the launch token of an AI tool's
        // run this client starts, known until this connection ends.
        {registerMCPLaunch, "registerMCPLaunch", {{"digest", text}}, application, byHandler},
        // Null. The run of a launch this connection registered has started as the process (its ID in
        // decimal, as the agent's PID namespace shows it): from now on only that process and those
        // beneath it have the launch confirmed. A launch's process is named once.
        {startMCPLaunch, "startMCPLaunch", {{"digest", text}, {"process", text}}, application, byHandler},
        // Bool: whether the token is the launch of a run that is still going (one of the agent's own, or
        // one registered on a connection still open) and the asking process is one of that run's (the
        // run's process or one beneath it; until the run's process is named, the answer waits for it).
        {confirmMCPLaunch, "confirmMCPLaunch", {{"token", text}}, mcpServer, byHandler},
        // Null, sent before the agent exits.
        {quit, "quit", {}, application, nullFirst},
    }};
}

namespace agent_protocol {

// The C++ type of an argument's value.
template <AgentProtocol::ArgumentType type>
struct ArgumentValue;
template <>
struct ArgumentValue<AgentProtocol::ArgumentType::text> {
    using Type = QString;
};
template <>
struct ArgumentValue<AgentProtocol::ArgumentType::optionalText> {
    using Type = std::optional<QString>;
};
template <>
struct ArgumentValue<AgentProtocol::ArgumentType::textList> {
    using Type = QStringList;
};

template <AgentProtocol::ArgumentType type>
QJsonValue jsonOf(const typename ArgumentValue<type>::Type& value) {
    if constexpr (type == AgentProtocol::ArgumentType::text) {
        return value;
    } else if constexpr (type == AgentProtocol::ArgumentType::optionalText) {
        return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
    } else {
        QJsonArray list;
        for (const QString& text : value) list.append(text);
        return list;
    }
}

// The row's arguments, as a constant of their own so that their types can be template arguments.
template <AgentProtocol::Op op>
inline constexpr AgentProtocol::Arguments argumentsOf = AgentProtocol::table()[std::size_t(op)].arguments;

template <AgentProtocol::Op op, std::size_t i, class Value>
void put(QJsonObject& args, const Value& value) {
    constexpr AgentProtocol::Argument argument = argumentsOf<op>[int(i)];
    using Type = typename ArgumentValue<argument.type>::Type;
    static_assert(std::is_convertible_v<const Value&, Type>,
                  "an argument's value is not of the type its operation's row gives it");
    args.insert(argument.name, jsonOf<argument.type>(Type(value)));
}

template <AgentProtocol::ArgumentType type>
typename ArgumentValue<type>::Type valueOf(const QJsonValue& value) {
    if constexpr (type == AgentProtocol::ArgumentType::text) {
        return value.toString();
    } else if constexpr (type == AgentProtocol::ArgumentType::optionalText) {
        return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
    } else {
        QStringList list;
        for (const QJsonValue& item : value.toArray()) list.append(item.toString());
        return list;
    }
}

template <AgentProtocol::Op op, std::size_t i>
auto take(const QJsonObject& args) {
    constexpr AgentProtocol::Argument argument = argumentsOf<op>[int(i)];
    return valueOf<argument.type>(args.value(argument.name));
}

}  // namespace agent_protocol

template <AgentProtocol::Op op>
auto AgentProtocol::values(const QJsonObject& args) {
    static_assert(op != Op::count, "Op::count names no operation");
    return [&]<std::size_t... i>(std::index_sequence<i...>) {
        return std::tuple(agent_protocol::take<op, i>(args)...);
    }
    (std::make_index_sequence<std::size_t(agent_protocol::argumentsOf<op>.size())>{});
}

template <AgentProtocol::Op op, class... Values>
AgentProtocol::Request AgentProtocol::request(const Values&... values) {
    static_assert(op != Op::count, "Op::count names no operation");
    constexpr Arguments arguments = agent_protocol::argumentsOf<op>;
    static_assert(
        int(sizeof...(Values)) >= arguments.required() && int(sizeof...(Values)) <= arguments.size(),
        "a request gives each argument of its operation's row, in the row's order");
    Request made{op, {}};
    [&]<std::size_t... i>(std::index_sequence<i...>) {
        (agent_protocol::put<op, i>(made.args, values), ...);
    }
    (std::index_sequence_for<Values...>{});
    return made;
}

}  // namespace orv
