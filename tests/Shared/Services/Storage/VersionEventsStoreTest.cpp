/*
 * Checks VersionEventsStore, which keeps the catalogue's releases of each app in a JSON file under
 * version-events/ and answers them as dated events. Reading goes through a cache that holds until
 * it is invalidated; record and recordFailure need the writer role, save the file and then post a
 * notification. The tests plant or inspect files directly, so that cached answers, stored bytes
 * and announcements can be compared separately. The last test covers newEvents, a static function
 * that filters imported events against the user's own without any files.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include "Services/Storage/NotificationCenter.h"
#include "Services/Storage/NotificationName.h"
#include "Services/Storage/VersionEventsStore.h"
#include "platform/JsonCoding.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

// With the defaults this is a version event without a platform, which the matching rules treat
// differently from one with a platform.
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
    // Collects the app identifiers in the order they are announced. The store is handed this
    // centre in makeWriter, so a test that skips that call sees no posts.
    VersionEventsStoreFiles() {
        center.addObserver(
            NotificationName::dataStoreEventsDidChange, &context,
            [this](const NotificationCenter::Notification& n) { posted << n.appID().value_or("-"); });
    }
    QString filePath(const QString& appID) const {
        return root.path() + "/version-events/" + appID + ".json";
    }
    void writeFile(const QString& appID, const QByteArray& bytes) {
        QFile f(filePath(appID));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Reads the file itself and bypasses the store's cache, so it shows what was saved and not
    // what the store remembers.
    QJsonObject stored(const QString& appID) {
        return json::parseDocument(orvtest::readFile(filePath(appID))).toObject();
    }
    // Left to each test, because reading has to work without the role and some tests check the
    // refusal.
    void makeWriter() { store.setWriter(true, &center); }

    orvtest::TempDir root;
    VersionEventsStore store{DataPaths(root.path())};
    NotificationCenter center;
    QObject context;
    QStringList posted;
};

using Release = CatalogueRelease;
using orvtest::utc;
Release release(const char* version, const char* date, const char* platform = "IOS") {
    return {version, date, std::nullopt, platform};
}

TEST_F(VersionEventsStoreFiles, EventsAreTheStoredReleasesCachedUntilInvalidated) {
    EXPECT_TRUE(QFileInfo(root.path() + "/version-events").isDir());
    // The file lists the newer release first, while the events come back by date: 1.0 of January,
    // then 2.0 of March. Each label is built from the version as "v1.0 Released".
    writeFile("1", R"({"versions": [{"version": "2.0", "date": "2024-03-01", "platform": "MAC_OS"},
                                    {"version": "1.0", "date": "2024-01-01"}]})");
    const QList<AppEvent> events = store.events("1");
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].label, "v1.0 Released");
    EXPECT_EQ(events[0].platform, "IOS") << "a version without platform is an iOS one";
    EXPECT_EQ(events[0].origin, EventOrigin::versionHistory);
    EXPECT_EQ(events[0].type, EventType::version);
    EXPECT_EQ(events[1].platform, "MAC_OS");

    writeFile("1", R"({"versions": []})");
    // The file is empty of versions by now; the two events come from the cache.
    EXPECT_EQ(store.events("1").size(), 2);
    store.invalidate("1");
    EXPECT_TRUE(store.events("1").isEmpty());

    // Missing, unreadable or unnameable: none, and no throw.
    EXPECT_TRUE(store.events("2").isEmpty());
    // Valid JSON without a versions list counts as unreadable just like broken text.
    writeFile("3", "{\"not\": \"versions\"}");
    EXPECT_TRUE(store.events("3").isEmpty());
    EXPECT_TRUE(store.events("../x").isEmpty());

    // A fresh app's empty list is cached too, until every cache is dropped.
    writeFile("2", R"({"versions": [{"version": "1.0", "date": "2024-01-01"}]})");
    EXPECT_TRUE(store.events("2").isEmpty());
    store.invalidateAll();
    EXPECT_EQ(store.events("2").size(), 1);
}

TEST_F(VersionEventsStoreFiles, AnOlderEventArrayIsReadAsItsVersionsAndRewrittenByTheNextCheck) {
    AppEvent mac = event("2024-02-01", "v2.0 Released", EventType::version, "MAC_OS");
    AppEvent odd = event("2024-03-01", "Spring build");
    // The older form is a bare array of events instead of an object with a versions list, here
    // deliberately out of date order.
    writeFile("1", json::encodeDocument(QList<AppEvent>{odd, event("2024-01-01", "v1.0 Released"), mac}));

    const auto loaded = store.load("1");
    ASSERT_EQ(loaded.status, VersionEventsStore::LoadStatus::loaded);
    using V = VersionEventsStore::File::Version;
    // "v2.0 Released" is taken apart into the version 2.0, whereas "Spring build" does not fit
    // that pattern and is kept whole. A missing platform becomes IOS, and the list is sorted by
    // date.
    EXPECT_EQ(loaded.file->versions, (QList<V>{{"1.0", "2024-01-01", "IOS"},
                                               {"2.0", "2024-02-01", "MAC_OS"},
                                               {"Spring build", "2024-03-01", "IOS"}}));
    EXPECT_FALSE(loaded.file->checkedAt);
    // The older form carries no check time, so a check is due at once.
    EXPECT_TRUE(store.isCheckDue("1", utc("2024-03-02T00:00:00Z")));
    QStringList labels;
    for (const AppEvent& e : store.events("1")) labels << e.label;
    // Labels are rebuilt from the versions, which is why the odd one gains a "v" and "Released".
    EXPECT_EQ(labels, QStringList({"v1.0 Released", "v2.0 Released", "vSpring build Released"}));

    makeWriter();
    // Release 1.0 is already known and 3.0 is new, so the answer is 1. The file then holds the
    // three old versions plus one, in the object form.
    EXPECT_EQ(store.record({release("1.0", "2024-01-01"), release("3.0", "2024-04-01")}, "1",
                           utc("2024-04-02T00:00:00Z")),
              1);
    const QJsonObject file = stored("1");
    EXPECT_EQ(file["versions"].toArray().size(), 4) << "nothing of the older file is lost";
    EXPECT_EQ(file["checkedAt"], "2024-04-02T00:00:00Z");
}

TEST_F(VersionEventsStoreFiles, RecordMergesTheCatalogueAnswer) {
    makeWriter();
    const QDateTime first = utc("2024-05-01T08:00:00Z");
    // The catalogue's order does not matter: the releases arrive as March, January, February and
    // are stored by date. The return value counts those not stored before.
    EXPECT_EQ(store.record(
                  {release("1.2", "2024-03-01"), release("1.0", "2024-01-01"), release("1.1", "2024-02-01")},
                  "1", first),
              3);
    QJsonObject file = stored("1");
    QStringList dates;
    for (const QJsonValue& v : file["versions"].toArray()) dates << v["date"].toString();
    EXPECT_EQ(dates, QStringList({"2024-01-01", "2024-02-01", "2024-03-01"}));
    EXPECT_EQ(file["checkedAt"], "2024-05-01T08:00:00Z");
    EXPECT_FALSE(file.contains("lastError"));
    EXPECT_EQ(posted, QStringList({"1"}));
    EXPECT_TRUE(orvtest::readFile(filePath("1")).contains("\n    ")) << "pretty-printed";

    // The same answer again: nothing new, still saved with the new check time and announced.
    const QDateTime second = utc("2024-05-02T08:00:00Z");
    EXPECT_EQ(store.record(
                  {release("1.2", "2024-03-01"), release("1.0", "2024-01-01"), release("1.1", "2024-02-01")},
                  "1", second),
              0);
    EXPECT_EQ(stored("1")["checkedAt"], "2024-05-02T08:00:00Z");
    EXPECT_EQ(posted.size(), 2);

    // A re-dated release moves and is not new; the same version on another platform is new.
    EXPECT_EQ(
        store.record({release("1.0", "2024-04-01"), release("1.0", "2024-01-05", "MAC_OS")}, "1", second), 1);
    store.invalidateAll();  // read back from the file
    QStringList order;
    // Dereferencing the platform relies on the store filling it in, with IOS where the file names
    // none.
    for (const AppEvent& e : store.events("1")) order << e.date + " " + e.label + " " + *e.platform;
    // Version and platform together identify a release. The iOS 1.0 keeps its single entry and
    // moves from first place to last with its new date, while the Mac 1.0 is added as a fourth
    // entry.
    EXPECT_EQ(order, QStringList({"2024-01-05 v1.0 Released MAC_OS", "2024-02-01 v1.1 Released IOS",
                                  "2024-03-01 v1.2 Released IOS", "2024-04-01 v1.0 Released IOS"}));
}

TEST_F(VersionEventsStoreFiles, AStoredVersionWithoutPlatformIsTheIOSRelease) {
    makeWriter();
    writeFile("1", R"({"versions": [{"version": "1.0", "date": "2024-01-01"}]})");
    // The stored entry names no platform and the catalogue says IOS. Without treating the two as
    // equal, the release would be counted as new and stored twice.
    EXPECT_EQ(store.record({release("1.0", "2024-01-01")}, "1", utc("2024-05-01T08:00:00Z")), 0);
    EXPECT_EQ(stored("1")["versions"].toArray().size(), 1);
}

TEST_F(VersionEventsStoreFiles, FailuresAreRecordedAndClearedByTheNextSuccess) {
    makeWriter();
    store.record({release("1.0", "2024-01-01")}, "1", utc("2024-05-01T08:00:00Z"));
    // A failure replaces the check time and the error text but keeps the versions found earlier.
    store.recordFailure("The catalogue answered 503.", "1", utc("2024-05-02T08:00:00Z"));
    QJsonObject file = stored("1");
    EXPECT_EQ(file["lastError"], "The catalogue answered 503.");
    EXPECT_EQ(file["checkedAt"], "2024-05-02T08:00:00Z");
    EXPECT_EQ(file["versions"].toArray().size(), 1);

    store.record({release("1.0", "2024-01-01")}, "1", utc("2024-05-03T08:00:00Z"));
    EXPECT_FALSE(stored("1").contains("lastError"));

    // A failure of an app without a file makes one, without versions.
    store.recordFailure("offline", "2", utc("2024-05-03T08:00:00Z"));
    EXPECT_EQ(stored("2")["versions"].toArray().size(), 0);
    // Each of the four saves is announced once, failures included.
    EXPECT_EQ(posted, QStringList({"1", "1", "1", "2"}));
}

TEST_F(VersionEventsStoreFiles, CheckIsDueTwentyHoursAfterTheLast) {
    makeWriter();
    EXPECT_TRUE(store.isCheckDue("1", utc("2024-05-01T08:00:00Z")));
    const QDateTime checked = utc("2024-05-01T08:00:00Z");
    // A failed check counts as a check, so it also holds off the next one.
    store.recordFailure("x", "1", checked);
    // Twenty hours are 72000 seconds. One second less is not yet due, and the exact limit is.
    EXPECT_FALSE(store.isCheckDue("1", checked.addSecs(71999)));
    EXPECT_TRUE(store.isCheckDue("1", checked.addSecs(72000)));
}

TEST_F(VersionEventsStoreFiles, AnUnreadableFileIsNeverWrittenOver) {
    orvtest::LogCapture log;
    makeWriter();
    // This parses as JSON, but the versions are not a list; the store must treat it as unreadable,
    // not as empty.
    const QByteArray broken = R"({"versions": "not a list"})";
    writeFile("1", broken);
    EXPECT_EQ(store.load("1").status, VersionEventsStore::LoadStatus::unreadable);
    // An unreadable file gives no check time to go by, so the check counts as due even though
    // recording its result will be refused.
    EXPECT_TRUE(store.isCheckDue("1", utc("2024-05-01T08:00:00Z")));
    // Turns the outcome of a write into a number: the kind of the store's error, or 0 if nothing
    // was thrown. Other exceptions pass through and fail the test.
    const auto kindOf = [](const std::function<void()>& write) {
        try {
            write();
        } catch (const VersionEventsStore::Error& e) {
            return int(e.kind());
        }
        return 0;
    };
    EXPECT_EQ(kindOf([&] { store.record({release("1.0", "2024-01-01")}, "1", utc("2024-05-01T08:00:00Z")); }),
              int(VersionEventsStore::Error::Kind::unreadableExistingFile));
    EXPECT_EQ(kindOf([&] { store.recordFailure("x", "1", utc("2024-05-01T08:00:00Z")); }),
              int(VersionEventsStore::Error::Kind::unreadableExistingFile));
    // Both calls must fail before touching the file: a write based on an empty list would wipe out
    // versions that might still be recovered.
    EXPECT_EQ(orvtest::readFile(filePath("1")), broken);
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_TRUE(log.text().contains("VersionEventsStore: events for app-")) << log.text().toStdString();
    EXPECT_TRUE(log.text().contains("are unreadable; leaving them alone"));
    // The log names the app in its "app-" form and leaves the file path out.
    EXPECT_FALSE(log.text().contains("/1.json"));

    // Outside the writer every write is refused; only record says so in the log.
    store.setWriter(false, &center);
    // Even an empty catalogue answer is refused, and no file may appear for it.
    EXPECT_EQ(kindOf([&] { store.record({}, "2", utc("2024-05-01T08:00:00Z")); }),
              int(VersionEventsStore::Error::Kind::notWriter));
    EXPECT_EQ(kindOf([&] { store.recordFailure("x", "2", utc("2024-05-01T08:00:00Z")); }),
              int(VersionEventsStore::Error::Kind::notWriter));
    EXPECT_EQ(log.text().count("refusing to write version events from a non-writer process"), 1);
    EXPECT_FALSE(QFileInfo::exists(filePath("2")));
}

TEST_F(VersionEventsStoreFiles, AFailedWriteChangesNeitherCachesNorNotices) {
    makeWriter();
    store.record({release("1.0", "2024-01-01")}, "1", utc("2024-05-01T08:00:00Z"));
    ASSERT_EQ(store.events("1").size(), 1);
    // A folder where the file belongs: the atomic rename cannot replace it.
    QDir().mkpath(filePath("2"));
    // Unlike the report store, which returns false, a failed save reaches the caller as an
    // exception.
    EXPECT_THROW(store.record({release("1.0", "2024-01-01")}, "2", utc("2024-05-01T08:00:00Z")), orv::Error);
    EXPECT_EQ(posted, QStringList({"1"}));
    // If the cache were updated before the save, release 1.0 would show up here without being on
    // disk.
    EXPECT_TRUE(store.events("2").isEmpty());
}

TEST_F(VersionEventsStoreFiles, StoredAppsAndRemoval) {
    makeWriter();
    store.record({release("1.0", "2024-01-01")}, "1", utc("2024-05-01T08:00:00Z"));
    // A recorded failure alone creates a file, so app 2 is listed although it has no versions.
    store.recordFailure("x", "2", utc("2024-05-01T08:00:00Z"));
    orvtest::writeFile(root.path() + "/version-events/notes.txt", "");
    QStringList ids = store.storedAppIDs();
    ids.sort();
    EXPECT_EQ(ids, QStringList({"1", "2"}));

    // Makes sure the events are cached, so that the isCached check below shows the removal
    // dropping them.
    ASSERT_EQ(store.events("1").size(), 1);
    store.remove("1");
    EXPECT_FALSE(store.isCached("1"));
    EXPECT_FALSE(QFileInfo::exists(filePath("1")));
    EXPECT_TRUE(QFileInfo::exists(filePath("2")));
    EXPECT_TRUE(store.events("1").isEmpty());
    // Removing an app that is already gone, or an identifier that climbs out of the folder, must
    // not throw.
    store.remove("1");
    store.remove("../2");
    EXPECT_TRUE(QFileInfo::exists(filePath("2")));
    EXPECT_EQ(posted.size(), 2) << "removal posts nothing";
}

TEST(VersionEventsStoreMatching, AnOwnVersionEventHidesTheImportItStandsFor) {
    struct Case {
        const char* name;
        AppEvent own;
        AppEvent imported;
        bool hidden;
    };
    // Only an own event of type version can hide an import. If it has a platform, the import's
    // must be the same, and an import without one does not qualify; an own event without a
    // platform fits any. After that, either the same day or the same label, trimmed and
    // lower-cased, is enough: "  V2.0 " matches "v2.0\n".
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
        // One import against one own event: an empty result means the import was hidden.
        const auto kept = VersionEventsStore::newEvents({c.imported}, {c.own});
        EXPECT_EQ(kept.isEmpty(), c.hidden) << c.name;
    }
    // Order kept, and without own version events the imports come back unchanged.
    const QList<AppEvent> imported = {event("2024-03-01", "3.0"), event("2024-01-01", "1.0"),
                                      event("2024-02-01", "2.0")};
    // The label "x" matches nothing, but the day is that of 1.0, so the middle import goes and the
    // other two keep their order, which is not by date.
    EXPECT_EQ(VersionEventsStore::newEvents(imported, {event("2024-01-01", "x")}),
              (QList<AppEvent>{imported[0], imported[2]}));
    // The campaign has the day and the label of 1.0 and would hide it if its type were not checked
    // first.
    EXPECT_EQ(VersionEventsStore::newEvents(imported, {event("2024-01-01", "1.0", EventType::campaign)}),
              imported);
    EXPECT_EQ(VersionEventsStore::newEvents(imported, {}), imported);
}

}  // namespace
