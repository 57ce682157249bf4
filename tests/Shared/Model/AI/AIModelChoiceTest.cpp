// The effort kept when the user picks a model, and the catalogue's JSON form.
#include <gtest/gtest.h>

#include "Model/AI/AIModelCatalog.h"
#include "platform/JsonCoding.h"

using namespace orv;

namespace {

// Builds a choice with a fixed id and name, so the rows below differ just in their effort fields.
// An argument of std::nullopt means the catalogue said nothing, which is not the same as false or
// an empty list.
AIModelChoice model(std::optional<bool> supports, std::optional<QStringList> levels,
                    std::optional<QString> defaultEffort = std::nullopt) {
    AIModelChoice choice;
    choice.id = "m";
    choice.displayName = "M";
    choice.supportsEffort = supports;
    choice.effortLevels = levels;
    choice.defaultEffort = defaultEffort;
    return choice;
}

// Walks the fallback order for a listed model: the preferred level, then the model's default, then
// "medium", then the first level. With low, medium and high listed, "max" becomes "high" if that
// is the default, else "medium"; with minimal and low listed, "medium" becomes "minimal".
TEST(AIModelChoice, EffortLadder) {
    const QStringList three{"low", "medium", "high"};
    struct Case {
        const char* name;
        std::optional<AIModelChoice> model;
        std::optional<QString> preferred;
        std::optional<QString> expected;
    } cases[] = {
        {"no effort taken", model(false, three), "high", std::nullopt},
        {"default levels when none listed", model(std::nullopt, std::nullopt), "xhigh", "xhigh"},
        {"an empty list counts as none", model(true, QStringList()), "max", "max"},
        {"first level as last resort", model(true, QStringList{"minimal", "low"}), "medium", "minimal"},
        {"the model's default", model(true, three, "high"), "max", "high"},
        {"medium without a default", model(true, three), "max", "medium"},
        {"preferred when listed", model(true, three, "high"), "low", "low"},
        {"no model, unknown preference", std::nullopt, "ultra", "medium"},
        {"no model, default level", std::nullopt, "max", "max"},
        {"no model, no preference", std::nullopt, std::nullopt, "medium"},
    };
    for (const Case& c : cases) EXPECT_EQ(AIModelChoice::effort(c.model, c.preferred), c.expected) << c.name;
}

TEST(AIModelCatalog, JsonFormLeavesOutAbsentFieldsAndNeedsItsDate) {
    const auto minimal = json::decodeDocument<AIModelChoice>(R"({"id": "a", "displayName": "A"})");
    // Absent fields are left out of the object, not written as null. QJsonObject returns its keys
    // sorted, hence displayName before id.
    EXPECT_EQ(minimal.toJson().keys(), (QStringList{"displayName", "id"}));

    AIModelCatalog catalog;
    // A bare entry beside a filled one makes the round trip cover absent and present optional
    // fields together.
    catalog.models = {minimal, model(true, QStringList{"low"}, "low")};
    catalog.models[1].contextWindow = 8192;
    catalog.defaultModelID = "a";
    // 978307200 is the Unix time of 2001-01-01 00:00 UTC, so this date must be written as 90 and
    // not as 978307290.
    catalog.fetchedAt = QDateTime::fromSecsSinceEpoch(978307200 + 90, Qt::UTC);
    const QJsonObject encoded = catalog.toJson();
    EXPECT_EQ(encoded.value("fetchedAt").toDouble(), 90);  // seconds since 2001-01-01
    EXPECT_EQ(json::decodeDocument<AIModelCatalog>(json::writeDocument(encoded)), catalog);
    // The models and the default id are present here; fetchedAt is what the document lacks.
    EXPECT_THROW(json::decodeDocument<AIModelCatalog>(R"({"models": [], "defaultModelID": "a"})"),
                 json::DecodingError);
}

}  // namespace
