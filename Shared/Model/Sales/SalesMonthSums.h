#pragma once
// A sales file's splits summed by month: for each month the file has days in, those days, and for
// each metric and dimension the sum of each category over them, kept exactly (ExactSum), so a month's
// sum adds as its days added one by one would. A section of the file's compact copy, made by the
// file's writer with the rest of the copy; a reader takes the block of one metric and dimension. The
// MCP server answers a breakdown over months of sales-sourced days from it instead of reading every
// day's splits (BreakdownTotals).
//
// Section layout (little-endian): a version; the months (text, then each day's text); the index of
// the blocks (metric key, dimension, offset and length from the first block); the blocks, each
// holding per month, in the months' order, its sums: a category text and the sum's partials.
//
// A plain value; any thread.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "Catalog/BreakdownDimension.h"
#include "Catalog/DailyMetric.h"
#include "Model/Metrics/ExactSum.h"
#include "Model/Sales/SalesMetricsFile.h"

namespace orv {

struct SalesMonthSums {
    struct Month {
        // "yyyy-MM".
        QString month;
        // The file's days of the month, ascending.
        QStringList days;
        // By category text; only categories one of the days has.
        std::vector<std::pair<QString, ExactSum>> sums;
        bool operator==(const Month&) const = default;
    };
    // Ascending.
    std::vector<Month> months;
    bool operator==(const SalesMonthSums&) const = default;

    static QByteArray encode(const SalesMetricsFile::Days& days);
    // The sums of one metric and dimension (months without sums where no day has that split);
    // nothing for a section that does not read or of another version.
    static std::optional<SalesMonthSums> decode(const QByteArray& section, DailyMetric metric,
                                                BreakdownDimension dimension);
    // The estimated bytes a value keeps in memory.
    qint64 keptBytes() const;
};

}  // namespace orv
