/*
 * Keeps each chat as a JSON file in its app's folder, with a list per app in memory, newest first.
 * A list is filled either at once by cached() or on a worker by request(), and both end in
 * applyRead(). Saves and removals made while a worker reads are noted in m_reads and laid over its
 * result, so an older view of the disk does not undo them. The maps are used on the object's own
 * thread; the worker runs only readFolder().
 */
#include "app/Services/AI/AIChatStore.h"

#include <QDir>
#include <QFile>
#include <algorithm>

#include "platform/AppLog.h"
#include "platform/JsonCoding.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

const QString kChatsFolder = QStringLiteral("ai-chats");

// Chats with the same creation time keep the order they had.
void sortNewestFirst(QList<AIChat>& chats) {
    std::stable_sort(chats.begin(), chats.end(),
                     [](const AIChat& a, const AIChat& b) { return a.createdAt > b.createdAt; });
}

QString appReference(const QString& appID) {
    return AppLog::reference(QStringLiteral("app"), appID);
}

}  // namespace

AIChatStore::AIChatStore(const QString& dataRoot, QObject* parent)
    : QObject(parent), m_paths(dataRoot), m_root(m_paths.entry(kChatsFolder)) {
    try {
        m_root.makeFolder();
        // Only the owner may list, enter or change the folder, since the files below it hold the
        // text of chats.
        QFile::setPermissions(m_root.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    } catch (const std::exception&) {
        // A later save reports the failure.
    }
}

// Cancels the token that the worker reads were started with.
AIChatStore::~AIChatStore() {
    m_cancel.cancel();
}

// Saving, trimming and removing all build the name here, so they reach the same file for one ID.
QString AIChatStore::fileName(const QUuid& id) {
    return json::uuidString(id) + QStringLiteral(".json");
}

// The ID becomes a folder name, so anything that is not an app ID gets no path. Loading then gives
// an empty list, and saving is refused.
std::optional<DataPath> AIChatStore::appFolder(const QString& appID) const {
    if (!DataPaths::isAppID(appID)) return std::nullopt;
    return m_paths.appFolder(kChatsFolder, appID);
}

// Uses no members, so it can run on a worker. A file that fails to open or parse is noted and the
// loop goes on, so one bad file costs one chat. The order is left to applyRead().
AIChatStore::FolderRead AIChatStore::readFolder(const QString& folderPath) {
    FolderRead read;
    const QStringList names = QDir(folderPath).entryList(QDir::Files | QDir::Hidden, QDir::NoSort);
    for (const QString& name : names) {
        if (!name.endsWith(QLatin1String(".json"))) continue;
        const QString path = QDir(folderPath).filePath(name);
        try {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) throw orv::Error(file.errorString());
            AIChat chat = AIChat::fromJson(json::Object::parse(file.readAll()));
            if (!chat.messages.isEmpty()) read.chats.append(std::move(chat));
        } catch (const orv::Error& error) {
            read.unreadable.append({path, name + QStringLiteral(": ") + error.description()});
        }
    }
    return read;
}

// Pending changes win over the disk. Example: the read found A and B, and meanwhile A was removed
// and B saved again. Both are taken out of the result and the new B is added, leaving one chat. An
// unreadable path is logged only the first time.
void AIChatStore::applyRead(const QString& appID, FolderRead read, const PendingRead& pending) {
    for (const auto& [path, problem] : read.unreadable) {
        if (m_unreadable.contains(path)) continue;
        m_unreadable.insert(path);
        ORV_LOG(QStringLiteral("AIChatStore: couldn\u2019t read ") + problem);
    }
    QList<AIChat>& chats = read.chats;
    chats.removeIf([&](const AIChat& chat) {
        return pending.removed.contains(chat.id) || pending.saved.contains(chat.id);
    });
    for (const AIChat& chat : pending.saved) chats.append(chat);
    sortNewestFirst(chats);
    // Has to come before trimToLimit(), which goes through cached(): without the entry that would
    // start another read and end up here again.
    m_cache.insert(appID, std::move(chats));
    trimToLimit(appID);
}

// A miss reads the folder on the calling thread. The reference points into m_cache, so it must not
// be kept across a change to that map.
QList<AIChat>& AIChatStore::cached(const QString& appID) {
    auto found = m_cache.find(appID);
    if (found != m_cache.end()) return *found;
    // A read running on a worker is overtaken: its result is dropped, what changed meanwhile kept.
    const PendingRead pending = m_reads.take(appID);
    const std::optional<DataPath> folder = appFolder(appID);
    applyRead(appID, folder ? readFolder(folder->path()) : FolderRead(), pending);
    return m_cache[appID];
}

QList<AIChat> AIChatStore::load(const QString& appID) {
    return cached(appID);
}

// Does not read the disk. No value means not read yet; an empty list means read, with no chats.
std::optional<QList<AIChat>> AIChatStore::cachedChats(const QString& appID) const {
    const auto found = m_cache.constFind(appID);
    if (found == m_cache.constEnd()) return std::nullopt;
    return *found;
}

