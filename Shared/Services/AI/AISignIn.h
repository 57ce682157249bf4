#pragma once
// Whether the chosen backend can be used, and signing in to it: a status check that asks the tool
// itself ("claude auth status --json", "codex login status"; OpenRouter: whether a key is stored),
// a browser sign-in that runs the tool's own login command and hands its sign-in address to the
// caller, and the fixed texts shown when a sign-in is missing or has expired.
//
// Everything here blocks the calling thread (status up to about 20 seconds, sign-in about 200) and
// must run on a worker: the chat panel, the settings and onboarding call it on one and apply the
// answer on the main thread. `onProgress` is called on that worker.
#include <QProcessEnvironment>
#include <QString>
#include <functional>
#include <optional>

#include "Model/AI/AIBackend.h"

namespace orv {

class BinaryResolver;

class AISignIn {
public:
    AISignIn() = delete;

    struct Status {
        Status() = default;
        Status(bool signedIn, std::optional<QString> accountSummary, std::optional<QString> note = {})
            : signedIn(signedIn), accountSummary(std::move(accountSummary)), note(std::move(note)) {}

        bool signedIn = false;
        // "Signed in as <e-mail>" (Claude Code), the first line of the tool's answer (Codex: "API key
        // configured" without the key's ends for an API key), "API key saved in Keychain" (OpenRouter).
        std::optional<QString> accountSummary;
        // What the user must do before the box's runs can use a sign-in the tool has: one sentence.
        std::optional<QString> note;
        bool operator==(const Status&) const = default;
    };

    struct Environment {
        // Default: BinaryResolver::shared().
        BinaryResolver* resolver = nullptr;
        // Default: OpenRouterClient::storedAPIKey().
        std::function<std::optional<QString>()> openRouterKey;
        // The tools' environment. Default: AIToolEnvironment::forTool(none, binary).
        std::function<QProcessEnvironment(const QString& binary)> environment;
        double statusTimeoutSeconds = 20;
        double signInTimeoutSeconds = 180;
    };

    // None when it cannot be told: the tool is missing, printed nothing, or printed something
    // unreadable (never a "not signed in" then). A Codex that keeps its sign-in in the keyring
    // (cli_auth_credentials_store "keyring", or "auto" without an auth.json) is signed in with
    // keyringNote(): its boxed runs, which ignore the user's configuration and reach no keyring, can't
    // use that sign-in.
    static std::optional<Status> status(AIBackend backend) { return status(backend, Environment()); }
    static std::optional<Status> status(AIBackend backend, const Environment& environment);
    // None when signed in afterwards; else the message to show. Claude: "claude auth login
    // --claudeai" under a terminal, then a status check. Codex: "codex login" on a pipe, then a status
    // check and a changed credentials file (CODEX_HOME or ~/.codex, "auth.json"). OpenRouter runs
    // nothing: its key is entered in the application.
    static std::optional<QString> signIn(AIBackend backend,
                                         const std::function<void(const QString& url)>& onProgress) {
        return signIn(backend, onProgress, Environment());
    }
    static std::optional<QString> signIn(AIBackend backend,
                                         const std::function<void(const QString& url)>& onProgress,
                                         const Environment& environment);

    // What to install and how to sign in when the backend's tool is missing: "Chat uses the Claude
    // Code CLI. Install it and sign in by running “claude” in a terminal." and Codex's and
    // OpenRouter's forms of it.
    static QString installHint(AIBackend backend);
    static QString expiredMessage(AIBackend backend);
    static QString notSignedInMessage(AIBackend backend);
    static QString expiredTitle(AIBackend backend);

    // The JSON object of "claude auth status --json" (text around it allowed): "loggedIn" true is
    // signed in ("Signed in as <email>" when there is one).
    static std::optional<Status> parseClaudeStatus(const QString& output);
    // "codex login status", escape sequences removed: "not logged in" or "no credentials" is signed
    // out, else "logged in" or "API key configured" signed in (its first line as summary, an API key's
    // masked ends left out), else none.
    static std::optional<Status> parseCodexStatus(const QString& output);
    // Where the Codex configuration `config` (config.toml's text) keeps the sign-in: the top-level
    // cli_auth_credentials_store value, "file" when it names none.
    static QString codexCredentialsStore(const QByteArray& config);
    // The sentence Settings shows for a Codex sign-in kept in the keyring; `configFile` as the user
    // names it (~/.codex/config.toml).
    static QString keyringNote(const QString& configFile);
    // CODEX_HOME, else HOME (or the home folder) + "/.codex"; then "/auth.json".
    static QString codexAuthFileURL(const QProcessEnvironment& environment);
    // Whether the tool keeps a sign-in on this computer, valid or expired (its credentials file in the
    // user's own state: CLAUDE_CONFIG_DIR or ~/.claude, ".credentials.json"; codexAuthFileURL()).
    // False tells a user who never signed in from one whose sign-in expired. OpenRouter: true (its key
    // texts say missing or invalid alike). One look at a file; any thread.
    static bool hasStoredSignIn(
        AIBackend backend, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
};

}  // namespace orv
