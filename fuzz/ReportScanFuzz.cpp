// The report scanner on any text App Store Connect could send (the first byte picks the report): it
// fails only with one of our errors, scanning the same file twice gives the same result, every day
// it gives is a calendar day, and a file it takes has no line past the line bound. A body that
// starts as gzip does is stored as the cache keeps reports, "<instance>.tsv.gz", so a small seed
// can stand for a text that inflates to megabytes.
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "Catalog/ReportSpec.h"
#include "FuzzCheck.h"
#include "Services/Formats/GzipFileReader.h"
#include "Services/Sync/BreakdownBuilder.h"
#include "Services/Sync/LineState.h"
#include "platform/DayMath.h"
#include "utils/Error.h"

namespace {

// The longest run of bytes between line breaks (LF, CR, NEL, LS, PS) of the file as the scanner
// reads it; a break's lead bytes may count towards the run before it.
qsizetype longestLine(const QString& path) {
    qsizetype longest = 0;
    qsizetype run = 0;
    unsigned char previous[2] = {0, 0};
    orv::readChunks(path, std::nullopt, orv::kReportReadSize, orv::kReportReadSize,
                    [&](const QByteArray& chunk) {
                        for (const char c : chunk) {
                            const auto b = static_cast<unsigned char>(c);
                            const bool endsBreak =
                                b == '\n' || b == '\r' || (previous[1] == 0xC2 && b == 0x85) ||
                                (previous[0] == 0xE2 && previous[1] == 0x80 && (b == 0xA8 || b == 0xA9));
                            run = endsBreak ? 0 : run + 1;
                            longest = std::max(longest, run);
                            previous[0] = previous[1];
                            previous[1] = b;
                        }
                    });
    return longest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static QTemporaryDir folder;
    const bool gzip = size >= 3 && data[1] == 0x1f && data[2] == 0x8b;
    const QString path =
        folder.filePath(gzip ? QStringLiteral("instance.tsv.gz") : QStringLiteral("instance.tsv"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(reinterpret_cast<const char*>(data) + 1, qint64(size - 1));
    }
    const auto& reports = orv::ReportSpec::all();
    const orv::ReportSpec& spec = reports.at(data[0] % reports.size());
    try {
        const auto scan = orv::BreakdownBuilder::scan(path, spec);
        FUZZ_CHECK(orv::BreakdownBuilder::scan(path, spec) == scan);
        for (const auto& [day, sums] : scan.metrics) FUZZ_CHECK(orv::DayMath::isCanonicalDay(day));
        for (const auto& [day, split] : scan.dimensional) FUZZ_CHECK(scan.metrics.count(day) == 1);
        FUZZ_CHECK(longestLine(path) <= orv::LineState::maxLineBytes + 2);
    } catch (const qsw::Error&) {
        // A refused file: not UTF-8, unreadable, malformed.
    }
    return 0;
}
