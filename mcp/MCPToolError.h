#pragma once
// The one refusal of the MCP tools: something the caller can fix. Its message is what the AI model
// reads, sent as a tool result with "isError" true, never as a JSON-RPC error.
#include <QJsonValue>
#include <QString>
#include <optional>

#include "platform/Error.h"

namespace orv::mcp {

// A name or value as the tools' messages quote it, in typographic double quotation marks.
inline QString quoted(const QString& text) {
    return QStringLiteral("\u201C") + text + QStringLiteral("\u201D");
}

// An optional text as the tools' answers carry it: null when absent.
inline QJsonValue textOrNull(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

class ToolError : public Error {
public:
    static ToolError badRequest(const QString& message) { return ToolError(message); }
    QString message() const { return description(); }

private:
    explicit ToolError(const QString& message) : Error(message) {}
};

}  // namespace orv::mcp
