/*
 * Runs the Claude Code CLI as a process that exchanges one JSON object a line over its input and
 * output. The constructor turns the configuration into a command line, and the base class
 * AIToolProcess takes the launch. send() and interrupt() write requests, while handleLine() turns
 * each line of output into AIStreamEvent values. m_sawTextThisTurn is the state kept between
 * lines: streamed text sets it and the turn's result clears it.
 */
#include "Services/AI/ClaudeCLIProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include "Model/AI/AIBackend.h"
#include "Model/AI/AIUsage.h"
#include "Services/AI/MCPServerWiring.h"
#include "platform/AppLog.h"

namespace orv {

namespace {

// Compact JSON holds no raw line break, as those inside strings are escaped, so the '\n' added
// here is the only one and ends the message.
QByteArray jsonLine(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

}  // namespace

// Asks for the MCP server once and passes the answer on, so that the launch and the log message
// below rest on the same one.
ClaudeCLIProcess::ClaudeCLIProcess(const AIToolConfig& config)
    : ClaudeCLIProcess(config, config.mcpServer ? config.mcpServer() : std::nullopt) {}

ClaudeCLIProcess::ClaudeCLIProcess(const AIToolConfig& config, const std::optional<QString>& mcpServer)
    : AIToolProcess(launching(AIToolSandbox::Tool::claude, AIBackend(AIBackend::claude).displayName(),
                              config.binary, config.workingDirectory,
                              config.environment ? config.environment() : QProcessEnvironment(),
                              config.sandbox, mcpServer, config.resumeID,
                              [&config](const auto& launch) { return arguments(config, launch); })) {
    // A missing server does not stop the launch: arguments() then leaves out the MCP options and
    // the permission for its tools.
    if (!mcpServer)
        ORV_LOG(QStringLiteral(
            "AI/claude: orvenna-mcp not found in the bundle; the assistant will have daily.csv but "
            "no analytics tools"));
}

// Builds the command line for a session that stays open for several turns. The stream-json formats
// make both directions line by line, and the partial messages are what handleLine() receives as
// "stream_event".
QStringList ClaudeCLIProcess::arguments(const AIToolConfig& config,
                                        const std::optional<MCPServerWiring::Launch>& mcp) {
    const std::optional<QString> mcpConfig = mcp ? MCPServerWiring::claudeMCPConfig(*mcp) : std::nullopt;
    QString allowed = QStringLiteral("Read,Glob,Grep,WebSearch");
    // The server's tools are allowed only when its configuration is passed too, so both hang on
    // `mcpConfig`.
    if (mcpConfig) allowed += QStringLiteral(",mcp__orvenna");
    QStringList arguments{QStringLiteral("--print"),
                          QStringLiteral("--input-format"),
                          QStringLiteral("stream-json"),
                          QStringLiteral("--output-format"),
                          QStringLiteral("stream-json"),
                          QStringLiteral("--verbose"),
                          QStringLiteral("--include-partial-messages"),
                          QStringLiteral("--permission-mode"),
                          QStringLiteral("default"),
                          QStringLiteral("--model"),
                          config.modelID,
                          QStringLiteral("--allowedTools"),
                          allowed,
                          QStringLiteral("--disallowedTools"),
                          QStringLiteral("Bash,Edit,Write,MultiEdit,NotebookEdit,Task,WebFetch"),
                          QStringLiteral("--append-system-prompt"),
                          config.systemPrompt};
    if (config.reasoningEffort) arguments << QStringLiteral("--effort") << *config.reasoningEffort;
    // The strict option makes the CLI use only the servers given here and ignore those in the
    // user's own settings.
    if (mcpConfig)
        arguments << QStringLiteral("--mcp-config") << *mcpConfig << QStringLiteral("--strict-mcp-config");
    if (config.resumeID) arguments << QStringLiteral("--resume") << *config.resumeID;
    return arguments;
}

void ClaudeCLIProcess::send(const QString& message) {
    // A message for a tool that is not running is dropped without an event.
    if (!isRunning()) return;
    const QJsonObject content{{QStringLiteral("type"), QStringLiteral("text")},
                              {QStringLiteral("text"), message}};
    const QJsonObject body{{QStringLiteral("role"), QStringLiteral("user")},
                           {QStringLiteral("content"), QJsonArray{content}}};
    write(jsonLine({{QStringLiteral("type"), QStringLiteral("user")}, {QStringLiteral("message"), body}}));
}

// Asks the tool over its input to stop the current turn; no signal is sent, so the process can
// take a further message. Each request gets an id of its own. handleLine() has no case for the
// reply's type, so that line yields no event of its own.
void ClaudeCLIProcess::interrupt() {
    if (!isRunning()) return;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    write(jsonLine({{QStringLiteral("type"), QStringLiteral("control_request")},
                    {QStringLiteral("request_id"), id},
                    {QStringLiteral("request"),
                     QJsonObject{{QStringLiteral("subtype"), QStringLiteral("interrupt")}}}}));
}

// Where emitEvent() answers false and work would remain, the method returns at once and touches no
// member after it.
void ClaudeCLIProcess::handleLine(const ToolOutputLine& line) {
    if (const std::optional<QString> session = line.string({"session_id"}))
        if (!emitEvent(AIStreamEvent::sessionIDEvent(*session))) return;

    // One look-up a level tells the kinds apart, in the order their names are given.
    enum { streamEvent, assistant, result };
    // The values are the positions in the list given to oneOf() below, so the two orders must
    // change together.
    enum { blockDelta, blockStart };
    const int type = line.oneOf({"type"}, {"stream_event", "assistant", "result"});
    if (type == streamEvent) {
        const int eventType = line.oneOf({"event", "type"}, {"content_block_delta", "content_block_start"});
        // A kind found is in an object: only an event of another kind may be none.
        if (eventType < 0 && !line.isObject({"event"})) return;
        if (eventType == blockDelta) {
            // A delta of another kind, or one for which emitText() answers false, goes on to the
            // plain activity event below.
            if (line.is({"event", "delta", "type"}, "text_delta") &&
                emitText(line, {"event", "delta", "text"})) {
                m_sawTextThisTurn = true;
                return;
            }
        } else if (eventType == blockStart) {
            // Text that resumes after an earlier block, for instance after a tool was used, would
            // run into it: "Let me look." and "Done." get an empty line between them. The first
            // text block of a turn finds the flag unset and counts as activity only.
            if (line.is({"event", "content_block", "type"}, "text") && m_sawTextThisTurn) {
                emitEvent(AIStreamEvent::textDeltaEvent(QStringLiteral("\n\n")));
                return;
            }
        }
        emitEvent(AIStreamEvent::activityEvent());
        return;
    }
    if (type == assistant) {
        const QJsonValue content =
            line.object().value(QStringLiteral("message")).toObject().value(QStringLiteral("content"));
        if (!content.isArray()) return;
        const QJsonArray items = content.toArray();
        // The whole message repeats text that already came as deltas, so only the names of the
        // tools used are taken from it; text parts are passed over.
        for (const QJsonValue& item : items) {
            const QJsonObject part = item.toObject();
            const QJsonValue name = part.value(QStringLiteral("name"));
            if (part.value(QStringLiteral("type")) == QLatin1String("tool_use") && name.isString())
                if (!emitEvent(AIStreamEvent::toolUseEvent(name.toString()))) return;
        }
        return;
    }
    if (type == result) {
        // Cleared before any event goes out, since a return below would otherwise carry the flag
        // into the next turn, whose first text would then begin with an empty line.
        m_sawTextThisTurn = false;
        const QJsonObject object = line.object();
        // Only the JSON value true counts: a missing field or the string "true" is no error.
        const bool isError = object.value(QStringLiteral("is_error")) == QJsonValue(true);
        const QJsonValue resultText = object.value(QStringLiteral("result"));
        // Usage goes out ahead of the event that ends the turn, and for failed turns as well.
        // Usage that is missing or cannot be read does not keep the turn from ending.
        if (const QJsonValue usage = object.value(QStringLiteral("usage")); usage.isObject())
            if (const auto counted = AIUsage::fromClaudeUsage(usage.toObject()))
                if (!emitEvent(AIStreamEvent::usageEvent(*counted))) return;
        if (isError)
            emitEvent(AIStreamEvent::turnFailedEvent(
                resultText.isString() ? resultText.toString()
                                      : QStringLiteral("The assistant reported an error.")));
        else
            emitEvent(AIStreamEvent::turnCompletedEvent());
    }
}

}  // namespace orv
