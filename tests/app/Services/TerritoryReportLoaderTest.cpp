// Territory reports built on the pool: only the latest load's report is applied, never inline.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>

#include "app/Services/Territories/TerritoryReportLoader.h"
#include "platform/DayMath.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

// The reader spins for as long as `hold` points to a true flag, which lets a test keep one load
// unfinished. The flag is captured as a pointer, so it must outlive the reads; with null the
// reader answers at once.
TerritoryReport::Reader readerWith(double impressions, std::atomic<bool>* hold = nullptr) {
    return [=](const QString&, const QStringList& metrics, const QString& from,
               const QString& through) -> std::optional<TerritoryReport::Read> {
        while (hold && *hold) QThread::yieldCurrentThread();
        if (metrics.first() != "impressions") return std::nullopt;
        TerritoryReport::Read read;
        // One territory per day with the same figure, so a report's total is the figure times the
        // days in its range.
        for (const QString& day : DayMath::days(from, through)) read.byDay[day] = {{"DE", impressions}};
        return read;
    };
}

}  // namespace

TEST(TerritoryReportLoader, OnlyTheLatestLoadIsApplied) {
    TerritoryReportLoader loader;
    QStringList applied;
    loader.onReport = [&](const QString& appID, TerritoryReport::Range range, const TerritoryReport& report) {
        applied << appID + " " + range.rawValue() + " " +
                       QString::number(report.totals.value(TerritoryReport::Column::impressions));
    };
    std::atomic<bool> hold{true};
    loader.load("1", TerritoryReport::Range::last7, "2025-01-01", "2025-03-10", readerWith(1, &hold));
    loader.load("1", TerritoryReport::Range::last30, "2025-01-01", "2025-03-10", readerWith(2));
    EXPECT_TRUE(applied.isEmpty());  // never inline
    ASSERT_TRUE(orvtest::waitUntil([&] { return !applied.isEmpty(); }));
    // Released only after the newer report was applied, so the older load finishes last; applying
    // it would append a second entry.
    hold = false;
    ASSERT_TRUE(orvtest::waitUntil([&] { return !loader.isLoading(); }));
    // 30 days at 2 impressions each give 60.
    EXPECT_EQ(applied, QStringList({"1 last30 60"}));
}

TEST(TerritoryReportLoader, DestroyedLoaderDropsItsReports) {
    // Declared outside the block so that a callback arriving after the loader is gone would still
    // write to a live variable.
    bool applied = false;
    {
        TerritoryReportLoader loader;
        loader.onReport = [&](const QString&, TerritoryReport::Range, const TerritoryReport&) {
            applied = true;
        };
        loader.load("1", TerritoryReport::Range::last7, "2025-01-01", "2025-03-10", readerWith(1));
    }
    // Delivers whatever is already queued for this thread, giving a leftover report its chance to
    // show up.
    QCoreApplication::processEvents();
    EXPECT_FALSE(applied);
}
