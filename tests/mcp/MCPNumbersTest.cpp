// Every number a tool writes is a finite number or null, however large the stored or fetched figures
// are: a sum, a rounding, a share or a rate that leaves the finite numbers comes out null, never as an
// answer the server cannot encode.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

#include "Services/Database/StoreTransaction.h"
#include "mcp/MCPFixture.h"
#include "support/DataFileSupport.h"
#include "utils/JSONHelpers.h"

namespace {

using namespace orv;

// The paths of the answer's numbers that are not finite.
void nonFinite(const QJsonValue& value, const QString& path, QStringList& found) {
    // The path starts with the tool's name and grows on the way down, as in
    // "daily_metrics.rows[0].sales", so a failure names the exact figure. Nulls and strings pass,
    // since null is the permitted form of an unknown number.
    if (value.isDouble() && !std::isfinite(value.toDouble())) found.append(path);
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            nonFinite(array[i], path + QStringLiteral("[%1]").arg(i), found);
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            nonFinite(it.value(), path + "." + it.key(), found);
    }
}

class MCPNumbersTest : public orvtest::MCPFixture {};

TEST_F(MCPNumbersTest, EveryToolWritesFiniteNumbersOrNull) {
    // A double ends near 1.797e308, so one such figure is finite and can be stored, while the sum
    // of two, 3e308, is already infinite.
    const double huge = 1.5e308;
    DailyMetricsByDay daily;
    // Two equal days, so that each day alone can be written but a total over both cannot. The
    // negative proceeds overflow in the other direction, and the tiny impressions make a division
    // by them overflow.
    for (const char* day : {"2025-02-01", "2025-02-02"})
        daily[day] = orvtest::dayMetrics({{"firstTimeDownloads", huge},
                                          {"redownloads", huge},
                                          {"pageViews", huge},
                                          {"impressions", 1e-320},
                                          {"proceeds", -huge},
                                          {"sales", huge},
                                          {"activeSubscriptions", huge}});
    setMetrics(daily);
    SalesReportDay sold;
    sold.add(DailyMetric::units, huge, QStringLiteral("US"), QStringLiteral("iPhone"));
    sold.metrics[DailyMetric::subscriptionRenewals] = huge;
    // A divisor close to zero: 1.5e308 renewals over 1e-320 due leaves the finite numbers, though
    // both figures are finite.
    sold.metrics[DailyMetric::subscriptionRenewalsDue] = 1e-320;
    // Two equal rows in one day, so the events overflow within a single day and not just over the
    // range.
    sold.subscriptionEvents = QList<SubscriptionEventCount>{{"Renew", std::nullopt, "Pro", "US", huge},
                                                            {"Renew", std::nullopt, "Pro", "US", huge}};
    // One day shared with the metrics above and one that has sales alone, so sales figures are
    // both laid over a day and read by themselves.
    setSales({{"2025-02-02", sold}, {"2025-02-03", sold}});
    // Both figures are still finite when read, but multiplying either by ten, as rounding to a
    // decimal may do, is enough to overflow.
    write("ratings/123-average.json", R"({"2025-02-01": 1e308})");
    write("ratings/123.json", R"({"2025-02-01": 1.7e308})");
    {
        AnalyticsStore store(orvtest::dataFile(analyticsPath()), false);
        // Declared after the store, so it is destroyed before it. The commit further down has to
        // come before the block ends, for the tools read the file afterwards.
        StoreTransaction transaction(store, StoreTransaction::immediate());
        AnalyticsSelection s;
        s.dimensions = {BreakdownDimension::territory};
        for (const char* day : {"2025-02-01", "2025-02-02"}) {
            s.metrics[day] = {{"firstTimeDownloads", huge}, {"redownloads", huge}};
            // Two territories overflow within one day, and with the redownloads below Germany
            // overflows by itself, so a category, a day and the whole total are each put to the
            // test.
            s.breakdown[day]["firstTimeDownloads"]["territory"] = {{"DE", huge}, {"FR", huge}};
            s.breakdown[day]["redownloads"]["territory"] = {{"DE", huge}};
            s.owner[day] = "2025-02-05";
        }
        store.apply(
            s, {"A", "ONGOING", "r1", ReportSpec::reportNameByMetricKey().value("firstTimeDownloads")}, {});
        transaction.commit();
    }
    // Apple's public answers with figures as large.
    publicGet = [huge](const QUrl& url) {
        // The reviews address gets an empty feed; every other address gets the one app below, so
        // search and lookup read the same figures.
        if (url.path().contains(QLatin1String("customerreviews")))
            return BlockingGet::Result::ok(QJsonDocument(QJsonObject{{"feed", QJsonObject{}}}).toJson());
        const QJsonObject result{{"wrapperType", "software"},
                                 {"kind", "software"},
                                 {"trackId", 1},
                                 {"trackName", "App"},
                                 {"averageUserRating", huge},
                                 {"userRatingCount", huge},
                                 {"averageUserRatingForCurrentVersion", -huge},
                                 {"userRatingCountForCurrentVersion", 3},
                                 {"fileSizeBytes", "1e308"}};
        return BlockingGet::Result::ok(QJsonDocument(QJsonObject{{"results", QJsonArray{result}}}).toJson());
    };

    const QJsonObject range{{"appId", "123"}, {"start", "2025-01-01"}, {"end", "2025-02-28"}};
    // The split falls between the two days of metrics, so each period holds one of them and the
    // deltas are taken between huge figures.
    QJsonObject halves{{"appId", "123"},
                       {"aStart", "2025-01-01"},
                       {"aEnd", "2025-02-01"},
                       {"bStart", "2025-02-02"},
                       {"bEnd", "2025-02-28"}};
    // Takes its first argument by value, so the shared range stays as it was for the calls that
    // follow.
    const auto with = [](QJsonObject object, const QJsonObject& more) {
        for (auto it = more.begin(); it != more.end(); ++it) object.insert(it.key(), it.value());
        return object;
    };
    const std::pair<QString, QJsonObject> calls[] = {
        {"list_apps", {}},
        {"daily_metrics", range},
        {"aggregate", range},
        {"compare", halves},
        {"breakdown",
         with(range, {{"metric", "totalDownloads"}, {"dimension", "territory"}, {"includeDaily", true}})},
        {"breakdown", with(range, {{"metric", "firstTimeDownloads"}, {"dimension", "territory"}})},
        {"breakdown", with(range, {{"metric", "units"}, {"dimension", "territory"}})},
        {"subscription_events", range},
        {"subscription_events", with(range, {{"split", "territory"}})},
        {"reviews", {{"appId", "123"}}},
        {"sync_status", {{"appId", "123"}}},
        {"app_store_search", {{"term", "timer"}}},
        {"app_store_app", {{"appIds", "1"}, {"full", true}}},
        {"app_store_reviews", {{"appId", "1"}}},
    };
    // Calls the dispatcher directly and encodes the answer here, since whether it can be encoded
    // is itself under test.
    for (const auto& [tool, arguments] : calls) {
        const auto answer = qsw::jsonValue(QVariant(queries().dispatchTool(tool, arguments)));
        // Has to stop the test, because the answer is dereferenced below.
        ASSERT_TRUE(answer && answer->isObject()) << tool.toStdString() << " cannot be encoded";
        QStringList found;
        nonFinite(*answer, tool, found);
        EXPECT_TRUE(found.isEmpty()) << found.join(", ").toStdString();
    }
    // The figures that left the finite numbers are null, where a caller reads them.
    const QJsonObject totals = call("aggregate", range)["totals"].toObject();
    // A missing key reads as undefined in Qt, for which isNull() is false. These checks therefore
    // also require that the key is there.
    EXPECT_TRUE(totals["firstTimeDownloads"].isNull());
    const QJsonObject search =
        call("app_store_search", {{"term", "timer"}})["results"].toArray()[0].toObject();
    // Nothing is summed here: a single finite rating of 1.5e308 is enough to come out as null.
    EXPECT_TRUE(search["averageRating"].isNull());
    const QJsonObject details = call("app_store_app", {{"appIds", "1"}})["apps"].toArray()[0].toObject();
    // The same for a negative figure, -1.5e308. The rating object itself is still written, with
    // null inside it.
    EXPECT_TRUE(details["currentVersionRating"].toObject()["averageRating"].isNull());
    // The size arrives as the text "1e308" and not as a JSON number, and it must end as null all
    // the same.
    EXPECT_TRUE(details["sizeMB"].isNull());
}

}  // namespace
