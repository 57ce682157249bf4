// bench/sales-decode: one app's sales metrics file read and decoded once, as the MCP server does
// (through DecodedFileCache, then SalesMetricsFileDecoder), in one of two forms:
//   figures  every day's figures alone (no splits, no subscription events), as `aggregate` asks
//   all      everything kept
// Prints the wall time of the read and decode and the process's peak resident memory (VmHWM) after
// it, one line in a fixed form for scripts. Run one process per form: the peak is the process's.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

#include "Model/Sales/SalesMetricsFileDecoder.h"
#include "Services/Storage/DecodedFileCache.h"
#include "platform/ProcessMemory.h"

using namespace orv;

namespace {

// A field of /proc/self/status in kB, or -1.
qint64 statusKilobytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    ProcessMemory::configureForLongIdle();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 || (args[2] != QLatin1String("figures") && args[2] != QLatin1String("all"))) {
        std::fprintf(stderr, "usage: sales_decode_bench <sales-metrics file> figures|all\n");
        return 2;
    }
    const bool figures = args[2] == QLatin1String("figures");
    const qint64 before = statusKilobytes("VmHWM:");
    CacheBudget budget;
    DecodedFileCache<SalesMetricsFile> cache{budget, [](const SalesMetricsFile&) { return qint64(0); }};
    QElapsedTimer timer;
    timer.start();
    const auto file = cache.read(QStringLiteral("app"), args[1], [&](const QByteArray& bytes) {
        if (figures)
            return std::optional(SalesMetricsFileDecoder::decode(
                bytes, [](const QString&) { return false; }, SalesMetricsFileDecoder::Events::drop));
        return std::optional(SalesMetricsFileDecoder::decode(bytes));
    });
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (!file) {
        std::fprintf(stderr, "%s: not a sales metrics file\n", qPrintable(args[1]));
        return 1;
    }
    std::printf("sales-decode %s: %.1f ms, %zu days, peak RSS %lld kB (%lld kB before the read)\n",
                qPrintable(args[2]), ms, file->days.size(), statusKilobytes("VmHWM:"), before);
    return 0;
}
