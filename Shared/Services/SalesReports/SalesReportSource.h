#pragma once
// Where the sales import run gets one day's report from: App Store Connect's daily sales report
// request for an account (the client implements it), or a stand-in in tests. The run asks for the
// open days one at a time, from its sales worker, and handles the answer as follows.
#include <QByteArray>
#include <QString>
#include <variant>

#include "Model/Sales/SalesReportKind.h"

namespace orv {

class SalesReportSource {
public:
    // The report, gzip-compressed tab-separated text exactly as delivered (compressed by the source
    // when the service sent it plain).
    struct Report {
        QByteArray gzipBytes;
    };
    // HTTP 404: no report for that day and kind (or not yet, for the newest days).
    struct NotFound {};
    // HTTP 410: the report is no longer offered.
    struct Gone {};
    using Result = std::variant<Report, NotFound, Gone>;

    virtual ~SalesReportSource() = default;

    // One request for the daily report of `kind` on `day` ("yyyy-MM-dd") for `vendorNumber`. Blocks
    // until answered; never called on the main thread. Every other outcome is thrown: the client's
    // HTTP error (carrying the status and App Store Connect's error body) after its retries, or a
    // transport error.
    virtual Result fetch(SalesReportKind kind, const QString& day, const QString& vendorNumber) = 0;
};

}  // namespace orv
