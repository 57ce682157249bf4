/*
 * Checks how a DataStore reads, merges, caches and writes the metric, rating, sales and
 * integration files of an app. Tests plant JSON straight in a data folder, as another process
 * would, then ask a store built as the application, the agent or the MCP server what it sees. What
 * a store has read stays in force until an invalidate call, so the order of write, read,
 * invalidate and read again carries the meaning of most caching tests. Posted notifications gather
 * in a shared record that takePosted() returns and empties, which is why some tests call it just
 * to discard earlier posts.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>

#include "Catalog/IntegrationProviderDescriptor.h"
#include "platform/JsonCoding.h"
#include "support/DataStoreTestSupport.h"

using namespace orv;
using orvtest::DataStoreFixture;

namespace {

// The days of a day map, in order.
QStringList dayKeys(const DailyMetricsByDay& daily) {
    QStringList days;
    for (const auto& entry : daily) days.append(entry.first);
    return days;
}

// The time is fixed and falls on a whole second, so files built from the same days compare equal,
// also after a round trip through JSON.
AppMetricsFile metricsFile(DailyMetricsByDay daily) {
    AppMetricsFile file;
    file.daily = std::move(daily);
    file.generatedAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    return file;
}

// Without a second argument the day holds no rating count at all, which is different from a count
// of zero.
DailyMetrics downloads(double count, std::optional<double> ratingCount = std::nullopt) {
    DailyMetrics m;
    m.firstTimeDownloads = count;
    m.ratingCount = ratingCount;
    return m;
}

// The day fills %1 and the count %2. Counts of one digit give files of equal length, which the
// in-place rewrites further down rely on: 3 and 4 each take one byte.
QByteArray salesFile(const char* day, double downloads) {
    return QStringLiteral(R"({"generatedAt":"2026-01-31T08:00:00Z","days":{"%1":{"metrics":
        {"firstTimeDownloads":%2},"breakdowns":{}}}})")
        .arg(QLatin1String(day))
        .arg(downloads)
        .toUtf8();
}

class DataStoreMetrics : public DataStoreFixture {
protected:
    // Goes to disk past every store, so nothing is posted and no store learns of the change until
    // it reads the file again.
    void writeMetrics(const AppMetricsFile& file) {
        write("metrics/123.json", json::writeDocument(file.toJson(), false));
    }
};

// A day known only from the ratings file must equal what countOnlyDay() builds and must not count
// as report data. Sales are asked for here too, but with no sales file they add no day. An empty
// map has no report data either.
TEST_F(DataStoreMetrics, RatingCountsAloneGiveDaysWithoutReportData) {
    write("ratings/123.json", R"({"2024-05-01": 7, "2024-05-02": 8})");
    const auto daily = app().dailyMetrics("123", true);
    ASSERT_EQ(dayKeys(daily), (QStringList{"2024-05-01", "2024-05-02"}));
    EXPECT_EQ(daily.at("2024-05-02"), RatingsStore::countOnlyDay(8));
    EXPECT_FALSE(DataStore::hasAnyReportData(daily));
    EXPECT_FALSE(DataStore::hasAnyReportData({}));
}

TEST_F(DataStoreMetrics, CombinesTheMetricFileRatingsAndSales) {
    // The metric file says 10 ratings for this day and the ratings file says 12, so the merged day
    // tells which source wins. The sales file covers another day, so its effect shows as an extra
    // key.
    writeMetrics(metricsFile({{"2024-05-03", downloads(5, 10)}}));
    write("ratings/123.json", R"({"2024-05-03": 12})");
    write("sales-metrics/123.json", salesFile("2024-05-04", 3));

    // With false the sales file is left out, so 2024-05-04 does not appear although its file is on
    // disk.
    const auto withoutSales = app().dailyMetrics("123", false);
    EXPECT_EQ(dayKeys(withoutSales), QStringList{"2024-05-03"});
    EXPECT_EQ(withoutSales.at("2024-05-03").ratingCount, 12) << "the ratings sweep has the last word";
    EXPECT_TRUE(DataStore::hasAnyReportData(withoutSales));

    const auto daily = app().dailyMetrics("123", true);
    ASSERT_EQ(dayKeys(daily), (QStringList{"2024-05-03", "2024-05-04"}));
    EXPECT_EQ(daily.at("2024-05-03").firstTimeDownloads, 5);
    EXPECT_EQ(daily.at("2024-05-04").firstTimeDownloads, 3);
    // The merged day records which of its figures came from the sales report, so callers can tell
    // them from those of the metric file.
    EXPECT_EQ(daily.at("2024-05-04").salesReportMetrics, QSet<QString>{"firstTimeDownloads"});
}

// A window's daily map folds in the sales figures alone: the territory and device splits, most of
// a sales file of years, are never held by the application's store (the views that need them read
// them on their workers).
TEST_F(DataStoreMetrics, TheApplicationsDailyMapHoldsTheSalesFiguresAlone) {
    // Sixty days with forty territories each make a file in which the splits far outweigh the
    // daily totals. Only then does the size check at the end tell a store that holds the totals
    // from one that holds everything.
    SalesMetricsFile sales;
    sales.generatedAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    for (int i = 0; i < 60; ++i) {
        SalesReportDay day;
        for (int t = 0; t < 40; ++t)
            day.add(DailyMetric::units, 1 + t, QStringLiteral("T%1").arg(t), QStringLiteral("iPhone"));
        sales.days.emplace(QDate(2025, 1, 1).addDays(i).toString(Qt::ISODate), day);
    }
    // Written through a separate store object, so the application's store has to find the file on
    // disk and starts with nothing held in memory.
    ASSERT_TRUE(SalesMetricsStore(DataPaths(root.path())).write(sales, "123"));
    const DailyMetricsByDay daily = app().dailyMetrics("123", true);
    EXPECT_EQ(daily.size(), 60u);
    EXPECT_EQ(daily.at("2025-01-01").salesReportMetrics, QSet<QString>{"units"});
    // Something must be kept, or the upper bound below would pass for a store that caches nothing.
    EXPECT_GT(app().cacheBudget().used(), 0);
    // The yardstick is the cost of the whole decoded file, splits included. Staying under a
    // quarter of it shows that the splits were not kept along with the totals.
    EXPECT_LT(app().cacheBudget().used(), DataStore::keptBytes(sales) / 4);
}

TEST_F(DataStoreMetrics, CachedFilesHoldUntilInvalidated) {
    writeMetrics(metricsFile({{"2024-05-03", downloads(5)}}));
    DataStore& store = app();
    // Asked before any sales file exists, so that the store remembers the absence. The file
    // written below must then stay unseen.
    EXPECT_TRUE(store.salesDays("123").empty());
    EXPECT_EQ(store.dailyMetrics("123", true)["2024-05-03"].firstTimeDownloads, 5);

    // Another process rewrites everything; this store keeps what it read, absences included.
    writeMetrics(metricsFile({{"2024-05-03", downloads(6)}}));
    write("sales-metrics/123.json", salesFile("2024-05-04", 3));
    write("ratings/123.json", R"({"2024-05-03": 1})");
    // Neither the new sales day nor the new rating shows, since both files were missing at the
    // first read and that answer is still held.
    EXPECT_EQ(dayKeys(store.dailyMetrics("123", true)), QStringList{"2024-05-03"});
    EXPECT_EQ(store.metricsFile("123")->daily.at("2024-05-03").firstTimeDownloads, 5);
    // Empties the record, so the next check sees only what the invalidation posts.
    takePosted();

    // One call for the app drops its metric file, ratings and sales together, the remembered
    // absences included, and posts a single notification that carries the app's identifier.
    store.invalidateMetrics("123");
    EXPECT_EQ(takePosted(), QStringList{"dataStoreMetricsDidChange:123"});
    const auto daily = store.dailyMetrics("123", true);
    EXPECT_EQ(daily.at("2024-05-03").firstTimeDownloads, 6);
    EXPECT_EQ(daily.at("2024-05-03").ratingCount, 1);
    EXPECT_EQ(daily.at("2024-05-04").firstTimeDownloads, 3);

    // A deleted sales file is still seen until every cache is dropped.
    QFile::remove(path("sales-metrics/123.json"));
    // The figures read after the invalidation are still held, so the one day remains although its
    // file is gone.
    EXPECT_EQ(store.salesFigures("123")->days.size(), 1u);
    store.invalidateCaches();
    // Dropping everything posts one notification for each kind of data, in this order and without
    // an app identifier. The calls for one app further down add the identifier after a colon.
    EXPECT_EQ(takePosted(), (QStringList{"dataStoreMetricsDidChange", "dataStoreInsightsDidChange",
                                         "dataStoreEventsDidChange"}));
    EXPECT_TRUE(store.salesDays("123").empty());

    store.invalidateInsights("123");
    store.invalidateVersionEvents("123");
    EXPECT_EQ(takePosted(), (QStringList{"dataStoreInsightsDidChange:123", "dataStoreEventsDidChange:123"}));
}

TEST_F(DataStoreMetrics, EmptiedCachesDecodeAgainOnlyWhatChanged) {
    // The files are known by device, inode, size and modification and change times: bytes changed in
    // place with the size and modification time kept (as `cp -p` or `touch -r` leave them) change the
    // change time, and are decoded again. A file changed within the last second is compared by its
    // bytes.
    const auto setModified = [&](const QString& relative, qint64 seconds) {
        // The first entry is the access time and the second the modification time, both with zero
        // nanoseconds. The change time cannot be set this way: the system moves it on by itself,
        // and that is what gives the rewrite away.
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path(relative)).constData(), times, 0), 0);
    };
    // Opening for reading and writing does not truncate or replace the file, so its inode stays.
    // The size check makes sure that the new bytes have the old length, or the size alone would
    // reveal the change and the test would prove less.
    const auto rewriteInPlace = [&](const QString& relative, const QByteArray& bytes) {
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.readAll().size(), bytes.size());
        file.seek(0);
        file.write(bytes);
    };
    const auto metricsBytes = [](double count) {
        return json::writeDocument(metricsFile({{"2024-05-03", downloads(count)}}).toJson(), false);
    };
    write("metrics/123.json", metricsBytes(5));
    write("sales-metrics/123.json", salesFile("2024-05-04", 3));
    setModified("metrics/123.json", 1700000000);
    setModified("sales-metrics/123.json", 1700000000);
    DataStore& store = app();
    EXPECT_EQ(store.dailyMetrics("123", true).at("2024-05-04").firstTimeDownloads, 3);
    // Both decoded files are held across the later rewrites, to show that a new decode makes a new
    // object and does not alter the one a caller already has.
    const auto kept = store.sharedMetricsFile("123");
    const auto keptSales = store.salesFile("123");

    rewriteInPlace("metrics/123.json", metricsBytes(6));
    rewriteInPlace("sales-metrics/123.json", salesFile("2024-05-04", 4));
    // After this the device, inode, size and modification time are what they were at the first
    // read, and only the change time differs.
    setModified("metrics/123.json", 1700000000);
    setModified("sales-metrics/123.json", 1700000000);
    // Emptying the caches makes the store look at the files again. Without it the answers would
    // stay at 5 and 3 whatever the disk held.
    store.invalidateCaches();
    EXPECT_EQ(store.sharedMetricsFile("123")->daily.at("2024-05-03").firstTimeDownloads, 6);
    EXPECT_EQ(store.salesFile("123")->days.at("2024-05-04").metrics.at(DailyMetric::firstTimeDownloads), 4);
    // The caller's copy from before the rewrite still says 3, while the store now answers 4.
    EXPECT_EQ(keptSales->days.at("2024-05-04").metrics.at(DailyMetric::firstTimeDownloads), 3);

    // Fresh files: in place, same size, within one tick of the clock, and still seen.
    rewriteInPlace("sales-metrics/123.json", salesFile("2024-05-04", 5));
    store.invalidateCaches();
    EXPECT_EQ(store.dailyMetrics("123", true).at("2024-05-04").firstTimeDownloads, 5);
    // The modification time is not set back here. This second rewrite may fall in the same clock
    // tick as the one before, where times cannot tell 5 from 6, so the bytes must.
    rewriteInPlace("sales-metrics/123.json", salesFile("2024-05-04", 6));
    store.invalidateCaches();
    EXPECT_EQ(store.dailyMetrics("123", true).at("2024-05-04").firstTimeDownloads, 6);

    // The agent's writes replace the file: a new inode, decoded again.
    auto agent = makeStore(DataStore::Program::agent);
    agent->setMetrics(metricsFile({{"2024-05-03", downloads(7)}}), "123");
    store.invalidateCaches();
    EXPECT_EQ(store.dailyMetrics("123", true).at("2024-05-03").firstTimeDownloads, 7);
    EXPECT_EQ(kept->daily.at("2024-05-03").firstTimeDownloads, 5) << "a file held by a caller never changes";

    // A file gone is gone, even with its decode kept.
    QFile::remove(path("sales-metrics/123.json"));
    store.invalidateCaches();
    // A missing file gives a null pointer, so callers of salesFile() have to check before they use
    // it.
    EXPECT_EQ(store.salesFile("123"), nullptr);
}

TEST_F(DataStoreMetrics, ManyAppsAskedInTurnStayWithinTheBudget) {
    // Thirty apps of a year each, asked in turn twice as the MCP server asks them (its caches
    // emptied before every call) with room for three decoded files: every answer is the app's own
    // and what is kept never passes the bound.
    auto agent = makeStore(DataStore::Program::agent);
    // Each value names its app and day: the last day of app 3 is 3 * 1000 + 364 = 3364. With d
    // below 1000 no two apps share a value, so an answer taken from another app's file would show.
    const auto yearOf = [](int app) {
        DailyMetricsByDay daily;
        for (int d = 0; d < 365; ++d)
            daily.emplace(QDate(2024, 1, 1).addDays(d).toString(Qt::ISODate), downloads(app * 1000 + d));
        return metricsFile(std::move(daily));
    };
    for (int app = 1; app <= 30; ++app) agent->setMetrics(yearOf(app), QString::number(app));
    auto server = makeStore(DataStore::Program::mcpServer);
    // All the years have the same number of days and the same fields, so the size of one serves
    // for all. Thirty apps against room for three force files out throughout both rounds.
    server->cacheBudget().setLimit(3 * DataStore::keptBytes(yearOf(1)) + 1024);
    qint64 peak = 0;
    for (int round = 0; round < 2; ++round)
        for (int app = 1; app <= 30; ++app) {
            // Empties the caches but may leave decoded files within the budget, to be used again
            // if the file on disk is still the same one.
            server->invalidateCaches();
            const auto daily = server->dailyMetrics(QString::number(app), true);
            ASSERT_EQ(daily.size(), 365u) << app;
            // 2024 is a leap year, so day 364 counted from 1 January is 30 December, not the 31st.
            EXPECT_EQ(daily.at("2024-12-30").firstTimeDownloads, app * 1000 + 364) << app;
            peak = std::max(peak, server->cacheBudget().used());
            EXPECT_LE(server->cacheBudget().used(), server->cacheBudget().limit()) << app;
        }
    // Without this a store that kept nothing would meet the bound on every call and pass.
    EXPECT_GT(peak, 0) << "something is kept between calls";
}

TEST_F(DataStoreMetrics, AnUndecodableMetricFileIsLookedForAgain) {
    // Valid JSON, but it has no generatedAt and does not decode as a metric file. The store
    // answers with no value rather than an empty file.
    write("metrics/123.json", R"({"daily": {}})");
    DataStore& store = app();
    EXPECT_FALSE(store.metricsFile("123").has_value());
    writeMetrics(metricsFile({{"2024-05-03", downloads(5)}}));
    // No invalidation lies between the two reads: a failed read leaves nothing behind, so the
    // repaired file is found at once.
    EXPECT_TRUE(store.metricsFile("123").has_value()) << "a failed read is not cached";
    // The identifier becomes part of a file name, so one that holds a slash or climbs out of the
    // folder gets an empty answer instead of a path elsewhere.
    EXPECT_FALSE(store.metricsFile("12/3").has_value());
    EXPECT_TRUE(store.salesDays("../x").empty());
}

TEST_F(DataStoreMetrics, TheAgentWritesAndPostsAndHoldsNoFileUntilInvalidated) {
    auto agent = makeStore(DataStore::Program::agent);
    const AppMetricsFile file = metricsFile({{"2024-05-03", downloads(5)}});
    agent->setMetrics(file, "123");
    EXPECT_EQ(takePosted(), QStringList{"dataStoreMetricsDidChange:123"});
    // The bytes on disk must decode to an equal file, so the write loses none of its fields.
    EXPECT_EQ(json::decodeDocument<AppMetricsFile>(read("metrics/123.json")), file);
    EXPECT_EQ(agent->metricsFile("123"), file);
    // The agent reads its own files again each time (what it keeps is kept by the file's identity).
    QFile::remove(path("metrics/123.json"));
    // No invalidation is needed for the agent to notice the deletion, whereas the application's
    // store goes on answering from what it read.
    EXPECT_FALSE(agent->metricsFile("123").has_value());
}

// The agent idles for hours between refreshes of years of days, and the application's window stays
// open for days while the user looks through app after app: what each keeps of its files is bound.
TEST_F(DataStoreMetrics, TheAgentAndTheApplicationKeepTheirDecodedFilesWithinTheirBudgets) {
    auto agent = makeStore(DataStore::Program::agent);
    DailyMetricsByDay daily;
    for (int d = 0; d < 1500; ++d)
        daily.emplace(QDate(2021, 1, 1).addDays(d).toString(Qt::ISODate), downloads(d));
    const AppMetricsFile file = metricsFile(std::move(daily));
    // The cost of one decoded file as the budget counts it, from which the number of apps needed
    // to overfill each store is worked out.
    const qint64 each = DataStore::keptBytes(file);
    struct Case {
        const char* name;
        DataStore* store;
        qint64 bound;
    };
    for (const Case& c : {Case{"agent", agent.get(), DataStore::agentKeptBytes},
                          Case{"application", &app(), DataStore::applicationKeptBytes}}) {
        // At least one file must fit, or the expected number of kept entries would be zero and the
        // case would show nothing.
        ASSERT_LT(each, c.bound) << c.name;
        // Two more apps than fit: with a bound of 10 and files of 3, three fit and five are made,
        // so two have to be let go.
        const int apps = int(c.bound / each) + 2;
        for (int k = 0; k < apps; ++k) agent->setMetrics(file, QString::number(100 + k));
        // The files have just been written by the agent, so each store is made to start from the
        // disk before the apps are read in turn.
        c.store->invalidateCaches();
        for (int k = 0; k < apps; ++k)
            EXPECT_EQ(c.store->metricsFile(QString::number(100 + k)), file) << c.name;
        EXPECT_EQ(c.store->cacheBudget().limit(), c.bound) << c.name;
        EXPECT_LE(c.store->cacheBudget().used(), c.bound) << c.name;
        // Whole files only: the division rounds down, so the rest of the budget, too small for
        // another file, stays unused.
        EXPECT_EQ(c.store->cacheBudget().entries(), int(c.bound / each)) << c.name << ": the oldest went";
        // App 100 was read first and so let go first. Its answer has to come from the file again
        // and still be right.
        EXPECT_EQ(c.store->metricsFile("100"), file) << c.name << ": read again once let go";
    }
}

TEST_F(DataStoreMetrics, OnlyTheWriterOfAnAppsFilesWritesThem) {
    const Account account = orvtest::makeAccount("A");
    TrackedApp demo = orvtest::makeApp("7", account.id);
    // The demo mark is what lets the application write this app's files. The other app differs in
    // that mark and is refused.
    demo.isDemo = true;
    app().addAccount(account);
    app().addApp(orvtest::makeApp("123", account.id));
    app().addApp(demo);
    const AppMetricsFile file = metricsFile({{"2024-05-03", downloads(5)}});
    // Adding the account and the apps may post too. Those posts are discarded, so that the
    // refusals below can be shown to post nothing.
    takePosted();

    // A refusal throws instead of passing quietly, and it comes before anything is written or
    // posted.
    EXPECT_THROW(app().setMetrics(file, "123"), Error);
    EXPECT_THROW(makeStore(DataStore::Program::mcpServer)->setMetrics(file, "123"), Error);
    EXPECT_FALSE(exists("metrics/123.json"));
    EXPECT_TRUE(takePosted().isEmpty());
    // The log names the app by a reference that starts with app-.
    EXPECT_TRUE(log().contains("DataStore: refusing to write metrics for app-"));

    app().setMetrics(file, "7");  // the application keeps its demo app's files
    EXPECT_EQ(takePosted(), QStringList{"dataStoreMetricsDidChange:7"});
    EXPECT_TRUE(exists("metrics/7.json"));
}

TEST_F(DataStoreMetrics, AnUnreadableFileIsSetAsideBeforeWriting) {
    // Not JSON at all, so the agent cannot read what it is about to replace.
    write("metrics/123.json", "{ broken");
    auto agent = makeStore(DataStore::Program::agent);
    const AppMetricsFile file = metricsFile({{"2024-05-03", downloads(5)}});
    agent->setMetrics(file, "123");

    // The name ends in a varying part, so the file is found by pattern. Exactly one match shows
    // that a single write sets the old file aside once.
    const QStringList aside = QDir(path("metrics")).entryList({"123.json.unreadable-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    // The old bytes survive untouched under the new name, so whatever they held can still be
    // recovered.
    EXPECT_EQ(read("metrics/" + aside[0]), "{ broken");
    EXPECT_EQ(json::decodeDocument<AppMetricsFile>(read("metrics/123.json")), file);
    EXPECT_TRUE(log().contains("was set aside as 123.json.unreadable-"));
}

TEST_F(DataStoreMetrics, AFailedWriteLeavesCacheAndNotificationsAlone) {
    auto agent = makeStore(DataStore::Program::agent);
    const AppMetricsFile good = metricsFile({{"2024-05-03", downloads(5)}});
    agent->setMetrics(good, "123");
    takePosted();
    // JSON holds no NaN: the encoding fails and the file on disk stays as it was.
    const AppMetricsFile bad = metricsFile({{"2024-05-03", downloads(qQNaN())}});
    // The error reaches the caller, while the good file on disk, the store's answer and the record
    // of notifications all stay as they were.
    EXPECT_THROW(agent->setMetrics(bad, "123"), Error);
    EXPECT_EQ(json::decodeDocument<AppMetricsFile>(read("metrics/123.json")), good);
    EXPECT_TRUE(takePosted().isEmpty());
    EXPECT_EQ(agent->metricsFile("123"), good);
    EXPECT_TRUE(log().contains("DataStore: failed to save metrics for app-"));
}

TEST_F(DataStoreMetrics, RemovingAnAppDropsItsCaches) {
    const Account account = orvtest::makeAccount("A");
    app().addAccount(account);
    app().addApp(orvtest::makeApp("123", account.id));
    write("sales-metrics/123.json", salesFile("2024-05-04", 3));
    // Fills the cache first. Otherwise the last check would pass on the missing file alone and say
    // nothing about the cached days.
    EXPECT_EQ(app().salesDays("123").size(), 1u);
    // Has to drop the cached days as well as the file: a sales file deleted behind the store's
    // back would still be answered from memory.
    app().removeApp("123");
    EXPECT_FALSE(exists("sales-metrics/123.json"));
    EXPECT_TRUE(app().salesDays("123").empty());
}

TEST_F(DataStoreMetrics, IntegrationFilesAreCachedUntilInvalidated) {
    IntegrationMetricsFile file;
    file.providerID = "google-analytics";
    file.resourceID = "properties/1";
    file.generatedAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    file.rows = {{"2024-05-03", {{"activeUsers", 40}}}};
    DataStore& store = app();
    // Unlike a missing sales file, a missing integration file is not remembered. It is asked for
    // while absent, then as an array that does not decode, then as a good file, with no
    // invalidation in between.
    EXPECT_FALSE(store.integrationMetrics("123", "google-analytics").has_value());
    write("metrics/123-google-analytics.json", "[]");
    EXPECT_FALSE(store.integrationMetrics("123", "google-analytics").has_value());
    write("metrics/123-google-analytics.json", json::writeDocument(file.toJson(), false));
    EXPECT_EQ(store.integrationMetrics("123", "google-analytics"), file) << "failed reads are not cached";

    file.rows[0].values["activeUsers"] = 41;
    write("metrics/123-google-analytics.json", json::writeDocument(file.toJson(), false));
    // Still 40, the value of the first good read, although the disk now says 41.
    EXPECT_EQ(store.integrationMetrics("123", "google-analytics")->rows[0].values["activeUsers"], 40);
    // The invalidation of an app's metrics covers its integration files too, so there is no
    // separate call for them.
    store.invalidateMetrics("123");
    EXPECT_EQ(store.integrationMetrics("123", "google-analytics")->rows[0].values["activeUsers"], 41);
    // The provider's identifier is part of the file name, so one that climbs out of the folder is
    // refused like a bad app identifier.
    EXPECT_FALSE(store.integrationMetrics("123", "../x").has_value());
}

TEST(IntegrationMetricsMerge, FillsMappedColumnsFromTheFirstReportDayOn) {
    const auto& mapping = IntegrationProviderDescriptor::googleAnalytics().canonicalMetrics;
    // The mapping leads from a canonical metric to the provider's own key. Taking the key from it
    // keeps the test true if the provider's name for the metric changes.
    const QString activeKey = mapping.at(CanonicalMetric::dailyActiveUsers);
    DailyMetrics reported = downloads(5);
    reported.activeUsers = 1;
    // The first day holds only a rating count, so the first report day is 2024-05-03. Rows before
    // it fill nothing, even where the map already has the day.
    const DailyMetricsByDay daily{{"2024-05-01", RatingsStore::countOnlyDay(2)}, {"2024-05-03", reported}};
    const QList<IntegrationDailyRow> rows = {{"2024-05-01", {{activeKey, 10}}},
                                             {"2024-05-03", {{activeKey, 30}, {"unmapped", 9}}},
                                             {"2024-05-04", {{activeKey, 40}}},
                                             {"2024-05-05", {{"unmapped", 9}}}};
    const auto merged = IntegrationMetricsFile::merge(rows, daily, mapping);
    // The row of 2024-05-04 makes a new day, since its key is mapped. The row of 2024-05-05 holds
    // only an unmapped key and makes none.
    EXPECT_EQ(dayKeys(merged), (QStringList{"2024-05-01", "2024-05-03", "2024-05-04"}));
    EXPECT_FALSE(merged.at("2024-05-01").activeUsers.has_value()) << "before the first report day";
    // The provider's 30 replaces the reported 1, while the downloads of the same day stay as
    // reported.
    EXPECT_EQ(merged.at("2024-05-03").activeUsers, 30);
    EXPECT_EQ(merged.at("2024-05-03").firstTimeDownloads, 5);
    EXPECT_EQ(merged.at("2024-05-04").activeUsers, 40);
    // A day made from a provider's row alone does not pass for one with report data.
    EXPECT_FALSE(merged.at("2024-05-04").hasReportData);

    // With no mapping, or with no report day to start from, the days come back unchanged.
    EXPECT_EQ(IntegrationMetricsFile::merge(rows, daily, {}), daily);
    const DailyMetricsByDay unreported{{"2024-05-01", RatingsStore::countOnlyDay(2)}};
    EXPECT_EQ(IntegrationMetricsFile::merge(rows, unreported, mapping), unreported);
}

}  // namespace

namespace {

class DataStoreIntegrationWriter : public DataStoreFixture {
protected:
    static IntegrationMetricsFile sample() {
        IntegrationMetricsFile file;
        file.providerID = "google-analytics";
        file.resourceID = "properties/1";
        // One minute and forty seconds after the start of 2001 in UTC, so the encoded time is
        // exactly 100.
        file.generatedAt = QDateTime(QDate(2001, 1, 1), QTime(0, 1, 40), Qt::UTC);
        file.rows = {{"2024-05-03", {{"activeUsers", 40}}}};
        return file;
    }
};

TEST_F(DataStoreIntegrationWriter, TheAgentWritesCachesAndNotifies) {
    auto agent = makeStore(DataStore::Program::agent);
    EXPECT_TRUE(agent->reports().isWriter());
    EXPECT_FALSE(app().reports().isWriter());
    EXPECT_TRUE(QFileInfo(path("ai-usage")).isDir());
    const IntegrationMetricsFile file = sample();
    // Returns whether the file was written, where setMetrics() throws. A success also fills the
    // agent's cache and posts the change.
    EXPECT_TRUE(agent->setIntegrationMetrics(file, "123"));
    EXPECT_EQ(takePosted(), QStringList{"dataStoreMetricsDidChange:123"});
    // Read as plain JSON first: a round trip alone would also pass if writer and reader agreed on
    // some other starting date.
    const QJsonObject written = json::parseDocument(read("metrics/123-google-analytics.json")).toObject();
    EXPECT_EQ(written.value("generatedAt").toDouble(), 100.0) << "seconds since 2001";
    EXPECT_EQ(json::decodeDocument<IntegrationMetricsFile>(read("metrics/123-google-analytics.json")), file);

    // Served from the cache, not the disk.
    write("metrics/123-google-analytics.json", "[]");
    // The file on disk no longer decodes, so this answer can only come from memory. The agent's
    // metric files behave differently and are read from disk at each call.
    EXPECT_EQ(agent->integrationMetrics("123", "google-analytics"), file);
}

TEST_F(DataStoreIntegrationWriter, OtherProgramsAndBadNamesWriteNothing) {
    // Only the agent writes integration files. The other programs get false, with no file and no
    // notification left behind.
    for (auto program : {DataStore::Program::application, DataStore::Program::mcpServer}) {
        EXPECT_FALSE(makeStore(program)->setIntegrationMetrics(sample(), "123"));
        EXPECT_FALSE(exists("metrics/123-google-analytics.json"));
    }
    EXPECT_TRUE(takePosted().isEmpty());

    IntegrationMetricsFile bad = sample();
    // First the provider's identifier is bad, then the app's. Both go into the file name, so
    // either one alone is enough to refuse the write.
    bad.providerID = "a/../../x";
    EXPECT_FALSE(makeStore(DataStore::Program::agent)->setIntegrationMetrics(bad, "123"));
    EXPECT_FALSE(makeStore(DataStore::Program::agent)->setIntegrationMetrics(sample(), "../1"));
    EXPECT_TRUE(takePosted().isEmpty());

    // A write that fails (a folder where the file belongs) answers false: the caller must keep the
    // integration's error entry, and the previous cache stays.
    auto agent = makeStore(DataStore::Program::agent);
    // A folder that is not empty stands under the file's own name, so the finished file cannot
    // take its place.
    QDir().mkpath(path("metrics/123-google-analytics.json") + "/x");
    EXPECT_FALSE(agent->setIntegrationMetrics(sample(), "123"));
    EXPECT_FALSE(agent->integrationMetrics("123", "google-analytics"));
    EXPECT_TRUE(takePosted().isEmpty());
    EXPECT_FALSE(log().contains("123-google")) << "the app appears only as its reference";
    EXPECT_TRUE(log().contains("DataStore: failed to save integration metrics for "));
}

TEST_F(DataStoreIntegrationWriter, InvalidationsReachTheInsightsAndVersionEventsStores) {
    DataStore& store = app();
    write("insights/1.json", "{}");
    write("version-events/1.json", "[]");
    write("version-events/2.json", "[]");
    // Reading is what fills the caches. The checks for isCached() below would hold without any
    // invalidation if these files had not been read first.
    ASSERT_TRUE(store.storedInsights().file("1").has_value());
    store.versionEvents().events("1");
    store.versionEvents().events("2");

    store.invalidateInsights("1");
    store.invalidateVersionEvents("1");
    EXPECT_FALSE(store.storedInsights().isCached("1"));
    EXPECT_FALSE(store.versionEvents().isCached("1"));
    // App 2 stays cached, so the call for app 1 reaches that app alone.
    EXPECT_TRUE(store.versionEvents().isCached("2"));
    EXPECT_EQ(takePosted(), (QStringList{"dataStoreInsightsDidChange:1", "dataStoreEventsDidChange:1"}));

    // Puts app 1 back in the cache, so the call that drops everything has an insights file to drop
    // beside the events of app 2.
    store.storedInsights().file("1");
    store.invalidateCaches();
    EXPECT_FALSE(store.storedInsights().isCached("1"));
    EXPECT_FALSE(store.versionEvents().isCached("2"));
}

}  // namespace
