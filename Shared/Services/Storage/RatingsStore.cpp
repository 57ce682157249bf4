/*
 * Keeps three JSON maps per app in the "ratings" folder: counts by day, averages by day and a
 * storefront breakdown. The setters for a single day read the whole map, change one entry and
 * write it all back through writeMap(), which logs a failure and returns false. Counts and
 * breakdowns are cached until drop(), while averages are read from disk each time. mergeCounts()
 * then lays the counts over an app's daily metrics.
 */
#include "Services/Storage/RatingsStore.h"

#include <QFileInfo>

#include "Services/Storage/DataPathError.h"
#include "Services/Storage/JsonFileRead.h"
#include "Services/Storage/UnreadableFile.h"
#include "platform/AppLog.h"
#include "platform/JsonCoding.h"

namespace orv {

RatingsStore::RatingsStore(DataPaths paths) : m_paths(std::move(paths)) {}

std::optional<RatingsStore::Counts> RatingsStore::readCounts(const DataPath& file) {
    return JsonFileRead<Counts>::read(file).value;
}

RatingsStore::Counts RatingsStore::counts(const QString& appID) {
    const auto cached = m_cache.constFind(appID);
    if (cached != m_cache.cend()) return *cached;
    std::optional<Counts> read;
    try {
        read = readCounts(m_paths.appFile(QStringLiteral("ratings"), appID, QStringLiteral(".json")));
    } catch (const DataPathError&) {
    }
    // Absence is cached too: the counts are asked for by every metrics view.
    const Counts result = read.value_or(Counts());
    m_cache.insert(appID, result);
    return result;
}

std::optional<RatingsStore::Counts> RatingsStore::storefrontRatings(const QString& appID) {
    const auto cached = m_breakdownCache.constFind(appID);
    if (cached != m_breakdownCache.cend()) return *cached;
    std::optional<Counts> read;
    try {
        read = readCounts(
            m_paths.appFile(QStringLiteral("ratings"), appID, QStringLiteral("-storefronts.json")));
    } catch (const DataPathError&) {
    }
    // Unlike in counts(), absence is not cached here, so a breakdown file that appears later is
    // found by the next call.
    if (read) m_breakdownCache.insert(appID, *read);
    return read;
}

RatingsStore::Counts RatingsStore::averages(const QString& appID) const {
    try {
        return readCounts(m_paths.appFile(QStringLiteral("ratings"), appID, QStringLiteral("-average.json")))
            .value_or(Counts());
    } catch (const DataPathError&) {
        return {};
    }
}

bool RatingsStore::writeMap(const Counts& map, const QString& appID, const QString& suffix,
                            const QString& what, bool keepUnreadable) const {
    const QString reference = AppLog::reference(QStringLiteral("app"), appID);
    try {
        const DataPath file = m_paths.appFile(QStringLiteral("ratings"), appID, suffix);
        // Encoded before anything on disk is touched, so an encoding error leaves the old file in
        // place.
        const QByteArray bytes = json::encodeDocument(map, /*pretty=*/false);
        // Set by the callers that add one day to what they could read. An unreadable file gave
        // them an empty map, so writing over it would lose its other days; moving it aside keeps
        // them.
        if (keepUnreadable && JsonFileRead<Counts>::read(file).isUnreadable()) {
            const auto movedTo = UnreadableFile::setAside(file);
            if (!movedTo) throw Error(QStringLiteral("The unreadable file could not be set aside."));
            ORV_LOG(QStringLiteral("RatingsStore: the unreadable %1 file of %2 was set aside as %3")
                        .arg(what, reference, *movedTo));
        }
        // Folders are the data store's to make: a missing "ratings" fails like any write.
        if (!QFileInfo(QFileInfo(file.path()).absolutePath()).isDir())
            throw Error(QStringLiteral("The ratings folder is missing."));
        file.write(bytes);
        return true;
    } catch (const Error& error) {
        ORV_LOG(QStringLiteral("RatingsStore: failed to save %1 for %2: %3")
                    .arg(what, reference, error.description()));
        return false;
    }
}

bool RatingsStore::setCount(double count, const QString& day, const QString& appID) {
    Counts map = counts(appID);
    map.insert(day, count);
    // Cached before the write, so after a failed save the day stays in memory and goes out with
    // the next setCount() for this app.
    m_cache.insert(appID, map);
    return writeMap(map, appID, QStringLiteral(".json"), QStringLiteral("ratings"), true);
}

bool RatingsStore::setBreakdown(const Counts& storefronts, const QString& appID) {
    // The new map replaces the old one whole and nothing is merged from disk, hence no need to
    // keep an unreadable file.
    m_breakdownCache.insert(appID, storefronts);
    return writeMap(storefronts, appID, QStringLiteral("-storefronts.json"), QStringLiteral("breakdown"),
                    false);
}

bool RatingsStore::setAverage(double average, const QString& day, const QString& appID) {
    Counts map = averages(appID);
    map.insert(day, average);
    return writeMap(map, appID, QStringLiteral("-average.json"), QStringLiteral("average"), true);
}

void RatingsStore::drop(const QString& appID) {
    m_cache.remove(appID);
    m_breakdownCache.remove(appID);
}

DailyMetrics RatingsStore::countOnlyDay(double count) {
    DailyMetrics day;
    // Marks a day that exists only because a count was stored for it, apart from days that came
    // with report data.
    day.hasReportData = false;
    day.ratingCount = count;
    return day;
}

// A day already in daily keeps its other figures and gets the new count; a day found only in
// counts is added. With daily holding the 1st and counts the 1st and 2nd, the result has both, the
// 2nd as a count-only day.
DailyMetricsByDay RatingsStore::mergeCounts(const Counts& counts, DailyMetricsByDay daily) {
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        auto day = daily.find(it.key());
        if (day != daily.end())
            day->second.ratingCount = it.value();
        else
            daily.emplace(it.key(), countOnlyDay(it.value()));
    }
    return daily;
}

QString RatingsStore::dayString(const QDateTime& time, const QTimeZone& zone) {
    // The zone decides the day: 23:30 UTC on 9 March is "2024-03-10" in a zone two hours ahead.
    const QDate date = time.toTimeZone(zone).date();
    if (!date.isValid()) return QStringLiteral("0000-00-00");
    // Zero padding makes text order equal date order for four-digit years, and the invalid-date
    // text above sorts before them all.
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

}  // namespace orv
