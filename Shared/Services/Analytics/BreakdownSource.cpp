/*
 * Reads an app's analytics database one open at a time and turns an exception into an absent
 * answer plus an entry in a process-wide log. The reads that take a cache folder go through
 * readWith, which runs a callback in a transaction on a fresh read-only store and then settles the
 * log; the callback leaves its result in a variable of its caller. Listeners are told only when
 * the log's entry for that path changed, so repeated failures of one kind stay quiet.
 */
#include "Services/Analytics/BreakdownSource.h"

#include <QFileInfo>

#include "Services/Database/SQLiteError.h"
#include "Services/Database/StoreTransaction.h"
#include "Services/Storage/DataStoreChanges.h"
#include "Services/Storage/NotificationCenter.h"
#include "platform/AppLog.h"
#include "utils/Error.h"

namespace orv {

namespace {

// notificationCenter() takes and releases the log's mutex before the announcement starts. The
// mutex is not recursive, so announcing while holding it would deadlock a listener that asks the
// log on the same thread.
void postAvailabilityChange() {
    if (NotificationCenter* center = BreakdownSource::FailureLog::shared().notificationCenter())
        DataStoreChanges::announce(*center, &DataStoreChanges::analyticsAvailabilityChanged);
}

}  // namespace

// The log is never deleted, so a read that runs while statics are being destroyed at exit still
// finds it.
BreakdownSource::FailureLog& BreakdownSource::FailureLog::shared() {
    static FailureLog* log = new FailureLog();
    return *log;
}

void BreakdownSource::FailureLog::setNotificationCenter(NotificationCenter* center) {
    std::lock_guard lock(m_mutex);
    m_center = center;
}

NotificationCenter* BreakdownSource::FailureLog::notificationCenter() const {
    std::lock_guard lock(m_mutex);
    return m_center;
}

bool BreakdownSource::FailureLog::clear(const QString& path) {
    std::lock_guard lock(m_mutex);
    return m_byPath.erase(path) > 0;
}

bool BreakdownSource::FailureLog::record(Availability availability, const QString& path) {
    std::lock_guard lock(m_mutex);
    // try_emplace leaves an existing entry untouched, so the old state is still there to compare.
    // For one path, recording busy, busy, corrupt returns true, false, true.
    auto [it, inserted] = m_byPath.try_emplace(path, availability);
    if (inserted) return true;
    if (it->second == availability) return false;
    it->second = availability;
    return true;
}

// Answers a copy, because another thread may erase the entry once the lock is released.
std::optional<BreakdownSource::Availability> BreakdownSource::FailureLog::last(const QString& path) const {
    std::lock_guard lock(m_mutex);
    auto it = m_byPath.find(path);
    if (it == m_byPath.end()) return std::nullopt;
    return it->second;
}

// Exceptions of neither type, including those thrown by a read's callback, count as unreadable.
BreakdownSource::Availability BreakdownSource::availability(const std::exception& error) {
    if (const auto* store = dynamic_cast<const AnalyticsStoreError*>(&error))
        return store->kind() == AnalyticsStoreError::Kind::unsupportedVersion
                   ? Availability::unsupportedVersion
                   : Availability::unreadable;
    if (const auto* sqlite = dynamic_cast<const SQLiteError*>(&error)) {
        switch (sqlite->code()) {
            // SQLITE_BUSY and SQLITE_LOCKED: a lock is in the way, so a later read may succeed.
            case 5:
            case 6:
                return Availability::busy;
            // SQLITE_CORRUPT and SQLITE_NOTADB: the file's content is at fault.
            case 11:
            case 26:
                return Availability::corrupt;
            default:
                return Availability::unreadable;
        }
    }
    return Availability::unreadable;
}

BreakdownSource::Availability BreakdownSource::availability(const DataPath& cacheDir) {
    const DataPath file = cacheDir.child(QLatin1String(databaseFileName));
    // The file check comes before the log, so an entry left from a file since removed cannot hide
    // that there is no store. A recorded failure is then repeated until a successful read clears
    // it; only without one is the store opened as a probe.
    if (!QFileInfo::exists(file.path())) return Availability::noStoreYet;
    if (auto recorded = FailureLog::shared().last(file.path())) return *recorded;
    try {
        AnalyticsStore store(file, true);
        return Availability::ready;
    } catch (const std::exception& error) {
        return availability(error);
    }
}

void BreakdownSource::noteReadable(const QString& path) {
    if (FailureLog::shared().clear(path)) postAvailabilityChange();
}

bool BreakdownSource::readWith(const DataPath& cacheDir, const std::function<void(AnalyticsStore&)>& body) {
    const DataPath file = cacheDir.child(QLatin1String(databaseFileName));
    const QString path = file.path();
    if (!QFileInfo::exists(path)) {
        // A missing file is not a failure. Its old entry goes, or a database made anew at this
        // path would be reported with the earlier failure.
        if (FailureLog::shared().clear(path)) postAvailabilityChange();
        return false;
    }
    try {
        AnalyticsStore store(file, true);
        StoreTransaction transaction(store, StoreTransaction::deferred());
        body(store);
        transaction.commit();
    } catch (const std::exception& error) {
        if (FailureLog::shared().record(availability(error), path)) postAvailabilityChange();
        ORV_LOG(QStringLiteral("BreakdownSource: %1 unreadable: %2")
                    .arg(QLatin1String(databaseFileName), qsw::describe(error)));
        return false;
    }
    // The transaction and the store ended with the try block, so listeners run with this read's
    // connection already gone.
    if (FailureLog::shared().clear(path)) postAvailabilityChange();
    return true;
}

std::optional<BreakdownFile> BreakdownSource::readBreakdown(
    const DataPath& cacheDir, const QString& report, const std::optional<QString>& from,
    const std::optional<QString>& through, const std::optional<QSet<QString>>& metrics,
    const std::optional<BreakdownDimension>& dimension, bool summed) {
    std::optional<BreakdownFile> file;
    readWith(cacheDir, [&](AnalyticsStore& store) {
        file = readBreakdown(store, report, from, through, metrics, dimension, summed);
    });
    return file;
}

std::optional<BreakdownFile> BreakdownSource::readBreakdown(
    AnalyticsStore& store, const QString& report, const std::optional<QString>& from,
    const std::optional<QString>& through, const std::optional<QSet<QString>>& metrics,
    const std::optional<BreakdownDimension>& dimension, bool summed) {
    return store.breakdownFile(report, from, through, metrics, dimension, summed);
}

std::optional<BreakdownFile> BreakdownSource::summedBreakdown(const DataPath& cacheDir, const QString& report,
                                                              const std::optional<QString>& from,
                                                              const std::optional<QString>& through,
                                                              const QStringList& metrics,
                                                              BreakdownDimension dimension) {
    // The set drops repeated metrics. An empty list becomes an empty set, which is not the same as
    // nullopt: nullopt sets no metric filter at all.
    return readBreakdown(cacheDir, report, from, through, QSet<QString>(metrics.begin(), metrics.end()),
                         dimension, true);
}

std::optional<BreakdownFile> BreakdownSource::breakdown(const DataPath& cacheDir, const QString& report,
                                                        const std::optional<QString>& from,
                                                        const std::optional<QString>& through,
                                                        const QStringList& metrics,
                                                        BreakdownDimension dimension) {
    return readBreakdown(cacheDir, report, from, through, QSet<QString>(metrics.begin(), metrics.end()),
                         dimension);
}

std::optional<BreakdownFile> BreakdownSource::reportBreakdown(const DataPath& cacheDir,
                                                              const QString& report) {
    return readBreakdown(cacheDir, report, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

std::optional<BreakdownFile> BreakdownSource::breakdown(const DataPath& cacheDir, const QString& report,
                                                        const std::optional<QString>& from,
                                                        const std::optional<QString>& through) {
    return readBreakdown(cacheDir, report, from, through, std::nullopt, std::nullopt);
}

std::optional<AnalyticsStore::Extent> BreakdownSource::extent(const DataPath& cacheDir,
                                                              const QString& report) {
    std::optional<AnalyticsStore::Extent> extent;
    // Absent covers both a failed read and a report without an extent; a caller that must tell
    // them apart asks availability().
    readWith(cacheDir, [&](AnalyticsStore& store) { extent = store.extent(report); });
    return extent;
}

std::optional<bool> BreakdownSource::hasData(const DataPath& cacheDir, const QString& report) {
    // Here the two cases stay apart: nullopt means the database was not read, false that it was
    // read and holds nothing for the report.
    return read<bool>(cacheDir, [&](AnalyticsStore& store) { return store.hasData(report); });
}

}  // namespace orv
