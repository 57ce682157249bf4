/*
 * Runs metrics publication against a real agent data store and a real SQLite analytics file, then
 * reads back what was stored, logged and posted. The fixture fills the database in the app's cache
 * folder, and publishAfterSync or publish is called with that same folder, so the database can
 * disagree with the figures passed in. Time comes from the fixture's now, which tests move by
 * hand, so expected times are exact. Posted notifications pile up until takePosted drains them, so
 * a test drains before the step it measures. The last tests call static helpers on plain values.
 */
#include <gtest/gtest.h>

#include "Services/Database/AnalyticsStore.h"
#include "Services/Storage/CompactCopy.h"
#include "Services/Sync/MetricsPublication.h"
#include "support/DataFileSupport.h"
#include "support/DataStoreTestSupport.h"

using namespace orv;
using orvtest::DataStoreFixture;

namespace {

// Starting value of the fixture's clock, in UTC so that no local time zone shifts a day. Expected
// times are this plus or minus an offset.
const QDateTime t0(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);

// Sets the one metric and leaves report coverage at its default. A day listed twice would keep its
// last value, since result is keyed by day.
DailyMetricsByDay days(std::initializer_list<std::pair<const char*, double>> downloads) {
    DailyMetricsByDay result;
    for (const auto& [day, value] : downloads) result[QString::fromLatin1(day)].firstTimeDownloads = value;
    return result;
}

// The days as the analytics database's projection gives them when only the downloads report has
// data: a core report, covering each of its days.
DailyMetricsByDay projectedDays(std::initializer_list<std::pair<const char*, double>> downloads) {
    DailyMetricsByDay result = days(downloads);
    // Bound by reference, so the coverage lands in result and not in a copy.
    for (auto& [day, metrics] : result) {
        metrics.coreReportCoverage = QStringList{"App Downloads Standard"};
        metrics.reportCoverage = QStringList{"App Downloads Standard"};
    }
    return result;
}

// Members are initialised in the order they are declared: agent has to come before cacheDir and
// publication, which both use it.
class MetricsPublicationTest : public DataStoreFixture {
protected:
    // The body runs after the member initialisers, so agent already exists. Only app 123 is added;
    // any other ID counts as untracked.
    MetricsPublicationTest() { agent->addApp(orvtest::makeApp("123", QUuid::createUuid())); }

    // A real analytics database, made and migrated by the analytics store, holding the given
    // downloads per day.
    void makeDatabase(std::initializer_list<std::pair<const char*, double>> downloads) {
        // The store is local, so it is destroyed on return, before the test publishes from the
        // same file.
        AnalyticsStore store(orvtest::dataFile(cacheDir.path() + "/analytics.sqlite"), false);
        auto& db = store.database();
        // OR IGNORE lets a test call this again on the same file to change its figures: the lookup
        // rows from the first call stay as they are.
        db.exec("INSERT OR IGNORE INTO report (name) VALUES ('App Downloads Standard')");
        db.exec("INSERT OR IGNORE INTO metric (key) VALUES ('firstTimeDownloads')");
        db.exec(
            "INSERT OR IGNORE INTO scope (request_id, access_type, report_id, report, sequence) "
            "SELECT 'req', 'ONGOING', 'r-1', id, 1 FROM report");
        // Totals are replaced as a whole, so the last call's list is the full content. Without
        // this, a second call would leave the old 4 for 27 February beside the new 5, or clash
        // with it.
        db.exec("DELETE FROM total");
        for (const auto& [day, value] : downloads) {
            db.exec(QString("INSERT OR IGNORE INTO day (date) VALUES ('%1')").arg(day));
            // IDs are looked up by joining, not assumed. Only the day is filtered, so this gives
            // one total per day as long as report, metric and scope hold one row each; a second
            // report or metric added here would multiply the rows.
            db.exec(QString("INSERT INTO total (report, day, metric, value, scope, proc_date) "
                            "SELECT r.id, d.id, m.id, %2, s.id, '%1' "
                            "FROM report r, day d, metric m, scope s WHERE d.date = '%1'")
                        .arg(day)
                        .arg(value));
        }
    }

