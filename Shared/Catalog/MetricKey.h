#pragma once
// The 13 headline metrics that charts, highlight cards and tables offer, with their display titles.
// Four of them (imprToPageView, totalDownloads, pageViewToDownload, conversionRate) are computed
// from daily columns and have no column of their own; `revenue` shows the `sales` column. The text
// form (JSON) is the case name.
#include <QHashFunctions>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace orv {

class MetricKey {
public:
    enum Value {
        impressions,
        uniqueImpressions,
        pageViews,
        imprToPageView,
        totalDownloads,
        firstTimeDownloads,
        redownloads,
        pageViewToDownload,
        conversionRate,
        revenue,
        proceeds,
        refunds,
        refundedSales,
    };
    static constexpr int count = 13;

    constexpr MetricKey() = default;
    constexpr MetricKey(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static std::optional<MetricKey> fromRawValue(const QString& rawValue);
    QString rawValue() const;
    QString title() const;
    static const QList<MetricKey>& allCases();

    static MetricKey fromJsonValue(const QJsonValue& value, const QString& path);
    QJsonValue toJsonValue() const { return rawValue(); }

private:
    Value m_value = impressions;
};

inline size_t qHash(MetricKey key, size_t seed = 0) {
    return ::qHash(int(key), seed);
}

}  // namespace orv
