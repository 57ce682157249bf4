/*
 * Keeps report documents and attempt statuses as files under one folder, and picks out the failed
 * attempts still worth showing. Document calls turn an insight and app identifier into a path
 * through documentURL, so identifiers that fail its checks reach no file. saveStatus leaves the
 * files that statuses later gathers, and latestFailures filters such a list through isRelevant.
 * Both writing calls need setWriter first; the removing calls do not look at that flag.
 */
#include "Services/Storage/ReportStore.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include "Catalog/ReportPeriod.h"
#include "Model/Metrics/SyncSettings.h"
#include "Services/Storage/DataFileError.h"
#include "Services/Storage/DataPathError.h"
#include "Services/Storage/DataPaths.h"
#include "Services/Storage/DataStoreChanges.h"
#include "Services/Storage/JsonFileRead.h"
#include "Services/Storage/NotificationCenter.h"
#include "platform/AppLog.h"
#include "platform/DayMath.h"
#include "platform/JsonRecord.h"

namespace orv {

namespace {

constexpr auto kDates = json::DateForm::iso8601;
const QString kFolder = QStringLiteral("reports");
// The same name is used at two levels: inside an app's folder and directly in the reports folder.
const QString kOlderStatusName = QStringLiteral(".status.json");

// Only the decoded value is passed on, so a missing file and one that does not decode look the
// same to callers, which skip both.
std::optional<ReportStore::Status> readStatus(const DataPath& file) {
    return JsonFileRead<ReportStore::Status>::read(file).value;
}

// The match is exact, including case: "weekly" gives none, and isRelevant then treats the status
// as always relevant.
std::optional<ReportCadence> cadenceOf(const QString& text) {
    if (text == QLatin1String("Weekly")) return ReportCadence::weekly;
    if (text == QLatin1String("Monthly")) return ReportCadence::monthly;
    if (text == QLatin1String("Annual")) return ReportCadence::annual;
    return std::nullopt;
}

qint64 graceDays(ReportCadence cadence) {
    switch (cadence) {
        case ReportCadence::weekly:
            return 7;
        case ReportCadence::monthly:
            return 14;
        case ReportCadence::annual:
            return 31;
    }
    return 0;
}

// Whole days since 1970-01-01, rounded down (also before 1970).
qint64 utcDayNumber(const QDateTime& moment) {
    const qint64 seconds = moment.toSecsSinceEpoch();
    // Integer division truncates toward zero, so seconds before 1970 are negated and rounded up
    // first: -1 gives -(86400 / 86400) = -1, and -86400 gives -(172799 / 86400) = -1 as well,
    // while -86401 gives -2.
    return seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
}

// Both fromJson and toJson go through this one table, so a key or field changed here changes for
// reading and writing together, and status files already on disk must still decode.
constexpr json::RecordCodec statusCodec{
    json::dateField("attemptedAt", &ReportStore::Status::attemptedAt, kDates),
    json::field("appID", &ReportStore::Status::appID),
    json::field("appName", &ReportStore::Status::appName),
    json::field("cadence", &ReportStore::Status::cadence),
    json::field("backend", &ReportStore::Status::backend),
    json::field("error", &ReportStore::Status::error),
    json::field("isAuthFailure", &ReportStore::Status::isAuthFailure)};

}  // namespace

ReportStore::Status ReportStore::Status::fromJson(const json::Object& object) {
    return statusCodec.decode(object);
}

QJsonObject ReportStore::Status::toJson() const {
    return statusCodec.encode(*this);
}

ReportStore::ReportStore(const DataPaths& paths) : m_dir(paths.entry(kFolder)) {
    try {
        m_dir.makeFolder();
    } catch (const Error&) {
        // Reads find nothing; writes fail on their own terms.
    }
}

std::optional<DataPath> ReportStore::documentURL(const QString& insightID, const QString& appID) const {
    // Both identifiers are checked before a path is built; read, write and removeReports rely on
    // this instead of checking for themselves.
    if (!DataPaths::isReportID(insightID) || !DataPaths::isAppID(appID)) return std::nullopt;
    return DataPaths(m_dir.root()).reportDocument(appID, insightID);
}

std::optional<QString> ReportStore::read(const QString& insightID, const QString& appID) const {
    const auto location = documentURL(insightID, appID);
    if (!location) return std::nullopt;
    QFile file(location->path());
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got before a failure, so without this check a partly read
    // document would pass as the whole text.
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    // The decoder substitutes invalid bytes and carries on, so the error flag can only be asked
    // after decoding.
    if (decoder.hasError()) return std::nullopt;
    return text;
}

bool ReportStore::write(const QString& markdown, const QString& insightID, const QString& appID) const {
    if (!m_isWriter) {
        ORV_LOG(QStringLiteral("ReportStore: refusing to write a report from a non-writer process"));
        return false;
    }
    // Named from the insight's kind and day: report insights carry an empty subject.
    const auto location = documentURL(insightID, appID);
    if (!location) return false;
    try {
        location->write(markdown.toUtf8());
        return true;
    } catch (const Error& e) {
        // Not the error's detail: it names the document's path, and with it the app.
        ORV_LOG(QStringLiteral("ReportStore: failed to write a report for ") +
                AppLog::reference(QStringLiteral("app"), appID) + QStringLiteral(": ") + e.description());
        return false;
    }
}

QString ReportStore::cadenceFileName(const QString& cadence) {
    if (cadence == QLatin1String("Weekly")) return QStringLiteral("weekly");
    if (cadence == QLatin1String("Monthly")) return QStringLiteral("monthly");
    if (cadence == QLatin1String("Annual")) return QStringLiteral("annual");
    // Keeping only letters and digits keeps separators and dots out of the file name:
    // "Bi-Weekly/2" becomes "biweekly2".
    QString name;
    for (const QChar c : cadence.toLower())
        if (c.isLetterOrNumber()) name.append(c);
    return name;
}

void ReportStore::saveStatus(const Status& status) const {
    if (!m_isWriter) return;
    QByteArray bytes;
    try {
        // Encoding comes before any path is worked out or file touched, so a status that cannot be
        // encoded changes nothing on disk.
        bytes = json::encodeDocument(status);
    } catch (const Error&) {
        return;
    }
    // This folder-wide target stands only for a status without an app; the branch below replaces
    // it.
    DataPath target = m_dir.child(kOlderStatusName);
    std::optional<DataPath> replacedOlder;
    if (status.appID) {
        try {
            const DataPath folder = DataPaths(m_dir.root()).appFolder(m_dir.fileName(), *status.appID);
            target = folder.child(QStringLiteral(".status-") + cadenceFileName(status.cadence) +
                                  QStringLiteral(".json"));
            // An older file of another cadence must stay: when a Weekly status is saved over an
            // older Monthly one, that file may be the only record of the monthly attempt, and
            // statuses still reads it.
            if (const auto older = readStatus(folder.child(kOlderStatusName));
                older && older->cadence == status.cadence)
                replacedOlder = folder.child(kOlderStatusName);
        } catch (const Error&) {
            // An identifier that names no app folder cannot be given a status file.
            return;
        }
    }
    try {
        target.write(bytes);
    } catch (const Error&) {
        // The previous status stays as it was; nothing is posted.
        return;
    }
    // Only once the new file stands, so a failed write loses no status.
    if (replacedOlder) replacedOlder->removeRecursively();
    // The notification center may be null even for a writer; the status is then saved without an
    // announcement.
    if (m_notifications) DataStoreChanges::announce(*m_notifications, &DataStoreChanges::reportStatusChanged);
}

void ReportStore::removeReports(const QStringList& insightIDs, const QString& appID) const {
    for (const QString& insightID : insightIDs) {
        // An identifier without a location is passed over and the rest of the list is still
        // handled.
        if (const auto location = documentURL(insightID, appID)) location->removeRecursively();
    }
}

void ReportStore::remove(const QString& appID) const {
    // Checked first so that a bad identifier returns quietly; appFolder can throw for one, and
    // nothing here catches it.
    if (!DataPaths::isAppID(appID)) return;
    DataPaths(m_dir.root()).appFolder(kFolder, appID).removeRecursively();
}

QStringList ReportStore::appFolderNames() const {
    return QDir(m_dir.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Sources are read from most to least specific, and a later source only fills gaps: per-cadence
// files, then the app folder's older file, then the folder-wide one.
QList<ReportStore::Status> ReportStore::statuses() const {
    QHash<QString, Status> current;  // key: folder name, "|", cadence
    QSet<QString> foldersWithStatus;
    const auto key = [](const QString& folder, const Status& status) {
        return folder + QLatin1Char('|') + status.cadence;
    };

    for (const QString& folderName : appFolderNames()) {
        const DataPath folder = m_dir.child(folderName);
        // Status names begin with a dot, which makes them hidden files on Unix, so the listing
        // must ask for hidden entries. Sorting by name makes the outcome of duplicate cadences
        // predictable.
        const QStringList names =
            QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : names) {
            if (!name.startsWith(QLatin1String(".status-")) || !name.endsWith(QLatin1String(".json")))
                continue;
            if (auto status = readStatus(folder.child(name))) {
                current.insert(key(folderName, *status), *status);
                foldersWithStatus.insert(folderName);
            }
        }
        // The loop above passes this file over because its name lacks the dash after "status", so
        // it is read by name.
        if (auto older = readStatus(folder.child(kOlderStatusName))) {
            const QString olderKey = key(folderName, *older);
            // Beside a Weekly file, an older Weekly status is ignored but an older Monthly one is
            // added.
            if (!current.contains(olderKey)) {
                current.insert(olderKey, *older);
                foldersWithStatus.insert(folderName);
            }
        }
    }

    if (auto folderWide = readStatus(m_dir.child(kOlderStatusName))) {
        // The app identifier is compared with folder names, so one readable status of whatever
        // cadence in that app's folder is enough to shut the folder-wide one out.
        if (folderWide->appID && !foldersWithStatus.contains(*folderWide->appID)) {
            current.insert(key(*folderWide->appID, *folderWide), *folderWide);
        }
    }
    return current.values();
}

QMap<QString, ReportStore::Status> ReportStore::latestFailures(const QList<Status>& statuses,
                                                               const QString& today,
                                                               const SyncSettings& settings) {
    const auto isEnabled = [&settings](ReportCadence cadence) {
        switch (cadence) {
            case ReportCadence::weekly:
                return settings.weeklyReports;
            case ReportCadence::monthly:
                return settings.monthlyReports;
            case ReportCadence::annual:
                return settings.annualReports;
        }
        return false;
    };
    QMap<QString, Status> latest;
    for (const Status& status : statuses) {
        // Successes are dropped, not weighed as newer attempts, so a later weekly success does not
        // hide a monthly failure of the same app.
        if (!status.error || status.isAuthFailure || !status.appID) continue;
        if (!isRelevant(status, today, isEnabled)) continue;
        const auto it = latest.constFind(*status.appID);
        if (it == latest.constEnd() || it->attemptedAt < status.attemptedAt)
            latest.insert(*status.appID, status);
    }
    return latest;
}

bool ReportStore::isRelevant(const Status& status, const QString& today,
                             const std::function<bool(ReportCadence)>& isEnabled) {
    const auto cadence = cadenceOf(status.cadence);
    if (!cadence) return true;
    if (!isEnabled(*cadence)) return false;
    // The attempt is placed on its UTC day because `today` is a UTC day too; a local day could
    // fall in a different period near midnight.
    const QString attemptDay = DayMath::dayString(utcDayNumber(status.attemptedAt));
    const ReportPeriod period = ReportPeriod::lastComplete(*cadence, today);
    // A different period means a newer one has completed since the attempt, so the failure
    // concerns a report that is no longer the due one.
    if (ReportPeriod::lastComplete(*cadence, attemptDay) != period) return false;
    // The limit is inclusive: for a monthly period ending on day 100, day 114 still counts (14 <=
    // 14) and day 115 does not.
    return DayMath::dayNumber(today) - DayMath::dayNumber(period.end) <= graceDays(*cadence);
}

}  // namespace orv
