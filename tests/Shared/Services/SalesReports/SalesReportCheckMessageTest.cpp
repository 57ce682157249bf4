#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "Services/SalesReports/SalesReportCheckMessage.h"
#include "Shared/Services/ASC/ASCClientFixture.h"
#include "utils/DomainError.h"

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

// Sits in the anonymous namespace, yet the expected message is the bare NetworkLost: the type is
// named without its namespace, and the what() text is not used.
class NetworkLost : public std::runtime_error {
public:
    NetworkLost() : std::runtime_error("The network connection was lost.") {}
};

// The check looks at form alone: one digit passes and so do thirty, while a leading blank or a
// trailing line break fails, so a caller has to trim first.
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

// The probe's failures as the App Store Connect client itself raises them, from the stand-in's
// answers.
using VendorNumberProbe = orvtest::ASCClientFixture;

// Hands the exception out of the catch block so it can be examined after the call. A call that
// returns normally gives a null pointer, which salesReportCheckMessage takes as success.
std::exception_ptr failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

TEST_F(VendorNumberProbe, OutcomeMessagesOfTheClientsOwnErrors) {
    using orvtest::FakeASCServer;
    struct Case {
        const char* name;
        FakeASCServer::Answer answer;
        QString text;
        // True for the 400, 401 and 403 cases; other statuses and a dropped connection leave it
        // false.
        bool refused;
    };
    const Case cases[] = {
        {"400", FakeASCServer::error(400, "PARAMETER_ERROR.INVALID"), kVendorText, true},
        {"401", FakeASCServer::error(401), kCredentialsText, true},
        {"403 agreements", FakeASCServer::error(403, "FORBIDDEN.REQUIRED_AGREEMENTS_MISSING_OR_EXPIRED"),
         kAgreementsText, true},
        {"403 other code", FakeASCServer::error(403, "FORBIDDEN_ERROR"), kKeyRoleText, true},
        {"403 without code", FakeASCServer::error(403), kKeyRoleText, true},
        {"403 without an error document", FakeASCServer::bytes(403, "denied", "text/plain"), kKeyRoleText,
         true},
        {"404 with code", FakeASCServer::error(404, "NOT_FOUND"), "HTTP 404 NOT_FOUND", false},
        {"429 without code", FakeASCServer::error(429), "HTTP 429", false},
        // A server fault says nothing about the vendor number.
        {"500", FakeASCServer::error(500), "HTTP 500", false},
        {"503 with code", FakeASCServer::error(503, "SERVICE_UNAVAILABLE"), "HTTP 503 SERVICE_UNAVAILABLE",
         false},
        {"dropped connection", FakeASCServer::dropped(), "TransportError", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the answer of the case before, as all cases use the same method and path.
        server.set("GET", "/v1/salesReports", c.answer);
        const auto failure = failureOf([&] { client->getDocument(QStringLiteral("/v1/salesReports")); });
        const auto message = salesReportCheckMessage(failure);
        // Stops the test when there is no message, because the next lines dereference it.
        ASSERT_TRUE(message);
        EXPECT_EQ(message->text, c.text);
        EXPECT_EQ(message->refused, c.refused);
    }
    EXPECT_FALSE(salesReportCheckMessage(std::exception_ptr()));  // success
}

TEST_F(VendorNumberProbe, ASalesReportRefusedForMissingAgreementsSaysSo) {
    server.set("GET", "/v1/salesReports",
               orvtest::FakeASCServer::error(403, "FORBIDDEN.REQUIRED_AGREEMENTS_MISSING_OR_EXPIRED"));
    // Goes through salesReport rather than a bare getDocument: the error must keep its code on
    // that path too, or the 403 would get the key role text.
    const auto failure = failureOf([&] {
        client->salesReport(QStringLiteral("87654321"), SalesReportKind::sales, QStringLiteral("2025-03-01"));
    });
    EXPECT_EQ(salesReportCheckMessage(failure), (SalesReportCheckMessage{kAgreementsText, true}));
}

TEST(VendorNumber, FailuresWithoutAnHTTPStatusAreNamedByType) {
    EXPECT_EQ(salesReportCheckMessage(std::make_exception_ptr(NetworkLost())),
              (SalesReportCheckMessage{"NetworkLost", false}));
    // The 400 is this error's own code and not an HTTP status, so it must not give the vendor
    // number text.
    EXPECT_EQ(salesReportCheckMessage(std::make_exception_ptr(qsw::DomainError("NSURLErrorDomain", 400))),
              (SalesReportCheckMessage{"DomainError", false}));
}

TEST(VendorNumber, PaymentsReportsPage) {
    const QUrl url = paymentsReportsURL();
    EXPECT_EQ(url.scheme(), "https");
    EXPECT_FALSE(url.host().isEmpty());
    EXPECT_EQ(url.path(), "/itc/payments_and_financial_reports");
    EXPECT_EQ(url.fragment(), "/");
}

}  // namespace