    // What a finished sync hands over. generatedAt is read from now at this moment, so move the
    // clock before calling. The request ID is fixed, so two such files differ only in their days
    // and time unless a test changes more.
    AppMetricsFile synced(DailyMetricsByDay daily) const {
        AppMetricsFile file;
        file.daily = std::move(daily);
        file.generatedAt = now;
        file.requestID = "req";
        return file;
    }

    QDateTime now = t0;
    std::unique_ptr<DataStore> agent = makeStore(DataStore::Program::agent);
    DataPath cacheDir = agent->paths().entry("cache").child("instances").child("123");
    // The clock is read through this on each call, so setting now changes the publication time
    // without building a new publication.
    MetricsPublication publication{*agent, [this] { return now; }};
};

// Four syncs in a row on one stored file: first publication, nothing new, status only, one value
// changed. Each step starts from the file the step before left, so their order matters.
// dataChangedAt follows the daily figures alone: it is t0 for the first three and t0 plus 7200
// seconds after the last.
TEST_F(MetricsPublicationTest, AfterSyncTheDatabaseDaysArePublishedAndDataChangedAtSettles) {
    makeDatabase({{"2026-02-27", 4}, {"2026-02-28", 7}});
    // Drops whatever setup posted, so the list compared below holds the publication's own notice
    // alone.
    takePosted();
    // The sync's own (older) figures give way to what the database holds now.
    const auto previous = publication.publishAfterSync(synced(days({{"2026-02-27", 1}})), "123", cacheDir);
    // The return value is the file stored before this call, so the first publication has none.
    EXPECT_FALSE(previous);
    auto stored = agent->metricsFile("123");
    ASSERT_TRUE(stored);
    // The sync said 1 for 27 February and knew nothing of the 28th; the stored file has 4 and 7,
    // with the coverage that comes from the projection.
    EXPECT_EQ(stored->daily, projectedDays({{"2026-02-27", 4}, {"2026-02-28", 7}}));
    EXPECT_EQ(stored->dataChangedAt, t0);
    EXPECT_EQ(stored->requestID, "req");
    EXPECT_EQ(takePosted(), QStringList{"dataStoreMetricsDidChange:123"});

    // A sync that brought nothing: the file is not written again (same inode, same bytes, its own
    // time) and nothing is announced.
    const auto written = CompactCopy::Identity::ofFile(path("metrics/123.json"));
    // Needed before the comparison below: two missing files would also compare equal and prove
    // nothing.
    ASSERT_TRUE(written);
    now = t0.addSecs(3600);
    // The sync carries no days, but the database fills them in, so the result equals the stored
    // file. A clock one hour on is not a change by itself.
    EXPECT_EQ(publication.publishAfterSync(synced({}), "123", cacheDir)->generatedAt, t0);
    EXPECT_EQ(CompactCopy::Identity::ofFile(path("metrics/123.json")), written);
    EXPECT_TRUE(takePosted().isEmpty());
    // Even when read again after the invalidation, the file keeps t0. Anything the invalidation
    // posts is drained next, so it is not taken for a notice of the following sync.
    agent->invalidateMetrics("123");
    EXPECT_EQ(agent->metricsFile("123")->generatedAt, t0);
    takePosted();

    // Only the request's state changed: written, with the sync's time, dataChangedAt kept.
    AppMetricsFile pending = synced({});
    pending.status.instancesPending = QStringList{"App Downloads Standard"};
    publication.publishAfterSync(pending, "123", cacheDir);
    EXPECT_EQ(agent->metricsFile("123")->generatedAt, now);
    EXPECT_EQ(agent->metricsFile("123")->dataChangedAt, t0);
    EXPECT_EQ(takePosted(), QStringList{"dataStoreMetricsDidChange:123"});

    // One value of one day changed: the publication time.
    makeDatabase({{"2026-02-27", 5}, {"2026-02-28", 7}});
    // A third clock value, so the new dataChangedAt can be told from both t0 and the previous
    // sync's time.
    now = t0.addSecs(7200);
    publication.publishAfterSync(synced({}), "123", cacheDir);
    EXPECT_EQ(agent->metricsFile("123")->dataChangedAt, now);
}

// Both cases fall back to the sync's own figures, and neither stops the publication. They differ
// in the log: no database is an ordinary state, an unreadable one is reported.
TEST_F(MetricsPublicationTest, MissingDatabasePublishesQuietlyAndACorruptOneIsLogged) {
    publication.publishAfterSync(synced(days({{"2026-02-27", 1}})), "123", cacheDir);
    EXPECT_EQ(agent->metricsFile("123")->daily, days({{"2026-02-27", 1}}));
    EXPECT_FALSE(log().contains("could not re-read"));

    // SQLite recognises a database by its header. This text has none, so reading it fails and is
    // not mistaken for an empty database.
    write("cache/instances/123/analytics.sqlite", "this is not a database, just some bytes at all");
    publication.publishAfterSync(synced(days({{"2026-02-28", 2}})), "123", cacheDir);
    EXPECT_EQ(agent->metricsFile("123")->daily, days({{"2026-02-28", 2}}));
    EXPECT_TRUE(log().contains("MetricsPublication: could not re-read app-")) << log().toStdString();
}

// First the same file is passed as new and stored: with no dataChangedAt to carry over, it takes
// the publication time although no day differs. Then only the request ID and generatedAt differ,
// and the stored time, three days back, is kept.
TEST_F(MetricsPublicationTest, StoredFileWithoutDataChangedAtTakesThePublicationTime) {
    AppMetricsFile stored = synced(days({{"2026-02-27", 1}}));
    EXPECT_EQ(MetricsPublication::updatingDataChangedAt(stored, stored, t0).dataChangedAt, t0);
    stored.dataChangedAt = t0.addDays(-3);
    AppMetricsFile next = stored;
    next.requestID = "other";
    next.generatedAt = t0;
    EXPECT_EQ(MetricsPublication::updatingDataChangedAt(next, stored, t0).dataChangedAt, t0.addDays(-3));
}

// The marker goes once the stored file agrees with the database, whether or not a write was
// needed. It stays when there is no metrics file to publish into. The last argument asks for a
// notice even when nothing is written.
TEST_F(MetricsPublicationTest, RepublicationWritesOnlyRealChangesAndClearsTheMarker) {
    const QString marker = "cache/instances/123/.metrics-publication-owed";
    makeDatabase({{"2026-02-27", 4}});
    write(marker, "");

    // Nothing stored yet: logged, the marker stays.
    publication.publish(days({{"2026-02-27", 4}}), "123", cacheDir, true);
    EXPECT_TRUE(exists(marker));
    EXPECT_TRUE(log().contains("has repaired analytics but no metrics file to republish into"));

    // Supplies the metrics file that publish lacked above. Its empty days are filled from the
    // database, so it holds 4 for 27 February with coverage, just what the next call passes.
    publication.publishAfterSync(synced({}), "123", cacheDir);
    takePosted();
    // Equal to what is stored: no write, marker gone, posted only when asked.
    publication.publish(projectedDays({{"2026-02-27", 4}}), "123", cacheDir, false);
    EXPECT_FALSE(exists(marker));
    EXPECT_TRUE(takePosted().isEmpty());
    publication.publish(projectedDays({{"2026-02-27", 4}}), "123", cacheDir, true);
    EXPECT_EQ(takePosted(), QStringList{"dataStoreMetricsDidChange:123"});

    // The database changed meanwhile: written with a new dataChangedAt, marker cleared.
    makeDatabase({{"2026-02-27", 4}, {"2026-02-28", 9}});
    write(marker, "");
    now = t0.addDays(1);
    // The figures passed here lack 28 February, yet the stored file has it with 9: publish reads
    // the database again and does not rely on its argument.
    publication.publish(projectedDays({{"2026-02-27", 4}}), "123", cacheDir, false);
    EXPECT_EQ(agent->metricsFile("123")->daily, projectedDays({{"2026-02-27", 4}, {"2026-02-28", 9}}));
    EXPECT_EQ(agent->metricsFile("123")->dataChangedAt, now);
    EXPECT_FALSE(exists(marker));
    EXPECT_TRUE(log().contains("Agent: republished app-"));

    // An app no longer tracked: nothing at all.
    write(marker, "");
    publication.publish(days({}), "999", agent->paths().entry("cache").child("instances").child("999"), true);
    EXPECT_TRUE(exists(marker));
}

// Only the newest day of each file is compared. The first flag tells whether that day is new, the
// second whether there were no earlier figures at all. So 1 March to 2 March gives true and false,
// and a new value for 2 March gives false twice. A change to an older day, or a newest day that
// moved back, gives no result.
TEST(MetricsChangeTest, Table) {
    using C = MetricsPublication::MetricsChange;
    AppMetricsFile empty;
    const auto file = [](DailyMetricsByDay d) {
        AppMetricsFile f;
        f.daily = std::move(d);
        return f;
    };
    const struct {
        const char* name;
        std::optional<AppMetricsFile> previous;
        AppMetricsFile current;
        std::optional<C> expected;
    } cases[] = {
        {"no previous file", std::nullopt, file(days({{"2026-03-01", 1}})), C{"2026-03-01", true, true}},
        {"previous empty", empty, file(days({{"2026-03-01", 1}})), C{"2026-03-01", true, true}},
        {"new day", file(days({{"2026-03-01", 1}})), file(days({{"2026-03-02", 1}})),
         C{"2026-03-02", true, false}},
        {"same day changed", file(days({{"2026-03-02", 1}})), file(days({{"2026-03-02", 2}})),
         C{"2026-03-02", false, false}},
        {"only an earlier day changed", file(days({{"2026-03-01", 1}, {"2026-03-02", 1}})),
         file(days({{"2026-03-01", 5}, {"2026-03-02", 1}})), std::nullopt},
        {"latest day went back", file(days({{"2026-03-02", 1}})), file(days({{"2026-03-01", 1}})),
         std::nullopt},
        {"current empty", std::nullopt, empty, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MetricsPublication::newestMetricsChange(c.previous, c.current), c.expected) << c.name;
}

// The grace period is 4 x 86,400 = 345,600 seconds after the request, and must be exceeded:
// 345,601 is the first that passes. With neither a snapshot entry nor a request time the answer is
// no, however late it is.
TEST(HistoryCompletenessTest, SnapshotEntriesAndTheGracePeriod) {
    AppMetricsFile file;
    file.daily = days({{"2026-03-01", 1}});
    const QDateTime requested = t0;
    const QDateTime later = t0.addDays(30);
    EXPECT_FALSE(MetricsPublication::hasCompleteDownloadHistory(std::nullopt, requested, later));

    // No snapshot entry: only the grace period counts, and exactly four days is not enough.
    EXPECT_FALSE(MetricsPublication::hasCompleteDownloadHistory(file, requested, t0.addSecs(345600)));
    EXPECT_TRUE(MetricsPublication::hasCompleteDownloadHistory(file, requested, t0.addSecs(345601)));
    EXPECT_FALSE(MetricsPublication::hasCompleteDownloadHistory(file, std::nullopt, later));

    // With this entry the answer is yes without a request time and with no time elapsed, so the
    // grace period is not consulted.
    file.status.snapshot.reports["App Downloads Standard"] = {1, 0};
    EXPECT_TRUE(MetricsPublication::hasCompleteDownloadHistory(file, std::nullopt, t0));

    // An entry also outranks the grace period the other way: {3, 0} is incomplete although 30 days
    // have passed. Changing only the second number to 10 makes it complete.
    file.status.snapshot.reports["App Store Purchases Standard"] = {3, 0};
    EXPECT_FALSE(MetricsPublication::hasCompleteSalesHistory(file, requested, later));
    file.status.snapshot.reports["App Store Purchases Standard"] = {3, 10};
    EXPECT_TRUE(MetricsPublication::hasCompleteSalesHistory(file, std::nullopt, t0));
}

}  // namespace
