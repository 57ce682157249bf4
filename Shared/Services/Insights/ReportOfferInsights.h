#pragma once
// The "Your first … report" cards: for each cadence the app has never had a report of, an offer once
// its last complete period (week, month, year) is covered day by day by every core report. The full
// review adds them to the app's insights and records their cadences, so an offer no longer due goes.
//
// Pure; any thread.
#include <QDateTime>
#include <QList>
#include <QString>

#include "Model/Insights/InsightsFile.h"
#include "Model/Metrics/DailyMetrics.h"

namespace orv {

// At most one offer per cadence, in the order weekly, monthly, annual; each with its cadence as
// subject, dated `today` and created at `now`.
QList<Insight> reportOfferInsights(const QString& today, const QDateTime& now, const DailyMetricsByDay& daily,
                                   const InsightsFile& file);

}  // namespace orv
