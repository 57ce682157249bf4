#pragma once
// One non-interactive request through an AI command-line tool: the tool starts with a fixed,
// read-only argument list, the prompt goes to its standard input, the run waits for the answer under
// a time limit, and the tool's output becomes an Outcome (answer, error text, token usage). The
// agent's reports and listing review call run() with the MCP server attached; the application's
// listing and review helpers go through AIConfiguredOneShot. Also the text helpers that pull a JSON
// object or a fenced block out of an answer.
//
// The tools' permissions: Claude may use only web search and the read tools of the MCP server;
// Codex runs in its read-only sandbox without web search, never asking for approval. Neither may
// fetch web pages: review and listing text reaches the model, and a planted instruction could
// otherwise send data out in a URL. The child runs in the box AIToolSandbox describes.
//
// The run: its own process group; the prompt written while the output is read (both pipes always
// drained); the time limit counts the time the computer is awake. At the limit (or on cancel) the
// tool's process group gets SIGTERM (in the bubblewrap box the group inside it: bwrap passes no
// signal on), and after 5 seconds the run's group SIGKILL (with bwrap, the whole box); once the tool
// has exited the run stops, even when something it started still holds its pipes. Output is decoded as UTF-8,
// invalid bytes as U+FFFD. While it runs, logind is asked to hold off idle sleep.
//
// What the tool writes is bounded (ChildProcess::outputLimitBytes on its output and on its error
// stream): past it the tool's group is killed and the run fails.
//
// Failure texts (D the display name): "OpenRouter API key is missing.", "Couldn't launch D: <reason>",
// "D didn't answer within N minutes.", "D exited with status S[: <last meaningful line>]" (or "."),
// outputLimitMessage(), the tool's own error, "D returned an empty answer.". Each passes
// qsw::shownErrorText (one line, no control characters, cut). isAuthFailure() tells a signed-out tool.
//
// run() blocks (call it on a worker); runAsync() runs it on the shared pool (qsw::runOnWorker) and
// answers exactly once on the main thread, unless `context` is gone or `cancel` cancelled by then (the
// program's exit cancels it too). Never throws.
#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "Model/AI/AIBackend.h"
#include "Model/AI/AIUsage.h"
#include "Services/AI/MCPServerWiring.h"
#include "utils/CancelToken.h"

namespace orv {

class AIOneShot {
public:
    AIOneShot() = delete;

    struct Outcome {
        // The answer as the tool gave it, on success only.
        std::optional<QString> text;
        // A user-facing message, on failure only.
        std::optional<QString> error;
        // What the run used, when the tool said (kept on some failures: book it all the same).
        std::optional<AIUsage> usage;
        bool operator==(const Outcome&) const = default;
    };

    struct Request {
        AIBackend backend;
        QString binary;  // from BinaryResolver
        QString prompt;
        std::optional<QString> mcpBinary;  // MCPServerWiring::bundledMCPServerURL(), or none
        QString workingDirectory;
        std::optional<QString> modelID;  // none: the backend's default model
        std::optional<qint64> modelContextWindow;
        std::optional<QString> reasoningEffort;
        double timeoutSeconds = 300;  // the application passes 180 or 300, the agent's reports 600
        QString purpose;              // for the activity line ("listing-fix", "weekly-report")
    };

    struct Environment {
        // Default: OpenRouterClient::storedAPIKey().
        std::function<std::optional<QString>()> openRouterKey;
        // The environment the tool's is built from. Default: this process's.
        std::optional<QProcessEnvironment> inherited;
        QString home;  // default: QDir::homePath()
        // Milliseconds on the clock that stops while the computer sleeps (the limit's) and on the one
        // that keeps going. Defaults: CLOCK_MONOTONIC and CLOCK_BOOTTIME.
        std::function<qint64()> awakeMs;
        std::function<qint64()> elapsedMs;
        double graceSeconds = 5;
        // Held while the tool runs. Default: an IdleInhibitor.
        std::function<std::shared_ptr<void>(const QString& reason)> keepAwake;
        // The OpenRouter API base of the provider definition. Default: OpenRouterClient::baseURL().
        std::optional<QUrl> openRouterBase;
        // Confine the tool as AIToolSandbox says, where the kernel allows (its environment is the box's
        // either way).
        bool sandbox = true;
    };

