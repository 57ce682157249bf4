// The report scanner on any text App Store Connect could send (the first byte picks the report): it
// fails only with one of our errors, scanning the same file twice gives the same result and every day
// it gives is a calendar day.
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "Catalog/ReportSpec.h"
#include "FuzzCheck.h"
#include "Services/Sync/BreakdownBuilder.h"
#include "platform/DayMath.h"
#include "utils/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("instance.tsv"));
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
    } catch (const qsw::Error&) {
        // A refused file: not UTF-8, unreadable, malformed.
    }
    return 0;
}
