// One app synced end to end against the fake App Store Connect server into a real analytics.sqlite,
// then synced again (its breakdown summaries made again only for what changed), pruned, and fed
// broken answers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDirIterator>
#include <QThread>
#include <map>

#include "Model/ASC/ASCError.h"
#include "Services/Sync/InstanceCache.h"
#include "Shared/Services/Database/SummaryCheck.h"
#include "SyncFixture.h"
#include "support/DataFileSupport.h"
#include "support/LogCapture.h"
#include "utils/TransportError.h"

using namespace orv;
using orvtest::FakeASCServer;

namespace {

const QString crashReport = QStringLiteral("App Crashes");

class SyncEngineTest : public orvtest::SyncFixture {
protected:
    // ONGOING request req-1 lists the crash report r-crash with two daily instances.
    void scriptOneApp() {
        scriptRequests({request(QStringLiteral("req-1"), QStringLiteral("ONGOING"))});
        scriptReports(QStringLiteral("req-1"), {report(QStringLiteral("r-crash"), crashReport)});
        scriptInstances(QStringLiteral("r-crash"),
                        {instance(QStringLiteral("inst-a"), QStringLiteral("2023-11-10")),
                         instance(QStringLiteral("inst-b"), QStringLiteral("2023-11-12"))});
        // The two instances overlap on 2023-11-09. The 8th sums its devices to 3 + 2 = 5. The 9th
        // takes 5 from inst-b, the later instance, and not 1 or 1 + 5 = 6. The 10th is in inst-b
        // alone and gives 4.
        scriptSegment(
            QStringLiteral("inst-a"),
            crashes({{"2023-11-08", "iPhone", 3}, {"2023-11-08", "iPad", 2}, {"2023-11-09", "iPhone", 1}}));
        scriptSegment(QStringLiteral("inst-b"),
                      crashes({{"2023-11-09", "iPhone", 5}, {"2023-11-10", "iPad", 4}}));
    }

    // Every file of the data folder but the database's own (SQLite writes its pages in place), with
    // what a rewrite changes: its inode (an atomic write replaces the file) and its modification time.
    std::map<QString, std::pair<ino_t, qint64>> files() const {
        std::map<QString, std::pair<ino_t, qint64>> found;
        QDirIterator walk(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QString path = walk.next();
            // The prefix also leaves out the -wal and -shm files, which change or vanish as
            // connections open and close.
            if (walk.fileName().startsWith(QLatin1String("analytics.sqlite"))) continue;
            struct stat info {};
            if (::stat(QFile::encodeName(path).constData(), &info) != 0) continue;
            found[QDir(root.path()).relativeFilePath(path)] = {
                info.st_ino, qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
        }
        return found;
    }

    // Walks the whole data folder, hidden files included, for .tmp files that a write left behind.
    // The tests expect none after a good sync or after a failed segment.
    QStringList temporaryFiles() const {
        QStringList found;
        QDirIterator walk(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            walk.next();
            if (walk.fileName().endsWith(QLatin1String(".tmp"))) found.append(walk.fileName());
        }
        return found;
    }
};

TEST_F(SyncEngineTest, SyncsOneAppEndToEndAndASecondSyncReadsNothingNew) {
    scriptOneApp();
    const SyncEngine::Result result = engine->sync(job());

    EXPECT_EQ(result.ongoingRequestID, QStringLiteral("req-1"));
    EXPECT_FALSE(result.reportsNeedSwitchingOn);
    const auto days = totals();
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days.at(QStringLiteral("2023-11-08")).at(QStringLiteral("crashes")), 5);
    EXPECT_EQ(days.at(QStringLiteral("2023-11-09")).at(QStringLiteral("crashes")),
              5);  // the newer instance wins
    EXPECT_EQ(days.at(QStringLiteral("2023-11-10")).at(QStringLiteral("crashes")), 4);

    const DailyMetricsByDay& daily = result.metricsFile.daily;
    ASSERT_TRUE(daily.count(QStringLiteral("2023-11-09")));
    EXPECT_EQ(daily.at(QStringLiteral("2023-11-09")).crashes, 5.0);
    EXPECT_EQ(result.metricsFile.requestID, QStringLiteral("req-1"));
    EXPECT_EQ(result.metricsFile.status.reportsFound, QStringList{crashReport});
    // The server lists just the crash report, so each other known report is named as missing.
    EXPECT_EQ(result.metricsFile.status.reportsMissing.size(), ReportSpec::all().size() - 1);
    EXPECT_FALSE(result.metricsFile.status.snapshot.present);

