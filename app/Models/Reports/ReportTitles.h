#pragma once
// The words around one AI-written report: its cadence word, the label of its period, the subtitle
// ("Weekly Report, Mar 4 – 10, 2024"), the report window's title ("<app> — Weekly Report — Mar 4 –
// 10, 2024") and the name offered when it is saved ("<app> Weekly Report 2024-03-10", every "/" made
// "-").
//
// Pure; any thread.
#include <QString>

#include "Model/Insights/Insight.h"

namespace orv {

struct ReportTitles {
    // "Weekly", "Monthly" or "Annual" (a report of another kind has none).
    QString cadenceWord;
    QString periodLabel;
    QString subtitle;
    QString windowTitle;
    QString documentName;

    // The period comes from the insight's identifier; without one, the insight's day names it.
    static ReportTitles of(const Insight& insight, const QString& appName);
    // "weekly", "monthly" or "annual" for the report kinds, "unknown" for any other (the usage signal's
    // "cadence").
    static QString cadenceParameter(const Insight& insight);
};

}  // namespace orv
