// The sales days a review reads: the figures and the few splits the merges take, from the sales
// file's compact copy or from the file, give the review input the whole file gives.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "Catalog/ReportSpec.h"
#include "Model/Sales/SalesMetricsCompact.h"
#include "Model/Sales/SalesMetricsFileDecoder.h"
#include "Services/Insights/InsightReview.h"
#include "Services/Insights/ReviewSalesDays.h"
#include "Services/Storage/AppFileCopies.h"
#include "Services/Storage/FileDigests.h"
#include "Services/Storage/SalesMetricsStore.h"
#include "support/DataStoreTestSupport.h"

using namespace orv;
using orvtest::readFile;
using orvtest::writeFile;

namespace {

const QString kApp = QStringLiteral("123");

QString dayAt(int d) {
    return QDate(2024, 5, 1).addDays(d).toString(Qt::ISODate);
}

// Twelve days of sales: downloads, units and proceeds split by three territories and two devices,
// subscription events on each day.
SalesMetricsFile salesFile() {
    SalesMetricsFile file;
    file.generatedAt = QDateTime(QDate(2024, 5, 13), QTime(8, 0), Qt::UTC);
    for (int d = 0; d < 12; ++d) {
        SalesReportDay day;
        for (const QString& territory : {QStringLiteral("US"), QStringLiteral("GB"), QStringLiteral("NL")})
            for (const QString& device : {QStringLiteral("iPhone"), QStringLiteral("iPad")}) {
                day.add(DailyMetric::firstTimeDownloads, 1 + d % 3, territory, device);
                day.add(DailyMetric::units, 2, territory, device);
                day.add(DailyMetric::proceeds, 0.7 * (d + 1), territory, device);
            }
        day.subscriptionEvents = QList<SubscriptionEventCount>{
            {QStringLiteral("Renew"), std::nullopt, QStringLiteral("Pro"), QStringLiteral("US"), 2}};
        file.days.emplace(dayAt(d), std::move(day));
    }
    return file;
}

// Analytics days 2 to 9 covered by every report, the downloads report pending on day 5: the sales
// reports stand in for the days around them and for the downloads on day 5.
DailyMetricsByDay analyticsDays() {
    DailyMetricsByDay daily;
    const QString downloads = ReportSpec::reportNameByMetricKey().value("firstTimeDownloads");
    for (int d = 2; d <= 9; ++d) {
        DailyMetrics m;
        m.hasReportData = true;
        m.firstTimeDownloads = 10;
        m.impressions = 300;
        if (d == 5) m.pendingReports = QStringList{downloads};
        daily.emplace(dayAt(d), m);
    }
    return daily;
}

// The downloads report's territory split of the analytics days.
BreakdownFile downloadsBreakdown() {
    BreakdownFile file;
    file.dimensions = {QStringLiteral("territory")};
    for (int d = 2; d <= 9; ++d)
        file.rows[dayAt(d)]["firstTimeDownloads"]["territory"] = {{"US", 6}, {"DE", 4}};
    return file;
}

InsightReviewInput inputWith(const SalesMetricsFile::Days& days) {
    InsightReviewInput input;
    input.appID = kApp;
    input.appName = QStringLiteral("Lumen");
    input.today = dayAt(12);
    input.now = QDateTime(QDate(2024, 5, 13), QTime(9, 0), Qt::UTC);
    input.daily = analyticsDays();
    input.breakdowns[ReportSpec::reportNameByMetricKey().value("firstTimeDownloads")] = downloadsBreakdown();
    input.salesReportsComplete = true;
    input.salesReportDays = std::make_shared<const SalesMetricsFile::Days>(days);
    return input;
}

class ReviewSalesDaysTest : public orvtest::DataStoreFixture {
protected:
    void SetUp() override {
        paths = std::make_unique<DataPaths>(root.path());
        SalesMetricsStore(*paths).write(salesFile(), kApp);
        whole = SalesMetricsStore(*paths).file(kApp).value().days;
    }
    std::unique_ptr<DataPaths> paths;
    SalesMetricsFile::Days whole;
};

// The review's read gives the input the whole file gives; a view's read (the daily map merged already,
// with or without the days of a range alone) gives the same days, from the copy and from the file.
TEST_F(ReviewSalesDaysTest, TheReviewInputMergesAsWithTheWholeFileAndAViewReadsItsRangeAlone) {
    const DailyMetricsByDay daily = analyticsDays();
    const DayFilter range = [](const QString& day) { return day >= dayAt(1) && day <= dayAt(5); };
    const struct {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"from the compact copy", [] {}},
        {"from the file, without a copy",
         [&] { ASSERT_TRUE(QFile::remove(AppFileCopies::salesCopy(*paths, kApp).path())); }},
        {"from the file, the copy another file's",
         [&] {
             SalesMetricsFile other = salesFile();
             other.days.erase(dayAt(0));
             const QByteArray copy = readFile(AppFileCopies::salesCopy(*paths, kApp).path());
             SalesMetricsStore(*paths).write(other, kApp);
             writeFile(AppFileCopies::salesCopy(*paths, kApp).path(), copy);
             SalesMetricsStore(*paths).write(salesFile(), kApp);
             whole = SalesMetricsStore(*paths).file(kApp).value().days;
         }},
    };
    for (const auto& step : cases) {
        step.arrange();
        const SalesMetricsFile::Days read = ReviewSalesDays::read(*paths, kApp, daily);
        EXPECT_EQ(read, ReviewSalesDays::fromWhole(whole, daily)) << step.name;
        const DailyMetricsByDay merged = SalesMetricsFile::mergeDaily(daily, whole);
        EXPECT_EQ(ReviewSalesDays::readForMerged(*paths, kApp, merged), read) << step.name;
        SalesMetricsFile::Days inRange = read;
        std::erase_if(inRange, [&](const auto& day) { return !range(day.first); });
        EXPECT_EQ(inRange.size(), 5u) << step.name;
        EXPECT_EQ(ReviewSalesDays::readForMerged(*paths, kApp, merged, range), inRange) << step.name;

        const InsightReviewInput before = inputWith(whole);
        const InsightReviewInput after = inputWith(read);
        const InsightReviewInput& a = before.withSalesReports();
        const InsightReviewInput& b = after.withSalesReports();
        EXPECT_EQ(a.daily, b.daily) << step.name;
        EXPECT_EQ(a.breakdowns, b.breakdowns) << step.name;
        EXPECT_EQ(a.hasCompleteDownloadHistory, b.hasCompleteDownloadHistory) << step.name;
        EXPECT_EQ(a.hasCompleteSalesHistory, b.hasCompleteSalesHistory) << step.name;
        EXPECT_EQ(InsightReview::run(before, InsightReview::allDetectors(), true).insights,
                  InsightReview::run(after, InsightReview::allDetectors(), true).insights)
            << step.name;
    }
}

