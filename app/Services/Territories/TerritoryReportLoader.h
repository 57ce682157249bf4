#pragma once
// Builds the Territories tab's report away from the main thread: each load runs TerritoryReport::build
// on the pool and hands the report back on the main thread, where it is applied only while it is
// still the latest load (the same app and range asked last); an older load's report is dropped
// silently. A load never reports inline, and reports at most once.
//
// Main thread; the destructor waits for builds still running (their reports are dropped).
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

#include "Services/Analytics/BreakdownTotals.h"
#include "Services/Storage/DataPaths.h"
#include "app/Models/Territories/TerritoryReport.h"
#include "utils/CancelToken.h"

namespace orv {

class TerritoryReportLoader : public QObject {
    Q_OBJECT
public:
    explicit TerritoryReportLoader(QObject* parent = nullptr);
    ~TerritoryReportLoader() override;

    // Runs on the pool: the reader must not touch main-thread objects.
    void load(const QString& appID, TerritoryReport::Range range, const QString& earliest,
              const QString& latest, TerritoryReport::Reader read);
    // A reader over an app's breakdown totals split by territory, for `daily` (the app's map with its
    // sales figures): the sales days it lays over them are read (ReviewSalesDays::readForMerged) at
    // its first call, on the build's worker, and go with the reader.
    static TerritoryReport::Reader breakdownReader(const DataPaths& paths, const QString& appID,
                                                   DailyMetricsByDay daily);

    std::function<void(const QString& appID, TerritoryReport::Range range, const TerritoryReport& report)>
        onReport;

    bool isLoading() const { return m_pending > 0; }

private:
    quint64 m_generation = 0;
    int m_pending = 0;
    QList<QFuture<void>> m_builds;
    qsw::CancelToken m_cancel;
};

}  // namespace orv
