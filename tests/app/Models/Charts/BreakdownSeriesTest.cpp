// A metric split by a dimension: categories by total, folding beyond eight, buckets and cells.
#include <gtest/gtest.h>

#include "app/Models/Charts/BreakdownSeries.h"

using namespace orv;

namespace {

using Rows = std::map<QString, std::map<QString, double>>;

Rows territories(int count) {
    Rows rows;
    const char* codes[] = {"US", "DE", "FR", "GB", "JP", "IT", "ES", "CA", "AU", "NL", "SE", "CH"};
    for (int i = 0; i < count; ++i) {
        rows["2025-03-03"][codes[i]] = 100 - i;        // Monday
        rows["2025-03-10"][codes[i]] = 2 * (100 - i);  // next Monday
    }
    return rows;
}

}  // namespace

TEST(BreakdownSeries, NoDataStillHasItsBuckets) {
    const auto r = BreakdownSeries::build({{"2025-01-01", {{"US", 5}}}}, BreakdownDimension::territory,
                                          "2025-03-03", "2025-03-16", GraphGranularity::week);
    EXPECT_TRUE(r.categories.isEmpty());
    EXPECT_TRUE(r.cells.isEmpty());
    EXPECT_EQ(r.grandTotal, 0);
    ASSERT_EQ(r.buckets.size(), 2);
    EXPECT_EQ(r.buckets[0].total, 0);
    EXPECT_EQ(r.buckets[1].range, QString::fromUtf8("Mar 10 – 16, 2025"));
}

TEST(BreakdownSeries, TwelveTerritoriesFoldTheFourSmallest) {
    const auto r = BreakdownSeries::build(territories(12), BreakdownDimension::territory, "2025-03-03",
                                          "2025-03-16", GraphGranularity::week);
    ASSERT_EQ(r.categories.size(), 9);
    EXPECT_EQ(r.categories[0].id, "US");
    EXPECT_EQ(r.categories[0].displayName, "United States");
    EXPECT_EQ(r.categories[0].colorIndex, 0);
    const auto& other = r.categories[8];
    EXPECT_EQ(other.id, BreakdownSeries::otherID());
    EXPECT_EQ(other.displayName, "Other");
    EXPECT_EQ(other.colorIndex, 8);
    EXPECT_EQ(other.total, 3 * (92 + 91 + 90 + 89));
    EXPECT_EQ(r.cells.size(), r.buckets.size() * r.categories.size());
    EXPECT_EQ(r.cells[8].id, QString("0|") + BreakdownSeries::otherID());
    EXPECT_EQ(r.cells[8].value, 92 + 91 + 90 + 89);
    EXPECT_EQ(r.cells[17].value, 2 * (92 + 91 + 90 + 89));
    double shares = 0;
    for (const auto& c : r.categories) shares += c.share;
    EXPECT_NEAR(shares, 1.0, 1e-12);
    EXPECT_EQ(r.buckets[1].total, 2 * r.buckets[0].total);
}

TEST(BreakdownSeries, EightTerritoriesOrOtherDimensionsNeverFold) {
    EXPECT_EQ(BreakdownSeries::build(territories(8), BreakdownDimension::territory, "2025-03-03",
                                     "2025-03-16", GraphGranularity::week)
                  .categories.size(),
              8);
    EXPECT_EQ(BreakdownSeries::build(territories(12), BreakdownDimension::source, "2025-03-03", "2025-03-16",
                                     GraphGranularity::week)
                  .categories.size(),
              12);
}

TEST(BreakdownSeries, NamesAndRangeLimits) {
    const Rows rows = {{"2025-03-01", {{"", 5}, {"AA", 4}, {"DE", 1}}}, {"2025-03-09", {{"DE", 100}}}};
    const auto r = BreakdownSeries::build(rows, BreakdownDimension::territory, "2025-03-01", "2025-03-02",
                                          GraphGranularity::day);
    ASSERT_EQ(r.categories.size(), 3);
    EXPECT_EQ(r.categories[0].displayName, "Unknown");
    EXPECT_EQ(r.categories[1].displayName, "AA");
    EXPECT_EQ(r.categories[2].displayName, "Germany");
    EXPECT_EQ(r.categories[2].total, 1);  // the later day lies outside the range
    EXPECT_EQ(r.grandTotal, 10);
}