TEST_F(ReviewSalesDaysTest, OnlyTheDaysTheSalesReportsStandInForKeepSplitsOfTheirMetrics) {
    const SalesMetricsFile::Days read = ReviewSalesDays::read(*paths, kApp, analyticsDays());
    ASSERT_EQ(read.size(), whole.size());
    for (const auto& [date, day] : read) {
        EXPECT_EQ(day.metrics, whole.at(date).metrics) << qPrintable(date);
        EXPECT_FALSE(day.subscriptionEvents.has_value()) << qPrintable(date);
        QStringList split;
        for (const auto& [metric, byDimension] : day.breakdowns) split.append(metric.rawValue());
        // Days 0 and 1 come before the analytics' first day and have sales: every report is pending
        // there, as on days 10 and 11 past the analytics; on day 5 the downloads report alone.
        const bool allPending = date < dayAt(2) || date > dayAt(9);
        const QStringList expected = allPending ? QStringList{"firstTimeDownloads", "proceeds", "units"}
                                     : date == dayAt(5) ? QStringList{"firstTimeDownloads"}
                                                        : QStringList{};
        split.sort();
        EXPECT_EQ(split, expected) << qPrintable(date);
    }
}

// A folder copied as `cp -a` copies (the same bytes and times under new inodes), before the agent has
// bound its copies again: once the copied file has settled, its copy is found by the digest of its
// bytes, which is remembered for the next read. The copy here holds other figures than the file, bound
// to the file's bytes, so an answer shows where it came from.
TEST_F(ReviewSalesDaysTest, ACopiedFolderIsReadFromTheCopyMadeFromTheSameBytes) {
    SalesMetricsFile planted = salesFile();
    for (auto& [date, day] : planted.days)
        day.add(DailyMetric::units, 1000, QStringLiteral("US"), QStringLiteral("iPhone"));
    const QString file = SalesMetricsStore(*paths).fileURL(kApp).path();
    CompactCopy::write(AppFileCopies::salesCopy(*paths, kApp), SalesMetricsCompact::kind(), file,
                       readFile(file), SalesMetricsCompact::encode(planted, SubscriptionEventDays()));
    orvtest::TempDir copied;
    ASSERT_EQ(QProcess::execute("cp", {"-a", root.path() + "/.", copied.path()}), 0);
    const DataPaths copiedPaths(copied.path());
    const QString copiedFile = SalesMetricsStore(copiedPaths).fileURL(kApp).path();
    ASSERT_TRUE(orvtest::waitUntil([&] { return CompactCopy::Identity::ofFile(copiedFile)->settled(); }));
    const CompactCopy::Identity identity = *CompactCopy::Identity::ofFile(copiedFile);
    ASSERT_FALSE(AppFileCopies::salesFigures(copiedPaths, kApp, identity, std::nullopt))
        << "named by the old inode";

    const DailyMetricsByDay merged = SalesMetricsFile::mergeDaily(analyticsDays(), whole);
    const DayFilter range = [](const QString& day) { return day >= dayAt(8); };
    FileDigests digests;
    for (int read = 0; read < 2; ++read) {
        const SalesMetricsFile::Days days =
            ReviewSalesDays::readForMerged(copiedPaths, kApp, merged, range, &digests);
        ASSERT_EQ(days.size(), 4u) << read;
        for (const auto& [date, day] : days) {
            EXPECT_EQ(day.metrics, planted.days.at(date).metrics) << qPrintable(date);
            EXPECT_EQ(day.breakdowns.count(DailyMetric::units), date > dayAt(9) ? 1u : 0u)
                << qPrintable(date);
        }
        EXPECT_EQ(digests.find(copiedFile, identity), CompactCopy::digest(readFile(copiedFile))) << read;
    }
    EXPECT_EQ(ReviewSalesDays::read(copiedPaths, kApp, analyticsDays()).at(dayAt(0)).metrics,
              planted.days.at(dayAt(0)).metrics)
        << "the review's read takes the copy the same way";
}

TEST_F(ReviewSalesDaysTest, NoFileOrAnUnreadableOneReadsAsNoDays) {
    EXPECT_TRUE(ReviewSalesDays::read(*paths, "456", analyticsDays()).empty());
    EXPECT_TRUE(ReviewSalesDays::read(*paths, "../x", analyticsDays()).empty());
    QFile::remove(AppFileCopies::salesCopy(*paths, kApp).path());
    writeFile(SalesMetricsStore(*paths).fileURL(kApp).path(), "{ broken");
    EXPECT_TRUE(ReviewSalesDays::read(*paths, kApp, analyticsDays()).empty());
}

}  // namespace
