#pragma once
// Reads a graph tab's breakdowns away from the main thread: each load runs loadDimensionalDaily on
// the pool with values captured by the caller and hands the result back on the main thread with the
// key it was started for (loaded()). Every load reports exactly once, never inline; the graph tab keeps a
// result only while its key still matches (loads are not cancelled, results may arrive in any order).
//
// Main thread; the destructor waits for reads still running (their results are dropped).
#include <QFuture>
#include <QList>
#include <QObject>
#include <functional>

#include "app/Models/Charts/BreakdownLoad.h"
#include "utils/CancelToken.h"

namespace orv {

class BreakdownLoader : public QObject {
    Q_OBJECT
public:
    struct Request {
        std::optional<DataPath> cacheDir;
        QString report;
        QStringList metrics;
        BreakdownLoadKey key;
        DailyMetricsByDay daily;
        // The sales days the breakdown's sales-report days take their splits from, read on the worker
        // for `daily` and let go with the load; empty: none.
        std::function<SalesMetricsFile::Days(const DailyMetricsByDay& daily)> salesDays;
    };
    using Read = std::function<DimensionalDaily(const Request&)>;

    explicit BreakdownLoader(QObject* parent = nullptr);
    ~BreakdownLoader() override;

    // Replaces the read (tests stand in a slow or failing one); by default loadDimensionalDaily.
    void setRead(Read read) { m_read = std::move(read); }
    void load(Request request);
    int runningCount() const { return m_running; }

Q_SIGNALS:
    // One load's result, on the main thread.
    void loaded(const orv::BreakdownLoadKey& key, const orv::DimensionalDaily& data);

private:
    Read m_read;
    int m_running = 0;
    QList<QFuture<void>> m_reads;
    qsw::CancelToken m_cancel;
};

}  // namespace orv
