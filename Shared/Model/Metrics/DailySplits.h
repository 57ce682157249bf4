#pragma once
// One dimension of a breakdown file, day by day, for one or more of its metrics summed: what
// BreakdownFile::dailyTotals gives, held as a table. Years of a dimension with many categories (five
// years of 175 territories) run to hundreds of thousands of cells, which the file's maps hold at
// about a hundred bytes each and this table at nine.
//
// Each covered day also says whether it has a schema (BreakdownFile::schema): without one, a day
// counts as covered by what its rows hold, which some readers check again. A table of a file that
// does not hold the dimension keeps the days it would cover all the same, and answers as dailyTotals
// does (nothing) until it holds it (a merge can add the dimension).
//
// A plain value; any thread.
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

#include "Catalog/BreakdownDimension.h"
#include "Model/Metrics/BreakdownFile.h"

namespace orv {

struct DailySplits {
    // The covered days, ascending.
    QStringList days;
    // Every category that has an entry on one of the days, ascending.
    QStringList categories;
    // Day by day, a value and whether the day has an entry for each category; 0 and none where not.
    std::vector<double> values;
    std::vector<char> entries;
    // Per day: it has a schema.
    std::vector<char> stamped;
    // The file holds the dimension (it names it among its dimensions).
    bool holdsDimension = true;

    bool operator==(const DailySplits&) const = default;

    // The covered days of `file` for the dimension and the metrics, each category's values summed
    // over the metrics in text order, as dailyTotals sums them.
    static DailySplits of(const BreakdownFile& file, BreakdownDimension dimension,
                          const QStringList& metrics);
    // From what dailyTotals gives: every day with a schema.
    static DailySplits of(const std::map<QString, BreakdownFile::Categories>& byDay);

    // No day to tell of, or the dimension not held.
    bool isEmpty() const { return !holdsDimension || days.isEmpty(); }
    // The day's row, or -1.
    qsizetype dayIndex(const QString& day) const;
    bool hasEntry(qsizetype day, qsizetype category) const {
        return entries[std::size_t(day * categories.size() + category)] != 0;
    }
    double value(qsizetype day, qsizetype category) const {
        return values[std::size_t(day * categories.size() + category)];
    }
    // The day's entries, as dailyTotals gives them.
    BreakdownFile::Categories entriesOn(qsizetype day) const;
    // What dailyTotals gives for the days from...through (inclusive); empty unless the dimension is
    // held.
    std::map<QString, BreakdownFile::Categories> byDay(const QString& from = QString(),
                                                       const QString& through = QString()) const;
};

}  // namespace orv
