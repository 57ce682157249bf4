/*
 * Answers what differs between the AI backends and applies the settings to them. Fixed texts come
 * from one table indexed by the enum value; model, context window and effort are looked up in the
 * settings under the raw value, each with its own rule for a missing entry. The sign-in check runs
 * a tool's error text through a phrase list, and the two argument builders turn a window or an
 * effort into Codex command-line options.
 */
#include "Model/AI/AIBackend.h"

#include <array>

#include "Model/Metrics/SyncSettings.h"
#include "platform/AppLog.h"

namespace orv {

namespace {

// The texts are read back with fromLatin1, so they must stay within Latin-1.
struct BackendRow {
    const char* displayName;
    const char* cliName;
    const char* defaultModel;
    const char* installHelp;
};

// One row per case, in case order.
constexpr std::array<BackendRow, AIBackend::count> kBackendRows{{
    {"Claude Code", "claude", "claude-opus-5", "https://code.claude.com/docs/en/setup"},
    {"Codex", "codex", "gpt-5.6-sol", "https://developers.openai.com/codex/cli"},
    {"OpenRouter", "codex", "openrouter/auto", "https://developers.openai.com/codex/cli"},
}};

// Tested in this order; the first hit answers.
constexpr std::array<const char*, 21> kAuthFailurePhrases{
    "oauth",
    "failed to authenticate",
    "authentication failed",
    "authentication error",
    "invalid credentials",
    "no auth credentials found",
    "not authenticated",
    "not logged in",
    "unauthorized",
    "invalid api key",
    "invalid_api_key",
    "api key is missing",
    "invalid bearer token",
    "session expired",
    "token expired",
    "token has expired",
    "has been revoked",
    "please run /login",
    "claude auth login",
    "codex login",
    // Codex, when its refresh token was used already, expired or was revoked: "Your access token could
    // not be refreshed because … Please log out and sign in again."
    "sign in again",
};

// The enum value is the row index: codex is 1 and reads the second row. A new case needs its row
// at the same position; too few rows still compile and leave null texts.
const BackendRow& rowOf(AIBackend backend) {
    return kBackendRows[std::size_t(AIBackend::Value(backend))];
}

}  // namespace

QString AIBackend::displayName() const {
    return QString::fromLatin1(rowOf(*this).displayName);
}

QString AIBackend::cliName() const {
    return QString::fromLatin1(rowOf(*this).cliName);
}

QString AIBackend::defaultModelID() const {
    return QString::fromLatin1(rowOf(*this).defaultModel);
}

QUrl AIBackend::installHelpURL() const {
    return QUrl(QString::fromLatin1(rowOf(*this).installHelp));
}

// The default stands in only for a missing entry; a stored empty text is returned as it is.
QString AIBackend::model(const SyncSettings& settings) const {
    return settings.aiModels.value(rawValue(), defaultModelID());
}

// Looks up the backend first, then the model within it; a miss at either level gives none, so
// callers can tell "unknown" from a stored number.
std::optional<qint64> AIBackend::contextWindow(const QString& model, const SyncSettings& settings) const {
    const auto backend = settings.aiModelContextWindows.constFind(rawValue());
    if (backend == settings.aiModelContextWindows.constEnd()) return std::nullopt;
    const auto window = backend->constFind(model);
    if (window == backend->constEnd()) return std::nullopt;
    return *window;
}

QString AIBackend::reasoningEffort(const SyncSettings& settings) const {
    return settings.aiReasoningEfforts.value(rawValue(), QStringLiteral("medium"));
}

std::optional<QString> AIBackend::effectiveEffort(const QString& model, const SyncSettings& settings) const {
    const auto backend = settings.aiModelSupportsEffort.constFind(rawValue());
    if (backend != settings.aiModelSupportsEffort.constEnd()) {
        const auto supports = backend->constFind(model);
        // Only a stored false suppresses the effort. An unlisted backend or model falls through to
        // the configured effort.
        if (supports != backend->constEnd() && !*supports) return std::nullopt;
    }
    return reasoningEffort(settings);
}

std::optional<AIBackend> AIBackend::chatBackend(const std::optional<QString>& setting,
                                                const QList<AIBackend>& installed) {
    const std::optional<AIBackend> first =
        installed.isEmpty() ? std::nullopt : std::optional<AIBackend>(installed.first());
    if (!setting) return first;
    // Has to come before the raw-value lookup: "none" names no backend, so it would otherwise end
    // at the first installed one.
    if (*setting == QLatin1String(noneSetting)) return std::nullopt;
    // With "codex" set and only claude installed, the contains test fails and the answer is
    // claude.
    if (const auto chosen = fromRawValue(*setting); chosen && installed.contains(*chosen)) return chosen;
    return first;
}

std::optional<QString> AIBackend::authFailurePhrase(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return std::nullopt;
    // The phrases are matched against lower-cased text, so a phrase added with a capital letter
    // would never match.
    const QString lower = text->toLower();
    for (const char* phrase : kAuthFailurePhrases)
        if (lower.contains(QLatin1String(phrase))) return QString::fromLatin1(phrase);
    return std::nullopt;
}

// Use this for the decision and authFailurePhrase for the bare lookup: only this one writes to the
// log.
bool AIBackend::isAuthFailure(const std::optional<QString>& text) {
    const auto phrase = authFailurePhrase(text);
    if (phrase)
        ORV_LOG(QStringLiteral("AI: error counts as a sign-in failure (matched \"%1\")").arg(*phrase));
    return phrase.has_value();
}

QStringList AIBackend::codexContextWindowArguments(const std::optional<qint64>& window) const {
    // An empty list adds nothing to the command line, so callers can append the result
    // unconditionally.
    if (m_value != openRouter || !window || *window < 1) return {};
    return {QStringLiteral("-c"), QStringLiteral("model_context_window=") + QString::number(*window)};
}

QStringList AIBackend::codexEffortArguments(const QString& effort) {
    // The inner quotes belong to the argument: Codex reads the value after "-c" as TOML, where
    // they mark a string.
    return {QStringLiteral("-c"), QStringLiteral("model_reasoning_effort=\"%1\"").arg(effort)};
}

}  // namespace orv
