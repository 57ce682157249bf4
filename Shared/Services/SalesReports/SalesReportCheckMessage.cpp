/*
 * Turns the error of a failed trial request into a sentence to show and a verdict on the entered
 * number. The overload taking an exception pointer unpacks it and passes a standard exception to
 * the other, which decides by HTTP status and then, for 403, by the error code. The digit test and
 * the page address stand apart from that path.
 */
#include "Services/SalesReports/SalesReportCheckMessage.h"

#include <typeinfo>

#include "Services/ASC/ASCErrorText.h"
#include "utils/Error.h"
#include "utils/HTTPError.h"

namespace orv {

namespace {

// The App Store Connect web site; the page address is fixed by the site, not by the API.
const QString kAppStoreConnectSite = QStringLiteral("https://appstoreconnect.apple.com");

}  // namespace

bool isPlausibleVendorNumber(const QString& text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text) {
        // A plain range test: QChar::isDigit would also accept the decimal digits of other
        // scripts.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    }
    return true;
}

SalesReportCheckMessage salesReportCheckMessage(const std::exception& error) {
    const std::optional<int> status = qsw::httpStatusCode(error);
    // Without a status no answer settled anything. typeid on the reference gives the thrown
    // object's own type, not std::exception.
    if (!status) return {qsw::shortTypeName(typeid(error)), false};
    const std::optional<QString> code = ASCErrorText::errorCode(error);
    switch (*status) {
        case 400:
            return {
                QStringLiteral("That doesn’t look like your vendor number. It’s the number in the top-left "
                               "corner of Payments and Financial Reports in App Store Connect."),
                true};
        case 401:
            return {
                QStringLiteral("Apple rejected the credentials (HTTP 401). Check the Issuer ID, Key ID, and "
                               "key file."),
                true};
        case 403:
            // A 403 without a code, or with another code, falls through to the role message.
            if (code && code->contains(QLatin1String("REQUIRED_AGREEMENTS"))) {
                return {QStringLiteral(
                            "Apple won’t share sales reports until the latest agreements are accepted. "
                            "The Account Holder can accept them in App Store Connect › Business."),
                        true};
            }
            return {QStringLiteral(
                        "This key can’t read sales reports. Use a key with the Admin, Finance, or Sales "
                        "and Reports role, or leave the vendor number empty."),
                    true};
        // For example "HTTP 503", or "HTTP 429" followed by a space and the code when there is
        // one.
        default:
            // A server fault (5xx) says nothing about the number, so it is not held against it.
            return {QStringLiteral("HTTP %1").arg(*status) + (code ? QLatin1Char(' ') + *code : QString()),
                    false};
    }
}

// Rethrowing is the way to reach the object behind the pointer; something not derived from
// std::exception stays inconclusive.
std::optional<SalesReportCheckMessage> salesReportCheckMessage(const std::exception_ptr& failure) {
    if (!failure) return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return salesReportCheckMessage(error);
    } catch (...) {
        return SalesReportCheckMessage{QStringLiteral("unknown error"), false};
    }
}

QUrl paymentsReportsURL() {
    static const QUrl url = [] {
        QUrl u(kAppStoreConnectSite);
        u.setPath(QStringLiteral("/itc/payments_and_financial_reports"));
        // Set apart from the path because setPath would percent-encode a "#" written there.
        u.setFragment(QStringLiteral("/"));
        return u;
    }();
    return url;
}

}  // namespace orv
