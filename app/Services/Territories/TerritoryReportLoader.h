#pragma once
// Builds the Territories tab's report away from the main thread: each load reads the app's daily map
// and runs TerritoryReport::build on the pool over the report days it finds, and hands the report (or
// nothing, for an app without report data) back on the main thread, where it is applied only while it
// is still the latest load (the same app and range asked last); an older load's answer is dropped
// silently. A load never reports inline, and reports exactly once unless a newer one replaced it.
//
// Main thread; the destructor waits for builds still running (their reports are dropped).
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "Services/Analytics/BreakdownTotals.h"
#include "Services/Storage/DataPaths.h"
#include "app/Models/Territories/TerritoryReport.h"
#include "utils/CancelToken.h"

namespace orv {

class FileDigests;

class TerritoryReportLoader : public QObject {
    Q_OBJECT
public:
    // What a load reads, on the pool: neither may touch main-thread objects.
    struct Source {
        // The app's daily map with its sales figures.
        std::function<DailyMetricsByDay()> daily;
        // The reader of per-territory figures over that map.
        std::function<TerritoryReport::Reader(const DailyMetricsByDay& daily)> reader;
    };

    explicit TerritoryReportLoader(QObject* parent = nullptr);
    ~TerritoryReportLoader() override;

    void load(const QString& appID, TerritoryReport::Range range, Source source);
    // A reader over an app's breakdown totals split by territory, for `daily` (the app's map with its
    // sales figures): the sales days it lays over them, those of the range asked for alone, are read
    // (ReviewSalesDays::readForMerged, sharing `digests`) at its first call for that range, on the
    // build's worker, and go with the reader.
    static TerritoryReport::Reader breakdownReader(const DataPaths& paths, const QString& appID,
                                                   DailyMetricsByDay daily,
                                                   std::shared_ptr<FileDigests> digests = nullptr);

    // The load's report; nothing when the app has no report data or the build failed.
    std::function<void(const QString& appID, TerritoryReport::Range range,
                       const std::optional<TerritoryReport>& report)>
        onReport;

    bool isLoading() const { return m_pending > 0; }

private:
    quint64 m_generation = 0;
    int m_pending = 0;
    QList<QFuture<void>> m_builds;
    qsw::CancelToken m_cancel;
};

}  // namespace orv
