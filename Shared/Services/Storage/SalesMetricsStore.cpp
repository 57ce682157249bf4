#include "Services/Storage/SalesMetricsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Model/Sales/SalesMetricsFileDecoder.h"
#include "Services/Storage/AppFileCopies.h"
#include "Services/Storage/DataPathError.h"
#include "Services/Storage/DecodedFileCache.h"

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

// The stored file's bytes with the room after them that the sales decoder reads in place; nothing
// when there is no file or it cannot be read (a writer replaces either).
std::optional<QByteArray> storedBytes(const DataPath& path) {
    QFile file(path.path());
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = DecodedFileCache<SalesMetricsFile>::readPadded(file, file.size());
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

// Writes `file` unless the stored one decodes with equal days, then its compact copy from the text
// written. Years of an app's days with their splits decode to many times their text, so the stored
// file is compared a day at a time as it is read, never decoded whole beside the new days; and the
// new days go one by one as their text is made, never held beside a JSON tree of them all.
bool writeUnlessUnchanged(const DataPaths& paths, const QString& appID, const DataPath& path,
                          SalesMetricsFile file) {
    // The stored file's compact copy, while it is bound to the file as it stands, holds the extent of
    // its days: days that begin or end elsewhere differ, whatever lies between (as a new day does), and
    // the file need not be read.
    const std::optional<CompactCopy::Identity> identity = CompactCopy::Identity::ofFile(path.path());
    std::optional<DayExtent> storedExtent;
    if (identity && identity->settled())
        storedExtent = AppFileCopies::salesExtent(paths, appID, *identity, std::nullopt);
    if (!storedExtent || *storedExtent == SalesMetricsFile::extent(file.days)) {
        const std::optional<QByteArray> stored = storedBytes(path);
        if (stored && SalesMetricsFileDecoder::sameDays(*stored, file.days)) return false;
    }
    const QByteArray text = SalesMetricsFile::writtenText(std::move(file));
    path.write(text);
    AppFileCopies::writeSales(paths, appID, path, text);
    return true;
}

}  // namespace

bool SalesMetricsStore::hasFile(const QString& appID) const {
    try {
        const std::optional<QByteArray> bytes = storedBytes(fileURL(appID));
        if (!bytes) return false;
        SalesMetricsFileDecoder::decodeFigures(*bytes);
        return true;
    } catch (const Error&) {
        return false;
    }
}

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
