// The compact copies of an app's metrics and sales metrics files: what the agent's writers leave next
// to each file gives exactly what the file decodes to, in each form the MCP server reads; a copy
// stands only for the file it was made from (an edit in place, another app's copy, a damaged copy:
// the file is decoded); a folder copied or restored is answered from its copies, which the launch
// repair binds to the new files; the launch repair makes the copies a folder lacks; the MCP server
// reads each app's first and last days from them.
#include <fcntl.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryFile>

#include "Model/Metrics/AppMetricsCompact.h"
#include "Model/Sales/SalesMetricsCompact.h"
#include "Model/Sales/SalesMetricsFileDecoder.h"
#include "Services/Storage/AppFileCopies.h"
#include "Services/Storage/DecodedFileCache.h"
#include "Services/Storage/FileDigests.h"
#include "Services/Storage/SalesMetricsStore.h"
#include "platform/JsonCoding.h"
#include "support/DataStoreTestSupport.h"

using namespace orv;

namespace {

AppMetricsFile metricsFile() {
    AppMetricsFile file;
    file.generatedAt = QDateTime(QDate(2025, 3, 2), QTime(8, 0, 0, 250), Qt::UTC);
    file.dataChangedAt = QDateTime(QDate(2025, 3, 1), QTime(7, 30), Qt::OffsetFromUTC, 3600);
    file.requestID = "request-1";
    file.status.reportsFound = {"App Crashes", "App Downloads Standard"};
    file.status.instancesPending = {"App Crashes"};
    file.status.snapshot.present = true;
    file.status.snapshot.reports["App Crashes"] = {3, 90};
    const QStringList coverage = {"App Crashes", "App Downloads Standard"};
    for (int i = 0; i < 40; ++i) {
        DailyMetrics day;
        day.firstTimeDownloads = 10 + i;
        day.proceeds = 1.1 * i;
        day.redownloads = i % 7 == 0 ? -0.0 : 1e15 + i;
        if (i % 3 == 0) day.activeSubscriptions = 5;
        if (i % 5 == 0) day.ratingCount = 0;
        day.reportCoverage = coverage;
        day.coreReportCoverage = i < 20 ? coverage : QStringList{"App Crashes"};
        if (i > 35) day.pendingReports = QStringList{"App Downloads Standard", "Ünïcode \"report\""};
        file.daily.emplace(QDate(2025, 1, 1).addDays(i).toString(Qt::ISODate), day);
    }
    return file;
}

SalesMetricsFile salesFile() {
    SalesMetricsFile file;
    file.generatedAt = QDateTime(QDate(2025, 3, 2), QTime(8, 0), Qt::OffsetFromUTC, -7200);
    for (int i = 0; i < 30; ++i) {
        SalesReportDay day;
        for (const auto& [territory, device, units] :
             {std::tuple{"US", "iPhone", 3.0}, {"DE", "iPad", 1.5}, {"日本", "iPhone", 0.0}})
            day.add(DailyMetric::units, units + i, QString::fromUtf8(territory), QString::fromLatin1(device));
        day.add(DailyMetric::proceeds, -0.0, QStringLiteral("US"), std::nullopt);
        if (i % 4 == 1) day.subscriptionEvents.emplace();
        if (i % 4 == 2)
            day.subscriptionEvents = QList<SubscriptionEventCount>{
                {"Renew", std::nullopt, "Pro Yearly", "US", 2},
                {"Start Introductory Offer", QStringLiteral("Free Trial"), "Pro Monthly", "DE", 1.0 + i},
                {"Renew", std::nullopt, "Pro Yearly", "US", 4}};
        file.days.emplace(QDate(2025, 1, 15).addDays(i).toString(Qt::ISODate), day);
    }
    return file;
}

class AppFileCopiesTest : public orvtest::DataStoreFixture {
protected:
    const QString appID = "123";
    DataPaths paths{root.path()};

