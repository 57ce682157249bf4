/*
 * Drives the scheduler end to end: it imports sales reports from a fake App Store Connect, fetches
 * exchange rates from a local server and projects the archive into a metrics file per app. The
 * fixture supplies the clock and records delayed work, so retries and later passes are run by
 * hand: a test moves now, then calls pass or the recorded work. A pass ends with a signal, which
 * PassCounter waits for on the event loop. Tests then check files, saved import state,
 * notifications, reviewed apps and requested delays.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <mutex>

#include "Services/ASC/ASCServerInterface.h"
#include "Services/Formats/Gzip.h"
#include "Services/SalesReports/ASCSalesReportSource.h"
#include "Services/SalesReports/SalesReportsScheduler.h"
#include "Services/Storage/SalesMetricsStore.h"
#include "Shared/Services/ASC/ASCTestKeys.h"
#include "platform/DayMath.h"
#include "platform/KeychainMemoryBackend.h"
#include "platform/KeychainStore.h"
#include "support/DataStoreTestSupport.h"
#include "support/FakeASCServer.h"
#include "support/LocalHTTPServer.h"
#include "support/LogCapture.h"
#include "support/SmallFileSystem.h"
#include "utils/TransportError.h"

using namespace orv;

namespace {

// salesRow fills its fields in exactly this order, so a column added or moved here needs the same
// change there.
const QByteArray salesHeader =
    "Provider\tSKU\tProduct Type Identifier\tUnits\tDeveloper Proceeds\tCustomer Currency\tCountry Code\t"
    "Currency of Proceeds\tApple Identifier\tCustomer Price\tParent Identifier\tDevice\n";

// One currency serves as both customer currency and currency of proceeds. The Apple Identifier is
// always 111, so these rows leave app 222 without any. An in-app purchase names its app by putting
// the app's SKU in parent.
QByteArray salesRow(const QByteArray& sku, const QByteArray& type, const QByteArray& units,
                    const QByteArray& proceeds, const QByteArray& currency, const QByteArray& price,
                    const QByteArray& parent = "") {
    return "APPLE\t" + sku + "\t" + type + "\t" + units + "\t" + proceeds + "\t" + currency + "\tDE\t" +
           currency + "\t111\t" + price + "\t" + parent + "\tiPhone\n";
}

const QByteArray eventReport =
    "Event Date\tEvent\tApp Name\tApp Apple ID\tSubscription Name\tSubscription Offer Type\tPromotional "
    "Offer ID\t"
    "Subscription Offer Name\tCountry\tDevice\tQuantity\n"
    "2025-03-09\tRenew\tApp\t111\tPro\t\t\t\tDE\tiPhone\t4\n"
    "2025-03-09\tRenew\tApp\t111\tPro\t\t\t\tDE\tiPhone\tfour\n";  // a bad quantity counts as 0

// Counts a scheduler's pass signals and runs the event loop until enough have come (or a generous
// guard runs out, which fails the test instead of hanging it).
class PassCounter {
public:
    // Signals count from here on, so the counter has to exist before the pass is started. The
    // connections end with m_context, when the counter goes out of scope.
    explicit PassCounter(SalesReportsScheduler& scheduler) {
        QObject::connect(&scheduler, &SalesReportsScheduler::passStarted, &m_context, [this] { ++started; });
        QObject::connect(&scheduler, &SalesReportsScheduler::passFinished, &m_context, [this] {
            ++finished;
            // quit has no effect while the loop is not running. A pass that ends then is still
            // seen, because waitForFinished looks at the count before it enters the loop.
            m_loop.quit();
        });
    }
    // One guard covers all the passes waited for, 60 seconds together. A finished pass leaves the
    // loop with 0 and the loop is entered again until the count is reached; the guard leaves it
    // with 1, which gives false. If enough passes have been counted already, it returns at once.
    bool waitForFinished(int count) {
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &m_loop, [this] { m_loop.exit(1); });
        guard.start(60000);
        while (finished < count)
            if (m_loop.exec() != 0) return false;
        return true;
    }
    int started = 0;
    int finished = 0;

private:
    QObject m_context;
    QEventLoop m_loop;
};

class SalesScheduler : public ::testing::Test {
protected:
    // An empty `dataFolder`: one in a temporary folder.
    explicit SalesScheduler(const QString& dataFolder = {})
        : folder(dataFolder.isEmpty() ? root.path() : dataFolder),
          store(DataStore::Program::agent, folder, center) {
        account = orvtest::makeAccount("Sales");
        account.issuerId = "69a6de7e-1234-47e3-e053-5b8c7c11a4d1";
        // The blank and the line break are there on purpose: the import has to trim them, or the
        // request would carry them and the 8001 in the states that tests save would not match.
        account.vendorNumber = " 8001\n";
        // The sources made in options read the key from this same keychain, so it has to be stored
        // before a pass runs.
        KeychainStore::apiKeys(keys).set(orvtest::makeECKeyPEM(), KeychainStore::mainKeyAccount(account.id));
        store.addAccount(account);
        store.addApp(orvtest::makeApp("111", account.id));
        // The demo app belongs to the same account. It gets a metrics file and notifications as
        // 111 does, but it must not turn up in reviewed.
        TrackedApp demo = orvtest::makeApp("222", account.id);
        demo.isDemo = true;
        store.addApp(demo);

        // The route is set before the server starts. It answers the same for any span, with a EUR
        // rate for two days and none for other currencies.
        rates.server().Get(
            "/.*", rates.recording([](const httplib::Request& request, httplib::Response& response) {
                // Published up to yesterday; the answer holds only what the span asked for covers.
                (void)request;
                response.set_content(
                    R"({"base":"USD","rates":{"2025-03-08":{"EUR":0.8},"2025-03-09":{"EUR":0.9}}})",
                    "application/json");
            }));
        rates.start();
        // Each notification is kept as name:appID in the order it came, so a test can compare the
        // whole list. The observers are added once the account and its apps are in the store.
        for (QLatin1String name :
             {NotificationName::syncStateDidChange, NotificationName::dataStoreMetricsDidChange})
            center.addObserver(name, &context, [this](const NotificationCenter::Notification& n) {
                posted << n.name + ":" + n.appID().value_or(QString());
            });
    }

    // With true, the client gets a sleeper that returns at once, so a test with server faults does
    // not sit through the client's waits. With false, the scheduler's own ascSource makes the
    // source.
    SalesReportsScheduler::Options options(bool sleeplessClient = true) {
        SalesReportsScheduler::Options o;
        const KeychainStore keychain = KeychainStore::apiKeys(keys);
        o.makeSource = sleeplessClient
                           ? SalesReportsScheduler::SourceFactory(
                                 [keychain](const Account& a, const qsw::CancelToken& cancel) {
                                     // Each call builds a client of its own and moves it into the
                                     // source.
                                     auto client = std::make_unique<ASCServerInterface>(a, keychain);
                                     client->setSleeper([](double, const qsw::CancelToken&) {});
                                     return std::make_unique<ASCSalesReportSource>(std::move(client), cancel);
                                 })
                           : SalesReportsScheduler::ascSource(keychain);
        o.now = [this] { return now; };
        // Records the seconds and the work without running it. A test checks the delay, moves now
        // and calls the work itself, so no real time passes.
        o.delay = [this](double seconds, std::function<void()> work) { delays.push_back({seconds, work}); };
        o.review = [this](const TrackedApp& app) { reviewed << app.id; };
        o.pace = std::chrono::milliseconds(0);
        o.pause = [](std::chrono::milliseconds, const qsw::CancelToken&) {};
        return o;
    }
    // Runs one pass and waits for its end on the event loop.
    void pass(SalesReportsScheduler& scheduler) {
        // The counter is connected before run, or a passStarted sent from within run would go
        // uncounted. A failed ASSERT leaves this helper but not the test that called it.
        PassCounter passes(scheduler);
        scheduler.run();
        ASSERT_TRUE(scheduler.isRunning());
        ASSERT_TRUE(passes.waitForFinished(1));
    }
    QString metricsPath(const QString& appID) const { return folder + "/sales-metrics/" + appID + ".json"; }

    // The order of the members matters: folder falls back to the path of root, and store is built
    // over folder and center, so all three are declared before it and outlive it.
    orvtest::TempDir root;
    QString folder;
    NotificationCenter center;
    QObject context;
    DataStore store;
    std::shared_ptr<KeychainMemoryBackend> keys = std::make_shared<KeychainMemoryBackend>();
    Account account;
    orvtest::FakeASCServer asc;
    orvtest::LocalHTTPServer rates;
    // The two overrides come after the servers whose addresses they hold, and they are in place
    // before a test body builds its scheduler.
    orvtest::ScopedEnv ascOverride{"ORVENNA_ASC_BASE_URL", asc.baseURL().toString().toUtf8()};
    orvtest::ScopedEnv rateOverride{ExchangeRateStore::overrideVariable, rates.url("/").toString().toUtf8()};
    QDateTime now = QDateTime(QDate(2025, 3, 10), QTime(9, 0), Qt::UTC);
    std::vector<std::pair<double, std::function<void()>>> delays;
    QStringList reviewed;
    QStringList posted;
};

TEST_F(SalesScheduler, ImportsConvertsAndProjectsThenASecondPassRewritesNothing) {
    // The rows are 3 first downloads, 2 gems at 4.50 EUR, 1 purchase in a currency without a rate
    // and a line with too few fields, which adds to none of the metrics checked below.
    const QByteArray sales = salesHeader + salesRow("app", "1F", "3", "0", "USD", "0") +
                             salesRow("gems", "IA1", "2", "3.5", "EUR", "4.50", "app") +
                             salesRow("coins", "IA1", "1", "7", "XXX", "10", "app") +  // no rate for XXX
                             "APPLE\tbroken\n";
    // The answers go out in request order: yesterday's sales, subscription and event reports, then
    // the last 404 for each request after those three.
    asc.on("GET", "/v1/salesReports",
           orvtest::FakeASCServer::bytes(200, gzipped(sales), "application/a-gzip"));
    asc.on("GET", "/v1/salesReports", orvtest::FakeASCServer::error(404, "NOT_FOUND", "Not found"));
    asc.on("GET", "/v1/salesReports", orvtest::FakeASCServer::bytes(200, eventReport, "text/plain"));
    asc.on("GET", "/v1/salesReports", orvtest::FakeASCServer::error(404, "NOT_FOUND", "Not found"));

    // The one test that passes false, so the scheduler's own source factory is covered as well.
    SalesReportsScheduler scheduler(store, center, options(false));
    pass(scheduler);

    EXPECT_EQ(asc.requests().size(), 1095u);
    EXPECT_EQ(asc.requests()[0].query("filter[vendorNumber]"), "8001") << "the trimmed vendor number";
    const QString yesterday = "2025-03-09";
    const SalesReportArchive archive(store.paths());
    EXPECT_EQ(archive.days(account.id, SalesReportKind::sales), QStringList{yesterday});
    EXPECT_EQ(gunzipped(orvtest::readFile(
                  archive.reportFile(account.id, SalesReportKind::subscriptionEvent, yesterday).path())),
              eventReport)
        << "a plain answer is archived gzip-compressed";

    ASSERT_EQ(rates.requests().size(), 1u);
    // The span is the import's 365 days, from the oldest to yesterday, asked for in a single
    // request.
    EXPECT_EQ(rates.requests()[0].target, "/v1/2024-03-10..2025-03-09?from=USD");

    const std::optional<SalesMetricsFile> file = SalesMetricsStore(store.paths()).file("111");
    ASSERT_TRUE(file);
    const SalesReportDay& day = file->days.at(yesterday);
    EXPECT_EQ(day.metrics.at(DailyMetric::firstTimeDownloads), 3);
    // 2 gems and 1 purchase in XXX make 3. The 3 downloads of the app itself count as
    // firstTimeDownloads and not here; together they would be 6.
    EXPECT_EQ(day.metrics.at(DailyMetric::units), 3) << "the row without a rate still counts its units";
    // 2 times 4.50 EUR at 0.9 EUR to the dollar makes 10 USD. The rate has to be that of the
    // report's own day: the 0.8 of the day before would give 11.25.
    EXPECT_NEAR(day.metrics.at(DailyMetric::sales), 2 * 4.5 / 0.9, 1e-9) << "only the convertible row";
    EXPECT_NEAR(day.metrics.at(DailyMetric::proceeds), 2 * 3.5 / 0.9, 1e-9);
    EXPECT_EQ(day.metrics.at(DailyMetric::subscriptionRenewals), 4);
    EXPECT_EQ(SalesMetricsStore(store.paths()).file("222")->days.at(yesterday).metrics.at(DailyMetric::units),
              0)
        << "a covered day without rows counts as zero";
    EXPECT_EQ(reviewed, QStringList{"111"}) << "a demo app is never reviewed from here";
    EXPECT_EQ(posted, (QStringList{"dataStoreMetricsDidChange:111", "dataStoreMetricsDidChange:222"}))
        << "no import error: no status post";

    // A rewrite with the same bytes would not show in the contents, so the file's time is kept for
    // comparison too.
    const QByteArray metrics = orvtest::readFile(metricsPath("111"));
    const QDateTime written = QFileInfo(metricsPath("111")).lastModified();
    now = now.addSecs(3600);
    pass(scheduler);
    // 2 days times 3 kinds make 6, less yesterday's sales and event reports, which are archived: 4
    // pairs are open.
    EXPECT_EQ(asc.requests().size(), 1095u + 4u) << "only the open pairs of the two newest days";
    EXPECT_EQ(rates.requests().size(), 1u) << "the rates were fetched within the day";
    EXPECT_EQ(orvtest::readFile(metricsPath("111")), metrics);
    EXPECT_EQ(QFileInfo(metricsPath("111")).lastModified(), written);
    EXPECT_EQ(reviewed, QStringList{"111"});
    EXPECT_EQ(posted.size(), 2);
}

// The pass that completes an account's first import changes its apps' status (the application says
// while an import runs); the passes after it change nothing.
TEST_F(SalesScheduler, TheFirstImportsCompletionPostsTheStatusOfTheAccountsApps) {
    // Everything but the two newest days' sales is known: their reports complete the import.
    SalesReportImportState known;
    known.vendorNumber = "8001";
    known.archiveChecked = true;
    const QStringList days = SalesReportImport::lastYearDays("2025-03-10");
    for (SalesReportKind kind : SalesReportKind::allCases()) {
        // The list runs newest first, so mid(2) leaves out the two newest days. For the other
        // kinds the next lines settle those two days as gone, which leaves 2 open pairs, both of
        // sales.
        for (const QString& day : days.mid(2)) known.emptyDays[kind].insert(day);
        if (kind != SalesReportKind::sales)
            for (const QString& day : days.mid(0, 2)) known.goneDays[kind].insert(day);
    }
    SalesReportArchive(store.paths()).saveState(known, account.id);
    // One answer serves both open days: the rows hold no date, so the day comes from the request.
    asc.set(
        "GET", "/v1/salesReports",
        orvtest::FakeASCServer::bytes(200, gzipped(salesHeader + salesRow("app", "1F", "1", "0", "USD", "0")),
                                      "application/a-gzip"));
    SalesReportsScheduler scheduler(store, center, options());
    pass(scheduler);
    ASSERT_TRUE(scheduler.importState(account.id)->completedAt);
    // The status goes to each app of the account, the demo app included.
    EXPECT_TRUE(posted.contains("syncStateDidChange:111")) << posted.join(", ").toStdString();
    EXPECT_TRUE(posted.contains("syncStateDidChange:222"));

    posted.clear();
    now = now.addSecs(3600);
    pass(scheduler);
    EXPECT_FALSE(posted.contains("syncStateDidChange:111")) << posted.join(", ").toStdString();
}

// Yesterday's sales report answered at 200 with what is no report: the pass fails that request as
// malformed, logged with its kind and day, archives nothing, and the next pass asks for the day again
// and archives the report it gets then.
TEST_F(SalesScheduler, AnAnswerAt200ThatIsNoReportLeavesItsDayOpenUntilAReportComes) {
    using orvtest::FakeASCServer;
    const QString yesterday = "2025-03-09";
    // Every day but the two newest is known to have no report: a pass asks for those two only.
    SalesReportImportState known;
    known.vendorNumber = "8001";
    known.archiveChecked = true;
    for (const QString& day : SalesReportImport::lastYearDays("2025-03-10").mid(2))
        for (SalesReportKind kind : SalesReportKind::allCases()) known.emptyDays[kind].insert(day);
    // Shared between the test and the responder, which can run on a server thread during a pass,
    // so both take answerMutex before they touch it.
    std::optional<FakeASCServer::Answer> yesterdaysSales;
    std::mutex answerMutex;
    asc.setResponder([&](const FakeASCServer::Request& request) -> std::optional<FakeASCServer::Answer> {
        const std::lock_guard lock(answerMutex);
        if (request.query("filter[reportType]") == "SALES" &&
            request.query("filter[reportDate]") == "2025-03-09")
            return yesterdaysSales;
        return FakeASCServer::error(404, "NOT_FOUND", "Not found");
    });
    const auto answerYesterday = [&](FakeASCServer::Answer answer) {
        const std::lock_guard lock(answerMutex);
        yesterdaysSales = std::move(answer);
    };
    const QByteArray page =
        "<!DOCTYPE html>\n<html><head><title>Sign in</title></head><body>Wi-Fi</body></html>\n";
    // Each answer has status 200, so the content has to decide. The event report is a readable
    // table with an App Apple ID column and still must not pass for a sales report.
    const struct {
        const char* name;
        FakeASCServer::Answer answer;
    } cases[] = {
        {"a sign-in page", FakeASCServer::bytes(200, page, "text/html")},
        {"plain text that is no table",
         FakeASCServer::bytes(200, "Service temporarily unavailable", "text/plain")},
        {"another kind's report", FakeASCServer::bytes(200, gzipped(eventReport), "application/a-gzip")},
        {"an empty body", FakeASCServer::bytes(200, QByteArray(), "application/a-gzip")},
        {"a page, gzipped", FakeASCServer::bytes(200, gzipped(page), "application/a-gzip")},
    };
    const SalesReportArchive archive(store.paths());
    SalesReportsScheduler scheduler(store, center, options());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the case before, whose good report has settled yesterday. The known state is
        // saved after remove, so that it is what the pass finds.
        archive.remove(account.id);
        archive.saveState(known, account.id);
        answerYesterday(c.answer);
        // Made anew for each case, so that a line logged by an earlier one cannot satisfy the
        // check.
        orvtest::LogCapture log;
        pass(scheduler);
        EXPECT_TRUE(archive.days(account.id, SalesReportKind::sales).isEmpty());
        const std::optional<SalesReportImportState> failed = scheduler.importState(account.id);
        ASSERT_TRUE(failed && failed->lastError);
        EXPECT_TRUE(
            failed->lastError->startsWith("Malformed ASC response: the sales report of 2025-03-09 is no "
                                          "report: "))
            << failed->lastError->toStdString();
        // Sales of yesterday is the first open pair, so nothing has been archived when it fails: 0
        // new.
        EXPECT_TRUE(log.text().contains("Sales reports: sales " + yesterday + " failed for " +
                                        Account::logReference(account.id) +
                                        " after 0 new: Malformed ASC response"));

        // The server's list holds the requests of all passes so far, so its size now is the index
        // of the next pass's first request.
        const size_t before = asc.requests().size();
        answerYesterday(FakeASCServer::bytes(
            200, gzipped(salesHeader + salesRow("app", "1F", "3", "0", "USD", "0")), "application/a-gzip"));
        pass(scheduler);
        // Without a new request, the index used below would lie past the end of the list.
        ASSERT_GT(asc.requests().size(), before);
        EXPECT_EQ(asc.requests()[before].query("filter[reportDate]"), "2025-03-09");
        EXPECT_EQ(asc.requests()[before].query("filter[reportType]"), "SALES");
        EXPECT_EQ(archive.days(account.id, SalesReportKind::sales), QStringList{yesterday});
        EXPECT_FALSE(scheduler.importState(account.id)->lastError);
        EXPECT_EQ(SalesMetricsStore(store.paths())
                      .file("111")
                      ->days.at(yesterday)
                      .metrics.at(DailyMetric::firstTimeDownloads),
                  3);
    }
}

TEST_F(SalesScheduler, AFreshFailurePostsTheStatusAndRetriesOnceSoon) {
    asc.on("GET", "/v1/salesReports", orvtest::FakeASCServer::empty(500));
    SalesReportsScheduler scheduler(store, center, options());
    pass(scheduler);

    const auto state = scheduler.importState(account.id);
    ASSERT_TRUE(state && state->lastError);
    EXPECT_NE(*state->lastError, SalesReportImport::vendorNumberMessage)
        << "a server fault during a first import says nothing about the vendor number";
    // A new import error changes what is said about the account's apps, so both get a status post.
    // There is no metrics post, as nothing was archived to project.
    EXPECT_EQ(posted, (QStringList{"syncStateDidChange:111", "syncStateDidChange:222"}));
    ASSERT_EQ(delays.size(), 1u);
    EXPECT_EQ(delays[0].first, SalesReportsScheduler::failureRetryDelay);
    EXPECT_TRUE(rates.requests().empty()) << "no rate update after a failed import";

    // The retry fails again 305 seconds later, writing nothing: the series is old enough to wait.
    now = now.addSecs(305);
    PassCounter passes(scheduler);
    // The recorded work starts the pass itself, so the counter is made by hand beforehand in place
    // of calling pass.
    delays[0].second();
    ASSERT_TRUE(passes.waitForFinished(1));
    // Still the one entry of the first pass: with no new report, the series keeps its start 305
    // seconds back and no longer counts as fresh.
    EXPECT_EQ(delays.size(), 1u);
    // The second failure posts for both apps again, 2 and 2.
    EXPECT_EQ(posted.size(), 4);
}

// A finished import whose state could not be saved (a folder stands where it goes) is a failed run
// too, though every report came and was projected: it is retried 305 seconds later, and the retry,
// once the state can be saved, saves it and asks for no further one.
TEST_F(SalesScheduler, AFinishedImportWhoseStateCouldNotBeSavedIsRetriedSoon) {
    asc.setResponder(
        [](const orvtest::FakeASCServer::Request& request) -> std::optional<orvtest::FakeASCServer::Answer> {
            if (request.query("filter[reportType]") == "SALES" &&
                request.query("filter[reportDate]") == "2025-03-09")
                return orvtest::FakeASCServer::bytes(
                    200, gzipped(salesHeader + salesRow("app", "1F", "3", "0", "USD", "0")),
                    "application/a-gzip");
            return orvtest::FakeASCServer::error(404, "NOT_FOUND", "Not found");
        });
    // A folder at the path of state.json blocks the saving of the state and nothing else: reports
    // and metrics have paths of their own.
    const QString state = SalesReportArchive(store.paths())
                              .accountFolder(account.id)
                              .child(QStringLiteral("state.json"))
                              .path();
    ASSERT_TRUE(QDir().mkpath(state));
    SalesReportsScheduler scheduler(store, center, options());
    pass(scheduler);
    EXPECT_TRUE(QFileInfo::exists(metricsPath("111"))) << "the reports were projected";
    ASSERT_EQ(delays.size(), 1u) << "a run that could not save its state is a failed one";
    EXPECT_EQ(delays[0].first, SalesReportsScheduler::failureRetryDelay);

    // Takes the folder away, so that the retry can put the file in its place.
    ASSERT_TRUE(QDir(state).removeRecursively());
    now = now.addSecs(305);
    PassCounter passes(scheduler);
    delays[0].second();
    ASSERT_TRUE(passes.waitForFinished(1));
    EXPECT_TRUE(scheduler.importState(account.id)) << "the retry saved the state";
    EXPECT_EQ(delays.size(), 1u) << "the retry saved: no further one";
}

TEST_F(SalesScheduler, StartsLaterAndCollapsesRunsDuringAPassIntoOne) {
    SalesReportsScheduler scheduler(store, center, options());
    // start asks for two things: a repeating timer, and a first pass after a delay, which the
    // fixture records and does not run.
    scheduler.start();
    ASSERT_TRUE(scheduler.timer());
    EXPECT_TRUE(scheduler.timer()->isActive());
    // One hour in milliseconds, while the recorded delays are in seconds.
    EXPECT_EQ(scheduler.timer()->interval(), 3600 * 1000);
    ASSERT_EQ(delays.size(), 1u);
    EXPECT_EQ(delays[0].first, 90) << "no pass right at start-up";
    EXPECT_FALSE(scheduler.isRunning());

    PassCounter passes(scheduler);
    // Starts the first pass. The three calls that follow are made before the event loop is entered
    // to wait for it, so they fall within that pass.
    delays[0].second();
    scheduler.run();
    scheduler.run();
    scheduler.run();
    ASSERT_TRUE(passes.waitForFinished(2));
    EXPECT_EQ(passes.started, 2) << "three calls during a pass make exactly one more";
    EXPECT_FALSE(scheduler.isRunning());
}

TEST_F(SalesScheduler, AccountsWithoutVendorNumberAreProjectedOnlyWhenTheirAppsChange) {
    // Puts a report in the archive without an import, because the account is about to lose its
    // vendor number and could not fetch one.
    SalesReportArchive(store.paths())
        .write(gzipped(salesHeader + salesRow("app", "1F", "1", "0", "USD", "0")), account.id,
               SalesReportKind::sales, "2025-03-01");
    SalesReportImportState state;
    state.vendorNumber = "8001";
    SalesReportArchive(store.paths()).saveState(state, account.id);
    // Nothing is left of this after trimming, so it counts as no vendor number.
    account.vendorNumber = " \n";
    store.updateAccount(account);

    SalesReportsScheduler scheduler(store, center, options());
    // There is an archived report and no metrics file made from it yet, so the account has work
    // although it cannot be imported.
    EXPECT_TRUE(scheduler.needsProjection(account, {}));
    pass(scheduler);
    EXPECT_TRUE(asc.requests().empty());
    EXPECT_TRUE(QFileInfo::exists(metricsPath("111")));
    EXPECT_EQ(reviewed, QStringList{"111"});

    // No pass may start here, so there is no end to wait for; the counter is there to show that no
    // passStarted came.
    PassCounter passes(scheduler);
    scheduler.run();
    EXPECT_FALSE(scheduler.isRunning()) << "same apps as last projected: nothing to do";
    EXPECT_EQ(passes.started, 0);

    store.addApp(orvtest::makeApp("333", account.id));
    EXPECT_TRUE(scheduler.needsProjection(account, {}));
    // The reverse case: the vendor number is back but the key identifier is gone, which keeps the
    // account from being imported just as well.
    account.keyId.clear();
    account.vendorNumber = "8001";
    store.updateAccount(account);
    EXPECT_TRUE(scheduler.needsProjection(account, {})) << "no key identifier: not imported";
    pass(scheduler);
    EXPECT_TRUE(asc.requests().empty());
}

// The data folder on a small file system of its own, made before the store over it.
struct SmallDisk {
    orvtest::SmallFileSystem fs{1024};
};

// The order of the bases matters: SmallDisk comes first, so its file system exists before
// SalesScheduler opens a store on it and goes away after that store is closed.
class SalesSchedulerOnAFullDisk : protected SmallDisk, public SalesScheduler {
protected:
    // Without a mount the empty name makes SalesScheduler use its temporary folder, so the fixture
    // can still be built and the test gets as far as its ORV_REQUIRE_SMALL_FILE_SYSTEM line.
    SalesSchedulerOnAFullDisk() : SalesScheduler(fs.isMounted() ? fs.path() + "/data" : QString()) {}
};

// The disk fills once the newest report is archived: the state and the mapped days that could not be
// saved make a failed run, retried 305 seconds later, when the freed disk takes them. An app's file
// that has gone is projected again.
TEST_F(SalesSchedulerOnAFullDisk, AnImportThatCouldNotSaveIsRetriedAndProjectedOnceTheDiskIsFree) {
    ORV_REQUIRE_SMALL_FILE_SYSTEM(fs);
    // Atomic because the responder can run on a server thread. published releases yesterday's
    // report, fillNext arms the filling of the disk and filled tells the test that it worked.
    std::atomic<bool> published = false;
    std::atomic<bool> fillNext = false;
    std::atomic<bool> filled = false;
    asc.setResponder(
        [&](const orvtest::FakeASCServer::Request& request) -> std::optional<orvtest::FakeASCServer::Answer> {
            const bool sales = request.query("filter[reportType]") == "SALES";
            const std::string day = request.query("filter[reportDate]");
            const auto report = [](const QByteArray& units) {
                return orvtest::FakeASCServer::bytes(
                    200, gzipped(salesHeader + salesRow("app", "1F", units, "0", "USD", "0")),
                    "application/a-gzip");
            };
            if (sales && day == "2025-03-08") return report("3");
            // Until published is set, this day falls through to the 404 below, which leaves it
            // open for the next pass.
            if (sales && day == "2025-03-09" && published) {
                fillNext = true;
                return report("5");
            }
            // The disk is filled at the request after the report, when the import has already
            // archived it. Filling it while the report is being answered would keep the report
            // itself from being written. exchange disarms the flag, so this happens once.
            if (fillNext.exchange(false)) filled = fs.fill();
            return orvtest::FakeASCServer::error(404, "NOT_FOUND", "Not found");
        });
    // nullopt stands both for a missing file and for a file without the day, so a day that was not
    // projected cannot be mistaken for one with 0 downloads.
    const auto downloads = [&](const char* day) -> std::optional<double> {
        const std::optional<SalesMetricsFile> file = SalesMetricsStore(store.paths()).file("111");
        if (!file || !file->days.contains(day)) return std::nullopt;
        return file->days.at(day).metrics.at(DailyMetric::firstTimeDownloads);
    };

    SalesReportsScheduler scheduler(store, center, options());
    pass(scheduler);
    ASSERT_EQ(downloads("2025-03-08"), 3);
    ASSERT_TRUE(delays.empty());

    // An hour later yesterday's report is out; the disk is full once it is archived.
    published = true;
    now = now.addSecs(3600);
    pass(scheduler);
    ASSERT_TRUE(filled);
    EXPECT_EQ(SalesReportArchive(store.paths()).days(account.id, SalesReportKind::sales),
              (QStringList{"2025-03-08", "2025-03-09"}));
    // The report reached the archive but its projection was not saved, so the retry has to project
    // a day it no longer needs to fetch.
    EXPECT_EQ(downloads("2025-03-09"), std::nullopt);
    ASSERT_EQ(delays.size(), 1u) << "a run that could not save is a failed one";
    EXPECT_EQ(delays[0].first, SalesReportsScheduler::failureRetryDelay);

    // Frees the space that fill had taken up.
    ASSERT_TRUE(QFile::remove(fs.path() + "/.filler"));
    now = now.addSecs(305);
    {
        // The counter has a block of its own, so its connections are gone before pass makes
        // another counter further down.
        PassCounter passes(scheduler);
        delays[0].second();
        ASSERT_TRUE(passes.waitForFinished(1));
    }
    EXPECT_EQ(downloads("2025-03-09"), 5);
    EXPECT_EQ(downloads("2025-03-08"), 3);
    EXPECT_EQ(delays.size(), 1u) << "the retry saved: no further one";

    ASSERT_TRUE(QFile::remove(metricsPath("111")));
    // No new report comes in here; the missing metrics file is reason enough to project the
    // account again.
    pass(scheduler);
    EXPECT_EQ(downloads("2025-03-09"), 5) << "a file that should exist and does not is projected again";
}

// A failure the import could not save is retried soon, whatever the older state on disk says (here a
// failing series long past its fresh start); nothing else of the pass (no projection, the archive
// unchanged) fails to show it.
TEST_F(SalesSchedulerOnAFullDisk, AFailureWhoseStateCouldNotBeSavedIsRetriedSoon) {
    ORV_REQUIRE_SMALL_FILE_SYSTEM(fs);
    asc.on("GET", "/v1/salesReports", orvtest::FakeASCServer::empty(500));
    // A series that began 7200 seconds ago is past the stage of quick retries. The vendor number
    // equals the account's trimmed one, or the import would start over and drop this state.
    SalesReportImportState old;
    old.vendorNumber = "8001";
    old.lastError = "The service is down.";
    old.failingSince = now.addSecs(-7200);
    old.lastErrorAt = now.addSecs(-3600);
    SalesReportArchive(store.paths()).saveState(old, account.id);
    SalesReportsScheduler scheduler(store, center, options());
    pass(scheduler);
    ASSERT_TRUE(delays.empty()) << "a failing series two hours old waits for the hourly pass";
    const std::optional<SalesReportImportState> saved = scheduler.importState(account.id);
    // Shows that the first pass did save its state, so that finding the same state after the next
    // pass means the save failed.
    ASSERT_TRUE(saved && saved->lastErrorAt == now);

    ASSERT_TRUE(fs.fill());
    now = now.addSecs(3600);
    pass(scheduler);
    // Had the save worked, lastErrorAt would now be an hour later.
    EXPECT_EQ(scheduler.importState(account.id), saved) << "the disk holds the pass before";
    ASSERT_EQ(delays.size(), 1u) << "a run that could not save its state is a failed one";
    EXPECT_EQ(delays[0].first, SalesReportsScheduler::failureRetryDelay);
}

}  // namespace
