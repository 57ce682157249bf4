#pragma once
// The analytics database's breakdown summaries. For each report, set of metrics and dimension a
// reader may ask for (keys()), and each month of days (a day text's first seven characters), the
// summed breakdown's days as it gives them (collected with the dimension or not, with an entry or
// not) and each category's sum over the month's collected days. A reader answers a long range from
// a row per month where a read of the cells takes every stored day (years of a territory split are
// hundreds of thousands of cells).
//
// They are made from the rows by the same read every reader makes (AnalyticsStore::breakdownFile
// summed, then SummedBreakdown::of), so a month's days and values are those a whole-history read
// gives. Each sum is kept exactly (ExactSum, as the fold adds), so a fold that adds a month's sum
// instead of its days gets the day-by-day fold's result to the last bit, fractions included.
//
// Kept in step by the writer, in the same transaction as the rows: the triggers of
// AnalyticsSchema::summaryScript mark each (report, day) a write touches, and refresh(), which
// StoreTransaction::commit runs on every writable store, makes the marked months again and clears
// the marks. A reader that finds a mark for a report (a writer that committed without refreshing)
// or the summaries of other rules reads that report's rows instead.
//
// Static functions over a store whose transaction the caller holds; the store's thread.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "Catalog/BreakdownDimension.h"
#include "Catalog/ReportSpec.h"
#include "Model/Metrics/ExactSum.h"

namespace orv {

class AnalyticsStore;
struct SummedBreakdown;

class BreakdownSummaries {
public:
    BreakdownSummaries() = delete;

    // The version of the rules months are made by; months of other rules are made again.
    static constexpr int rules = 2;

    struct Key {
        // Sorted, distinct.
        QStringList metrics;
        BreakdownDimension dimension;
        bool operator==(const Key&) const = default;
    };
    // Each metric of the report alone, and the metrics the product adds up into one figure
    // (first-time downloads and redownloads), by each of the report's breakdown dimensions.
    static QList<Key> keys(const ReportSpec& spec);

    struct Day {
        QString date;
        bool covered = false;
        bool hasEntry = false;
        bool operator==(const Day&) const = default;
    };
    struct Sum {
        QString category;
        ExactSum sum;
        bool operator==(const Sum&) const = default;
    };
    struct Month {
        QString month;
        // Ascending.
        std::vector<Day> days;
        // By category text.
        std::vector<Sum> sums;
        bool operator==(const Month&) const = default;
    };

    static QString monthOf(const QString& date) { return date.left(7); }
    // A month of a summed breakdown holding only that month's days.
    static Month month(const QString& month, const SummedBreakdown& days);

    // ---- writer ----

    // Makes the months of the marked (report, day)s again, a report whose summaries are missing or
    // of other rules wholly, and clears the marks. Answers how many months were made. Nothing on a
    // read-only store or a file without summaries. Throws the database's errors.
    static int refresh(AnalyticsStore& store);
    // Marks every report with data whose kept summaries are not this build's (other keys or
    // rules) for a whole refresh. Answers how many.
    static int markOutdated(AnalyticsStore& store);

    // ---- reader ----

    // The kept months of one key from `fromMonth` through `throughMonth`, ascending; nothing when they
    // cannot stand for the rows: the file has no summaries, the key is not kept by these rules, the
    // report has marks, or a month does not read back.
    static std::optional<std::vector<Month>> months(AnalyticsStore& store, const QString& report,
                                                    const Key& key, const QString& fromMonth,
                                                    const QString& throughMonth);

    static QByteArray encode(const Month& month);
    static std::optional<Month> decode(const QString& month, const QByteArray& bytes);
};

}  // namespace orv
