/*
 * Reads newline-separated JSON-RPC messages from a file descriptor and answers each request with
 * one line of JSON. Bytes pass from the read loop through a line buffer to the request handler,
 * which checks whether the launching program may use the server, then answers directly or hands
 * the call to the tool dispatcher. Everything runs on the calling thread, one message after
 * another, so a slow tool holds up the requests behind it. Replies and log lines leave through
 * separate callbacks in the services, and a message without an id gets no reply.
 */
#include "mcp/MCPStdioServer.h"

#include <poll.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QVariant>
#include <cerrno>
#include <exception>

#include "mcp/MCPToolError.h"
#include "platform/AppLog.h"
#include "platform/ProcessMemory.h"
#include "platform/ProgramInfo.h"
#include "utils/Error.h"
#include "utils/JSONHelpers.h"

namespace orv::mcp {

namespace {

// The first code is from the range JSON-RPC leaves to servers; the other two are the standard
// codes for an unknown method and a parse error.
constexpr int switchedOffCode = -32001;
constexpr int unsupportedMethodCode = -32601;
constexpr int parseErrorCode = -32700;

}  // namespace

MCPStdioServer::MCPStdioServer(LaunchGuard::Verdict launch, Services services)
    : m_launch(launch), m_services(std::move(services)) {
    // `receive` depends on this mode: overlong lines are dropped and counted, and it collects the
    // count to answer them.
    m_buffer.setSkipOverflow(true);
}

QStringList MCPStdioServer::supportedProtocolVersions() {
    return {QStringLiteral("2024-11-05"), QStringLiteral("2025-03-26"), QStringLiteral("2025-06-18"),
            QStringLiteral("2025-11-25")};
}

// A tool's failure is also sent in this form, as a normal result with isError set, so that the
// model can read the text. JSON-RPC errors are kept for problems with the message itself.
QJsonObject MCPStdioServer::toolResultContent(const QString& text, bool isError) {
    return {
        {QStringLiteral("content"), QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                                           {QStringLiteral("text"), text}}}},
        {QStringLiteral("isError"), isError}};
}

// Blocks until the input ends. The descriptor stays open; closing it is up to the caller.
void MCPStdioServer::runReadLoop(int fd) {
    // Left uninitialized because `read` fills it and only the first n bytes are used.
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    // Starts as true so that the first wait has no time limit: nothing has been allocated by calls
    // yet.
    bool freed = true;
    while (true) {
        // Once the AI tool pauses, the memory its calls freed goes back to the system. Not between
        // calls that follow each other: the next one would only take it back, page by page.
        pollfd input{fd, POLLIN, 0};
        // After a release the wait is unlimited again, so an idle server wakes once to free memory
        // and then sleeps until input arrives.
        const int ready = ::poll(&input, 1, freed ? -1 : idleMilliseconds);
        // A signal only interrupts the wait, so it must not end the session; the same goes for
        // `read` below.
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            ProcessMemory::releaseFreeHeap();
            freed = true;
            continue;
        }
        const ssize_t n = ::read(fd, chunk.data(), static_cast<size_t>(chunk.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // end of input (or an unreadable input, which ends it too)
        // A read can end in the middle of a message or hold several; `receive` and its buffer sort
        // that out.
        receive(QByteArray(chunk.constData(), static_cast<qsizetype>(n)));
        freed = false;
    }
}

void MCPStdioServer::receive(const QByteArray& bytes) {
    // Fed one line's worth at a time, so an overlong line is answered in its place among the
    // others: replies leave in the order the requests arrived.
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype newline = bytes.indexOf('\n', from);
        // Each piece runs up to and including its newline. For "a\nbc" the pieces are "a\n", which
        // completes a line, and "bc", which waits in the buffer for the next read.
        const qsizetype to = newline < 0 ? bytes.size() : newline + 1;
        for (const QByteArray& line : m_buffer.append(bytes.mid(from, to - from))) handleLine(line);
        for (int skipped = m_buffer.takeSkippedLines(); skipped > 0; --skipped) {
            logToStandardError(QStringLiteral("skipped a line longer than %1 bytes").arg(maxLineBytes));
            // The id of a line that was never parsed is unknown, so it is null. This is a present
            // null, not an absent id, or `sendError` would stay silent.
            sendError(QJsonValue(QJsonValue::Null), parseErrorCode,
                      QStringLiteral("Parse error: line too long"));
        }
        from = to;
    }
}

