#pragma once
// Everything one report of one app and one period is made from. The report generation run fills it
// once; the "At a Glance" computation, the chart compiler and the digest given to the AI tool all
// read the same value, so the block, the charts and the AI's text agree on every figure. A plain
// value, copied into each background task.
#include <QList>
#include <QString>
#include <QStringList>
#include <map>

#include "Catalog/BreakdownDimension.h"
#include "Catalog/ReportPeriod.h"
#include "Model/Insights/Insight.h"
#include "Model/Metrics/AppEvent.h"
#include "Model/Metrics/BreakdownFile.h"
#include "Model/Metrics/DailyMetrics.h"

namespace orv {

struct ReportDigestInput {
    QString appName;
    // Money figures are in it.
    QString currency;
    ReportPeriod period;
    // The UTC day the report is written on.
    QString today;
    // Without Sales-report days.
    DailyMetricsByDay daily;
    // Per analytics-report name, the stored rows from the prior period's first day through the
    // period's last day.
    std::map<QString, BreakdownFile> breakdowns;
    // Per split (splitKey), the same days' rows of one metric's columns by one dimension, summed
    // over the columns as the analytics database sums them. A split found here is read instead of
    // its report's entry in `breakdowns`; the two answer coverage and daily totals alike.
    std::map<QString, BreakdownFile> splits;
    // Recorded and imported.
    QList<AppEvent> events;
    // The app's current insights.
    QList<Insight> insights;
    // The period's days Apple had not reported when the report was started, ascending.
    QStringList missingDays;

    static QString splitKey(const QString& report, const QStringList& columns, BreakdownDimension dimension) {
        return report + u'|' + columns.join(u',') + u'|' + dimension.rawValue();
    }
    // The rows a split of the report's columns by the dimension is read from; null when none are kept.
    const BreakdownFile* breakdown(const QString& report, const QStringList& columns,
                                   BreakdownDimension dimension) const {
        if (const auto split = splits.find(splitKey(report, columns, dimension)); split != splits.end())
            return &split->second;
        const auto file = breakdowns.find(report);
        return file == breakdowns.end() ? nullptr : &file->second;
    }
};

}  // namespace orv
