#pragma once
// The AIConversation of the claude backend: one Claude Code CLI process (ClaudeCLIProcess) kept
// across the turns of a chat. A message sent while a turn runs goes to the running process too. When
// the process has ended, the next message starts a new one that resumes the last reported session
// ("--resume"). interrupt() writes the tool's interrupt request; the tool then ends the turn with its
// own result line.
//
// The chat session makes it with the executable BinaryResolver found, the data export folder as
// working folder, the chat's system prompt, the model and effective effort from the settings
// (AIBackend) and the session to resume, if any. Main thread only (see AIConversation).
#include "Services/AI/AIToolConfig.h"
#include "Services/AI/AIToolConversation.h"
#include "Services/AI/ClaudeCLIProcess.h"

namespace orv {

class ClaudeConversation : public AIToolConversation {
    Q_OBJECT
public:
    // The config's prompt, context window, backend and OpenRouter base are Codex's: unused here; its
    // environment by default is AIToolEnvironment::forTool(none, binary).
    explicit ClaudeConversation(AIToolConfig config, QObject* parent = nullptr);

    bool send(const QString& message) override;
    void interrupt() override;

    // The running process (tests look at its arguments).
    ClaudeCLIProcess* currentProcess() const { return static_cast<ClaudeCLIProcess*>(process()); }

private:
    ClaudeCLIProcess* ensureProcess();
    std::optional<QString> stopDetail(const QString& stderrText) const override;

    AIToolConfig m_config;
};

}  // namespace orv
