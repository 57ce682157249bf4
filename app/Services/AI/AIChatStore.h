#pragma once
// The saved chats, one JSON file per chat: <data folder>/ai-chats/<app ID>/<CHAT-UUID>.json (folders
// 0700, files 0600, written atomically; keys sorted, dates "2025-05-01T12:34:56Z"). The only reader
// and writer of these files. Keeps each app's chats in memory once read, newest-created first, at
// most 200 per app (saving a 201st deletes the oldest-created); a chat without messages is never
// written nor listed. A file that does not read as a chat is left in place, left out, and logged once
// per store.
//
// historyDidChange(appID) fires synchronously from save() and delete(). Chats are a few kilobytes and
// an app folder is read once per run, so the store reads and writes on the main thread.
//
// Main thread.
#include <QHash>
#include <QObject>
#include <QSet>
#include <QUuid>

#include "Services/Storage/DataPaths.h"
#include "app/Models/AIChat.h"

namespace orv {

class AIChatStore : public QObject {
    Q_OBJECT
public:
    static constexpr int limit = 200;

    explicit AIChatStore(const QString& dataRoot, QObject* parent = nullptr);

    // Newest-created first; empty for an app without chats (or an identifier that is no app's).
    QList<AIChat> load(const QString& appID);
    std::optional<AIChat> chat(const QUuid& id, const QString& appID);
    void save(const AIChat& chat);
    void remove(const QList<QUuid>& ids, const QString& appID);
    // Forgets and deletes the chats of every app not in `tracked`.
    void sweepOrphaned(const QSet<QString>& tracked);

    static QString fileName(const QUuid& id);

Q_SIGNALS:
    void historyDidChange(const QString& appID);

private:
    QList<AIChat> readFolder(const QString& appID);
    QList<AIChat>& cached(const QString& appID);
    void trimToLimit(const QString& appID);
    std::optional<DataPath> appFolder(const QString& appID) const;

    DataPaths m_paths;
    DataPath m_root;
    QHash<QString, QList<AIChat>> m_cache;
    QSet<QString> m_unreadable;
};

}  // namespace orv