    void writeBoth() {
        makeStore(DataStore::Program::agent)->setMetrics(metricsFile(), appID);
        ASSERT_TRUE(SalesMetricsStore(paths).write(salesFile(), appID));
    }
    CompactCopy::Identity identity(const char* relative) const {
        return *CompactCopy::Identity::ofFile(path(QString::fromLatin1(relative)));
    }
    QByteArray metricsBytes() const { return read("metrics/123.json"); }
    QByteArray salesBytes() const { return read("sales-metrics/123.json"); }
};

TEST_F(AppFileCopiesTest, CopiesGiveWhatTheFilesDecodeTo) {
    writeBoth();
    ASSERT_TRUE(AppFileCopies::metricsCopy(paths, appID).exists());
    ASSERT_TRUE(AppFileCopies::salesCopy(paths, appID).exists());
    const auto metricsID = identity("metrics/123.json");
    const auto salesID = identity("sales-metrics/123.json");

    EXPECT_EQ(AppFileCopies::metrics(paths, appID, metricsID, std::nullopt),
              json::decodeDocument<AppMetricsFile>(metricsBytes()));
    EXPECT_EQ(AppFileCopies::salesFigures(paths, appID, salesID, std::nullopt),
              SalesMetricsFileDecoder::decode(
                  salesBytes(), [](const QString&) { return false; }, SalesMetricsFileDecoder::Events::drop));
    EXPECT_EQ(AppFileCopies::salesEvents(paths, appID, salesID, std::nullopt),
              SalesMetricsFileDecoder::decodeEvents(salesBytes()));
    const QSet<QString> days = {"2025-01-15", "2025-02-01", "2025-12-31"};
    SalesMetricsFile splits = SalesMetricsFileDecoder::decode(
        salesBytes(), [&](const QString& day) { return days.contains(day); },
        SalesMetricsFileDecoder::Events::drop);
    std::erase_if(splits.days, [&](const auto& day) { return !days.contains(day.first); });
    EXPECT_EQ(AppFileCopies::salesSplits(paths, appID, days, salesID, std::nullopt), splits);
    EXPECT_EQ(AppFileCopies::metricsExtent(paths, appID, metricsID, std::nullopt),
              DayExtent::of(json::decodeDocument<AppMetricsFile>(metricsBytes()).daily));
    EXPECT_EQ(AppFileCopies::salesExtent(paths, appID, salesID, std::nullopt),
              SalesMetricsFile::extent(salesFile().days));
    // A file not settled yet is taken only with its bytes' digest.
    EXPECT_TRUE(AppFileCopies::metrics(paths, appID, metricsID, CompactCopy::digest(metricsBytes())));
    EXPECT_FALSE(AppFileCopies::metrics(paths, appID, metricsID, CompactCopy::digest("other bytes")));

    // The MCP server's store reads the same through them.
    auto server = makeStore(DataStore::Program::mcpServer);
    EXPECT_EQ(*server->sharedMetricsFile(appID), json::decodeDocument<AppMetricsFile>(metricsBytes()));
    EXPECT_EQ(*server->salesFileWithSplits(appID, days), splits);
    EXPECT_EQ(*server->salesEvents(appID), SalesMetricsFileDecoder::decodeEvents(salesBytes()));
}

// A file's digest taken in pieces (a copied folder's sales files run to tens of megabytes) is the
// digest of its bytes; a byte changed past the first piece changes it.
TEST(CompactCopyDigest, ReadInPiecesItIsTheDigestOfTheWholeFile) {
    QByteArray bytes(700 * 1024 + 13, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 31 + i / 4096);
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    ASSERT_EQ(file.write(bytes), bytes.size());
    ASSERT_TRUE(file.flush());
    EXPECT_EQ(CompactCopy::digestOf(file.handle()), CompactCopy::digest(bytes));
    EXPECT_EQ(CompactCopy::digest(bytes).size(), 16);

    ASSERT_TRUE(file.seek(500 * 1024));
    ASSERT_EQ(file.write(QByteArray(1, char(bytes[500 * 1024] ^ 1))), 1);
    ASSERT_TRUE(file.flush());
    EXPECT_NE(CompactCopy::digestOf(file.handle()), CompactCopy::digest(bytes));
}

TEST_F(AppFileCopiesTest, ACopyStandsOnlyForTheFileItWasMadeFrom) {
    writeBoth();
    // Rewritten in place with a figure of the same width, the old modification time put back.
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path("metrics/123.json")).constData(), &before), 0);
    QByteArray edited = metricsBytes();
    const QByteArray figure = "\"firstTimeDownloads\":10";
    const qsizetype at = edited.indexOf(figure);
    ASSERT_GE(at, 0);
    edited.replace(at, figure.size(), "\"firstTimeDownloads\":99");
    {
        QFile file(path("metrics/123.json"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write(edited), edited.size());
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path("metrics/123.json")).constData(), times, 0), 0);
    const auto metricsID = identity("metrics/123.json");
    EXPECT_EQ(metricsID.modified, before.st_mtim.tv_sec * 1'000'000'000LL + before.st_mtim.tv_nsec);
    EXPECT_FALSE(AppFileCopies::metrics(paths, appID, metricsID, std::nullopt));
    auto server = makeStore(DataStore::Program::mcpServer);
    EXPECT_EQ(server->sharedMetricsFile(appID)->daily.begin()->second.firstTimeDownloads, 99);

    // Another app's copy, and a damaged one, stand for nothing either.
    const auto salesID = identity("sales-metrics/123.json");
    ASSERT_TRUE(QFile::copy(AppFileCopies::salesCopy(paths, appID).path(), path("elsewhere.compact")));
    ASSERT_TRUE(QFile::remove(AppFileCopies::salesCopy(paths, appID).path()));
    makeStore(DataStore::Program::agent)->setMetrics(metricsFile(), "456");
    ASSERT_TRUE(SalesMetricsStore(paths).write(salesFile(), "456"));
    ASSERT_TRUE(QFile::remove(AppFileCopies::salesCopy(paths, "456").path()));
    ASSERT_TRUE(QFile::copy(path("elsewhere.compact"), AppFileCopies::salesCopy(paths, "456").path()));
    EXPECT_FALSE(AppFileCopies::salesFigures(paths, "456", identity("sales-metrics/456.json"), std::nullopt));
    ASSERT_TRUE(QFile::copy(path("elsewhere.compact"), AppFileCopies::salesCopy(paths, appID).path()));
    ASSERT_TRUE(AppFileCopies::salesFigures(paths, appID, salesID, std::nullopt));
    for (const qint64 cut : {qint64(10), QFileInfo(path("elsewhere.compact")).size() - 3}) {
        QFile copy(AppFileCopies::salesCopy(paths, appID).path());
        ASSERT_TRUE(copy.resize(cut));
        EXPECT_FALSE(AppFileCopies::salesFigures(paths, appID, salesID, std::nullopt)) << cut;
        EXPECT_FALSE(AppFileCopies::salesEvents(paths, appID, salesID, std::nullopt)) << cut;
    }
    EXPECT_EQ(server->salesEvents(appID)->days.size(), 15u);
}

