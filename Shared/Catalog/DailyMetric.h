#pragma once
// The per-day metric columns an app keeps, one case per row of the metric catalogue
// (Catalog/MetricCatalogue.h), in catalogue order. The text key of a case is its name and is exactly
// the JSON key of the same field of a day's metrics record; it is the only form ever stored. What
// each column means and how its values combine is its MetricDescriptor.
#include <QList>
#include <array>
#include <string_view>

#include "Catalog/MetricCatalogue.h"
#include "platform/TextEnum.h"

namespace orv {

struct MetricDescriptor;

// Whether a column has a plain number on every day with report data (0 when nothing was reported)
// or is a reading that may be missing, and a missing reading is not 0. It decides the column's type
// in DailyMetrics.
enum class MetricAvailability { reportedDays, optionalReading };

class DailyMetric : public TextEnum<DailyMetric> {
public:
    // clang-format off
#define ORV_METRIC_CASE(name, ...) name,
    enum Value { ORV_METRIC_CATALOGUE(ORV_METRIC_CASE) };
#undef ORV_METRIC_CASE
#define ORV_METRIC_COUNT(...) +1
    static constexpr int count = 0 ORV_METRIC_CATALOGUE(ORV_METRIC_COUNT);
#undef ORV_METRIC_COUNT
#define ORV_METRIC_KEY(name, ...) u"" #name,
    static constexpr std::array<std::u16string_view, count> kRawValues = {ORV_METRIC_CATALOGUE(ORV_METRIC_KEY)};
#undef ORV_METRIC_KEY

    constexpr DailyMetric() = default;
    constexpr DailyMetric(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }
    // clang-format on

    // fromRawValue: an exact, case-sensitive match of a column key; nothing for any other text
    // (headline keys such as "totalDownloads" are no column).

    const MetricDescriptor& descriptor() const;

    // The columns the period aggregation adds up day by day: report-sourced, summed over dates and
    // reported on every day with report data. Catalogue order.
    static const QList<DailyMetric>& summedReportMetrics();

private:
    Value m_value = impressions;
};

}  // namespace orv
