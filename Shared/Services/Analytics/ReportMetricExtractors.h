#pragma once
// The rules that read each catalogue report's metrics from its rows. An App Store Connect analytics
// report has one row per combination of date, event or type and breakdown categories, so a metric is
// the sum of one column over the rows that belong to it. An extractor looks at one row and gives
//   - the row's number when the row belongs to the metric,
//   - 0 when the row belongs to the metric's family but not to the metric (the metric is then
//     present that day with nothing added),
//   - nothing when the row has nothing to do with the metric.
// Header names and cell texts are App Store Connect's own and are matched exactly as written here;
// cell comparisons ignore letter case.
//
// Reports run to millions of rows, so a rule is bound to a header once (it finds its columns'
// positions there) and then reads each row's cells as the UTF-8 bytes they came as. Cells that are
// plain ASCII, which is every cell App Store Connect writes, are compared byte-wise; any other cell
// is compared as Unicode text, with Qt's case folding, so both give the same answers.
// Pure; safe on any thread.
#include <QHash>
#include <QString>
#include <functional>
#include <optional>
#include <string_view>

#include "Catalog/AnalyticsReport.h"

namespace orv {

// One data row of a report: each cell's bytes by column position, valid while the row is read.
class ReportRow {
public:
    ReportRow() = default;
    ReportRow(const std::string_view* cells, qsizetype count) : m_cells(cells), m_count(count) {}

    // The cell at `position`; absent for a column the header lacks (a negative position) or one
    // beyond this row's last cell. An empty cell is an empty view, not absent.
    std::optional<std::string_view> operator[](int position) const {
        if (position < 0 || position >= m_count) return std::nullopt;
        return m_cells[position];
    }

private:
    const std::string_view* m_cells = nullptr;
    qsizetype m_count = 0;
};

class ReportMetricExtractors {
public:
    ReportMetricExtractors() = delete;

    using Row = ReportRow;
    using Extractor = std::function<std::optional<double>(const ReportRow&)>;
    // Header name -> position (a repeated name at its last position), as the scanner read it.
    using ColumnIndex = QHash<QString, int>;
    // A metric's rule, bound to one report's header.
    using Rule = std::function<Extractor(const ColumnIndex&)>;

    // The rules of one catalogue report, keyed by metric key: exactly the report's `metricKeys`.
    static QHash<QString, Rule> forReport(AnalyticsReport report);
    // The same by report name; empty for a name that is no catalogue report.
    static QHash<QString, Rule> forReport(const QString& reportName);

    // The cell's number with every "," removed; nothing when the cell is missing or empty, when the
    // rest is not wholly a C-locale decimal number (leading white space included), or when the
    // number is not finite ("nan", "inf", out of range): a sum that took one in could never be
    // written out again.
    static std::optional<double> number(std::optional<std::string_view> cell);

    enum class SubscriptionStateClass { inactive, trial, paid };
    static SubscriptionStateClass subscriptionStateClass(const QString& stateMetric);
    static SubscriptionStateClass subscriptionStateClass(std::string_view stateMetric);
};

}  // namespace orv
