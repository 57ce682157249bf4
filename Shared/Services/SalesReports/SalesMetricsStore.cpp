#include "Services/SalesReports/SalesMetricsStore.h"

#include <QFile>

#include "Services/Storage/DataPathError.h"

namespace orv {

SalesMetricsStore::SalesMetricsStore(const DataPaths& paths)
    : m_root(paths.entry(QStringLiteral("sales-metrics"))) {}

DataPath SalesMetricsStore::fileURL(const QString& appID) const {
    DataPaths::checkAppID(appID);
    return m_root.child(appID + QStringLiteral(".json"));
}

JsonFileRead<SalesMetricsFile> SalesMetricsStore::read(const QString& appID) const {
    return JsonFileRead<SalesMetricsFile>::read(fileURL(appID));
}

std::optional<SalesMetricsFile> SalesMetricsStore::file(const QString& appID) const {
    try {
        return read(appID).value;
    } catch (const DataPathError&) {
        return std::nullopt;
    }
}

void SalesMetricsStore::remove(const QString& appID) const {
    QFile file(fileURL(appID).path());
    if (!file.remove())
        throw Error(QStringLiteral("The sales metrics file could not be deleted."), 0, file.errorString());
}

}  // namespace orv
