#pragma once
// The ways an AI feature reaches a model: the Claude Code CLI, the Codex CLI, and OpenRouter models
// run through the Codex CLI with an OpenRouter model provider. The text form (settings, usage files,
// chats) is the raw value "claude", "codex" or "openrouter"; the settings' "none" names no backend.
//
// Besides the case tables this holds the small rules every AI feature shares: which model, context
// window and effort the settings give a backend, which backend the chat and the other AI features use,
// which error texts mean the user is signed out, and the extra Codex arguments for effort and window.
// The child-process environment is AIToolEnvironment's and the installed backends BinaryResolver's
// (both behaviour over services).
//
// Pure apart from the one log line of isAuthFailure; any thread.
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

#include "platform/TextEnum.h"

namespace orv {

struct SyncSettings;

class AIBackend : public TextEnum<AIBackend> {
public:
    enum Value { claude, codex, openRouter };
    static constexpr int count = openRouter + 1;
    static constexpr auto kRawValues = enumTexts<count>(u"claude", u"codex", u"openrouter");

    // The settings' text for "no AI features".
    static constexpr const char* noneSetting = "none";

    constexpr AIBackend() = default;
    constexpr AIBackend(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // "Claude Code", "Codex", "OpenRouter": every user-facing text about a backend.
    QString displayName() const;
    // The executable the backend runs: "claude", or "codex" for codex and openRouter (which has no
    // tool of its own, so finding, signing in to and starting it is the Codex CLI's business).
    QString cliName() const;
    // "claude-opus-5", "gpt-5.6-sol", "openrouter/auto".
    QString defaultModelID() const;
    // The page that explains how to install the backend's tool.
    QUrl installHelpURL() const;

    // The chosen model (aiModels under the raw value), else the default model.
    QString model(const SyncSettings& settings) const;
    // aiModelContextWindows under the raw value and the model; none when absent.
    std::optional<qint64> contextWindow(const QString& model, const SyncSettings& settings) const;
    // aiReasoningEfforts under the raw value, else "medium".
    QString reasoningEffort(const SyncSettings& settings) const;
    // None when aiModelSupportsEffort marks the model false; otherwise reasoningEffort (a model that
    // is not listed takes the effort).
    std::optional<QString> effectiveEffort(const QString& model, const SyncSettings& settings) const;

    // The backend the chat and the other AI features use, from the setting (a raw value, "none" or
    // absent) and the installed backends (in case order): "none" gives none; a raw value of an
    // installed backend gives it; anything else (absent, unknown, not installed) the first installed
    // backend, else none.
    static std::optional<AIBackend> chatBackend(const std::optional<QString>& setting,
                                                const QList<AIBackend>& installed);

    // Whether a tool's error text means that the user is not signed in or the credentials no longer
    // hold: the text, lower-cased, contains one of a fixed list of phrases. Some phrases ("oauth",
    // "unauthorized") also turn up in other failures, so a match is logged with the phrase, making a
    // wrong sign-in prompt traceable.
    static bool isAuthFailure(const std::optional<QString>& text);
    // The first phrase of that list the text contains (lower-cased), none for an absent or empty text.
    static std::optional<QString> authFailurePhrase(const std::optional<QString>& text);

    // Codex's context-window override: "-c", "model_context_window=<window>" for openRouter with a
    // window of at least 1 token; nothing for the other backends or without a usable window.
    QStringList codexContextWindowArguments(const std::optional<qint64>& window) const;
    // Codex's effort override: "-c", "model_reasoning_effort=\"<effort>\"".
    static QStringList codexEffortArguments(const QString& effort);

private:
    Value m_value = claude;
};

}  // namespace orv
