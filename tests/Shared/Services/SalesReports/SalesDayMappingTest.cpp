/*
 * Checks how archived daily reports become figures per app and day. The fixture puts gzipped
 * tab-separated reports, or dates marked as empty, into an archive under a temporary folder; map()
 * then asks that archive for the mapped days, and the tests compare metrics, breakdowns and event
 * lists with sums worked out by hand. gtest builds a new fixture for each test, so no day carries
 * over from one to the next. The last test calls the event rule directly, without an archive.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Services/Formats/Gzip.h"
#include "Services/SalesReports/SalesDayMapping.h"
#include "Services/SalesReports/SalesReportArchive.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

// The fourteen names stand in the order in which salesRow() joins its fields; moving one here
// alone would put values under the wrong heading.
const QString salesHeader =
    "Provider\tSKU\tDeveloper\tTitle\tProduct Type Identifier\tUnits\tDeveloper Proceeds\tCustomer Currency\t"
    "Country Code\tCurrency of Proceeds\tApple Identifier\tCustomer Price\tParent Identifier\tDevice";
const QString subscriptionHeader =
    "App Name\tApp Apple ID\tSubscription Name\tDevice\tCountry\tActive Standard Price Subscriptions\t"
    "Active Free Trial Introductory Offer Subscriptions\tPay Up Front Win-back Offers\tFree Trial Win-back "
    "Offers";
// Offer type and promotional offer ID are read together: a type alone means an introductory offer,
// a type with an ID a promotional one.
const QString eventHeader =
    "Event\tApp Apple ID\tSubscription Name\tSubscription Offer Type\tPromotional Offer ID\t"
    "Subscription Offer Name\tDevice\tCountry\tQuantity";

// One sales row: sku, product type, units, proceeds, currency, country, apple id, price, parent, device.
QString salesRow(const QString& sku, const QString& type, const QString& units, const QString& proceeds,
                 const QString& currency, const QString& country, const QString& appleID,
                 const QString& price, const QString& parent = {}, const QString& device = "iPhone") {
    // The one currency goes in twice, for the customer price and for the proceeds, so both are
    // converted at the same rate.
    return QStringList{"APPLE",  sku,     "Dev",    "Title", type,  units,  proceeds,
                       currency, country, currency, appleID, price, parent, device}
        .join('\t');
}

class SalesMapping : public ::testing::Test {
protected:
    // Every line ends in CR LF, so the carriage return after the last column has to be dropped for
    // a device or quantity to be read.
    void report(SalesReportKind kind, const QString& day, const QString& header, const QStringList& rows) {
        archive.write(gzipped((QStringList{header} + rows).join("\r\n").toUtf8() + "\r\n"), account, kind,
                      day);
    }
    // Adds to the state already saved, so a second empty day does not wipe the first; the fresh
    // state serves an account that has none yet.
    void emptyDay(SalesReportKind kind, const QString& day) {
        SalesReportImportState fresh;
        fresh.vendorNumber = "8";
        SalesReportImportState state = archive.state(account).value_or(fresh);
        state.emptyDays[kind].insert(day);
        archive.saveState(state, account);
    }
    // No row in these tests names app 200, which shows what an app gets from days that speak of
    // others.
    SalesReportArchive::MappedDays map(const QSet<QString>& apps = {"100", "200"}) {
        return archive.mappedDays(account, apps, rates);
    }

    // Has to stay above the archive: members are built in the order of declaration, and the
    // archive takes its path from here.
    orvtest::TempDir root;
    SalesReportArchive archive{DataPaths(root.path())};
    QUuid account = QUuid::createUuid();
    // Two euros to the dollar, dated 2025-01-01. Amounts are divided by the rate, and a later day
    // without its own uses it too: 0.99 EUR on 2025-01-02 becomes 0.495 dollars.
    ExchangeRates rates = [] {
        ExchangeRates r;
        r.byDate = {{"2025-01-01", {{"EUR", 2}}}};
        return r;
    }();
};

// A missing metric comes back as NaN, which equals nothing, so comparing it with 0 fails. That
// keeps “counted as zero” apart from “not there”.
double metric(const SalesReportDay& day, DailyMetric m) {
    const auto it = day.metrics.find(m);
    return it == day.metrics.end() ? std::nan("") : it->second;
}

TEST_F(SalesMapping, NothingArchivedMapsNothingAndAnEmptyDayIsAZeroDayForEveryApp) {
    EXPECT_TRUE(map().empty());
    emptyDay(SalesReportKind::sales, "2025-01-05");
    const auto mapped = map();
    ASSERT_EQ(mapped.size(), 2u);
    for (const char* app : {"100", "200"}) {
        const SalesReportDay& day = mapped.at(app).at("2025-01-05");
        EXPECT_EQ(day.metrics.size(), 6u);
        for (DailyMetric m : SalesDayMapping::salesMetrics()) EXPECT_EQ(metric(day, m), 0);
        EXPECT_TRUE(day.breakdowns.empty());
        // Unset rather than empty: a sales day says nothing about subscription events.
        EXPECT_FALSE(day.subscriptionEvents.has_value());
    }
}

// The archive is read a day at a time: a day whose file does not inflate is left out (not covered),
// and the days around it are summed as ever.
TEST_F(SalesMapping, AnUnreadableDayIsLeftOutAndTheDaysAroundItStillCount) {
    report(SalesReportKind::sales, "2025-01-01", salesHeader,
           {salesRow("s", "1F", "3", "0", "USD", "US", "100", "0")});
    // Written straight to the day's file, since archive.write() refuses bytes that do not inflate.
    archive.reportFile(account, SalesReportKind::sales, "2025-01-02")
        .write("not gzip");  // kept by an earlier build
    report(SalesReportKind::sales, "2025-01-03", salesHeader,
           {salesRow("s", "1F", "4", "0", "USD", "US", "100", "0")});
    const auto mapped = map({"100"});
    ASSERT_EQ(mapped.count("100"), 1u);
    const auto& days = mapped.at("100");
    EXPECT_EQ(days.size(), 2u);
    EXPECT_EQ(days.count("2025-01-02"), 0u);
    EXPECT_EQ(metric(days.at("2025-01-01"), DailyMetric::firstTimeDownloads), 3);
    EXPECT_EQ(metric(days.at("2025-01-03"), DailyMetric::firstTimeDownloads), 4);
}

// Units and price decide where a download row counts: units above zero are downloads, a price
// makes them sold units and money as well, and units below zero are refunds. Price and proceeds
// are per unit, so they are multiplied by the units before conversion.
TEST_F(SalesMapping, SalesRowsCountDownloadsPurchasesAndRefundsInDollars) {
    report(SalesReportKind::sales, "2025-01-02", salesHeader,
           {
               salesRow("APP1", "1F", "3", "0", "EUR", "DE", "100", "0"),
               salesRow("APP1", "1F", "2", "0.7", "EUR", "FR", "100", "0.99"),
               salesRow("APP1", "1F", "-1", "2", "EUR", "DE", "100", "2.99"),
               salesRow("APP1", "1", "1,200", "0", "USD", " ", "100", "0", "", ""),
               salesRow("APP1", "1F", "1", "1", "XYZ", "US", "100", "1"),  // no rate anywhere
               salesRow("APP1", "1F", "5", "0", "EUR", "US", "300", "0"),  // not a requested app
           });
    const auto mapped = map();  // the days live as long as the map
    const SalesReportDay& day = mapped.at("100").at("2025-01-02");
    // The refund is left out, the row with a blank country still counts, and “1,200” is read with
    // its separator: 1206 in all.
    EXPECT_EQ(metric(day, DailyMetric::firstTimeDownloads), 3 + 2 + 1200 + 1);
    // Rows priced at 0 add nothing here: two sold, one refunded and one without a rate give 2.
    EXPECT_EQ(metric(day, DailyMetric::units), 2 - 1 + 1);
    EXPECT_EQ(metric(day, DailyMetric::refunds), 1);
    // Two at 0.99 EUR make 0.99 dollars and the refund of 2.99 EUR takes off 1.495, so a day's
    // sales can be negative, here -0.505.
    EXPECT_DOUBLE_EQ(metric(day, DailyMetric::sales), 0.99 * 2 / 2 - 1.495);
    EXPECT_DOUBLE_EQ(metric(day, DailyMetric::refundedSales), 1.495);
    EXPECT_DOUBLE_EQ(metric(day, DailyMetric::proceeds), 0.7 * 2 / 2 - 2.0 / 2);

    const auto& territories =
        day.breakdowns.at(DailyMetric::firstTimeDownloads).at(BreakdownDimension::territory);
    EXPECT_EQ(territories, (SalesReportDay::Values{{"DE", 3}, {"FR", 2}, {"US", 1}}))
        << "a blank country adds no entry";
    // 3 + 2 + 1: the 1200 downloads have a blank device, so a breakdown can add up to less than
    // its metric.
    EXPECT_EQ(day.breakdowns.at(DailyMetric::firstTimeDownloads).at(BreakdownDimension::device).at("iPhone"),
              6);
    EXPECT_EQ(day.breakdowns.at(DailyMetric::units).at(BreakdownDimension::territory).at("US"), 1)
        << "units of a row without a rate still count";
    EXPECT_FALSE(day.breakdowns.at(DailyMetric::sales).at(BreakdownDimension::territory).contains("US"));
}

// The parent SKU leads to the app: the first day's download row ties APP1 to app 100, and the next
// day's purchases name APP1 as parent. Their own Apple IDs, 555 to 557, are not requested apps, so
// without that link they would be lost.
TEST_F(SalesMapping, InAppPurchasesFindTheirAppBySKUOnAnyDay) {
    report(SalesReportKind::sales, "2025-01-01", salesHeader,
           {salesRow("APP1", "1F", "1", "0", "USD", "US", "100", "0")});
    report(SalesReportKind::sales, "2025-01-02", salesHeader,
           {
               salesRow("coins", "IAY", "2", "0.7", "USD", "US", "555", "0.99", "APP1"),
               salesRow("gems", "IAY", "4", "0.7", "USD", "US", "556", "0.99", "NOPE"),
               salesRow("free", "IA1", "1", "0", "USD", "US", "557", "0", "APP1"),
           });
    const auto mapped = map();  // the days live as long as the map
    const SalesReportDay& day = mapped.at("100").at("2025-01-02");
    // Two coins and one free item: a purchase counts as a unit even at price 0, unlike a free
    // download. The four gems drop out because no row has the SKU NOPE.
    EXPECT_EQ(metric(day, DailyMetric::units), 2 + 1);
    EXPECT_DOUBLE_EQ(metric(day, DailyMetric::sales), 1.98);
    EXPECT_DOUBLE_EQ(metric(day, DailyMetric::proceeds), 1.4);
    EXPECT_EQ(metric(day, DailyMetric::firstTimeDownloads), 0);
}

TEST_F(SalesMapping, SubscriptionsOnlyForAppsWithSubscriptionRows) {
    report(SalesReportKind::subscription, "2025-01-02", subscriptionHeader,
           {"Orchard\t100\tPro\tiPhone\tUS\t10\t3\t1\t2", "Orchard\t100\tPro\tiPad\tDE\t0\t0\t0\t0"});
    emptyDay(SalesReportKind::subscription, "2025-01-03");
    const auto mapped = map();
    EXPECT_FALSE(mapped.contains("200")) << "no rows of its own: no subscription keys";
    const SalesReportDay& day = mapped.at("100").at("2025-01-02");
    // 10 at standard price and 1 pay-up-front win-back; the trials are 3 + 2, and the active count
    // is the sum of both, 16.
    EXPECT_EQ(metric(day, DailyMetric::paidSubscriptions), 11);
    EXPECT_EQ(metric(day, DailyMetric::freeTrials), 5);
    EXPECT_EQ(metric(day, DailyMetric::activeSubscriptions), 16);
    EXPECT_EQ(day.breakdowns.at(DailyMetric::freeTrials).at(BreakdownDimension::territory).at("DE"), 0)
        << "a zero row still shows where it was reported";
    // The empty day reaches app 100 because it has rows on another day; app 200 gets nothing from
    // it.
    EXPECT_EQ(mapped.at("100").at("2025-01-03").metrics.size(), 3u);
}

TEST_F(SalesMapping, SubscriptionEventsCountMetricsAndAggregateTheDaysList) {
    report(SalesReportKind::subscriptionEvent, "2025-01-02", eventHeader,
           {
               "Renew\t100\tPro\t\t\t\tiPhone\tUS\t2",
               "Renew\t100\tPro\t\t\t\tiPad\tUS\t3",
               "Cancel\t100\tPro\t\t\t\tiPhone\tUS\t1",
               "Cancel\t100\tPro\tFree Trial\t\t\tiPhone\tUS\t4",        // introductory
               "Cancel\t100\tPro\tFree Trial\tPROMO1\t\tiPhone\tUS\t8",  // promotional: nothing counted
               "Renewal from Billing Retry\t100\tPro\tPay As You Go\t\t\tiPhone\tDE\t1",
               "Paid Subscription from Introductory Offer\t100\tPro\tFree Trial\t\t\tiPhone\tUS\t5",
               "Subscribe\t100\tPro\t\t\t\tiPhone\tUS\t1",
               "Renew\t100\tPro\t\t\t\tiPhone\tUS\t0",
               "\t100\tPro\t\t\t\tiPhone\tUS\t1",
           });
    emptyDay(SalesReportKind::subscriptionEvent, "2025-01-03");
    const auto mapped = map();
    const SalesReportDay& day = mapped.at("100").at("2025-01-02");
    // 2 + 3 renewals; the renewals due add the one cancellation without an offer, 5 + 1 = 6.
    EXPECT_EQ(metric(day, DailyMetric::subscriptionRenewals), 5);
    EXPECT_EQ(metric(day, DailyMetric::subscriptionRenewalsDue), 6);
    // 1 recovered from billing retry and 5 paid after the offer; the offers ended add 4
    // introductory cancellations, 10 in all. The 8 promotional ones are in neither.
    EXPECT_EQ(metric(day, DailyMetric::introOfferConversions), 6);
    EXPECT_EQ(metric(day, DailyMetric::introOffersEnded), 10);

    const auto entry = [](const QString& event, std::optional<QString> offer, const QString& territory,
                          double n) {
        return SubscriptionEventCount{event, std::move(offer), "Pro", territory, n};
    };
    // Entries keep the order in which they first appear, and devices are merged. The promotional
    // ID does not separate entries, so the free-trial cancellations become 4 + 8 = 12. “Subscribe”
    // is listed though it feeds none of the metrics above, and the row without an event name is
    // left out.
    EXPECT_EQ(*day.subscriptionEvents,
              (QList<SubscriptionEventCount>{
                  entry("Renew", std::nullopt, "US", 5),
                  entry("Cancel", std::nullopt, "US", 1),
                  entry("Cancel", QString("Free Trial"), "US", 12),
                  entry("Renewal from Billing Retry", QString("Pay As You Go"), "DE", 1),
                  entry("Paid Subscription from Introductory Offer", QString("Free Trial"), "US", 5),
                  entry("Subscribe", std::nullopt, "US", 1),
              }));
    // An empty list, not an unset one: the day was reported and had no events.
    EXPECT_EQ(mapped.at("100").at("2025-01-03").subscriptionEvents, QList<SubscriptionEventCount>());
    EXPECT_FALSE(mapped.contains("200"));
}

TEST(SalesEventMetrics, FollowTheEventAndItsOffer) {
    using M = DailyMetric;
    struct Case {
        const char* event;
        bool intro, offer;
        QList<DailyMetric> expected;
    };
    // Names match exactly, so “renew” counts nothing. An offer that is not introductory silences
    // “Cancel”, while “Billing Retry from Introductory Offer” counts as an ended offer even with
    // intro off. The expected lists are compared in order.
    const Case cases[] = {
        {"Renew", false, false, {M::subscriptionRenewals, M::subscriptionRenewalsDue}},
        {"Cancel", false, false, {M::subscriptionRenewalsDue}},
        {"Cancel", true, true, {M::introOffersEnded}},
        {"Cancel", false, true, {}},
        {"Billing Retry from Paid Subscription", false, false, {M::subscriptionRenewalsDue}},
        {"Renewal from Billing Retry", true, true, {M::introOfferConversions, M::introOffersEnded}},
        {"Renewal from Billing Retry", false, false, {}},
        {"Billing Retry from Introductory Offer", false, true, {M::introOffersEnded}},
        {"renew", false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        EXPECT_EQ(SalesDayMapping::eventMetrics(c.event, c.intro, c.offer), c.expected);
    }
}

}  // namespace
