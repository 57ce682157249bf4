// The readers the programs use: breakdowns with availability bookkeeping, breakdown totals and
// report history depth, over a real analytics.sqlite in a temporary data folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QObject>

#include "Catalog/ReportSpec.h"
#include "Services/Analytics/BreakdownSource.h"
#include "Services/Analytics/BreakdownTotals.h"
#include "Services/Analytics/ReportHistoryDepthReader.h"
#include "Services/Insights/ReviewBreakdowns.h"
#include "Services/Storage/DataPaths.h"
#include "Services/Storage/NotificationCenter.h"
#include "Services/Storage/NotificationName.h"
#include "Shared/Services/Analytics/DownloadsByTerritory.h"
#include "support/DataFileSupport.h"
#include "support/TestSupport.h"
#include "utils/WorkerPool.h"

namespace orv {
namespace {

using Availability = BreakdownSource::Availability;
const QString kCrashes = QStringLiteral("App Crashes");

// The base class supplies cacheDir and url. No database exists there until a test writes one, so
// each test chooses between a missing, a good and a broken store.
class BreakdownReadTest : public ::testing::Test, protected orvtest::AnalyticsFolder {
protected:
    QObject context;
    NotificationCenter center;
    int posts = 0;

    // The failure log is shared by the whole process, so it is pointed at this fixture's own
    // center. From then on posts counts the availability changes of this test alone.
    void SetUp() override {
        BreakdownSource::FailureLog::shared().setNotificationCenter(&center);
        center.addObserver(NotificationName::analyticsStoreAvailabilityDidChange, &context,
                           [this](const auto&) { ++posts; });
    }
    // The center dies with the fixture while the shared log lives on, so the log must let go of
    // its pointer here.
    void TearDown() override { BreakdownSource::FailureLog::shared().setNotificationCenter(nullptr); }