// At most one read per app is awaited. chatsLoaded is not sent when the list is already in memory,
// nor when cached() overtakes the read.
void AIChatStore::request(const QString& appID) {
    if (m_cache.contains(appID) || m_reads.contains(appID)) return;
    const quint64 ticket = ++m_lastTicket;
    m_reads.insert(appID, PendingRead{ticket, {}, {}});
    const std::optional<DataPath> folder = appFolder(appID);
    const QString path = folder ? folder->path() : QString();
    qsw::runOnWorker<FolderRead>(
        this, m_cancel, [path] { return path.isEmpty() ? FolderRead() : readFolder(path); },
        [this, appID, ticket](qsw::WorkerOutcome<FolderRead> outcome) {
            const auto found = m_reads.constFind(appID);
            // Example: the read with ticket 4 loses its entry to a sweep and a new request takes
            // 5. When 4 comes back it finds 5 and is dropped, leaving the entry for its own read.
            if (found == m_reads.constEnd() || found->ticket != ticket) return;
            const PendingRead pending = m_reads.take(appID);
            applyRead(appID, outcome.value ? std::move(*outcome.value) : FolderRead(), pending);
            Q_EMIT chatsLoaded(appID);
        });
}

std::optional<AIChat> AIChatStore::chat(const QUuid& id, const QString& appID) {
    for (const AIChat& chat : cached(appID))
        if (chat.id == id) return chat;
    return std::nullopt;
}

// The file is written first. If that fails, the list in memory stays as it was and no signal goes
// out, so memory does not show a chat the disk lacks.
void AIChatStore::save(const AIChat& chat) {
    if (chat.messages.isEmpty()) return;
    const std::optional<DataPath> folder = appFolder(chat.appID);
    if (chat.appID.isEmpty() || !folder) {
        ORV_LOG(QStringLiteral("AIChatStore: refusing to save a chat with no app"));
        return;
    }
    try {
        folder->child(fileName(chat.id)).write(json::writeDocument(chat.toJson(), true));
    } catch (const orv::Error& error) {
        ORV_LOG(QStringLiteral("AIChatStore: failed to save a chat for ") + appReference(chat.appID) +
                QStringLiteral(": ") + error.description());
        return;
    }
    if (m_cache.contains(chat.appID)) {
        QList<AIChat>& chats = m_cache[chat.appID];
        // Saving a known chat replaces it, so an ID stands in the list once.
        chats.removeIf([&](const AIChat& other) { return other.id == chat.id; });
        chats.append(chat);
        sortNewestFirst(chats);
        trimToLimit(chat.appID);
    } else {
        // Not read yet: the read, started now if need be, adds it and trims.
        request(chat.appID);
        // request() enters the record before it starts the worker, so this finds it whether the
        // read is new or already running. A save after a removal cancels that removal.
        PendingRead& pending = m_reads[chat.appID];
        pending.removed.remove(chat.id);
        pending.saved.insert(chat.id, chat);
    }
    Q_EMIT historyDidChange(chat.appID);
}

// The list is sorted, so what lies past the limit is the oldest. The files go before resize(),
// which discards the IDs needed to name them.
void AIChatStore::trimToLimit(const QString& appID) {
    QList<AIChat>& chats = cached(appID);
    if (chats.size() <= limit) return;
    // Can be dereferenced because a list this long holds chats, and those get in only through a
    // valid app folder.
    const DataPath folder = *appFolder(appID);
    for (qsizetype i = limit; i < chats.size(); ++i) folder.child(fileName(chats[i].id)).removeRecursively();
    chats.resize(limit);
}

// Repeated IDs count once. During a read the IDs are also noted as removed, because the worker may
// have read the files before they were deleted. The signal is sent even if no chat matched.
void AIChatStore::remove(const QList<QUuid>& ids, const QString& appID) {
    if (ids.isEmpty()) return;
    const QSet<QUuid> gone(ids.begin(), ids.end());
    if (const std::optional<DataPath> folder = appFolder(appID))
        for (const QUuid& id : gone) folder->child(fileName(id)).removeRecursively();
    if (const auto cache = m_cache.find(appID); cache != m_cache.end())
        cache->removeIf([&](const AIChat& chat) { return gone.contains(chat.id); });
    else if (const auto read = m_reads.find(appID); read != m_reads.end())
        for (const QUuid& id : gone) {
            read->saved.remove(id);
            read->removed.insert(id);
        }
    Q_EMIT historyDidChange(appID);
}

// Deletes the folder of any app not in the set, so the set must be complete: an empty one clears
// all chats. Dropping the entries in m_reads first makes results still on their way count for
// nothing. Symbolic links are left out of the listing.
void AIChatStore::sweepOrphaned(const QSet<QString>& tracked) {
    m_cache.removeIf([&](const auto& entry) { return !tracked.contains(entry.key()); });
    m_reads.removeIf([&](const auto& entry) { return !tracked.contains(entry.key()); });
    const QStringList folders =
        QDir(m_root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : folders) {
        if (tracked.contains(name)) continue;
        ORV_LOG(QStringLiteral("AIChatStore: dropping orphaned chats for ") + appReference(name));
        m_cache.remove(name);
        m_root.child(name).removeRecursively();
    }
}

}  // namespace orv
