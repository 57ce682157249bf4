// The metric tools over a fixture data folder: arguments, row limits, unknown figures as null,
// period bodies and deltas, and the breakdown over a real analytics database.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "Model/Sales/SalesReportDay.h"
#include "Services/Storage/AppFileCopies.h"
#include "Services/Storage/SalesMetricsStore.h"
#include "mcp/MCPFixture.h"
#include "platform/DayMath.h"
#include "support/DataFileSupport.h"

namespace {

using orvtest::dayMetrics;

// Adds nothing to the fixture; it gives these tests their own suite name. The breakdown tests need
// a prepared store, so they have a suite of their own further down.
class MCPMetricToolsTest : public orvtest::MCPFixture {};

// The arguments that the one-period tools share. The dates stay plain text, so a test can pass one
// that does not exist, such as 2025-02-30.
QJsonObject range(const char* start, const char* end, const QString& appID = "123") {
    return {{"appId", appID}, {"start", start}, {"end", end}};
}

TEST_F(MCPMetricToolsTest, ArgumentRulesRefuseWithTheirMessages) {
    struct Case {
        const char* name;
        QJsonObject arguments;
        QString message;
    };
    const QString known = "Known apps: My App (123), Timer (456)";
    // Each case breaks one rule and pins the whole message. A JSON number for the app id counts as
    // no id at all, and a name is compared with its trailing blank kept, so "my app " finds
    // nothing although "my app" does.
    const Case cases[] = {
        {"number app id",
         {{"appId", 123}, {"start", "2025-01-01"}, {"end", "2025-01-02"}},
         "Missing required argument \u201CappId\u201D."},
        {"name with a trailing blank", range("2025-01-01", "2025-01-02", "my app "),
         "No tracked app matches \u201Cmy app \u201D. " + known},
        {"30 February", range("2025-02-30", "2025-03-01"),
         "\u201Cstart\u201D must be a real date as yyyy-MM-dd (UTC); got \u201C2025-02-30\u201D."},
        {"no leading zeros", range("2025-1-01", "2025-03-01"),
         "\u201Cstart\u201D must be a real date as yyyy-MM-dd (UTC); got \u201C2025-1-01\u201D."},
        {"end before start", range("2025-01-02", "2025-01-01"),
         "\u201Cstart\u201D (2025-01-02) is after \u201Cend\u201D (2025-01-01)."},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal("aggregate", c.arguments), c.message) << c.name;
    EXPECT_EQ(refusal("no_such_tool", {}), "No such tool: no_such_tool");
    // The accepted counterpart of the cases above: a leap day is a real date, a range may start
    // and end on the same day, and a name matches whatever its case. The answer carries the id the
    // name stood for.
    EXPECT_EQ(call("aggregate", range("2024-02-29", "2024-02-29", "my app"))["appId"].toString(), "123");
}

TEST_F(MCPMetricToolsTest, RangesPastTheDayLimitAreRefusedNotAnsweredEmpty) {
    // 36,600 days is the longest range any tool lists; one day more used to read as no data at all.
    const qint64 first = orv::DayMath::dayNumber("1926-01-01");
    // Both ends of a range count as days, so the longest one ends 36,599 days after its first day,
    // and adding 36,600 already makes 36,601 days.
    const QString longest = orv::DayMath::dayString(first + 36599);
    const QString over = orv::DayMath::dayString(first + 36600);
    EXPECT_EQ(call("aggregate", range("1926-01-01", qPrintable(longest)))["daysInRange"].toInt(), 36600);

    const QString message = "The range from 1926-01-01 to " + over +
                            " is 36,601 days, over the limit of 36,600 days. Ask for a shorter range.";
    // The same arguments go to three tools and must bring back the same text, so the limit and its
    // wording have to stay common to them.
    const QJsonObject tooLong = range("1926-01-01", qPrintable(over));
    EXPECT_EQ(refusal("aggregate", tooLong), message);
    EXPECT_EQ(refusal("daily_metrics", tooLong), message);
    EXPECT_EQ(refusal("subscription_events", tooLong), message);
    // The first period is a plain week, so the refusal has to come from the second one: each
    // period is measured by itself, and the message gives the dates of the one that is too long.
    EXPECT_EQ(refusal("compare", {{"appId", "123"},
                                  {"aStart", "2025-01-01"},
                                  {"aEnd", "2025-01-07"},
                                  {"bStart", "1926-01-01"},
                                  {"bEnd", over}}),
              message);
}

TEST_F(MCPMetricToolsTest, DailyMetricsColumnsAndRowLimits) {
    // 1200 days with three columns is answered; a fourth column meets the 400-row limit.
    QJsonObject arguments = range("2020-01-01", "2023-04-14");
    // Six entries make three columns: the repeated "sales" counts once, and the number and the
    // empty string are skipped. Were any of them counted, this call would meet the four-column
    // limit tested below and be refused.
    arguments["columns"] = QJsonArray{"sales", "sales", "units", 7, "", "proceeds"};
    const QJsonObject answer = call("daily_metrics", arguments);
    EXPECT_EQ(answer["columns"].toArray(), (QJsonArray{"sales", "units", "proceeds"}));
    // Days without data make no rows. The row limit is still judged by the days asked for, which
    // is why the next call is refused over the same empty range.
    EXPECT_EQ(answer["rowCount"].toInt(), 0);
    arguments["columns"] = QJsonArray{"sales", "units", "proceeds", "refunds"};
    EXPECT_EQ(refusal("daily_metrics", arguments),
              "That range is 1200 days, over the 400-row limit for 4 columns. Narrow the range, name fewer "
              "columns, "
              "or use `aggregate` if you want the period's totals rather than its shape.");
    arguments["columns"] = "sales";  // not an array: every column
    // Forty characters stop short of the column count, so the check holds when a new metric adds a
    // column.
    EXPECT_EQ(refusal("daily_metrics", arguments).left(40), "That range is 1200 days, over the 400-ro");
    arguments["columns"] = QJsonArray{"revenue"};
    const QString unknown = refusal("daily_metrics", arguments);
    // Just the two ends of the list are pinned, which leaves room for columns in between. A new
    // first or last column does change this test.
    EXPECT_TRUE(
        unknown.startsWith("Unknown column \u201Crevenue\u201D. Available: impressions, uniqueImpressions"));
    EXPECT_TRUE(unknown.endsWith(", introOffersEnded, ratingCount")) << unknown.toStdString();
}

TEST_F(MCPMetricToolsTest, DailyMetricsWritesUnknownFiguresAsNull) {
    // The name is looked up by metric key, so the test follows the report table. Looking it up by
    // "redownloads" serves "firstTimeDownloads" as well, since both columns hang on this one
    // report.
    const QString downloadsReport = orv::ReportSpec::reportNameByMetricKey().value("redownloads");
    orv::DailyMetrics awaiting = dayMetrics({{"firstTimeDownloads", 4}, {"sales", 1}});
    awaiting.pendingReports = QStringList{downloadsReport};
    // The first day waits for no report, yet its absent figures differ: missing downloads are
    // written as 0 and missing deletions as null. The second day stores 4 first-time downloads
    // while their report is pending, and the pending mark must win over the stored figure.
    setMetrics({{"2025-01-01", dayMetrics({{"sales", 0}, {"crashes", 2}})}, {"2025-01-02", awaiting}});
    QJsonObject arguments = range("2025-01-01", "2025-01-05");
    arguments["columns"] = QJsonArray{"sales", "firstTimeDownloads", "redownloads", "crashes", "deletions"};
    const QJsonArray rows = call("daily_metrics", arguments)["rows"].toArray();
    // Five days are asked for and two have data, so two rows come back; the other three are left
    // out and not filled with nulls.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toObject(), (QJsonObject{{"date", "2025-01-01"},
                                               {"sales", 0},
                                               {"firstTimeDownloads", 0},
                                               {"redownloads", 0},
                                               {"crashes", 2},
                                               {"deletions", QJsonValue::Null}}));
    // The downloads report is not published for the second day yet: its columns are unknown, not 0.
    EXPECT_EQ(rows[1].toObject(), (QJsonObject{{"date", "2025-01-02"},
                                               {"sales", 1},
                                               {"firstTimeDownloads", QJsonValue::Null},
                                               {"redownloads", QJsonValue::Null},
                                               {"crashes", QJsonValue::Null},
                                               {"deletions", QJsonValue::Null}}));
}

