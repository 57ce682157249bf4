/*
 * Feeds small hand-written report tables to the metric rules and compares the sums they give for a
 * day. scan() parses the lines into a table, binds the rules of the named report to that table's
 * columns and adds up what they return row by row, while totals() builds the expected map. The
 * maps are compared whole, so an extra metric fails a test just as a missing one does, and a
 * metric that is absent differs from one that is present with 0. The tests share only the report
 * names and these two helpers, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <QMap>
#include <string_view>
#include <vector>

#include "Catalog/ReportSpec.h"
#include "Services/Analytics/ReportMetricExtractors.h"
#include "Services/Formats/TSVTable.h"

using namespace orv;

namespace {

// What the report scanner makes of one day's rows: per metric, the sum of every number the rows
// gave; a metric that no row gave a number for is missing.
QMap<QString, double> scan(const char* reportName, const QStringList& lines) {
    // value() gives a null pointer for a name the catalogue does not have. EXPECT_NE only records
    // the failure and carries on, so the early return below is what keeps the null from being
    // dereferenced.
    const ReportSpec* spec = ReportSpec::byName().value(QString::fromLatin1(reportName));
    EXPECT_NE(spec, nullptr) << reportName;
    if (!spec) return {};
    const TSVTable table(lines.join(u'\n'));
    const auto rules = ReportMetricExtractors::forReport(spec->name);
    QMap<QString, double> totals;
    for (const QStringList& cells : table.rows) {
        // The string views do not own their text: they point into these byte arrays, which must
        // therefore live until the row has been read. Both vectors are built anew for each row.
        std::vector<QByteArray> bytes;
        for (const QString& cell : cells) bytes.push_back(cell.toUtf8());
        std::vector<std::string_view> views;
        for (const QByteArray& cell : bytes) views.emplace_back(cell.constData(), size_t(cell.size()));
        const ReportRow row(views.data(), qsizetype(views.size()));
        // A rule is first given the column index, which yields a reader for this header, and then
        // the row. An empty result leaves the key out of the totals, while a result of 0 creates
        // it through operator[]. Many expectations below rest on that difference.
        for (auto it = rules.begin(); it != rules.end(); ++it)
            if (const auto number = it.value()(table.columnIndex)(row)) totals[it.key()] += *number;
    }
    return totals;
}

// Keys are plain Latin-1 names. A key listed twice would keep its last value, not the sum, because
// insert() replaces.
QMap<QString, double> totals(std::initializer_list<std::pair<const char*, double>> entries) {
    QMap<QString, double> out;
    for (const auto& [key, value] : entries) out.insert(QString::fromLatin1(key), value);
    return out;
}

// These names are looked up in the catalogue by scan(), so they must match its spelling exactly.
const char* kDiscovery = "App Store Discovery and Engagement Standard";
const char* kDownloads = "App Downloads Standard";
const char* kInstalls = "App Store Installation and Deletion Standard";
const char* kPurchases = "App Store Purchases Standard";
const char* kSubscriptions = "App Store Subscription State Report Standard";

TEST(ReportMetricExtractors, CoverExactlyTheCatalogueMetricsOfEveryReport) {
    // Compared as sets, since the order of keys in the rules and in the catalogue does not matter.
    // A metric added on one side only fails here, with the report's name.
    for (const ReportSpec& spec : ReportSpec::all()) {
        const QStringList keys = ReportMetricExtractors::forReport(spec.name).keys();
        EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()),
                  QSet<QString>(spec.metricKeys.begin(), spec.metricKeys.end()))
            << spec.name.toStdString();
    }
    // An unknown report gets an empty set of rules, not an error.
    EXPECT_TRUE(ReportMetricExtractors::forReport(QStringLiteral("No Such Report")).isEmpty());
}

TEST(ReportMetricExtractors, DiscoveryCountsImpressionsAndProductPageViews) {
    // The counts in these rows differ from the unique counts so that a mix-up of the two columns
    // shows.
    const QString header = QStringLiteral("Date\tEvent\tPage Type\tCounts\tUnique Counts");
    EXPECT_EQ(scan(kDiscovery, {header, "2024-03-05\tImpression\tSearch\t1,234\t1,000"}),
              totals({{"impressions", 1234}, {"uniqueImpressions", 1000}}));
    // A product page view also counts as an impression. Its pageViews come from Unique Counts
    // (40), not from Counts (50).
    EXPECT_EQ(scan(kDiscovery, {header, "2024-03-05\tPage view\tProduct page\t50\t40"}),
              totals({{"impressions", 50}, {"uniqueImpressions", 40}, {"pageViews", 40}}));
    // The event matches whatever its case, and the in-app store sheet counts as a product page.
    EXPECT_EQ(scan(kDiscovery, {header, "2024-03-05\tPAGE VIEW\tIn-App Store Sheet\t5\t4"}),
              totals({{"impressions", 5}, {"uniqueImpressions", 4}, {"pageViews", 4}}));
    // A view of another kind of page adds nothing at all, not even an impression.
    EXPECT_EQ(scan(kDiscovery, {header, "2024-03-05\tPage view\tEvent page\t50\t40"}), totals({}));
    // A short row without its Page Type cell is no page view.
    EXPECT_EQ(scan(kDiscovery, {header, "2024-03-05\tPage view"}), totals({}));
}

TEST(ReportMetricExtractors, UnreadableCountsMakeTheMetricPresentWithZero) {
    // There is no Page Type column here: impressions do not need one.
    const QString header = QStringLiteral("Date\tEvent\tCounts\tUnique Counts");
    // Not finite: a sum that took one in could never be stored.
    for (const char* counts : {"", "n/a", " 12", "12 ", "1.2.3", "+-3", "nan", "inf", "-infinity", "1e999"})
        EXPECT_EQ(scan(kDiscovery,
                       {header, QStringLiteral("2024-03-05\tImpression\t%1\t").arg(QLatin1String(counts))}),
                  totals({{"impressions", 0}, {"uniqueImpressions", 0}}))
            << '"' << counts << '"';
    // A leading plus and an exponent are both readable, so 1e2 gives 100, whereas the doubled sign
    // and the surrounding spaces above are not.
    EXPECT_EQ(scan(kDiscovery, {header, "2024-03-05\tImpression\t+7\t1e2"}),
              totals({{"impressions", 7}, {"uniqueImpressions", 100}}));
    // Separators are dropped however long the number is.
    const QString big = QStringLiteral("1") + QStringLiteral(",000").repeated(30);
    // A 1 followed by thirty groups of three zeros is 1e90, far more digits than an integer type
    // could hold. The blank unique count still gives 0.
    EXPECT_EQ(scan(kDiscovery, {header, QStringLiteral("2024-03-05\tImpression\t%1\t").arg(big)}),
              totals({{"impressions", 1e90}, {"uniqueImpressions", 0}}));
}

TEST(ReportMetricExtractors, CellsOutsideASCIIFollowUnicodeCaseRules) {
    // Byte-wise matching would miss the long s, which folds to "s".
    const QString header = QStringLiteral("Date\tEvent\tPage Type\tDownload Type\tPre-Order\tCounts");
    // The first entry counts although more text follows the word, so the cell need not equal
    // "Impression". The last one does not count, because case folding leaves the accent on the
    // letter.
    const std::pair<const char*, bool> events[] = {{"Impression \u2013 web", true},
                                                   {"IMPRESSION", true},
                                                   {"Impre\u017F\u017Fion", true},
                                                   {"Impr\u00E9ssion", false}};
    for (const auto& [event, counted] : events)
        EXPECT_EQ(
            scan(kDiscovery, {header, QStringLiteral("d\t%1\tSearch\t\t\t5").arg(QString::fromUtf8(event))}),
            counted ? totals({{"impressions", 5}, {"uniqueImpressions", 0}}) : totals({}))
            << event;
    // A no-break space is white space around a pre-order flag.
    EXPECT_EQ(scan(kDownloads, {header, QString::fromUtf8("d\t\t\tRedownload\t\u00A0no\u00A0\t2")}),
              totals({{"redownloads", 2}}));
    // The middle dot between "First" and "time" is accepted in place of the hyphen, and the row
    // feeds two metrics at once.
    EXPECT_EQ(scan(kDownloads, {header, QString::fromUtf8("d\t\t\tFirst\u00B7time\tyes\t4")}),
              totals({{"firstTimeDownloads", 4}, {"preOrderDownloads", 4}}));
}

TEST(ReportMetricExtractors, DownloadTypesAndPreOrders) {
    const QString header = QStringLiteral("Date\tDownload Type\tPre-Order\tCounts");
    // The pre-order flag adds to a second metric and does not take the row away from its download
    // type, so the 3 appears twice.
    EXPECT_EQ(scan(kDownloads, {header, "d\tFirst-time download\tYes\t3"}),
              totals({{"firstTimeDownloads", 3}, {"preOrderDownloads", 3}}));
    // The flag is read without its surrounding spaces, so this is a plain "no".
    EXPECT_EQ(scan(kDownloads, {header, "d\tFirst-time download\t  No \t3"}),
              totals({{"firstTimeDownloads", 3}}));
    // A 0 also means no pre-order, and the download type matches with spaces and without the
    // hyphen.
    EXPECT_EQ(scan(kDownloads, {header, "d\tFirst Time Download\t0\t3"}),
              totals({{"firstTimeDownloads", 3}}));
    // Only the redownload reaches preOrderDownloads, which stays at 2: the restore and the update
    // are flagged "Yes" too, but are not counted as pre-orders. The update's 9 belongs to no
    // metric here.
    EXPECT_EQ(scan(kDownloads, {header, "d\tRedownload\ttrue\t2", "d\tRestore\tYes\t1", "d\tUpdate\tYes\t9"}),
              totals({{"redownloads", 2}, {"preOrderDownloads", 2}, {"restores", 1}}));
    // Without a Download Type column nothing belongs to any download metric.
    EXPECT_EQ(scan(kDownloads, {"Date\tCounts", "d\t5"}), totals({}));
}

TEST(ReportMetricExtractors, InstallsAndDeletionsShareOneFamily) {
    const QString header = QStringLiteral("Date\tEvent\tDownload Type\tCounts");
    // One row of either event makes all three metrics present, so a day with deletions only
    // reports 0 installations instead of leaving them out.
    EXPECT_EQ(scan(kInstalls, {header, "d\tDelete\t\t4"}),
              totals({{"installations", 0}, {"installationsExcludingUpdates", 0}, {"deletions", 4}}));
    // An Update event is neither an install nor a deletion and leaves all three metrics missing.
    EXPECT_EQ(scan(kInstalls, {header, "d\tUpdate\tApp update\t4"}), totals({}));
    // Both rows are installs, 6 + 2 = 8, but the app update is left out of the second metric,
    // which keeps the 2.
    EXPECT_EQ(scan(kInstalls, {header, "d\tinstall\tApp update\t6", "d\tInstall\t Auto-download \t2"}),
              totals({{"installations", 8}, {"installationsExcludingUpdates", 2}, {"deletions", 0}}));
    // A row too short to have a Download Type still counts as an install, not as one excluding updates.
    EXPECT_EQ(scan(kInstalls, {header, "d\tInstall"}),
              totals({{"installations", 0}, {"installationsExcludingUpdates", 0}, {"deletions", 0}}));
}

TEST(ReportMetricExtractors, PurchasesAreNetOfRefunds) {
    const QString header = QStringLiteral("Date\tPurchases\tSales in USD\tProceeds in USD\tPaying Users");
    // A negative purchase count marks a refund. The row lowers units, sales and proceeds with its
    // sign, and is repeated without the sign in refunds and refundedSales.
    EXPECT_EQ(scan(kPurchases, {header, "d\t-2\t-3.98\t-2.78\t1"}), totals({{"refunds", 2},
                                                                            {"refundedSales", 3.98},
                                                                            {"units", -2},
                                                                            {"sales", -3.98},
                                                                            {"proceeds", -2.78},
                                                                            {"payingUsers", 1}}));
    // Refunds are told row by row, before summing: the day's net of 5 - 1 = 4 is positive, yet the
    // refund of 1 is still reported. Sales are 9.5 - 1.25 = 8.25. The amounts are multiples of a
    // quarter, which doubles hold exactly, so comparing with == works.
    EXPECT_EQ(scan(kPurchases, {header, "d\t5\t9.5\t6.5\t3", "d\t-1\t-1.25\t-0.75\t0"}),
              totals({{"refunds", 1},
                      {"refundedSales", 1.25},
                      {"units", 4},
                      {"sales", 8.25},
                      {"proceeds", 5.75},
                      {"payingUsers", 3}}));
    // The older headers without "in USD", and tables with neither spelling.
    EXPECT_EQ(scan(kPurchases, {"Date\tPurchases\tSales\tProceeds", "d\t1\t2.5\t1.75"}),
              totals({{"units", 1}, {"sales", 2.5}, {"proceeds", 1.75}, {"payingUsers", 0}}));
    // The Purchases column alone decides that a row is a refund. Amounts whose columns are absent
    // are present with 0.
    EXPECT_EQ(scan(kPurchases, {"Date\tPurchases", "d\t-1"}), totals({{"units", -1},
                                                                      {"sales", 0},
                                                                      {"proceeds", 0},
                                                                      {"payingUsers", 0},
                                                                      {"refunds", 1},
                                                                      {"refundedSales", 0}}));
}

TEST(ReportMetricExtractors, SubscriptionStatesSplitIntoPaidTrialAndInactive) {
    const QString header = QStringLiteral("Date\tState Metric\tCounts");
    // An inactive state adds 0 to all three metrics, so they are present although nobody is
    // subscribed.
    EXPECT_EQ(scan(kSubscriptions, {header, "d\tBilling Retry\t7"}),
              totals({{"activeSubscriptions", 0}, {"paidSubscriptions", 0}, {"freeTrials", 0}}));
    // Trials and paid states both count as active, so activeSubscriptions is the sum of the other
    // two.
    EXPECT_EQ(scan(kSubscriptions, {header, "d\tFree Trial\t3"}),
              totals({{"activeSubscriptions", 3}, {"paidSubscriptions", 0}, {"freeTrials", 3}}));
    EXPECT_EQ(scan(kSubscriptions, {header, "d\tActive\t5"}),
              totals({{"activeSubscriptions", 5}, {"paidSubscriptions", 5}, {"freeTrials", 0}}));
    // Without the state column a row cannot be classed, and the metrics stay missing instead of
    // becoming 0.
    EXPECT_EQ(scan(kSubscriptions, {"Date\tCounts", "d\t5"}), totals({}));

    using C = ReportMetricExtractors::SubscriptionStateClass;
    // Inactive wording wins over trial wording, as "Free Trial Churn" shows. "Suspended" is
    // inactive as the whole cell but not as the start of a longer one, and the word "trial" alone
    // does not make a trial: what matches neither group is paid.
    const std::pair<const char*, C> classes[] = {
        {"Voluntary Churn", C::inactive},
        {"SUSPENDED", C::inactive},
        {"Suspended trial", C::paid},
        {"In Billing Retry", C::inactive},
        {"Free Trial Churn", C::inactive},
        {"Free trial", C::trial},
        {"Paid", C::paid},
    };
    for (const auto& [state, expected] : classes)
        EXPECT_EQ(ReportMetricExtractors::subscriptionStateClass(QString::fromLatin1(state)), expected)
            << state;
}

TEST(ReportMetricExtractors, PlainColumnReportsReadEveryRow) {
    // The iPad row has a blank crash count, which adds 0, while its device still counts: 3 + 0
    // crashes and 2 + 1 devices.
    EXPECT_EQ(
        scan("App Crashes", {"Date\tDevice\tCrashes\tUnique Devices", "d\tiPhone\t3\t2", "d\tiPad\t\t1"}),
        totals({{"crashes", 3}, {"crashingDevices", 3}}));
    EXPECT_EQ(scan("App Sessions Standard",
                   {"Date\tSessions\tTotal Session Duration\tUnique Devices", "d\t4\t120\t3"}),
              totals({{"appStoreSessions", 4}, {"totalSessionDuration", 120}, {"uniqueDevices", 3}}));
    EXPECT_EQ(scan("App Opt In", {"Date\tDownloading Users\tUsers Opting-In", "d\t10\t4"}),
              totals({{"optInDownloadingUsers", 10}, {"usersOptingIn", 4}}));
    // The two tables here spell the cancellation column differently, and both must reach
    // preOrdersCanceled.
    EXPECT_EQ(
        scan("App Store Pre-Orders Standard", {"Date\tPre-Orders Placed\tPre-Orders Cancelled", "d\t6\t2"}),
        totals({{"preOrdersPlaced", 6}, {"preOrdersCanceled", 2}}));
    EXPECT_EQ(
        scan("App Store Pre-Orders Standard", {"Date\tPre-Orders Placed\tPre-Order Canceled", "d\t6\t3"}),
        totals({{"preOrdersPlaced", 6}, {"preOrdersCanceled", 3}}));
    // Only the referrer row counts, matched in lower case. The Search row gives no number, so its
    // 5 is not in the sum.
    EXPECT_EQ(scan("App Store Discovery and Engagement Detailed",
                   {"Date\tEvent\tSource Type\tCounts", "d\tImpression\tapp referrer\t8",
                    "d\tImpression\tSearch\t5"}),
              totals({{"appReferrerImpressions", 8}}));
}

}  // namespace
