/*
 * Checks how exchange rates are cached in a file and how they are read from the rate service. The
 * cache tests pass ensure() a span, a clock time and a fetch that notes each call, so the list of
 * requests shows when the store asks and for which days. What ensure() returns is compared with
 * what load() reads back from the file. The service tests run the real fetch against a local HTTP
 * server, reached through an environment variable that must be set before the call, and then go
 * through the addresses that are accepted or refused.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Services/SalesReports/ExchangeRateStore.h"
#include "platform/DayMath.h"
#include "support/LocalHTTPServer.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

using Requests = std::vector<std::pair<QString, QString>>;

// The test framework builds a new fixture for each test, so each starts with its own folder, no
// rate file and an empty request list.
class RateStore : public ::testing::Test {
protected:
    // A fetch that records its spans and answers every day of the span at rate 2 (or fails).
    ExchangeRateStore::Fetch recordingFetch() {
        // The lambda reads the failing flag when it runs, so a test can switch it between calls.
        // The span is noted before the throw, which makes failed attempts count as requests.
        return [this](const QString& from, const QString& through) {
            requests.emplace_back(from, through);
            if (failing) throw Error("offline");
            ExchangeRates::ByDate answer;
            // Both ends are included, so a span of one day gives one entry.
            for (qint64 d = DayMath::dayNumber(from); d <= DayMath::dayNumber(through); ++d)
                answer[DayMath::dayString(d)] = {{"EUR", 2}};
            return answer;
        };
    }
    // The time is handed in, which lets the tests step over hours and days without waiting.
    ExchangeRates ensure(const QString& from, const QString& through, const QDateTime& at) {
        return store.ensure(from, through, at, recordingFetch());
    }

    // Must stay above the store: members are initialised in the order they are declared, and the
    // store's path is taken from this folder.
    orvtest::TempDir root;
    ExchangeRateStore store{ExchangeRateStore::standardFile(DataPaths(root.path()))};
    Requests requests;
    bool failing = false;
    QDateTime t0 = QDateTime(QDate(2026, 1, 1), QTime(6, 0), Qt::UTC);
};

TEST_F(RateStore, FetchesTheWholeSpanOnceThenOnlyNewDaysOncePerDay) {
    const ExchangeRates first = ensure("2025-01-01", "2025-12-31", t0);
    EXPECT_EQ(requests, (Requests{{"2025-01-01", "2025-12-31"}}));
    EXPECT_EQ(first.coveredFrom, "2025-01-01");
    EXPECT_EQ(first.coveredThrough, "2025-12-31");
    EXPECT_EQ(first.fetchedAt, t0);
    EXPECT_EQ(first.lastAttemptAt, t0);
    // The answer was also written to the file, attempt times included.
    EXPECT_EQ(store.load(), first);

    // Jan 1, 2026 is not covered, but one second is still lacking to a full day since the last
    // attempt, so no request goes out.
    ensure("2025-01-02", "2026-01-01", t0.addSecs(86399));
    EXPECT_EQ(requests.size(), 1u);
    const ExchangeRates later = ensure("2025-01-02", "2026-01-01", t0.addSecs(86400));
    // Only the uncovered day is asked for; the 365 days already held are kept, which makes 366.
    EXPECT_EQ(requests.back(), (std::pair<QString, QString>("2026-01-01", "2026-01-01")));
    EXPECT_EQ(later.byDate.size(), 366u);

    // A span inside the covered one never asks, however old the file.
    ensure("2025-06-01", "2025-06-30", t0.addDays(400));
    EXPECT_EQ(requests.size(), 2u);
}

TEST_F(RateStore, AFailedAttemptIsRememberedAndRetriedAfterAnHour) {
    failing = true;
    const ExchangeRates failed = ensure("2025-01-01", "2025-01-31", t0);
    EXPECT_EQ(requests.size(), 1u);
    // After a failure only the attempt time is set, with no coverage and no rates. It is saved
    // too, so the wait is not lost with the object.
    ExchangeRates expected;
    expected.lastAttemptAt = t0;
    EXPECT_EQ(failed, expected);
    EXPECT_EQ(store.load(), expected);

    // The wait after a failure is 3600 seconds, shorter than the day that applies after a success.
    ensure("2025-01-01", "2025-01-31", t0.addSecs(3599));
    EXPECT_EQ(requests.size(), 1u);
    failing = false;
    const ExchangeRates retried = ensure("2025-01-01", "2025-01-31", t0.addSecs(3600));
    EXPECT_EQ(requests.size(), 2u);
    EXPECT_EQ(retried.coveredThrough, "2025-01-31");
}

TEST_F(RateStore, AnInvertedSpanFetchesNothingAndTouchesNoFile) {
    // The start lies after the end, so there is no day to cover, and not even an attempt time is
    // written.
    ensure("2025-02-01", "2025-01-01", t0);
    EXPECT_TRUE(requests.empty());
    EXPECT_FALSE(QFileInfo::exists(store.url().path()));
}

TEST_F(RateStore, AFailedSaveStillAnswersWhatWasFetched) {
    // A folder at the file's own path makes writing fail, and reading it yields empty rates.
    QDir().mkpath(store.url().path());  // a folder where the file goes
    const ExchangeRates rates = ensure("2025-01-01", "2025-01-02", t0);
    EXPECT_EQ(rates.byDate.size(), 2u);
    EXPECT_EQ(store.load(), ExchangeRates());
    ensure("2025-01-01", "2025-01-02", t0.addSecs(1));
    EXPECT_EQ(requests.size(), 2u) << "the file kept nothing, so the next call starts again";
}

TEST_F(RateStore, UnreadableFileCountsAsEmpty) {
    QFile f(store.url().path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Valid JSON, but with one field only. The store then drops the whole content and does not
    // keep a start date without rates.
    f.write(R"({"coveredFrom":"2025-01-01"})");
    f.close();
    EXPECT_EQ(store.load(), ExchangeRates());
}

TEST(RateService, AsksTheServiceForTheSpanInDollarsAndReadsOnlyRates) {
    orvtest::LocalHTTPServer service;
    int status = 200;
    std::string body = R"({"base":"USD","rates":{"2025-01-02":{"EUR":0.96,"JPY":157.2}}})";
    // The handler holds status and body by reference, so changing them later changes the next
    // answers. It matches every path; the address is checked through the recorded requests.
    service.server().Get("/.*", service.recording([&](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_content(body, "application/json");
    }));
    service.start();
    orvtest::TempDir root;
    const ExchangeRateStore store(ExchangeRateStore::standardFile(DataPaths(root.path())));
    orvtest::ScopedEnv override(ExchangeRateStore::overrideVariable,
                                service.url("/rates/").toString().toUtf8());

    // The service answers for one of the three days asked, and that is accepted: the result holds
    // just the days it sent.
    const ExchangeRates::ByDate rates = store.fetch("2025-01-01", "2025-01-03");
    EXPECT_EQ(rates, (ExchangeRates::ByDate{{"2025-01-02", {{"EUR", 0.96}, {"JPY", 157.2}}}}));
    ASSERT_EQ(service.requests().size(), 1u);
    // The base address ends in a slash, yet the joined path has no double one. Both days go into
    // the path and the base currency into the query.
    EXPECT_EQ(service.requests()[0].target, "/rates/v1/2025-01-01..2025-01-03?from=USD");

    status = 503;
    try {
        store.fetch("2025-01-01", "2025-01-03");
        // Reached only if fetch did not throw; without it a missing exception would pass
        // unnoticed.
        ADD_FAILURE() << "a 503 must fail";
    } catch (const ExchangeRateError& e) {
        EXPECT_EQ(e.kind(), ExchangeRateError::Kind::badServerResponse);
        EXPECT_EQ(e.description(), "HTTP status 503");
    }
    // Back to 200, so the failures that follow come from the body alone: no JSON, no rates, and a
    // rate given as text instead of a number.
    status = 200;
    for (const char* flawed : {"<html>", R"({"base":"USD"})", R"({"rates":{"2025-01-02":{"EUR":"0.96"}}})"}) {
        body = flawed;
        EXPECT_THROW(store.fetch("2025-01-01", "2025-01-03"), Error) << flawed;
    }
    EXPECT_THROW(store.fetch("2025-01-01", "../x"), ExchangeRateError)
        << "days are checked before they enter the URL";
    // One good answer, one 503 and three flawed bodies make five. The malformed day adds none, as
    // it was refused before any request.
    EXPECT_EQ(service.requests().size(), 5u);
}

TEST(RateService, TheSettingMustBeHttpsAndOnlyTheTestOverrideMayUseLoopbackHttp) {
    orvtest::TempDir root;
    const DataPath file = ExchangeRateStore::standardFile(DataPaths(root.path()));
    // Clears the variable, so a value in the surrounding environment cannot decide the cases
    // below.
    orvtest::ScopedEnv noOverride(ExchangeRateStore::overrideVariable, std::nullopt);
    struct Case {
        std::optional<QString> setting;
        std::optional<QString> expected;
    };
    // No setting and an empty one both mean the default address. Plain http is refused even for
    // loopback when it comes from the setting, and so are other schemes, an address with a query
    // and text that is no URL.
    const Case cases[] = {
        {std::nullopt, ExchangeRateStore::defaultServiceURL},
        {QString(), ExchangeRateStore::defaultServiceURL},
        {QString("https://rates.example.org/api"), QString("https://rates.example.org/api")},
        {QString("http://rates.example.org"), std::nullopt},
        {QString("http://127.0.0.1:8080"), std::nullopt},
        {QString("ftp://rates.example.org"), std::nullopt},
        {QString("https://rates.example.org/?x=1"), std::nullopt},
        {QString("not a url"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting.value_or("(none)").toStdString());
        const auto url = ExchangeRateStore(file, c.setting).serviceBaseURL();
        EXPECT_EQ(url ? std::optional<QString>(url->toString()) : std::nullopt, c.expected);
    }
    // With a refused setting fetch throws and does not fall back to the default service.
    EXPECT_THROW(ExchangeRateStore(file, "http://rates.example.org").fetch("2025-01-01", "2025-01-02"),
                 ExchangeRateError);

    // The override wins over a valid setting, and here http to the local machine is allowed.
    orvtest::ScopedEnv loopback(ExchangeRateStore::overrideVariable, "http://localhost:9");
    EXPECT_EQ(ExchangeRateStore(file, "https://rates.example.org").serviceBaseURL(),
              QUrl("http://localhost:9"));
    // Sets the same variable again while the first override is still in scope. A refused override
    // yields no address at all, although without it the default would apply.
    orvtest::ScopedEnv remote(ExchangeRateStore::overrideVariable, "http://rates.example.org");
    EXPECT_FALSE(ExchangeRateStore(file).serviceBaseURL().has_value());
}

}  // namespace
