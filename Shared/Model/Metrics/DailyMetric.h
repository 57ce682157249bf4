#pragma once
// The 39 per-day metric columns an app keeps, in catalogue order. The text key of a case is its
// name and is exactly the JSON key of the same field of a day's metrics record; it is the only form
// ever stored. What each column means and how its values combine is its MetricDescriptor.
#include <QHashFunctions>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace orv {

struct MetricDescriptor;

class DailyMetric {
public:
    enum Value {
        impressions,
        uniqueImpressions,
        pageViews,
        firstTimeDownloads,
        redownloads,
        restores,
        preOrderDownloads,
        preOrdersPlaced,
        preOrdersCanceled,
        units,
        proceeds,
        sales,
        refunds,
        refundedSales,
        payingUsers,
        activeSubscriptions,
        paidSubscriptions,
        freeTrials,
        installations,
        installationsExcludingUpdates,
        deletions,
        crashes,
        crashingDevices,
        appStoreSessions,
        totalSessionDuration,
        uniqueDevices,
        optInDownloadingUsers,
        usersOptingIn,
        ratingCount,
        activeUsers,
        activeUsers7Day,
        activeUsers28Day,
        newUsers,
        sessions,
        engagementDuration,
        subscriptionRenewals,
        subscriptionRenewalsDue,
        introOfferConversions,
        introOffersEnded,
    };
    static constexpr int count = 39;

    constexpr DailyMetric() = default;
    constexpr DailyMetric(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // Exact, case-sensitive match of a column key; nothing for any other text (headline keys such
    // as "totalDownloads" are no column).
    static std::optional<DailyMetric> fromRawValue(const QString& rawValue);
    QString rawValue() const;
    static const QList<DailyMetric>& allCases();

    const MetricDescriptor& descriptor() const;

    // The columns the period aggregation adds up day by day: report-sourced, summed over dates and
    // reported on every day with report data. Catalogue order.
    static const QList<DailyMetric>& summedReportMetrics();

    static DailyMetric fromJsonValue(const QJsonValue& value, const QString& path);
    QJsonValue toJsonValue() const { return rawValue(); }

private:
    Value m_value = impressions;
};

inline size_t qHash(DailyMetric metric, size_t seed = 0) {
    return ::qHash(int(metric), seed);
}

}  // namespace orv
