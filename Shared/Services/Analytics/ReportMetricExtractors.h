#pragma once
// The rules that read each catalogue report's metrics from its rows. An App Store Connect analytics
// report has one row per combination of date, event or type and breakdown categories, so a metric is
// the sum of one column over the rows that belong to it. An extractor looks at one row and gives
//   - the row's number when the row belongs to the metric,
//   - 0 when the row belongs to the metric's family but not to the metric (the metric is then
//     present that day with nothing added),
//   - nothing when the row has nothing to do with the metric.
// Header names and cell texts are App Store Connect's own and are matched exactly as written here;
// cell comparisons ignore letter case. Pure; safe on any thread.
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

#include "Services/Formats/TSVTable.h"

namespace orv {

class ReportMetricExtractors {
public:
    ReportMetricExtractors() = delete;

    using Row = TSVTable::Row;
    using Extractor = std::function<std::optional<double>(const Row&)>;

    // The extractors of one catalogue report, keyed by metric key; empty for any other name.
    static QHash<QString, Extractor> forReport(const QString& reportName);

    // The cell's number with every "," removed; nothing when the cell is missing or empty, or when
    // the rest is not wholly a decimal number (leading white space included).
    static std::optional<double> number(const Row& row, const QString& header);
    // number(header), or 0.
    static double value(const Row& row, const QString& header);
    // number(first), else number(second), else 0: for headers App Store Connect spells two ways.
    static double value(const Row& row, const QString& first, const QString& second);

    // A view of the product page or of the in-app store sheet.
    static bool isProductPageViewRow(const Row& row);
    // An impression, or a product page view (which App Store Connect counts as impressions too).
    static bool isImpressionRow(const Row& row);
    // "Pre-Order" holds something other than empty, no, n, false or 0.
    static bool isPreOrderRow(const Row& row);

    enum class SubscriptionStateClass { inactive, trial, paid };
    static SubscriptionStateClass subscriptionStateClass(const QString& stateMetric);
};

}  // namespace orv
