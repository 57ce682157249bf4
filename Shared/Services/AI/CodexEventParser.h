#pragma once
// Turns the Codex CLI's "--json" output, one object per line, into AIStreamEvents: the thread id to
// resume, tool uses, each finished assistant message as one text delta ("\n\n" before every message
// after the first of a turn), the turn's usage and its end. One parser serves one Codex run (it
// remembers whether the turn already had text and the last error message it saw); the conversation
// feeds it lines as they arrive, the one-shot run the lines of a finished run.
//
// A value; not thread-safe (one reader). Never fails: input it does not know gives no event.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <utility>

#include "Model/AI/AIStreamEvent.h"
#include "Services/AI/ToolOutputLine.h"

namespace orv {

class CodexEventParser {
public:
    // The events of one line: none, one or two, in delivery order.
    class LineEvents {
    public:
        LineEvents() = default;
        LineEvents(AIStreamEvent first) : m_events{std::move(first)}, m_count(1) {}
        LineEvents(AIStreamEvent first, AIStreamEvent second)
            : m_events{std::move(first), std::move(second)}, m_count(2) {}
        const AIStreamEvent* begin() const { return m_events.data(); }
        const AIStreamEvent* end() const { return m_events.data() + m_count; }

    private:
        std::array<AIStreamEvent, 2> m_events;
        qsizetype m_count = 0;
    };

    // The events of one output object, in delivery order.
    QList<AIStreamEvent> events(const QJsonObject& object);
    // The same of one line as ToolOutputLine read it.
    QList<AIStreamEvent> events(const ToolOutputLine& line);
    // The same without a list: how the conversation reads the tool's output, line after line.
    LineEvents lineEvents(const ToolOutputLine& line);

    // The human part of an error message that may itself be JSON: the "error"."message" or the
    // "message" of an object text; anything else unchanged.
    static QString cleanErrorMessage(const QString& text);

    bool sawTextThisTurn() const { return m_sawTextThisTurn; }
    const std::optional<QString>& lastError() const { return m_lastError; }

private:
    bool m_sawTextThisTurn = false;
    std::optional<QString> m_lastError;
};

}  // namespace orv
