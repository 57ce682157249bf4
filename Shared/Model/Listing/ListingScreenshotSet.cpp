/*
 * Answers two separate questions about display types from two fixed tables: how to order and name
 * a type on screen, and which type a file of a given pixel size belongs to. The device table is
 * keyed without the app or iMessage prefix, so both kinds share a row; the size table holds full
 * app types with their platform codes. The two size limits are worked out from the size table on
 * first use and kept, so a size added there moves them without further edits. JSON goes through
 * one field table in both directions.
 */
#include "Model/Listing/ListingScreenshotSet.h"

#include <algorithm>
#include <vector>

#include "platform/JsonRecord.h"

namespace orv {

namespace {

constexpr json::RecordCodec listingScreenshotSetCodec{
    json::field("id", &ListingScreenshotSet::id),
    json::field("displayType", &ListingScreenshotSet::displayType),
    json::field("screenshots", &ListingScreenshotSet::screenshots)};

// Neither prefix begins the other, so a type matches at most one of them.
const QString kAppPrefix = QStringLiteral("APP_");
const QString kIMessagePrefix = QStringLiteral("IMESSAGE_APP_");

// A row's index is its sort position, so inserting or moving a row shifts the display order of
// others.
struct Device {
    const char* key;
    const char16_t* name;
};

// In display order. The inch mark is U+2033.
constexpr Device kDevices[] = {
    {"IPHONE_67", u"iPhone Dynamic Island (large)"},
    {"IPHONE_65", u"iPhone Face ID (large)"},
    {"IPHONE_61", u"iPhone Dynamic Island (medium)"},
    {"IPHONE_58", u"iPhone Face ID (medium)"},
    {"IPHONE_55", u"iPhone Home Button (large)"},
    {"IPHONE_47", u"iPhone Home Button (medium)"},
    {"IPHONE_40", u"iPhone Home Button (4\u2033)"},
    {"IPHONE_35", u"iPhone Home Button (3.5\u2033)"},
    {"IPAD_PRO_3GEN_129", u"iPad 13\u2033"},
    {"IPAD_PRO_129", u"iPad 12.9\u2033"},
    {"IPAD_PRO_3GEN_11", u"iPad 11\u2033"},
    {"IPAD_105", u"iPad 10.5\u2033"},
    {"IPAD_97", u"iPad 9.7\u2033"},
    {"DESKTOP", u"Mac"},
    {"APPLE_TV", u"Apple TV"},
    {"APPLE_VISION_PRO", u"Apple Vision Pro"},
    {"WATCH_ULTRA", u"Apple Watch Ultra"},
    {"WATCH_SERIES_10", u"Apple Watch Series 10"},
    {"WATCH_SERIES_7", u"Apple Watch Series 7"},
    {"WATCH_SERIES_4", u"Apple Watch Series 4"},
    {"WATCH_SERIES_3", u"Apple Watch Series 3"},
};
constexpr int kDeviceCount = int(std::size(kDevices));

struct Size {
    qint64 width;
    qint64 height;
};

// The type is the full code with its prefix, since displayTypeForSize returns it unchanged.
struct SizeRow {
    const char* displayType;
    const char* platform;
    // Accepts each size in portrait and landscape.
    bool turns;
    std::vector<Size> sizes;
};

// Searched in this order. iMessage types and the older 12.9-inch iPad have no row: files are never
// matched to them.
const std::vector<SizeRow>& sizeRows() {
    static const std::vector<SizeRow> rows = {
        {"APP_IPHONE_67", "IOS", true, {{1260, 2736}, {1290, 2796}, {1320, 2868}}},
        {"APP_IPHONE_65", "IOS", true, {{1284, 2778}, {1242, 2688}}},
        {"APP_IPHONE_61", "IOS", true, {{1179, 2556}, {1206, 2622}}},
        {"APP_IPHONE_58", "IOS", true, {{1170, 2532}, {1125, 2436}, {1080, 2340}}},
        {"APP_IPHONE_55", "IOS", true, {{1242, 2208}}},
        {"APP_IPHONE_47", "IOS", true, {{750, 1334}}},
        {"APP_IPHONE_40", "IOS", true, {{640, 1096}, {640, 1136}, {600, 1136}}},
        {"APP_IPHONE_35", "IOS", true, {{640, 920}, {640, 960}, {600, 960}}},
        {"APP_IPAD_PRO_3GEN_129", "IOS", true, {{2064, 2752}, {2048, 2732}}},
        {"APP_IPAD_PRO_3GEN_11", "IOS", true, {{1488, 2266}, {1668, 2420}, {1668, 2388}, {1640, 2360}}},
        {"APP_IPAD_105", "IOS", true, {{1668, 2224}}},
        {"APP_IPAD_97",
         "IOS",
         true,
         {{1536, 2008}, {1536, 2048}, {768, 1004}, {768, 1024}, {1496, 2048}, {748, 1024}}},
        {"APP_WATCH_ULTRA", "IOS", false, {{422, 514}, {410, 502}}},
        {"APP_WATCH_SERIES_10", "IOS", false, {{416, 496}}},
        {"APP_WATCH_SERIES_7", "IOS", false, {{396, 484}}},
        {"APP_WATCH_SERIES_4", "IOS", false, {{368, 448}}},
        {"APP_WATCH_SERIES_3", "IOS", false, {{312, 390}}},
        {"APP_DESKTOP", "MAC_OS", false, {{1280, 800}, {1440, 900}, {2560, 1600}, {2880, 1800}}},
        {"APP_APPLE_TV", "TV_OS", false, {{1920, 1080}, {3840, 2160}}},
        {"APP_APPLE_VISION_PRO", "VISION_OS", false, {{3840, 2160}}},
    };
    return rows;
}

bool isIMessage(const QString& displayType) {
    return displayType.startsWith(kIMessagePrefix);
}

// The device table's row of a display type, or -1.
int deviceRow(const QString& displayType) {
    // "APP_IPAD_97" and "IMESSAGE_APP_IPAD_97" both reduce to "IPAD_97", row 12. The match is
    // exact, letter case included, and a type with neither prefix is looked up as it stands.
    QString key = displayType;
    if (key.startsWith(kIMessagePrefix))
        key = key.mid(kIMessagePrefix.size());
    else if (key.startsWith(kAppPrefix))
        key = key.mid(kAppPrefix.size());
    for (int i = 0; i < kDeviceCount; ++i)
        if (key == QLatin1String(kDevices[i].key)) return i;
    return -1;
}

// Lower-cases what follows a word's first character; a digit counts as that character, so "3GEN"
// becomes "3gen".
QString capitalizedWords(const QString& text) {
    QString result = text;
    bool wordStart = true;
    for (QChar& c : result) {
        if (c.isSpace()) {
            wordStart = true;
            continue;
        }
        c = wordStart ? c.toUpper() : c.toLower();
        wordStart = false;
    }
    return result;
}

}  // namespace

int ListingScreenshotSet::displayOrder(const QString& displayType) {
    const int row = deviceRow(displayType);
    const int position = row < 0 ? kDeviceCount : row;
    // With 21 rows, "IMESSAGE_APP_IPAD_97" (row 12) gets 12 + 21 + 1 = 34; the extra 1 keeps
    // position 21 for unknown app types.
    return isIMessage(displayType) ? position + kDeviceCount + 1 : position;
}

QString ListingScreenshotSet::deviceName(const QString& displayType) {
    const int row = deviceRow(displayType);
    // An unknown type keeps its prefix as words, so an iMessage one gets no added label:
    // "IMESSAGE_APP_IPHONE_69" reads "Imessage App Iphone 69".
    if (row < 0) return capitalizedWords(QString(displayType).replace(QLatin1Char('_'), QLatin1Char(' ')));
    const QString name = QString::fromUtf16(kDevices[row].name);
    return isIMessage(displayType) ? QStringLiteral("iMessage, ") + name : name;
}

std::optional<QString> ListingScreenshotSet::displayTypeForSize(qint64 width, qint64 height,
                                                                const QString& platform) {
    for (const SizeRow& row : sizeRows()) {
        // 3840 × 2160 stands in both the Apple TV and the Apple Vision Pro row; the platform code
        // decides between them.
        if (platform != QLatin1String(row.platform)) continue;
        for (const Size& size : row.sizes) {
            // 2796 × 1290 matches the 1290 × 2796 entry of a turning row, while 800 × 1280 finds
            // no Mac row.
            if ((size.width == width && size.height == height) ||
                (row.turns && size.width == height && size.height == width))
                return QString::fromLatin1(row.displayType);
        }
    }
    return std::nullopt;
}

qint64 ListingScreenshotSet::largestPixelCount() {
    static const qint64 largest = [] {
        qint64 most = 0;
        for (const SizeRow& row : sizeRows())
            for (const Size& size : row.sizes) most = std::max(most, size.width * size.height);
        return most;
    }();
    return largest;
}

bool ListingScreenshotSet::isLargerThanEverySize(qint64 width, qint64 height) {
    static const qint64 longestSide = [] {
        qint64 most = 0;
        for (const SizeRow& row : sizeRows())
            for (const Size& size : row.sizes) most = std::max({most, size.width, size.height});
        return most;
    }();
    // Dividing avoids the overflow that multiplying two huge sides could cause, and for whole
    // numbers the rounded-down quotient gives the same answer. 3000 × 3000 passes the side test,
    // but 8294400 / 3000 is 2764, so it is too large; 3840 × 2160 meets its quotient of 2160
    // exactly and is not. The test for a positive width keeps zero out of the division.
    return width > longestSide || height > longestSide || (width > 0 && height > largestPixelCount() / width);
}

ListingScreenshotSet ListingScreenshotSet::fromJson(const json::Object& object) {
    return listingScreenshotSetCodec.decode(object);
}

QJsonObject ListingScreenshotSet::toJson() const {
    return listingScreenshotSetCodec.encode(*this);
}

}  // namespace orv
