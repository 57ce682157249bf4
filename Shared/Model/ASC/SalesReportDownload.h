#pragma once
// What one daily sales report request gave: the report (gzip bytes), or App Store Connect's word
// that there is none for the day (404) or none any more (410).
#include <QByteArray>

namespace orv {

struct SalesReportDownload {
    enum class Outcome { report, notFound, gone };

    Outcome outcome = Outcome::notFound;
    // The gzip file; empty unless outcome is report.
    QByteArray gzip;

    bool operator==(const SalesReportDownload&) const = default;
};

}  // namespace orv