TEST_F(MCPMetricToolsTest, AggregateAndCompareShareThePeriodBody) {
    // The two days lie a week apart so that each falls into a different period of the comparison
    // below. Unique impressions stay at 100, so the rate moves with the page views alone.
    setMetrics({{"2025-01-01", dayMetrics({{"uniqueImpressions", 100}, {"pageViews", 10}, {"sales", 5}})},
                {"2025-01-08", dayMetrics({{"uniqueImpressions", 100}, {"pageViews", 20}, {"sales", 5}})}});
    const QJsonObject body = call("aggregate", range("2025-01-01", "2025-01-07"));
    EXPECT_EQ(body["name"].toString(), "My App");
    EXPECT_EQ(body["currency"].toString(), "USD");
    EXPECT_EQ(body["daysInRange"].toInt(), 7);
    EXPECT_EQ(body["daysWithData"].toInt(), 1);
    // 10 page views over 100 unique impressions.
    EXPECT_EQ(body["rates"].toObject()["tapThroughRate"].toDouble(), 0.1);
    // A snapshot figure with no value is left out of the object, unlike in the daily rows, where
    // an unknown figure is written as null.
    EXPECT_FALSE(body["snapshots"].toObject().contains("activeUsers"));

    const QJsonObject compared = call("compare", {{"appId", "123"},
                                                  {"aStart", "2025-01-01"},
                                                  {"aEnd", "2025-01-07"},
                                                  {"bStart", "2025-01-08"},
                                                  {"bEnd", "2025-01-14"}});
    const QJsonObject deltas = compared["deltas"].toObject();
    // Period a is "before" and period b is "after": 10 page views become 20, a change of 10 and of
    // 100 percent.
    EXPECT_EQ(deltas["pageViews"].toObject(),
              (QJsonObject{
                  {"kind", "total"}, {"before", 10}, {"after", 20}, {"change", 10}, {"changePercent", 100}}));
    // A rate changes in percentage points, not in percent: from 0.1 to 0.2 is 10 points, and the
    // object has no changePercent that would call it a doubling.
    EXPECT_EQ(
        deltas["tapThroughRate"].toObject(),
        (QJsonObject{{"kind", "rate"}, {"before", 0.1}, {"after", 0.2}, {"changePercentagePoints", 10}}));
    EXPECT_FALSE(deltas.contains("ratingCount"));  // unknown in both periods
    // The period bodies are those of `aggregate` without the app's id, so that it is not repeated
    // in both of them.
    EXPECT_FALSE(compared["a"].toObject().contains("appId"));
    EXPECT_EQ(
        refusal(
            "compare",
            {{"appId", "123"}, {"aStart", "2025-01-01"}, {"aEnd", "2025-01-07"}, {"bStart", "2025-01-08"}}),
        "Missing required argument \u201CbEnd\u201D.");
}

