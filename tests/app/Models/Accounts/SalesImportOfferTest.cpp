// The vendor number offer: the number checked with one daily sales report at the stand-in and stored
// on the account, a server fault keeping it unchecked, and when the first import counts as under way.
#include <gtest/gtest.h>

#include "Services/Storage/DataStore.h"
#include "app/Models/Accounts/AccountSetupTestSupport.h"
#include "app/Models/Accounts/KeyTestVerdicts.h"
#include "app/Models/Accounts/SalesImportOffer.h"
#include "platform/KeychainMemoryBackend.h"
#include "support/DataStoreTestSupport.h"

using orv::SalesImportOffer;

namespace orvtest {
namespace {

class SalesOffer : public DataStoreFixture {
protected:
    SalesOffer() {
        account = keyedAccount(keys);
        app().addAccount(account);
    }
    // The application's check, without the waits between repeats of a failed request.
    SalesImportOffer::Check check() {
        const orv::KeychainStore k = keys;
        return [k](const QString& number, const orv::Account& a) {
            orv::ASCServerInterface interface(a, k);
            interface.setRetryBaseDelay(0);
            return orv::KeyTestVerdicts::verifyVendorNumber(number, interface);
        };
    }
    std::optional<QString> save(const QString& typed) {
        std::optional<std::optional<QString>> result;
        SalesImportOffer::save(typed, account.id, app(), check(), &context, cancel,
                               [&](std::optional<QString> r) { result = r; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, 20000));
        return result.value_or(QString("no answer"));
    }
    std::optional<QString> stored() { return app().account(account.id)->vendorNumber; }

    ScriptedASC asc;
    orv::Account account;
    orv::KeychainStore keys = orv::KeychainStore::apiKeys(std::make_shared<orv::KeychainMemoryBackend>());
    const qsw::CancelToken cancel;
};

TEST_F(SalesOffer, TheNumberIsCheckedAndStored) {
    struct Case {
        const char* name;
        QString typed;
        std::optional<FakeASCServer::Answer> answer;
        std::optional<QString> shown;
        std::optional<QString> kept;
    };
    const Case cases[] = {
        {"not digits: no request", "8765-4321", std::nullopt, SalesImportOffer::notAVendorNumberText(),
         std::nullopt},
        {"empty", "  ", std::nullopt, SalesImportOffer::notAVendorNumberText(), std::nullopt},
        {"refused credentials", "87654321", FakeASCServer::error(401, "NOT_AUTHORIZED"),
         QString("Apple rejected the credentials (HTTP 401). Check the Issuer ID, Key ID, and key file."),
         std::nullopt},
        {"no report for the day is an answer", " 87654321\n", FakeASCServer::error(404, "NOT_FOUND"),
         std::nullopt, QString("87654321")},
        {"a server fault keeps it unchecked", "11112222", FakeASCServer::error(500, "UNEXPECTED_ERROR"),
         std::nullopt, QString("11112222")},
        {"works", "33334444", FakeASCServer::bytes(200, "report", "application/a-gzip"), std::nullopt,
         QString("33334444")},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const size_t before = asc.server.requests("GET", "/v1/salesReports").size();
        if (row.answer) asc.server.set("GET", "/v1/salesReports", *row.answer);
        EXPECT_EQ(save(row.typed), row.shown);
        if (!row.answer) {
            EXPECT_EQ(asc.server.requests("GET", "/v1/salesReports").size(), before);
        }
        if (row.kept) {
            EXPECT_EQ(stored(), row.kept);
        }
    }
    EXPECT_TRUE(log().contains("kept unchecked: HTTP 500 UNEXPECTED_ERROR"));
    EXPECT_TRUE(log().contains("from the sales offer"));
}

TEST(SalesImportOffer, WhenTheFirstImportIsUnderWay) {
    orv::Account account;
    account.keyId = "KEY";
    account.vendorNumber = " 123 ";
    const QDateTime t0(QDate(2025, 1, 1), QTime(12, 0), Qt::UTC);
    const auto state = [&](const char* number, std::optional<QDateTime> completed, bool error,
                           std::optional<QDateTime> failingSince, std::optional<QDateTime> errorAt) {
        orv::SalesReportImportState s;
        s.vendorNumber = number;
        s.completedAt = completed;
        if (error) s.lastError = "boom";
        s.failingSince = failingSince;
        s.lastErrorAt = errorAt;
        return s;
    };
    orv::Account keyless = account;
    keyless.keyId.clear();
    orv::Account numberless = account;
    numberless.vendorNumber = "  ";
    struct Case {
        const char* name;
        std::optional<orv::Account> account;
        std::optional<orv::SalesReportImportState> state;
        bool importing;
    };
    const Case cases[] = {
        {"no account", std::nullopt, std::nullopt, false},
        {"no key", keyless, std::nullopt, false},
        {"no number", numberless, std::nullopt, false},
        {"no state yet", account, std::nullopt, true},
        {"state of another number", account, state("999", t0, false, {}, {}), true},
        {"finished", account, state("123", t0, false, {}, {}), false},
        {"running", account, state("123", {}, false, {}, {}), true},
        {"failing for 299 s", account, state("123", {}, true, t0, t0.addSecs(299)), true},
        {"failing for 300 s", account, state("123", {}, true, t0, t0.addSecs(300)), false},
        {"failing, no time", account, state("123", {}, true, t0, {}), true},
        {"an error without a start", account, state("123", {}, true, {}, t0), false},
    };
    for (const Case& row : cases)
        EXPECT_EQ(SalesImportOffer::isImportingSales(row.account, row.state), row.importing) << row.name;
}

}  // namespace
}  // namespace orvtest
