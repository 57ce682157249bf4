/*
 * Caches history depths per app, each with the stamp it was read for. A request with a new stamp
 * starts a worker read and meanwhile gets the older depths; the result returns to the main thread,
 * where finishLoad stores it or arranges a retry. The entries, the running loads and the failures
 * are compared by stamp, which is how outdated results and timers are recognised.
 */
#include "app/Services/Dashboard/HistoryDepthCache.h"

#include <QElapsedTimer>
#include <QTimer>

#include "Services/Analytics/ReportHistoryDepthReader.h"
#include "utils/Dispatch.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

qint64 monotonicMs() {
    // Counts from the first call and is monotonic, so setting the system clock does not shift the
    // retry times.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

}  // namespace

HistoryDepthCache::HistoryDepthCache(const DataPaths& paths, QObject* parent)
    : HistoryDepthCache(
          [paths](const QString& appID) -> std::optional<Depths> {
              // An identifier that can name no app has no database.
              if (!DataPaths::isAppID(appID)) return Depths{};
              return ReportHistoryDepthReader::load(paths.instanceCache().child(appID));
          },
          monotonicMs, parent) {}

HistoryDepthCache::HistoryDepthCache(Reader reader, std::function<qint64()> nowMs, QObject* parent)
    : QObject(parent), m_reader(std::move(reader)), m_nowMs(std::move(nowMs)) {}

HistoryDepthCache::~HistoryDepthCache() {
    // The hand-overs queued by finished reads are dropped.
    m_cancel.cancel();
    for (auto& read : m_reads) read.waitForFinished();
}

bool HistoryDepthCache::hasReadsInFlight() const {
    // Counts hand-overs, not running reads: a read that has finished but whose result has not yet
    // reached the main thread is still in flight.
    return m_pendingHandOvers > 0;
}

std::optional<HistoryDepthCache::Depths> HistoryDepthCache::current(const QString& appID) const {
    const auto it = m_entries.constFind(appID);
    return it == m_entries.constEnd() ? std::nullopt : it->depths;
}

std::optional<HistoryDepthCache::Depths> HistoryDepthCache::depth(const QString& appID,
                                                                  const std::optional<QDateTime>& stamp,
                                                                  std::function<void()> onUpdate) {
    const auto entry = m_entries.constFind(appID);
    if (entry != m_entries.constEnd() && entry->stamp == stamp) return entry->depths;
    const auto loading = m_loading.constFind(appID);
    // The same stamp is already being read, so no second read starts; this request's onUpdate is
    // not kept.
    if (loading != m_loading.constEnd() && *loading == stamp) return current(appID);
    // A failed read of this stamp is retried by its timer, not by every request.
    const auto failure = m_failures.constFind(appID);
    if (failure != m_failures.constEnd() && failure->stamp == stamp && m_nowMs() < failure->retryAt)
        return current(appID);
    startLoad(appID, stamp, std::move(onUpdate));
    return current(appID);
}

void HistoryDepthCache::startLoad(const QString& appID, const std::optional<QDateTime>& stamp,
                                  std::function<void()> onUpdate) {
    // Replaces the stamp of any read still running for this app, which makes finishLoad drop that
    // older result.
    m_loading.insert(appID, stamp);
    // Finished reads are pruned here so that the list the destructor waits on does not grow with
    // every load.
    m_reads.removeIf([](const auto& f) { return f.isFinished(); });
    ++m_pendingHandOvers;
    // The result always comes back as a queued call, never inline, even when the read is done before
    // this function returns.
    m_reads.append(qsw::runOnWorker<std::optional<Depths>>(
        this, m_cancel,
        [reader = m_reader, appID] {
            // Stays empty if the reader throws, so an exception is handled like a failed read.
            std::optional<Depths> depths;
            qsw::runCallback("history depth read", [&] { depths = reader(appID); });
            return depths;
        },
        [this, appID, stamp, onUpdate](qsw::WorkerOutcome<std::optional<Depths>> outcome) {
            // Counted down before finishLoad, so an onUpdate that asks hasReadsInFlight no longer
            // sees this read.
            --m_pendingHandOvers;
            finishLoad(appID, stamp, outcome.value.value_or(std::nullopt), onUpdate);
        }));
}

void HistoryDepthCache::finishLoad(const QString& appID, const std::optional<QDateTime>& stamp,
                                   const std::optional<Depths>& depths,
                                   const std::function<void()>& onUpdate) {
    const auto loading = m_loading.constFind(appID);
    // A newer request took over: its read decides.
    if (loading == m_loading.constEnd() || *loading != stamp) return;
    m_loading.remove(appID);
    if (depths) {
        m_failures.remove(appID);
        // Stored before onUpdate runs, so a callback that calls depth() with this stamp gets the
        // new value at once.
        m_entries.insert(appID, Entry{stamp, depths});
        if (onUpdate) qsw::runCallback("history depth update", onUpdate);
        return;
    }
    Failure& failure = m_failures[appID];
    // Repeated failures of one stamp double the delay up to maxRetryDelayMs: a base of 1000 ms
    // would give 1000, 2000, 4000 and so on. A different stamp starts again at the base, so the
    // old stamp must be compared before it is overwritten below.
    failure.delay = failure.stamp == stamp && failure.delay > 0 ? std::min(failure.delay * 2, maxRetryDelayMs)
                                                                : m_baseRetryMs;
    failure.stamp = stamp;
    failure.retryAt = m_nowMs() + failure.delay;
    // The timer is not cancelled when things change, so it checks on firing: it does nothing if
    // another stamp has failed since, a load is running, or this stamp's depths have arrived.
    // Having `this` as context drops it when the cache is destroyed.
    QTimer::singleShot(std::chrono::milliseconds(failure.delay), this, [this, appID, stamp, onUpdate] {
        const auto f = m_failures.constFind(appID);
        if (f == m_failures.constEnd() || f->stamp != stamp || m_loading.contains(appID)) return;
        const auto entry = m_entries.constFind(appID);
        if (entry != m_entries.constEnd() && entry->stamp == stamp) return;
        startLoad(appID, stamp, onUpdate);
    });
}

}  // namespace orv