    // One step for each known report of the single request, plus one step that comes before them.
    // The first call therefore already says 1, and the last one equals the total.
    const qint64 total = ReportSpec::all().size() + 1;
    ASSERT_EQ(progressSeen.size(), size_t(total));
    EXPECT_EQ(progressSeen.front().completed, 1);
    EXPECT_EQ(progressSeen.back().completed, total);
    EXPECT_EQ(progressSeen.back().total, total);

    EXPECT_EQ(cacheFiles(), (QStringList{"2023-11-10__inst-a.tsv.gz", "2023-11-12__inst-b.tsv.gz"}));
    // These two bytes open any gzip stream: the cached file is compressed, as its name says, and
    // not the inflated table.
    EXPECT_EQ(orvtest::readFile(reportFolder() + "/2023-11-12__inst-b.tsv.gz").left(2),
              QByteArray("\x1f\x8b"));
    // The mask keeps the permission bits and drops the rest of the mode.
    EXPECT_EQ(orvtest::modeOf(reportFolder() + "/2023-11-12__inst-b.tsv.gz") & 0777, 0600u);
    EXPECT_TRUE(temporaryFiles().isEmpty());
    for (const auto& sent : server.requests("GET", segmentPath(QStringLiteral("inst-a"))))
        EXPECT_EQ(sent.header("Authorization"), "");  // never the bearer token

