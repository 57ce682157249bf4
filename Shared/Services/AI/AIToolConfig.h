#pragma once
// What a chat's run of an AI command-line tool is made of, for both tools and both of their forms: a
// conversation (ClaudeConversation, CodexConversation) is made with one and hands each process it
// starts (ClaudeCLIProcess, CodexCLIProcess) a copy with that turn's prompt and the session or thread
// to resume. The MCP server and the environment are asked for when a process is made, so each launch
// sees the bundle and the stored keys as they are then.
//
// A value: any thread. The process is made on the main thread, which runs the two functions.
#include <QProcessEnvironment>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "Model/AI/AIBackend.h"

namespace orv {

struct AIToolConfig {
    QString binary;
    QString workingDirectory;
    // The chat's system prompt: Claude appends it to its own; Codex reads it before the first message
    // of a new thread.
    QString systemPrompt;
    // A Codex process's whole input: the turn's message, after the system prompt on a new thread.
    QString prompt;
    QString modelID;
    // Codex's backend: codex or openRouter.
    AIBackend backend = AIBackend::codex;
    // Codex: the model's context window, when the catalogue gives it.
    std::optional<qint64> modelContextWindow;
    std::optional<QString> reasoningEffort;
    // The session (Claude) or thread (Codex) to resume.
    std::optional<QString> resumeID;
    // The MCP server to wire in; none, or no function, runs without it (logged). A conversation made
    // without one asks MCPServerWiring::bundledMCPServerURL().
    std::function<std::optional<QString>()> mcpServer;
    // The tool's environment; no function: an empty one. A conversation made without one uses
    // AIToolEnvironment::forTool() (for openRouter, with the stored key).
    std::function<QProcessEnvironment()> environment;
    // OpenRouter runs: the provider's API base. A conversation made without one uses
    // OpenRouterClient::baseURL().
    std::optional<QUrl> openRouterBase;
    bool sandbox = true;
};

}  // namespace orv
