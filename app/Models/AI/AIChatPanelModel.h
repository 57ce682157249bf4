#pragma once
// The model behind the AI chat panel: whether a chat backend is usable (and the empty state's text and
// suggestions), whether its tool is signed in, the turn in progress and the chat on screen (AIChat,
// saved after every turn). It drives one AIChatEngine, which it does not own (none: the chat is never
// available), and relays what the panel must show as signals; the panel renders them.
//
// A turn goes sending (asked) -> streaming (the first words arrived) -> done, failed or cancelled
// (stopped by the user), and back to none when the chat is reset. The sign-in check of the empty state
// runs once, on a worker; its answer comes back on the main thread and is dropped once the model is
// gone.
//
// Signals: availabilityChanged when the backend appears or goes, emptyStateChanged when the empty
// state's text or suggestions change, turnChanged on every step of a turn, statusChanged with the
// status line (none: hidden), streamingTextChanged per streamed piece, turnFinished exactly once per
// turn after the chat was saved, currentChatChanged when another chat (or none) is the current one.
//
// Main thread.
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>
#include <utility>

#include "app/Models/AI/AIChat.h"
#include "app/Models/AI/AIChatEngine.h"
#include "app/Models/AI/AIChatReply.h"
#include "app/Models/AI/AIContext.h"
#include "utils/CancelToken.h"

namespace orv {

class DataStore;

class AIChatPanelModel : public QObject {
    Q_OBJECT
public:
    using TurnFailure = AIChatEngine::TurnFailure;
    enum class Turn { none, sending, streaming, done, failed, cancelled };

    // What the model reaches outside the engine.
    struct Operations {
        // Asked for the context of each message and of the empty-state suggestions; none when the
        // panel has no provider.
        std::function<std::optional<AIContext>()> context;
        // Whether a tool is signed in (blocking; run on a worker) for the one check of the empty state;
        // none when the tool is missing. Default: no check.
        std::function<std::optional<bool>(AIBackend)> signInStatus;
        // Whether the tool keeps a sign-in on this computer, expired or not (blocking; run on the same
        // worker): only an expired one leaves the card below. Default: it does.
        std::function<bool(AIBackend)> hadSignIn;
        // Leaves the "credentials expired" error card of a signed-out tool among the insights.
        std::function<void(AIBackend)> addCredentialsExpiredCard;
        // Drops that card: the tool is signed in again.
        std::function<void()> clearCredentialsExpiredCards;
        // How finished turns are saved.
        std::function<void(const AIChat&)> saveChat;
    };

    // One entry of a saved chat's transcript as shown.
    struct Entry {
        enum class Kind { user, assistant, failure };
        Kind kind;
        QString text;
        // An assistant message's answer to its question card: the user message after it.
        std::optional<QString> answer;
        // The last assistant message, which carries the disclaimer.
        bool latest = false;
        bool operator==(const Entry&) const = default;
    };

    // The question asked and its context, as a turn is run again.
    using TurnRequest = std::pair<QString, AIContext>;

    static const QString readyText;
    static const QString noDataText;
    static const QString chooseText;
    static const QString installText;
    static const QString resumeLostText;
    static const QString preparingChangesText;

    // A partial answer's last line with its half-received bold, italic and code spans closed, so they
    // render as spans while the answer streams; the final render uses the text as received.
    static QString closeUnfinishedMarkdown(const QString& text);
    static QList<Entry> transcriptOf(const AIChat& chat);

    AIChatPanelModel(DataStore* store, AIChatEngine* engine, Operations operations,
                     QObject* parent = nullptr);
    ~AIChatPanelModel() override;

    AIChatEngine* engine() const { return m_engine; }

    // ---- availability ----
    // The chat backend now; none when the chat is unavailable.
    std::optional<AIBackend> chatBackend() const;
    bool isAvailable() const { return m_available.value_or(false); }
    // Looks at the backend again; availabilityChanged (after emptyStateChanged) when it differs.
    void refreshAvailability();
    const QString& emptyStateText() const { return m_emptyText; }
    const QStringList& suggestions() const { return m_suggestions; }
    // The suggestions for the context now (nothing while unavailable).
    void refreshSuggestions();
    // The panel is on screen: the data export is made ready and the sign-in is checked once.
    void panelShown();

