#pragma once
// One report's breakdown for one dimension, its categories summed over a set of metrics, day by day,
// in a compact form a reader can keep for years of days: per day, whether it was collected with the
// dimension and the metrics, whether any of the metrics has an entry for the dimension, and (a
// collected day only) its category sums, the category texts stored once. Built from a BreakdownFile
// by the rules of its dailyTotals, covers, latestCoveredDate and uncoveredDates, so folding a range
// of it gives what those give. A plain value; any thread.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <vector>

#include "Catalog/BreakdownDimension.h"

namespace orv {

struct BreakdownFile;

struct SummedBreakdown {
    struct Day {
        // The day's text: dates[dateAt, dateAt + dateLength).
        std::uint32_t dateAt = 0;
        std::uint16_t dateLength = 0;
        // Collected with the dimension and every metric (BreakdownFile::covers).
        bool covered = false;
        // One of the metrics has an entry for the dimension (schemas play no part).
        bool hasEntry = false;
        // The day's category sums: cells[first, end), in category text order; none unless covered.
        std::uint32_t first = 0;
        std::uint32_t end = 0;
    };
    struct Cell {
        std::uint32_t category = 0;
        double value = 0;
    };

    // The days of the file's rows, ascending.
    std::vector<Day> days;
    // Every day's text, one after another: one block, not a small one per day that could pin a page
    // of the reader's freed memory each.
    QString dates;
    std::vector<Cell> cells;
    // Category texts by index, and back.
    QStringList categories;
    QHash<QString, std::uint32_t> categoryIndex;
    // The file's dimension texts, sorted.
    QStringList dimensions;

    static SummedBreakdown of(const BreakdownFile& file, BreakdownDimension dimension,
                              const QStringList& metrics);
    QStringView date(const Day& day) const { return QStringView(dates).mid(day.dateAt, day.dateLength); }
    // The first day at or after `date`.
    std::vector<Day>::const_iterator lowerBound(const QString& date) const;
};

}  // namespace orv