void MCPStdioServer::handleLine(const QByteArray& line) {
    if (line.isEmpty()) return;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError) return;
    if (document.isArray()) {
        // Each object in a batch is handled as if it had come alone, so its replies are separate
        // lines in the order of the elements.
        for (const QJsonValue& element : document.array())
            if (element.isObject()) handleRequest(element.toObject());
        return;
    }
    if (document.isObject()) handleRequest(document.object());
}

void MCPStdioServer::handleRequest(const QJsonObject& request) {
    const QJsonValue methodValue = request.value(QStringLiteral("method"));
    const QString method = methodValue.isString() ? methodValue.toString() : QString();
    // Keeps a missing id apart from an id that is null: only a missing one marks a notification,
    // which must not be answered.
    std::optional<QJsonValue> id;
    if (request.contains(QStringLiteral("id"))) id = request.value(QStringLiteral("id"));
    const QJsonValue paramsValue = request.value(QStringLiteral("params"));
    const QJsonObject params = paramsValue.isObject() ? paramsValue.toObject() : QJsonObject();

    // Ping and unknown methods skip the check, as they reveal nothing about the tracked apps.
    const bool guarded = method == QLatin1String("initialize") || method == QLatin1String("tools/list") ||
                         method == QLatin1String("tools/call");
    if (guarded && m_launch != LaunchGuard::Verdict::launchedByOrvenna) {
        bool allowed = false;
        try {
            // Asked on each guarded request instead of being remembered from the first. A missing
            // callback counts as no.
            allowed = m_services.allowsOtherApps && m_services.allowsOtherApps();
        } catch (const std::exception&) {
            allowed = false;  // a configuration that cannot be read allows nothing
        }
        if (!allowed) {
            logToStandardError(QStringLiteral("refused ") + method +
                               QStringLiteral(": not launched by Orvenna and other apps are off"));
            sendError(
                id, switchedOffCode,
                QString::fromUtf8(m_launch == LaunchGuard::Verdict::agentNotRunning ? agentNotRunningText
                                                                                    : switchedOffText));
            return;
        }
    }

    if (method == QLatin1String("initialize")) {
        const QJsonValue requested = params.value(QStringLiteral("protocolVersion"));
        // A known version is echoed back, any other is answered with the fallback: "2025-03-26"
        // returns as it is, "2030-01-01" does not. The client then decides whether it can go on.
        const QString version =
            requested.isString() && supportedProtocolVersions().contains(requested.toString())
                ? requested.toString()
                : QString::fromLatin1(fallbackProtocolVersion);
        sendResult(
            id,
            {
                {QStringLiteral("protocolVersion"), version},
                {QStringLiteral("capabilities"),
                 QJsonObject{{QStringLiteral("tools"), QJsonObject{{QStringLiteral("listChanged"), false}}}}},
                {QStringLiteral("serverInfo"),
                 QJsonObject{{QStringLiteral("name"), QStringLiteral("orvenna")},
                             {QStringLiteral("title"), QStringLiteral("Orvenna")},
                             {QStringLiteral("version"), ProgramInfo::version()}}},
                {QStringLiteral("instructions"),
                 QStringLiteral(
                     "Orvenna's App Store Connect analytics for the apps this developer tracks, read-only "
                     "and local to this computer. Call list_apps first for the app IDs and the range of days "
                     "data exists for. Prefer `aggregate` and `compare` over adding up `daily_metrics` "
                     "rows: several of these metrics can't be summed correctly, and those tools apply the "
                     "same arithmetic App Store Connect does. All dates are yyyy-MM-dd in UTC, and "
                     "timestamps are ISO 8601 in UTC. The app_store_ tools read the public App Store for "
                     "any app, such as competitors.")},
            });
        return;
    }
    if (method == QLatin1String("ping")) {
        sendResult(id, QJsonObject());
        return;
    }
    if (method == QLatin1String("tools/list")) {
        sendResult(id, m_services.toolsListBody ? m_services.toolsListBody() : QJsonObject());
        return;
    }
    if (method == QLatin1String("tools/call")) {
        callTool(params, id);
        return;
    }
    // Notifications such as "notifications/initialized" also end here, but have no id, so
    // `sendError` sends nothing.
    sendError(id, unsupportedMethodCode, QStringLiteral("Unsupported method: ") + method);
}

