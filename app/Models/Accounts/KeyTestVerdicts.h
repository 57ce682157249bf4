#pragma once
// What the test of App Store Connect credentials says, in words: two texts for log lines (what a key
// may do, how a request failed) that never carry anything private, the sentence a user sees under a
// key that failed its test, and the check of a vendor number with one day's sales report.
//
// Pure functions, except verifyVendorNumber, which makes one blocking request (a worker thread's
// call).
#include <QList>
#include <QString>
#include <exception>
#include <optional>

#include "Model/Accounts/ASCKeyAccess.h"
#include "Services/SalesReports/SalesReportCheckMessage.h"
#include "utils/CancelToken.h"

namespace orv {

class ASCServerInterface;

class KeyTestVerdicts {
public:
    KeyTestVerdicts() = delete;

    // "reads nothing", or "reads " + the capability names in list order joined by "+".
    static QString keyAccessSummary(const QList<ASCKeyAccess>& access);
    // "HTTP <status>" and, when the answer carried one, " <App Store Connect error code>"; for an
    // error without an HTTP status, the name of its type (never its message).
    static QString httpErrorSummary(const std::exception_ptr& error);
    // The sentence under a key whose test failed: rejected credentials (401), agreements to accept,
    // a refused request (403), else "Verification failed: " + the error's description.
    static QString keyCheckFailureMessage(const std::exception_ptr& error);

    // Asks for the daily sales summary report of the day before `todayDayNumber` (whole UTC days
    // since 1970; the current day when absent). Nothing when the report came; otherwise the
    // message and whether the failure settles the matter (salesReportCheckMessage).
    static std::optional<SalesReportCheckMessage> verifyVendorNumber(
        const QString& vendorNumber, ASCServerInterface& interface,
        std::optional<qint64> todayDayNumber = std::nullopt, const qsw::CancelToken& cancel = {});
    // Whole UTC days since 1970 of the current time.
    static qint64 todayDayNumber();
};

}  // namespace orv
