#include "Services/Insights/ReviewBreakdowns.h"

#include <QFileInfo>
#include <QFuture>
#include <QMutex>
#include <atomic>
#include <exception>

#include "Services/Analytics/BreakdownSource.h"
#include "Services/Database/AnalyticsStore.h"
#include "Services/Database/StoreTransaction.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

// The needs grouped by report, in the order of each report's first need.
std::vector<std::vector<BreakdownNeed>> byReport(const QList<BreakdownNeed>& needs) {
    std::vector<std::vector<BreakdownNeed>> groups;
    QStringList reports;
    for (const BreakdownNeed& need : needs) {
        qsizetype index = reports.indexOf(need.report);
        if (index < 0) {
            index = reports.size();
            reports.append(need.report);
            groups.emplace_back();
        }
        groups[std::size_t(index)].push_back(need);
    }
    return groups;
}

// One report's tables: one read of its days and schemas for all of them, their cells taken by id.
void readReport(AnalyticsStore& store, const std::vector<BreakdownNeed>& of, ReviewBreakdowns::Tables& into) {
    std::vector<DailySplits> read(of.size());
    std::vector<AnalyticsStore::BreakdownSelection> selections;
    for (std::size_t i = 0; i < of.size(); ++i)
        selections.push_back(
            {QSet<QString>(of[i].metrics.begin(), of[i].metrics.end()), of[i].dimension, false, &read[i]});
    if (store.breakdownFiles(of.front().report, std::nullopt, std::nullopt, selections).empty()) return;
    for (std::size_t i = 0; i < of.size(); ++i)
        into.emplace(of[i], std::make_shared<const DailySplits>(std::move(read[i])));
}

}  // namespace

std::optional<ReviewBreakdowns::Tables> ReviewBreakdowns::read(const DataPath& cacheDir,
                                                               const QList<BreakdownNeed>& needs,
                                                               qsw::WorkerPool* helpers) {
    const std::vector<std::vector<BreakdownNeed>> groups = byReport(needs);
    const DataPath file = cacheDir.child(QLatin1String(BreakdownSource::databaseFileName));
    if (!helpers || groups.size() < 2 || !QFileInfo::exists(file.path()))
        return BreakdownSource::read<Tables>(cacheDir,
                                             [&](AnalyticsStore& store) { return read(store, needs); });

    // Each connection takes the next report no one has taken. The helper's failures are not the
    // read's: a report it did not finish is read on the read's own connection afterwards.
    std::atomic<std::size_t> next{0};
    QMutex lock;
    std::vector<char> done(groups.size(), 0);  // guarded by lock
    Tables helped;                             // guarded by lock
    const auto take = [&](AnalyticsStore& store, Tables& into) {
        for (std::size_t index = next++; index < groups.size(); index = next++) {
            Tables tables;
            readReport(store, groups[index], tables);
            const QMutexLocker locked(&lock);
            into.merge(tables);
            done[index] = 1;
        }
    };
    // Cancelled once the read's own connection has taken every report: a helper that has not begun
    // by then has nothing left to read.
    const qsw::CancelToken allTaken;
    QFuture<void> helper = qsw::runOnWorkerWithoutAnswer(
        allTaken,
        [&] {
            try {
                AnalyticsStore store(file, true);
                StoreTransaction transaction(store, StoreTransaction::deferred());
                take(store, helped);
                transaction.commit();
            } catch (...) {
                // Left to the read's own connection.
            }
        },
        helpers);
    std::optional<Tables> tables = BreakdownSource::read<Tables>(cacheDir, [&](AnalyticsStore& store) {
        Tables own;
        std::exception_ptr failed;
        try {
            take(store, own);
            allTaken.cancel();
        } catch (...) {
            failed = std::current_exception();
        }
        // Run (or skipped) here when the pool has not started it, so this never waits on a busy pool.
        helper.waitForFinished();
        if (failed) std::rethrow_exception(failed);
        for (std::size_t index = 0; index < groups.size(); ++index)
            if (!done[index]) readReport(store, groups[index], own);
        own.merge(helped);
        return own;
    });
    // A read that could not begin never took a report: the helper may still be reading.
    helper.waitForFinished();
    return tables;
}

ReviewBreakdowns::Tables ReviewBreakdowns::read(AnalyticsStore& store, const QList<BreakdownNeed>& needs) {
    Tables tables;
    for (const std::vector<BreakdownNeed>& of : byReport(needs)) readReport(store, of, tables);
    return tables;
}

}  // namespace orv
