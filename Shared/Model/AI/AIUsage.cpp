#include "Model/AI/AIUsage.h"

#include <QJsonValue>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/JsonCoding.h"

namespace orv {

namespace {

// A count is a JSON number, taken as a whole number (the fraction cut off); anything else is absent.
// Bounded so that the five counts of a Claude usage object add up without overflow.
std::optional<qint64> countOf(const QJsonObject& usage, const char* key) {
    const QJsonValue value = usage.value(QLatin1String(key));
    if (!value.isDouble()) return std::nullopt;
    const double number = std::trunc(value.toDouble());
    constexpr double limit = double(std::numeric_limits<qint64>::max() / 8);
    return qint64(std::clamp(number, -limit, limit));
}

}  // namespace

AIUsage::AIUsage(qint64 tokens, qint64 cachedTokens) {
    this->tokens = std::max<qint64>(tokens, 0);
    this->cachedTokens = std::clamp<qint64>(cachedTokens, 0, this->tokens);
}

std::optional<AIUsage> AIUsage::fromClaudeUsage(const QJsonObject& usage) {
    bool any = false;
    qint64 total = 0;
    for (const char* key : {"input_tokens", "cache_creation_input_tokens", "cache_read_input_tokens",
                            "output_tokens", "reasoning_output_tokens"}) {
        if (const auto count = countOf(usage, key)) {
            any = true;
            total += *count;
        }
    }
    if (!any) return std::nullopt;
    return AIUsage(total, countOf(usage, "cache_read_input_tokens").value_or(0));
}

std::optional<AIUsage> AIUsage::fromCodexUsage(const QJsonObject& usage) {
    const auto input = countOf(usage, "input_tokens");
    const auto output = countOf(usage, "output_tokens");
    const auto reasoning = countOf(usage, "reasoning_output_tokens");
    if (!input && !output && !reasoning) return std::nullopt;
    return AIUsage(input.value_or(0) + output.value_or(0) + reasoning.value_or(0),
                   countOf(usage, "cached_input_tokens").value_or(0));
}

AIUsage AIUsage::operator+(const AIUsage& other) const {
    // Both sides are normalised (never negative): a sum past the range stays at its end.
    const auto add = [](qint64 a, qint64 b) {
        qint64 sum = 0;
        return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<qint64>::max() : sum;
    };
    return AIUsage(add(tokens, other.tokens), add(cachedTokens, other.cachedTokens));
}

AIUsage AIUsage::fromJson(const json::Object& object) {
    return AIUsage(object.get<qint64>(QStringLiteral("tokens")),
                   object.get<qint64>(QStringLiteral("cachedTokens"), 0));
}

QJsonObject AIUsage::toJson() const {
    return json::ObjectBuilder()
        .set(QStringLiteral("tokens"), tokens)
        .set(QStringLiteral("cachedTokens"), cachedTokens);
}

}  // namespace orv