    // ---- the turn ----
    Turn turn() const { return m_turn; }
    bool isRunning() const { return m_engine && m_engine->state() == AIChatEngine::State::running; }
    // A question can be sent now.
    bool canSend() const;
    // Sends a question (trimmed; nothing when empty or when none can be sent now). True when sent.
    bool send(const QString& text);
    // A chat about an insight: titled after it, its question sent, its follow-up questions handed on
    // with its first answer. True when sent.
    bool startChat(const QString& question, const QString& title, const QStringList& suggestions);
    // Stops the running turn; it ends as cancelled.
    void stop();
    // The sign-in a failed turn asked for worked: the cards go and `turn` runs again when idle.
    void signedIn(const std::optional<TurnRequest>& turn);
    const std::optional<TurnRequest>& lastTurn() const { return m_lastTurn; }
    const std::optional<QString>& status() const { return m_status; }
    const QString& streamingText() const { return m_streamingText; }
    // The streamed answer as it may be shown now: without a half-received block of the chat's own and
    // with its unfinished spans closed.
    QString streamingVisibleText() const;
    // The panel showed the streamed answer as it is now (the status line may follow it).
    void streamingTextShown();

    // ---- the chat and its history ----
    const std::optional<AIChat>& currentChat() const { return m_currentChat; }
    const std::optional<QString>& historyAppID() const { return m_historyAppID; }
    void setHistoryAppID(const std::optional<QString>& appID) { m_historyAppID = appID; }
    // The chat's app, or the history's when no chat is current.
    std::optional<QString> chatAppID() const;
    // The reply's listing proposal when the chat offers it: one for the chat's app or naming none.
    std::optional<ListingFixProposal> offeredProposal(const AIChatReply& reply) const;
    // Ends the chat on screen (what was streamed is kept); chatReset follows.
    void resetChat();
    // Shows a saved chat (chatReset, then it is current) and continues its conversation.
    void openChat(const AIChat& chat);
    // The current chat was deleted: a new one starts. True when it was.
    bool forgetDeletedChats(const QSet<QUuid>& ids);
    // Saves a partly streamed answer as interrupted.
    void keepInterruptedAnswer();
    // Keeps what was streamed so far and ends the live chat.
    void endChat();

Q_SIGNALS:
    void availabilityChanged(bool available);
    void emptyStateChanged();
    void turnChanged(orv::AIChatPanelModel::Turn turn);
    void statusChanged(const std::optional<QString>& text);
    void streamingTextChanged();
    // `text` as received; `questions`: the insight's follow-up questions, given only with a first answer
    // that did not fail, was not stopped, said something and asks no question back.
    void turnFinished(const QString& text, const std::optional<orv::AIChatEngine::TurnFailure>& failure,
                      const QStringList& questions);
    // The empty state's check found the tool signed out (its card is left already).
    void signInNeeded(AIBackend backend);
    // A line for the transcript.
    void notice(const QString& text);
    // Each send: an insight's follow-up questions are gone, and so is their row when it is shown.
    void insightQuestionsCleared();
    void currentChatChanged();
    void chatReset();

private:
    void beginTurn(const QString& text, const AIContext& context);
    void finishTurn(const std::optional<TurnFailure>& failure);
    void setTurn(Turn turn);
    void setStatus(const std::optional<QString>& text);
    void checkSignInOnce();
    void beginChat(const QString& title);
    void recordUserMessage(const QString& text);
    void recordReply(const QString& text, const std::optional<TurnFailure>& failure);
    void stampSession(AIChat& chat) const;
    // The provider's context, or AIContext::unknown() without one.
    AIContext context() const;

    DataStore* m_store;
    AIChatEngine* m_engine;
    Operations m_ops;
    std::optional<bool> m_available;
    QString m_emptyText = readyText;
    QStringList m_suggestions;
    Turn m_turn = Turn::none;
    std::optional<QString> m_status;
    std::optional<AIChat> m_currentChat;
    std::optional<QString> m_historyAppID;
    bool m_didInterruptThisTurn = false;
    QString m_streamingText;
    std::optional<TurnRequest> m_lastTurn;
    bool m_checkedSignIn = false;
    // Follow-up questions of a chat started from an insight, offered with its first answer; every send
    // drops them.
    QStringList m_insightQuestions;
    // Cancelled by the destructor: no worker answer reaches a half-destroyed owner.
    qsw::CancelToken m_cancel;
};

}  // namespace orv
