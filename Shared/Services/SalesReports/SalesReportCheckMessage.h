#pragma once
// The check of a vendor number before it is saved: a look at its form, then (elsewhere) a request
// for one day's sales report with the account's key, whose failure is turned here into a message
// and a verdict.
#include <QString>
#include <QUrl>
#include <exception>
#include <optional>

namespace orv {

// The outcome of a failed sales-report probe.
struct SalesReportCheckMessage {
    QString text;
    // True when App Store Connect's answer settles the matter (wrong number, credentials, agreements
    // or key role): the caller keeps the vendor number unsaved and shows `text`. False when the
    // outcome is inconclusive (network trouble, a server fault, an unexpected status): the caller
    // saves the number unchecked and logs `text`.
    bool refused = false;

    bool operator==(const SalesReportCheckMessage&) const = default;
};

// Not empty and every character an ASCII digit 0 to 9; nothing is trimmed and there is no length
// limit.
bool isPlausibleVendorNumber(const QString& text);

// The message for a failed probe; none for success (a null `failure`). HTTP 400 refuses the number,
// 401 the credentials, 403 the agreements (an App Store Connect error code containing
// "REQUIRED_AGREEMENTS") or else the key's role; any other status, server faults (5xx) included,
// is inconclusive with "HTTP <status>[ <code>]"; a failure without HTTP status is inconclusive with
// the error's type name.
std::optional<SalesReportCheckMessage> salesReportCheckMessage(const std::exception_ptr& failure);
SalesReportCheckMessage salesReportCheckMessage(const std::exception& error);

// The App Store Connect web page "Payments and Financial Reports", whose top-left corner shows the
// vendor number.
QUrl paymentsReportsURL();

}  // namespace orv
