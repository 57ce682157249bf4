// The token-usage files: one per writing program, eight days kept, totals over both files for today
// and the last seven days, and one bad record costing only itself.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "Services/Storage/AIUsageStore.h"
#include "Services/Storage/DataPaths.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

using namespace orv;
using Writer = AIUsageStore::Writer;

namespace {

// Runs an AIUsageStore in a temporary folder against a fixed local time of 15:00, so that window
// edges and file contents can be checked exactly. Records enter through record, which files them
// under the current writer, through write, which takes a whole list, or as JSON planted by hand.
// They are looked at again through read, totals and the raw file. A test that expects record to
// write has to set the writer first.
class AIUsageStoreTest : public ::testing::Test {
protected:
    // The writer is set by a static call and not on the store, so it would outlast the test, and
    // the check that nothing is recorded without a writer would depend on test order.
    void TearDown() override { AIUsageStore::setCurrentWriter(std::nullopt); }
    QString file(const char* name) { return dir.file(QStringLiteral("ai-usage/%1").arg(name)); }

    orvtest::TempDir dir;
    // Has to stay below dir: members are initialised in declaration order, and the paths are built
    // from dir.path().
    AIUsageStore store{DataPaths(dir.path())};
    // Mid-May, away from daylight-saving changes.
    QDateTime now = QDateTime(QDate(2025, 5, 10), QTime(15, 0));
};

TEST_F(AIUsageStoreTest, RecordsOnlyForTheCurrentWriterAndOnlyRealUsage) {
    store.record(AIUsage(100, 10), AIBackend::claude, now);
    EXPECT_FALSE(QFile::exists(file("ui.json")));  // no writer yet

    AIUsageStore::setCurrentWriter(Writer::ui);
    store.record(AIUsage(0, 0), AIBackend::claude, now);
    EXPECT_FALSE(QFile::exists(file("ui.json")));
    // The 400 ms are there to be lost: the record reads back as exactly 15:00:00.
    store.record(AIUsage(1234, 10), AIBackend::codex, now.addMSecs(400));
    store.record(AIUsage(5, 0), AIBackend::openRouter, now);
    EXPECT_FALSE(QFile::exists(file("agent.json")));
    EXPECT_EQ(orvtest::modeOf(file("ui.json")) & 0777, 0600u);

    const QList<AIUsageStore::Record> records = store.read(Writer::ui);
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].usage, AIUsage(1234, 10));
    EXPECT_EQ(records[0].backend, AIBackend::codex);
    EXPECT_EQ(records[0].at, now);  // whole seconds
    const QJsonArray written = QJsonDocument::fromJson(orvtest::readFile(file("ui.json"))).array();
    // Read from the raw JSON because the store's own read would hide the stored form: the backend
    // name is all lower case, and the time is in UTC although now is local.
    EXPECT_EQ(written[1].toObject().value("backend").toString(), "openrouter");
    EXPECT_TRUE(written[0].toObject().value("at").toString().endsWith("Z"));
}

TEST_F(AIUsageStoreTest, TotalsWindowsAndRetention) {
    const QDateTime startOfToday = now.date().startOfDay();
    // Today runs from 10 May 00:00 to now, the week from 4 May 00:00 to now. For claude that
    // leaves 10 and 1 today, and 10 + 20 = 30 and 1 + 2 = 3 for the week.
    const QList<AIUsageStore::Record> ui{
        {startOfToday, AIUsage(10, 1), AIBackend::claude},
        {now.addSecs(1), AIUsage(1000, 0), AIBackend::claude},  // after now: neither
        {QDateTime(now.date().addDays(-7), QTime(12, 0)), AIUsage(500, 0),
         AIBackend::claude},                                            // neither window
        {startOfToday.addDays(-6), AIUsage(20, 2), AIBackend::claude},  // week only
        {QDateTime(now.date().addDays(-9), QTime(12, 0)), AIUsage(7, 0),
         AIBackend::codex},  // dropped on write
    };
    store.write(ui, Writer::ui, now);
    // Only the record of 1 May is gone. Those of 3 May and of one second after now stay in the
    // file though no window counts them.
    EXPECT_EQ(store.read(Writer::ui).size(), 4);
    store.write({{now.addSecs(-60), AIUsage(300, 30), AIBackend::openRouter}}, Writer::agent, now);

    const AIUsageStore::Totals totals = store.totals(now);
    using Window = AIUsageStore::Totals::Window;
    EXPECT_EQ(totals.byBackend.value(AIBackend::claude), (Window{AIUsage(10, 1), AIUsage(30, 3)}));
    EXPECT_EQ(totals.byBackend.value(AIBackend::codex), Window());
    EXPECT_EQ(totals.byBackend.value(AIBackend::openRouter), (Window{AIUsage(300, 30), AIUsage(300, 30)}));
    // value() gives an empty Window for a missing key as well, so it takes the size to show that
    // codex, whose only record was dropped, still has an entry.
    EXPECT_EQ(totals.byBackend.size(), 3);
}

TEST_F(AIUsageStoreTest, ABadRecordIsSkippedAloneAndABadFileReadsEmpty) {
    orvtest::LogCapture log;
    // The first record fails on its backend name and the second on its fraction of a second. The
    // last one has neither a backend nor cachedTokens and is still good.
    orvtest::writeFile(file("agent.json"), R"([
        {"at": "2025-05-10T10:00:00Z", "usage": {"tokens": 5}, "backend": "gemini"},
        {"at": "2025-05-10T10:00:00.5Z", "usage": {"tokens": 6}, "backend": "codex"},
        {"at": "2025-05-10T11:00:00Z", "usage": {"tokens": 7, "cachedTokens": 2}, "backend": "codex"},
        {"at": "2025-05-10T12:00:00Z", "usage": {"tokens": 8}}
    ])");
    const QList<AIUsageStore::Record> records = store.read(Writer::agent);
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].usage, AIUsage(7, 2));
    EXPECT_EQ(records[1].backend, std::nullopt);
    EXPECT_EQ(log.text().count("AIUsageStore: skipped an unreadable agent usage record"), 2);

    orvtest::writeFile(file("ui.json"), R"({"not": "a list"})");
    EXPECT_TRUE(store.read(Writer::ui).isEmpty());
    EXPECT_TRUE(log.text().contains("AIUsageStore: couldn't read ui usage"));
    EXPECT_TRUE(store.read(Writer::agent).size() == 2);

    // The next record of its writer replaces the unreadable file.
    AIUsageStore::setCurrentWriter(Writer::ui);
    store.record(AIUsage(3, 0), AIBackend::claude, now);
    EXPECT_EQ(store.read(Writer::ui).size(), 1);
}

}  // namespace
