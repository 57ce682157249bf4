/*
 * Checks the screenshot data of a version: filling an image address from a template, reading and
 * writing the JSON, and mapping a display type to its sort position, device name and pixel size.
 * VersionScreenshots holds lists of sets by locale, and each set holds its screenshots, so the
 * path in a reading error runs through these levels. Most cases stand in tables, and a failing row
 * prints its input.
 */
#include <gtest/gtest.h>

#include "Model/Listing/ListingScreenshotSet.h"
#include "Model/Listing/VersionScreenshots.h"
#include "support/RecordTestSupport.h"

using namespace orv;
using namespace orvtest;

namespace {

// Sets only what the image address depends on, plus an id. The other optional fields stay absent,
// which the round trip below relies on to cover a sparse record.
ListingScreenshot shot(std::optional<qint64> width, std::optional<qint64> height,
                       std::optional<QString> templ) {
    ListingScreenshot s;
    s.id = "s1";
    s.width = width;
    s.height = height;
    s.templateURL = std::move(templ);
    return s;
}

TEST(ListingScreenshot, ImageURL) {
    const QString templ = "https://is1.example.com/image/{w}x{h}bb.{f}";
    // The number passed in is the height, and the width follows from the proportions: 400 * 1290 /
    // 2796 is about 184.5, which rounds to 185.
    EXPECT_EQ(shot(1290, 2796, templ).imageURL(400, "png"),
              QUrl("https://is1.example.com/image/185x400bb.png"));
    // The width would be 10 * 1 / 5000 = 0.002 and round to 0, so it is raised to 1.
    EXPECT_EQ(shot(1, 5000, templ).imageURL(10, "png"), QUrl("https://is1.example.com/image/1x10bb.png"));
    EXPECT_EQ(shot(3, 2, templ).imageURL(1, "jpg"),
              QUrl("https://is1.example.com/image/2x1bb.jpg"));  // 1.5 rounds up
    // Without placeholders the address comes back unchanged.
    EXPECT_EQ(shot(10, 10, "https://example.com/fixed.png").imageURL(100, "png"),
              QUrl("https://example.com/fixed.png"));
    // No address results when the template is absent or empty, when a side is absent, zero or
    // negative, or when the filled template is no valid URL, such as one with a space in its host.
    EXPECT_FALSE(shot(10, 10, std::nullopt).imageURL(100, "png"));
    EXPECT_FALSE(shot(std::nullopt, 10, templ).imageURL(100, "png"));
    EXPECT_FALSE(shot(10, 0, templ).imageURL(100, "png"));
    EXPECT_FALSE(shot(-5, 10, templ).imageURL(100, "png"));
    EXPECT_FALSE(shot(10, 10, "").imageURL(100, "png"));
    EXPECT_FALSE(shot(10, 10, "http://exa mple.com/{w}").imageURL(100, "png"));
}

TEST(ListingScreenshot, ReadingRules) {
    // Only id and deliveryErrors are required. A null in an optional field reads as absent, an
    // unknown key is ignored, and a width must be a whole number.
    expectDecoding<ListingScreenshot>(
        {
            {"only id and errors", R"({"id":"s","deliveryErrors":[]})", decodes},
            {"no deliveryErrors", R"({"id":"s"})", keyNotFound, "deliveryErrors"},
            {"no id", R"({"deliveryErrors":[]})", keyNotFound, "id"},
            {"fractional width", R"({"id":"s","deliveryErrors":[],"width":1.5})", dataCorrupted, "width"},
            {"nulls", R"({"id":"s","deliveryErrors":[],"width":null,"fileName":null,"x":1})", decodes},
        },
        [](const ListingScreenshot& s) {
            // The accepted rows give the same record, and writing it leaves out the absent fields,
            // so just the two required keys remain.
            EXPECT_EQ(s, (ListingScreenshot{"s", {}, {}, {}, {}, {}, {}, {}}));
            EXPECT_EQ(s.toJson().keys(), QStringList({"deliveryErrors", "id"}));
        });
}

TEST(VersionScreenshots, RoundTripAndRequiredKeys) {
    // All eight fields are set, hence the eight JSON keys expected below. Beside it in the set
    // stands a screenshot with only an id, so the round trip covers both extremes.
    ListingScreenshot full{"s1",          "a.png", "abc", "COMPLETE",
                           {"too small"}, 1290,    2796,  "https://x/{w}x{h}.{f}"};
    VersionScreenshots v;
    v.localizationIDs = {{"en-US", "loc-1"}};
    v.sets = {{"en-US", {ListingScreenshotSet{"set-1", "APP_IPHONE_67", {full, shot({}, {}, {})}}}}};
    EXPECT_EQ(roundTrip(v), v);
    EXPECT_EQ(full.toJson().size(), 8);
    expectDecoding<VersionScreenshots>({
        {"no sets", R"({"localizationIDs":{}})", keyNotFound, "sets"},
        {"no localizationIDs", R"({"sets":{}})", keyNotFound, "localizationIDs"},
        {"set without displayType", R"({"localizationIDs":{},"sets":{"en":[{"id":"x","screenshots":[]}]}})",
         keyNotFound, "sets.en[0].displayType"},
        {"set without screenshots",
         R"({"localizationIDs":{},"sets":{"en":[{"id":"x","displayType":"APP_DESKTOP"}]}})", keyNotFound,
         "sets.en[0].screenshots"},
    });
}

// Known types take 0 to 20 and unknown ones 21. The iMessage types repeat that order 22 places
// later: the large iPhone goes from 0 to 22, an unknown type from 21 to 43. An unknown type is
// named by its own words, so "APP_IPHONE_69" becomes "App Iphone 69".
TEST(ListingScreenshotSet, DisplayOrderAndDeviceNames) {
    const struct {
        const char* type;
        int order;
        const char16_t* name;
    } cases[] = {
        {"APP_IPHONE_67", 0, u"iPhone Dynamic Island (large)"},
        {"IPHONE_67", 0, u"iPhone Dynamic Island (large)"},
        {"APP_IPHONE_40", 6, u"iPhone Home Button (4\u2033)"},
        {"APP_IPAD_PRO_129", 9, u"iPad 12.9\u2033"},
        {"APP_DESKTOP", 13, u"Mac"},
        {"APP_WATCH_SERIES_3", 20, u"Apple Watch Series 3"},
        {"APP_IPHONE_69", 21, u"App Iphone 69"},
        {"IMESSAGE_APP_IPHONE_67", 22, u"iMessage, iPhone Dynamic Island (large)"},
        {"IMESSAGE_APP_IPAD_97", 34, u"iMessage, iPad 9.7\u2033"},
        {"IMESSAGE_APP_UNKNOWN", 43, u"Imessage App Unknown"},
        {"app_iphone_67", 21, u"App Iphone 67"},  // matched with letter case
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ListingScreenshotSet::displayOrder(c.type), c.order) << c.type;
        EXPECT_EQ(ListingScreenshotSet::deviceName(c.type), QString::fromUtf16(c.name)) << c.type;
    }
}

