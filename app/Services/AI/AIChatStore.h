#pragma once
// The saved chats, one JSON file per chat: <data folder>/ai-chats/<app ID>/<CHAT-UUID>.json (folders
// 0700, files 0600, written atomically; keys sorted, dates "2025-05-01T12:34:56Z"). The only reader
// and writer of these files. Keeps each app's chats in memory once read, newest-created first, at
// most 200 per app (saving a 201st deletes the oldest-created); a chat without messages is never
// written nor listed. A file that does not read as a chat is left in place, left out, and logged once
// per store.
//
// historyDidChange(appID) fires synchronously from save() and delete(). Views never wait for a folder:
// they ask with request(), which reads it on a worker, and take cachedChats() once chatsLoaded(appID)
// fired. What was saved or deleted while that read ran is laid over its result; a read overtaken by
// the sweep or by a blocking load() is dropped. load() reads at once, for callers that must have the
// answer now (counting a demo app's chats before hiding it). Writes are single small files and stay
// on the main thread.
//
// Main thread.
#include <QHash>
#include <QObject>
#include <QSet>
#include <QUuid>

#include "Services/Storage/DataPaths.h"
#include "app/Models/AI/AIChat.h"
#include "utils/CancelToken.h"

namespace orv {

class AIChatStore : public QObject {
    Q_OBJECT
public:
    static constexpr int limit = 200;

    explicit AIChatStore(const QString& dataRoot, QObject* parent = nullptr);
    ~AIChatStore() override;

    // Newest-created first; empty for an app without chats (or an identifier that is no app's).
    // Blocks on the folder when it was not read yet.
    QList<AIChat> load(const QString& appID);
    // The app's chats when its folder was read, else none.
    std::optional<QList<AIChat>> cachedChats(const QString& appID) const;
    // Reads the app's folder on a worker unless it was read or is being read; chatsLoaded follows.
    void request(const QString& appID);
    std::optional<AIChat> chat(const QUuid& id, const QString& appID);
    void save(const AIChat& chat);
    void remove(const QList<QUuid>& ids, const QString& appID);
    // Forgets and deletes the chats of every app not in `tracked`.
    void sweepOrphaned(const QSet<QString>& tracked);

    static QString fileName(const QUuid& id);

Q_SIGNALS:
    void historyDidChange(const QString& appID);
    // A read asked for with request() reached the cache.
    void chatsLoaded(const QString& appID);

private:
    // A folder as read: the chats with messages, and the files that did not read as chats.
    struct FolderRead {
        QList<AIChat> chats;
        QList<std::pair<QString, QString>> unreadable;  // path, "<name>: <error>"
    };
    // What changed while a worker read the folder, laid over its result.
    struct PendingRead {
        quint64 ticket = 0;
        QHash<QUuid, AIChat> saved;
        QSet<QUuid> removed;
    };
    static FolderRead readFolder(const QString& folderPath);
    void applyRead(const QString& appID, FolderRead read, const PendingRead& pending);
    QList<AIChat>& cached(const QString& appID);
    void trimToLimit(const QString& appID);
    std::optional<DataPath> appFolder(const QString& appID) const;

    DataPaths m_paths;
    DataPath m_root;
    QHash<QString, QList<AIChat>> m_cache;
    QHash<QString, PendingRead> m_reads;
    quint64 m_lastTicket = 0;
    QSet<QString> m_unreadable;
    // Cancelled by the destructor: a folder read answers no store that is gone.
    qsw::CancelToken m_cancel;
};

}  // namespace orv
