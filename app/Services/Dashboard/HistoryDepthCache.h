#pragma once
// The last reading of each app's analytics history depth (per report, how far back the snapshot, the
// ongoing requests and the baseline reach), keyed by a stamp the caller supplies: the dashboard passes
// its metrics file's generation time, so the app's analytics database is read once per publication.
// When the stamp changes the cache reads again on a pool thread and, once the new reading is in
// place, calls the caller back; meanwhile the caller keeps getting the previous reading.
//
// A read that fails (the database cannot be opened or read) records nothing: the previous reading
// stays, and the same stamp is read again after a back-off (5 s, doubling up to 5 min), so a database
// that was busy or being replaced does not hide the depths until the next publication.
//
// Main thread: depth() and the callbacks. The destructor waits for reads still running.
#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "Model/Metrics/ReportHistoryDepth.h"
#include "Services/Storage/DataPaths.h"
#include "utils/CancelToken.h"

namespace orv {

class HistoryDepthCache : public QObject {
    Q_OBJECT
public:
    using Depths = QList<ReportHistoryDepth>;
    // Runs on a pool thread: the app's depths, empty without a database, nothing when it cannot be
    // read.
    using Reader = std::function<std::optional<Depths>(const QString& appID)>;

    // Reads "cache/instances/<appID>/analytics.sqlite" of the data folder.
    explicit HistoryDepthCache(const DataPaths& paths, QObject* parent = nullptr);
    HistoryDepthCache(Reader reader, std::function<qint64()> nowMs, QObject* parent = nullptr);
    ~HistoryDepthCache() override;

    // The app's cached reading, possibly older than `stamp`, or nothing before its first reading.
    // Starts a read when the reading is not for `stamp` and none for it is running; `onUpdate` runs
    // once that read has stored a new reading (at most once per read). Never blocks.
    std::optional<Depths> depth(const QString& appID, const std::optional<QDateTime>& stamp,
                                std::function<void()> onUpdate);

    // Whether a read or its hand-over to the main thread is still under way.
    bool hasReadsInFlight() const;

    // The first retry delay after a failed read; it doubles per failure up to maxRetryDelayMs.
    void setRetryDelayMs(qint64 ms) { m_baseRetryMs = ms; }
    static constexpr qint64 defaultRetryDelayMs = 5000;
    static constexpr qint64 maxRetryDelayMs = 300000;

private:
    struct Entry {
        std::optional<QDateTime> stamp;
        std::optional<Depths> depths;
    };
    struct Failure {
        std::optional<QDateTime> stamp;
        qint64 retryAt = 0;
        qint64 delay = 0;
    };

    void startLoad(const QString& appID, const std::optional<QDateTime>& stamp,
                   std::function<void()> onUpdate);
    void finishLoad(const QString& appID, const std::optional<QDateTime>& stamp,
                    const std::optional<Depths>& depths, const std::function<void()>& onUpdate);
    std::optional<Depths> current(const QString& appID) const;

    Reader m_reader;
    std::function<qint64()> m_nowMs;
    qint64 m_baseRetryMs = defaultRetryDelayMs;
    QHash<QString, Entry> m_entries;
    // The stamp of the read in flight per app; a key is present exactly while a read runs.
    QHash<QString, std::optional<QDateTime>> m_loading;
    QHash<QString, Failure> m_failures;
    // The pool reads, waited for on destruction; their results come back as queued calls.
    QList<QFuture<void>> m_reads;
    qsw::CancelToken m_cancel;
    int m_pendingHandOvers = 0;
};

}  // namespace orv
