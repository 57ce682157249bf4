// The shared fixture data folder (tests/support/fixture) read back through the MCP tools: what the
// writer puts in the metrics files, analytics databases and sales files adds up, every metric tool
// finds its data, list_apps gives each app's first and last day as its day map has them, and a short
// breakdown read from its range's days answers as one read from the whole day map.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "Services/Storage/AppFileCopies.h"
#include "Services/Storage/CompactCopy.h"
#include "Services/Storage/SalesMetricsStore.h"
#include "mcp/MCPQueries.h"
#include "platform/DayMath.h"
#include "support/DataStoreTestSupport.h"
#include "support/fixture/FixtureFigures.h"
#include "support/fixture/FixtureWriter.h"

namespace {

using orvfixture::FixtureFigures;
using orvfixture::FixtureWriter;

class MCPFixtureFolderTest : public orvtest::DataStoreFixture {
protected:
    QJsonObject call(const QString& tool, const QJsonObject& arguments) {
        if (!m_store) m_store = makeStore(orv::DataStore::Program::mcpServer);
        if (!m_queries) {
            orv::mcp::MCPQueries::Hooks hooks;
            hooks.now = [] { return QDateTime(QDate(2025, 3, 2), QTime(9, 0), Qt::UTC); };
            m_queries = std::make_unique<orv::mcp::MCPQueries>(*m_store, hooks);
        }
        return QJsonObject::fromVariantMap(m_queries->dispatchTool(tool, arguments));
    }

private:
    std::unique_ptr<orv::DataStore> m_store;
    std::unique_ptr<orv::mcp::MCPQueries> m_queries;
};

TEST_F(MCPFixtureFolderTest, EveryMetricToolFindsTheWrittenData) {
    QString error;
    const auto options = FixtureWriter::Options::parse(
        {"--apps", "2", "--accounts", "2", "--days", "40", "--breakdowns", "--territories", "30", "--sales",
         "--sales-days", "20", "--reviews", "3", "--listings", "--sync-states", "--reports"},
        error);
    ASSERT_TRUE(options) << error.toStdString();
    const FixtureWriter::Written written = FixtureWriter::write(root.path(), *options);
    ASSERT_EQ(written.apps.size(), 2);
    EXPECT_NE(written.apps[0].accountID, written.apps[1].accountID);
    EXPECT_EQ(written.firstMetricsDay, "2025-01-21");
    EXPECT_EQ(written.lastMetricsDay, "2025-02-27");

    const QJsonArray apps = call("list_apps", {})["apps"].toArray();
    ASSERT_EQ(apps.size(), 2);
    EXPECT_TRUE(apps[1].toObject()["hasBreakdowns"].toBool());
    EXPECT_EQ(apps[1].toObject()["dataStart"].toString(), written.firstMetricsDay);
    EXPECT_EQ(apps[1].toObject()["dataEnd"].toString(), "2025-03-01")
        << "the sales file reaches the last day";

    // The analytics days: the territory split adds up to the days' totals in the metrics file.
    double downloads = 0;
    const qint64 first = orv::DayMath::dayNumber(written.firstMetricsDay);
    const qint64 last = orv::DayMath::dayNumber(written.lastMetricsDay);
    for (qint64 d = first; d <= last; ++d) {
        const auto figures = FixtureFigures::day(1, d);
        downloads += figures.at("firstTimeDownloads") + figures.at("redownloads");
    }
    const QJsonObject range{
        {"appId", "1000002"}, {"start", written.firstMetricsDay}, {"end", written.lastMetricsDay}};
    QJsonObject asked = range;
    asked["dimension"] = "territory";
    asked["metric"] = "totalDownloads";
    const QJsonObject breakdown = call("breakdown", asked);
    ASSERT_TRUE(breakdown["available"].toBool()) << QJsonDocument(breakdown).toJson().toStdString();
    EXPECT_EQ(breakdown["total"].toDouble(), downloads);
    EXPECT_EQ(breakdown["datesCoveredInRange"].toInt(), last - first + 1);
    EXPECT_EQ(breakdown["categories"].toArray()[0].toObject()["category"].toString(), "US");
    EXPECT_EQ(call("aggregate", range)["totals"].toObject()["totalDownloads"].toDouble(), downloads);

    const QJsonObject events =
        call("subscription_events",
             {{"appId", "1000001"}, {"start", "2025-02-10"}, {"end", "2025-03-01"}, {"split", "territory"}});
    ASSERT_TRUE(events["available"].toBool()) << QJsonDocument(events).toJson().toStdString();
    EXPECT_EQ(events["daysCovered"].toInt(), 20);
    EXPECT_FALSE(events["rows"].toArray().isEmpty());
    EXPECT_NE(events["rates"].toObject()["retentionRate"].toDouble(), 0);

    EXPECT_EQ(call("reviews", {{"appId", "1000001"}})["reviews"].toArray().size(), 3);
    EXPECT_FALSE(call("sync_status", {{"appId", "1000001"}})["lastSyncSucceededAt"].isNull());
}

TEST_F(MCPFixtureFolderTest, ListAppsGivesTheFirstAndLastDaysOfEachAppsDayMap) {
    // 60 days of metrics whose newest 4 only the sales files reach; 30 days of sales.
    QString error;
    const auto options = FixtureWriter::Options::parse(
        {"--apps", "4", "--days", "60", "--analytics-lag", "4", "--sales", "--sales-days", "30"}, error);
    ASSERT_TRUE(options) << error.toStdString();
    FixtureWriter::write(root.path(), *options);
    const orv::DataPaths paths(root.path());
    auto agent = makeStore(orv::DataStore::Program::agent);
    // Rating counts from before the metrics to after the sales.
    write("ratings/1000001.json", R"({"2024-12-20": 4, "2025-02-01": 5, "2025-03-04": 6})");
    // Metrics from mid-February on, sales from the end of January on whose first 5 days sold nothing.
    orv::AppMetricsFile metrics = *agent->metricsFile("1000002");
    std::erase_if(metrics.daily, [](const auto& day) { return day.first < "2025-02-20"; });
    agent->setMetrics(metrics, "1000002");
    orv::SalesMetricsFile sales = *agent->salesFile("1000002");
    ASSERT_EQ(sales.days.begin()->first, "2025-01-31");
    for (auto day = sales.days.begin(); day != std::next(sales.days.begin(), 5); ++day)
        for (auto& [metric, value] : day->second.metrics) value = 0;
    ASSERT_TRUE(orv::SalesMetricsStore(paths).write(sales, "1000002"));
    // Sales alone.
    ASSERT_TRUE(QFile::remove(path("metrics/1000003.json")));
    // No compact copies: the files are decoded.
    ASSERT_TRUE(QFile::remove(orv::AppFileCopies::metricsCopy(paths, "1000004").path()));
    ASSERT_TRUE(QFile::remove(orv::AppFileCopies::salesCopy(paths, "1000004").path()));

    const QJsonArray apps = call("list_apps", {})["apps"].toArray();
    ASSERT_EQ(apps.size(), 4);
    auto fromTheMaps = makeStore(orv::DataStore::Program::mcpServer);
    QStringList answered;
    for (const QJsonValue& entry : apps) {
        const QString appID = entry["appId"].toString();
        const orv::DayExtent extent = orv::DayExtent::of(fromTheMaps->dailyMetrics(appID, true));
        EXPECT_EQ(entry["dataStart"].toString(), extent.first.value_or("none")) << appID.toStdString();
        EXPECT_EQ(entry["dataEnd"].toString(), extent.last.value_or("none")) << appID.toStdString();
        answered << entry["dataStart"].toString() + ".." + entry["dataEnd"].toString();
    }
    EXPECT_EQ(answered, (QStringList{"2024-12-20..2025-03-04", "2025-02-05..2025-03-01",
                                     "2025-01-31..2025-03-01", "2025-01-01..2025-03-01"}));
}

TEST_F(MCPFixtureFolderTest, AShortBreakdownAnswersAsTheWholeDayMapDoes) {
    // Five years of analytics whose newest 4 days only the sales file reaches, and sales from before
    // the analytics' first day: days taken from the sales on both sides of the store's extent.
    QString error;
    const auto options = FixtureWriter::Options::parse(
        {"--apps", "1", "--days", "1826", "--analytics-lag", "4", "--breakdowns", "--territories", "6",
         "--sales", "--sales-days", "1850"},
        error);
    ASSERT_TRUE(options) << error.toStdString();
    FixtureWriter::write(root.path(), *options);
    // The copies stand for their files on the files' identity alone once the files have settled.
    ASSERT_TRUE(orvtest::waitUntil([&] {
        for (const char* file : {"metrics/1000001.json", "sales-metrics/1000001.json"}) {
            const auto identity = orv::CompactCopy::Identity::ofFile(path(file));
            if (!identity || !identity->settled()) return false;
        }
        return true;
    }));
    struct Case {
        const char* metric;
        const char* dimension;
        qint64 endBack;  // days before the last
        qint64 days;
        bool daily;
    } cases[] = {
        {"totalDownloads", "territory", 0, 30, false},    // reaches the days only the sales have
        {"totalDownloads", "territory", 400, 30, false},  // inside the store's extent
        {"totalDownloads", "territory", 400, 30, true},
        {"totalDownloads", "device", 1830, 20, false},  // before the analytics' first day
        {"sales", "territory", 10, 60, false},
        {"totalDownloads", "territory", 700, 1, false},
    };
    const auto queries = [](orv::DataStore& store) {
        orv::mcp::MCPQueries::Hooks hooks;
        hooks.now = [] { return QDateTime(QDate(2025, 3, 2), QTime(9, 0), Qt::UTC); };
        return std::make_unique<orv::mcp::MCPQueries>(store, hooks);
    };
    const qint64 last = orv::DayMath::dayNumber("2025-03-01");
    for (const Case& c : cases) {
        const QJsonObject asked{{"appId", "1000001"},
                                {"metric", c.metric},
                                {"dimension", c.dimension},
                                {"start", orv::DayMath::dayString(last - c.endBack - c.days + 1)},
                                {"end", orv::DayMath::dayString(last - c.endBack)},
                                {"includeDaily", c.daily}};
        const std::string label = QJsonDocument(asked).toJson(QJsonDocument::Compact).toStdString();
        // A new server's first call, and one whose store holds the decoded files (the whole map).
        auto fresh = makeStore(orv::DataStore::Program::mcpServer);
        const QVariantMap first = queries(*fresh)->dispatchTool("breakdown", asked);
        const qint64 keptByFirst = fresh->cacheBudget().used();
        auto warm = makeStore(orv::DataStore::Program::mcpServer);
        auto warmQueries = queries(*warm);
        warmQueries->dispatchTool("daily_metrics", {{"appId", "1000001"},
                                                    {"start", "2025-02-01"},
                                                    {"end", "2025-03-01"},
                                                    {"columns", QJsonArray{"sales"}}});
        const QVariantMap whole = warmQueries->dispatchTool("breakdown", asked);
        EXPECT_TRUE(first.value("available").toBool()) << label;
        EXPECT_EQ(QJsonObject::fromVariantMap(first), QJsonObject::fromVariantMap(whole)) << label;
        // The first call decoded the days it needed, not the files whole.
        EXPECT_LT(keptByFirst * 4, warm->cacheBudget().used()) << label;
    }
}

TEST(FixtureWriterOptions, ReadsTheCommandLine) {
    QString error;
    const auto shell =
        FixtureWriter::Options::parse({"--apps", "5", "--accounts", "2", "--years", "2"}, error);
    ASSERT_TRUE(shell) << error.toStdString();
    EXPECT_EQ(shell->apps, 5);
    EXPECT_EQ(shell->accounts, 2);
    EXPECT_EQ(shell->days, 731);
    EXPECT_FALSE(shell->analytics);

    const auto real = FixtureWriter::Options::parse({"--real-user", "5", "--reviews", "7"}, error);
    ASSERT_TRUE(real);
    EXPECT_TRUE(real->breakdowns && real->analytics && real->sales && real->syncStates);
    EXPECT_EQ(real->days, 1826);
    EXPECT_EQ(real->reviews, 7);

    for (const QStringList& bad :
         {QStringList{"--apps", "0"}, QStringList{"--apps", "2", "--accounts", "3"}, QStringList{"--days"},
          QStringList{"--colour", "red"}, QStringList{"--last-day", "2025-02-30"}}) {
        EXPECT_FALSE(FixtureWriter::Options::parse(bad, error)) << bad.join(' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

}  // namespace
