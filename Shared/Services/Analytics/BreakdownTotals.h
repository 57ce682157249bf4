#pragma once
// Over a range of days, how much of a metric falls into each category of a dimension: the app's
// stored breakdown from its analytics database with the sales-sourced days laid over it. Used by the
// application's territory table and the MCP server's breakdown tool, which turn an `Unavailable`
// into their own messages. Stateless; any thread (the database read opens its own connection).
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <variant>
#include <vector>

#include "Catalog/BreakdownDimension.h"
#include "Model/Metrics/SummedBreakdown.h"
#include "Model/Sales/SalesMetricsFile.h"
#include "Model/Sales/SalesMonthSums.h"
#include "Services/Analytics/BreakdownSource.h"
#include "Services/Database/BreakdownSummaries.h"
#include "Services/Storage/DataPath.h"

namespace orv {

class BreakdownTotals {
public:
    BreakdownTotals() = delete;

    struct Inputs {
        DataPath cacheDir;
        // The app's daily metrics, already merged with its sales days.
        SalesMetricsFile::Daily daily;
        SalesMetricsFile::Days sales;
    };

    using Extent = AnalyticsStore::Extent;
    using Categories = std::map<QString, double>;

    struct Result {
        std::optional<Extent> extent;
        // The day of the reading used for a point-in-time metric.
        std::optional<QString> asOf;
        std::map<QString, Categories> inRange;
        // Days within the range whose data does not record the dimension, ascending.
        QStringList uncollected;
        Categories totals;
        // How many days `inRange` holds (or would hold, when its days were not asked for).
        qsizetype daysInRange = 0;
        bool operator==(const Result&) const = default;
    };

    // Why no answer exists; checked in this order.
    struct Unavailable {
        enum class Kind { noStore, noDimension, noSnapshotReading, noBreakdown };
        Kind kind = Kind::noStore;
        // noStore: the database's state.
        BreakdownSource::Availability availability = BreakdownSource::Availability::ready;
        // noDimension: the recorded dimension names, ascending.
        QStringList available;
        // noDimension, noSnapshotReading.
        std::optional<Extent> extent;
        bool operator==(const Unavailable&) const = default;
    };

    struct Metric {
        // The keys whose values are added up.
        QStringList keys;
        QString report;
        // A point-in-time count (read on one day) rather than a sum over days.
        bool pointInTime = false;
    };

    // Whether a result lists its days (`inRange`) or only counts them; a point-in-time metric's one
    // day is always listed.
    enum class Days { listed, counted };

    static std::variant<Result, Unavailable> totals(const Inputs& inputs, const Metric& metric,
                                                    BreakdownDimension dimension, const QString& from,
                                                    const QString& through);
    // The same with the sales days given apart (read in place; `inputs.sales` is not looked at), and
    // with the sales file's month sums of the metric and dimension where the caller has them
    // (`sums`): the sales-sourced days of a summed month (summedMonths) are taken from them, and
    // `sales` needs the splits of the other days alone (splitDays). So throughout below.
    static std::variant<Result, Unavailable> totals(const Inputs& inputs, const SalesMetricsFile::Days& sales,
                                                    const Metric& metric, BreakdownDimension dimension,
                                                    const QString& from, const QString& through,
                                                    Days days = Days::listed,
                                                    const SalesMonthSums* sums = nullptr);

    // The same over a stored breakdown read before, summed over `metric.keys` for `dimension` and
    // holding at least the days from...through (null when the store has none for the report), with
    // the store's extent of the report.
    static std::variant<Result, Unavailable> totals(const Inputs& inputs, const SalesMetricsFile::Days& sales,
                                                    const Metric& metric, BreakdownDimension dimension,
                                                    const QString& from, const QString& through,
                                                    const SummedBreakdown* stored,
                                                    const std::optional<Extent>& storeExtent,
                                                    Days days = Days::listed,
                                                    const SalesMonthSums* sums = nullptr);

    // The months whose sales-sourced days `sums` stand for: months wholly inside the range whose
    // every sales day is sales-sourced for the metric's one key and split by the dimension. None for
    // a listed range, a point-in-time metric or a metric of several keys, whose days need their own
    // values.
    static QSet<QString> summedMonths(const Inputs& inputs, const Metric& metric,
                                      BreakdownDimension dimension, const SalesMonthSums* sums,
                                      const QString& from, const QString& through, Days days);
    // The sales-sourced days of the range whose splits a fold with `sums` reads: those outside the
    // summed months.
    static QSet<QString> splitDays(const Inputs& inputs, const Metric& metric, BreakdownDimension dimension,
                                   const SalesMonthSums* sums, const QString& from, const QString& through,
                                   Days days);

    // What a store that has data for the report holds for one key of its breakdown summaries over a
    // range, read on one snapshot: the kept months that overlap the range, the report's recorded
    // dimensions and extent, and a read of the summed days of part of the range from the cells.
    struct Summary {
        std::vector<BreakdownSummaries::Month> months;
        QStringList dimensions;
        std::optional<Extent> extent;
        std::function<std::optional<SummedBreakdown>(const QString& from, const QString& through)> readDays;
    };
    // The answer the stored breakdown gives, from its summaries: a whole month inside the range adds
    // its sums, a month cut by the range or laid over by a sales day reads its days. The fold adds
    // exactly (ExactSum), so the month sums give its answer to the last bit. Nothing for a listed range
    // or days that read back otherwise: the caller reads the days.
    static std::optional<std::variant<Result, Unavailable>> totals(
        const Inputs& inputs, const SalesMetricsFile::Days& sales, const Metric& metric,
        BreakdownDimension dimension, const QString& from, const QString& through, const Summary& summary,
        Days days, const SalesMonthSums* sums = nullptr);
};

}  // namespace orv
