#pragma once
// One app's sales metrics file, "sales-metrics/<appID>.json": the app's days from the daily sales,
// subscription and subscription-event reports, which the agent's sales projection writes and every
// program reads. Besides the record this is where the sales days meet the analytics reports: they
// are folded into the app's daily metrics (mergeDaily) and their territory and device splits are laid
// over a report's breakdown file (mergeBreakdown), so days no analytics report has reached yet, and
// metrics only the sales reports carry, still show numbers; every figure taken from a sales report
// in place of an analytics report is listed in the day's `salesReportMetrics`.
//
// JSON: "generatedAt" (ISO-8601, whole seconds, "Z") and "days" {day: SalesReportDay}, both
// required; a file lacking one, or a day lacking "metrics" or "breakdowns", fails as a whole.
//
// Plain values; the merges are pure functions of their arguments and the constant catalogues and may
// run on any thread.
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

#include "Model/Metrics/BreakdownFile.h"
#include "Model/Metrics/DailyMetrics.h"
#include "Model/Metrics/DailySplits.h"
#include "Model/Metrics/DayExtent.h"
#include "Model/Sales/SalesReportDay.h"

namespace orv {

namespace json {
class Object;
}

struct SalesMetricsFile {
    using Daily = DailyMetricsByDay;
    using Days = std::map<QString, SalesReportDay>;

    QDateTime generatedAt;
    Days days;

    bool operator==(const SalesMetricsFile&) const = default;

    // The names of the catalogue's reports that supply daily columns, in catalogue order. Built once.
    static const QStringList& breakdownReports();
    // Whether the report's numbers stand for the day: for a report of optional readings only, when
    // one of them has a value; otherwise unless the day lists it as pending or records coverage
    // without it.
    static bool reportCovers(const QString& report, const DailyMetrics& day);

    // Folds the sales days into the daily map. Days before the first day with report data or with
    // sales are left out; a day without report data becomes a day with report data whose reports are
    // all pending. Sales-only columns always take the sales value; a report column takes it only where
    // its report does not cover the day, and is then listed in the day's `salesReportMetrics`.
    static Daily mergeDaily(Daily daily, const Days& sales);
    // The same over some of the map's days and of the sales days, from the day the whole merge starts
    // at (mergeExtent's firstReportDay for the whole files' extents): each day it answers is that day
    // of the whole merge.
    static Daily mergeDaily(Daily daily, const Days& sales, const std::optional<QString>& start);
    // The first and last of the sales days, and as its first report day the first day with a sale.
    static DayExtent extent(const Days& sales);
    // DayExtent::of(mergeDaily(daily, sales)) from DayExtent::of(daily) and extent(sales).
    static DayExtent mergeExtent(const DayExtent& daily, const DayExtent& sales);
    // `base` with the territory and device splits of the sales-sourced columns of the report's days
    // within from...through (inclusive) laid over it, each such day replaced whole. `base` unchanged
    // (nothing stays nothing) when the report is unknown, carries neither dimension, or no day
    // qualifies. A new file is version 1, generated at `now`.
    static std::optional<BreakdownFile> mergeBreakdown(
        const std::optional<BreakdownFile>& base, const QString& report, const Daily& daily,
        const Days& sales, const std::optional<QString>& from, const std::optional<QString>& through,
        const QDateTime& now = QDateTime::currentDateTimeUtc());
    // The same, taking `base` over instead of copying it.
    static std::optional<BreakdownFile> mergeBreakdown(
        std::optional<BreakdownFile>&& base, const QString& report, const Daily& daily, const Days& sales,
        const std::optional<QString>& from, const std::optional<QString>& through,
        const QDateTime& now = QDateTime::currentDateTimeUtc());
    // mergeBreakdown over the whole range as the table of one dimension and metrics gives it:
    // DailySplits::of(mergeBreakdown(base, ...), dimension, metrics) from DailySplits::of(base, ...).
    static std::optional<DailySplits> mergeSplits(std::optional<DailySplits> base, const QString& report,
                                                  BreakdownDimension dimension, const QStringList& metrics,
                                                  const Daily& daily, const Days& sales);
    // The days, ascending, on which a column of the report came from a sales report.
    static QStringList salesSourcedDays(const QString& report, const Daily& daily);

    static SalesMetricsFile fromJson(const json::Object& object);
    QJsonObject toJson() const;
    // The file's text as it is written, byte for byte json::writeDocument(toJson(), false) (compact,
    // keys sorted; throws the same json::EncodingError), made one day at a time: each day goes as soon
    // as its text is made, and the whole file's JSON tree, many times the size of its text, is never
    // built.
    static QByteArray writtenText(SalesMetricsFile file);
};

}  // namespace orv
