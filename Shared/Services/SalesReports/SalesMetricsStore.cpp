#include "Services/SalesReports/SalesMetricsStore.h"

#include <QFileInfo>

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
    const DataPath file = fileURL(appID);
    const QFileInfo info(file.path());
    if (!info.exists() && !info.isSymLink())
        throw Error(QStringLiteral("The sales metrics file could not be deleted."), 0,
                    QStringLiteral("There is no such file."));
    // Through the checked path: never through a "sales-metrics" that is a link to elsewhere.
    if (!file.removeRecursively())
        throw Error(QStringLiteral("The sales metrics file could not be deleted."));
}

}  // namespace orv
