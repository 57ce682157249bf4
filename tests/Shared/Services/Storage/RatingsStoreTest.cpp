#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Services/Storage/RatingsStore.h"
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
    EXPECT_TRUE(store.counts("1").isEmpty()) << "absence stays cached";
    store.drop("1");
    EXPECT_EQ(store.counts("1"), (RatingsStore::Counts{{"2024-05-01", 12}, {"2024-05-02", 13.5}}));
    write("1.json", R"({"2024-05-01": 99})");
    EXPECT_EQ(store.counts("1").value("2024-05-01"), 12);
    store.dropAllCounts();
    EXPECT_EQ(store.counts("1").value("2024-05-01"), 99);
}

TEST_F(RatingsStoreFiles, MalformedCountsReadAsEmpty) {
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
    EXPECT_FALSE(store.storefrontRatings("1").has_value());
    write("1-storefronts.json", R"({"USA": 40, "DEU": 2})");
    EXPECT_EQ(store.storefrontRatings("1"), (RatingsStore::Counts{{"USA", 40}, {"DEU", 2}}));
    write("1-storefronts.json", R"({"USA": 41})");
    EXPECT_EQ(store.storefrontRatings("1")->value("USA"), 40);
    store.dropAllCounts();
    EXPECT_EQ(store.storefrontRatings("1")->value("USA"), 40) << "day counts only";
    store.drop("1");
    EXPECT_EQ(store.storefrontRatings("1")->value("USA"), 41);
}

TEST(RatingsStoreMerge, CountsReplaceOrAddCountOnlyDays) {
    DailyMetrics reported;
    reported.impressions = 5;
    reported.ratingCount = 10;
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
    const QDateTime late(QDate(2024, 1, 5), QTime(23, 30), Qt::UTC);
    EXPECT_EQ(RatingsStore::dayString(late, QTimeZone(2 * 3600)), "2024-01-06");
    EXPECT_EQ(RatingsStore::dayString(late, QTimeZone::utc()), "2024-01-05");
    EXPECT_EQ(RatingsStore::dayString(late, QTimeZone(-5 * 3600)), "2024-01-05");
}

}  // namespace
