// One row's sync and its file uploads against the App Store Connect stand-in, with waits recorded
// on an injected clock.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "ScreenshotStandIn.h"
#include "support/LogCapture.h"

using namespace orv;
using orvtest::FakeASCServer;
using orvtest::Remote;
using orvtest::reorderedIDs;
using orvtest::ScreenshotStandIn;
using orvtest::setsAnswer;

class ScreenshotSyncTest : public ScreenshotStandIn {
protected:
    // Syncs one en-US row into localization "L1", the same ID that appears in the listing path the
    // tests script. By default isStopping never asks for a stop; a test passes its own to end the
    // run at a chosen point.
    ScreenshotSync::Outcome run(
        const QList<ScreenshotFile>& files, std::function<bool()> isStopping = [] { return false; }) {
        ScreenshotUploadPlan::Row row;
        row.locale = "en-US";
        row.displayType = "APP_IPHONE_67";
        row.files = files;
        return sync->sync(row, "L1", isStopping,
                          [this](const ScreenshotSync::Stage& s) { stages.push_back(s); });
    }

    // Reports are appended in the order they arrive and are not cleared between runs, so fixed
    // indexes fit only a test that calls run() once.
    std::vector<ScreenshotSync::Stage> stages;
};

TEST_F(ScreenshotSyncTest, NewSetGetsEveryFileInOrder) {
    orvtest::LogCapture log;
    const QList<ScreenshotFile> files = {file("01.png"), file("02.png"), file("03.png")};
    // The first listing has no set, so the sync must create one. The second is read after the
    // ordering and feeds the "Apple now has 3" log line checked at the end.
    remoteSets({setsAnswer({}, {}), setsAnswer("newset", {{"r1", "abc"}, {"r2", "abc"}, {"r3", "abc"}})});
    // Each pair is a part's offset and length, so {0, 20} means the whole file goes up in a single
    // PUT.
    for (const QString id : {"r1", "r2", "r3"}) reserve(id, {{0, 20}});

    const auto outcome = run(files);
    // Three sent, no failure, not stopped, and the set changed.
    EXPECT_EQ(outcome, (ScreenshotSync::Outcome{3, {}, 0, std::nullopt, false, true}));
    ASSERT_EQ(server.requests("POST", "/v1/appScreenshotSets").size(), 1u);
    const auto reservations = server.requests("POST", "/v1/appScreenshots");
    ASSERT_EQ(reservations.size(), 3u);
    EXPECT_EQ(reservations[0].json()["data"].toObject()["attributes"].toObject()["fileName"].toString(),
              "01.png");
    // Reservation r1 belongs to files[0], r2 to files[1] and so on, so each commit must carry the
    // checksum of its own file and not that of a neighbour.
    for (int i = 0; i < 3; ++i) {
        const auto commit =
            server.requests("PATCH", QString("/v1/appScreenshots/r%1").arg(i + 1).toStdString());
        ASSERT_EQ(commit.size(), 1u);
        EXPECT_EQ(
            commit[0].json()["data"].toObject()["attributes"].toObject()["sourceFileChecksum"].toString(),
            files[i].checksum);
    }
    const auto reorder =
        server.requests("PATCH", "/v1/appScreenshotSets/newset/relationships/appScreenshots");
    ASSERT_EQ(reorder.size(), 1u);
    EXPECT_EQ(reorderedIDs(reorder[0]), (QStringList{"r1", "r2", "r3"}));
    EXPECT_EQ(syncWaits, (std::vector<double>{2}));  // one poll round
    // The report at index 1 is the first sending one, with 0 of 3 done, so one report comes before
    // it; processing is the last of the five.
    ASSERT_EQ(stages.size(), 5u);
    EXPECT_EQ(stages[1], (ScreenshotSync::Stage{ScreenshotSync::Stage::Kind::sending, 0, 3}));
    EXPECT_EQ(stages[4].kind, ScreenshotSync::Stage::Kind::processing);
    const QString text = log.text();
    EXPECT_TRUE(
        text.contains("ScreenshotSync en-US APP_IPHONE_67: Apple has 0 []; keeping 0, deleting 0, sending 3"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("ScreenshotSync en-US APP_IPHONE_67: sent #1: 1 [COMPLETE abc]"));
    EXPECT_TRUE(
        text.contains("ScreenshotSync en-US APP_IPHONE_67: ordered 3; Apple now has 3 [COMPLETE abc, "));
}

// Two runs against the same set: the first finds every file already there, the second finds one
// unusable match and one duplicate file.
TEST_F(ScreenshotSyncTest, MatchingSetIsOnlyReorderedAndUnfinishedMatchesAreReplaced) {
    orvtest::LogCapture log;
    const QList<ScreenshotFile> files = {file("01.png"), file("02.png"), file("03.png")};
    // The remote order is c, a, b while the plan wants a, b, c. The checksum of "a" is in upper
    // case, so the match must ignore case or 01.png would be sent again.
    const QList<Remote> same = {
        {"c", files[2].checksum}, {"a", files[0].checksum.toUpper()}, {"b", files[1].checksum}};
    remoteSets({setsAnswer("set", same)});
    // Nothing is sent, yet the last field is true: putting the set in order alone counts as a
    // change.
    EXPECT_EQ(run(files), (ScreenshotSync::Outcome{0, {}, 0, std::nullopt, false, true}));
    EXPECT_TRUE(server.requests("POST", "/v1/appScreenshots").empty());
    EXPECT_TRUE(server.requests("DELETE", "/v1/appScreenshots/a").empty());
    const auto reorder = server.requests("PATCH", "/v1/appScreenshotSets/set/relationships/appScreenshots");
    ASSERT_EQ(reorder.size(), 1u);
    EXPECT_EQ(reorderedIDs(reorder[0]), (QStringList{"a", "b", "c"}));
    EXPECT_TRUE(log.text().contains("keeping 3, deleting 0, sending 0"));

    // A refused match and a second file of the same content: the old one goes, two are sent.
    server.set("GET", "/v1/appStoreVersionLocalizations/L1/appScreenshotSets",
               FakeASCServer::json(
                   200, setsAnswer("set", {{"a", files[0].checksum, "FAILED"}, {"b", files[1].checksum}})));
    // The second run must delete "a", so its DELETE needs an answer.
    server.on("DELETE", "/v1/appScreenshots/a", FakeASCServer::empty(204));
    newGroup = true;
    reserve("n1", {{0, 20}});
    reserve("n2", {{0, 20}});
    // The copy keeps the checksum of files[1] and differs only in its path. One remote screenshot
    // can stand for one file, so "b" serves 02.png and the copy finds nothing left to match.
    ScreenshotFile copy = files[1];
    copy.relativePath = "en-US/02 copy.png";
    const auto outcome = run({files[0], files[1], copy});
    // n1 replaces the failed "a" and n2 is the copy; "b" is kept and not counted as sent.
    EXPECT_EQ(outcome.sent, 2);
    EXPECT_EQ(server.requests("DELETE", "/v1/appScreenshots/a").size(), 1u);
    // The server still holds the first run's reorder under this path, so the newest request is the
    // one to check.
    const auto second = server.requests("PATCH", "/v1/appScreenshotSets/set/relationships/appScreenshots");
    EXPECT_EQ(reorderedIDs(second.back()), (QStringList{"n1", "b", "n2"}));
}

// Calls upload() directly, without a plan row, to check how one file is cut into parts, which
// statuses are tried again, and what becomes of the reservation when the upload fails.
TEST_F(ScreenshotSyncTest, PartsAreSlicedRetriedAndTheirReservationsCleared) {
    const ScreenshotFile f = file("01.png", 20);
    // Two parts, each its own slice, with the reservation's headers.
    reserve("two", {{0, 10}, {10, 10}});
    EXPECT_EQ(sync->upload(f, "set"), "two");
    const QByteArray whole = orvtest::readFile(*f.uploadPath);
    // The parts {0, 10} and {10, 10} of a 20-byte file must meet exactly: the first ten bytes,
    // then everything from byte 10 on.
    EXPECT_EQ(QByteArray::fromStdString(server.requests("PUT", "/upload/two/0")[0].body), whole.left(10));
    EXPECT_EQ(QByteArray::fromStdString(server.requests("PUT", "/upload/two/1")[0].body), whole.mid(10));
    EXPECT_EQ(server.requests("PUT", "/upload/two/1")[0].header("Content-Type"), "image/png");

    // `statuses` answers the successive tries of one PUT, `waits` are the pauses expected between
    // those tries, and `error` is empty when the upload should succeed.
    struct Case {
        const char* name;
        std::vector<int> statuses;
        std::vector<double> waits;
        std::optional<QString> error;
    };
    // A 503 is tried again after waits of 1, 2 and 3, which makes four tries at most: a 200 on the
    // fourth recovers, a fourth 503 is reported. A 404 is final at once, with no wait.
    const std::vector<Case> cases = {
        {"recovers", {503, 503, 503, 200}, {1, 2, 3}, std::nullopt},
        {"gives up", {503, 503, 503, 503}, {1, 2, 3}, "HTTP status 503"},
        {"not found", {404}, {}, "HTTP status 404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newGroup = true;
        // The ID becomes part of a URL path, so "gives up" turns into "r-gives-up".
        const QString id = QString("r-%1").arg(c.name).replace(' ', '-');
        reserve(id, {{0, 20}});
        const std::string put = QString("/upload/%1/0").arg(id).toStdString();
        // The first status takes the place of the PUT's scripted answer and the rest are queued
        // behind it, one for each further try.
        server.set("PUT", put, FakeASCServer::empty(c.statuses[0]));
        for (size_t i = 1; i < c.statuses.size(); ++i)
            server.on("PUT", put, FakeASCServer::empty(c.statuses[i]));
        // Waits pile up across cases, so each case starts from an empty list.
        syncWaits.clear();
        std::optional<QString> error;
        try {
            sync->upload(f, "set");
        } catch (const std::exception& e) {
            error = qsw::describe(e);
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(syncWaits, c.waits);
        // A failed upload deletes its reservation exactly once; a successful one must leave it,
        // since it is now the screenshot.
        EXPECT_EQ(server.requests("DELETE", ("/v1/appScreenshots/" + id).toStdString()).size(),
                  c.error ? 1u : 0u);
    }

    // A part past the end is never sent; a refused commit reports itself, not the clean-up.
    newGroup = true;
    // The second part would end at 10 + 11 = 21, one byte past the 20-byte file.
    reserve("outside", {{0, 10}, {10, 11}});
    try {
        sync->upload(f, "set");
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_EQ(qsw::describe(e), "Malformed ASC response: upload part outside 01.png");
    }
    EXPECT_TRUE(server.requests("PUT", "/upload/outside/1").empty());
    // The reservation was already made when the bad part was found, so it still has to be deleted.
    EXPECT_EQ(server.requests("DELETE", "/v1/appScreenshots/outside").size(), 1u);
    newGroup = true;
    reserve("nocommit", {{0, 20}});
    server.set("PATCH", "/v1/appScreenshots/nocommit",
               FakeASCServer::error(409, "STATE_ERROR", "Bad", "Checksum mismatch"));
    // The clean-up fails as well, so two errors compete and the test can tell which one upload()
    // reports.
    server.set("DELETE", "/v1/appScreenshots/nocommit",
               FakeASCServer::error(500, "X", "Down", "Delete failed"));
    try {
        sync->upload(f, "set");
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_EQ(qsw::describe(e), "HTTP status 409");  // the commit's error, not the failed delete's
    }
    // Only that a delete was tried matters here; the number of tries after a 500 is left open.
    EXPECT_GE(server.requests("DELETE", "/v1/appScreenshots/nocommit").size(), 1u);
}

// "slow" stays in processing for good, while "done" has reached a final state, FAILED, by its
// first read.
TEST_F(ScreenshotSyncTest, PollEndsAtItsLimit) {
    reserve("slow", {{0, 20}}, "PROCESSING");
    newGroup = true;
    reserve("done", {{0, 20}}, "FAILED");
    // With no IDs there is nothing to poll, so the call returns without a single wait.
    EXPECT_TRUE(sync->waitForProcessing({}).isEmpty());
    EXPECT_TRUE(syncWaits.empty());
    const auto results = sync->waitForProcessing({"slow", "done"});
    // A screenshot that never finishes is left out of the results instead of raising an error, so
    // callers have to allow for missing keys.
    EXPECT_EQ(results.keys(), QStringList{"done"});
    // The limit is 150 rounds. They pass on the injected clock, so the test does not sleep through
    // them.
    EXPECT_EQ(syncWaits.size(), 150u);
    // An ID with a final state drops out of later rounds: "done" is read once although "slow"
    // keeps the polling going.
    EXPECT_EQ(server.requests("GET", "/v1/appScreenshots/done").size(), 1u);
}

// Three runs of the same five files, each cut short at a different point: before any change,
// between two uploads, and by a refused reservation.
TEST_F(ScreenshotSyncTest, StopsRejectionsAndBrokenUploads) {
    orvtest::LogCapture log;
    QList<ScreenshotFile> five;
    for (int i = 1; i <= 5; ++i) five << file(QString("0%1.png").arg(i));
    // This checksum matches none of the five files, so an uninterrupted run would delete the
    // screenshot.
    const QList<Remote> old = {{"old", "0000"}};

    // A stop asked for before anything changed leaves the set alone.
    remoteSets({setsAnswer("set", old)});
    EXPECT_EQ(run(five, [] { return true; }), (ScreenshotSync::Outcome{0, {}, 0, std::nullopt, true, false}));
    EXPECT_TRUE(server.requests("DELETE", "/v1/appScreenshots/old").empty());

    // A stop after the second upload: both are polled and ordered; one was refused.
    server.on("DELETE", "/v1/appScreenshots/old", FakeASCServer::empty(204));
    newGroup = true;
    reserve("s1", {{0, 20}});
    reserve("s2", {{0, 20}}, "FAILED", {"Too large.", "Wrong size."});
    int asked = 0;
    // Asks 1 to 3 answer no, covering the delete and the first two files; ask 4, before the third
    // file, answers 4 > 3 and stops the run.
    const auto stopped = run(five, [&] { return ++asked > 3; });  // once before deleting, then per file
    EXPECT_EQ(stopped.sent, 2);
    EXPECT_TRUE(stopped.stopped);
    // The messages of one screenshot are joined with a space and reported under the file's name.
    EXPECT_EQ(stopped.rejected, (QList<ScreenshotSync::Rejection>{{"02.png", "Too large. Wrong size."}}));
    // A refused screenshot is removed from the set, which is why the ordering below names only s1
    // although two were sent.
    EXPECT_EQ(server.requests("DELETE", "/v1/appScreenshots/s2").size(), 1u);
    EXPECT_EQ(reorderedIDs(
                  server.requests("PATCH", "/v1/appScreenshotSets/set/relationships/appScreenshots").back()),
              QStringList{"s1"});

    // The third of five failing: the two sent count, and are put in order.
    server.set("GET", "/v1/appStoreVersionLocalizations/L1/appScreenshotSets",
               FakeASCServer::json(200, setsAnswer("set", {})));
    newGroup = true;
    reserve("t1", {{0, 20}});
    reserve("t2", {{0, 20}});
    // Queued behind the reservations for t1 and t2, so it is the third POST that is refused.
    server.on("POST", "/v1/appScreenshots",
              FakeASCServer::error(403, "FORBIDDEN_ERROR", "Forbidden", "Not allowed here"));
    const auto broken = run(five);
    EXPECT_EQ(broken.sent, 2);
    // A failed row still reports a change, because two screenshots are already in the set.
    EXPECT_TRUE(broken.didChange);
    ASSERT_TRUE(broken.failure);
    EXPECT_EQ(broken.failure, "HTTP status 403");
    EXPECT_EQ(reorderedIDs(
                  server.requests("PATCH", "/v1/appScreenshotSets/set/relationships/appScreenshots").back()),
              (QStringList{"t1", "t2"}));
    EXPECT_TRUE(server.requests("GET", "/v1/appScreenshots/t1").empty());  // nothing polled
}

// On the stateful stand-in: a set holding a stale screenshot and one of the files is brought into
// line. The stale one goes; the missing file is reserved, sent in parts (the first part's connection
// dropped once and the part sent again), committed with its MD5 and awaited through processing; the
// set ends in the plan's order with nothing left reserved.
TEST_F(ScreenshotSyncTest, StatefulStandInSetIsBroughtIntoLine) {
    // 50 bytes in parts of 16 come to 16 + 16 + 16 + 2, hence four parts for the first file. The
    // second file matches "keep" by checksum and is not sent.
    const QList<ScreenshotFile> files = {file("01.png", 50), file("02.png")};
    const QJsonArray held{
        QJsonObject{{"id", "old"}, {"fileName", "old.png"}, {"checksum", "0000"}},
        QJsonObject{{"id", "keep"}, {"fileName", "02.png"}, {"checksum", files[1].checksum}}};
    const QJsonObject set{{"id", "s1"}, {"displayType", "APP_IPHONE_67"}, {"screenshots", held}};
    const QJsonObject localization{{"id", "L1"}, {"locale", "en-US"}, {"screenshotSets", QJsonArray{set}}};
    const QJsonObject listing{
        {"versions", QJsonArray{QJsonObject{{"id", "v1"}, {"localizations", QJsonArray{localization}}}}}};
    orvtest::StandInScreenshots standIn(listing, {.processingReads = 2, .partSize = 16});
    standIn.serve(server);
    // Part 0 of this file fails once, so only its second try gets through.
    standIn.failPart("en-US/01.png", 0, 1);

    EXPECT_EQ(run(files), (ScreenshotSync::Outcome{1, {}, 0, std::nullopt, false, true}));
    const QJsonObject state = standIn.state();
    const QJsonArray shots = state["sets"][0]["screenshots"].toArray();
    ASSERT_EQ(shots.size(), 2) << QJsonDocument(state).toJson().toStdString();
    EXPECT_EQ(shots[0]["fileName"].toString(), "01.png");
    EXPECT_EQ(shots[0]["checksum"].toString(), files[0].checksum);
    EXPECT_EQ(shots[0]["state"].toString(), "COMPLETE");
    // The original ID shows that the matching screenshot was kept, not deleted and sent again.
    EXPECT_EQ(shots[1]["id"].toString(), "keep");
    EXPECT_EQ(state["openReservations"].toArray(), QJsonArray());
    EXPECT_EQ(server.requests("DELETE", "/v1/appScreenshots/old").size(), 1u);
    // Four parts of 16 bytes at most, the first sent twice; one wait before the second try, then two
    // poll rounds until processing is done.
    int puts = 0;
    for (const auto& request : server.requests())
        if (request.method == "PUT") ++puts;
    EXPECT_EQ(puts, 5);
    EXPECT_EQ(syncWaits, (std::vector<double>{1, 2, 2}));
}
