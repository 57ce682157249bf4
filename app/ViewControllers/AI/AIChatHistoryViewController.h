#pragma once
// The list of the current app's saved chats that the chat panel shows in place of the chat: newest
// first under date headers ("Today", "Yesterday", "3 days ago", ...), each row the chat's title and
// its age. Selecting another chat reports it; clicking the open chat reports that; the row's context
// menu deletes one chat or every chat below it, each after a window-modal confirmation. Header rows
// cannot be selected. Rows read "title, age" to accessibility tools.
//
// It reloads when the chat store reports a change (any app) and when `reloadRequested` is called for
// the tracked apps' change; the chats come from the store (small files, read once per app per run).
//
// Main thread.
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/Models/AI/AIChat.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;

namespace orv {

class AIChatStore;

class AIChatHistoryViewController : public QWidget {
    Q_OBJECT
public:
    struct Row {
        std::optional<QString> header;
        std::optional<AIChat> chat;
    };

    explicit AIChatHistoryViewController(AIChatStore* store, QWidget* parent = nullptr);

    // Default: the current time.
    std::function<QDateTime()> now;

    const std::optional<QString>& appID() const { return m_appID; }
    void setAppID(const std::optional<QString>& appID);
    const std::optional<QUuid>& currentChatID() const { return m_currentChatID; }
    void setCurrentChatID(const std::optional<QUuid>& id);

    void reload();
    void syncSelection();
    std::optional<AIChat> chatAt(int row) const;
    QList<AIChat> chatsBelow(int row) const;
    void deleteChats(const QList<QUuid>& ids, const QString& appID);
    // The context menu of a row (empty for a header or no row).
    void fillMenu(QMenu& menu, int row);
    // The two confirmations; the chats are deleted when the first button is chosen.
    void confirmDeleteChat(const AIChat& chat);
    void confirmDeleteBelow(const AIChat& anchor, const QList<AIChat>& below);

    const QList<Row>& rows() const { return m_rows; }
    QListWidget* list() const { return m_list; }
    QLabel* emptyLabel() const { return m_empty; }

Q_SIGNALS:
    // The user selected another chat than the current one.
    void chatSelected(const orv::AIChat& chat);
    // The user clicked the current chat.
    void currentChatSelected();
    // The user deleted chats from the store (one or every one below a row).
    void chatsDeleted(const QSet<QUuid>& ids);

private:
    void selectionChanged();
    void clicked(QListWidgetItem* item);

    AIChatStore* m_store;
    std::optional<QString> m_appID;
    std::optional<QUuid> m_currentChatID;
    QList<Row> m_rows;
    QLabel* m_title;
    QListWidget* m_list;
    QLabel* m_empty;
    bool m_syncing = false;
};

}  // namespace orv
