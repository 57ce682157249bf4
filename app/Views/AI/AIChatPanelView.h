#pragma once
// The AI chat panel's widgets: the header with the new-chat button, the transcript (entries above the
// status row), the empty state with its text and suggestions, the input row with the send/stop button,
// and the holder the history list is shown in instead of the chat. It paints and reports; what it shows
// comes from its controller. Texts are plain text.
//
// suggestionChosen fires when a suggestion bubble (of the empty state or of an insight's follow-ups)
// is clicked.
//
// Main thread.
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace orv {

class ChatInputView;
class CircularSpinner;

class AIChatPanelView : public QWidget {
    Q_OBJECT
public:
    explicit AIChatPanelView(QWidget* parent = nullptr);
    ~AIChatPanelView() override;

    ChatInputView* inputField() const { return m_input; }
    QToolButton* sendButton() const { return m_action; }
    QToolButton* newChatButton() const { return m_newChat; }
    QLabel* emptyStateLabel() const { return m_emptyLabel; }
    QWidget* emptyState() const { return m_emptyState; }
    QWidget* suggestions() const { return m_suggestions; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QWidget* transcript() const { return m_transcript; }
    // Where the history list is placed; shown instead of the chat by showHistory.
    QWidget* historyContainer() const { return m_historyHolder; }

    void setInputEnabled(bool enabled);
    void setEmptyState(const QString& text, const QStringList& suggestions);
    // The action button: stop while a turn runs, send otherwise.
    void setRunning(bool running);
    void setStatus(const std::optional<QString>& text);
    // A prompt standing in for the empty state's text, above the suggestions.
    void showEmptyStatePrompt(QWidget* prompt);

    void appendToTranscript(QWidget* view);
    void appendUserBubble(const QString& text);
    void appendFailure(const QString& message);
    void appendNotice(const QString& text);
    // The row of an insight's follow-up questions; one at a time, and a second call while it is shown
    // does nothing.
    void appendSuggestions(const QStringList& questions);
    // Takes that row out of the transcript.
    void removeSuggestions();
    // Everything but the status row goes.
    void clearTranscript();
    void showTranscript();
    void showEmptyState();
    void scrollToBottom();
    void showHistory(bool visible, bool animated);

Q_SIGNALS:
    void suggestionChosen(const QString& question);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildView();
    void tintNewChatIcon();

    QWidget* m_chatContent;
    QToolButton* m_newChat;
    QScrollArea* m_scroll;
    QWidget* m_transcript;
    QVBoxLayout* m_transcriptLayout;
    QWidget* m_emptyState;
    QLabel* m_emptyLabel;
    QWidget* m_suggestions;
    QVBoxLayout* m_suggestionsLayout;
    QWidget* m_statusRow;
    CircularSpinner* m_spinner;
    QLabel* m_statusLabel;
    ChatInputView* m_input;
    QToolButton* m_action;
    QWidget* m_historyHolder = nullptr;
    QPointer<QWidget> m_followUps;
};

}  // namespace orv
