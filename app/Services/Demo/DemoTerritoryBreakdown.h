#pragma once
// The demo app's split of its daily totals over 44 territories, standing in for the breakdown read
// from an analytics database when the Territories tab shows the demo app. The split is stable: the
// same columns, day and total always give the same values. Counts are split into whole numbers and
// money into whole cents, handed out by the largest remainders, so the parts add up exactly to the
// day's total (money: the total rounded to the cent). Territories whose part is 0 are left out.
//
// Pure; any thread.
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>

#include "Model/Metrics/DailyMetrics.h"

namespace orv {

struct DemoTerritoryBreakdown {
    // Day -> territory code -> value. A day with a total of 0 is present with no territories.
    std::map<QString, std::map<QString, double>> values;
    // Days of the range without data: the demo never has any.
    QSet<QString> uncoveredDays;

    bool operator==(const DemoTerritoryBreakdown&) const = default;
};

// The two-letter territory codes with their weights, in table order (they add up to 97.8).
const QList<QPair<QString, double>>& demoTerritoryWeights();

// A number in [0, 1) fixed for a text: the 64-bit FNV-1a hash of its UTF-8 bytes modulo 10,000,
// divided by 10,000. The empty text gives 0.6037.
double stableFraction(const QString& text);

// Splits the sum of `columns` (DailyMetrics keys) of every day of `daily` from `from` through
// `through` (inclusive, "yyyy-MM-dd") with report data. A "sales" column among them makes the
// total money, split in cents.
DemoTerritoryBreakdown demoTerritoryBreakdown(const QStringList& columns, const QString& from,
                                              const QString& through, const DailyMetricsByDay& daily);

// One day's split of `total` (see above); `seed` is the column keys joined with "+".
std::map<QString, double> demoTerritorySplit(double total, const QString& seed, const QString& day,
                                             bool money);

}  // namespace orv