    // Crashes by device on two days; a snapshot scope on a third day.
    void writeStore() {
        AnalyticsStore store(orvtest::dataFile(url), false);
        const AnalyticsStore::Scope ongoing{"A", "ONGOING", "r1", kCrashes};
        const AnalyticsStore::Scope snapshot{"S", "ONE_TIME_SNAPSHOT", "r2", kCrashes};
        AnalyticsSelection s;
        s.dimensions = {BreakdownDimension::device};
        for (const char* day : {"2024-01-01", "2024-01-31"}) {
            s.metrics[day] = {{"crashes", 3}};
            s.breakdown[day]["crashes"]["device"] = {{"iPhone", 2}, {"iPad", 1}};
            s.owner[day] = "2024-02-01";
        }
        AnalyticsStore::InstanceFacts facts;
        // Only the first day gets a vocabulary. 2024-01-31 has cells but no stated schema, so the
        // tests read both kinds of day.
        facts.vocabularies["2024-01-01"] = BreakdownSchema{{"crashes"}, {"device"}};
        store.apply(s, ongoing, facts);
        // The snapshot scope holds a metric without any device split. Its day still counts for the
        // extent and the history depth.
        AnalyticsSelection old;
        old.metrics["2023-12-01"] = {{"crashes", 1}};
        store.apply(old, snapshot, {});
        // The baseline day lies before both scopes. It shows up in the history depth, but the
        // extent still starts at 2023-12-01.
        AnalyticsStore::Baseline baseline;
        baseline.metrics["2023-11-01"] = {{"crashes", 5}};
        store.storeBaseline(baseline, kCrashes);
    }
};

// A database that does not exist yet is a normal state and not a failure: the reads give nothing,
// the availability is noStoreYet and no change is posted. The depth reader answers with an empty
// list here, where an unsupported version makes it answer with no value.
TEST_F(BreakdownReadTest, MissingDatabaseIsAbsentAndNoStoreYet) {
    EXPECT_FALSE(BreakdownSource::reportBreakdown(cacheDir, kCrashes));
    EXPECT_FALSE(BreakdownSource::hasData(cacheDir, kCrashes));
    EXPECT_EQ(BreakdownSource::availability(cacheDir), Availability::noStoreYet);
    EXPECT_EQ(ReportHistoryDepthReader::load(cacheDir), QList<ReportHistoryDepth>{});
    qsw::WorkerPool helpers;
    EXPECT_FALSE(ReviewBreakdowns::read(
        cacheDir,
        {BreakdownNeed(kCrashes, BreakdownDimension::device, {"crashes"}),
         BreakdownNeed(orvtest::downloadsReport(), BreakdownDimension::device, {"redownloads"})},
        &helpers));
    EXPECT_EQ(BreakdownSource::availability(cacheDir), Availability::noStoreYet);
    EXPECT_EQ(posts, 0);
}

// Walks the log through four changes, each posted once: unsupported version (1), ready (2),
// corrupt (3), and the file gone again (4). The order matters, because the counts are running
// totals.
TEST_F(BreakdownReadTest, FailuresAreRecordedPostedOnChangeAndClearedByASuccess) {
    {
        // The inner block closes this connection before the readers open the file, which now
        // carries a version one above the supported one.
        AnalyticsStore store(orvtest::dataFile(url), false);
        store.database().setUserVersion(AnalyticsStore::currentVersion + 1);
    }
    EXPECT_FALSE(BreakdownSource::hasData(cacheDir, kCrashes));
    // The second read fails in the same way as the first, so the count stays at 1: a post marks a
    // change and not a failure.
    EXPECT_FALSE(BreakdownSource::hasData(cacheDir, kCrashes));
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(BreakdownSource::availability(cacheDir), Availability::unsupportedVersion);
    EXPECT_FALSE(ReportHistoryDepthReader::load(cacheDir));

    AnalyticsStore::removeStoreFiles(url);
    writeStore();
    // A report the database does not know is a successful read: absent, and the failure is cleared.
    EXPECT_FALSE(BreakdownSource::reportBreakdown(cacheDir, QStringLiteral("App Opt In")));
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(BreakdownSource::availability(cacheDir), Availability::ready);

    QFile garbage(url);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
    garbage.write(QByteArray(4096, 'x'));
    // Closing flushes the buffered bytes, so the next read meets the whole garbage file.
    garbage.close();
    // A leftover write-ahead log could still supply good pages to SQLite, so the side files go too
    // and only the garbage is left to read.
    for (const QString& side : AnalyticsStore::sidecarFiles(url)) QFile::remove(side);
    EXPECT_FALSE(BreakdownSource::extent(cacheDir, kCrashes));
    EXPECT_EQ(BreakdownSource::availability(cacheDir), Availability::corrupt);
    QFile::remove(url);
    EXPECT_FALSE(BreakdownSource::extent(cacheDir, kCrashes));
    EXPECT_EQ(posts, 4);
}

TEST_F(BreakdownReadTest, BreakdownFileCarriesRowsDimensionsAndSchemas) {
    writeStore();
    const auto file =
        BreakdownSource::breakdown(cacheDir, kCrashes, QStringLiteral("2024-01-01"),
                                   QStringLiteral("2024-01-01"), {"crashes"}, BreakdownDimension::device);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->dimensions, QStringList({"device"}));
    // The range is a single day, so the crashes of 2024-01-31 stay out.
    EXPECT_EQ(file->rows.size(), 1u);
    EXPECT_EQ(file->rows.at("2024-01-01").at("crashes").at("device").at("iPhone"), 2);
    EXPECT_EQ(file->schema("2024-01-01"), (BreakdownSchema{{"crashes"}, {"device"}}));
    // With no bounds and no metrics asked for, the day is still listed, only with nothing under
    // it. A caller can therefore tell a stored day without cells from a day that is not stored.
    const auto none = BreakdownSource::breakdown(cacheDir, kCrashes, {}, {}, {}, BreakdownDimension::device);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->rows.at("2024-01-01").empty());
    EXPECT_EQ(BreakdownSource::extent(cacheDir, kCrashes),
              (AnalyticsStore::Extent{"2023-12-01", "2024-01-31"}));
    EXPECT_EQ(BreakdownSource::hasData(cacheDir, kCrashes), true);
}