// Adds a small analytics store that a test writes when it needs one, so the answers before any
// store exists can be tested too.
class MCPBreakdownTest : public orvtest::MCPFixture {
protected:
    // The report behind the download metrics. The store is written under this name and the
    // expected messages quote it, so the two cannot drift apart.
    QString report = orv::ReportSpec::reportNameByMetricKey().value("firstTimeDownloads");

    // First-time downloads by territory on two days: 25 territories on the first, two on the second.
    void writeStore() {
        orv::AnalyticsStore store(orvtest::dataFile(analyticsPath()), false);
        orv::AnalyticsSelection s;
        s.dimensions = {orv::BreakdownDimension::territory};
        // Codes TA to TY, one download each. With the second day's DE and empty code that makes 27
        // categories, more than the 20 listed by default, so some have to be folded.
        for (int i = 0; i < 25; ++i) {
            const QString code = QString("T%1").arg(QChar('A' + i));
            s.breakdown["2025-01-01"]["firstTimeDownloads"]["territory"][code] = 1;
        }
        // DE and the empty code tie at 30 to test the ranking. TA is on both days with 1 and 0, so
        // it must be merged into one category and not counted twice.
        s.breakdown["2025-01-02"]["firstTimeDownloads"]["territory"] = {{"DE", 30}, {"", 30}, {"TA", 0}};
        for (const char* day : {"2025-01-01", "2025-01-02"}) {
            // The day's own figure is 1 while its splits add up to 25 or 60. A total of 85
            // therefore shows that the breakdown sums the splits and not the day's metrics.
            s.metrics[day] = {{"firstTimeDownloads", 1}};
            // An empty split is still an entry: redownloads were reported by territory and there
            // were none. `totalDownloads` needs both of its parts, so leaving this out would
            // change what the days can answer.
            s.breakdown[day]["redownloads"]["territory"] = {};
            s.owner[day] = "2025-01-03";
        }
        orv::AnalyticsStore::InstanceFacts facts;
        for (const char* day : {"2025-01-01", "2025-01-02"})
            facts.vocabularies[day] =
                orv::BreakdownSchema{{"firstTimeDownloads", "redownloads"}, {"territory"}};
        // The store is a local object, so it is destroyed when this helper returns, before the
        // test makes its next call to a tool.
        store.apply(s, {"A", "ONGOING", "r1", report}, facts);
    }
    // All of January is asked for, though the store covers two days of it; the tests tell the
    // range and the days covered apart.
    QJsonObject arguments(const char* dimension = "territory") {
        QJsonObject a = range("2025-01-01", "2025-01-31");
        a["dimension"] = dimension;
        a["metric"] = "totalDownloads";
        return a;
    }
};

