#include "Services/AI/ClaudeCLIProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include "Model/AI/AIUsage.h"
#include "Services/AI/MCPServerWiring.h"
#include "platform/AppLog.h"

namespace orv {

namespace {

std::optional<QString> mcpConfigOf(const ClaudeCLIProcess::Config& config) {
    if (!config.mcpServer) return std::nullopt;
    return MCPServerWiring::claudeMCPConfig(*config.mcpServer);
}

QByteArray jsonLine(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

}  // namespace

ClaudeCLIProcess::ClaudeCLIProcess(const Config& config)
    : AIToolProcess({config.binary, arguments(config), config.environment, config.workingDirectory,
                     config.sandbox, config.mcpServer}) {
    if (!mcpConfigOf(config))
        ORV_LOG(QStringLiteral(
            "AI/claude: orvenna-mcp not found in the bundle; the assistant will have daily.csv but "
            "no analytics tools"));
}

QStringList ClaudeCLIProcess::arguments(const Config& config) {
    const std::optional<QString> mcpConfig = mcpConfigOf(config);
    QString allowed = QStringLiteral("Read,Glob,Grep,WebSearch");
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
    if (mcpConfig)
        arguments << QStringLiteral("--mcp-config") << *mcpConfig << QStringLiteral("--strict-mcp-config");
    if (config.resumeSessionID) arguments << QStringLiteral("--resume") << *config.resumeSessionID;
    return arguments;
}

void ClaudeCLIProcess::send(const QString& message) {
    if (!isRunning()) return;
    const QJsonObject content{{QStringLiteral("type"), QStringLiteral("text")},
                              {QStringLiteral("text"), message}};
    const QJsonObject body{{QStringLiteral("role"), QStringLiteral("user")},
                           {QStringLiteral("content"), QJsonArray{content}}};
    write(jsonLine({{QStringLiteral("type"), QStringLiteral("user")}, {QStringLiteral("message"), body}}));
}

void ClaudeCLIProcess::interrupt() {
    if (!isRunning()) return;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    write(jsonLine({{QStringLiteral("type"), QStringLiteral("control_request")},
                    {QStringLiteral("request_id"), id},
                    {QStringLiteral("request"),
                     QJsonObject{{QStringLiteral("subtype"), QStringLiteral("interrupt")}}}}));
}

void ClaudeCLIProcess::handleLine(const QByteArray& line) {
    if (line.isEmpty()) return;
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject()) return;
    const QJsonObject object = document.object();
    if (const QJsonValue session = object.value(QStringLiteral("session_id")); session.isString())
        if (!emitEvent(AIStreamEvent::sessionIDEvent(session.toString()))) return;
    const QJsonValue typeValue = object.value(QStringLiteral("type"));
    if (!typeValue.isString()) return;
    const QString type = typeValue.toString();

    if (type == QLatin1String("stream_event")) {
        const QJsonValue eventValue = object.value(QStringLiteral("event"));
        if (!eventValue.isObject()) return;
        const QJsonObject streamEvent = eventValue.toObject();
        const QJsonValue eventType = streamEvent.value(QStringLiteral("type"));
        if (eventType == QLatin1String("content_block_delta")) {
            const QJsonObject delta = streamEvent.value(QStringLiteral("delta")).toObject();
            const QJsonValue text = delta.value(QStringLiteral("text"));
            if (delta.value(QStringLiteral("type")) == QLatin1String("text_delta") && text.isString()) {
                m_sawTextThisTurn = true;
                emitEvent(AIStreamEvent::textDeltaEvent(text.toString()));
                return;
            }
        } else if (eventType == QLatin1String("content_block_start")) {
            const QJsonObject block = streamEvent.value(QStringLiteral("content_block")).toObject();
            if (block.value(QStringLiteral("type")) == QLatin1String("text") && m_sawTextThisTurn) {
                emitEvent(AIStreamEvent::textDeltaEvent(QStringLiteral("\n\n")));
                return;
            }
        }
        emitEvent(AIStreamEvent::activityEvent());
        return;
    }
    if (type == QLatin1String("assistant")) {
        const QJsonValue content =
            object.value(QStringLiteral("message")).toObject().value(QStringLiteral("content"));
        if (!content.isArray()) return;
        const QJsonArray items = content.toArray();
        for (const QJsonValue& item : items) {
            const QJsonObject part = item.toObject();
            const QJsonValue name = part.value(QStringLiteral("name"));
            if (part.value(QStringLiteral("type")) == QLatin1String("tool_use") && name.isString())
                if (!emitEvent(AIStreamEvent::toolUseEvent(name.toString()))) return;
        }
        return;
    }
    if (type == QLatin1String("result")) {
        m_sawTextThisTurn = false;
        const bool isError = object.value(QStringLiteral("is_error")) == QJsonValue(true);
        const QJsonValue resultText = object.value(QStringLiteral("result"));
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
