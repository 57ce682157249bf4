/*
 * Links each metric column to its catalogue row and selects the columns that can be added up over
 * days.
 */
#include "Catalog/DailyMetric.h"

#include "Catalog/MetricDescriptor.h"

namespace orv {

const MetricDescriptor& DailyMetric::descriptor() const {
    // Case values count up from 0 in catalogue order, so the value is the row index; the table
    // must keep that order.
    return MetricDescriptor::all()[int(m_value)];
}

const QList<DailyMetric>& DailyMetric::summedReportMetrics() {
    static const QList<DailyMetric> metrics = [] {
        QList<DailyMetric> list;
        for (const MetricDescriptor& d : MetricDescriptor::all()) {
            // impressions qualifies; payingUsers fails as a daily average, and installations fails
            // because its reading may be missing.
            if (d.source.kind() == MetricSource::Kind::ascReport &&
                d.dates.kind() == DateCombination::Kind::sum &&
                d.availability == MetricAvailability::reportedDays)
                list.append(d.metric);
        }
        return list;
    }();
    return metrics;
}

}  // namespace orv