TEST_F(MCPBreakdownTest, RanksCategoriesFoldsTheRestAndNamesTerritories) {
    writeStore();
    QJsonObject a = arguments();
    const QJsonObject answer = call("breakdown", a);
    ASSERT_TRUE(answer["available"].toBool()) << QJsonDocument(answer).toJson().toStdString();
    EXPECT_EQ(answer["report"].toString(), report);
    EXPECT_EQ(answer["metricKind"].toString(), "additive");
    EXPECT_EQ(answer["datesCoveredInRange"].toInt(), 2);
    // 25 from the first day and 60 from the second. The 20 listed categories hold 30 + 30 + 18 =
    // 78, and the 7 folded ones hold the remaining 7.
    EXPECT_EQ(answer["total"].toInt(), 85);
    const QJsonArray categories = answer["categories"].toArray();
    ASSERT_EQ(categories.size(), 20);
    // Ties rank in ascending category order: the empty code first, named "Unknown".
    EXPECT_EQ(categories[0].toObject(),
              (QJsonObject{{"category", ""}, {"name", "Unknown"}, {"value", 30}, {"share", 0.352941}}));
    EXPECT_EQ(categories[1].toObject()["name"].toString(), "Germany");
    EXPECT_EQ(answer["other"].toObject(), (QJsonObject{{"categoryCount", 7}, {"value", 7}}));

    // A limit below 1 is raised to 1 and not refused; the `reviews` tool refuses such a limit.
    a["limit"] = -3;
    a["includeDaily"] = true;
    const QJsonObject one = call("breakdown", a);
    EXPECT_EQ(one["categories"].toArray().size(), 1);
    // The daily rows cover just the categories that made the list. The empty code has no figure on
    // the first day, so that day gives no row.
    EXPECT_EQ(one["daily"].toArray(),
              (QJsonArray{QJsonObject{
                  {"date", "2025-01-02"}, {"category", ""}, {"name", "Unknown"}, {"value", 30}}}));
    // A limit that is not a number is ignored, and the default of 20 applies again.
    a["limit"] = "5";
    EXPECT_EQ(call("breakdown", a)["categories"].toArray().size(), 20);
}

