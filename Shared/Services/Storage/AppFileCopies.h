#pragma once
// The compact copies (CompactCopy) of an app's metrics file and sales metrics file: where they live
// (the app's instance cache folder, "metrics.compact" and "sales-metrics.compact", removed with it),
// the one writing that makes each from the bytes of its file just written, the readers' forms taken
// from them, and the launch repair that makes the copies a folder lacks (files an earlier build
// wrote) or that lack a section this build writes (a copy an earlier build made), and binds the
// copies of a folder copied or restored to their files' new identities (CompactCopy::rebind).
//
// Besides its file's decoded forms each copy holds the file's DayExtent, so the first and last days of
// an app's history are read without its days, and the sales copy the splits summed by month.
//
// Writing never throws: a copy that cannot be made is logged and the older copy removed (readers
// then decode the file). Stateless; any thread (each call opens its own files).
#include <QByteArray>
#include <QSet>
#include <QString>
#include <optional>

#include "Model/Metrics/AppMetricsFile.h"
#include "Model/Metrics/DayExtent.h"
#include "Model/Metrics/DayFilter.h"
#include "Model/Sales/SalesMetricsFile.h"
#include "Model/Sales/SalesMonthSums.h"
#include "Model/Sales/SubscriptionEventDays.h"
#include "Services/Storage/CompactCopy.h"
#include "Services/Storage/DataPath.h"

namespace orv {

class DataPaths;

class AppFileCopies {
public:
    AppFileCopies() = delete;

    static DataPath metricsCopy(const DataPaths& paths, const QString& appID);
    static DataPath salesCopy(const DataPaths& paths, const QString& appID);

    // After "metrics/<appID>.json" (`source`) was written with `bytes`.
    static bool writeMetrics(const DataPaths& paths, const QString& appID, const DataPath& source,
                             const QByteArray& bytes);
    // After "sales-metrics/<appID>.json" was written with `bytes`.
    static bool writeSales(const DataPaths& paths, const QString& appID, const DataPath& source,
                           const QByteArray& bytes);
    // Makes the copy of each of the app's two files that has none matching it, or one without its
    // newest section, rebinding one made from the file's bytes under another identity; answers how
    // many.
    static int repair(const DataPaths& paths, const QString& appID);

    // The readers' forms from the app's copies, for its file of `identity` (`digest` as CompactCopy::open);
    // with `only`, of the days it takes alone.
    static std::optional<AppMetricsFile> metrics(const DataPaths& paths, const QString& appID,
                                                 const CompactCopy::Identity& identity,
                                                 const std::optional<QByteArray>& digest,
                                                 const DayFilter& only = {});
    static std::optional<SalesMetricsFile> salesFigures(const DataPaths& paths, const QString& appID,
                                                        const CompactCopy::Identity& identity,
                                                        const std::optional<QByteArray>& digest,
                                                        const DayFilter& only = {});
    // The days of `days` the file has, with their splits and without subscription events.
    static std::optional<SalesMetricsFile> salesSplits(const DataPaths& paths, const QString& appID,
                                                       const QSet<QString>& days,
                                                       const CompactCopy::Identity& identity,
                                                       const std::optional<QByteArray>& digest);
    // The sales file's splits of one metric and dimension summed by month (SalesMonthSums).
    static std::optional<SalesMonthSums> salesMonthSums(const DataPaths& paths, const QString& appID,
                                                        DailyMetric metric, BreakdownDimension dimension,
                                                        const CompactCopy::Identity& identity,
                                                        const std::optional<QByteArray>& digest);
    // The extent of the metrics file's days (DayExtent::of), and of the sales file's
    // (SalesMetricsFile::extent).
    static std::optional<DayExtent> metricsExtent(const DataPaths& paths, const QString& appID,
                                                  const CompactCopy::Identity& identity,
                                                  const std::optional<QByteArray>& digest);
    static std::optional<DayExtent> salesExtent(const DataPaths& paths, const QString& appID,
                                                const CompactCopy::Identity& identity,
                                                const std::optional<QByteArray>& digest);
    static std::optional<SubscriptionEventDays> salesEvents(const DataPaths& paths, const QString& appID,
                                                            const CompactCopy::Identity& identity,
                                                            const std::optional<QByteArray>& digest);
};

}  // namespace orv
