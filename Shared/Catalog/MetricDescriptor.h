#pragma once
// One entry of the metric catalogue: where a daily metric comes from and how several of its values
// may be combined, over the days of a period, over the categories of a breakdown and over several
// sources. Made from the metric's row of the catalogue (Catalog/MetricCatalogue.h) at compile time;
// the lists and maps below are built once, on first use (thread-safe), and never change. Titles and
// help texts live with the views, not here.
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

#include "Catalog/AnalyticsReport.h"
#include "Catalog/DailyMetric.h"
#include "Catalog/DateCombination.h"
#include "Catalog/MetricSource.h"

namespace orv {

// How a breakdown's categories relate to the metric's total.
enum class CategoryCombination {
    sum,            // the categories add up to the total
    notComparable,  // categories count distinct things and do not add up
    unavailable,    // the metric has no breakdown
};

// Whether one source or one of several (e.g. several connected providers) supplies the metric;
// values of different sources are never added.
enum class SourceCombination { single, chooseOne };

struct MetricDescriptor {
    DailyMetric metric;
    MetricSource source;
    DateCombination dates;
    CategoryCombination categories = CategoryCombination::sum;
    SourceCombination sources = SourceCombination::single;
    MetricAvailability availability = MetricAvailability::reportedDays;
    // The analytics report that supplies an `ascReport` metric; nothing for every other source.
    std::optional<AnalyticsReport> sourceReport;
    // Whether the sales reports can supply the metric too, standing in for its analytics report.
    bool salesCoverable = false;

    bool operator==(const MetricDescriptor&) const = default;

    // The descriptors of every column, in catalogue order.
    static const QList<MetricDescriptor>& all();
    // Keyed by each metric's text key.
    static const QHash<QString, MetricDescriptor>& byKey();

    // The name of `sourceReport`; nothing for every other source.
    std::optional<QString> sourceReportName() const;
};

}  // namespace orv