    // Cancelling `cancel` ends the tool as the time limit would; the outcome is then made from what it
    // printed.
    static Outcome run(const Request& request) { return run(request, Environment()); }
    static Outcome run(const Request& request, const Environment& environment,
                       const qsw::CancelToken& cancel = {});
    static void runAsync(Request request, QObject* context, std::function<void(Outcome)> done) {
        runAsync(std::move(request), context, std::move(done), Environment());
    }
    static void runAsync(Request request, QObject* context, std::function<void(Outcome)> done,
                         Environment environment, qsw::CancelToken cancel = {});

    // "D wrote more than 16 MB and was stopped.": a tool (a one-shot run or a chat) that went past the
    // output bound.
    static QString outputLimitMessage(const QString& displayName);

    // ---- argument lists ----
    // "--print", "--output-format", "json", "--permission-mode", "default", "--model", M,
    // "--allowedTools", "WebSearch[,mcp__orvenna]", "--disallowedTools", "Bash,Edit,Write,MultiEdit,
    // NotebookEdit,Task,Read,Glob,Grep,WebFetch", "--strict-mcp-config", "--no-session-persistence"
    // [, "--effort", E] [, "--mcp-config", config].
    static QStringList claudeArguments(const std::optional<MCPServerWiring::Launch>& mcp,
                                       const QString& model, const std::optional<QString>& effort);
    // "exec", "-", "--json", "--model", M, "--skip-git-repo-check", "-c", sandbox_mode="read-only",
    // "-c", approval_policy="never", "-c", "tools.web_search=false", "--ignore-user-config",
    // "--ephemeral" [, MCP arguments] [, the OpenRouter provider] [, context window] [, effort].
    static QStringList codexArguments(AIBackend backend, const std::optional<MCPServerWiring::Launch>& mcp,
                                      const QString& model, const std::optional<qint64>& contextWindow,
                                      const std::optional<QString>& effort, const QUrl& openRouterBase);
    // Six "-c" pairs: the provider "orvenna_openrouter", its name, base URL, key variable
    // OPENROUTER_API_KEY, wire protocol "responses", and the key kept out of the tool's shell commands.
    static QStringList openRouterProviderArguments(const QUrl& base);

    // ---- reading the output ----
    static Outcome parseClaudeOutput(const QString& stdoutText, const QString& stderrText, int status);
    static Outcome parseCodexOutput(const QString& stdoutText, const QString& stderrText, int status,
                                    AIBackend backend);
    // "D exited with status S: <detail>" or "D exited with status S." (detail: the last meaningful
    // line of standard error, else of standard output).
    static QString failureMessage(AIBackend backend, const QString& stderrText, const QString& stdoutText,
                                  int status);
    // The last line that still shows something once cleaned as shown errors are (qsw::shownErrorText),
    // without a leading log prefix ("<time>Z <level> <source>: "): that line cleaned, at most 300
    // UTF-16 units.
    static std::optional<QString> lastMeaningfulLine(const QString& text);

    // ---- answer helpers ----
    // The JSON object between the first "{" and the last "}" (prose and fences around it ignored).
    static std::optional<QJsonObject> jsonObject(const QString& text);
    struct FencedBlock {
        QString remaining;
        std::optional<QString> block;
        bool operator==(const FencedBlock&) const = default;
    };
    // The first block fenced with three backquotes and `tag`, cut out: the text around it (trimmed)
    // and the block (untrimmed). Without such a fence the text unchanged; an unclosed one drops
    // everything from the fence on.
    static FencedBlock extractFencedBlock(const QString& tag, const QString& text);
    // While an answer streams in: a last line that is the beginning of a fence with one of
    // `languages` is removed (with the newlines before it).
    static QString stripCodeFence(const QString& text, const QStringList& languages);

private:
    static Outcome runTool(const Request& request, const Environment& environment,
                           const qsw::CancelToken& cancel);
};

}  // namespace orv
