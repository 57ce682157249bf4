#pragma once
// One thing an AI tool reports during a conversation turn (or a one-shot run), whichever tool runs:
//   sessionID      the tool-side conversation to resume later (Claude session, Codex thread); may come
//                  many times in a turn, the last one counts;
//   textDelta      text to append to the reply (Claude streams pieces, Codex sends whole messages); the
//                  separator "\n\n" comes before every text block after the first of a turn, from a
//                  parser as a delta of its own; a tool's process hands on the deltas of the lines it
//                  read at once as one;
//   toolUse        the tool started one of its own tools (Claude: the tool's name; Codex: the item type
//                  "command_execution", "mcp_tool_call", "web_search" or "file_change");
//   usage          the token counts of the turn that is ending: at most once, right before turnCompleted;
//   turnCompleted  the turn ended; `errorText` is present exactly when `isError` (one line fit to show,
//                  qsw::shownErrorText: the tools' own messages arrive here);
//   activity       work that produces no text, only a sign of life.
#include <QString>
#include <optional>

#include "Model/AI/AIUsage.h"
#include "utils/StringExtras.h"

namespace orv {

struct AIStreamEvent {
    enum class Kind { sessionID, textDelta, toolUse, usage, turnCompleted, activity };

    Kind kind = Kind::activity;
    // sessionID: the identifier; textDelta: the text; toolUse: the name.
    QString text;
    // usage.
    AIUsage usage;
    // turnCompleted.
    bool isError = false;
    std::optional<QString> errorText;

    static AIStreamEvent sessionIDEvent(QString id) {
        return {Kind::sessionID, std::move(id), {}, false, {}};
    }
    static AIStreamEvent textDeltaEvent(QString text) {
        return {Kind::textDelta, std::move(text), {}, false, {}};
    }
    static AIStreamEvent toolUseEvent(QString name) {
        return {Kind::toolUse, std::move(name), {}, false, {}};
    }
    static AIStreamEvent usageEvent(AIUsage usage) { return {Kind::usage, {}, usage, false, {}}; }
    static AIStreamEvent turnCompletedEvent() { return {Kind::turnCompleted, {}, {}, false, {}}; }
    static AIStreamEvent turnFailedEvent(const QString& errorText) {
        return {Kind::turnCompleted, {}, {}, true, qsw::shownErrorText(errorText)};
    }
    static AIStreamEvent activityEvent() { return {Kind::activity, {}, {}, false, {}}; }

    bool operator==(const AIStreamEvent&) const = default;
};

}  // namespace orv
