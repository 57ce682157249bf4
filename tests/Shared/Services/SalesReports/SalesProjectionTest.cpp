/*
 * Runs the step that turns archived reports into one JSON file of sales metrics per app, and
 * checks which files it writes, keeps or removes. sale() archives a report, project() maps the
 * archive and brings the store in line with it, and the tests read the result back through the
 * store or as raw bytes. Most tests project more than once on the same folder, since the main
 * promise is that unchanged days leave a file untouched. The last test adds exchange rates fetched
 * from a local server.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Services/Formats/Gzip.h"
#include "Services/SalesReports/ExchangeRateStore.h"
#include "Services/SalesReports/SalesMetricsProjection.h"
#include "Services/SalesReports/SalesReportArchive.h"
#include "Services/Storage/AppFileCopies.h"
#include "Services/Storage/SalesMetricsStore.h"
#include "platform/JsonCoding.h"
#include "support/LocalHTTPServer.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

const QByteArray salesHeader =
    "SKU\tProduct Type Identifier\tUnits\tDeveloper Proceeds\tCustomer Currency\tCountry Code\t"
    "Currency of Proceeds\tApple Identifier\tCustomer Price\tParent Identifier\tDevice\n";

class SalesProjection : public ::testing::Test {
protected:
    QString metricsFile(const QString& appID) const { return root.file("sales-metrics/" + appID + ".json"); }
    // Each call makes the whole report of its day, so a second one for the same day replaces the
    // first. Tests with two apps therefore give each app a day of its own.
    void sale(const QString& day, const QString& appID, int units, const QByteArray& currency = "USD") {
        const QByteArray row = "SKU" + appID.toUtf8() + "\t1F\t" + QByteArray::number(units) + "\t0.7\t" +
                               currency + "\tUS\t" + currency + "\t" + appID.toUtf8() + "\t0.99\t\tiPhone\n";
        archive.write(gzipped(salesHeader + row), account, SalesReportKind::sales, day);
    }

    // Declared first because the paths, and through them the archive that is read and the store
    // that is written, are built from it.
    orvtest::TempDir root;
    DataPaths paths{root.path()};
    SalesReportArchive archive{paths};
    SalesMetricsStore store{paths};
    QUuid account = QUuid::createUuid();
    // The projection takes its time from the caller, so generatedAt can be compared exactly, and a
    // later time would show up any needless rewrite.
    QDateTime now = QDateTime(QDate(2025, 2, 1), QTime(8, 0), Qt::UTC);
};

TEST_F(SalesProjection, WritesChangedAppsInTextOrderAndNothingTheSecondTime) {
    sale("2025-01-02", "999", 1);
    sale("2025-01-03", "1000", 2);
    const QSet<QString> apps{"999", "1000"};
    // As text “1000” sorts before “999”. Empty rates are enough here, as amounts in dollars need
    // none.
    EXPECT_EQ(SalesMetricsProjection::project(store, archive, account, apps, {}, now).changed,
              (QStringList{"1000", "999"}));
    EXPECT_EQ(store.storedAppIDs().size(), 2);
    const QByteArray first = orvtest::readFile(metricsFile("999"));
    EXPECT_TRUE(first.startsWith(R"({"days":{"2025-01-02":{"breakdowns":)")) << first.constData();
    EXPECT_TRUE(first.endsWith(R"("generatedAt":"2025-02-01T08:00:00Z"})"));

    EXPECT_TRUE(
        SalesMetricsProjection::project(store, archive, account, apps, {}, now.addDays(1)).changed.isEmpty());
    EXPECT_EQ(orvtest::readFile(metricsFile("999")), first)
        << "unchanged days keep the file, generatedAt included";
}

TEST_F(SalesProjection, RemovesFilesOfAppsWithoutDaysAndReplacesUnreadableOnes) {
    sale("2025-01-02", "1", 1);
    ASSERT_NO_FATAL_FAILURE(orvtest::writeFile(metricsFile("1"), "not json"));
    // A stored file that does not parse cannot match the mapped days, so it is written anew and
    // reported as changed.
    EXPECT_EQ(SalesMetricsProjection::project(store, archive, account, {"1"}, {}, now).changed,
              QStringList{"1"});
    EXPECT_TRUE(store.file("1").has_value());

    archive.remove(account);
    // With the archive gone, app 1 loses its file and is reported; app 2 had no file, so there is
    // nothing to report.
    EXPECT_EQ(SalesMetricsProjection::project(store, archive, account, {"1", "2"}, {}, now).changed,
              QStringList{"1"});
    EXPECT_FALSE(QFileInfo::exists(metricsFile("1")));
    EXPECT_TRUE(store.storedAppIDs().isEmpty());
}

// The stored file is compared by its days, not by its text: one laid out otherwise with the same days
// stays as it is and nothing is reported; a changed figure rewrites it, in the text the whole JSON tree
// of its days gives, with a compact copy of that text.
TEST_F(SalesProjection, ComparesTheStoredFileByItsDays) {
    sale("2025-01-02", "7", 1);
    sale("2025-01-03", "7", 2);
    ASSERT_EQ(SalesMetricsProjection::project(store, archive, account, {"7"}, {}, now).changed,
              QStringList{"7"});
    const std::optional<SalesMetricsFile> first = store.file("7");
    ASSERT_TRUE(first.has_value());
    const QByteArray pretty = json::writeDocument(first->toJson(), true);
    ASSERT_NO_FATAL_FAILURE(orvtest::writeFile(metricsFile("7"), pretty));
    EXPECT_TRUE(SalesMetricsProjection::project(store, archive, account, {"7"}, {}, now.addDays(1))
                    .changed.isEmpty());
    EXPECT_EQ(orvtest::readFile(metricsFile("7")), pretty);

    // Replaces the day's 2 units with 3. One changed day is enough to rewrite the file, with a new
    // generatedAt.
    sale("2025-01-03", "7", 3);
    EXPECT_EQ(SalesMetricsProjection::project(store, archive, account, {"7"}, {}, now.addDays(2)).changed,
              QStringList{"7"});
    const std::optional<SalesMetricsFile> second = store.file("7");
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->days.at("2025-01-03").metrics.at(DailyMetric::units), 3);
    EXPECT_EQ(second->generatedAt, now.addDays(2));
    EXPECT_EQ(orvtest::readFile(metricsFile("7")), json::writeDocument(second->toJson(), false));
    // Taken after the rewrite, so the compact copy is looked up against the file as it now stands
    // on disk.
    const auto identity = CompactCopy::Identity::ofFile(metricsFile("7"));
    ASSERT_TRUE(identity.has_value());
    EXPECT_TRUE(AppFileCopies::salesFigures(paths, "7", *identity, std::nullopt).has_value());
}

TEST_F(SalesProjection, AFailedWriteLeavesTheOtherAppsAlone) {
    sale("2025-01-02", "1", 1);
    sale("2025-01-03", "2", 1);
    QDir().mkpath(metricsFile("1"));  // a folder where the first app's file goes
    const SalesMetricsProjection::Result result =
        SalesMetricsProjection::project(store, archive, account, {"1", "2"}, {}, now);
    // An app whose write failed is not listed as changed; the failure shows in its own flag, and
    // mapped still names the app because it has days.
    EXPECT_EQ(result.changed, QStringList{"2"});
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.mapped, (QSet<QString>{"1", "2"})) << "both should have a file";
    EXPECT_TRUE(QFileInfo(metricsFile("1")).isDir());
    EXPECT_TRUE(store.file("2").has_value());
}

TEST_F(SalesProjection, ListsStoredAppsByFileName) {
    EXPECT_TRUE(store.storedAppIDs().isEmpty());
    QDir().mkpath(root.file("sales-metrics"));
    // Empty files are listed too, so the name decides and not the content. Each QFile is a
    // temporary that closes at the end of its statement.
    for (const char* name : {"123.json", "notes.txt", "456.json"})
        QFile(root.file("sales-metrics/") + name).open(QIODevice::WriteOnly);
    // Sorted here so that the test does not depend on the order in which the folder is listed.
    QStringList ids = store.storedAppIDs();
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"123", "456"}));
}

// The whole road without App Store Connect: archived gzip reports, rates from a stand-in service,
// the projection, and a second pass with nothing new.
TEST_F(SalesProjection, ArchivedReportsAreConvertedWithFetchedRatesAndProjectedOnce) {
    orvtest::LocalHTTPServer service;
    // Gives the same answer to any path under /v1/, with a rate for 2025-01-02 alone, and records
    // the requests so that they can be counted.
    service.server().Get(
        "/v1/.*", service.recording([](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"amount":1.0,"base":"USD","rates":{"2025-01-02":{"EUR":0.5}}})",
                                 "application/json");
        }));
    service.start();
    // Points the rate store at the local server; it has to stay in scope through both ensure()
    // calls.
    orvtest::ScopedEnv override(ExchangeRateStore::overrideVariable, service.url().toString().toUtf8());
    const ExchangeRateStore rateStore(ExchangeRateStore::standardFile(paths));

    sale("2025-01-02", "42", 2, "EUR");
    sale("2025-01-03", "42", 1, "GBP");
    const ExchangeRates rates = rateStore.ensure("2025-01-01", "2025-01-03", now);
    ASSERT_EQ(service.requests().size(), 1u);
    EXPECT_EQ(service.requests()[0].target, "/v1/2025-01-01..2025-01-03?from=USD");
    EXPECT_EQ(rates.coveredThrough, "2025-01-02") << "the service had nothing for the last day yet";

    EXPECT_EQ(SalesMetricsProjection::project(store, archive, account, {"42"}, rates, now).changed,
              QStringList{"42"});
    const auto file = store.file("42");
    ASSERT_TRUE(file.has_value());
    // The rates are euros per dollar, so amounts are divided: 1.98 / 0.5 = 3.96 dollars of sales
    // and 1.4 / 0.5 = 2.8 of proceeds.
    EXPECT_DOUBLE_EQ(file->days.at("2025-01-02").metrics.at(DailyMetric::sales), 0.99 * 2 / 0.5);
    EXPECT_DOUBLE_EQ(file->days.at("2025-01-02").metrics.at(DailyMetric::proceeds), 0.7 * 2 / 0.5);
    EXPECT_EQ(file->days.at("2025-01-03").metrics.at(DailyMetric::units), 1);
    EXPECT_EQ(file->days.at("2025-01-03").metrics.at(DailyMetric::sales), 0) << "no GBP rate: no dollars";

    const QByteArray written = orvtest::readFile(metricsFile("42"));
    // A minute later the same range comes back without a second request, though 2025-01-03 is
    // still not covered. The same rates then give the same days, and the file stays as it is.
    const ExchangeRates again = rateStore.ensure("2025-01-01", "2025-01-03", now.addSecs(60));
    EXPECT_EQ(service.requests().size(), 1u);
    EXPECT_TRUE(SalesMetricsProjection::project(store, archive, account, {"42"}, again, now.addSecs(60))
                    .changed.isEmpty());
    EXPECT_EQ(orvtest::readFile(metricsFile("42")), written);
}

}  // namespace