    orvtest::LogCapture log;
    // The server's answers have not changed, so this sync finds both instances already read. The
    // log must still show that the stored dates were checked against the cached files.
    const SyncEngine::Result again = engine->sync(job());
    EXPECT_TRUE(
        log.text().contains("AnalyticsVerification: checked 3 date(s) against the raw cache, 2023-11-08 to "
                            "2023-11-10; all agreed with the "
                            "files the store names; which file should have won is not checked here; every "
                            "claimed date, in one pass"));
    // These are the days in the instances' file names, 10 and 12 November. The range 8 to 10
    // November in the check above is that of the dates inside the files.
    EXPECT_TRUE(log.text().contains(
        "CacheSurvey: examined 2 cached file(s), 2023-11-10 to 2023-11-12; 0 unreachable"));
    // Still one request each after two syncs. The segment list of inst-a was not asked for again
    // either, so a known instance is dropped before that call and not just before the download.
    EXPECT_EQ(server.requests("GET", segmentPath(QStringLiteral("inst-a"))).size(), 1u);
    EXPECT_EQ(server.requests("GET", segmentPath(QStringLiteral("inst-b"))).size(), 1u);
    EXPECT_EQ(server.requests("GET", "/v1/analyticsReportInstances/inst-a/segments").size(), 1u);
    EXPECT_EQ(totals(), days);
    EXPECT_EQ(again.metricsFile.daily, result.metricsFile.daily);
}

// A sync that finds nothing new writes no file: each keeps its inode and its time.
TEST_F(SyncEngineTest, AnUnchangedSyncWritesNoFile) {
    scriptOneApp();
    engine->sync(job());
    const auto before = files();
    // With an empty map the loop below would compare nothing and the test would pass without
    // proving anything.
    ASSERT_FALSE(before.empty());
    engine->sync(job());
    const auto after = files();
    for (const auto& [path, stamp] : after) {
        const auto was = before.find(path);
        EXPECT_TRUE(was != before.end() && was->second == stamp) << path.toStdString() << " was written";
    }
    // The loop finds files that are new or rewritten; equal sizes also rule out one that has
    // disappeared.
    EXPECT_EQ(after.size(), before.size());
}

TEST_F(SyncEngineTest, ASyncThatBringsNothingRemakesNoSummaryAndOneThatChangesADayOnlyItsMonth) {
    scriptRequests({request(QStringLiteral("req-1"), QStringLiteral("ONGOING"))});
    scriptReports(QStringLiteral("req-1"), {report(QStringLiteral("r-crash"), crashReport)});
    const QJsonObject first = instance(QStringLiteral("inst-a"), QStringLiteral("2023-11-10"));
    scriptInstances(QStringLiteral("r-crash"), {first});
    // The dates lie in two months, October and November, so a change to one can be seen to leave
    // the other alone.
    scriptSegment(
        QStringLiteral("inst-a"),
        crashes({{"2023-10-30", "iPhone", 3}, {"2023-11-08", "iPad", 2}, {"2023-11-09", "iPhone", 1}}));
    engine->sync(job());
    const QString url = cacheDir.child(QStringLiteral("analytics.sqlite")).path();
    {
        // Every month the writer makes from here on is written down.
        SQLiteDatabase raw(url, false, 1000);
        // The table and the trigger are stored in the database file, so the trigger also fires for
        // rows inserted through the connection the engine opens later. This connection is closed
        // at the end of the block, before the next sync.
        raw.exec(
            QStringLiteral("CREATE TABLE remade (month TEXT NOT NULL);\n"
                           "CREATE TRIGGER month_remade AFTER INSERT ON breakdown_month BEGIN\n"
                           "    INSERT INTO remade VALUES (NEW.month);\n"
                           "END;"));
    }
    // Reads the months noted so far and then empties the table, so each call reports just what
    // happened since the call before. DISTINCT lists a month once however many of its rows were
    // inserted.
    const auto remade = [&] {
        SQLiteDatabase raw(url, false, 1000);
        QStringList months;
        SQLiteStatement select =
            raw.prepare(QStringLiteral("SELECT DISTINCT month FROM remade ORDER BY month"));
        while (select.step()) months.append(select.text(0).value_or(QString()));
        select.finalize();
        raw.exec(QStringLiteral("DELETE FROM remade"));
        return months;
    };

    engine->sync(job());
    EXPECT_EQ(remade(), QStringList());

    // A newer instance changes one day of November; October's summaries stay as they were.
    scriptInstances(QStringLiteral("r-crash"),
                    {first, instance(QStringLiteral("inst-b"), QStringLiteral("2023-11-12"))});
    scriptSegment(QStringLiteral("inst-b"), crashes({{"2023-11-09", "iPad", 6}}));
    engine->sync(job());
    EXPECT_EQ(remade(), QStringList{"2023-11"});
    // The newer instance replaces the whole day: its 6 on iPad stand alone, and the 1 on iPhone
    // from inst-a is not added to make 7.
    EXPECT_EQ(totals().at(QStringLiteral("2023-11-09")).at(QStringLiteral("crashes")), 6);
    // Leaving October alone is right only if its summaries still hold, so the whole database is
    // checked once more after the partial remake.
    EXPECT_EQ(orvtest::summaryMismatches(url), QStringList());
}

TEST_F(SyncEngineTest, AnInstanceCoveredByANewerOneIsPrunedWithItsLedgerRowAndNeverFetchedAgain) {
    scriptOneApp();
    engine->sync(job());
    scriptInstances(QStringLiteral("r-crash"),
                    {instance(QStringLiteral("inst-a"), QStringLiteral("2023-11-10")),
                     instance(QStringLiteral("inst-b"), QStringLiteral("2023-11-12")),
                     instance(QStringLiteral("inst-c"), QStringLiteral("2023-11-13"))});
    // inst-c holds each date of the other two: the 8th and 9th of inst-a, the 9th and 10th of
    // inst-b. Neither older file supplies a value any more, hence two pruned files.
    scriptSegment(
        QStringLiteral("inst-c"),
        crashes({{"2023-11-08", "iPhone", 7}, {"2023-11-09", "iPhone", 8}, {"2023-11-10", "iPhone", 9}}));
    orvtest::LogCapture log;
    engine->sync(job());
    EXPECT_TRUE(log.text().contains(QStringLiteral("InstanceCache: pruned 2 superseded file(s)")));
    EXPECT_EQ(cacheFiles(), QStringList{"2023-11-13__inst-c.tsv.gz"});
    {
        // The block closes the store before the next sync opens the same database.
        AnalyticsStore store(cacheDir.child(QStringLiteral("analytics.sqlite")), true);
        // The key is the cached file's name without its ending, so the ledger and the folder can
        // be compared entry by entry: both hold inst-c alone.
        EXPECT_EQ(store.instanceKeys(crashReport), QSet<QString>{QStringLiteral("2023-11-13__inst-c")});
    }
    EXPECT_EQ(totals().at(QStringLiteral("2023-11-08")).at(QStringLiteral("crashes")), 7);

    // Deleting the raw cache of superseded instances must not make the next sync fetch them again.
    engine->sync(job());
    // The server still lists inst-a and inst-b, while their files and ledger rows are gone. A
    // count of one shows that being absent from both is not taken as a reason to download them.
    EXPECT_EQ(server.requests("GET", "/v1/analyticsReportInstances/inst-a/segments").size(), 1u);
    EXPECT_EQ(server.requests("GET", "/v1/analyticsReportInstances/inst-b/segments").size(), 1u);
}

struct SegmentFault {
    const char* name;
    // Scripts inst-b's segment (`gzip` is its good body).
    std::function<void(orvtest::SyncFixture&, const QByteArray& gzip)> inject;
    // The waits expected between tries, in order. Empty means that the fault must not lead to a
    // retry.
    std::vector<double> waits;
};

// Takes over the fixture's scripts and helpers and adds the fault as a parameter; each fault runs
// as a test of its own, with its own fixture.
class SegmentFaultTest : public SyncEngineTest, public ::testing::WithParamInterface<SegmentFault> {};

TEST_P(SegmentFaultTest, SkipsTheInstanceKeepsDatabaseAndCacheConsistentAndRecoversLater) {
    scriptOneApp();
    // The same rows that scriptOneApp gives inst-b, so a fault can spoil a body that would
    // otherwise be accepted.
    const QByteArray good = orv::gzipped(crashes({{"2023-11-09", "iPhone", 5}, {"2023-11-10", "iPad", 4}}));
    // Comes after scriptOneApp, because the fault replaces the good answer scripted there for
    // inst-b.
    GetParam().inject(*this, good);
    orvtest::LogCapture log;

    engine->sync(job());
    EXPECT_TRUE(log.text().contains(QStringLiteral("SyncEngine: skip App Crashes 2023-11-12: ")));
    // Without inst-b the 9th falls back to the 1 of inst-a, and the 10th, which inst-b alone
    // carries, has no row at all. One bad instance therefore costs its own values and nothing
    // else.
    const auto days = totals();
    EXPECT_EQ(days.size(), 2u);
    EXPECT_EQ(days.at(QStringLiteral("2023-11-09")).at(QStringLiteral("crashes")), 1);  // from inst-a only
    EXPECT_FALSE(days.count(QStringLiteral("2023-11-10")));
    // No file for inst-b, not even a partial one: had one stayed, the cache would name an instance
    // that the database never took in.
    EXPECT_EQ(cacheFiles(), QStringList{"2023-11-10__inst-a.tsv.gz"});
    EXPECT_TRUE(temporaryFiles().isEmpty());
    EXPECT_EQ(segmentWaits, GetParam().waits);

    // Puts the good answer back. The failed instance must not have been noted as read, or the next
    // sync would pass it over and the totals would stay at 1 for the 9th.
    scriptSegment(QStringLiteral("inst-b"),
                  crashes({{"2023-11-09", "iPhone", 5}, {"2023-11-10", "iPad", 4}}));
    engine->sync(job());
    EXPECT_EQ(totals().at(QStringLiteral("2023-11-10")).at(QStringLiteral("crashes")), 4);
    EXPECT_EQ(totals().at(QStringLiteral("2023-11-09")).at(QStringLiteral("crashes")), 5);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SegmentFaultTest,
    ::testing::Values(
        SegmentFault{"DroppedMidSegment",
                     [](orvtest::SyncFixture& t, const QByteArray& gzip) {
                         // Scripts the segment with its whole body first; the next call then
                         // replaces the download's answer alone with one that breaks off halfway.
                         t.scriptSegmentBody(QStringLiteral("inst-b"), gzip);
                         t.fake().set("GET", t.segmentPath(QStringLiteral("inst-b")),
                                      FakeASCServer::droppedAfter(gzip, size_t(gzip.size() / 2),
                                                                  "application/a-gzip"));
                     },
                     {}},
        SegmentFault{"ServerErrorEveryTime",
                     [](orvtest::SyncFixture& t, const QByteArray&) {
                         // The segment is still listed as scriptOneApp left it; just its download
                         // fails. This is the one fault here that is tried again, each wait twice
                         // as long as the one before, until the instance is given up.
                         t.fake().set("GET", t.segmentPath(QStringLiteral("inst-b")),
                                      FakeASCServer::empty(503));
                     },
                     {1, 2, 4, 8}},
        SegmentFault{"TruncatedGzip",
                     [](orvtest::SyncFixture& t, const QByteArray& gzip) {
                         // A gzip stream ends with eight bytes of checksum and length. Cutting
                         // twelve removes those and the end of the compressed data too, so the
                         // stream can't be inflated to its end.
                         t.scriptSegmentBody(QStringLiteral("inst-b"), gzip.left(gzip.size() - 12));
                     },
                     {}},
        SegmentFault{"NotGzipAtAll",
                     [](orvtest::SyncFixture& t, const QByteArray&) {
                         t.scriptSegmentBody(QStringLiteral("inst-b"), "plain words");
                     },
                     {}},
        // A small segment that inflates to one endless line (no line feed in 8 MB).
        SegmentFault{"OneEndlessLine",
                     [](orvtest::SyncFixture& t, const QByteArray&) {
                         // The header line is correct and ends in a line feed; the row after it is
                         // 8,388,608 sevens with no line feed. The compressed body stays small, so
                         // a limit on the download's size would not stop it.
                         t.scriptSegmentBody(QStringLiteral("inst-b"),
                                             orv::gzipped("Date\tDevice\tCrashes\tUnique Devices\n" +
                                                          QByteArray(8 << 20, '7')));
                     },
                     {}},
        SegmentFault{"NotUTF8",
                     [](orvtest::SyncFixture& t, const QByteArray&) {
                         // The byte 0xFF occurs nowhere in valid UTF-8. The header, the column
                         // count and the compression are all in order, so the encoding alone is at
                         // fault.
                         t.scriptSegmentBody(
                             QStringLiteral("inst-b"),
                             orv::gzipped("Date\tDevice\tCrashes\tUnique Devices\n2023-11-10\t\xff\t1\t1\n"));
                     },
                     {}}),
    [](const ::testing::TestParamInfo<SegmentFault>& info) { return std::string(info.param.name); });

TEST_F(SyncEngineTest, AStalledServerEndsTheSyncAtTheDeadlineAndFreesTheWorker) {
    // Short deadlines stand in for the real ones; the server sends a byte every 20 ms, so no idle
    // limit would ever end the transfer.
    CurlSegmentLoader shortLoader(CurlSegmentLoader::Limits{5, 0.3, qint64(512) << 20});
    // The wait callback returns at once, so no pause between tries adds to the time measured here.
    SyncEngine shortEngine(shortLoader, [](double, const qsw::CancelToken&) {});
    struct Case {
        const char* name;
        std::string stalled;
    };
    for (const Case& c : {Case{"a listing", "/v1/analyticsReports/r-crash/instances"},
                          Case{"a segment", segmentPath(QStringLiteral("inst-b"))}}) {
        SCOPED_TRACE(c.name);
        // Scripted anew for each case: this puts back the listing that the case before left
        // stalled. The stalled answer has to be set after it, or it would be overwritten.
        scriptOneApp();
        // The two cases meet different limits: a listing goes through the client and a segment
        // through shortLoader, so both are given the short deadline. The client's limit on body
        // size stays as it is.
        client->setTransferLimits({ASCServerInterface::documentLimits.maxBodyBytes, 0.3});
        server.set("GET", c.stalled, FakeASCServer::trickle(std::chrono::milliseconds(20)));
        const size_t olderFetched = server.requests("GET", segmentPath(QStringLiteral("inst-a"))).size();
        try {
            // A deadline passed on a segment ends the whole sync, unlike the faults above, which
            // skip one instance and go on.
            shortEngine.sync(job());
            ADD_FAILURE() << "a stalled server must end the sync";
        } catch (const qsw::TransportError& error) {
            EXPECT_TRUE(error.isTimedOut());
        }
        // Nothing more was asked after the stalled transfer: the newest instance comes first.
        EXPECT_EQ(server.requests("GET", segmentPath(QStringLiteral("inst-a"))).size(), olderFetched);
    }
}

TEST_F(SyncEngineTest, AWrongChecksumSkipsTheInstance) {
    scriptOneApp();
    // The body is good gzip with a valid row, so the checksum that does not belong to it is the
    // sole reason to skip the instance. The older inst-a is still read and cached.
    scriptSegment(QStringLiteral("inst-b"), crashes({{"2023-11-10", "iPad", 4}}), QByteArray(32, '0'));
    orvtest::LogCapture log;
    engine->sync(job());
    EXPECT_TRUE(log.text().contains(QStringLiteral("Checksum mismatch")));
    EXPECT_FALSE(totals().count(QStringLiteral("2023-11-10")));
    EXPECT_EQ(cacheFiles(), QStringList{"2023-11-10__inst-a.tsv.gz"});
}

TEST_F(SyncEngineTest, ARefusedListingLeavesOnlyItsReportAsItWasAndNamesIt) {
    // The ONGOING crash report's listing is refused; the snapshot request's crash report goes on.
    const auto scriptWithSnapshot = [&] {
        scriptOneApp();
        // Replaces the request list that scriptOneApp has just set, so it has to come after it.
        scriptRequests({request(QStringLiteral("req-1"), QStringLiteral("ONGOING")),
                        request(QStringLiteral("req-2"), QStringLiteral("ONE_TIME_SNAPSHOT"))});
        scriptReports(QStringLiteral("req-2"), {report(QStringLiteral("r-snap"), crashReport)});
        scriptInstances(QStringLiteral("r-snap"),
                        {instance(QStringLiteral("inst-s"), QStringLiteral("2023-11-11"))});
        // The one date here, 1 November, is in no other instance, so reading the snapshot can't
        // alter the 9th, which is compared below.
        scriptSegment(QStringLiteral("inst-s"), crashes({{"2023-11-01", "iPhone", 6}}));
    };
    const std::string listing = "/v1/analyticsReports/r-crash/instances";
    struct Case {
        const char* name;
        std::function<void()> script;
        QString error;
    };
    const QList<Case> cases = {
        {"an instance named by a path instead of a day",
         [&] {
             scriptInstances(QStringLiteral("r-crash"),
                             {instance(QStringLiteral("inst-a"), QStringLiteral("2023-11-10")),
                              instance(QStringLiteral("x"), QStringLiteral("../../../outside"))});
         },
         QStringLiteral(
             "App Crashes: Malformed ASC response: report instance is missing its id or processing date")},
        {"a next link that repeats",
         [&] {
             // The page served under this link carries the same link again, so following it would
             // never come to an end.
             server.set("GET", listing,
                        FakeASCServer::json(
                            200, FakeASCServer::page(
                                     {instance(QStringLiteral("inst-a"), QStringLiteral("2023-11-10"))},
                                     server.nextLink(QString::fromStdString(listing + "?cursor=1")))));
         },
         QStringLiteral(
             "App Crashes: Malformed ASC response: /v1/analyticsReports/r-crash/instances: invalid next "
             "page")},
        {"a listing longer than any real one",
         [&] {
             client->setMaxPages(2);
             server.set("GET", listing,
                        FakeASCServer::json(
                            200, FakeASCServer::page(
                                     {}, server.nextLink(QString::fromStdString(listing + "?cursor=1")))));
             // Each further page links onward with a cursor of its own, so the check for a
             // repeated link has nothing to object to and the limit of two pages is what ends the
             // listing.
             for (int page = 2; page <= 3; ++page)
                 server.on(
                     "GET", listing,
                     FakeASCServer::json(
                         200, FakeASCServer::page({}, server.nextLink(QString::fromStdString(
                                                          listing + "?cursor=" + std::to_string(page))))));
         },
         QStringLiteral(
             "App Crashes: Malformed ASC response: /v1/analyticsReports/r-crash/instances: more than 2 "
             "pages")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no database and no cached files, so the totals taken below come
        // from its own first sync.
        QDir(root.path() + "/cache").removeRecursively();
        // A case may lower the page limit on the shared client, so it is put back before the next
        // one runs.
        client->setMaxPages(ASCServerInterface::defaultMaxPages);
        scriptOneApp();
        engine->sync(job());
        const auto before = totals();

        // The order matters: the snapshot script sets good answers throughout, and the case then
        // spoils the listing of the ONGOING crash report alone.
        scriptWithSnapshot();
        c.script();
        // The server's record runs on across the cases, so the single new download is counted from
        // here.
        const size_t fetched = server.requests("GET", segmentPath(QStringLiteral("inst-s"))).size();
        const SyncEngine::Result result = engine->sync(job());
        EXPECT_EQ(result.refusedReports, QStringList{c.error});
        // The refused report kept what it had; the other one was read.
        EXPECT_EQ(totals().at(QStringLiteral("2023-11-09")), before.at(QStringLiteral("2023-11-09")));
        EXPECT_EQ(server.requests("GET", segmentPath(QStringLiteral("inst-s"))).size(), fetched + 1);
        EXPECT_EQ(result.metricsFile.status.snapshot.reports.at(crashReport).instancesFound, 1);
        // Three steps up from cache/instances/123456/App_Crashes lead to cache/outside, where the
        // path given as a processing day would point. The next line looks one folder higher.
        EXPECT_FALSE(QFileInfo::exists(root.path() + "/cache/outside"));
        EXPECT_FALSE(QFileInfo::exists(root.path() + "/outside"));
    }
}

TEST_F(SyncEngineTest, AServerErrorWhileListingFailsTheSyncAndLeavesTheDatabaseAsItWas) {
    scriptOneApp();
    engine->sync(job());
    const auto before = totals();
    // A malformed listing above costs its own report and the sync goes on. An error status from
    // the server fails the sync as a whole, and what was stored before must still be there.
    server.set("GET", "/v1/analyticsReports/r-crash/instances", FakeASCServer::error(500, "", "Oops"));
    EXPECT_THROW(engine->sync(job()), qsw::Error);
    EXPECT_EQ(totals(), before);
    // The pair whose pull failed still counts in progress.
    qint64 position = 0;
    while (ReportSpec::all()[position].name != crashReport) ++position;
    // The index counts from 0, so the failed pair is number position + 1, and the step before the
    // pairs adds one more. At index 3 it would be 5.
    EXPECT_EQ(progressSeen.back().completed, position + 2);
}

TEST_F(SyncEngineTest, AWithdrawnValueFallsBackToTheSnapshotRequestBelow) {
    const QString discovery = QStringLiteral("App Store Discovery and Engagement Standard");
    const QByteArray header = "Date\tEvent\tPage Type\tSource Type\tCounts\tUnique Counts\n";
    scriptRequests({request(QStringLiteral("req-1"), QStringLiteral("ONGOING")),
                    request(QStringLiteral("snap-1"), QStringLiteral("ONE_TIME_SNAPSHOT"))});
    scriptReports(QStringLiteral("req-1"), {report(QStringLiteral("r-disc"), discovery)});
    scriptReports(QStringLiteral("snap-1"), {report(QStringLiteral("r-snap"), discovery)});
    // Both requests have an instance of the same processing day, so the day can't decide between
    // them: the value comes from the request that ranks higher, here the ONGOING one.
    scriptInstances(QStringLiteral("r-disc"),
                    {instance(QStringLiteral("on-1"), QStringLiteral("2023-11-10"))});
    scriptInstances(QStringLiteral("r-snap"),
                    {instance(QStringLiteral("snap-i"), QStringLiteral("2023-11-10"))});
    scriptSegment(QStringLiteral("on-1"), header +
                                              "2023-11-09\tImpression\tStore tab\tSearch\t10\t8\n"
                                              "2023-11-09\tPage view\tProduct page\tSearch\t4\t3\n");
    scriptSegment(QStringLiteral("snap-i"), header + "2023-11-09\tPage view\tProduct page\tSearch\t9\t7\n");
    const SyncEngine::Result first = engine->sync(job());
    EXPECT_TRUE(first.metricsFile.status.snapshot.present);
    EXPECT_EQ(first.metricsFile.status.snapshot.reports.at(discovery).instancesFound, 1);
    // The ONGOING file says 4 views and 3 unique, the snapshot 9 and 7. The 3 shows that page
    // views are taken from the unique column and that ONGOING wins while it has a value.
    EXPECT_EQ(totals(discovery).at(QStringLiteral("2023-11-09")).at(QStringLiteral("pageViews")), 3);

    // A newer ONGOING instance of the day holds no page view any more: the value falls back to the
    // snapshot request's retained file, without downloading it again.
    scriptInstances(QStringLiteral("r-disc"),
                    {instance(QStringLiteral("on-1"), QStringLiteral("2023-11-10")),
                     instance(QStringLiteral("on-2"), QStringLiteral("2023-11-11"))});
    scriptSegment(QStringLiteral("on-2"), header + "2023-11-09\tImpression\tStore tab\tSearch\t12\t9\n");
    orvtest::LogCapture log;
    const SyncEngine::Result second = engine->sync(job());
    const auto day = totals(discovery).at(QStringLiteral("2023-11-09"));
    EXPECT_EQ(day.at(QStringLiteral("impressions")), 12);
    // Not 3: the newer instance takes the whole day from on-1, including the page view it no
    // longer holds. With nothing left at the ONGOING level, the 7 from the snapshot file shows
    // through. Impressions come from the plain count, 12, and not from the 9 unique ones.
    EXPECT_EQ(day.at(QStringLiteral("pageViews")), 7);
    EXPECT_TRUE(
        log.text().contains(QStringLiteral("SyncEngine: App Store Discovery and Engagement Standard withdrew "
                                           "a metric; re-derived 1 date(s) from 1")));
    // One download in two syncs: the second sync took the value from the file kept in the cache.
    EXPECT_EQ(server.requests("GET", segmentPath(QStringLiteral("snap-i"))).size(), 1u);
    EXPECT_TRUE(second.unreachable.isEmpty());
}

TEST_F(SyncEngineTest, AMovedLadderRecomputesPrecedenceFromTheRetainedFiles) {
    // The ONGOING request stays first; the snapshot requests follow in the order given, and that
    // order is what the test changes.
    const auto snapshotsListed = [&](const QStringList& order) {
        QJsonArray requests{request(QStringLiteral("req-1"), QStringLiteral("ONGOING"))};
        for (const QString& id : order) requests.append(request(id, QStringLiteral("ONE_TIME_SNAPSHOT")));
        scriptRequests(requests);
    };
    snapshotsListed({"snap-1", "snap-2"});
    // The ONGOING request lists no reports, so it can't supply the day and hide which snapshot
    // request wins.
    scriptReports(QStringLiteral("req-1"), {});
    scriptReports(QStringLiteral("snap-1"), {report(QStringLiteral("r-1"), crashReport)});
    scriptReports(QStringLiteral("snap-2"), {report(QStringLiteral("r-2"), crashReport)});
    scriptInstances(QStringLiteral("r-1"), {instance(QStringLiteral("one"), QStringLiteral("2023-11-10"))});
    scriptInstances(QStringLiteral("r-2"), {instance(QStringLiteral("two"), QStringLiteral("2023-11-10"))});
    // The two instances share their processing day, data date and device. They differ in the
    // request they belong to and in the value, 1 or 2, so the total tells which request won.
    scriptSegment(QStringLiteral("one"), crashes({{"2023-11-09", "iPhone", 1}}));
    scriptSegment(QStringLiteral("two"), crashes({{"2023-11-09", "iPhone", 2}}));
    engine->sync(job());
    EXPECT_EQ(totals().at(QStringLiteral("2023-11-09")).at(QStringLiteral("crashes")), 1);

    // The same requests, instances and files as before, with just the order turned round: the
    // total has to move from 1 to 2 although there is nothing new to download.
    snapshotsListed({"snap-2", "snap-1"});
    orvtest::LogCapture log;
    engine->sync(job());
    EXPECT_EQ(totals().at(QStringLiteral("2023-11-09")).at(QStringLiteral("crashes")), 2);
    EXPECT_TRUE(log.text().contains(
        QStringLiteral("SyncEngine: the request ladder moved; re-reading every instance")));
    // The scripts hold a single calendar date. The count of 2 comes from its being held by two
    // instances, one under each snapshot request.
    EXPECT_TRUE(
        log.text().contains(QStringLiteral("SyncEngine: the ladder moved; replayed 2 date(s) from 2 retained "
                                           "instance(s) across 2 scope(s), 0 day(s) naming no instance")));
    EXPECT_EQ(server.requests("GET", segmentPath(QStringLiteral("one"))).size(), 1u);
    EXPECT_EQ(server.requests("GET", segmentPath(QStringLiteral("two"))).size(), 1u);
}

TEST_F(SyncEngineTest, LegacyFilesWithoutADatabaseWaitForTheImport) {
    scriptOneApp();
    // A history file in the app's folder is enough to hold the sync back as long as there is no
    // database beside it.
    orvtest::writeFile(cacheDir.path() + "/.report-history.json.gz", "x");
    try {
        engine->sync(job());
        FAIL();
    } catch (const SyncEngine::SyncError& error) {
        EXPECT_EQ(error.kind(), SyncEngine::SyncError::Kind::awaitingAnalyticsImport);
    }
    // The refusal has to come before the database is created: once the file existed, even empty,
    // the legacy files would no longer count and the next sync would go ahead without them.
    EXPECT_FALSE(QFileInfo::exists(cacheDir.path() + "/analytics.sqlite"));
}

TEST_F(SyncEngineTest, SubmittedJobsCompleteOnceOnTheContextThread) {
    scriptOneApp();
    QObject context;
    std::vector<bool> outcomes;
    // The job runs apart from this thread, and its completion is delivered on the thread that
    // context lives on. That is this test's thread, so the callback can run only while events are
    // processed here.
    engine->submit(job(), &context,
                   [&](std::optional<SyncEngine::Result> result, std::exception_ptr failure) {
                       // The callback appends to outcomes without a lock, which is sound just
                       // because it runs on the thread that also reads the vector.
                       EXPECT_EQ(QThread::currentThread(), context.thread());
                       outcomes.push_back(result.has_value() && !failure);
                   });
    EXPECT_TRUE(outcomes.empty());  // never inline
    ASSERT_TRUE(orvtest::waitUntil([&] { return !outcomes.empty(); }));
    // Gives a second completion, if one were queued, the chance to arrive. The comparison with a
    // vector of exactly one true would then fail.
    orvtest::drainEvents();
    EXPECT_EQ(outcomes, std::vector<bool>{true});
}

}  // namespace
