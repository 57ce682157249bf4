#include <gtest/gtest.h>

#include <QVariantList>
#include <QVariantMap>
#include <stdexcept>

#include "Services/SalesReports/SalesReportCheckMessage.h"
#include "utils/QSWServerInterfaceError.h"

using namespace orv;

namespace {

const QString kVendorText = QStringLiteral(
    "That doesn’t look like your vendor number. It’s the number in the top-left corner of "
    "Payments and Financial Reports in App Store Connect.");
const QString kCredentialsText =
    QStringLiteral("Apple rejected the credentials (HTTP 401). Check the Issuer ID, Key ID, and key file.");
const QString kAgreementsText = QStringLiteral(
    "Apple won’t share sales reports until the latest agreements are accepted. The Account Holder "
    "can accept them in App Store Connect › Business.");
const QString kKeyRoleText = QStringLiteral(
    "This key can’t read sales reports. Use a key with the Admin, Finance, or Sales and Reports "
    "role, or leave the vendor number empty.");

// An HTTP error as the request sender raises it, with an App Store Connect error list when `code` is given.
std::exception_ptr httpFailure(int status, std::optional<QString> code = std::nullopt) {
    std::optional<QVariantMap> response;
    if (code) {
        response = QVariantMap{
            {"errors", QVariantList{QVariantMap{{"code", *code}, {"status", QString::number(status)}},
                                    QVariantMap{{"code", "SECOND"}}}}};
    }
    return std::make_exception_ptr(qsw::QSWServerInterfaceError::httpError(status, response));
}

class NetworkLost : public std::runtime_error {
public:
    NetworkLost() : std::runtime_error("The network connection was lost.") {}
};

TEST(VendorNumber, PlausibleFormIsAsciiDigitsOnly) {
    const std::pair<QString, bool> cases[] = {
        {"", false},
        {"87654321", true},
        {"8", true},
        {"123456789012345678901234567890", true},
        {" 87654321", false},
        {"87654321\n", false},
        {"-8765", false},
        {"8765a", false},
        {QStringLiteral("８７６５"), false},  // full-width digits
        {QStringLiteral("٨٧٦٥"), false},      // Arabic-Indic digits
    };
    for (const auto& [text, plausible] : cases) {
        EXPECT_EQ(isPlausibleVendorNumber(text), plausible) << text.toStdString();
    }
}

TEST(VendorNumber, ProbeOutcomeMessages) {
    struct Case {
        const char* name;
        std::exception_ptr failure;
        QString text;
        bool refused;
    };
    const Case cases[] = {
        {"400", httpFailure(400, "PARAMETER_ERROR.INVALID"), kVendorText, true},
        {"401", httpFailure(401), kCredentialsText, true},
        {"403 agreements", httpFailure(403, "FORBIDDEN.REQUIRED_AGREEMENTS_MISSING_OR_EXPIRED"),
         kAgreementsText, true},
        {"403 other code", httpFailure(403, "FORBIDDEN_ERROR"), kKeyRoleText, true},
        {"403 without code", httpFailure(403), kKeyRoleText, true},
        {"404 with code", httpFailure(404, "NOT_FOUND"), "HTTP 404 NOT_FOUND", false},
        {"429 without code", httpFailure(429), "HTTP 429", false},
        // A server fault says nothing about the vendor number.
        {"500", httpFailure(500), "HTTP 500", false},
        {"503 with code", httpFailure(503, "SERVICE_UNAVAILABLE"), "HTTP 503 SERVICE_UNAVAILABLE", false},
        {"no HTTP status", std::make_exception_ptr(NetworkLost()), "NetworkLost", false},
        {"error of another domain", std::make_exception_ptr(qsw::DomainError("NSURLErrorDomain", 400)),
         "DomainError", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto message = salesReportCheckMessage(c.failure);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->text, c.text);
        EXPECT_EQ(message->refused, c.refused);
    }
    EXPECT_FALSE(salesReportCheckMessage(std::exception_ptr()));  // success
}

TEST(VendorNumber, PaymentsReportsPage) {
    const QUrl url = paymentsReportsURL();
    EXPECT_EQ(url.scheme(), "https");
    EXPECT_FALSE(url.host().isEmpty());
    EXPECT_EQ(url.path(), "/itc/payments_and_financial_reports");
    EXPECT_EQ(url.fragment(), "/");
}

}  // namespace
