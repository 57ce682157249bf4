// Launch maintenance: its steps in order over a fixture data folder, and a gate that always opens.
#include "Services/Database/StartupRepairGate.h"
#include "agent/AgentFixture.h"
#include "agent/LaunchMaintenance.h"
#include "utils/Error.h"

namespace orvtest {
namespace {

class Maintenance : public AgentFixture {};

// Each app takes a different path: 111 imports but its replay throws, 222's import throws yet it
// is still replayed and published, and 333 is neither imported, replayed nor published. All three
// still reach the saved-scan step, and the gate opens regardless.
TEST_F(Maintenance, RunsItsStepsInOrderAndOpensTheGateWhenOneAppFails) {
    write("config.json", configJSON(accountID, {"111", "222", "333"}));
    write("cache/instances/111/analytics.sqlite", "db");
    write("cache/instances/222/analytics.sqlite", "db");
    // Truncated JSON makes 333's metrics file present but unparsable, which gives the deferral
    // message checked below.
    write("metrics/333.json", "{broken");
    store = makeStore(orv::DataStore::Program::agent);

    QStringList steps;  // worker and main thread, one at a time
    std::mutex mutex;
    const auto note = [&](const QString& s) {
        std::lock_guard lock(mutex);
        steps << s;
    };
    orv::LaunchMaintenance::Steps s;
    s.migrateToGzip = [&] {
        note("gzip");
        // One file of 222 is left unconverted: only 222's import waits for it.
        return orv::LaunchMaintenance::Migration{3, 1, {"222"}};
    };
    s.importAnalytics = [&](const auto& t, bool complete) {
        note("import:" + t.appID + (complete ? "" : " partial"));
        // The step is noted before the throw, so a failed import still shows in the list.
        if (t.appID == "222") throw qsw::Error("disk full");
        return false;
    };
    s.replay = [&](const auto& t) {
        note("replay:" + t.appID);
        // This error costs 111 its publish only; 222's replay comes next.
        if (t.appID == "111") throw qsw::Error("database locked");
        return orv::LaunchMaintenance::Repair{orv::DailyMetricsByDay{}, 2};
    };
    s.publish = [&](const auto& t, const auto&, bool notify) {
        note("publish:" + t.appID + (notify ? " notify" : ""));
    };
    s.removeSavedScans = [&](const auto& t) {
        note("scans:" + t.appID);
        return orv::LaunchMaintenance::Counts{t.appID == "333" ? 1 : 0, 0};
    };

    // Declared after the list, mutex and callbacks, so it is destroyed before the locals they
    // capture by reference.
    orv::LaunchMaintenance maintenance(gate, s);
    maintenance.start(orv::LaunchMaintenance::targets(*store));
    // Waiting for the run to end as well as the gate lets the list be read below without the lock.
    ASSERT_TRUE(waitUntil([&] { return gate.isFinished() && !maintenance.isRunning(); }));
    EXPECT_EQ(steps, (QStringList{"gzip", "import:111", "import:222 partial", "replay:111", "replay:222",
                                  "publish:222 notify", "scans:111", "scans:222", "scans:333"}));
    const QString text = log();
    // The numbers come from the Migration{3, 1, ...} returned above.
    EXPECT_TRUE(text.contains("Agent: gzipped 3 cached instances (1 failed); originals retained"));
    // An import error is logged as deferred, a replay error as failed.
    EXPECT_TRUE(text.contains("deferred: disk full"));
    EXPECT_TRUE(text.contains("deferred: its metrics file is present but unreadable"));
    EXPECT_TRUE(text.contains("failed: database locked"));
    EXPECT_TRUE(text.contains("saved-scan director(ies)"));
}

TEST_F(Maintenance, GateOpensWithNoTrackedApps) {
    write("config.json", configJSON(accountID, {}));
    store = makeStore(orv::DataStore::Program::agent);
    // No callbacks are supplied here, so the gate has to open without them.
    orv::LaunchMaintenance maintenance(gate, {});
    maintenance.start(orv::LaunchMaintenance::targets(*store));
    ASSERT_TRUE(waitUntil([&] { return gate.isFinished(); }));
}

}  // namespace
}  // namespace orvtest
