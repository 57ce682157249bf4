/*
 * Checks the metric catalogue as a whole and then by sample. The first tests walk all descriptors
 * and hold each row to rules that tie its source kind, date combination and lookup key together;
 * later ones pin chosen rows, the text keys, the headline titles and the JSON forms. DailyMetric
 * and MetricKey are separate key sets with some shared spellings, so several tests use a key of
 * one to show that the other refuses it. The tests only read shared tables and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <algorithm>

#include "Catalog/DailyMetric.h"
#include "Catalog/MetricDescriptor.h"
#include "Catalog/MetricKey.h"
#include "platform/JsonCoding.h"

using namespace orv;

namespace {

// The catalogue is one table (Catalog/MetricCatalogue.h); these tests hold what every row must
// satisfy, so a new row that breaks a rule fails here by name rather than somewhere downstream.

TEST(MetricCatalogue, EveryCaseHasItsOwnDescriptorInCaseOrder) {
    // Held by reference because the address comparison below needs the catalogue's own elements,
    // not copies.
    const auto& all = MetricDescriptor::all();
    // These are ASSERTs because the loop indexes both lists up to count; a shorter list has to
    // stop the test first.
    ASSERT_EQ(all.size(), DailyMetric::count);
    ASSERT_EQ(DailyMetric::allCases().size(), DailyMetric::count);
    for (int i = 0; i < DailyMetric::count; ++i) {
        const DailyMetric metric = DailyMetric::allCases()[i];
        SCOPED_TRACE(metric.rawValue().toStdString());
        // A case's numeric value is its position in the table, so inserting a row in one place
        // means inserting the case at the same place in the enum.
        EXPECT_EQ(int(metric), i);
        EXPECT_EQ(all[i].metric, metric);
        // Compares addresses: descriptor() must hand out the catalogue's element itself, not an
        // equal copy.
        EXPECT_EQ(&metric.descriptor(), &all[i]);
        EXPECT_EQ(MetricDescriptor::byKey().value(metric.rawValue()), all[i]);
    }
    // Two rows with the same key would collapse into one entry, so an equal size shows that the
    // keys are distinct.
    EXPECT_EQ(MetricDescriptor::byKey().size(), DailyMetric::count);
}

TEST(MetricCatalogue, SourcesCarryWhatTheirKindNeeds) {
    // Collects the provider metrics seen so far, so that a second row reading the same one is
    // caught.
    QSet<CanonicalMetric> canonical;
    for (const MetricDescriptor& d : MetricDescriptor::all()) {
        SCOPED_TRACE(d.metric.rawValue().toStdString());
        // Comparing two booleans with EXPECT_EQ checks both directions: the kind has the property,
        // and no other kind does. The plain if blocks below check one direction only.
        const auto kind = d.source.kind();
        // Exactly the report-sourced metrics name their report.
        EXPECT_EQ(d.sourceReport.has_value(), kind == MetricSource::Kind::ascReport);
        EXPECT_EQ(d.sourceReportName().has_value(), kind == MetricSource::Kind::ascReport);
        // Only an analytics report's metric can be stood in for by the sales reports.
        if (d.salesCoverable) {
            EXPECT_EQ(kind, MetricSource::Kind::ascReport);
        }
        // Providers are chosen between, never added; everything else has one source.
        EXPECT_EQ(d.sources == SourceCombination::chooseOne, kind == MetricSource::Kind::integration);
        EXPECT_EQ(d.source.canonicalMetric().has_value(), kind == MetricSource::Kind::integration);
        if (const auto metric = d.source.canonicalMetric()) {
            // contains must run before insert, or each metric would find itself.
            EXPECT_FALSE(canonical.contains(*metric)) << "two columns read one provider metric";
            canonical.insert(*metric);
        }
        // A rolling count is a provider's own figure; no report gives one.
        if (d.dates.kind() == DateCombination::Kind::rollingUniqueCount) {
            EXPECT_EQ(kind, MetricSource::Kind::integration);
        }
    }
}

TEST(MetricCatalogue, SpotChecksOfRows) {
    using M = DailyMetric;
    // Wrapping the enumerator in M turns the plain enum value into a DailyMetric, which has
    // descriptor().
    const MetricDescriptor& ratings = M(M::ratingCount).descriptor();
    EXPECT_EQ(ratings.source, MetricSource::ratingsSweep());
    EXPECT_EQ(ratings.dates, DateCombination::snapshot());
    // Paying users are averaged over days and not compared across categories, since the same
    // person can appear on several days or in several categories.
    EXPECT_EQ(M(M::payingUsers).descriptor().dates, DateCombination::dailyAverage());
    EXPECT_EQ(M(M::payingUsers).descriptor().categories, CategoryCombination::notComparable);
    EXPECT_EQ(M(M::optInDownloadingUsers).descriptor().categories, CategoryCombination::unavailable);
    EXPECT_EQ(M(M::introOffersEnded).descriptor().source, MetricSource::salesReport());
    EXPECT_EQ(M(M::activeSubscriptions).descriptor().availability, MetricAvailability::optionalReading);
    EXPECT_EQ(M(M::refundedSales).descriptor().availability, MetricAvailability::reportedDays);
    // These two download metrics differ in sales coverage, so the flag is set per row and does not
    // follow from being a download count.
    EXPECT_TRUE(M(M::firstTimeDownloads).descriptor().salesCoverable);
    EXPECT_FALSE(M(M::redownloads).descriptor().salesCoverable);
}

TEST(MetricCatalogue, KeysReadBackExactlyAndNothingElse) {
    for (DailyMetric metric : DailyMetric::allCases())
        EXPECT_EQ(DailyMetric::fromRawValue(metric.rawValue()), metric);
    EXPECT_EQ(DailyMetric::fromRawValue(QStringLiteral("impressions")),
              DailyMetric(DailyMetric::impressions));
    // Matching is exact: a capital, an empty text and a trailing space all fail. "totalDownloads"
    // is a MetricKey, not a daily metric, so it fails here too.
    for (const char* text : {"Impressions", "", "totalDownloads", "impressions "})
        EXPECT_FALSE(DailyMetric::fromRawValue(QString::fromLatin1(text))) << text;
    EXPECT_FALSE(MetricDescriptor::byKey().contains(QStringLiteral("totalDownloads")));
}

TEST(MetricCatalogue, SummedReportMetricsArePlainReportSumsInCatalogueOrder) {
    const auto& summed = DailyMetric::summedReportMetrics();
    // Case values follow catalogue order, so sorted cases mean catalogue order.
    EXPECT_TRUE(std::is_sorted(summed.begin(), summed.end()));
    for (const MetricDescriptor& d : MetricDescriptor::all()) {
        // All three conditions are needed: a report source, adding over days, and readings on
        // reported days. Failing one keeps a metric out of the list, as payingUsers shows below.
        const bool plainSum = d.sourceReport && d.dates == DateCombination::sum() &&
                              d.availability == MetricAvailability::reportedDays;
        EXPECT_EQ(summed.contains(d.metric), plainSum) << d.metric.rawValue().toStdString();
    }
    // Pins the end of the list, so a new summed report metric placed after this one needs this
    // line changed.
    EXPECT_EQ(summed.last(), DailyMetric(DailyMetric::refundedSales));
    EXPECT_FALSE(summed.contains(DailyMetric::payingUsers));  // a daily average
}

TEST(MetricCatalogue, SourceEqualityComparesTheCanonicalMetric) {
    EXPECT_EQ(MetricSource::integration(CanonicalMetric::sessions),
              MetricSource::integration(CanonicalMetric::sessions));
    // Same kind, different provider metric: equality that looked at the kind alone would wrongly
    // pass these as equal.
    EXPECT_NE(MetricSource::integration(CanonicalMetric::sessions),
              MetricSource::integration(CanonicalMetric::newUsers));
    EXPECT_NE(MetricSource::ascReport(), MetricSource::salesReport());
    EXPECT_EQ(DateCombination::rollingUniqueCount(7), DateCombination::rollingUniqueCount(7));
    // The window length is part of equality, so 7-day and 28-day counts stay distinct.
    EXPECT_NE(DateCombination::rollingUniqueCount(7), DateCombination::rollingUniqueCount(28));
    // A sum has no window, so its day count is empty.
    EXPECT_FALSE(DateCombination::sum().days());

    const MetricDescriptor weekly = MetricDescriptor::byKey().value(QStringLiteral("activeUsers7Day"));
    EXPECT_EQ(weekly.dates, DateCombination::rollingUniqueCount(7));
    EXPECT_EQ(weekly.source, MetricSource::integration(CanonicalMetric::weeklyActiveUsers));
    EXPECT_EQ(weekly.sources, SourceCombination::chooseOne);
}

TEST(MetricCatalogue, CanonicalMetricsReadByExactName) {
    QStringList names;
    for (CanonicalMetric m : CanonicalMetric::allCases()) names << m.rawValue();
    // A list comparison, so it pins the order as well as the spelling of the provider metrics.
    EXPECT_EQ(names, QStringList({"dailyActiveUsers", "weeklyActiveUsers", "monthlyActiveUsers", "newUsers",
                                  "sessions", "engagementDuration"}));
    EXPECT_EQ(CanonicalMetric::fromRawValue(QStringLiteral("sessions")),
              CanonicalMetric(CanonicalMetric::sessions));
    EXPECT_FALSE(CanonicalMetric::fromRawValue(QStringLiteral("Sessions")));
}

TEST(MetricCatalogue, HeadlineKeysHaveTheirTitlesInOrder) {
    // Titles cannot be derived from keys: "pageViews" is shown as "Unique page views" and
    // "revenue" as "Sales".
    const std::pair<const char*, const char*> expected[] = {
        {"impressions", "Impressions"},
        {"uniqueImpressions", "Unique impressions"},
        {"pageViews", "Unique page views"},
        {"imprToPageView", "Tap-Through Rate"},
        {"totalDownloads", "Total downloads"},
        {"firstTimeDownloads", "First-time downloads"},
        {"redownloads", "Redownloads"},
        {"pageViewToDownload", "Page conversion rate"},
        {"conversionRate", "Conversion rate"},
        {"revenue", "Sales"},
        {"proceeds", "Proceeds"},
        {"refunds", "Refunds"},
        {"refundedSales", "Refunded sales"},
    };
    const auto& keys = MetricKey::allCases();
    // Stops before the loop reads past the end of either list; a new key needs a row above and
    // both 13s raised.
    ASSERT_EQ(keys.size(), 13);
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(keys[i].rawValue(), QString::fromLatin1(expected[i].first));
        EXPECT_EQ(keys[i].title(), QString::fromLatin1(expected[i].second));
        EXPECT_EQ(MetricKey::fromRawValue(keys[i].rawValue()), keys[i]);
    }
    EXPECT_EQ(MetricKey::fromRawValue(QStringLiteral("totalDownloads")), keys[4]);
    // "Sales" is only the title of revenue; titles are not accepted as keys.
    EXPECT_FALSE(MetricKey::fromRawValue(QStringLiteral("sales")));
}

TEST(MetricCatalogue, TextFormsRoundTripThroughJsonAndRefuseUnknownKeys) {
    const QJsonValue encoded = json::Coder<MetricKey>::encode(MetricKey::revenue);
    EXPECT_EQ(encoded.toString(), QStringLiteral("revenue"));
    EXPECT_EQ(json::Coder<MetricKey>::decode(encoded, QString()), MetricKey(MetricKey::revenue));
    EXPECT_EQ(json::Coder<DailyMetric>::decode(QJsonValue(QStringLiteral("ratingCount")), QString()),
              DailyMetric(DailyMetric::ratingCount));
    // "revenue" has just decoded as a MetricKey, but DailyMetric has no such case, so decoding
    // throws instead of giving a default.
    EXPECT_THROW(json::Coder<DailyMetric>::decode(QJsonValue(QStringLiteral("revenue")), QString()),
                 json::DecodingError);
    // A JSON number is refused too, even though the keys have numeric case values.
    EXPECT_THROW(json::Coder<MetricKey>::decode(QJsonValue(3), QString()), json::DecodingError);
}

}  // namespace
