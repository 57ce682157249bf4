#pragma once
// The 13 headline metrics that charts, highlight cards and tables offer, with their display titles.
// Four of them (imprToPageView, totalDownloads, pageViewToDownload, conversionRate) are computed
// from daily columns and have no column of their own; `revenue` shows the `sales` column. The text
// form (JSON) is the case name.
#include <QString>
#include <array>
#include <string_view>

#include "platform/TextEnum.h"

namespace orv {

class MetricKey : public TextEnum<MetricKey> {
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
    static constexpr int count = refundedSales + 1;
    // From the rows of the headline table, beside the titles.
    static const std::array<std::u16string_view, count> kRawValues;

    constexpr MetricKey() = default;
    constexpr MetricKey(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    QString title() const;

private:
    Value m_value = impressions;
};

}  // namespace orv
