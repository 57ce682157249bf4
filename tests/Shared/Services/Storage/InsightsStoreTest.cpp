/*
 * Checks how the insights store caches, drops, adopts and writes the JSON file it keeps for an app
 * under insights/. The first fixture changes files behind the store's back, so an outdated answer
 * proves that the cache was used. The second makes its store the writer and records both what is
 * posted and what the removal hook is told. Where the content on disk matters, a second store
 * reads it back, since the first could answer from its cache.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Services/Storage/InsightsStore.h"
#include "platform/JsonCoding.h"
#include "support/DataStoreTestSupport.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

Insight card(const QString& day) {
    return orvtest::makeInsight("downloadMilestone", day);
}

class InsightsStoreFiles : public ::testing::Test {
protected:
    QString filePath(const QString& appID) const { return root.path() + "/insights/" + appID + ".json"; }
    void writeFile(const QString& appID, const QByteArray& bytes) {
        QFile f(filePath(appID));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Encodes a real InsightsFile, so the store finds a form it can decode; the overload taking
    // bytes serves for malformed content.
    void writeFile(const QString& appID, const QList<Insight>& insights) {
        writeFile(appID, json::encodeDocument(InsightsFile(insights)));
    }

    orvtest::TempDir root;
    // Must stay below `root`: members are initialised in declaration order, and the store takes
    // its path from the directory.
    InsightsStore store{DataPaths(root.path())};
};

TEST_F(InsightsStoreFiles, ReadsAreCachedUntilInvalidated) {
    // Nothing in this fixture creates the folder, and writeFile depends on it, because QFile::open
    // makes no directories.
    EXPECT_TRUE(QFileInfo(root.path() + "/insights").isDir());
    EXPECT_FALSE(store.file("1").has_value());
    writeFile("1", {card("2025-03-01")});
    ASSERT_EQ(store.insights("1").size(), 1) << "a missing file is not cached";

    writeFile("1", {card("2025-03-01"), card("2025-03-02")});
    // The disk now holds two insights, but the one read earlier is still answered until the app is
    // invalidated.
    EXPECT_EQ(store.insights("1").size(), 1);
    store.invalidate("1");
    EXPECT_EQ(store.insights("1").size(), 2);

    writeFile("1", QList<Insight>());
    store.invalidateAll();
    EXPECT_TRUE(store.insights("1").isEmpty());
    EXPECT_FALSE(store.file("../1").has_value());
}

// A read made elsewhere is cached as load() would cache it, unless a file was dropped since it began
// (it may predate a change), the app is cached already, or the file was unreadable.
TEST_F(InsightsStoreFiles, AReadMadeElsewhereIsAdoptedOnlyWhileCurrent) {
    writeFile("1", {card("2025-03-01")});
    writeFile("3", "{\"insights\": 3}");
    // Taken before the reads, so that adopt() can tell whether a file was dropped between the
    // start of a read and its arrival.
    const quint64 start = store.generation();
    const auto one = store.read("1");
    EXPECT_TRUE(store.adopt("1", one, start));
    EXPECT_FALSE(store.adopt("1", one, start));             // cached already
    EXPECT_TRUE(store.adopt("2", store.read("2"), start));  // missing: an empty file, as load() caches
    EXPECT_TRUE(store.isCached("2"));
    EXPECT_FALSE(store.adopt("3", store.read("3"), start));
    EXPECT_FALSE(store.isCached("3"));

    const auto stale = store.read("1");
    writeFile("1", {card("2025-03-01"), card("2025-03-02")});
    store.invalidate("1");
    // invalidate() has cleared the entry for app 1, so the refusal cannot come from its being
    // cached: `start` now predates a drop. The two insights below therefore come from the disk,
    // not the single one held in `stale`.
    EXPECT_FALSE(store.adopt("1", stale, start));
    EXPECT_EQ(store.insights("1").size(), 2);
}

TEST_F(InsightsStoreFiles, AnUnreadableFileReadsAsAbsentButIsToldApartForWriters) {
    writeFile("1", "{\"insights\": 3}");
    EXPECT_FALSE(store.file("1").has_value());
    EXPECT_FALSE(store.isCached("1"));
    EXPECT_TRUE(store.read("1").isUnreadable());
    EXPECT_TRUE(store.read("2").isMissing());
    // Reading leaves an undecodable file where it is; setting it aside is left to a save.
    EXPECT_TRUE(QFileInfo::exists(filePath("1")));
}

TEST_F(InsightsStoreFiles, RemovalDeletesTheFileAndCacheAndTellsTheHookWhatWent) {
    QList<std::pair<QString, int>> calls;
    store.setOnInsightsRemoved([&](const QString& appID, const QList<Insight>& insights) {
        calls.append({appID, int(insights.size())});
    });
    writeFile("1", {card("2025-03-01"), card("2025-03-02")});
    writeFile("2", {card("2025-03-01")});
    // Puts app 1 in the cache first, so the isCached() check below shows that remove() dropped the
    // entry and not that there never was one.
    ASSERT_TRUE(store.file("1").has_value());

    store.remove("1");
    EXPECT_FALSE(QFileInfo::exists(filePath("1")));
    EXPECT_FALSE(store.isCached("1"));
    EXPECT_TRUE(QFileInfo::exists(filePath("2")));
    EXPECT_EQ(calls, (QList<std::pair<QString, int>>{{"1", 2}}));

    // Nothing there: nothing to tell.
    store.remove("1");
    store.remove("../2");
    EXPECT_EQ(calls.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(filePath("2")));
}

}  // namespace

namespace {

class InsightsStoreWriter : public orvtest::DataStoreFixture {
protected:
    InsightsStoreWriter() {
        // Without this the store refuses to save, as the `reader` in the refusal test below does.
        store.setWriter(true, &center);
        store.setOnInsightsRemoved([this](const QString& appID, const QList<Insight>& insights) {
            for (const Insight& insight : insights) removedByHook << appID + ":" + insight.id();
        });
    }
    // Takes the notifications of the setup save away, so that the next takePosted() in a test
    // returns just what the tested call posted.
    void saveInitial(const QList<Insight>& insights) {
        store.save(InsightsFile(insights), "123");
        takePosted();
    }

    InsightsStore store{DataPaths(root.path())};
    QStringList removedByHook;
    const QDateTime at{QDate(2026, 3, 2), QTime(9, 0), Qt::UTC};
    const Insight report = orvtest::makeInsight("weeklyReport", "2026-03-01");
    const Insight milestone = orvtest::makeInsight("downloadMilestone", "2026-03-01");
};

TEST_F(InsightsStoreWriter, LoadTellsFreshFromUnreadable) {
    EXPECT_EQ(store.load("123").status, InsightsStore::LoadStatus::fresh);
    // The first load found no file and cached an empty one, so the same call now answers `loaded`
    // although the disk has not changed.
    EXPECT_EQ(store.load("123").status, InsightsStore::LoadStatus::loaded)
        << "fresh is cached as an empty file";

    write("insights/456.json", "{ not json");
    EXPECT_EQ(store.load("456").status, InsightsStore::LoadStatus::unreadable);
    EXPECT_EQ(store.load("456").status, InsightsStore::LoadStatus::unreadable) << "never cached";
    // The failure is logged on both loads because neither result was cached.
    EXPECT_EQ(log().count("InsightsStore: insights for app-"), 2);
    // Changing an unreadable file must do nothing: writing back an empty list plus the change
    // would destroy content that may still be recoverable.
    EXPECT_TRUE(store.dismiss({report.id()}, "456", at).isEmpty());
    EXPECT_TRUE(store.remove(QStringList{report.id()}, "456").isEmpty());
    EXPECT_EQ(read("insights/456.json"), "{ not json");

    // A folder where the file should be is unreadable too, not fresh.
    QDir().mkpath(path("insights/789.json"));
    // The path exists but cannot be read as a file. Taking it for `fresh` would treat existing
    // data as none.
    EXPECT_EQ(store.load("789").status, InsightsStore::LoadStatus::unreadable);
}

TEST_F(InsightsStoreWriter, DismissSavesOnceAndHandsReportsToTheHook) {
    EXPECT_TRUE(store.dismiss({report.id()}, "123", at).isEmpty()) << "no file: nothing";
    EXPECT_FALSE(exists("insights/123.json"));

    saveInitial({report, milestone});
    EXPECT_EQ(store.dismiss({milestone.id()}, "123", at), QStringList{milestone.id()});
    // Dismissing a milestone does not reach the hook; dismissing the weekly report further down
    // does.
    EXPECT_TRUE(removedByHook.isEmpty());
    EXPECT_EQ(takePosted(), QStringList{"dataStoreInsightsDidChange:123"});

    // The later time must not count as a change: no ID comes back and nothing is posted.
    EXPECT_TRUE(store.dismiss({milestone.id()}, "123", at.addDays(1)).isEmpty()) << "already dismissed";
    EXPECT_TRUE(takePosted().isEmpty());

    EXPECT_EQ(store.dismiss({report.id()}, "123", at), QStringList{report.id()});
    EXPECT_EQ(removedByHook, QStringList{"123:" + report.id()});

    // A fresh store reads what was written: pretty-printed, sorted, both dismissed.
    InsightsStore reader{DataPaths(root.path())};
    const auto file = reader.load("123").file;
    ASSERT_TRUE(file);
    EXPECT_EQ(file->insights.at(0).dismissedAt, at);
    EXPECT_TRUE(read("insights/123.json").contains("\n    "));
}

TEST_F(InsightsStoreWriter, RemoveHandsEveryRemovedInsightToTheHook) {
    saveInitial({report, milestone});
    // An unknown ID is passed over without failing the call, so two IDs give one removed insight.
    // Unlike dismiss(), remove() tells the hook about a milestone too.
    const auto removed = store.remove(QStringList{milestone.id(), "unknown"}, "123");
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removedByHook, QStringList{"123:" + milestone.id()});
    EXPECT_EQ(InsightsStore(DataPaths(root.path())).load("123").file->insights.size(), 1);
}

TEST_F(InsightsStoreWriter, RefusalsFailuresAndTheUnreadableFileSetAside) {
    // setWriter() is never called on this store, so its save is logged as refused, writes no file
    // and posts nothing.
    InsightsStore reader{DataPaths(root.path())};
    reader.save(InsightsFile({milestone}), "123");
    EXPECT_TRUE(log().contains("InsightsStore: refusing to write insights from a non-writer process"));
    EXPECT_FALSE(exists("insights/123.json"));
    EXPECT_TRUE(takePosted().isEmpty());

    write("insights/123.json", "garbage");
    // save() does go ahead over an undecodable file, but first moves it to a name with an
    // `.unreadable-` suffix, so the old bytes survive beside the new file.
    store.save(InsightsFile({milestone}), "123");
    EXPECT_EQ(store.load("123").status, InsightsStore::LoadStatus::loaded);
    EXPECT_EQ(QDir(path("insights")).entryList({"123.json.unreadable-*"}, QDir::Files).size(), 1);
    EXPECT_EQ(InsightsStore(DataPaths(root.path())).load("123").file->insights.size(), 1);

    write("insights/notes.txt", "x");
    write("insights/9.json.tmp", "x");
    // The folder now holds 123.json, its set-aside copy, a text file and a leftover .tmp file;
    // just the first may yield an app ID.
    QStringList ids = store.storedAppIDs();
    ids.sort();
    EXPECT_EQ(ids, QStringList{"123"});
}

}  // namespace
