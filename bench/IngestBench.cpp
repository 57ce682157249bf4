// bench/ingest: scan + apply of an App Store Discovery and Engagement report of N rows (--days days,
// a year by default, in date order) from the raw cache into a fresh analytics.sqlite, timed against
// inflating the same file alone and against the sqlite3 shell importing the same TSV (WAL,
// synchronous NORMAL). Also timed, as its own figure: the raw-cache write of a fresh download (the
// downloaded TSV deflated into the instance cache, as a sync does). Rounds are interleaved; the
// medians and their ratios are printed (the scan alone over inflating, scan and apply over the
// import), the last line in a fixed form for scripts. The applied cells depend on the days and
// categories, not on N, so the ratios are judged at the default N; the peak memory grows with the days.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "Catalog/ReportSpec.h"
#include "Services/Database/AnalyticsStore.h"
#include "Services/Formats/GzipFileReader.h"
#include "Services/Storage/DataPaths.h"
#include "Services/Sync/BreakdownBuilder.h"
#include "Services/Sync/ReportStream.h"
#include "platform/DayMath.h"

using namespace orv;

namespace {

// A bench file as a checked data-folder path: its own folder stands in for the data folder.
DataPath benchDataFile(const QString& path) {
    const QFileInfo info(path);
    return DataPaths(info.absolutePath()).entry(info.fileName());
}

const QString report = QStringLiteral("App Store Discovery and Engagement Standard");

void generate(const QString& path, qint64 rows, int days) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    file.write(
        "Date\tApp Name\tApp Apple Identifier\tEvent\tPage Type\tSource Type\tEngagement Type\tDevice\t"
        "Platform Version\tTerritory\tCounts\tUnique Counts\n");
    static const char* events[] = {"Impression", "Page view", "Tap"};
    static const char* pages[] = {"Product page", "Store tab", "Search", "Store sheet"};
    static const char* sources[] = {"App Store search", "App Store browse",       "Web referrer",
                                    "App referrer",     "Institutional purchase", "Unavailable"};
    static const char* devices[] = {"iPhone", "iPad", "Mac", "Apple TV", "Apple Vision"};
    QRandomGenerator random(42);
    QByteArray line;
    for (qint64 i = 0; i < rows; ++i) {
        line.clear();
        // The days in date order, as App Store Connect writes its reports.
        line += DayMath::dayString(19700 + i * days / rows).toLatin1();
        line += "\tOrchard\t1234567890\t";
        line += events[random.bounded(3)];
        line += '\t';
        line += pages[random.bounded(4)];
        line += '\t';
        line += sources[random.bounded(6)];
        line += "\t\t";
        line += devices[random.bounded(5)];
        line += "\tiOS 17.";
        line += QByteArray::number(random.bounded(6));
        line += '\t';
        const int territory = random.bounded(175);
        line += char('A' + territory / 26);
        line += char('A' + territory % 26);
        line += '\t';
        line += QByteArray::number(random.bounded(1, 500));
        line += '\t';
        line += QByteArray::number(random.bounded(1, 300));
        line += '\n';
        file.write(line);
    }
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qint64 rows = 2000000;
    int rounds = 3;
    int days = 365;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--rows")) rows = args[i + 1].toLongLong();
        if (args[i] == QLatin1String("--rounds")) rounds = std::max(1, args[i + 1].toInt());
        if (args[i] == QLatin1String("--days")) days = std::max(1, args[i + 1].toInt());
    }
    QTemporaryDir dir;
    const QString tsv = dir.filePath("report.tsv");
    const QString folder = dir.filePath("App_Store_Discovery_and_Engagement_Standard");
    QDir().mkpath(folder);
    const QString gz = folder + "/2024-06-01__bench.tsv.gz";
    generate(tsv, rows, days);
    ReportStream::writeGzip(tsv, gz);
    const double tsvMB = QFileInfo(tsv).size() / 1e6;
    const ReportSpec& spec = *ReportSpec::byName().value(report);

    std::vector<double> inflate, scanned, ingest, import, cacheWrite;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        qint64 bytes = 0;
        readChunks(gz, true, kReportReadSize, kReportReadSize,
                   [&](const QByteArray& chunk) { bytes += chunk.size(); });
        inflate.push_back(timer.nsecsElapsed() / 1e9);

        // A fresh download goes into the raw cache as the sync writes it.
        const QString written = folder + QStringLiteral("/2024-06-0%1__fresh.tsv.gz").arg(round % 9 + 2);
        timer.restart();
        ReportStream::writeGzip(tsv, written);
        cacheWrite.push_back(timer.nsecsElapsed() / 1e9);
        QFile::remove(written);

        const QString db = dir.filePath(QStringLiteral("analytics-%1.sqlite").arg(round));
        timer.restart();
        {
            AnalyticsStore store(benchDataFile(db), false);
            QElapsedTimer scanTimer;
            scanTimer.start();
            auto scan = BreakdownBuilder::scan(gz, spec);
            scanned.push_back(scanTimer.nsecsElapsed() / 1e9);
            BreakdownBuilder::Selection selection;
            BreakdownBuilder::merge(selection, std::move(scan), "2024-06-01", "bench");
            store.database().exec("BEGIN IMMEDIATE");
            store.apply(selection, {"req", "ONGOING", "r", report},
                        {{}, {}, std::pair<qint64, qint64>{2, 3}});
            store.database().exec("COMMIT");
        }
        ingest.push_back(timer.nsecsElapsed() / 1e9);

        const QString plain = dir.filePath(QStringLiteral("import-%1.sqlite").arg(round));
        timer.restart();
        QProcess shell;
        shell.start("sqlite3", {plain});
        shell.write(QStringLiteral(
                        "PRAGMA journal_mode=WAL;\nPRAGMA synchronous=NORMAL;\n.mode tabs\n.import %1 rows\n")
                        .arg(tsv)
                        .toUtf8());
        shell.closeWriteChannel();
        shell.waitForFinished(-1);
        import.push_back(timer.nsecsElapsed() / 1e9);
        std::printf(
            "round %d: inflate %.3fs, scan %.3fs, scan+apply %.3fs, sqlite3 .import %.3fs, "
            "raw-cache write %.3fs\n",
            round + 1, inflate.back(), scanned.back(), ingest.back(), import.back(), cacheWrite.back());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peakMB = usage.ru_maxrss / 1024.0;
    const double scanOverInflate = median(scanned) / median(inflate);
    const double ingestOverImport = median(ingest) / median(import);
    std::printf("median: inflate %.3fs, scan %.3fs, scan+apply %.3fs (%.0f rows/s), sqlite3 .import %.3fs\n",
                median(inflate), median(scanned), median(ingest), rows / median(ingest), median(import));
    std::printf("report days=%d\n", days);
    std::printf("raw-cache write rows=%lld tsv_mb=%.1f seconds=%.3f mb_per_s=%.1f\n", (long long)rows, tsvMB,
                median(cacheWrite), tsvMB / median(cacheWrite));
    std::printf("ingest rows=%lld scan_over_inflate=%.2f ingest_over_import=%.2f peak_rss_mb=%.1f\n",
                (long long)rows, scanOverInflate, ingestOverImport, peakMB);
    return 0;
}
