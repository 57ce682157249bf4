#pragma once
// The AIConversation of the codex and openRouter backends: one Codex CLI process (CodexCLIProcess)
// per turn. The first turn of a new thread sends the system prompt, a blank line and the message; the
// thread the tool reports ("thread.started") is resumed by every later turn ("exec resume <thread>")
// with the message alone. A message while a turn runs is refused. interrupt() ends the turn's process
// (SIGTERM to its group); the turn then ends as a stopped process.
//
// Each process is matched to its own notices: the exit of an earlier turn's process that arrives
// after the next turn started changes nothing.
//
// The chat session makes it like ClaudeConversation, with the backend and the model's context window
// besides. Main thread only (see AIConversation).
#include <QPointer>

#include "Services/AI/AIToolConfig.h"
#include "Services/AI/AIToolConversation.h"
#include "Services/AI/CodexCLIProcess.h"

namespace orv {

class CodexConversation : public AIToolConversation {
    Q_OBJECT
public:
    // The config's prompt is each turn's, made here.
    explicit CodexConversation(AIToolConfig config, QObject* parent = nullptr);
    ~CodexConversation() override;

    bool send(const QString& message) override;
    void interrupt() override;

    CodexCLIProcess* currentProcess() const { return static_cast<CodexCLIProcess*>(process()); }

    // The line of standard error that says why a run failed: the last one with more than blanks,
    // without a leading log prefix ("<time>Z <level> <source>: "); none when there is no such line.
    static std::optional<QString> stderrSummary(const QString& text);

private:
    std::optional<QString> stopDetail(const QString& stderrText) const override;

    AIToolConfig m_config;
    // Processes of earlier turns that may not have exited yet: they end on their own, or with the
    // conversation.
    QList<QPointer<CodexCLIProcess>> m_earlierProcesses;
};

}  // namespace orv
