/*
 * Checks the identity, labels, JSON form and equality of events shown along the metrics. An
 * event's id and label are derived from its date, label text, type and platform, while the version
 * number is picked out of free text. The JSON tests write events, read them back through the
 * shared round-trip helper and then feed in faulty documents with the error and key path each
 * should give. The difference between an unset and an empty platform runs through the tests and
 * has to survive in id, equality and hash.
 */
#include <gtest/gtest.h>

#include "Model/Metrics/AppEvent.h"
#include "support/RecordTestSupport.h"

using namespace orv;
using namespace orvtest;

namespace {

TEST(AppEvent, IdentityAndLabels) {
    AppEvent launch{"2025-03-07", "Launch", EventType::campaign, EventOrigin::manual, std::nullopt};
    EXPECT_EQ(launch.id(), "2025-03-07|Launch");
    EXPECT_EQ(launch.displayLabel(), "Launch");
    // A platform that is set but empty still adds its separator, so this id differs from the one
    // without a platform.
    launch.platform = "";
    EXPECT_EQ(launch.id(), "2025-03-07|Launch|");
    launch.platform = "IOS";
    EXPECT_EQ(launch.id(), "2025-03-07|Launch|IOS");
    EXPECT_EQ(launch.displayLabel(), "Launch");  // only version events name their platform

    AppEvent release{"2025-03-07", "2.1", EventType::version, EventOrigin::versionHistory, QString("MAC_OS")};
    EXPECT_EQ(release.displayLabel(), "Mac: 2.1");
    // A platform without a known name is shown by its raw code.
    release.platform = "WATCH_OS";
    EXPECT_EQ(release.displayLabel(), "WATCH_OS: 2.1");
    release.platform.reset();
    EXPECT_EQ(release.displayLabel(), "2.1");
}

TEST(AppEvent, VersionNumberInLabel) {
    // The label is split at whitespace and the first word that starts with a digit, once outer
    // punctuation and then leading v's are removed, is the version: "(v4)" becomes "v4" and then
    // "4". "vintage" fails that test, so "vintage 2" gives "2". If no word passes, the whole label
    // comes back unchanged.
    const struct {
        const char* label;
        const char* version;
    } cases[] = {
        {"Version 2.1", "2.1"},
        {"v3.0.1-beta", "3.0.1-beta"},
        {"(v4)", "4"},
        {"2.0.", "2.0"},
        {"Build 45 (hotfix)", "45"},
        {"Spring sale", "Spring sale"},
        {"", ""},
        {"v", "v"},
        {"vintage 2", "2"},
        {"iOS17 release", "iOS17 release"},
        {"VV1.2", "1.2"},
        {"release\t\n 3_1_0!", "3_1_0"},
        {"-.v2._", "-.v2._"},  // the punctuation stays until after the "v"s, so no digit leads
    };
    for (const auto& c : cases) EXPECT_EQ(AppEvent::versionNumber(c.label), c.version) << c.label;
}

TEST(AppEvent, JsonForm) {
    const AppEvent imported{"2025-03-07", "2.1", EventType::version, EventOrigin::versionHistory,
                            QString("MAC_OS")};
    EXPECT_EQ(imported.toJson(), (QJsonObject{{"date", "2025-03-07"},
                                              {"label", "2.1"},
                                              {"type", "version"},
                                              {"origin", "version-history"},
                                              {"platform", "MAC_OS"}}));
    EXPECT_EQ(roundTrip(imported), imported);

    const AppEvent manual{"2025-03-07", "Sale", EventType::priceChange, EventOrigin::manual, std::nullopt};
    // The manual origin is the default and is left out of the JSON, as is an unset platform.
    EXPECT_EQ(manual.toJson(),
              (QJsonObject{{"date", "2025-03-07"}, {"label", "Sale"}, {"type", "price-change"}}));
    EXPECT_EQ(roundTrip(manual), manual);
    // Going through allTypes means a new type is covered here once it is in that list. A type
    // whose text does not read back would return as other and fail.
    for (EventType type : AppEvent::allTypes()) {
        AppEvent e = manual;
        e.type = type;
        EXPECT_EQ(roundTrip(e), e) << AppEvent::rawValue(type).toStdString();
    }

    // An unknown type is tolerated and becomes other, but an unknown origin is an error. A null
    // origin reads like a missing one, as manual. The closing function checks the rows marked as
    // decoding.
    expectDecoding<AppEvent>(
        {
            {"unknown type reads as other", R"({"date":"d","label":"l","type":"webinar","origin":null})",
             decodes},
            {"unknown origin", R"({"date":"d","label":"l","type":"other","origin":"imported"})",
             dataCorrupted, "origin"},
            {"missing type", R"({"date":"d","label":"l"})", keyNotFound, "type"},
            {"missing date", R"({"label":"l","type":"blog"})", keyNotFound, "date"},
            {"type as number", R"({"date":"d","label":"l","type":3})", typeMismatch, "type"},
            {"platform as number", R"({"date":"d","label":"l","type":"blog","platform":1})", typeMismatch,
             "platform"},
        },
        [](const AppEvent& e) {
            EXPECT_EQ(e.type, EventType::other);
            EXPECT_EQ(e.origin, EventOrigin::manual);
        });
}

TEST(AppEvent, EqualityAndHashing) {
    const AppEvent a{"2025-03-07", "2.1", EventType::version, EventOrigin::manual, std::nullopt};
    AppEvent b = a;
    EXPECT_EQ(qHash(a), qHash(b));
    // The origin is part of equality although it is not part of the id.
    b.origin = EventOrigin::versionHistory;
    EXPECT_NE(a, b);
    b = a;
    b.platform = "";
    EXPECT_NE(a, b);
    EXPECT_NE(qHash(a), qHash(b));
}

}  // namespace
