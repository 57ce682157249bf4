#pragma once
// The sales days a full review hands its detectors (InsightReviewInput::salesReportDays): every day's
// figures, and the territory and device splits of only those metrics a day's merged figures take from
// the sales reports, which is all that the merges into the daily map and the breakdowns read
// (SalesMetricsFile::mergeDaily, mergeBreakdown); no subscription events. The input merged with them
// equals the input merged with the whole file.
//
// They come from the sales file's compact copy while it matches the file, else from the file decoded
// without the other splits: years of an app's days decode to a hundred megabytes and more with every
// split, and to a few megabytes with the figures alone. A copy names its file's identity; a file of
// another identity (a folder copied or restored, until the agent binds the copies again) is digested,
// read in pieces, and the copy made from the same bytes is taken: the digest is remembered in the
// FileDigests given, so a reader that reads again compares each file's digest once. The
// application's graph and Territories tabs read theirs so, on their workers, only the days of the
// range they show, and let them go with their loads.
//
// Stateless; any thread (each call opens its own files).
#include <QSet>
#include <QString>
#include <functional>
#include <map>

#include "Model/Metrics/DailyMetrics.h"
#include "Model/Metrics/DayFilter.h"
#include "Model/Sales/SalesMetricsFile.h"

namespace orv {

class DataPaths;
class FileDigests;

class ReviewSalesDays {
public:
    ReviewSalesDays() = delete;

    using Days = SalesMetricsFile::Days;

    // The app's days for a review whose daily map without the sales days is `daily`; empty when the
    // app has no sales file that reads. `digests` may be null (so below).
    static Days read(const DataPaths& paths, const QString& appID, const DailyMetricsByDay& daily,
                     FileDigests* digests = nullptr);
    // The same days for a daily map with the sales figures folded in already (a view's
    // DataStore::dailyMetrics(appID, true)): the splits of the days `merged` takes from the sales
    // reports; with `only`, of the days it takes alone, and only those days.
    static Days readForMerged(const DataPaths& paths, const QString& appID, const DailyMetricsByDay& merged,
                              const DayFilter& only = {}, FileDigests* digests = nullptr);
    // The same days taken from the whole file's days.
    static Days fromWhole(const Days& whole, const DailyMetricsByDay& daily);
    // Day -> the metric keys whose splits the merges read: the days of `merged` (the daily map with
    // the sales figures folded in) that take report metrics from the sales reports.
    static std::map<QString, QSet<QString>> splitMetrics(const DailyMetricsByDay& merged);

private:
    // The days whose splits are wanted (splitMetrics) come from `merged` when it is given, else from
    // `daily` with the file's figures folded in.
    static Days read(const DataPaths& paths, const QString& appID, const DailyMetricsByDay& daily,
                     const DailyMetricsByDay* merged, const DayFilter& only, FileDigests* digests);
};

}  // namespace orv
