// Token counts as the two tools report them, and their normalised JSON form.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <limits>

#include "Model/AI/AIUsage.h"
#include "platform/JsonCoding.h"

using namespace orv;

namespace {

// Text that does not parse yields an empty object, not an error, so a typo in a row would look
// like usage with nothing counted.
QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// The expected pair is total tokens, then the cached part of that total. Claude reports cache
// reads beside the input, so they are added: 100 + 50 + 400 + 20 = 570. Codex already includes
// them in the input, so 1000 + 50 = 1050 and the 800 is not added again. Cached tokens alone give
// no Codex usage.
TEST(AIUsage, CountsFromEachTool) {
    struct Case {
        const char* name;
        bool claude;
        const char* usage;
        std::optional<AIUsage> expected;
    } cases[] = {
        {"claude output only", true, R"({"output_tokens": 10})", AIUsage(10, 0)},
        {"claude all five", true,
         R"({"input_tokens":100,"cache_creation_input_tokens":50,"cache_read_input_tokens":400,"output_tokens":20})",
         AIUsage(570, 400)},
        {"claude fractions cut", true, R"({"input_tokens": 2.9, "reasoning_output_tokens": 1})",
         AIUsage(3, 0)},
        {"claude text counts", true, R"({"output_tokens": "10"})", std::nullopt},
        {"claude nothing counted", true, R"({"service_tier": "standard"})", std::nullopt},
        {"codex cached kept apart", false,
         R"({"input_tokens":1000,"cached_input_tokens":800,"output_tokens":50})", AIUsage(1050, 800)},
        {"codex cached above total", false, R"({"input_tokens":10,"cached_input_tokens":800})",
         AIUsage(10, 10)},
        {"codex negative", false, R"({"input_tokens":-5,"output_tokens":2})", AIUsage(0, 0)},
        {"codex only cached", false, R"({"cached_input_tokens":8})", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto usage =
            c.claude ? AIUsage::fromClaudeUsage(object(c.usage)) : AIUsage::fromCodexUsage(object(c.usage));
        EXPECT_EQ(usage, c.expected) << c.name;
    }
}

TEST(AIUsage, NormalisedOnMakingAddingAndReading) {
    // The total is raised to 0 first and the cached part is then held within it, so the 5 cannot
    // outlive a total of -3.
    EXPECT_EQ(AIUsage(-3, 5), AIUsage(0, 0));
    EXPECT_EQ(AIUsage(5, -1), AIUsage(5, 0));
    EXPECT_EQ(AIUsage(10, 4) + AIUsage(1, 9), AIUsage(11, 5));  // (1, 9) is (1, 1)
    // Counts at the end of the range neither wrap nor overflow, read or added.
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    // Both sums would pass the qint64 limit; they stop at the limit, since signed overflow is
    // undefined.
    EXPECT_EQ(AIUsage(most, most) + AIUsage(most, 1), AIUsage(most, most));
    // 1e300 does not fit a qint64, and converting such a double is undefined, so each count has to
    // be bounded before the conversion.
    const auto huge = AIUsage::fromClaudeUsage(
        object(R"({"input_tokens":1e300,"cache_creation_input_tokens":1e300,"cache_read_input_tokens":1e300,)"
               R"("output_tokens":1e300,"reasoning_output_tokens":1e300})"));
    // Stops the test here if nothing was counted, because the next lines dereference the result.
    ASSERT_TRUE(huge);
    EXPECT_GT(huge->tokens, 0);
    EXPECT_GT(huge->cachedTokens, 0);
    // The cached part is one bounded count, while the total sums five, so it must stay the smaller
    // one.
    EXPECT_LT(huge->cachedTokens, huge->tokens);
    EXPECT_EQ(json::decodeDocument<AIUsage>(R"({"tokens": 7})"), AIUsage(7, 0));
    // Reading applies the same limit as the constructor: 70 cached of 7 tokens becomes 7. The
    // cached count may be missing and is then 0, but the total is required.
    EXPECT_EQ(json::decodeDocument<AIUsage>(R"({"tokens": 7, "cachedTokens": 70})"), AIUsage(7, 7));
    EXPECT_THROW(json::decodeDocument<AIUsage>(R"({"cachedTokens": 7})"), json::DecodingError);
    EXPECT_EQ(AIUsage(3, 1).toJson(), object(R"({"tokens":3,"cachedTokens":1})"));
}

}  // namespace
