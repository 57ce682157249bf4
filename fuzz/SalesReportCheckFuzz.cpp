// The check of a day's downloaded sales report before it is archived, on any bytes App Store Connect
// (or a captive portal, a proxy, a cut transfer) could answer with: the first byte picks the kind. It
// fails only with one of our errors, and the same bytes get the same verdict twice.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "Model/Sales/SalesReportKind.h"
#include "Services/SalesReports/SalesReportArchive.h"
#include "utils/Error.h"

namespace {

// Whether the bytes pass as a report of the kind; anything but our own error is a finding.
bool passes(const QByteArray& bytes, orv::SalesReportKind kind) {
    try {
        orv::SalesReportArchive::checkReport(bytes, kind, QStringLiteral("2025-03-01"));
        return true;
    } catch (const qsw::Error&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const auto kind =
        orv::SalesReportKind(orv::SalesReportKind::Value(data[0] % orv::SalesReportKind::count));
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    FUZZ_CHECK(passes(bytes, kind) == passes(bytes, kind));
    return 0;
}
