#pragma once
// The token counts of one AI run: all tokens (input, output and reasoning together) and the input
// tokens the tool read from its cache. Always normalised: tokens at least 0, cached tokens between 0
// and tokens.
//
// JSON: {"tokens": n, "cachedTokens": n}, both always written; reading needs "tokens", takes a missing
// "cachedTokens" as 0, and normalises what it read.
#include <QJsonObject>
#include <optional>

namespace orv {

namespace json {
class Object;
}

struct AIUsage {
    qint64 tokens = 0;
    qint64 cachedTokens = 0;

    AIUsage() = default;
    // Normalises: a negative `tokens` becomes 0; then `cachedTokens` is clamped to 0...tokens.
    AIUsage(qint64 tokens, qint64 cachedTokens);

    // From the Claude Code CLI's usage object: tokens = the sum of "input_tokens",
    // "cache_creation_input_tokens", "cache_read_input_tokens", "output_tokens" and
    // "reasoning_output_tokens" that hold numbers (a fraction is cut off); cached =
    // "cache_read_input_tokens". None when none of them holds a number.
    static std::optional<AIUsage> fromClaudeUsage(const QJsonObject& usage);
    // From the Codex CLI's usage object: tokens = "input_tokens" + "output_tokens" +
    // "reasoning_output_tokens" (absent ones 0); cached = "cached_input_tokens", which is part of the
    // input and so not added. None when all three are absent.
    static std::optional<AIUsage> fromCodexUsage(const QJsonObject& usage);

    // Field by field, normalised.
    AIUsage operator+(const AIUsage& other) const;
    AIUsage& operator+=(const AIUsage& other) { return *this = *this + other; }
    bool operator==(const AIUsage&) const = default;

    static AIUsage fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
