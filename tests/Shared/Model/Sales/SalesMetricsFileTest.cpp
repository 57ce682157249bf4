// The sales metrics file's text as its writer makes it: a day at a time, and still the whole tree's
// text byte for byte.
#include <gtest/gtest.h>

#include <cmath>

#include "Model/Sales/SalesMetricsFile.h"
#include "platform/JsonCoding.h"

using namespace orv;

namespace {

// Gathers values that are easy to write differently: numbers of extreme size, names that need
// escapes, and days with events, with an empty event list and with nothing at all.
SalesMetricsFile sampleFile() {
    SalesMetricsFile file;
    file.generatedAt = QDateTime(QDate(2026, 1, 31), QTime(8, 0, 5), Qt::UTC);
    SalesReportDay day;
    day.metrics[DailyMetric::units] = 3;
    // The sum is not 0.3 but 0.30000000000000004, so a writer that shortens numbers to fewer
    // digits is caught.
    day.metrics[DailyMetric::sales] = 0.1 + 0.2;
    day.metrics[DailyMetric::proceeds] = -1234567.125;
    day.metrics[DailyMetric::refunds] = 1e21;
    day.metrics[DailyMetric::firstTimeDownloads] = 1e-7;
    auto& split = day.breakdowns[DailyMetric::sales];
    // An empty name, accents, a quote with a backslash and a slash, control characters, and a
    // character outside the basic plane, which UTF-16 holds as two units.
    split[BreakdownDimension::territory] = {{"", 1},
                                            {"C\u00f4te d\u2019Ivoire", 2.5},
                                            {"A\"B\\C/D", 3},
                                            {"line\nbreak\t\x01", 4},
                                            {"\U0001F600", 5}};
    split[BreakdownDimension::device] = {{"iPhone", 0.30000000000000004}};
    day.subscriptionEvents = QList<SubscriptionEventCount>{
        {"Renew", std::nullopt, "Pro", "US", 2}, {"Start", QString("Free Trial"), "Pro \u00e9", "DE", 1}};
    file.days["2024-05-04"] = day;
    file.days["2024-05-05"] = SalesReportDay();
    SalesReportDay quiet;
    quiet.metrics[DailyMetric::units] = 0;
    quiet.subscriptionEvents = QList<SubscriptionEventCount>{};
    file.days["2024-05-06"] = quiet;
    return file;
}

// The text made from the complete JSON tree is the measure. Reading it back as well shows that the
// sample loses nothing on the way, so equal texts stand for equal records.
TEST(SalesMetricsFile, WrittenTextIsTheWholeTreesText) {
    struct Case {
        const char* name;
        SalesMetricsFile file;
    };
    std::vector<Case> cases;
    cases.push_back({"days of every kind", sampleFile()});
    SalesMetricsFile none = sampleFile();
    none.days.clear();
    cases.push_back({"no days", none});
    SalesMetricsFile one = sampleFile();
    // Leaves May 6 alone, so no separator may appear before or after the single day.
    one.days.erase("2024-05-04");
    one.days.erase("2024-05-05");
    cases.push_back({"one day", one});
    // Keys no projection makes, which the tree still writes: escaped, and beyond ASCII.
    SalesMetricsFile odd = sampleFile();
    odd.days["a\"b\\c"] = SalesReportDay();
    odd.days["\u00e9t\u00e9"] = odd.days["2024-05-04"];
    odd.days["\U0001F600"] = SalesReportDay();
    cases.push_back({"odd day keys", odd});
    for (const Case& c : cases) {
        const QByteArray expected = json::writeDocument(c.file.toJson(), false);
        EXPECT_EQ(SalesMetricsFile::writtenText(c.file), expected) << c.name;
        EXPECT_EQ(json::decodeDocument<SalesMetricsFile>(expected), c.file) << c.name;
    }
}

TEST(SalesMetricsFile, WrittenTextFailsAsTheTreeDoes) {
    SalesMetricsFile badNumber = sampleFile();
    // JSON has no form for NaN, so both writers have to refuse it.
    badNumber.days["2024-05-06"].metrics[DailyMetric::units] = std::nan("");
    // Carries two faults, the NaN and an invalid time. Both writers have to report the same one,
    // which ties down the order in which they come upon them.
    SalesMetricsFile badDate = badNumber;
    badDate.generatedAt = QDateTime();
    for (const SalesMetricsFile& file : {badNumber, badDate}) {
        QString expected;
        try {
            json::writeDocument(file.toJson(), false);
            ADD_FAILURE() << "the tree wrote it";
        } catch (const json::EncodingError& e) {
            // Path and description are joined, so an equal message at another place in the file
            // still counts as a difference.
            expected = e.codingPath() + " " + e.description();
        }
        try {
            SalesMetricsFile::writtenText(file);
            ADD_FAILURE() << "written";
        } catch (const json::EncodingError& e) {
            EXPECT_EQ(e.codingPath() + " " + e.description(), expected);
        }
    }
}

}  // namespace
