#include "Services/Storage/SalesMetricsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Services/Storage/AppFileCopies.h"
#include "Services/Storage/DataPathError.h"

namespace orv {

SalesMetricsStore::SalesMetricsStore(const DataPaths& paths)
    : m_paths(paths), m_root(paths.entry(QStringLiteral("sales-metrics"))) {}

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

QStringList SalesMetricsStore::storedAppIDs() const {
    const QString suffix = QStringLiteral(".json");
    QStringList ids;
    for (const QString& name :
         QDir(m_root.path())
             .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDir::Unsorted))
        if (name.endsWith(suffix)) ids.append(name.chopped(suffix.size()));
    return ids;
}

namespace {

// Writes `file` unless the stored one decodes with equal days, then its compact copy from the text
// written. The days go as soon as they are encoded, before the text is made, so a year of days, its
// JSON tree and its text are never all held at once (with the stored file's days dropped before any
// of them).
bool writeUnlessUnchanged(const DataPaths& paths, const QString& appID, const DataPath& path,
                          SalesMetricsFile file) {
    {
        const JsonFileRead<SalesMetricsFile> stored = JsonFileRead<SalesMetricsFile>::read(path);
        if (stored.value && stored.value->days == file.days) return false;
    }
    QByteArray text;
    {
        const QJsonObject tree = file.toJson();
        file = SalesMetricsFile{};
        text = json::writeDocument(tree, false);
    }
    path.write(text);
    AppFileCopies::writeSales(paths, appID, path, text);
    return true;
}

}  // namespace

bool SalesMetricsStore::write(SalesMetricsFile file, const QString& appID) const {
    return writeUnlessUnchanged(m_paths, appID, fileURL(appID), std::move(file));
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
