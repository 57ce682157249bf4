#pragma once
// What the chat suites share: a resolver that looks for AI tools only in ~/.local/bin of a home of the
// test's own (the test links the stand-in there), the chat session's conversations as Claude
// conversations on the stand-in in that home (without the MCP server), the scenario of a conversation
// that answers in plain text, and the tracked app "123" ("Demo") the chats are about.
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>

#include "Model/Accounts/TrackedApp.h"
#include "Services/AI/AIToolEnvironment.h"
#include "Services/AI/BinaryResolver.h"
#include "Services/AI/ClaudeConversation.h"
#include "app/Services/AI/AIChatSession.h"
#include "support/FakeAITools.h"

namespace orvtest {

inline orv::BinaryResolver::Environment toolsOfHome(const QString& home) {
    orv::BinaryResolver::Environment found;
    found.home = home;
    found.systemRoot = home + "/system";
    found.shell = QString("");
    found.searchPath = QString("");
    found.onMainThread = [] { return false; };
    found.codexApplicationCopies = {};
    return found;
}

inline std::function<orv::AIConversation*(const orv::AIChatSession::ConversationSetup&)> claudeOnTheStandIn(
    const FakeAITools& tools, const QString& home) {
    return [&tools, home](const orv::AIChatSession::ConversationSetup& setup) -> orv::AIConversation* {
        orv::AIToolConfig c;
        c.binary = setup.binary;
        c.workingDirectory = setup.workingDirectory;
        c.systemPrompt = setup.systemPrompt;
        c.modelID = setup.modelID;
        c.resumeID = setup.resumeID;
        c.mcpServer = [] { return std::optional<QString>(); };
        c.environment = [&tools, home, binary = setup.binary] {
            return orv::AIToolEnvironment::make(std::nullopt, binary, tools.environment(), home, QString());
        };
        return new orv::ClaudeConversation(c);
    };
}

// The stand-in's scenario of one conversation that answers each message in turn with the next of
// `answers` (plain text, streamed in one piece, then a good result) and then waits for the next.
inline QString claudeAnswering(const QStringList& answers) {
    QString scenario = QStringLiteral("call\n  read-line\n");
    for (const QString& answer : answers)
        scenario += QStringLiteral(R"(  out {"type":"stream_event","event":{"type":"content_block_delta",)"
                                   R"("delta":{"type":"text_delta","text":"%1"}}})"
                                   "\n"
                                   R"(  out {"type":"result","is_error":false,"result":"x"})"
                                   "\n  read-line\n")
                        .arg(answer);
    return scenario;
}

inline orv::TrackedApp demoApp() {
    orv::TrackedApp app;
    app.id = "123";
    app.name = "Demo";
    app.currency = "USD";
    app.accountID = QUuid::createUuid();
    return app;
}

}  // namespace orvtest
