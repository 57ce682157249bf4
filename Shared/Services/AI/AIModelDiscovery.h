#pragma once
// The models each backend offers, asked of the user's own tool or account, for the model menus of the
// settings and onboarding:
//   Claude Code  a "list_models" control request in stream-json mode, answered by a control response
//                (20 seconds for the whole exchange);
//   Codex        its "app-server --stdio" JSON-RPC: "initialize", then up to ten pages of "model/list"
//                (30 seconds per answer);
//   OpenRouter   GET /models with the stored key (OpenRouterClient).
// Every failure answers none, without a message or a log line; the callers keep what they had. A
// catalogue answered here has at least one model and its default is one of them. A tool that ends
// without answering ends the wait at once.
//
// The callers keep the last catalogue of each backend in their user defaults under
// "aiModelCatalog.v1.<raw value>" (saveCatalog / loadCatalog), and ask again once it is 900 seconds
// old (isStale).
//
// discover() and the per-backend operations block the calling thread: call them on a worker.
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "Model/AI/AIBackend.h"
#include "Model/AI/AIModelCatalog.h"

namespace qsw {
class UserDefaults;
}

namespace orv {

class AIModelDiscovery {
public:
    AIModelDiscovery() = delete;

    struct Environment {
        // The tools' environment. Default: AIToolEnvironment::forTool(none, binary).
        std::function<QProcessEnvironment(const QString& binary)> environment;
        QString home;  // the tools' working folder; default QDir::homePath()
        double claudeTimeoutSeconds = 20;
        double codexResponseTimeoutSeconds = 30;
        // Default: OpenRouterClient::storedAPIKey() and baseURL().
        std::function<std::optional<QString>()> openRouterKey;
        std::optional<QUrl> openRouterBase;
        // Default: the current time.
        std::function<QDateTime()> now;
    };

    // `binary`: the backend's resolved tool (not used for openRouter).
    static std::optional<AIModelCatalog> discover(AIBackend backend, const QString& binary) {
        return discover(backend, binary, Environment());
    }
    static std::optional<AIModelCatalog> discover(AIBackend backend, const QString& binary,
                                                  const Environment& environment);
    static std::optional<AIModelCatalog> discoverClaudeModels(const QString& binary,
                                                              const Environment& environment);
    static std::optional<AIModelCatalog> discoverCodexModels(const QString& binary,
                                                             const Environment& environment);

    // Starts the tool with `arguments`, writes each message as one JSON line, closes its input and
    // answers the first output object `matches` accepts within `timeoutSeconds`; none when the output
    // ends or the time runs out first.
    static std::optional<QJsonObject> runClaudeExchange(
        const QString& binary, const QStringList& arguments, const QList<QJsonObject>& messages,
        const std::function<bool(const QJsonObject&)>& matches, double timeoutSeconds,
        const Environment& environment);

    static std::optional<AIModelCatalog> parseClaudeModels(const QJsonObject& response, const QDateTime& now);
    static std::optional<AIModelCatalog> parseCodexModels(const QList<QJsonObject>& entries,
                                                          const QDateTime& now);
    // "claude-opus-4-5[1m]" -> "Claude Opus 4 5 (1M context)".
    static QString claudeDisplayName(const QString& id);

    static QString catalogKey(AIBackend backend);
    static void saveCatalog(const AIModelCatalog& catalog, AIBackend backend, qsw::UserDefaults& defaults);
    static std::optional<AIModelCatalog> loadCatalog(AIBackend backend, const qsw::UserDefaults& defaults);
    static void removeCatalog(AIBackend backend, qsw::UserDefaults& defaults);
    static constexpr double refreshAfterSeconds = 900;
    static bool isStale(const AIModelCatalog& catalog, const QDateTime& now);
};

}  // namespace orv
