#include "Services/Storage/RatingsStore.h"

#include <QFile>

#include "Services/Storage/DataPathError.h"
#include "platform/JsonCoding.h"

namespace orv {

RatingsStore::RatingsStore(DataPaths paths) : m_paths(std::move(paths)) {}

std::optional<RatingsStore::Counts> RatingsStore::readCounts(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    try {
        return json::decodeDocument<QMap<QString, double>>(file.readAll());
    } catch (const Error&) {
        return std::nullopt;
    }
}

RatingsStore::Counts RatingsStore::counts(const QString& appID) {
    const auto cached = m_cache.constFind(appID);
    if (cached != m_cache.cend()) return *cached;
    std::optional<Counts> read;
    try {
        read = readCounts(m_paths.appFile(QStringLiteral("ratings"), appID, QStringLiteral(".json")).path());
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
            m_paths.appFile(QStringLiteral("ratings"), appID, QStringLiteral("-storefronts.json")).path());
    } catch (const DataPathError&) {
    }
    if (read) m_breakdownCache.insert(appID, *read);
    return read;
}

void RatingsStore::drop(const QString& appID) {
    m_cache.remove(appID);
    m_breakdownCache.remove(appID);
}

DailyMetrics RatingsStore::countOnlyDay(double count) {
    DailyMetrics day;
    day.hasReportData = false;
    day.ratingCount = count;
    return day;
}

DailyMetricsByDay RatingsStore::mergeCounts(const Counts& counts,
                                                      DailyMetricsByDay daily) {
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
    const QDate date = time.toTimeZone(zone).date();
    if (!date.isValid()) return QStringLiteral("0000-00-00");
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

}  // namespace orv
