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
    const QJsonValue typeValue = object.value(QStringLiteral("type"));
    if (!typeValue.isString()) return {};
    const QString type = typeValue.toString();

    if (type == QLatin1String("thread.started")) {
        const QJsonValue id = object.value(QStringLiteral("thread_id"));
        if (id.isString()) return {AIStreamEvent::sessionIDEvent(id.toString())};
        return {};
    }
    if (type == QLatin1String("item.started")) {
        const QJsonValue item = object.value(QStringLiteral("item"));
        if (!item.isObject()) return {};
        const QJsonValue itemType = item.toObject().value(QStringLiteral("type"));
        if (!itemType.isString()) return {};
        if (isToolItemType(itemType.toString())) return {AIStreamEvent::toolUseEvent(itemType.toString())};
        return {AIStreamEvent::activityEvent()};
    }
    if (type == QLatin1String("item.completed")) {
        const QJsonValue itemValue = object.value(QStringLiteral("item"));
        if (!itemValue.isObject()) return {};
        const QJsonObject item = itemValue.toObject();
        const QJsonValue itemType = item.value(QStringLiteral("type"));
        if (!itemType.isString()) return {AIStreamEvent::activityEvent()};
        if (itemType.toString() == QLatin1String("agent_message")) {
            const QJsonValue text = item.value(QStringLiteral("text"));
            if (!text.isString() || text.toString().isEmpty()) return {};
            QList<AIStreamEvent> events;
            if (m_sawTextThisTurn) events.append(AIStreamEvent::textDeltaEvent(QStringLiteral("\n\n")));
            events.append(AIStreamEvent::textDeltaEvent(text.toString()));
            m_sawTextThisTurn = true;
            return events;
        }
        if (itemType.toString() == QLatin1String("error")) {
            const QJsonValue message = item.value(QStringLiteral("message"));
            if (message.isString()) m_lastError = cleanErrorMessage(message.toString());
            return {};
        }
        return {AIStreamEvent::activityEvent()};
    }
    if (type == QLatin1String("error")) {
        const QJsonValue message = object.value(QStringLiteral("message"));
        if (message.isString()) m_lastError = cleanErrorMessage(message.toString());
        return {};
    }
    if (type == QLatin1String("turn.completed")) {
        m_sawTextThisTurn = false;
        const QJsonValue usage = object.value(QStringLiteral("usage"));
        if (usage.isObject())
            if (const auto counted = AIUsage::fromCodexUsage(usage.toObject()))
                return {AIStreamEvent::usageEvent(*counted), AIStreamEvent::turnCompletedEvent()};
        return {AIStreamEvent::turnCompletedEvent()};
    }
    if (type == QLatin1String("turn.failed")) {
        m_sawTextThisTurn = false;
        const QJsonValue error = object.value(QStringLiteral("error"));
        if (error.isObject()) {
            const QJsonValue message = error.toObject().value(QStringLiteral("message"));
            if (message.isString())
                return {AIStreamEvent::turnFailedEvent(cleanErrorMessage(message.toString()))};
        }
        return {AIStreamEvent::turnFailedEvent(
            m_lastError.value_or(QStringLiteral("The assistant reported an error.")))};
    }
    return {};
}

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
