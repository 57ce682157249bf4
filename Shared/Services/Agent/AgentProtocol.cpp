/*
 * Turns messages between the agent and its clients into lines of JSON and back, one compact object
 * to a line. Requests take their names from a table of operations, which is indexed by Op when
 * sending and can be searched by name for a received request. decode() tells the kind of a message
 * by its keys and checks only its general shape. Whether an operation exists, whether the peer may
 * use it and whether its arguments fit are separate calls for the receiver to make. Problems come
 * back as text or an empty result, not as exceptions.
 */
#include "Services/Agent/AgentProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <string_view>

#include "Model/Agent/PeerRequirement.h"
#include "utils/Check.h"
#include "utils/JSONHelpers.h"

namespace orv {

namespace {

using T = AgentProtocol::ArgumentType;

// A view of the same characters, whose comparison can run at compile time as rowsInOrder() needs.
constexpr std::string_view nameOf(const AgentProtocol::Operation& operation) {
    return {operation.name.data(), std::size_t(operation.name.size())};
}

// Each row sits at its operation's place, so that an Op names its own row, and no two rows share a
// name.
constexpr bool rowsInOrder() {
    constexpr AgentProtocol::Operations rows = AgentProtocol::table();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A row whose op has the number 3 but sits at index 2 fails here and stops the build.
        // Without this, operation(Op) would silently return another operation's row.
        if (std::size_t(rows[i].op) != i || nameOf(rows[i]).empty()) return false;
        for (std::size_t j = i + 1; j < rows.size(); ++j)
            if (nameOf(rows[i]) == nameOf(rows[j])) return false;
    }
    return true;
}
static_assert(rowsInOrder(), "an operation's row is out of its place, or two rows share a name");

// Compact JSON has no line breaks of its own and escapes those inside strings, so the added
// newline is the only one and marks the end of the message.
QByteArray line(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// The comparison refuses a number changed by its conversion to an integer: 1.5 taken as 1 would
// not equal 1.5.
bool isWholeNumber(const QJsonValue& value) {
    const std::optional<qint64> number = qsw::jsonInteger(value);
    return number && double(*number) == value.toDouble();
}

}  // namespace

const AgentProtocol::Operations& AgentProtocol::operations() {
    // The table is a static constant, so the references and pointers to its rows returned below
    // stay valid for the whole run.
    static constexpr Operations all = table();
    return all;
}

const AgentProtocol::Operation& AgentProtocol::operation(Op op) {
    // Op::count is no operation: its request goes out with no name, and the agent refuses it.
    static constexpr Operation none{Op::count, "", {}, {}, ReplyForm::byHandler};
    // The range is checked before the cast to an index, so a value outside the enum's operations
    // never reads past the table.
    if (!QSW_CHECK(op >= Op::hello && op < Op::count)) return none;
    return operations()[std::size_t(op)];
}

// The match is exact, and an unknown name gives null. An empty name matches nothing, because the
// compile-time check refuses rows without one.
const AgentProtocol::Operation* AgentProtocol::operation(const QString& name) {
    for (const Operation& operation : operations())
        if (operation.name == name) return &operation;
    return nullptr;
}

bool AgentProtocol::allows(const Operation& operation, PeerKind peer) {
    return operation.peers.contains(peer);
}

// Any other identifier gets no kind, which leaves the caller nothing to pass to allows().
std::optional<AgentProtocol::PeerKind> AgentProtocol::peerKind(const QString& identifier) {
    if (identifier == QLatin1String(PeerRequirement::applicationIdentifier)) return PeerKind::application;
    if (identifier == QLatin1String(PeerRequirement::mcpIdentifier)) return PeerKind::mcpServer;
    return std::nullopt;
}

QString AgentProtocol::peerName(PeerKind peer) {
    switch (peer) {
        case PeerKind::application:
            return QStringLiteral("the application");
        case PeerKind::mcpServer:
            return QStringLiteral("the MCP server");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new kind lacks a name.
    return QString();
}

// Returns the first problem found, or nothing when the arguments fit. Only the arguments in the
// operation's row are looked at, so extra keys pass unnoticed. A missing required argument reads
// as undefined and fails its type test.
std::optional<QString> AgentProtocol::checkArguments(const Operation& operation, const QJsonObject& args) {
    for (const Argument& argument : operation.arguments) {
        const QJsonValue value = args.value(argument.name);
        switch (argument.type) {
            case T::text:
                if (!value.isString())
                    return QStringLiteral("argument \"%1\" must be text").arg(argument.name);
                break;
            case T::optionalText:
                // A missing key and an explicit null are both accepted as no value.
                if (!value.isUndefined() && !value.isNull() && !value.isString())
                    return QStringLiteral("argument \"%1\" must be text or null").arg(argument.name);
                break;
            case T::textList: {
                if (!value.isArray())
                    return QStringLiteral("argument \"%1\" must be a list of text").arg(argument.name);
                // An empty list passes; a single item that is not text refuses the whole list.
                for (const QJsonValue& item : value.toArray())
                    if (!item.isString())
                        return QStringLiteral("argument \"%1\" must be a list of text").arg(argument.name);
                break;
            }
        }
    }
    return std::nullopt;
}

// The arguments are written as given, without a call to checkArguments().
QByteArray AgentProtocol::encodeRequest(qint64 id, const Request& request) {
    return line({{QStringLiteral("id"), id},
                 {QStringLiteral("op"), QString(operation(request.op).name)},
                 {QStringLiteral("args"), request.args}});
}

QByteArray AgentProtocol::encodeReply(qint64 id, const QJsonValue& reply) {
    // An undefined value would leave the "reply" key out of the object, and decode() would then
    // refuse the message. Null keeps the key, so a reply without a result still arrives as a
    // reply.
    return line({{QStringLiteral("id"), id},
                 {QStringLiteral("reply"), reply.isUndefined() ? QJsonValue(QJsonValue::Null) : reply}});
}

QByteArray AgentProtocol::encodeFailure(qint64 id, const QString& message) {
    return line({{QStringLiteral("id"), id}, {QStringLiteral("error"), message}});
}

// Events carry no id because they answer no request.
QByteArray AgentProtocol::encodeEvent(const QJsonObject& event) {
    return line({{QStringLiteral("event"), event}});
}

// The keys are tried in the order event, op, reply, error, and the first one present decides: an
// object with id 3 and both "reply" and "error" is a reply. On failure the reason goes to problem
// when the caller passed one.
std::optional<AgentProtocol::Message> AgentProtocol::decode(const QByteArray& text, QString* problem) {
    auto fail = [problem](const QString& why) -> std::optional<Message> {
        if (problem) *problem = why;
        return std::nullopt;
    };
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return fail(QStringLiteral("not JSON: ") + error.errorString());
    if (!document.isObject()) return fail(QStringLiteral("not a JSON object"));
    const QJsonObject object = document.object();
    Message message;
    // Tested before the id, since an event has none and would otherwise be refused.
    if (object.contains(QStringLiteral("event"))) {
        const QJsonValue event = object.value(QStringLiteral("event"));
        if (!event.isObject()) return fail(QStringLiteral("\"event\" must be an object"));
        message.kind = Message::Kind::event;
        message.event = event.toObject();
        return message;
    }
    const QJsonValue id = object.value(QStringLiteral("id"));
    if (!isWholeNumber(id)) return fail(QStringLiteral("\"id\" must be a whole number"));
    message.id = *qsw::jsonInteger(id);
    if (object.contains(QStringLiteral("op"))) {
        const QJsonValue op = object.value(QStringLiteral("op"));
        const QJsonValue args = object.value(QStringLiteral("args"));
        if (!op.isString()) return fail(QStringLiteral("\"op\" must be text"));
        if (!args.isUndefined() && !args.isNull() && !args.isObject())
            return fail(QStringLiteral("\"args\" must be an object"));
        message.kind = Message::Kind::request;
        message.op = op.toString();
        // Missing or null args become an empty object here, so the receiver handles them like a
        // request sent with no arguments.
        message.args = args.toObject();
        return message;
    }
    // The test is for the key, not its value, because null is a valid reply.
    if (object.contains(QStringLiteral("reply"))) {
        message.kind = Message::Kind::reply;
        message.reply = object.value(QStringLiteral("reply"));
        return message;
    }
    const QJsonValue failure = object.value(QStringLiteral("error"));
    // An "error" that is missing or not text falls through to the refusal below.
    if (failure.isString()) {
        message.kind = Message::Kind::failure;
        message.failure = failure.toString();
        return message;
    }
    return fail(QStringLiteral("neither a request, a reply nor an event"));
}

}  // namespace orv
