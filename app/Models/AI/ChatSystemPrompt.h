#pragma once
// The system prompt every chat conversation is created with: what the assistant is, what its working
// folder (the data export) holds with the columns of daily.csv, Orvenna's tools when the MCP server is
// there, the analytics and App Store knowledge, how to read the context block, the two reply blocks
// (listing changes only with the tools), what not to reveal and how to write.
//
// Pure apart from reading the bundled texts once; any thread.
#include <QString>
#include <QStringList>

#include "Model/AI/AIBackend.h"

namespace orv {

struct ChatSystemPrompt {
    ChatSystemPrompt() = delete;

    static QString text(AIBackend backend, bool hasTools);

    // "date", the always-present metric keys, then the optional ones: daily.csv's header, which the
    // prompt lists. Built once.
    static const QStringList& dailyColumns();
    // The two block instructions the prompt carries.
    static QString listingChangeInstruction();
    static QString questionInstruction();
    // The analytics rules and the App Store knowledge, ending with a blank line.
    static QString knowledge();
};

}  // namespace orv