TEST_F(AppFileCopiesTest, TheServerTakesAnAppsFirstAndLastDaysFromTheCopies) {
    writeBoth();
    write("ratings/123.json", R"({"2024-12-30": 4, "2025-01-20": 5})");
    const DayExtent expected{"2024-12-30", "2025-02-13", "2025-01-01"};
    EXPECT_EQ(makeStore(DataStore::Program::mcpServer)->dailyMetricsExtent(appID), expected);
    EXPECT_EQ(DayExtent::of(makeStore(DataStore::Program::mcpServer)->dailyMetrics(appID, true)), expected);

    // What the server answers is the copy's: a planted extent shows through.
    CompactCopy::write(
        AppFileCopies::metricsCopy(paths, appID), AppMetricsCompact::kind(), path("metrics/123.json"),
        metricsBytes(),
        {{AppMetricsCompact::extentSection, DayExtent{"2024-01-01", "2024-01-02", "2024-01-01"}.encode()}});
    EXPECT_EQ(makeStore(DataStore::Program::mcpServer)->dailyMetricsExtent(appID),
              (DayExtent{"2024-01-01", "2025-02-13", "2024-01-01"}));

    // Without copies, or with an earlier build's copies (no extent), the files are decoded.
    for (const bool earlierBuild : {false, true}) {
        SCOPED_TRACE(earlierBuild ? "an earlier build's copies" : "no copies");
        QFile::remove(AppFileCopies::metricsCopy(paths, appID).path());
        QFile::remove(AppFileCopies::salesCopy(paths, appID).path());
        if (earlierBuild) {
            CompactCopy::write(
                AppFileCopies::metricsCopy(paths, appID), AppMetricsCompact::kind(), path("metrics/123.json"),
                metricsBytes(),
                {{AppMetricsCompact::section,
                  AppMetricsCompact::encode(json::decodeDocument<AppMetricsFile>(metricsBytes()))}});
            CompactCopy::write(AppFileCopies::salesCopy(paths, appID), SalesMetricsCompact::kind(),
                               path("sales-metrics/123.json"), salesBytes(), {});
        }
        EXPECT_EQ(makeStore(DataStore::Program::mcpServer)->dailyMetricsExtent(appID), expected);
    }
    // The launch repair writes copies with the extent over an earlier build's.
    EXPECT_EQ(AppFileCopies::repair(paths, appID), 2);
    EXPECT_EQ(AppFileCopies::salesExtent(paths, appID, identity("sales-metrics/123.json"), std::nullopt),
              SalesMetricsFile::extent(salesFile().days));

    // A server that read the extents sees the agent's next files on its next call.
    auto server = makeStore(DataStore::Program::mcpServer);
    EXPECT_EQ(server->dailyMetricsExtent(appID), expected);
    SalesMetricsFile later = salesFile();
    later.days.emplace("2025-03-01", later.days.begin()->second);
    ASSERT_TRUE(SalesMetricsStore(paths).write(later, appID));
    server->invalidateCaches();
    EXPECT_EQ(server->dailyMetricsExtent(appID), (DayExtent{"2024-12-30", "2025-03-01", "2025-01-01"}));
}

