/*
 * Maps each output line to at most two events by its "type". lineEvents() does the work and the
 * events() overloads put its result in a list. Two fields carry over between lines:
 * m_sawTextThisTurn decides whether a message needs a separator and is cleared when a turn ends,
 * and m_lastError keeps an error for a turn.failed that has no message of its own. Lines must
 * therefore arrive in output order.
 */
#include "Services/AI/CodexEventParser.h"

#include <QJsonDocument>
#include <QJsonValue>

#include "Model/AI/AIUsage.h"

namespace orv {

namespace {

bool isToolItemType(const QString& type) {
    return type == QLatin1String("command_execution") || type == QLatin1String("mcp_tool_call") ||
           type == QLatin1String("web_search") || type == QLatin1String("file_change");
}

}  // namespace

QList<AIStreamEvent> CodexEventParser::events(const QJsonObject& object) {
    return events(ToolOutputLine(object));
}

QList<AIStreamEvent> CodexEventParser::events(const ToolOutputLine& line) {
    const LineEvents found = lineEvents(line);
    return QList<AIStreamEvent>(found.begin(), found.end());
}

CodexEventParser::LineEvents CodexEventParser::lineEvents(const ToolOutputLine& line) {
    // One look-up tells the kinds apart, in the order their names are given.
    enum { threadStarted, itemStarted, itemCompleted, error, turnCompleted, turnFailed };
    // The enum must keep the order of this list: "item.completed" is third and gives 2, the value
    // of itemCompleted. A type not listed matches no branch and reaches the empty return at the
    // end.
    const int type = line.oneOf({"type"}, {"thread.started", "item.started", "item.completed", "error",
                                           "turn.completed", "turn.failed"});
    if (type == threadStarted) {
        if (std::optional<QString> id = line.string({"thread_id"}))
            return {AIStreamEvent::sessionIDEvent(std::move(*id))};
        return {};
    }
    if (type == itemStarted) {
        const std::optional<QString> itemType = line.string({"item", "type"});
        if (!itemType) return {};
        // The item type itself serves as the tool's name. The completion of the same item counts
        // as activity, so a tool is not announced twice.
        if (isToolItemType(*itemType)) return {AIStreamEvent::toolUseEvent(*itemType)};
        return {AIStreamEvent::activityEvent()};
    }
    if (type == itemCompleted) {
        enum { agentMessage, itemError };
        const int itemType = line.oneOf({"item", "type"}, {"agent_message", "error"});
        // A kind found is in an object: only an item of another kind may be none.
        if (itemType < 0 && !line.isObject({"item"})) return {};
        if (itemType == agentMessage) {
            std::optional<QString> text = line.string({"item", "text"});
            // Returns before the flag changes: the messages "A", "" and "B" give "A", nothing,
            // then "\n\n" and "B".
            if (!text || text->isEmpty()) return {};
            const bool separated = std::exchange(m_sawTextThisTurn, true);
            if (separated)
                return {AIStreamEvent::textDeltaEvent(QStringLiteral("\n\n")),
                        AIStreamEvent::textDeltaEvent(std::move(*text))};
            return {AIStreamEvent::textDeltaEvent(std::move(*text))};
        }
        // Only remembered, since the turn may still complete; a failure is reported by
        // turn.failed.
        if (itemType == itemError) {
            if (const std::optional<QString> message = line.string({"item", "message"}))
                m_lastError = cleanErrorMessage(*message);
            return {};
        }
        return {AIStreamEvent::activityEvent()};
    }
    if (type == error) {
        if (const std::optional<QString> message = line.string({"message"}))
            m_lastError = cleanErrorMessage(*message);
        return {};
    }
    if (type == turnCompleted) {
        m_sawTextThisTurn = false;
        const QJsonValue usage = line.object().value(QStringLiteral("usage"));
        // Usage goes out ahead of the completion; when it is missing or fromCodexUsage() counts
        // nothing, the completion goes alone.
        if (usage.isObject())
            if (const auto counted = AIUsage::fromCodexUsage(usage.toObject()))
                return {AIStreamEvent::usageEvent(*counted), AIStreamEvent::turnCompletedEvent()};
        return {AIStreamEvent::turnCompletedEvent()};
    }
    if (type == turnFailed) {
        m_sawTextThisTurn = false;
        if (const std::optional<QString> message = line.string({"error", "message"}))
            return {AIStreamEvent::turnFailedEvent(cleanErrorMessage(*message))};
        return {AIStreamEvent::turnFailedEvent(
            m_lastError.value_or(QStringLiteral("The assistant reported an error.")))};
    }
    return {};
}

// Tries the nested message first: {"error":{"message":"Quota reached"}} gives "Quota reached".
// When "error" is no object or has no string message, the outer "message" is tried, and text that
// fails to parse comes back as it was.
QString CodexEventParser::cleanErrorMessage(const QString& text) {
    if (!text.startsWith(u'{')) return text;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject()) return text;
    const QJsonObject object = document.object();
    const QJsonValue error = object.value(QStringLiteral("error"));
    if (error.isObject()) {
        const QJsonValue message = error.toObject().value(QStringLiteral("message"));
        if (message.isString()) return message.toString();
    }
    const QJsonValue message = object.value(QStringLiteral("message"));
    if (message.isString()) return message.toString();
    return text;
}

}  // namespace orv
