#pragma once
// The AI chat panel at the window's trailing side. In it the user asks about the selected app's data
// and reads the streamed answers of the AI tool chosen in the settings; the panel can swap the chat
// for the list of the app's saved chats. It wires its AIChatPanelModel (availability, sign-in, the
// turn, the chat on screen) to the panel's widgets (AIChatPanelView, which it is), owns the one
// AIChatSession the model drives for the panel's whole life (a new chat resets it) and the history
// list, and saves chats through the chat store after every turn.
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
#include <functional>
#include <optional>

#include "app/Models/AI/AIChat.h"
#include "app/Models/AI/AIChatPanelModel.h"
#include "app/Models/AI/AIChatReply.h"
#include "app/Models/AI/AIContext.h"
#include "app/Services/AI/AIChatSession.h"
#include "app/Views/AI/AIChatPanelView.h"
#include "app/Views/AI/AISignInPromptView.h"
#include "app/Views/AI/ChatInputView.h"
#include "app/Views/AI/ChatTranscriptViews.h"

namespace orv {

class AIChatHistoryViewController;
class AIChatStore;
class AIDataExporter;
class Analytics;
class DataStore;
class ErrorInsightsStore;
class NotificationCenter;

class AIChatViewController : public AIChatPanelView {
    Q_OBJECT
public:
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
        // Whether the tool keeps a sign-in on this computer (blocking; run on a worker). Default: it
        // does.
        std::function<bool(AIBackend)> hadSignIn;
        std::function<void(const QUrl&)> openURL;
    };

    explicit AIChatViewController(QWidget* parent = nullptr);
    explicit AIChatViewController(Services services, QWidget* parent = nullptr);
    ~AIChatViewController() override;

    // Asked for the context of each message and of the empty-state suggestions.
    std::function<AIContext()> contextProvider;

    // The chat backend now; none when the chat is unavailable.
    std::optional<AIBackend> chatBackend() const;
    void refreshAvailability();

    bool isHistoryVisible() const { return m_historyVisible; }
    void setHistoryVisible(bool visible, bool animated);
    const std::optional<QString>& historyAppID() const { return m_model->historyAppID(); }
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
    // Keeps what was streamed so far and ends the live chat.
    void endChat();

    AIChatSession* session() const { return m_session; }
    const std::optional<AIChat>& currentChat() const { return m_model->currentChat(); }
    AIChatHistoryViewController* history() const { return m_history; }
    AISignInPromptView* emptyStatePrompt() const { return m_emptyStatePrompt.data(); }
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
    void showEvent(QShowEvent* event) override;

private:
    static AIChatPanelModel::Operations operations(AIChatViewController& panel);
    void wireModel();
    void updateActionButton();
    void actionClicked();
    void turnChanged(AIChatPanelModel::Turn turn);
    void finishTurn(const QString& text, const std::optional<AIChatSession::TurnFailure>& failure,
                    const QStringList& questions);
    void renderStreaming();
    // "Gathering thoughts about this insight…" as the answer being streamed.
    void showInsightPlaceholder();
    // A link clicked in an answer.
    void openLink(const QUrl& url);
    ChatAnswerView* appendAssistantMessage(const QString& text, const std::optional<QString>& answer,
                                           bool latest);
    void reportSignedOut(const AIChatSession::TurnFailure& failure);
    void addSignedOutCard(AIBackend backend);
    void clearSignedOutCards();
    void showSignInPrompt(AIBackend backend);
    // The model ended the chat on screen: its widgets go.
    void clearChat();
    void sendSignal(int signal, QMap<QString, QString> parameters);
    QMap<QString, QString> chatParameters() const;

    Services m_services;
    AIChatSession* m_session = nullptr;
    AIChatPanelModel* m_model = nullptr;
    AIChatHistoryViewController* m_history;

    bool m_historyVisible = false;
    QPointer<ChatAnswerView> m_streaming;
    QPointer<ChatAnswerView> m_lastAnswer;
    QPointer<ChatQuestionCard> m_activeQuestion;
    QPointer<AISignInPromptView> m_emptyStatePrompt;
    QTimer m_renderTimer;
};

}  // namespace orv
