#pragma once
// What one scanned raw report instance (or one retained legacy history entry) says about one
// report: per-day totals, the category split behind them, the dimensions its rows carried, and which
// instance supplied each day. The report scanner builds it; AnalyticsStore::apply writes it.
#include <QSet>
#include <QString>
#include <map>

#include "Catalog/BreakdownDimension.h"
#include "Model/Metrics/BreakdownFile.h"

namespace orv {

struct AnalyticsSelection {
    // day -> metric key -> value
    using Metrics = std::map<QString, std::map<QString, double>>;

    Metrics metrics;
    // day -> metric key -> dimension key -> category -> value
    BreakdownFile::Rows breakdown;
    QSet<BreakdownDimension> dimensions;
    // day -> processing date ("yyyy-MM-dd") of the instance that supplied the day
    std::map<QString, QString> owner;
    // day -> identifier of that instance
    std::map<QString, QString> winner;
};

}  // namespace orv
