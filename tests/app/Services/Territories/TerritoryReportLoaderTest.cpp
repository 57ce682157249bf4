// Territory reports read and built on the pool: only the latest load's report is applied, never
// inline, an app without report days answers nothing, and what the build's reader held goes back to
// the system once the report is built.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "app/Services/Territories/TerritoryReportLoader.h"
#include "platform/DayMath.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

TerritoryReport::Reader readerWith(double impressions, std::atomic<bool>* hold = nullptr) {
    return [=](const QString&, const QStringList& metrics, const QString& from,
               const QString& through) -> std::optional<TerritoryReport::Read> {
        while (hold && *hold) QThread::yieldCurrentThread();
        if (metrics.first() != "impressions") return std::nullopt;
        TerritoryReport::Read read;
        for (const QString& day : DayMath::days(from, through)) read.byDay[day] = {{"DE", impressions}};
        return read;
    };
}

// A load over report days from `first` through `last` (none when `first` is empty), with `reader`.
TerritoryReportLoader::Source sourceOf(TerritoryReport::Reader reader, const QString& first = "2025-01-01",
                                       const QString& last = "2025-03-10") {
    return {[first, last] {
                DailyMetricsByDay daily;
                if (first.isEmpty()) return daily;
                for (const QString& day : DayMath::days(first, last)) {
                    DailyMetrics metrics;
                    metrics.hasReportData = true;
                    daily.emplace(day, metrics);
                }
                return daily;
            },
            [reader = std::move(reader)](const DailyMetricsByDay&) { return reader; }};
}

// The process's resident memory in megabytes.
double residentMB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(::sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

}  // namespace

TEST(TerritoryReportLoader, OnlyTheLatestLoadIsApplied) {
    TerritoryReportLoader loader;
    QStringList applied;
    loader.onReport = [&](const QString& appID, TerritoryReport::Range range,
                          const std::optional<TerritoryReport>& report) {
        applied << appID + " " + range.rawValue() + " " +
                       (report ? QString::number(report->totals.value(TerritoryReport::Column::impressions))
                               : QStringLiteral("none"));
    };
    std::atomic<bool> hold{true};
    loader.load("1", TerritoryReport::Range::last7, sourceOf(readerWith(1, &hold)));
    loader.load("1", TerritoryReport::Range::last30, sourceOf(readerWith(2)));
    EXPECT_TRUE(applied.isEmpty());  // never inline
    ASSERT_TRUE(orvtest::waitUntil([&] { return !applied.isEmpty(); }));
    hold = false;
    ASSERT_TRUE(orvtest::waitUntil([&] { return !loader.isLoading(); }));
    EXPECT_EQ(applied, QStringList({"1 last30 60"}));

    // An app whose days hold no report data has no report.
    loader.load("2", TerritoryReport::Range::last7, sourceOf(readerWith(3), QString()));
    ASSERT_TRUE(orvtest::waitUntil([&] { return !loader.isLoading(); }));
    EXPECT_EQ(applied, QStringList({"1 last30 60", "2 last7 none"}));
}

TEST(TerritoryReportLoader, DestroyedLoaderDropsItsReports) {
    bool applied = false;
    {
        TerritoryReportLoader loader;
        loader.onReport = [&](const QString&, TerritoryReport::Range, const std::optional<TerritoryReport>&) {
            applied = true;
        };
        loader.load("1", TerritoryReport::Range::last7, sourceOf(readerWith(1)));
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(applied);
}

// A reader holds what it read for the build's later calls, as the real one holds an app's sales days
// with their splits (a decode of many small blocks), and something of the worker's outlives it in the
// same heap (here a small block made after them), so the C library could give none of its pages back
// by itself: the loader lets the reader go and gives the free pages back once the report is built.
TEST(TerritoryReportLoader, WhatTheReaderHeldGoesBackToTheSystemOnceTheReportIsBuilt) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator keeps freed blocks in its quarantine";
#endif
    constexpr qsizetype blocks = 64 * 1024;
    constexpr qsizetype blockSize = 2048;  // 128 MB in all
    std::mutex lock;
    std::shared_ptr<char[]> outliving;  // guarded by lock
    double held = 0;
    auto reader = [&, kept = std::make_shared<std::vector<std::unique_ptr<char[]>>>()](
                      const QString&, const QStringList&, const QString& from,
                      const QString& through) -> std::optional<TerritoryReport::Read> {
        if (kept->empty()) {
            for (qsizetype i = 0; i < blocks; ++i) {
                kept->emplace_back(new char[blockSize]);
                std::fill_n(kept->back().get(), blockSize, char(i));
            }
            const std::lock_guard guard(lock);
            outliving.reset(new char[64]);
            held = residentMB();
        }
        TerritoryReport::Read read;
        for (const QString& day : DayMath::days(from, through)) read.byDay[day] = {{"DE", 1}};
        return read;
    };
    const double before = residentMB();
    TerritoryReportLoader loader;
    bool built = false;
    loader.onReport = [&](const QString&, TerritoryReport::Range, const std::optional<TerritoryReport>&) {
        built = true;
    };
    loader.load("1", TerritoryReport::Range::last7, sourceOf(std::move(reader)));
    ASSERT_TRUE(orvtest::waitUntil([&] { return built && !loader.isLoading(); }));
    const std::lock_guard guard(lock);
    ASSERT_TRUE(outliving);
    EXPECT_GT(held, before + 100) << "the reader's blocks were resident";
    EXPECT_LT(residentMB(), before + 32) << "and went back once the report was built";
}
