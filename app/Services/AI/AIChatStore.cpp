#include "app/Services/AI/AIChatStore.h"

#include <QDir>
#include <QFile>
#include <algorithm>

#include "platform/AppLog.h"
#include "platform/JsonCoding.h"

namespace orv {

namespace {

const QString kChatsFolder = QStringLiteral("ai-chats");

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
        QFile::setPermissions(m_root.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    } catch (const std::exception&) {
        // A later save reports the failure.
    }
}

QString AIChatStore::fileName(const QUuid& id) {
    return json::uuidString(id) + QStringLiteral(".json");
}

std::optional<DataPath> AIChatStore::appFolder(const QString& appID) const {
    if (!DataPaths::isAppID(appID)) return std::nullopt;
    return m_paths.appFolder(kChatsFolder, appID);
}

QList<AIChat> AIChatStore::readFolder(const QString& appID) {
    QList<AIChat> chats;
    const std::optional<DataPath> folder = appFolder(appID);
    if (!folder) return chats;
    const QStringList names = QDir(folder->path()).entryList(QDir::Files | QDir::Hidden, QDir::NoSort);
    for (const QString& name : names) {
        if (!name.endsWith(QLatin1String(".json"))) continue;
        const QString path = folder->child(name).path();
        try {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) throw orv::Error(file.errorString());
            AIChat chat = AIChat::fromJson(json::Object::parse(file.readAll()));
            if (!chat.messages.isEmpty()) chats.append(std::move(chat));
        } catch (const orv::Error& error) {
            if (!m_unreadable.contains(path)) {
                m_unreadable.insert(path);
                ORV_LOG(QStringLiteral("AIChatStore: couldn\u2019t read ") + name + QStringLiteral(": ") +
                        error.description());
            }
        }
    }
    sortNewestFirst(chats);
    return chats;
}

QList<AIChat>& AIChatStore::cached(const QString& appID) {
    auto found = m_cache.find(appID);
    if (found == m_cache.end()) found = m_cache.insert(appID, readFolder(appID));
    return *found;
}

QList<AIChat> AIChatStore::load(const QString& appID) {
    return cached(appID);
}

std::optional<AIChat> AIChatStore::chat(const QUuid& id, const QString& appID) {
    for (const AIChat& chat : cached(appID))
        if (chat.id == id) return chat;
    return std::nullopt;
}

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
    QList<AIChat>& chats = cached(chat.appID);
    chats.removeIf([&](const AIChat& other) { return other.id == chat.id; });
    chats.append(chat);
    sortNewestFirst(chats);
    trimToLimit(chat.appID);
    Q_EMIT historyDidChange(chat.appID);
}

void AIChatStore::trimToLimit(const QString& appID) {
    QList<AIChat>& chats = cached(appID);
    if (chats.size() <= limit) return;
    const DataPath folder = *appFolder(appID);
    for (qsizetype i = limit; i < chats.size(); ++i) folder.child(fileName(chats[i].id)).removeRecursively();
    chats.resize(limit);
}

void AIChatStore::remove(const QList<QUuid>& ids, const QString& appID) {
    if (ids.isEmpty()) return;
    const QSet<QUuid> gone(ids.begin(), ids.end());
    if (const std::optional<DataPath> folder = appFolder(appID))
        for (const QUuid& id : gone) folder->child(fileName(id)).removeRecursively();
    cached(appID).removeIf([&](const AIChat& chat) { return gone.contains(chat.id); });
    Q_EMIT historyDidChange(appID);
}

void AIChatStore::sweepOrphaned(const QSet<QString>& tracked) {
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if (tracked.contains(it.key()))
            ++it;
        else
            it = m_cache.erase(it);
    }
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
