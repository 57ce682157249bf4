#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/JsonCoding.h"
#include "Services/Storage/InsightsStore.h"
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
    void writeFile(const QString& appID, const QList<Insight>& insights) {
        writeFile(appID, json::encodeDocument(InsightsFile(insights)));
    }

    orvtest::TempDir root;
    InsightsStore store{root.path()};
};

TEST_F(InsightsStoreFiles, ReadsAreCachedUntilInvalidated) {
    EXPECT_TRUE(QFileInfo(root.path() + "/insights").isDir());
    EXPECT_FALSE(store.file("1").has_value());
    writeFile("1", {card("2025-03-01")});
    ASSERT_EQ(store.insights("1").size(), 1) << "a missing file is not cached";

    writeFile("1", {card("2025-03-01"), card("2025-03-02")});
    EXPECT_EQ(store.insights("1").size(), 1);
    store.invalidate("1");
    EXPECT_EQ(store.insights("1").size(), 2);

    writeFile("1", QList<Insight>());
    store.invalidateAll();
    EXPECT_TRUE(store.insights("1").isEmpty());
    EXPECT_FALSE(store.file("../1").has_value());
}

TEST_F(InsightsStoreFiles, AnUnreadableFileReadsAsAbsentButIsToldApartForWriters) {
    writeFile("1", "{\"insights\": 3}");
    EXPECT_FALSE(store.file("1").has_value());
    EXPECT_FALSE(store.isCached("1"));
    EXPECT_TRUE(store.read("1").isUnreadable());
    EXPECT_TRUE(store.read("2").isMissing());
    EXPECT_TRUE(QFileInfo::exists(filePath("1")));
}

TEST_F(InsightsStoreFiles, RemovalDeletesTheFileAndCacheAndTellsTheHookWhatWent) {
    QList<std::pair<QString, int>> calls;
    store.setOnInsightsRemoved([&](const QString& appID, const QList<Insight>& insights) {
        calls.append({appID, int(insights.size())});
    });
    writeFile("1", {card("2025-03-01"), card("2025-03-02")});
    writeFile("2", {card("2025-03-01")});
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
