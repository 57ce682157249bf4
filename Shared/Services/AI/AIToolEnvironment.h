#pragma once
// The environment every child process of an AI command-line tool gets: this process's environment
// with a search path that finds what the user's shell would (the tools are started by the desktop,
// not from a terminal) and the entry-point mark; for OpenRouter runs the stored OpenRouter key as the
// Codex CLI's provider key and no OpenAI key.
//
//   PATH  [the tool's folder, when an executable "node" sits beside the tool (its own runtime)]
//         ~/.local/bin : /opt/homebrew/bin : /usr/local/bin [: the inherited PATH]
//         Entries are not de-duplicated. Without an inherited PATH nothing is appended: an empty
//         element would make the working folder a search folder.
//   CLAUDE_CODE_ENTRYPOINT=orvenna, for every backend.
//   openRouter only: OPENAI_API_KEY removed; OPENROUTER_API_KEY the stored key, or removed when none
//         is stored (an inherited value is never passed on).
//
// Pure given its inputs; any thread.
#include <QProcessEnvironment>
#include <QString>
#include <optional>

#include "Model/AI/AIBackend.h"

namespace orv {

class AIToolEnvironment {
public:
    AIToolEnvironment() = delete;

    // `backend` none: a tool run that is no OpenRouter run whatever the tool (the conversations'
    // Claude process, sign-in, status, model discovery). `openRouterKey` is only read for openRouter.
    static QProcessEnvironment make(std::optional<AIBackend> backend, const QString& binary,
                                    const QProcessEnvironment& inherited, const QString& home,
                                    const std::optional<QString>& openRouterKey);

    // make() over this process's environment and home folder; for openRouter with the key stored in
    // the keyring (OpenRouterClient::storedAPIKey()).
    static QProcessEnvironment forTool(std::optional<AIBackend> backend, const QString& binary);
};

}  // namespace orv
