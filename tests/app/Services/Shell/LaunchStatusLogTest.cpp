// The launch status log over a small data folder: per-app lines with ages and states, problems,
// the history lines read on the pool and written last in the apps' order, and no app identifier.
#include <gtest/gtest.h>

#include "Model/Metrics/AppSyncState.h"
#include "Services/Aggregation/StatusSummaryText.h"
#include "Services/Analytics/ReportHistoryDepthReader.h"
#include "app/Services/Shell/LaunchStatusLog.h"
#include "platform/AppLog.h"
#include "platform/JsonCoding.h"
#include "support/DailyMetricsBuilders.h"
#include "support/DataStoreTestSupport.h"

namespace orvtest {
namespace {

using orv::LaunchStatusLog;

// A fixed clock, handed to the log as its time source, so the ages in the expected lines are
// exact.
const QDateTime now(QDate(2025, 3, 10), QTime(12, 0), Qt::UTC);

// Gives each test a data folder of its own with a store holding one account. Tests add apps
// through the store, place the per-app files in the folder by hand, and then compare the lines
// that run() returns.
class LaunchStatusLogTest : public ::testing::Test {
protected:
    // The store uses the folder and the center, which are declared before it and so are built
    // earlier and destroyed later. The account is declared after it but is also ready by the time
    // this body runs.
    LaunchStatusLogTest() {
        store = std::make_unique<orv::DataStore>(orv::DataStore::Program::application, data.path(), center);
        store->addAccount(account);
    }
    void track(const char* id, bool demo = false) {
        orv::TrackedApp app = makeApp(id, account.id);
        if (demo) app.isDemo = true;
        store->addApp(app);
    }
    // Written directly to the folder, not through the store. The app's id is the file name, so it
    // must match the id given to track().
    void writeSyncState(const char* id, const orv::AppSyncState& state) {
        writeFile(data.file(QStringLiteral("sync-state/%1.json").arg(id)),
                  orv::json::writeDocument(state.toJson()));
    }
    void writeMetrics(const char* id, const orv::AppMetricsFile& file) {
        writeFile(data.file(QStringLiteral("metrics/%1.json").arg(id)),
                  orv::json::writeDocument(file.toJson()));
    }
    // Collects the lines of one complete log. The history lines are written later than the rest,
    // so returning before the written signal would lose them, and the log has to live until then.
    QStringList run() {
        QStringList lines;
        LaunchStatusLog log(
            *store, [&](const QString& line) { lines << line; }, [] { return now; });
        bool written = false;
        QObject::connect(&log, &LaunchStatusLog::written, [&] { written = true; });
        log.logLaunchStatus();
        EXPECT_TRUE(waitUntil([&] { return written; }));
        return lines;
    }
    // Asks the same function the log's references come from, so the tests don't depend on how a
    // reference looks.
    static QString ref(const char* id) { return orv::AppLog::reference("app", QString::fromLatin1(id)); }

