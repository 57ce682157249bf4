/*
 * Turns access lists and errors into text for log lines and for the user, and tries out a vendor
 * number by asking for a report. The error texts share onError(), which rethrows the stored
 * exception so that its type, HTTP status and service code can be read.
 */
#include "app/Models/Accounts/KeyTestVerdicts.h"

#include <QDateTime>
#include <QStringList>

#include "Services/ASC/ASCErrorText.h"
#include "Services/ASC/ASCServerInterface.h"
#include "platform/DayMath.h"
#include "utils/Error.h"
#include "utils/HTTPError.h"

namespace orv {

namespace {

// Runs `f` on the error behind the pointer; an error that is no std::exception reads as one
// without status or code.
template <typename F>
QString onError(const std::exception_ptr& error, F f) {
    // A null pointer skips the rethrow and, like a foreign type, ends at the unknown error below,
    // so f is called exactly once.
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return f(e);
    } catch (...) {
    }
    return f(std::runtime_error("unknown error"));
}

}  // namespace

QString KeyTestVerdicts::keyAccessSummary(const QList<ASCKeyAccess>& access) {
    if (access.isEmpty()) return QStringLiteral("reads nothing");
    QStringList names;
    for (const ASCKeyAccess item : access) names.append(item.rawValue());
    return QStringLiteral("reads ") + names.join(QLatin1Char('+'));
}

QString KeyTestVerdicts::httpErrorSummary(const std::exception_ptr& error) {
    return onError(error, [](const std::exception& e) {
        const std::optional<int> status = qsw::httpStatusCode(e);
        // std::exception is polymorphic, so typeid on the reference names the type that was
        // thrown.
        if (!status) return qsw::shortTypeName(typeid(e));
        QString text = QStringLiteral("HTTP ") + QString::number(*status);
        if (const auto code = ASCErrorText::errorCode(e)) text += QLatin1Char(' ') + *code;
        return text;
    });
}

QString KeyTestVerdicts::keyCheckFailureMessage(const std::exception_ptr& error) {
    return onError(error, [](const std::exception& e) {
        const std::optional<int> status = qsw::httpStatusCode(e);
        // An empty optional equals no number, so an error without a status passes both status
        // tests by.
        if (status == 401)
            return QStringLiteral(
                "Apple rejected the credentials (HTTP 401). Check the Issuer ID, Key ID, and key file.");
        // Tested before the plain 403, whose advice about the key's role would mislead when an
        // agreement is the obstacle. Longer codes with this prefix match too.
        if (const auto code = ASCErrorText::errorCode(e);
            code && code->startsWith(QLatin1String("FORBIDDEN.REQUIRED_AGREEMENTS")))
            return ASCErrorText::message(e) +
                   QStringLiteral(" The Account Holder can accept it in App Store Connect › Business.");
        if (status == 403)
            return QStringLiteral(
                "Apple accepted the key but refused the request (HTTP 403). The key’s role may be too "
                "limited.");
        return QStringLiteral("Verification failed: ") + qsw::describe(e);
    });
}

qint64 KeyTestVerdicts::todayDayNumber() {
    // Integer division drops the time of day: second 86399 is still day 0, second 86400 is day 1.
    return QDateTime::currentSecsSinceEpoch() / 86400;
}

std::optional<SalesReportCheckMessage> KeyTestVerdicts::verifyVendorNumber(const QString& vendorNumber,
                                                                           ASCServerInterface& interface,
                                                                           std::optional<qint64> today,
                                                                           const qsw::CancelToken& cancel) {
    // With today at 20000, the report asked for is that of day 19999. Its content is not used; the
    // call returning without an exception is the whole result.
    const QString yesterday = DayMath::dayString(today.value_or(todayDayNumber()) - 1);
    try {
        interface.salesReport(vendorNumber, SalesReportKind::sales, yesterday, cancel);
        return std::nullopt;
    } catch (const std::exception& error) {
        return salesReportCheckMessage(error);
    }
}

}  // namespace orv
