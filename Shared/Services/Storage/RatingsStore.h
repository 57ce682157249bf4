#pragma once
// The reading side of the agent's daily ratings sweep: an app's rating count per day (folded into
// its daily metrics as `ratingCount`) and per storefront. The agent writes, once a day,
//   ratings/<appID>.json              {"yyyy-MM-dd": count, ...}
//   ratings/<appID>-storefronts.json  {"<storefront code>": count, ...}
//   ratings/<appID>-average.json      {"yyyy-MM-dd": weighted average stars, ...}
// each one JSON object of numbers, compact with sorted keys, replaced atomically. Only the agent
// calls the set* operations (the single-writer rule of the data folder; there is no run-time check).
// Ratings history cannot be fetched again, so a count or average file that exists but does not
// decode is moved aside ("<name>.unreadable-<UTC time>", logged) before the next write replaces it.
//
// Day counts are read once per app: a missing or malformed file is cached as an empty map, so a
// file the agent writes later is seen only after the data store drops the app's entry. Storefront
// counts are cached only when read successfully. Nothing here logs.
//
// Owned by the data store; main thread only, no locks.
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QTimeZone>
#include <optional>

#include "Model/Metrics/DailyMetrics.h"
#include "Services/Storage/DataPaths.h"

namespace orv {

class RatingsStore {
public:
    using Counts = QMap<QString, double>;

    explicit RatingsStore(DataPaths paths);

    // Day -> rating count; empty when the app has none (or its id is no App Store identifier).
    Counts counts(const QString& appID);
    // Storefront -> rating count; none when the file is missing or malformed (not cached then).
    std::optional<Counts> storefrontRatings(const QString& appID);
    // Day -> average, read from disk on every call; empty when missing or malformed.
    Counts averages(const QString& appID) const;

    // The agent's writes: read-modify-write of the whole file. Counts and storefronts are cached
    // before writing, so the agent's later reads see the new value even when the write failed. A
    // failure is logged ("RatingsStore: failed to save ratings|breakdown|average for <app>: <error>")
    // and answered false (the ratings scheduler then keeps the app's error and reads it again). The
    // "ratings" folder is not created here.
    bool setCount(double count, const QString& day, const QString& appID);
    bool setBreakdown(const Counts& storefronts, const QString& appID);
    bool setAverage(double average, const QString& day, const QString& appID);

    // The data store's invalidations.
    void dropAllCounts() { m_cache.clear(); }
    void drop(const QString& appID);

    // Sets each counted day's `ratingCount`, adding a day that only carries the count (no report
    // data) where `daily` has none; a count replaces what the metric file said.
    static DailyMetricsByDay mergeCounts(const Counts& counts, DailyMetricsByDay daily);
    // A record for a day known only from the ratings sweep: zeros, nothing optional, no report data.
    static DailyMetrics countOnlyDay(double count);

    // "yyyy-MM-dd" of the day `time` falls on in `zone`.
    static QString dayString(const QDateTime& time, const QTimeZone& zone);

private:
    static std::optional<Counts> readCounts(const DataPath& file);
    // Writes `map` to ratings/<appID><suffix>; with `keepUnreadable`, an undecodable file there is
    // set aside first (nothing is written when that fails).
    bool writeMap(const Counts& map, const QString& appID, const QString& suffix, const QString& what,
                  bool keepUnreadable) const;

    DataPaths m_paths;
    QMap<QString, Counts> m_cache;
    QMap<QString, Counts> m_breakdownCache;
};

}  // namespace orv
