/*
 * Checks the three files the ratings store keeps for an app under ratings/: counts by day, counts
 * by storefront and averages by day. The read tests rewrite files behind the store to show what is
 * cached and which call drops it, while the write tests compare the exact bytes saved and look at
 * files set aside and failed writes. The last two tests need no files: they cover the merging of
 * counts into daily metrics and the choice of a day by time zone.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Services/Storage/RatingsStore.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

class RatingsStoreFiles : public ::testing::Test {
protected:
    void write(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(root.file("ratings"));
        QFile f(root.file("ratings/" + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    orvtest::TempDir root;
    RatingsStore store{DataPaths(root.path())};
};

TEST_F(RatingsStoreFiles, CountsAreReadOnceEvenWhenMissing) {
    EXPECT_TRUE(store.counts("1").isEmpty());
    write("1.json", R"({"2024-05-01": 12, "2024-05-02": 13.5})");
    // A missing file is remembered as empty, so one that appears later stays unseen until drop()
    // or dropAllCounts().
    EXPECT_TRUE(store.counts("1").isEmpty()) << "absence stays cached";
    store.drop("1");
    EXPECT_EQ(store.counts("1"), (RatingsStore::Counts{{"2024-05-01", 12}, {"2024-05-02", 13.5}}));
    write("1.json", R"({"2024-05-01": 99})");
    EXPECT_EQ(store.counts("1").value("2024-05-01"), 12);
    store.dropAllCounts();
    EXPECT_EQ(store.counts("1").value("2024-05-01"), 99);
}

TEST_F(RatingsStoreFiles, MalformedCountsReadAsEmpty) {
    // A wrong top-level type, a string as a count, cut-off JSON and a null count. One bad value
    // empties the whole result, and each case has its own app ID so that a cached answer cannot
    // stand in for the next.
    const std::pair<const char*, QByteArray> cases[] = {
        {"2", "[1, 2]"}, {"3", R"({"2024-05-01": "12"})"}, {"4", "{"}, {"5", R"({"2024-05-01": null})"}};
    for (const auto& [id, bytes] : cases) {
        SCOPED_TRACE(id);
        write(QString::fromLatin1(id) + ".json", bytes);
        EXPECT_TRUE(store.counts(QString::fromLatin1(id)).isEmpty());
    }
    EXPECT_TRUE(store.counts("../1").isEmpty());
}

TEST_F(RatingsStoreFiles, StorefrontCountsAreCachedOnlyWhenRead) {
    EXPECT_FALSE(store.storefrontRatings("1").has_value());
    write("1-storefronts.json", "not json");
    // Unlike day counts, a failed read is not cached here, so the valid file written next is seen
    // without a drop().
    EXPECT_FALSE(store.storefrontRatings("1").has_value());
    write("1-storefronts.json", R"({"USA": 40, "DEU": 2})");
    EXPECT_EQ(store.storefrontRatings("1"), (RatingsStore::Counts{{"USA", 40}, {"DEU", 2}}));
    write("1-storefronts.json", R"({"USA": 41})");
    EXPECT_EQ(store.storefrontRatings("1")->value("USA"), 40);
    store.dropAllCounts();
    // The file says 41, but dropAllCounts() leaves storefront counts cached; drop() clears both
    // kinds for the app.
    EXPECT_EQ(store.storefrontRatings("1")->value("USA"), 40) << "day counts only";
    store.drop("1");
    EXPECT_EQ(store.storefrontRatings("1")->value("USA"), 41);
}

class RatingsStoreWrites : public RatingsStoreFiles {
protected:
    // The folder has to exist before a setter is called: the store does not create it when saving,
    // as the failed-write test shows.
    RatingsStoreWrites() { QDir().mkpath(root.file("ratings")); }
    QByteArray read(const QString& name) const {
        QFile f(root.file("ratings/" + name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList setAside() const {
        return QDir(root.file("ratings")).entryList({"*.unreadable-*"}, QDir::Files);
    }
    orvtest::LogCapture logs;
};

TEST_F(RatingsStoreWrites, ReadingsOfOneDayReplaceTheirEntryAndFilesAreCompactAndSorted) {
    store.setCount(1207, "2026-03-02", "1");
    store.setBreakdown({{"us", 1200}, {"de", 7}, {"fr", 0}}, "1");
    store.setAverage(4.5, "2026-03-02", "1");
    // The whole text is compared, so spacing, key order and number form count too: 1207 must not
    // be saved as 1207.0.
    EXPECT_EQ(read("1.json"), R"({"2026-03-02":1207})");
    EXPECT_EQ(read("1-storefronts.json"), R"({"de":7,"fr":0,"us":1200})");
    EXPECT_EQ(read("1-average.json"), R"({"2026-03-02":4.5})");

    // A second reading the same day, then an earlier day added: keys stay sorted.
    store.setCount(1210, "2026-03-02", "1");
    store.setCount(1100, "2026-03-01", "1");
    // A breakdown replaces the whole file, so `de` and `fr` disappear, whereas setCount() above
    // touched one day and kept the other.
    store.setBreakdown({{"us", 1210}}, "1");
    EXPECT_EQ(read("1.json"), R"({"2026-03-01":1100,"2026-03-02":1210})");
    EXPECT_EQ(read("1-storefronts.json"), R"({"us":1210})");
    EXPECT_EQ(read("1-average.json"), R"({"2026-03-02":4.5})") << "a reading without an average keeps it";
    EXPECT_EQ(store.storefrontRatings("1"), (RatingsStore::Counts{{"us", 1210}}));
}

TEST_F(RatingsStoreWrites, UndecodableCountAndAverageFilesAreSetAsideBeforeTheWrite) {
    write("1.json", "{ half a file");
    write("1-average.json", "[]");
    // This read caches an empty result for the damaged file. The setCount() that follows must
    // still notice that the file could not be decoded and move it away, not simply overwrite it.
    EXPECT_TRUE(store.counts("1").isEmpty());
    store.setCount(5, "2026-03-02", "1");
    store.setAverage(3, "2026-03-02", "1");
    EXPECT_EQ(read("1.json"), R"({"2026-03-02":5})");
    EXPECT_EQ(read("1-average.json"), R"({"2026-03-02":3})");
    const QStringList aside = setAside();
    ASSERT_EQ(aside.size(), 2) << aside.join(",").toStdString();
    EXPECT_TRUE(logs.text().contains("RatingsStore: the unreadable ratings file of app-"));
}

TEST_F(RatingsStoreWrites, FailedWritesAreLoggedAndTheCacheKeepsTheNewValue) {
    // Without the folder both saves fail, yet the new values stay readable from the cache for as
    // long as this store keeps them.
    QDir(root.file("ratings")).removeRecursively();
    store.setCount(5, "2026-03-02", "1");
    store.setBreakdown({{"us", 5}}, "1");
    EXPECT_EQ(store.counts("1").value("2026-03-02"), 5);
    EXPECT_EQ(store.storefrontRatings("1")->value("us"), 5);
    EXPECT_FALSE(QFileInfo::exists(root.file("ratings")));
    EXPECT_TRUE(logs.text().contains("RatingsStore: failed to save ratings for app-"));
    EXPECT_TRUE(logs.text().contains("RatingsStore: failed to save breakdown for app-"));
}

TEST(RatingsStoreMerge, CountsReplaceOrAddCountOnlyDays) {
    DailyMetrics reported;
    reported.impressions = 5;
    reported.ratingCount = 10;
    // On 2024-05-01 the stored count 12 replaces the reported 10 and the 5 impressions stay.
    // 2024-05-02 has no report, so it gets a new entry holding the count 3 and marked as having no
    // report data.
    const auto merged =
        RatingsStore::mergeCounts({{"2024-05-01", 12}, {"2024-05-02", 3}}, {{"2024-05-01", reported}});
    EXPECT_EQ(merged.at("2024-05-01").ratingCount, 12);
    EXPECT_EQ(merged.at("2024-05-01").impressions, 5);
    EXPECT_TRUE(merged.at("2024-05-01").hasReportData);

    DailyMetrics countOnly;
    countOnly.hasReportData = false;
    countOnly.ratingCount = 3;
    EXPECT_EQ(merged.at("2024-05-02"), countOnly);
    EXPECT_FALSE(merged.at("2024-05-02").pendingReports.has_value());
}

TEST(RatingsStoreDay, DayFollowsTheZone) {
    // 23:30 UTC is 01:30 on the 6th at two hours ahead, and 18:30 still on the 5th at five hours
    // behind.
    const QDateTime late(QDate(2024, 1, 5), QTime(23, 30), Qt::UTC);
    EXPECT_EQ(RatingsStore::dayString(late, QTimeZone(2 * 3600)), "2024-01-06");
    EXPECT_EQ(RatingsStore::dayString(late, QTimeZone::utc()), "2024-01-05");
    EXPECT_EQ(RatingsStore::dayString(late, QTimeZone(-5 * 3600)), "2024-01-05");
}

}  // namespace