// Sizes must match exactly. The iPhone size is found upright and turned, but the watch only
// upright and the Mac only in landscape. The size 3840 x 2160 fits two devices, so the platform
// decides, and its letter case counts.
TEST(ListingScreenshotSet, DisplayTypeForSize) {
    const struct {
        qint64 width, height;
        const char* platform;
        const char* expected;  // nullptr: none
    } cases[] = {
        {1290, 2796, "IOS", "APP_IPHONE_67"},
        {2796, 1290, "IOS", "APP_IPHONE_67"},
        {1242, 2688, "IOS", "APP_IPHONE_65"},
        {2048, 2732, "IOS", "APP_IPAD_PRO_3GEN_129"},
        {748, 1024, "IOS", "APP_IPAD_97"},
        {410, 502, "IOS", "APP_WATCH_ULTRA"},
        {502, 410, "IOS", nullptr},  // watches do not turn
        {1280, 800, "MAC_OS", "APP_DESKTOP"},
        {800, 1280, "MAC_OS", nullptr},
        {3840, 2160, "TV_OS", "APP_APPLE_TV"},
        {3840, 2160, "VISION_OS", "APP_APPLE_VISION_PRO"},
        {1290, 2796, "ios", nullptr},
        {1290, 2796, "MAC_OS", nullptr},
        {100, 100, "IOS", nullptr},
    };
    for (const auto& c : cases) {
        const auto found = ListingScreenshotSet::displayTypeForSize(c.width, c.height, c.platform);
        // The cases without a match need their own branch: a QString made from nullptr is still a
        // value and would not equal an absent result.
        if (c.expected)
            EXPECT_EQ(found, QString(c.expected)) << c.width << "x" << c.height << " " << c.platform;
        else
            EXPECT_FALSE(found) << c.width << "x" << c.height << " " << c.platform;
    }
}

}  // namespace
