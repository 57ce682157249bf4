/*
 * Reads one report's breakdown, completes it from the sales days and reduces it to totals per day
 * and dimension value. Everything it needs comes in as arguments, and it keeps no state between
 * calls. The menu and table titles share one lookup, so a dimension's two wordings stay side by
 * side.
 */
#include "app/Models/Charts/BreakdownLoad.h"

#include "Services/Analytics/BreakdownSource.h"

namespace orv {

DimensionalDaily loadDimensionalDaily(const std::optional<DataPath>& cacheDir, const QString& report,
                                      const QStringList& metrics, const BreakdownLoadKey& key,
                                      const DailyMetricsByDay& daily,
                                      const SalesMetricsFile::Days& salesDays) {
    // A missing folder leaves this empty instead of returning early, because the merge below can
    // still build a breakdown from the sales days alone.
    const std::optional<BreakdownFile> read =
        cacheDir ? BreakdownSource::breakdown(*cacheDir, report, key.start, key.end, metrics, key.dimension)
                 : std::nullopt;
    const std::optional<BreakdownFile> file =
        SalesMetricsFile::mergeBreakdown(read, report, daily, salesDays, key.start, key.end);
    if (!file) return {};
    return file->dailyTotals(key.dimension, metrics);
}

namespace {

struct Titles {
    const char* menu;
    const char* table;
};

Titles titles(BreakdownDimension dimension) {
    // There is no default case, so compilers that check enum switches can point out a dimension
    // added without titles. The return after the switch covers values outside the enum.
    switch (BreakdownDimension::Value(dimension)) {
        case BreakdownDimension::source:
            return {"By source", "Source"};
        case BreakdownDimension::pageType:
            return {"By page type", "Page type"};
        case BreakdownDimension::territory:
            return {"By territory", "Territory"};
        case BreakdownDimension::device:
            return {"By device", "Device"};
        case BreakdownDimension::product:
            return {"By product", "Product"};
        case BreakdownDimension::sourceInfo:
            return {"By app referrer", "App Referrer"};
        case BreakdownDimension::appVersion:
            return {"By app version", "App version"};
    }
    return {"", ""};
}

}  // namespace

QString breakdownMenuTitle(BreakdownDimension dimension) {
    return QString::fromLatin1(titles(dimension).menu);
}

QString breakdownTableTitle(BreakdownDimension dimension) {
    return QString::fromLatin1(titles(dimension).table);
}

}  // namespace orv
