#pragma once
// The AI chat panel at the window's trailing side. In it the user asks about the selected app's data
// and reads the streamed answers of the AI tool chosen in the settings; the panel can swap the chat
// for the list of the app's saved chats. It owns one AIChatSession for its whole life (a new chat
// resets it), the chat on screen (AIChat, saved through the chat store after every turn) and the
// history list.
//
// Until a chat backend is usable the input and the send button are disabled and the empty state says
// why. Answers stream into the transcript, rendered at most every 50 ms, reusing the blocks already on
// screen; a finished answer gets a copy button and the disclaimer, and its question card when it ends
// with one. Nothing here reads files or runs tools on the main thread beyond the chat store's small
// files: the export and the tools run on workers and in child processes.
//
// Main thread.
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/Models/AIChat.h"
#include "app/Models/AIChatReply.h"
#include "app/Models/AIContext.h"
#include "app/Services/AI/AIChatSession.h"
#include "app/Views/AISignInPromptView.h"
#include "app/Views/ChatInputView.h"
#include "app/Views/ChatTranscriptViews.h"
#include "utils/CancelToken.h"

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace orv {

class AIChatHistoryViewController;
class AIChatStore;
class AIDataExporter;
class Analytics;
class CircularSpinner;
class DataStore;
class ErrorInsightsStore;
class NotificationCenter;

class AIChatViewController : public QWidget {
    Q_OBJECT
public:
    // A partial answer's last line with its half-received bold, italic and code spans closed, so they
    // render as spans while the answer streams; the final render uses the text as received.
    static QString closeUnfinishedMarkdown(const QString& text);

    struct Services {
        DataStore* store = nullptr;
        AIChatStore* chats = nullptr;
        AIDataExporter* exporter = nullptr;
        Analytics* analytics = nullptr;
        NotificationCenter* notifications = nullptr;
        // Where a signed-out tool is reported among the insights.
        ErrorInsightsStore* errorCards = nullptr;
        AIChatSession::Environment session;
        // The sign-in prompt's operations. Default: none (the prompt's button does nothing).
        AISignInPromptView::Operations signIn;
        // Whether a tool is signed in (blocking; run on a worker) for the one check of the empty state;
        // none when the tool is missing. Default: no check.
        std::function<std::optional<bool>(AIBackend)> signInStatus;
        std::function<void(const QUrl&)> openURL;
    };

    explicit AIChatViewController(QWidget* parent = nullptr);
    explicit AIChatViewController(Services services, QWidget* parent = nullptr);
    ~AIChatViewController() override;

    // Asked for the context of each message and of the empty-state suggestions.
    std::function<AIContext()> contextProvider;
    // How finished turns are saved. Default: the chat store.
    std::function<void(const AIChat&)> saveChat;

    // The chat backend now; none when the chat is unavailable.
    std::optional<AIBackend> chatBackend() const;
    void refreshAvailability();

    bool isHistoryVisible() const { return m_historyVisible; }
    void setHistoryVisible(bool visible, bool animated);
    const std::optional<QString>& historyAppID() const { return m_historyAppID; }
    void setHistoryAppID(const std::optional<QString>& appID);
    void refreshSuggestions();
    // A chat about an insight: titled after it, its question sent without a bubble.
    void startChat(const QString& question, const QString& title, const QStringList& suggestions);
    // Sends `text`, or the input's text when none.
    // `source`: "typed", "suggestion" or "question" (a question card's option).
    void send(const std::optional<QString>& text = std::nullopt,
              const QString& source = QStringLiteral("typed"));
    void resetChat(bool focusInput);
    void openChat(const AIChat& chat);
    // Saves a partly streamed answer as interrupted.
    void keepInterruptedAnswer();
    // Keeps what was streamed so far and ends the live chat.
    void endChat();

    AIChatSession* session() const { return m_session; }
    const std::optional<AIChat>& currentChat() const { return m_currentChat; }
    ChatInputView* inputField() const { return m_input; }
    QToolButton* sendButton() const { return m_action; }
    QToolButton* newChatButton() const { return m_newChat; }
    AIChatHistoryViewController* history() const { return m_history; }
    QLabel* emptyStateLabel() const { return m_emptyLabel; }
    QWidget* emptyState() const { return m_emptyState; }
    AISignInPromptView* emptyStatePrompt() const { return m_emptyStatePrompt.data(); }
    QWidget* suggestions() const { return m_suggestions; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QWidget* transcript() const { return m_transcript; }
    ChatAnswerView* streamingAnswer() const { return m_streaming.data(); }

    // Asks for the review sheet of the listing changes an answer proposed, for the chat's app (a
    // proposal naming another app is never offered). Nothing when the app is no longer tracked.
    void openListingFix(const ListingFixProposal& proposal);

Q_SIGNALS:
    // The window shows the review sheet of `proposal` for `app`.
    void listingFixRequested(const orv::TrackedApp& app, const orv::ListingFixProposal& proposal);
    // The chat history was shown or hidden.
    void historyVisibilityChanged(bool visible);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildView();
    void wireSession();
    void updateActionButton();
    void actionClicked();
    void beginTurn(const QString& text, const AIContext& context);
    void finishTurn(const std::optional<AIChatSession::TurnFailure>& failure);
    void renderStreaming();
    // "Gathering thoughts about this insight…" as the answer being streamed.
    void showInsightPlaceholder();
    // A link clicked in an answer.
    void openLink(const QUrl& url);
    void appendToTranscript(QWidget* view);
    void appendUserBubble(const QString& text);
    ChatAnswerView* appendAssistantMessage(const QString& text, const std::optional<QString>& answer,
                                           bool latest);
    // The reply's listing proposal when the chat offers it: one for the chat's app or naming none.
    std::optional<ListingFixProposal> offeredProposal(const AIChatReply& reply) const;
    void appendFailure(const QString& message);
    void appendNotice(const QString& text);
    void reportSignedOut(const AIChatSession::TurnFailure& failure);
    void addSignedOutCard(AIBackend backend);
    void checkSignInOnce();
    void showSignInPrompt(AIBackend backend);
    void recordUserMessage(const QString& text);
    void recordReply(const QString& text, const std::optional<AIChatSession::TurnFailure>& failure);
    void stampSession(AIChat& chat) const;
    void beginChat(const QString& title);
    void forgetDeletedChats(const QSet<QUuid>& ids);
    void setStatus(const std::optional<QString>& text);
    void tintNewChatIcon();
    void scrollToBottom();
    void sendSignal(int signal, QMap<QString, QString> parameters);
    QMap<QString, QString> chatParameters() const;

    Services m_services;
    AIChatSession* m_session = nullptr;
    AIChatHistoryViewController* m_history;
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

    std::optional<bool> m_shownAvailable;
    std::optional<AIChat> m_currentChat;
    std::optional<QString> m_historyAppID;
    bool m_historyVisible = false;
    bool m_didInterruptThisTurn = false;
    QString m_streamingText;
    QPointer<ChatAnswerView> m_streaming;
    QPointer<ChatAnswerView> m_lastAnswer;
    QPointer<ChatQuestionCard> m_activeQuestion;
    // The last question sent and its context, run again after signing in.
    std::optional<std::pair<QString, AIContext>> m_lastTurn;
    bool m_checkedSignIn = false;
    // Follow-up questions of a chat started from an insight, shown once after its first answer.
    QStringList m_insightQuestions;
    QPointer<AISignInPromptView> m_emptyStatePrompt;
    QTimer m_renderTimer;
    // Cancelled by the destructor: no worker answer reaches a half-destroyed owner.
    qsw::CancelToken m_cancel;
};

}  // namespace orv
