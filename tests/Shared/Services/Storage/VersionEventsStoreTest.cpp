#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/JsonCoding.h"
#include "Services/Storage/VersionEventsStore.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

AppEvent event(const char* date, const char* label, EventType type = EventType::version,
               std::optional<QString> platform = std::nullopt) {
    AppEvent e;
    e.date = QString::fromLatin1(date);
    e.label = QString::fromLatin1(label);
    e.type = type;
    e.platform = std::move(platform);
    return e;
}

class VersionEventsStoreFiles : public ::testing::Test {
protected:
    QString filePath(const QString& appID) const {
        return root.path() + "/version-events/" + appID + ".json";
    }
    void writeFile(const QString& appID, const QByteArray& bytes) {
        QFile f(filePath(appID));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    orvtest::TempDir root;
    VersionEventsStore store{root.path()};
};

TEST_F(VersionEventsStoreFiles, EventsAreImportedReleasesCachedUntilInvalidated) {
    EXPECT_TRUE(QFileInfo(root.path() + "/version-events").isDir());
    writeFile("1",
              json::encodeDocument(QList<AppEvent>{event("2024-01-01", "1.0", EventType::version, "IOS")}));
    const QList<AppEvent> events = store.events("1");
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].origin, EventOrigin::versionHistory);
    EXPECT_EQ(events[0].platform, "IOS");

    writeFile("1", "[]");
    EXPECT_EQ(store.events("1").size(), 1);
    store.invalidate("1");
    EXPECT_TRUE(store.events("1").isEmpty());

    // Missing, unreadable or unnameable: none, and no throw.
    EXPECT_TRUE(store.events("2").isEmpty());
    writeFile("3", "{\"not\": \"a list\"}");
    EXPECT_TRUE(store.events("3").isEmpty());
    EXPECT_TRUE(store.events("../x").isEmpty());

    // The absence is cached too, until every cache is dropped.
    writeFile("2", json::encodeDocument(QList<AppEvent>{event("2024-01-01", "1.0")}));
    EXPECT_TRUE(store.events("2").isEmpty());
    store.invalidateAll();
    EXPECT_EQ(store.events("2").size(), 1);
}

TEST_F(VersionEventsStoreFiles, RemovalDeletesTheFileAndBothCaches) {
    writeFile("1", json::encodeDocument(QList<AppEvent>{event("2024-01-01", "1.0")}));
    writeFile("2", "[]");
    ASSERT_EQ(store.events("1").size(), 1);
    store.remove("1");
    EXPECT_FALSE(store.isCached("1"));
    EXPECT_FALSE(QFileInfo::exists(filePath("1")));
    EXPECT_TRUE(QFileInfo::exists(filePath("2")));
    EXPECT_TRUE(store.events("1").isEmpty());
    store.remove("1");
    store.remove("../2");
    EXPECT_TRUE(QFileInfo::exists(filePath("2")));
}

TEST(VersionEventsStoreMatching, AnOwnVersionEventHidesTheImportItStandsFor) {
    struct Case {
        const char* name;
        AppEvent own;
        AppEvent imported;
        bool hidden;
    };
    const Case cases[] = {
        {"same label, both without platform", event("2024-01-01", "1.0"), event("2024-05-01", "1.0"), true},
        {"label trimmed and lower-cased", event("2024-01-01", "  V2.0 "), event("2024-05-01", "v2.0\n"),
         true},
        {"same day, other label", event("2024-05-01", "spring"), event("2024-05-01", "3.0"), true},
        {"other label and day", event("2024-01-01", "1.0"), event("2024-05-01", "2.0"), false},
        {"own without platform matches any", event("2024-01-01", "1.0"),
         event("2024-05-01", "1.0", EventType::version, "IOS"), true},
        {"equal platforms", event("2024-01-01", "1.0", EventType::version, "IOS"),
         event("2024-05-01", "1.0", EventType::version, "IOS"), true},
        {"other platform", event("2024-05-01", "1.0", EventType::version, "MAC_OS"),
         event("2024-05-01", "1.0", EventType::version, "IOS"), false},
        {"import without platform, own with", event("2024-05-01", "1.0", EventType::version, "IOS"),
         event("2024-05-01", "1.0"), false},
        {"own event not a version", event("2024-05-01", "1.0", EventType::campaign),
         event("2024-05-01", "1.0"), false},
    };
    for (const Case& c : cases) {
        const auto kept = VersionEventsStore::newEvents({c.imported}, {c.own});
        EXPECT_EQ(kept.isEmpty(), c.hidden) << c.name;
    }
    // Order kept, and without own version events the imports come back unchanged.
    const QList<AppEvent> imported = {event("2024-03-01", "3.0"), event("2024-01-01", "1.0"),
                                      event("2024-02-01", "2.0")};
    EXPECT_EQ(VersionEventsStore::newEvents(imported, {event("2024-01-01", "x")}),
              (QList<AppEvent>{imported[0], imported[2]}));
    EXPECT_EQ(VersionEventsStore::newEvents(imported, {event("2024-01-01", "1.0", EventType::campaign)}),
              imported);
    EXPECT_EQ(VersionEventsStore::newEvents(imported, {}), imported);
}

}  // namespace