TEST_F(MCPBreakdownTest, MissingSplitsAreAnswersAndBadArgumentsAreRefusals) {
    // Asked before the store is written. A well-formed question without data is an answer with a
    // reason, not a refusal, so a caller can tell "ask again later" from "ask differently".
    QJsonObject noStore = call("breakdown", arguments());
    EXPECT_FALSE(noStore["available"].toBool());
    EXPECT_EQ(noStore["reason"].toString(),
              "No stored breakdown for the " + report +
                  " report yet. The background agent writes it during a sync; ask "
                  "again after the next refresh.");
    writeStore();
    const QJsonObject noDimension = call("breakdown", arguments("device"));
    EXPECT_EQ(noDimension["reason"].toString(),
              "The stored " + report +
                  " analytics have no Device values, so totalDownloads has no device "
                  "split here. Available here: territory.");
    // The dates the store covers are given even when the split asked for does not exist.
    EXPECT_EQ(noDimension["storeStart"].toString(), "2025-01-01");
    EXPECT_EQ(call("breakdown", arguments("appVersion"))["available"].toBool(), false);

    QJsonObject bad = arguments("country");
    // With the metric gone as well, two arguments are wrong. The message speaks of the dimension,
    // so that one is checked first.
    bad.remove("metric");
    EXPECT_EQ(
        refusal("breakdown", bad),
        "Unknown dimension \u201Ccountry\u201D. Use one of: source, pageType, territory, device, product");
    bad = arguments();
    bad["metric"] = "nonsense";
    EXPECT_TRUE(refusal("breakdown", bad)
                    .startsWith("No report supplies \u201Cnonsense\u201D. Use one of: totalDownloads, "));
}

// A range longer than a quarter is answered from the app's whole stored history, kept between calls:
// the same answer as a short range over the same days, and a commit of the agent's shows at once.
TEST_F(MCPBreakdownTest, ALongRangeAnswersAsAShortOneAndSeesTheAgentsCommits) {
    QJsonObject year = arguments();
    year["start"] = "2024-06-01";
    year["end"] = "2025-05-31";
    // Asked once before there is a store, so that an empty result is what the server has at hand.
    // It must not be kept, or the same question below would still find nothing.
    EXPECT_FALSE(call("breakdown", year)["available"].toBool());
    writeStore();
    QJsonObject month = arguments();
    for (QJsonObject* a : {&year, &month}) a->insert("includeDaily", true);
    // The two answers echo different ranges, so the dates are dropped and everything else has to
    // be equal, the daily rows and the number of covered days included.
    const auto figures = [](QJsonObject answer) {
        for (const char* key : {"start", "end"}) answer.remove(key);
        return answer;
    };
    QJsonObject kept = call("breakdown", year);
    ASSERT_TRUE(kept["available"].toBool()) << QJsonDocument(kept).toJson().toStdString();
    EXPECT_EQ(figures(kept), figures(call("breakdown", month)));
    EXPECT_EQ(kept["total"].toInt(), 85);

    {
        // A second commit while the server keeps running. There is no restart before the next
        // question, so the kept history has to notice the change by itself.
        orv::AnalyticsStore store(orvtest::dataFile(analyticsPath()), false);
        orv::AnalyticsSelection s;
        s.dimensions = {orv::BreakdownDimension::territory};
        s.breakdown["2025-01-05"]["firstTimeDownloads"]["territory"] = {{"DE", 15}};
        s.breakdown["2025-01-05"]["redownloads"]["territory"] = {};
        s.metrics["2025-01-05"] = {{"firstTimeDownloads", 15}};
        s.owner["2025-01-05"] = "2025-01-06";
        orv::AnalyticsStore::InstanceFacts facts;
        facts.vocabularies["2025-01-05"] =
            orv::BreakdownSchema{{"firstTimeDownloads", "redownloads"}, {"territory"}};
        store.apply(s, {"A", "ONGOING", "r1", report}, facts);
    }
    kept = call("breakdown", year);
    // The earlier 85 and the 15 added for Germany, now over three days.
    EXPECT_EQ(kept["total"].toInt(), 100);
    EXPECT_EQ(kept["datesCoveredInRange"].toInt(), 3);
    EXPECT_EQ(figures(kept), figures(call("breakdown", month)));
}

