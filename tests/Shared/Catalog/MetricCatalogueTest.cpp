#include <gtest/gtest.h>

#include <QSet>

#include "Catalog/MetricDescriptor.h"
#include "Catalog/MetricKey.h"
#include "Model/Metrics/DailyMetric.h"
#include "platform/JsonCoding.h"

using namespace orv;

namespace {

// One catalogue row in short form. source: "report", "ratings", "sales" or "provider:<canonical>";
// dates: "sum", "snapshot", "average" or "rolling<n>"; categories: "sum", "notComparable", "none";
// sources: "single", "chooseOne"; availability: "days" (reportedDays) or "optional".
struct Row {
    const char* key;
    const char* source;
    const char* dates;
    const char* categories;
    const char* sources;
    const char* availability;
};

const Row kCatalogue[] = {
    {"impressions", "report", "sum", "sum", "single", "days"},
    {"uniqueImpressions", "report", "sum", "sum", "single", "days"},
    {"pageViews", "report", "sum", "sum", "single", "days"},
    {"firstTimeDownloads", "report", "sum", "sum", "single", "days"},
    {"redownloads", "report", "sum", "sum", "single", "days"},
    {"restores", "report", "sum", "sum", "single", "days"},
    {"preOrderDownloads", "report", "sum", "sum", "single", "days"},
    {"preOrdersPlaced", "report", "sum", "sum", "single", "days"},
    {"preOrdersCanceled", "report", "sum", "sum", "single", "days"},
    {"units", "report", "sum", "sum", "single", "days"},
    {"proceeds", "report", "sum", "sum", "single", "days"},
    {"sales", "report", "sum", "sum", "single", "days"},
    {"refunds", "report", "sum", "sum", "single", "days"},
    {"refundedSales", "report", "sum", "sum", "single", "days"},
    {"payingUsers", "report", "average", "notComparable", "single", "days"},
    {"activeSubscriptions", "report", "snapshot", "sum", "single", "optional"},
    {"paidSubscriptions", "report", "snapshot", "sum", "single", "optional"},
    {"freeTrials", "report", "snapshot", "sum", "single", "optional"},
    {"installations", "report", "sum", "sum", "single", "optional"},
    {"installationsExcludingUpdates", "report", "sum", "sum", "single", "optional"},
    {"deletions", "report", "sum", "sum", "single", "optional"},
    {"crashes", "report", "sum", "sum", "single", "optional"},
    {"crashingDevices", "report", "average", "notComparable", "single", "optional"},
    {"appStoreSessions", "report", "sum", "sum", "single", "optional"},
    {"totalSessionDuration", "report", "sum", "sum", "single", "optional"},
    {"uniqueDevices", "report", "average", "notComparable", "single", "optional"},
    {"optInDownloadingUsers", "report", "sum", "none", "single", "optional"},
    {"usersOptingIn", "report", "sum", "none", "single", "optional"},
    {"ratingCount", "ratings", "snapshot", "none", "single", "optional"},
    {"activeUsers", "provider:dailyActiveUsers", "rolling1", "none", "chooseOne", "optional"},
    {"activeUsers7Day", "provider:weeklyActiveUsers", "rolling7", "none", "chooseOne", "optional"},
    {"activeUsers28Day", "provider:monthlyActiveUsers", "rolling28", "none", "chooseOne", "optional"},
    {"newUsers", "provider:newUsers", "sum", "none", "chooseOne", "optional"},
    {"sessions", "provider:sessions", "sum", "none", "chooseOne", "optional"},
    {"engagementDuration", "provider:engagementDuration", "sum", "none", "chooseOne", "optional"},
    {"subscriptionRenewals", "sales", "sum", "none", "single", "optional"},
    {"subscriptionRenewalsDue", "sales", "sum", "none", "single", "optional"},
    {"introOfferConversions", "sales", "sum", "none", "single", "optional"},
    {"introOffersEnded", "sales", "sum", "none", "single", "optional"},
};

QString shortSource(const MetricSource& s) {
    switch (s.kind()) {
        case MetricSource::Kind::ascReport:
            return QStringLiteral("report");
        case MetricSource::Kind::ratingsSweep:
            return QStringLiteral("ratings");
        case MetricSource::Kind::salesReport:
            return QStringLiteral("sales");
        case MetricSource::Kind::integration:
            return QStringLiteral("provider:") + s.canonicalMetric()->rawValue();
    }
    return {};
}

QString shortDates(const DateCombination& d) {
    switch (d.kind()) {
        case DateCombination::Kind::sum:
            return QStringLiteral("sum");
        case DateCombination::Kind::snapshot:
            return QStringLiteral("snapshot");
        case DateCombination::Kind::dailyAverage:
            return QStringLiteral("average");
        case DateCombination::Kind::rollingUniqueCount:
            return QStringLiteral("rolling%1").arg(*d.days());
    }
    return {};
}

QString shortCategories(CategoryCombination c) {
    switch (c) {
        case CategoryCombination::sum:
            return QStringLiteral("sum");
        case CategoryCombination::notComparable:
            return QStringLiteral("notComparable");
        case CategoryCombination::unavailable:
            return QStringLiteral("none");
    }
    return {};
}

TEST(MetricCatalogue, DescriptorsMatchTheCatalogueRowByRow) {
    ASSERT_EQ(std::size(kCatalogue), size_t(39));
    const auto& all = MetricDescriptor::all();
    ASSERT_EQ(all.size(), 39);
    ASSERT_EQ(DailyMetric::allCases().size(), 39);
    for (int i = 0; i < 39; ++i) {
        const Row& row = kCatalogue[i];
        const MetricDescriptor& d = all[i];
        SCOPED_TRACE(row.key);
        EXPECT_EQ(d.metric.rawValue(), QString::fromLatin1(row.key));
        EXPECT_EQ(DailyMetric::allCases()[i], d.metric);
        EXPECT_EQ(d.metric.descriptor(), d);
        EXPECT_EQ(shortSource(d.source), QString::fromLatin1(row.source));
        EXPECT_EQ(shortDates(d.dates), QString::fromLatin1(row.dates));
        EXPECT_EQ(shortCategories(d.categories), QString::fromLatin1(row.categories));
        EXPECT_EQ(d.sources == SourceCombination::single ? "single" : "chooseOne", std::string(row.sources));
        EXPECT_EQ(d.availability == MetricAvailability::reportedDays ? "days" : "optional",
                  std::string(row.availability));
        EXPECT_EQ(MetricDescriptor::byKey().value(QString::fromLatin1(row.key)), d);
    }
    EXPECT_EQ(MetricDescriptor::byKey().size(), 39);
}

TEST(MetricCatalogue, KeysReadBackExactlyAndNothingElse) {
    for (DailyMetric metric : DailyMetric::allCases())
        EXPECT_EQ(DailyMetric::fromRawValue(metric.rawValue()), metric);
    EXPECT_EQ(DailyMetric::fromRawValue(QStringLiteral("impressions")),
              DailyMetric(DailyMetric::impressions));
    for (const char* text : {"Impressions", "", "totalDownloads", "impressions "})
        EXPECT_FALSE(DailyMetric::fromRawValue(QString::fromLatin1(text))) << text;
    EXPECT_FALSE(MetricDescriptor::byKey().contains(QStringLiteral("totalDownloads")));
}

TEST(MetricCatalogue, SummedReportMetricsAreTheFourteenPlainReportSums) {
    const auto& summed = DailyMetric::summedReportMetrics();
    ASSERT_EQ(summed.size(), 14);
    for (int i = 0; i < 14; ++i) EXPECT_EQ(summed[i], DailyMetric::allCases()[i]);
    EXPECT_EQ(summed.last(), DailyMetric(DailyMetric::refundedSales));
    EXPECT_FALSE(summed.contains(DailyMetric::payingUsers));
}

TEST(MetricCatalogue, SourceEqualityComparesTheCanonicalMetric) {
    EXPECT_EQ(MetricSource::integration(CanonicalMetric::sessions),
              MetricSource::integration(CanonicalMetric::sessions));
    EXPECT_NE(MetricSource::integration(CanonicalMetric::sessions),
              MetricSource::integration(CanonicalMetric::newUsers));
    EXPECT_NE(MetricSource::ascReport(), MetricSource::salesReport());
    EXPECT_EQ(DateCombination::rollingUniqueCount(7), DateCombination::rollingUniqueCount(7));
    EXPECT_NE(DateCombination::rollingUniqueCount(7), DateCombination::rollingUniqueCount(28));
    EXPECT_FALSE(DateCombination::sum().days());

    const MetricDescriptor weekly = MetricDescriptor::byKey().value(QStringLiteral("activeUsers7Day"));
    EXPECT_EQ(weekly.dates, DateCombination::rollingUniqueCount(7));
    EXPECT_EQ(weekly.source, MetricSource::integration(CanonicalMetric::weeklyActiveUsers));
    EXPECT_EQ(weekly.sources, SourceCombination::chooseOne);
}

TEST(MetricCatalogue, CanonicalMetricsReadByExactName) {
    QStringList names;
    for (CanonicalMetric m : CanonicalMetric::allCases()) names << m.rawValue();
    EXPECT_EQ(names, QStringList({"dailyActiveUsers", "weeklyActiveUsers", "monthlyActiveUsers", "newUsers",
                                  "sessions", "engagementDuration"}));
    EXPECT_EQ(CanonicalMetric::fromRawValue(QStringLiteral("sessions")),
              CanonicalMetric(CanonicalMetric::sessions));
    EXPECT_FALSE(CanonicalMetric::fromRawValue(QStringLiteral("Sessions")));
}

TEST(MetricCatalogue, HeadlineKeysHaveTheirTitlesInOrder) {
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
    ASSERT_EQ(keys.size(), 13);
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(keys[i].rawValue(), QString::fromLatin1(expected[i].first));
        EXPECT_EQ(keys[i].title(), QString::fromLatin1(expected[i].second));
        EXPECT_EQ(MetricKey::fromRawValue(keys[i].rawValue()), keys[i]);
    }
    EXPECT_EQ(MetricKey::fromRawValue(QStringLiteral("totalDownloads")), keys[4]);
    EXPECT_FALSE(MetricKey::fromRawValue(QStringLiteral("sales")));
}

TEST(MetricCatalogue, TextFormsRoundTripThroughJsonAndRefuseUnknownKeys) {
    const QJsonValue encoded = json::Coder<MetricKey>::encode(MetricKey::revenue);
    EXPECT_EQ(encoded.toString(), QStringLiteral("revenue"));
    EXPECT_EQ(json::Coder<MetricKey>::decode(encoded, QString()), MetricKey(MetricKey::revenue));
    EXPECT_EQ(json::Coder<DailyMetric>::decode(QJsonValue(QStringLiteral("ratingCount")), QString()),
              DailyMetric(DailyMetric::ratingCount));
    EXPECT_THROW(json::Coder<DailyMetric>::decode(QJsonValue(QStringLiteral("revenue")), QString()),
                 json::DecodingError);
    EXPECT_THROW(json::Coder<MetricKey>::decode(QJsonValue(3), QString()), json::DecodingError);
}

}  // namespace