// summedBreakdown adds the metrics up while reading, where breakdown keeps them apart. Totals,
// uncovered dates, latest covered date and schemas must agree either way, for one metric and for
// two, over a range and over part of it.
TEST_F(BreakdownReadTest, SummedCellsReadAsThePerMetricCellsDo) {
    const QString report = orvtest::downloadsReport();
    orvtest::writeDownloadsByTerritory(url);
    const BreakdownDimension territory = BreakdownDimension::territory;
    for (const QStringList& metrics :
         {QStringList{"redownloads", "firstTimeDownloads"}, QStringList{"firstTimeDownloads"}}) {
        for (const auto& [from, through] : {std::pair<QString, QString>{"2023-12-01", "2024-01-31"},
                                            std::pair<QString, QString>{"2024-01-02", "2024-01-03"}}) {
            const auto perMetric =
                BreakdownSource::breakdown(cacheDir, report, from, through, metrics, territory);
            const auto summed =
                BreakdownSource::summedBreakdown(cacheDir, report, from, through, metrics, territory);
            ASSERT_TRUE(perMetric && summed);
            const std::string what = (metrics.join(",") + " " + from).toStdString();
            EXPECT_EQ(summed->dailyTotals(territory, metrics), perMetric->dailyTotals(territory, metrics))
                << what;
            EXPECT_EQ(summed->uncoveredDates(territory, metrics, from, through),
                      perMetric->uncoveredDates(territory, metrics, from, through))
                << what;
            EXPECT_EQ(summed->latestCoveredDate(territory, metrics, from, through),
                      perMetric->latestCoveredDate(territory, metrics, from, through))
                << what;
            EXPECT_EQ(summed->dimensions, perMetric->dimensions) << what;
            EXPECT_EQ(summed->dateSchema, perMetric->dateSchema) << what;
        }
    }
    const auto whole = BreakdownSource::summedBreakdown(cacheDir, report, {}, {},
                                                        {"redownloads", "firstTimeDownloads"}, territory);
    ASSERT_TRUE(whole);
    // The sum of both metrics is filed under the single key firstTimeDownloads, although
    // redownloads was asked for first. Code that reads the rows directly must not look for a key
    // per metric.
    EXPECT_EQ(whole->rows.at("2024-01-01"),
              (std::map<QString, std::map<QString, BreakdownFile::Categories>>{
                  {"firstTimeDownloads", {{"territory", {{"", 1}, {"DE", 5}, {"FR", 4}}}}}}));
    EXPECT_EQ(whole->rows.at("2023-12-31").at("firstTimeDownloads").at("territory"),
              (BreakdownFile::Categories{{"DE", 8}, {"JP", 2}}));
    EXPECT_TRUE(whole->rows.at("2024-01-03").empty());
}

// The review's tables come from the cells' ids, read metric and dimension at a time: each is the table
// of the file read for its metrics and dimension, stamped, unstamped and baseline days alike.
TEST_F(BreakdownReadTest, TablesReadAsTheirCellsDo) {
    const QString report = orvtest::downloadsReport();
    // A fractional figure shows that values are not cut to whole numbers on the way: DE comes out
    // as 5.5 below, against 5 with the default figure.
    orvtest::writeDownloadsByTerritory(url, 2.5);
    const QList<BreakdownNeed> needs = {
        BreakdownNeed(report, BreakdownDimension::territory, {"firstTimeDownloads"}),
        BreakdownNeed(report, BreakdownDimension::territory, {"redownloads", "firstTimeDownloads"}),
        BreakdownNeed(report, BreakdownDimension::territory, {"redownloads"}),
        BreakdownNeed(report, BreakdownDimension::device, {"redownloads"}),
        BreakdownNeed(report, BreakdownDimension::source, {"redownloads"}),
        BreakdownNeed(kCrashes, BreakdownDimension::device, {"crashes"}),
    };
    const auto tables = ReviewBreakdowns::read(cacheDir, needs);
    ASSERT_TRUE(tables);
    for (const BreakdownNeed& need : needs) {
        const std::string what = (need.dimension.rawValue() + " " + need.metrics.join(",")).toStdString();
        const auto file =
            BreakdownSource::breakdown(cacheDir, need.report, {}, {}, need.metrics, need.dimension);
        const auto table = tables->find(need);
        // A need has a table exactly when the single read finds a file. Needs without one are
        // skipped next, before the iterator is dereferenced.
        ASSERT_EQ(table != tables->end(), file.has_value()) << what;
        if (!file) continue;
        EXPECT_EQ(*table->second, DailySplits::of(*file, need.dimension, need.metrics)) << what;
    }
    EXPECT_EQ(tables->at(needs[1])->entriesOn(tables->at(needs[1])->dayIndex("2024-01-01")),
              (BreakdownFile::Categories{{"", 1}, {"DE", 5.5}, {"FR", 4}}));
    EXPECT_EQ(tables->at(needs[0])->days,
              (QStringList{"2023-12-31", "2024-01-01", "2024-01-02", "2024-01-03", "2024-01-04"}));

    // With a helper connection taking some of the reports, the same tables.
    qsw::WorkerPool helpers;
    const auto helped = ReviewBreakdowns::read(cacheDir, needs, &helpers);
    ASSERT_TRUE(helped);
    // Equal sizes, together with the lookup of each need below, prove that both maps hold the same
    // needs. The tables are held by pointer, so their contents are compared and not their
    // addresses.
    ASSERT_EQ(helped->size(), tables->size());
    for (const auto& [need, table] : *tables) {
        ASSERT_TRUE(helped->count(need)) << need.dimension.rawValue().toStdString();
        EXPECT_EQ(*helped->at(need), *table) << need.dimension.rawValue().toStdString();
    }
}

