// What a key test and a vendor number check say, against the App Store Connect stand-in.
#include <gtest/gtest.h>

#include "Model/Accounts/Account.h"
#include "Services/ASC/ASCServerError.h"
#include "app/Models/Accounts/AccountSetupTestSupport.h"
#include "app/Models/Accounts/KeyTestVerdicts.h"
#include "app/Models/Accounts/SalesImportOffer.h"
#include "platform/DayMath.h"
#include "platform/KeychainMemoryBackend.h"
#include "platform/KeychainStore.h"
#include "utils/TransportError.h"

using orv::KeyTestVerdicts;

namespace orvtest {
namespace {

// An HTTP failure as the client throws it, with an App Store Connect error list when `code` is set.
std::exception_ptr httpError(int status, const QString& code = {}, const QString& detail = {}) {
    // Without a code the list stays empty, as for a reply with no error body, and the summary is
    // then the bare status, such as "HTTP 401".
    QList<orv::ASCServerError::Entry> entries;
    if (!code.isEmpty())
        entries.append(
            {code, QString("T"), detail.isEmpty() ? std::nullopt : std::optional<QString>(detail)});
    // The pointer holds the error under its concrete type without a throw here, so code that
    // rethrows it can catch it as an ASCServerError.
    return std::make_exception_ptr(orv::ASCServerError(status, entries, "/v1/apps"));
}

TEST(KeyTestVerdicts, EveryVerdict) {
    using orv::ASCKeyAccess;
    // An empty set still gets a text of its own; several rights are joined with a plus sign.
    EXPECT_EQ(KeyTestVerdicts::keyAccessSummary({}), "reads nothing");
    EXPECT_EQ(KeyTestVerdicts::keyAccessSummary({ASCKeyAccess::listing}), "reads listing");
    EXPECT_EQ(KeyTestVerdicts::keyAccessSummary({ASCKeyAccess::analyticsReports, ASCKeyAccess::listing}),
              "reads analyticsReports+listing");

    // A failure that never got an HTTP answer: its summary is the error type's name, and its own
    // text follows "Verification failed: ".
    const auto network = std::make_exception_ptr(
        qsw::TransportError(qsw::TransportError::couldNotConnect, "Could not connect to the server."));
    struct Case {
        const char* name;
        std::exception_ptr error;
        QString summary;
        QString message;
    };
    // The status is weighed before the code: the same agreements code reads as bad credentials
    // under 401 but as an agreement to accept under 403. There, Apple's detail comes first and the
    // sentence on who can accept it is added after it.
    const Case cases[] = {
        {"401 without a body", httpError(401), "HTTP 401",
         "Apple rejected the credentials (HTTP 401). Check the Issuer ID, Key ID, and key file."},
        {"401 with the agreements code still reads as credentials",
         httpError(401, "FORBIDDEN.REQUIRED_AGREEMENTS_MISSING_OR_EXPIRED"),
         "HTTP 401 FORBIDDEN.REQUIRED_AGREEMENTS_MISSING_OR_EXPIRED",
         "Apple rejected the credentials (HTTP 401). Check the Issuer ID, Key ID, and key file."},
        {"agreements",
         httpError(403, "FORBIDDEN.REQUIRED_AGREEMENTS_MISSING_OR_EXPIRED", "Accept the agreement."),
         "HTTP 403 FORBIDDEN.REQUIRED_AGREEMENTS_MISSING_OR_EXPIRED",
         "Accept the agreement. The Account Holder can accept it in App Store Connect › Business."},
        {"403", httpError(403, "FORBIDDEN_ERROR"), "HTTP 403 FORBIDDEN_ERROR",
         "Apple accepted the key but refused the request (HTTP 403). The key’s role may be too limited."},
        {"no HTTP status", network, "TransportError",
         "Verification failed: Could not connect to the server."},
    };
    for (const Case& row : cases) {
        // Names the failing row in the output, since the rows share the same two expectations.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(KeyTestVerdicts::httpErrorSummary(row.error), row.summary);
        EXPECT_EQ(KeyTestVerdicts::keyCheckFailureMessage(row.error), row.message);
    }
}

// The vendor number check asks for yesterday's (UTC) daily summary; only an answer that settles the
// matter refuses the number; a server fault keeps it unchecked.
TEST(KeyTestVerdicts, VendorNumberChecks) {
    // Declared before the client so that it is destroyed after it: the base address variable and
    // the server stay in place for as long as the client exists.
    ScriptedASC asc;
    orv::Account account;
    account.id = QUuid::createUuid();
    account.issuerId = testIssuer;
    account.keyId = "KEY1234567";
    const orv::KeychainStore keys =
        orv::KeychainStore::apiKeys(std::make_shared<orv::KeychainMemoryBackend>());
    // The client signs its requests with the account's main key, so a real P-256 key has to be
    // stored under this account's ID before the first check.
    keys.set(makeECKeyPEM(), orv::KeychainStore::mainKeyAccount(account.id));
    orv::ASCServerInterface interface(account, keys);
    // Keeps the test quick where a failed request, such as the 500 row's, is repeated.
    interface.setRetryBaseDelay(0);

    struct Case {
        const char* name;
        FakeASCServer::Answer answer;
        // Empty when there is nothing to report against the number. Otherwise the flag beside the
        // text tells a refusal (true, the 400 row) from a check that settled nothing (false, the
        // 500 row).
        std::optional<orv::SalesReportCheckMessage> verdict;
    };
    const Case cases[] = {
        {"200", FakeASCServer::bytes(200, "report", "application/a-gzip"), std::nullopt},
        // No report for that day: Apple took the number.
        {"404", FakeASCServer::error(404, "NOT_FOUND"), std::nullopt},
        {"500 is inconclusive", FakeASCServer::error(500, "UNEXPECTED_ERROR"),
         orv::SalesReportCheckMessage{"HTTP 500 UNEXPECTED_ERROR", false}},
        {"400", FakeASCServer::error(400, "PARAMETER_ERROR.INVALID"),
         orv::SalesReportCheckMessage{orv::SalesImportOffer::notAVendorNumberText(), true}},
    };
    // 1 March 2024: the report asked for is 29 February's.
    const qint64 firstOfMarch = orv::DayMath::dayNumber("2024-03-01");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Replaces the previous row's answer on the same path, so one client serves every row.
        asc.server.set("GET", "/v1/salesReports", row.answer);
        // The current day is passed in rather than read from the clock, which keeps the requested
        // date fixed.
        EXPECT_EQ(KeyTestVerdicts::verifyVendorNumber("87654321", interface, firstOfMarch), row.verdict);
    }
    // The server's record spans all the rows, so the front entry is the request made for the first
    // row, "200". The assertion stops the test before front() could be called on an empty list.
    const auto requests = asc.server.requests("GET", "/v1/salesReports");
    ASSERT_FALSE(requests.empty());
    // Stepping back one day from 1 March crosses a month's end in a leap year, so a date worked
    // out without the leap day would show up here as 2024-02-28.
    EXPECT_EQ(requests.front().query("filter[reportDate]"), "2024-02-29");
    EXPECT_EQ(requests.front().query("filter[vendorNumber]"), "87654321");
}

}  // namespace
}  // namespace orvtest
