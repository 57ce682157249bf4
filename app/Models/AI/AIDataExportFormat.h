#pragma once
// The files of the AI tools' working folder ("ai-context" in the data folder):
//   apps.json            [{"bundleID"?, "currency", "events", "id", "name"}, ...], one per tracked app,
//                        pretty-printed with sorted keys;
//   <appID>/daily.csv    "date" and the metric columns (ChatSystemPrompt::dailyColumns), one row per day
//                        in day order, LF line ends with a final LF, no quoting (no cell holds a comma).
// A cell of an always-present column is empty on a day without report data and while the report that
// supplies it is pending (unless the sales reports filled it); an optional column's cell is empty
// when absent. Whole numbers are written as integers, others with two decimals and a full stop,
// whatever the locale.
//
// Pure; any thread.
#include <QByteArray>
#include <QList>
#include <QString>

#include "Model/Accounts/TrackedApp.h"
#include "Model/Metrics/DailyMetrics.h"

namespace orv {

struct AIDataExportFormat {
    AIDataExportFormat() = delete;

    static QString dailyCSV(const DailyMetricsByDay& daily);
    static QByteArray appsJSON(const QList<TrackedApp>& apps);
    // One cell's number.
    static QString number(double value);
};

}  // namespace orv