// Months of sales-sourced proceeds (no analytics report covers them) are answered from the sales
// file's month sums as the days' own splits answer them: the same figures with the copy's sums and,
// with no copy, from every day's splits.
TEST_F(MCPBreakdownTest, SalesSourcedMonthsAnswerAsTheirDaysDo) {
    orv::SalesMetricsFile sales;
    sales.generatedAt = QDateTime(QDate(2025, 3, 4), QTime(10, 0), Qt::UTC);
    // 88 days: 16 in November, 31 in December, 31 in January and 10 in February. The outer months
    // are partly filled, and the months cross a year's end.
    for (QDate day(2024, 11, 15); day <= QDate(2025, 2, 10); day = day.addDays(1)) {
        orv::SalesReportDay& split = sales.days[day.toString(Qt::ISODate)];
        const int n = day.dayOfYear();
        // Uneven cents, so that sums by month and by day must agree on fractions too. 15 November
        // 2024 is day 320: 320 * 37 % 1000 is 840, which gives 8.50 for US and 8.47 for DE and JP.
        // The equal amounts of DE and JP also put a tie in the ranking.
        for (const char* territory : {"US", "DE", "JP"})
            split.add(orv::DailyMetric::proceeds,
                      (n * 37 % 1000) / 100.0 + (territory[0] == 'U' ? 0.1 : 0.07),
                      QString::fromLatin1(territory), QStringLiteral("iPhone"));
    }
    ASSERT_TRUE(orv::SalesMetricsStore(orv::DataPaths(root.path())).write(sales, "123"));
    const auto ask = [&](const char* start, const char* end, const char* dimension) {
        QJsonObject a = range(start, end);
        a["dimension"] = dimension;
        a["metric"] = "proceeds";
        return call("breakdown", a);
    };
    // The first range takes in all the data, the second is exactly two whole months, and the third
    // starts and ends inside a month and holds no whole one, so month sums cannot answer it alone.
    const struct {
        const char* start;
        const char* end;
    } ranges[] = {{"2024-11-01", "2025-03-31"}, {"2024-12-01", "2025-01-31"}, {"2024-12-10", "2025-01-20"}};
    std::vector<QJsonObject> fromSums;
    for (const auto& r : ranges)
        for (const char* dimension : {"territory", "device"}) {
            fromSums.push_back(ask(r.start, r.end, dimension));
            ASSERT_TRUE(fromSums.back()["available"].toBool())
                << QJsonDocument(fromSums.back()).toJson().toStdString();
        }
    EXPECT_EQ(fromSums[0]["datesCoveredInRange"].toInt(), 88);

    // Asserted, because without a copy to remove the second round would just repeat the first and
    // prove nothing.
    ASSERT_TRUE(QFile::remove(orv::AppFileCopies::salesCopy(orv::DataPaths(root.path()), "123").path()));
    // Drops what the running server has already read, so the second round has to start from the
    // files.
    restartServer();
    std::size_t i = 0;
    // The loops must run in the same order as those that filled `fromSums`, since the answers are
    // matched by position alone.
    for (const auto& r : ranges)
        for (const char* dimension : {"territory", "device"})
            EXPECT_EQ(ask(r.start, r.end, dimension), fromSums[i++]) << r.start << " " << dimension;
}

