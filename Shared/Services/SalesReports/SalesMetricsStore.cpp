#include "Services/SalesReports/SalesMetricsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "Services/SalesReports/SalesReportArchive.h"
#include "Services/Storage/DataPathError.h"
#include "platform/AppLog.h"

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

// Writes `file` unless the stored one decodes with equal days. The days go as soon as they are
// encoded, before the text is made, so a year of days, its JSON tree and its text are never all held
// at once (with the stored file's days dropped before any of them).
bool writeUnlessUnchanged(const DataPath& path, SalesMetricsFile file) {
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
    return true;
}

}  // namespace

bool SalesMetricsStore::write(const SalesMetricsFile& file, const QString& appID) const {
    return writeUnlessUnchanged(fileURL(appID), file);
}

QStringList SalesMetricsStore::project(const SalesReportArchive& archive, const QUuid& accountID,
                                       const QSet<QString>& appIDs, const ExchangeRates& rates,
                                       const QDateTime& now) const {
    QStringList apps(appIDs.cbegin(), appIDs.cend());
    std::sort(apps.begin(), apps.end());  // plain text order: "1000" before "999"

    QStringList changed;
    for (const QString& appID : apps) {
        // One app at a time: its days with their territory and device splits are the bulk of the
        // work's memory, and they go before the next app's are summed. The mapping of one app is the
        // same as its part of a mapping of all.
        SalesReportArchive::MappedDays mapped = archive.mappedDays(accountID, {appID}, rates);
        const auto days = mapped.find(appID);
        if (days == mapped.end() || days->second.empty()) {
            if (!file(appID)) continue;
            try {
                remove(appID);
            } catch (const Error&) {
                // The file stays; the app's days still changed, so it is reported.
            }
            changed.append(appID);
            continue;
        }
        try {
            if (writeUnlessUnchanged(fileURL(appID), SalesMetricsFile{now, std::move(days->second)}))
                changed.append(appID);
        } catch (const Error& e) {
            ORV_LOG(QStringLiteral("Sales reports: couldn’t save mapped days for ") +
                    AppLog::reference(QStringLiteral("app"), appID) + QStringLiteral(": ") + e.description());
        }
    }
    return changed;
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
