/*
 * Turns catalogue releases into stored versions, and stored versions into timeline events. load()
 * is the way in from the disk: events() derives its list from it, while record() and
 * recordFailure() change a copy of what it gives and hand that to save(). save() writes before it
 * touches the caches, so after a failed write readers still get what they got before. The writer
 * flag starts off, so setWriter() has to come before the first record.
 */
#include "Services/Storage/VersionEventsStore.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <algorithm>

#include "Services/Storage/DataPaths.h"
#include "Services/Storage/DataStoreChanges.h"
#include "Services/Storage/NotificationCenter.h"
#include "platform/AppLog.h"
#include "platform/JsonCoding.h"

namespace orv {

namespace {

const QString kFolder = QStringLiteral("version-events");
constexpr auto kDates = json::DateForm::iso8601;

QString appReference(const QString& appID) {
    return AppLog::reference(QStringLiteral("app"), appID);
}

// An older agent's file: the events it derived, turned back into the versions they stand for.
VersionEventsStore::File fileFromOlderEvents(const QList<AppEvent>& events) {
    static const QString prefix = QStringLiteral("v");
    static const QString suffix = QStringLiteral(" Released");
    VersionEventsStore::File file;
    for (const AppEvent& event : events) {
        VersionEventsStore::File::Version version;
        const QString label = event.label.trimmed();
        // The size test asks for at least one character between prefix and suffix. "v2.4.1
        // Released" has 15 characters, so mid(1, 5) gives "2.4.1"; "v Released" has just the 10 of
        // prefix and suffix and is kept whole as the version.
        version.version =
            label.startsWith(prefix) && label.endsWith(suffix) && label.size() > prefix.size() + suffix.size()
                ? label.mid(prefix.size(), label.size() - prefix.size() - suffix.size())
                : label;
        version.date = event.date;
        if (event.platform) version.platform = *event.platform;
        file.versions.append(version);
    }
    // Dates are "yyyy-MM-dd" text, so comparing them as strings gives day order.
    std::stable_sort(file.versions.begin(), file.versions.end(),
                     [](const auto& a, const auto& b) { return a.date < b.date; });
    return file;
}

}  // namespace

VersionEventsStore::File::Version VersionEventsStore::File::Version::fromJson(const json::Object& o) {
    Version v;
    v.version = o.get<QString>(QStringLiteral("version"));
    v.date = o.get<QString>(QStringLiteral("date"));
    v.platform = o.get<QString>(QStringLiteral("platform"), QStringLiteral("IOS"));
    return v;
}

QJsonObject VersionEventsStore::File::Version::toJson() const {
    return json::ObjectBuilder()
        .set(QStringLiteral("version"), version)
        .set(QStringLiteral("date"), date)
        .set(QStringLiteral("platform"), platform);
}

VersionEventsStore::File VersionEventsStore::File::fromJson(const json::Object& o) {
    File f;
    f.versions = o.get<QList<Version>>(QStringLiteral("versions"));
    f.checkedAt = o.getOptionalDate(QStringLiteral("checkedAt"), kDates);
    f.lastError = o.getOptional<QString>(QStringLiteral("lastError"));
    return f;
}

QJsonObject VersionEventsStore::File::toJson() const {
    return json::ObjectBuilder()
        .set(QStringLiteral("versions"), versions)
        .setDate(QStringLiteral("checkedAt"), checkedAt, kDates)
        // Without the secrets a server may have echoed into it.
        .set(QStringLiteral("lastError"),
             lastError ? std::optional<QString>(AppLog::redactSecrets(*lastError)) : std::nullopt);
}

// The kind is passed on as the base class's code and kind() casts it back, so the enumerators'
// numbers are the error codes.
VersionEventsStore::Error::Error(Kind kind)
    : orv::Error(
          kind == Kind::notWriter
              ? QStringLiteral("Version events can only be written by the agent.")
              : QStringLiteral("The stored version events could not be read, so they were left alone."),
          int(kind)) {}

VersionEventsStore::VersionEventsStore(const DataPaths& paths) : m_dir(paths.entry(kFolder)) {
    try {
        m_dir.makeFolder();
    } catch (const orv::Error&) {
        // Reads find nothing; the first save makes the folder or fails on its own terms.
    }
}

DataPath VersionEventsStore::fileURL(const QString& appID) const {
    return DataPaths(m_dir.root()).appFile(kFolder, appID, QStringLiteral(".json"));
}

VersionEventsStore::Load VersionEventsStore::load(const QString& appID) {
    if (const auto it = m_cache.constFind(appID); it != m_cache.constEnd()) return {LoadStatus::loaded, *it};
    if (!DataPaths::isAppID(appID)) return {LoadStatus::unreadable, std::nullopt};
    QFile f(fileURL(appID).path());
    if (!f.open(QIODevice::ReadOnly)) {
        // A failed open means fresh only when nothing is at the path. A file that exists but will
        // not open must not count as fresh, or the next save would replace it.
        if (!QFileInfo::exists(f.fileName())) return {LoadStatus::fresh, File()};
        ORV_LOG(QStringLiteral("VersionEventsStore: events for %1 could not be read; leaving them alone")
                    .arg(appReference(appID)));
        return {LoadStatus::unreadable, std::nullopt};
    }
    const QByteArray bytes = f.readAll();
    File file;
    try {
        // readAll() returns the bytes it got even when reading stops midway, so the device's error
        // is checked before the parse and a partly read file counts as unreadable.
        if (f.error() != QFileDevice::NoError) throw orv::Error(f.errorString());
        const QJsonValue document = json::parseDocument(bytes);
        file = document.isArray()
                   ? fileFromOlderEvents(json::Coder<QList<AppEvent>>::decode(document, QString()))
                   : json::Coder<File>::decode(document, QString());
    } catch (const orv::Error&) {
        ORV_LOG(QStringLiteral("VersionEventsStore: events for %1 are unreadable; leaving them alone")
                    .arg(appReference(appID)));
        return {LoadStatus::unreadable, std::nullopt};
    }
    m_cache.insert(appID, file);
    return {LoadStatus::loaded, file};
}

QList<AppEvent> VersionEventsStore::events(const QString& appID) {
    if (const auto it = m_eventCache.constFind(appID); it != m_eventCache.constEnd()) return *it;
    const Load loaded = load(appID);
    // Returns before the list is cached, so an unreadable file is tried again on the next call.
    if (!loaded.file) return {};
    QList<AppEvent> result;
    for (const File::Version& version : loaded.file->versions) {
        AppEvent event;
        event.date = version.date;
        event.label = QStringLiteral("v") + version.version + QStringLiteral(" Released");
        event.type = EventType::version;
        event.origin = EventOrigin::versionHistory;
        event.platform = version.platform;
        result.append(event);
    }
    // load() keeps an object file in its stored order, so the date order is made here and not
    // taken for granted.
    std::stable_sort(result.begin(), result.end(),
                     [](const AppEvent& a, const AppEvent& b) { return a.date < b.date; });
    // For a fresh app this caches the empty list although load() caches nothing. A file that turns
    // up later is seen by load() at once, but by events() only after an invalidate.
    m_eventCache.insert(appID, result);
    return result;
}

QList<AppEvent> VersionEventsStore::newEvents(const QList<AppEvent>& imported,
                                              const QList<AppEvent>& existing) {
    QList<AppEvent> ownVersions;
    for (const AppEvent& e : existing)
        if (e.type == EventType::version) ownVersions.append(e);
    if (ownVersions.isEmpty()) return imported;
    QList<AppEvent> result;
    for (const AppEvent& event : imported) {
        const QString label = event.label.trimmed().toLower();
        const bool matched = std::any_of(ownVersions.begin(), ownVersions.end(), [&](const AppEvent& own) {
            // An own event without a platform stands for every platform. An own "v2.0 Released"
            // for IOS hides an imported IOS event of the same day whatever its label, but leaves
            // one of another platform in the result.
            const bool samePlatform = !own.platform || own.platform == event.platform;
            return samePlatform && (own.label.trimmed().toLower() == label || own.date == event.date);
        });
        if (!matched) result.append(event);
    }
    return result;
}

bool VersionEventsStore::isCheckDue(const QString& appID, const QDateTime& now) {
    const Load loaded = load(appID);
    if (!loaded.file || !loaded.file->checkedAt) return true;
    // 72000 seconds are 20 hours: after a check at 08:00 the next is due from 04:00 the following
    // day. A `now` earlier than checkedAt gives a negative distance, so no check is due.
    return loaded.file->checkedAt->secsTo(now) >= checkInterval;
}

VersionEventsStore::Load VersionEventsStore::loadForWriting(const QString& appID) {
    Load loaded = load(appID);
    if (loaded.status == LoadStatus::unreadable) {
        // load() answers unreadable for a malformed identifier too, so the identifier is checked
        // first and the error below is left for a file that is there but cannot be read.
        DataPaths::checkAppID(appID);
        throw Error(Error::Kind::unreadableExistingFile);
    }
    return loaded;
}

int VersionEventsStore::record(const QList<CatalogueRelease>& fetched, const QString& appID,
                               const QDateTime& now) {
    if (!m_isWriter) {
        ORV_LOG(
            QStringLiteral("VersionEventsStore: refusing to write version events from a non-writer process"));
        throw Error(Error::Kind::notWriter);
    }
    // Loaded and fresh both carry a File and loadForWriting() throws for unreadable, so the
    // optional is filled here. `file` is a copy: an exception before save() leaves the cached one
    // as it was.
    File file = *loadForWriting(appID).file;

    using Identity = QPair<QString, QString>;  // version, platform
    QSet<Identity> stored;
    for (const File::Version& version : file.versions) stored.insert({version.version, version.platform});
    QMap<Identity, QString> fetchedDates;
    QList<File::Version> added;
    for (const CatalogueRelease& release : fetched) {
        const Identity identity{release.versionDisplay, release.platform};
        // The date is noted before the duplicate test so that a stored release gets its date
        // refreshed too. With 2.4 stored and 2.4, 2.5 (3 May) and 2.5 (4 May) fetched for one
        // platform, one version is added, the loop below dates it 4 May, and the result is 1.
        fetchedDates.insert(identity, release.releaseDate);
        if (stored.contains(identity)) continue;
        stored.insert(identity);
        added.append({release.versionDisplay, release.releaseDate, release.platform});
    }
    // A release the catalogue has re-dated moves; of two fetched entries for one release the later
    // one wins.
    file.versions += added;
    for (File::Version& version : file.versions) {
        // A stored release that the catalogue did not list this time has no entry here and stays
        // with its old date.
        const auto it = fetchedDates.constFind({version.version, version.platform});
        if (it != fetchedDates.constEnd()) version.date = *it;
    }
    // Sorting has to follow the re-dating, which can change the order of versions already stored.
    std::stable_sort(file.versions.begin(), file.versions.end(),
                     [](const File::Version& a, const File::Version& b) { return a.date < b.date; });
    file.checkedAt = now;
    file.lastError.reset();
    save(file, appID);
    return int(added.size());
}

// Moving checkedAt makes a failed check wait the full interval like a successful one. For an app
// without a file this creates one with an empty version list.
void VersionEventsStore::recordFailure(const QString& message, const QString& appID, const QDateTime& now) {
    if (!m_isWriter) throw Error(Error::Kind::notWriter);
    File file = *loadForWriting(appID).file;
    file.checkedAt = now;
    file.lastError = message;
    save(file, appID);
}

void VersionEventsStore::save(const File& file, const QString& appID) {
    const DataPath path = fileURL(appID);
    path.write(json::writeDocument(file.toJson(), /*pretty=*/true));
    m_cache.insert(appID, file);
    // The derived events must be gone before the announcement, since an observer may ask for them
    // straight away and would get the old list.
    m_eventCache.remove(appID);
    if (m_notifications)
        DataStoreChanges::announce(*m_notifications, &DataStoreChanges::eventsChanged, appID);
}

QStringList VersionEventsStore::storedAppIDs() const {
    return DataPaths(m_dir.root()).storedAppIDs(kFolder);
}

void VersionEventsStore::remove(const QString& appID) {
    invalidate(appID);
    if (DataPaths::isAppID(appID)) fileURL(appID).removeRecursively();
}

// Both entries go together: events() looks at its own cache first, so one left behind would hide a
// newly read file.
void VersionEventsStore::invalidate(const QString& appID) {
    m_cache.remove(appID);
    m_eventCache.remove(appID);
}

void VersionEventsStore::invalidateAll() {
    m_cache.clear();
    m_eventCache.clear();
}

}  // namespace orv
