#pragma once
// The AI chat panel at the window's trailing side: the list of past chats about the app (hidden until
// asked for), the empty-state text for the screen the window shows, and the message field with its
// Send button. Until a chat backend is set up the panel says so and sends nothing.
//
// Main thread.
#include <QWidget>
#include <functional>
#include <optional>

#include "app/Models/AIContext.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace orv {

class AIChatViewController : public QWidget {
    Q_OBJECT
public:
    explicit AIChatViewController(QWidget* parent = nullptr);

    // Asked for the context of each message and of the empty-state text.
    std::function<AIContext()> contextProvider;
    std::function<void(bool visible)> onHistoryVisibilityChanged;
    // Whether a chat backend can be used; none here yet.
    std::function<bool()> hasBackend;

    bool isHistoryVisible() const { return m_historyVisible; }
    void setHistoryVisible(bool visible, bool animated);
    const std::optional<QString>& historyAppID() const { return m_historyAppID; }
    void setHistoryAppID(const std::optional<QString>& appID);
    void refreshSuggestions();
    // Starts a chat about an insight; nothing without a backend.
    void startChat(const QString& question, const QString& title, const QStringList& suggestions);
    // Keeps what was streamed so far and ends the live chat.
    void endChat() {}

    QPlainTextEdit* inputField() const { return m_input; }
    QPushButton* sendButton() const { return m_send; }
    QListWidget* historyList() const { return m_history; }
    QLabel* emptyStateLabel() const { return m_emptyState; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool backendUsable() const { return hasBackend && hasBackend(); }
    QListWidget* m_history;
    QLabel* m_title;
    QLabel* m_emptyState;
    QPlainTextEdit* m_input;
    QPushButton* m_send;
    bool m_historyVisible = false;
    std::optional<QString> m_historyAppID;
};

}  // namespace orv