    TempDir data;
    orv::NotificationCenter center;
    std::unique_ptr<orv::DataStore> store;
    orv::Account account = makeAccount("A");
};

// With no apps there are no per-app lines and no history lines, yet written must still be
// signalled, or run() would fail its wait.
TEST_F(LaunchStatusLogTest, NoTrackedAppsGiveTheCountAlone) {
    EXPECT_EQ(run(), QStringList{"APP-STATUS launch: 0 tracked app(s)"});
}

TEST_F(LaunchStatusLogTest, EachAppGetsItsLinesAndTheHistoryComesLast) {
    track("111");
    orv::AppSyncState waiting;
    // 90 minutes before the fixed time, which the status line shows as 1.5h ago.
    waiting.backfillRequestedAt = now.addSecs(-90 * 60);
    waiting.lastError = "The key was revoked";
    waiting.reportsNeedSwitchingOn = true;
    writeSyncState("111", waiting);

    track("222");
    orv::AppMetricsFile empty;
    // 30 hours old, which would read as 1.2d ago. The sync time below is 1.5 hours old and is the
    // one expected in the line, so the later of the two counts.
    empty.generatedAt = now.addSecs(-30 * 3600);
    writeMetrics("222", empty);
    // Synced since without a change to its file: the sync state has the time.
    orv::AppSyncState synced;
    synced.lastSyncSucceededAt = now.addSecs(-90 * 60);
    writeSyncState("222", synced);
    // Neither file can be read as what it should be. The log must still finish, with "listing
    // unread" and "analytics database unreadable" in this app's history line.
    writeFile(data.file("listing/222.json"), "{not json");
    writeFile(data.file("cache/instances/222/analytics.sqlite"), "not a database");

    track("999", true);
    orv::AppMetricsFile demo;
    demo.generatedAt = now;
    // The later day is added first, while the line must give the range from the earliest day to
    // the latest.
    demo.daily["2025-03-09"] = dayMetrics({{"firstTimeDownloads", 3}});
    demo.daily["2025-03-01"] = dayMetrics({{"firstTimeDownloads", 1}});
    writeMetrics("999", demo);

    const QStringList lines = run();
    // The wording for an empty history is taken from the reader, so only its place in the line is
    // checked here.
    const QString none = orv::ReportHistoryDepthReader::summary({});
    // The count is one heading, three lines for 111, two each for 222 and 999, and two history
    // lines. It stops the test before an index could run past the end.
    ASSERT_EQ(lines.size(), 10) << lines.join("\n").toStdString();
    EXPECT_EQ(lines[0], "APP-STATUS launch: 3 tracked app(s)");
    EXPECT_EQ(lines[1],
              "APP-STATUS " + ref("111") +
                  ": no metrics; reports requested never; backfill requested 1.5h ago; last success never");
    EXPECT_EQ(lines[2], "APP-STATUS " + ref("111") + ": last sync failed: The key was revoked");
    EXPECT_EQ(lines[3],
              "APP-STATUS " + ref("111") + ": reports need switching on (key can't create requests)");
    EXPECT_TRUE(lines[4].startsWith("APP-STATUS " + ref("222") +
                                    ": 0 day(s) [—], updated 1.5h ago; reports 0 found/0 missing/0 pending; "
                                    "snapshot=notRequested; "))
        << lines[4].toStdString();
    EXPECT_EQ(lines[5], "APP-STATUS " + ref("222") + ": snapshot not requested");
    EXPECT_TRUE(lines[6].startsWith("APP-STATUS " + ref("999") +
                                    ": 2 day(s) [2025-03-01 … 2025-03-09], updated 0.0h ago"))
        << lines[6].toStdString();
    // History lines for the two apps that are not the demo app, in order, after every other line.
    EXPECT_EQ(lines[8], "APP-STATUS " + ref("111") + " store: listing unread; history: " + none);
    EXPECT_EQ(lines[9],
              "APP-STATUS " + ref("222") + " store: listing unread; history: analytics database unreadable");
    // Apps appear only as their references.
    for (QString line : lines) {
        // All references are taken out of the copied line before any id is looked for, since a
        // reference could contain the same digits by chance.
        for (const char* id : {"111", "222", "999"}) line.remove(ref(id));
        for (const char* id : {"111", "222", "999"})
            EXPECT_FALSE(line.contains(QString::fromLatin1(id))) << line.toStdString();
    }
}

TEST(LaunchStatusLogTexts, AgesAndStates) {
    using State = orv::FirstSyncStatus::SnapshotState;
    EXPECT_EQ(LaunchStatusLog::ageText(std::nullopt, now), "never");
    EXPECT_EQ(LaunchStatusLog::ageText(now.addSecs(-90 * 60), now), "1.5h ago");
    // 30 hours are 1.25 days, shown with one decimal as 1.2. The 90 minutes above stay in hours.
    EXPECT_EQ(LaunchStatusLog::ageText(now.addSecs(-30 * 3600), now), "1.2d ago");
    EXPECT_EQ(LaunchStatusLog::snapshotStateText(State::merging(12)), "merging(days: 12)");
    EXPECT_EQ(LaunchStatusLog::snapshotStateText(State::failed("Forbidden")), "failed(\"Forbidden\")");
}

}  // namespace
}  // namespace orvtest