// Runs one tool and turns whatever happens into a single result. No exception from the dispatcher
// gets past this method, so a failing tool does not end the read loop.
void MCPStdioServer::callTool(const QJsonObject& params, const std::optional<QJsonValue>& id) {
    const QJsonValue nameValue = params.value(QStringLiteral("name"));
    const QString name = nameValue.isString() ? nameValue.toString() : QString();
    const QJsonValue argumentsValue = params.value(QStringLiteral("arguments"));
    const QJsonObject arguments = argumentsValue.isObject() ? argumentsValue.toObject() : QJsonObject();

    QVariantMap answer;
    try {
        if (!m_services.dispatchTool) throw ToolError::badRequest(QStringLiteral("No such tool: ") + name);
        answer = m_services.dispatchTool(name, arguments);
    } catch (const ToolError& refusal) {
        sendResult(id, toolResultContent(refusal.message(), true));
        return;
    } catch (const std::exception& e) {
        logToStandardError(QStringLiteral("tool ") + name + QStringLiteral(" failed: ") + qsw::describe(e));
        sendResult(id, toolResultContent(QStringLiteral("The tool failed: ") + qsw::describe(e), true));
        return;
    } catch (...) {
        logToStandardError(QStringLiteral("tool ") + name + QStringLiteral(" failed: unknown error"));
        sendResult(id, toolResultContent(QStringLiteral("The tool failed: unknown error"), true));
        return;
    }

    QList<QByteArray> images;
    // Taken out, not just read: the raw bytes must not end up in the JSON text encoded below.
    const QVariant imageValue = answer.take(QStringLiteral("_images"));
    if (imageValue.isValid()) {
        const QVariantList list = imageValue.toList();
        // All or nothing: a single item that is not a byte array drops every image. Leaving out
        // just that one would shift the others against the imageIndex values in the text.
        bool allBytes = imageValue.canConvert<QVariantList>();
        for (const QVariant& item : list) allBytes = allBytes && item.typeId() == QMetaType::QByteArray;
        if (allBytes)
            for (const QVariant& item : list) images.append(item.toByteArray());
    }
    const auto json = qsw::jsonValue(QVariant(answer));
    if (!json || !json->isObject()) {
        logToStandardError(QStringLiteral("tool ") + name +
                           QStringLiteral(" produced a response that could not be encoded"));
        sendResult(id, toolResultContent(QStringLiteral("The tool response could not be encoded."), true));
        return;
    }
    // The answer travels as JSON inside a text item, so the client receives it as a string to be
    // parsed again.
    const QString text = QString::fromUtf8(QJsonDocument(json->toObject()).toJson(QJsonDocument::Compact));
    QJsonObject result = toolResultContent(text, false);
    QJsonArray content = result.value(QStringLiteral("content")).toArray();
    // Images follow the text in their original order. The text is item 0 of the content, so the
    // image with imageIndex 1 is item 1.
    for (const QByteArray& image : std::as_const(images))
        content.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("image")},
                                   {QStringLiteral("data"), QString::fromLatin1(image.toBase64())},
                                   {QStringLiteral("mimeType"), QStringLiteral("image/jpeg")}});
    result.insert(QStringLiteral("content"), content);
    sendResult(id, result);
}

void MCPStdioServer::sendResult(const std::optional<QJsonValue>& id, const QJsonObject& result) {
    if (!id) return;
    send({{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
          {QStringLiteral("id"), *id},
          {QStringLiteral("result"), result}});
}

void MCPStdioServer::sendError(const std::optional<QJsonValue>& id, int code, const QString& message) {
    if (!id) return;
    send({{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
          {QStringLiteral("id"), *id},
          {QStringLiteral("error"),
           QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}}});
}

void MCPStdioServer::send(const QJsonObject& envelope) {
    if (!m_services.writeOut) return;
    // Compact JSON escapes line breaks inside strings, so the added newline is the only one and
    // marks the end of the message.
    m_services.writeOut(QJsonDocument(envelope).toJson(QJsonDocument::Compact) + '\n');
}

void MCPStdioServer::logToStandardError(const QString& text) {
    if (!m_services.writeErr) return;
    // Redacted here, in the one place all log lines pass through, because they can contain
    // exception texts and method names sent by the client.
    m_services.writeErr("orvenna-mcp: " + AppLog::redact(text).toUtf8() + '\n');
}

}  // namespace orv::mcp