TEST_F(BreakdownReadTest, TotalsAnswerOrSayWhyNot) {
    // Both maps of sales-sourced days are empty, so the answers below come from the store alone.
    BreakdownTotals::Inputs inputs{cacheDir, {}, {}};
    const BreakdownTotals::Metric crashes{{"crashes"}, kCrashes, false};
    auto answer =
        BreakdownTotals::totals(inputs, crashes, BreakdownDimension::device, "2024-01-01", "2024-01-31");
    ASSERT_TRUE(std::holds_alternative<BreakdownTotals::Unavailable>(answer));
    EXPECT_EQ(std::get<BreakdownTotals::Unavailable>(answer).availability, Availability::noStoreYet);

    writeStore();
    // The store has crashes by device only. The refusal names the dimensions that do exist and the
    // stored extent, so a caller can say what to ask for instead.
    answer =
        BreakdownTotals::totals(inputs, crashes, BreakdownDimension::territory, "2024-01-01", "2024-01-31");
    const auto noDimension = std::get<BreakdownTotals::Unavailable>(answer);
    EXPECT_EQ(noDimension.kind, BreakdownTotals::Unavailable::Kind::noDimension);
    EXPECT_EQ(noDimension.available, QStringList({"device"}));
    EXPECT_EQ(noDimension.extent, (AnalyticsStore::Extent{"2023-12-01", "2024-01-31"}));

    // Both bounds count.
    answer = BreakdownTotals::totals(inputs, crashes, BreakdownDimension::device, "2024-01-01", "2024-01-31");
    const auto summed = std::get<BreakdownTotals::Result>(answer);
    // Two stored days of iPad 1 and iPhone 2 add up to 2 and 4. The other days of January have no
    // data and add nothing.
    EXPECT_EQ(summed.totals, (BreakdownTotals::Categories{{"iPad", 2}, {"iPhone", 4}}));
    EXPECT_EQ(summed.inRange.size(), 2u);
    EXPECT_FALSE(summed.asOf);

    // The last field makes this a point-in-time metric: the latest covered day in the range is
    // taken as it stands, without summing, and asOf names it.
    const BreakdownTotals::Metric reading{{"crashes"}, kCrashes, true};
    answer = BreakdownTotals::totals(inputs, reading, BreakdownDimension::device, "2024-01-01", "2024-01-31");
    const auto point = std::get<BreakdownTotals::Result>(answer);
    EXPECT_EQ(point.asOf, QStringLiteral("2024-01-31"));
    EXPECT_EQ(point.totals, (BreakdownTotals::Categories{{"iPad", 1}, {"iPhone", 2}}));
    // This range falls between the two stored days, 2024-01-01 and 2024-01-31, so there is no day
    // to take a reading from.
    answer = BreakdownTotals::totals(inputs, reading, BreakdownDimension::device, "2024-01-02", "2024-01-30");
    EXPECT_EQ(std::get<BreakdownTotals::Unavailable>(answer).kind,
              BreakdownTotals::Unavailable::Kind::noSnapshotReading);
}

TEST_F(BreakdownReadTest, HistoryDepthPerSourceAndItsSummary) {
    writeStore();
    const auto depths = ReportHistoryDepthReader::load(cacheDir);
    ASSERT_TRUE(depths);
    ASSERT_EQ(depths->size(), 1);
    const ReportHistoryDepth& crashes = depths->first();
    // Distinct covered days, not the distance between the ends.
    EXPECT_EQ(crashes.ongoing, (ReportHistoryDepth::Span{"2024-01-01", "2024-01-31", 2}));
    EXPECT_EQ(crashes.snapshot, (ReportHistoryDepth::Span{"2023-12-01", "2023-12-01", 1}));
    EXPECT_EQ(crashes.baseline, (ReportHistoryDepth::Span{"2023-11-01", "2023-11-01", 1}));

    const QStringList entries = ReportHistoryDepthReader::summary(*depths).split(QStringLiteral("; "));
    // The summary has an entry for each catalogue report, although only one report has a stored
    // depth. Those without any are written as "none".
    EXPECT_EQ(entries.size(), ReportSpec::all().size());
    EXPECT_TRUE(entries.contains(
        QStringLiteral("Crashes snap 2023-12-01\u20262023-12-01 (1d) "
                       "ongo 2024-01-01\u20262024-01-31 (2d) base 2023-11-01\u20262023-11-01 (1d)")));
    EXPECT_EQ(entries.first(), QStringLiteral("Discovery & Engagement none"));
}

}  // namespace
}  // namespace orv
