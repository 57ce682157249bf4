// The history depth cache: one read per stamp, stale reads dropped, failed reads retried later.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <mutex>

#include "app/Services/Dashboard/HistoryDepthCache.h"
#include "support/TestSupport.h"

using namespace orv;
using Depths = HistoryDepthCache::Depths;

namespace {

Depths depthsNamed(const QString& name) {
    ReportHistoryDepth d;
    d.reportName = name;
    return {d};
}

// A reader whose answers the test scripts; reads can be held until released.
struct ScriptedReader {
    std::mutex mutex;
    QList<std::optional<Depths>> answers;  // guarded by mutex
    std::atomic<int> calls{0};
    std::atomic<bool> hold{false};

    HistoryDepthCache::Reader reader() {
        return [this](const QString&) -> std::optional<Depths> {
            ++calls;
            while (hold) QThread::yieldCurrentThread();
            std::lock_guard lock(mutex);
            return answers.isEmpty() ? std::optional<Depths>(Depths{}) : answers.takeFirst();
        };
    }
};

}  // namespace

TEST(HistoryDepthCache, OneReadPerStampAndACallbackOnceStored) {
    ScriptedReader script;
    script.answers = {depthsNamed("A")};
    qint64 now = 0;
    HistoryDepthCache cache(script.reader(), [&] { return now; });
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(100, Qt::UTC);
    int updates = 0;
    EXPECT_FALSE(cache.depth("1", stamp, [&] { ++updates; }));
    EXPECT_FALSE(cache.depth("1", stamp, [&] { ++updates; }));  // same stamp while loading: no second read
    ASSERT_TRUE(orvtest::waitUntil([&] { return updates == 1; }));
    EXPECT_EQ(script.calls, 1);
    EXPECT_EQ(cache.depth("1", stamp, [&] { ++updates; }), depthsNamed("A"));
    QCoreApplication::processEvents();
    EXPECT_EQ(script.calls, 1);
    EXPECT_EQ(updates, 1);

    // An absent stamp is a key of its own, shared by every request without one.
    int noStampUpdates = 0;
    cache.depth("2", std::nullopt, [&] { ++noStampUpdates; });
    ASSERT_TRUE(orvtest::waitUntil([&] { return noStampUpdates == 1; }));
    EXPECT_EQ(cache.depth("2", std::nullopt, {}), Depths{});
    EXPECT_EQ(script.calls, 2);
}

TEST(HistoryDepthCache, ANewerStampWinsOverARunningRead) {
    ScriptedReader script;
    script.answers = {depthsNamed("old"), depthsNamed("new")};
    script.hold = true;
    HistoryDepthCache cache(script.reader(), [] { return 0; });
    const auto a = QDateTime::fromSecsSinceEpoch(1, Qt::UTC);
    const auto b = QDateTime::fromSecsSinceEpoch(2, Qt::UTC);
    int fromA = 0;
    int fromB = 0;
    cache.depth("1", a, [&] { ++fromA; });
    cache.depth("1", b, [&] { ++fromB; });
    script.hold = false;
    ASSERT_TRUE(orvtest::waitUntil([&] { return fromB == 1; }));
    ASSERT_TRUE(orvtest::waitUntil([&] { return !cache.hasReadsInFlight(); }));
    EXPECT_EQ(fromA, 0);
    // Whichever read finished last, only B's request stored its reading under B.
    const auto stored = cache.depth("1", b, {});
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 1);
}

TEST(HistoryDepthCache, FailedReadKeepsTheOldReadingAndRetriesAfterABackOff) {
    ScriptedReader script;
    script.answers = {depthsNamed("first"), std::nullopt, depthsNamed("second")};
    qint64 now = 0;
    HistoryDepthCache cache(script.reader(), [&] { return now; });
    cache.setRetryDelayMs(60000);
    const auto a = QDateTime::fromSecsSinceEpoch(1, Qt::UTC);
    const auto b = QDateTime::fromSecsSinceEpoch(2, Qt::UTC);
    int updates = 0;
    cache.depth("1", a, [&] { ++updates; });
    ASSERT_TRUE(orvtest::waitUntil([&] { return updates == 1; }));

    cache.depth("1", b, [&] { ++updates; });
    ASSERT_TRUE(orvtest::waitUntil([&] { return !cache.hasReadsInFlight(); }));
    // The failed read stored nothing: the old reading stays, no callback, and asking again before the
    // back-off has passed reads nothing.
    EXPECT_EQ(cache.depth("1", b, [&] { ++updates; }), depthsNamed("first"));
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(script.calls, 2);

    // After the back-off the same stamp is read again.
    now += 60000;
    EXPECT_EQ(cache.depth("1", b, [&] { ++updates; }), depthsNamed("first"));
    ASSERT_TRUE(orvtest::waitUntil([&] { return updates == 2; }));
    EXPECT_EQ(cache.depth("1", b, {}), depthsNamed("second"));
}

TEST(HistoryDepthCache, RetryTimerReadsAgainWithoutAnotherRequest) {
    ScriptedReader script;
    script.answers = {std::nullopt, depthsNamed("later")};
    HistoryDepthCache cache(script.reader(), [] { return 0; });
    cache.setRetryDelayMs(0);
    int updates = 0;
    cache.depth("1", std::nullopt, [&] { ++updates; });
    ASSERT_TRUE(orvtest::waitUntil([&] { return updates == 1; }));
    EXPECT_EQ(script.calls, 2);
    EXPECT_EQ(cache.depth("1", std::nullopt, {}), depthsNamed("later"));
}

TEST(HistoryDepthCache, RealDataFolder) {
    QTemporaryDir root;
    const DataPaths paths(root.path());
    HistoryDepthCache cache(paths);
    // No database: an empty reading and a callback.
    int updates = 0;
    cache.depth("123", std::nullopt, [&] { ++updates; });
    ASSERT_TRUE(orvtest::waitUntil([&] { return updates == 1; }));
    EXPECT_EQ(cache.depth("123", std::nullopt, {}), Depths{});

    // A database that cannot be read: no reading, no callback.
    ASSERT_TRUE(QDir().mkpath(root.path() + "/cache/instances/456"));
    QFile garbage(root.path() + "/cache/instances/456/analytics.sqlite");
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    int badUpdates = 0;
    cache.depth("456", std::nullopt, [&] { ++badUpdates; });
    ASSERT_TRUE(orvtest::waitUntil([&] { return !cache.hasReadsInFlight(); }));
    EXPECT_EQ(badUpdates, 0);
    EXPECT_FALSE(cache.depth("456", std::nullopt, {}));
}