TEST_F(AppFileCopiesTest, ACopiedFolderIsAnsweredFromItsCopiesUntilAFileChanges) {
    writeBoth();
    // Copies whose extents no decode gives, so an answer shows where it came from.
    const DayExtent planted{"2020-01-01", "2020-01-02", "2020-01-01"};
    CompactCopy::write(AppFileCopies::metricsCopy(paths, appID), AppMetricsCompact::kind(),
                       path("metrics/123.json"), metricsBytes(),
                       {{AppMetricsCompact::extentSection, planted.encode()}});
    CompactCopy::write(AppFileCopies::salesCopy(paths, appID), SalesMetricsCompact::kind(),
                       path("sales-metrics/123.json"), salesBytes(),
                       {{SalesMetricsCompact::extent, planted.encode()},
                        {SalesMetricsCompact::monthSums, SalesMonthSums::encode(salesFile().days)}});
    // Copied as `cp -a` copies: the same bytes and times under new inodes.
    orvtest::TempDir copied;
    ASSERT_EQ(QProcess::execute("cp", {"-a", root.path() + "/.", copied.path()}), 0);
    const DataPaths copiedPaths(copied.path());
    const QString salesPath = copied.path() + "/sales-metrics/123.json";
    const auto salesID = *CompactCopy::Identity::ofFile(salesPath);
    ASSERT_NE(salesID.inode, identity("sales-metrics/123.json").inode);
    EXPECT_EQ(salesID.modified, identity("sales-metrics/123.json").modified);
    EXPECT_FALSE(AppFileCopies::salesExtent(copiedPaths, appID, salesID, std::nullopt));

    // A reader of the settled file digests it once and takes the copy: nothing is decoded.
    CacheBudget budget;
    FileDigests digests;
    int decodes = 0;
    const auto minuteOn = [] { return (QDateTime::currentMSecsSinceEpoch() + 60'000) * 1'000'000; };
    const auto readExtent = [&](DecodedFileCache<DayExtent>& cache) {
        return cache.read(
            appID, salesPath,
            [&](const QByteArray& bytes) {
                ++decodes;
                return std::optional(SalesMetricsFile::extent(SalesMetricsFileDecoder::decode(bytes).days));
            },
            [&](const CompactCopy::Identity& id, const std::optional<QByteArray>& digest) {
                return AppFileCopies::salesExtent(copiedPaths, appID, id, digest);
            });
    };
    const auto size = [](const DayExtent&) { return qint64(256); };
    DecodedFileCache<DayExtent> extents(budget, size, &digests);
    extents.setClock(minuteOn);
    EXPECT_EQ(*readExtent(extents), planted);
    EXPECT_EQ(digests.find(salesPath, salesID), CompactCopy::digest(salesBytes()));
    // Another form's cache takes it on the digest kept.
    DecodedFileCache<DayExtent> other(budget, size, &digests);
    other.setClock(minuteOn);
    EXPECT_EQ(*readExtent(other), planted);
    EXPECT_EQ(decodes, 0);
    // The MCP server's store, just after the copy (its files' change times still fresh).
    DataStore server(DataStore::Program::mcpServer, copied.path(), center);
    EXPECT_EQ(server.dailyMetricsExtent(appID), planted);
    EXPECT_TRUE(server.salesMonthSums(appID, DailyMetric::units, BreakdownDimension::territory));

    // The agent's launch repair binds the copies to the new files without decoding them.
    EXPECT_EQ(AppFileCopies::repair(copiedPaths, appID), 2);
    EXPECT_EQ(AppFileCopies::salesExtent(copiedPaths, appID, salesID, std::nullopt), planted);
    EXPECT_EQ(AppFileCopies::metricsExtent(
                  copiedPaths, appID, *CompactCopy::Identity::ofFile(copied.path() + "/metrics/123.json"),
                  std::nullopt),
              planted);
    EXPECT_EQ(AppFileCopies::repair(copiedPaths, appID), 0);

    // A copied file changed afterwards (same size, its time put back) is decoded, and its copy made anew.
    QFile::remove(AppFileCopies::salesCopy(copiedPaths, appID).path());
    ASSERT_TRUE(QFile::copy(AppFileCopies::salesCopy(paths, appID).path(),
                            AppFileCopies::salesCopy(copiedPaths, appID).path()));
    QByteArray edited = salesBytes();
    const qsizetype at = edited.indexOf("2025-01-15");
    ASSERT_GE(at, 0);
    edited.replace(at, 10, "2025-01-14");
    {
        QFile file(salesPath);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write(edited), edited.size());
    }
    const timespec times[2] = {{0, UTIME_OMIT},
                               {salesID.modified / 1'000'000'000, salesID.modified % 1'000'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(salesPath).constData(), times, 0), 0);
    const DayExtent real = SalesMetricsFile::extent(SalesMetricsFileDecoder::decode(edited).days);
    ASSERT_EQ(real.first, "2025-01-14");
    EXPECT_EQ(*readExtent(extents), real);
    EXPECT_EQ(decodes, 1);
    server.invalidateCaches();
    EXPECT_EQ(server.dailyMetricsExtent(appID).first, "2020-01-01");  // the metrics copy still stands
    EXPECT_EQ(AppFileCopies::repair(copiedPaths, appID), 1);
    EXPECT_EQ(AppFileCopies::salesExtent(copiedPaths, appID, *CompactCopy::Identity::ofFile(salesPath),
                                         std::nullopt),
              real);
}

TEST_F(AppFileCopiesTest, TheLaunchRepairMakesTheCopiesAFolderLacks) {
    writeBoth();
    EXPECT_EQ(AppFileCopies::repair(paths, appID), 0);
    ASSERT_TRUE(QFile::remove(AppFileCopies::metricsCopy(paths, appID).path()));
    ASSERT_TRUE(QFile::remove(AppFileCopies::salesCopy(paths, appID).path()));
    EXPECT_EQ(AppFileCopies::repair(paths, appID), 2);
    EXPECT_EQ(AppFileCopies::repair(paths, appID), 0);
    EXPECT_EQ(AppFileCopies::metrics(paths, appID, identity("metrics/123.json"), std::nullopt),
              json::decodeDocument<AppMetricsFile>(metricsBytes()));
    // An app without files has nothing to copy; a file that does not decode gets no copy.
    EXPECT_EQ(AppFileCopies::repair(paths, "789"), 0);
    write("sales-metrics/789.json", "{\"days\": 3}");
    EXPECT_EQ(AppFileCopies::repair(paths, "789"), 0);
    EXPECT_FALSE(AppFileCopies::salesCopy(paths, "789").exists());
}

}  // namespace