// A store that cannot be read says so, with its reason, though a sales day could make an answer by
// itself (one that counts nothing: the day has first-time downloads and no redownloads); once the
// agent has made the store anew it answers again.
TEST_F(MCPBreakdownTest, ADamagedStoreIsUnreadableWhateverSalesDaysExist) {
    orv::SalesMetricsFile sales;
    sales.generatedAt = QDateTime(QDate(2025, 1, 20), QTime(10, 0), Qt::UTC);
    sales.days["2025-01-10"].add(orv::DailyMetric::firstTimeDownloads, 4, "US", "iPhone");
    ASSERT_TRUE(orv::SalesMetricsStore(orv::DataPaths(root.path())).write(sales, "123"));
    writeStore();
    // Taken while the store is intact, so that the second kind of damage can start with true
    // content and break off halfway.
    const QByteArray whole = orvtest::readFile(analyticsPath());
    const struct {
        const char* name;
        QByteArray bytes;
    } damages[] = {{"garbage bytes", QByteArray(8192, '\x5a')}, {"cut short", whole.left(whole.size() / 2)}};
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        // SQLite keeps recent writes in these files beside the database. Left in place, they could
        // supply pages that the damaged file no longer has. They may not exist, so the result is
        // not checked.
        for (const char* suffix : {"-wal", "-shm"}) QFile::remove(analyticsPath() + suffix);
        orvtest::writeFile(analyticsPath(), damage.bytes);
        // A new server has no connection or kept history from the intact store.
        restartServer();
        const QJsonObject answer = call("breakdown", arguments());
        EXPECT_FALSE(answer["available"].toBool()) << QJsonDocument(answer).toJson().toStdString();
        EXPECT_EQ(answer["reason"].toString(),
                  "The stored analytics are damaged, so the " + report +
                      " report can\u2019t be read. This isn\u2019t data that hasn\u2019t arrived yet, and "
                      "refreshing will not repair it.");
        // The sales day must not pass for an answer: a total here would hide that the store was
        // not read.
        EXPECT_FALSE(answer.contains("total"));
    }

    // The damaged file has to go before the store is written anew. The server is not restarted
    // this time, so it must recover from the state in which it reported the damage.
    ASSERT_TRUE(QFile::remove(analyticsPath()));
    writeStore();
    const QJsonObject rebuilt = call("breakdown", arguments());
    ASSERT_TRUE(rebuilt["available"].toBool()) << QJsonDocument(rebuilt).toJson().toStdString();
    // Still 85: the sales day has 4 first-time downloads but no redownloads, so it adds nothing to
    // `totalDownloads`, although it moves the end of the covered dates from 2 to 10 January.
    EXPECT_EQ(rebuilt["total"].toInt(), 85);
    EXPECT_EQ(rebuilt["storeEnd"].toString(), "2025-01-10") << "the sales day laid over the store";
}

TEST_F(MCPBreakdownTest, ListAppsSeesTheStoredBreakdowns) {
    writeStore();
    const QJsonArray apps = call("list_apps", {})["apps"].toArray();
    ASSERT_EQ(apps.size(), 2);
    // The store belongs to the first app alone. The second has neither breakdowns nor metrics, and
    // its start date is null, not an empty string.
    EXPECT_TRUE(apps[0].toObject()["hasBreakdowns"].toBool());
    EXPECT_FALSE(apps[1].toObject()["hasBreakdowns"].toBool());
    EXPECT_TRUE(apps[1].toObject()["dataStart"].isNull());
}

TEST_F(MCPMetricToolsTest, ListAppsLeavesOutAnAppWhoseIdCannotNameAFile) {
    setMetrics({{"2025-01-01", dayMetrics({{"sales", 1}})}});
    // An app's id is part of its file names, as in ratings/123.json, so an id with slashes cannot
    // name a file. The app stays in the configuration; it is the listing that leaves it out.
    orv::TrackedApp odd = orvtest::makeApp("../../etc", account.id);
    odd.name = "Odd";
    app().addApp(odd);
    const QJsonObject answer = call("list_apps", {});
    const QJsonArray apps = answer["apps"].toArray();
    // Three apps are tracked and two are listed. The third is named in the note, so it does not
    // vanish without a word.
    ASSERT_EQ(apps.size(), 2);
    EXPECT_EQ(apps[0].toObject()["appId"].toString(), "123");
    EXPECT_EQ(apps[0].toObject()["dataStart"].toString(), "2025-01-01");
    EXPECT_EQ(apps[1].toObject()["appId"].toString(), "456");
    EXPECT_EQ(answer["note"].toString(),
              "Left out: \u201COdd\u201D (\u201C../../etc\u201D). Orvenna's configuration gives these apps "
              "no valid App Store ID, so none of their data can be read; removing such an app in Orvenna "
              "and adding it again fixes that.");
}

}  // namespace
