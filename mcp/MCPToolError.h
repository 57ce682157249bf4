#pragma once
// The one refusal of the MCP tools: something the caller can fix. Its message is what the AI model
// reads, sent as a tool result with "isError" true, never as a JSON-RPC error.
#include <QString>

#include "platform/Error.h"

namespace orv::mcp {

// A name or value as the tools' messages quote it, in typographic double quotation marks.
inline QString quoted(const QString& text) { return QStringLiteral("\u201C") + text + QStringLiteral("\u201D"); }

class ToolError : public Error {
public:
    static ToolError badRequest(const QString& message) { return ToolError(message); }
    QString message() const { return description(); }

private:
    explicit ToolError(const QString& message) : Error(message) {}
};

}  // namespace orv::mcp
