#pragma once
// Turns the chart requests an AI tool writes into a report into charts whose values the agent
// computes itself. The AI only names a chart type, a metric, an optional split and an optional
// title in a fenced "orvenna-chart" block; each acceptable request is replaced by a ReportChart
// computed from the same day records, period figures and breakdowns as the report's digest. A
// request that cannot be honoured (a fifth one, an unreadable or repeated one, an unknown metric,
// a split that was not stored for every day of the period, fewer than two points) disappears.
//
// Pure; the block pattern is shared read-only; any thread.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <tuple>
#include <utility>

#include "Catalog/BreakdownDimension.h"
#include "Model/Reports/ReportChart.h"
#include "Services/Reports/ReportDigestInput.h"

namespace orv {

class ReportChartCompiler {
public:
    ReportChartCompiler() = delete;

    static constexpr int maximumCharts = 4;
    static constexpr int maximumTitleLength = 90;

    // Where a metric's value over a range of days comes from.
    enum class Location { total, snapshot, rate, column, newRatings, ratingsPerThousand };

    struct Metric {
        QString key;
        QString label;
        ReportChart::ValueKind kind;
        Location location;
        // For a total: at least one of these columns must have been published in the range.
        QStringList reportedKeys;
        bool integration = false;
    };

    // A request block's body: {"type", "metric", "dimension"?, "title"?}.
    struct Request {
        ReportChart::Kind type;
        QString metric;
        std::optional<BreakdownDimension> dimension;
        std::optional<QString> title;

        // Nothing for a body of another shape.
        static std::optional<Request> decode(const QString& body);
    };

    struct Result {
        QString markdown;
        QList<ReportChart> charts;
    };

    static Result compile(const QString& markdown, const ReportDigestInput& input);
    // The (metric key, dimension) of every pie and donut request in the markdown, in order: the
    // breakdown splits compile() may look up for it.
    static QList<std::pair<QString, BreakdownDimension>> compositionRequests(const QString& markdown);

    // The metric keys offered to the AI, in table order; the integration metrics only while an
    // integration provider is available.
    static QStringList availableMetricKeys();
    // Any of the table's keys, offered or not.
    static std::optional<Metric> metric(const QString& key);
    static std::optional<ReportChart> chart(ReportChart::Kind kind,
                                            std::optional<BreakdownDimension> dimension,
                                            const std::optional<QString>& title, const Metric& metric,
                                            const ReportDigestInput& input);
    // (first day, last day, label): days of a week, seven-day runs of a month, months of a year.
    static QList<std::tuple<QString, QString, QString>> buckets(const ReportPeriod& period);
    // The first five categories, then "Other" with the rest.
    static QList<ReportChart::Point> compositionPoints(const QList<std::pair<QString, double>>& sorted,
                                                       BreakdownDimension dimension);
    static QString defaultTitle(ReportChart::Kind kind, std::optional<BreakdownDimension> dimension,
                                const Metric& metric);
};

}  // namespace orv
