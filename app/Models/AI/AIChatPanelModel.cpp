/*
 * Drives the chat panel: it sends questions to the engine, gathers the streamed answer, records
 * the exchange in the current chat and announces each change by signal. A turn starts in
 * beginTurn, grows with the engine's assistantDelta signals and ends in finishTurn, which saves
 * through recordReply. The current chat, the streamed text and the interruption flag are shared by
 * these steps, so the order in which they are read and cleared matters. The operations handed to
 * the constructor are optional and are tested before use. Without an engine the model stays usable
 * but reports no backend and sends nothing.
 */
#include "app/Models/AI/AIChatPanelModel.h"

#include <QCoreApplication>
#include <QDateTime>

#include "Model/Metrics/SyncSettings.h"
#include "Services/AI/AIOneShot.h"
#include "Services/Storage/DataStore.h"
#include "app/Models/AI/ChatSuggestions.h"
#include "utils/WorkerCall.h"

namespace orv {

const QString AIChatPanelModel::readyText = QStringLiteral("Ask anything about your app\u2019s performance.");
const QString AIChatPanelModel::noDataText = QStringLiteral(
    "Ask for help with your App Store listing. Questions about downloads and sales will work once the first "
    "numbers arrive.");
const QString AIChatPanelModel::chooseText =
    QStringLiteral("To chat, choose an AI agent in Settings \u203A Agents.");
const QString AIChatPanelModel::installText = QStringLiteral(
    "Chat needs the Claude Code CLI or the Codex CLI. Install one, sign in, and relaunch Orvenna.");
const QString AIChatPanelModel::resumeLostText = QStringLiteral(
    "Couldn\u2019t continue the earlier chat, so this is a new one \u2014 the assistant won\u2019t remember "
    "the "
    "conversation above.");
const QString AIChatPanelModel::preparingChangesText = QStringLiteral("Preparing your changes\u2026");

AIChatPanelModel::AIChatPanelModel(DataStore* store, AIChatEngine* engine, Operations operations,
                                   QObject* parent)
    : QObject(parent), m_store(store), m_engine(engine), m_ops(std::move(operations)) {
    if (m_engine) {
        connect(m_engine, &AIChatEngine::status, this, [this](const QString& text) { setStatus(text); });
        connect(m_engine, &AIChatEngine::toolUse, this,
                [this](const QString&) { setStatus(QStringLiteral("Analyzing data\u2026")); });
        // The text is appended before the turn changes, so a listener to turnChanged already finds
        // the first piece. Only the first delta moves the turn from sending to streaming.
        connect(m_engine, &AIChatEngine::assistantDelta, this, [this](const QString& delta) {
            m_streamingText += delta;
            if (m_turn == Turn::sending) setTurn(Turn::streaming);
            Q_EMIT streamingTextChanged();
        });
        connect(m_engine, &AIChatEngine::turnCompleted, this,
                [this](const std::optional<TurnFailure>& failure) { finishTurn(failure); });
        connect(m_engine, &AIChatEngine::resumeLost, this, [this] {
            Q_EMIT notice(resumeLostText);
            if (!m_currentChat) return;
            // Saved at once without the identifier, so opening this chat again does not try to
            // continue a conversation that is gone.
            m_currentChat->resumeID.reset();
            if (m_ops.saveChat) m_ops.saveChat(*m_currentChat);
        });
    }
    // Quitting mid-answer keeps what arrived.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                [this] { keepInterruptedAnswer(); });
}

AIChatPanelModel::~AIChatPanelModel() {
    // A sign-in check may still be running on a worker; it was started with this token.
    m_cancel.cancel();
}

std::optional<AIBackend> AIChatPanelModel::chatBackend() const {
    if (!m_engine) return std::nullopt;
    return m_engine->chatBackend();
}

// m_available has no value until the first call, so that call announces the state even when
// nothing is available. Later calls are silent unless the answer changed.
void AIChatPanelModel::refreshAvailability() {
    const bool available = chatBackend().has_value();
    if (m_available == available) return;
    // Has to be set before refreshSuggestions runs below, which does nothing while the chat counts
    // as unavailable.
    m_available = available;
    if (!available) {
        m_suggestions.clear();
        // Tells a user who switched the agent off from one who has no tool; without a store the
        // second is assumed.
        const bool turnedOff =
            m_store && m_store->settings().aiBackend == QString::fromLatin1(AIBackend::noneSetting);
        m_emptyText = turnedOff ? chooseText : installText;
        Q_EMIT emptyStateChanged();
    } else {
        m_emptyText = readyText;
        refreshSuggestions();
    }
    Q_EMIT availabilityChanged(available);
}

void AIChatPanelModel::refreshSuggestions() {
    if (!m_available.value_or(false)) return;
    const AIContext context = this->context();
    // The text about missing numbers needs a chosen app; with no app in the context the general
    // invitation is shown.
    m_emptyText = context.app && !context.hasData ? noDataText : readyText;
    m_suggestions = ChatSuggestions::forContext(context);
    Q_EMIT emptyStateChanged();
}

void AIChatPanelModel::panelShown() {
    if (!m_engine || !chatBackend()) return;
    m_engine->prewarm();
    checkSignInOnce();
}

// Asks at most once in the model's life. The mark is set only when a backend is there to ask
// about, so showing the panel before a tool was found does not use up the check.
void AIChatPanelModel::checkSignInOnce() {
    if (m_checkedSignIn || !m_ops.signInStatus) return;
    const std::optional<AIBackend> backend = chatBackend();
    if (!backend) return;
    m_checkedSignIn = true;
    // The operations are copied into the worker's function, which therefore does not touch the
    // model from another thread.
    auto status = m_ops.signInStatus;
    auto hadSignIn = m_ops.hadSignIn;
    const AIBackend asked = *backend;
    using Answer = std::pair<std::optional<bool>, bool>;
    qsw::runOnWorker<Answer>(
        this, m_cancel,
        [status, hadSignIn, asked] {
            const std::optional<bool> signedIn = status(asked);
            // The second value says whether a sign-in existed before. It is looked up only when
            // the tool is known to be signed out; without the operation it counts as true, so the
            // case is treated as an expired sign-in.
            return Answer{signedIn, signedIn == false && hadSignIn ? hadSignIn(asked) : true};
        },
        [this, asked](qsw::WorkerOutcome<Answer> outcome) {
            // No outcome, or a status that could not be told, changes nothing: neither cards nor
            // prompt.
            if (!outcome.value || !outcome.value->first) return;
            if (*outcome.value->first) {
                if (m_ops.clearCredentialsExpiredCards) m_ops.clearCredentialsExpiredCards();
                return;
            }
            // A user who never signed in sees the prompt to sign in; nothing of theirs expired.
            if (outcome.value->second && m_ops.addCredentialsExpiredCard)
                m_ops.addCredentialsExpiredCard(asked);
            Q_EMIT signInNeeded(asked);
        });
}

bool AIChatPanelModel::canSend() const {
    return m_engine && m_engine->state() == AIChatEngine::State::idle && chatBackend();
}

// Returns false, with nothing recorded or sent, while a turn runs, without a backend, or for blank
// text. The user's message is put in the chat before the turn begins, so the reply is appended
// after it.
bool AIChatPanelModel::send(const QString& given) {
    if (!canSend()) return false;
    const QString text = given.trimmed();
    if (text.isEmpty()) return false;
    // The follow-up questions of an insight belong to its first answer only.
    m_insightQuestions.clear();
    Q_EMIT insightQuestionsCleared();
    recordUserMessage(text);
    beginTurn(text, context());
    return true;
}

// Opens a new chat under the given title and sends the question without recording it as a user
// message, so the transcript begins with the answer.
bool AIChatPanelModel::startChat(const QString& question, const QString& title,
                                 const QStringList& suggestions) {
    // A running turn does not hold an insight's chat back: the reset ends it.
    if (!m_engine || !chatBackend() || question.trimmed().isEmpty()) return false;
    // Must come before the rest: it ends a running turn, as the engine ignores a send during one,
    // and it clears the follow-up questions that are set two steps later.
    resetChat();
    beginChat(title);
    m_insightQuestions = suggestions;
    beginTurn(question, context());
    return true;
}

void AIChatPanelModel::stop() {
    if (!isRunning()) return;
    // Set before the engine is asked, because finishTurn reads the flag to tell a stopped turn
    // from a finished one.
    m_didInterruptThisTurn = true;
    m_engine->interrupt();
}

// Repeats a turn that failed for want of a sign-in, with the text and context it had then. The
// question is not recorded a second time, and nothing is sent while another turn runs.
void AIChatPanelModel::signedIn(const std::optional<TurnRequest>& turn) {
    if (m_ops.clearCredentialsExpiredCards) m_ops.clearCredentialsExpiredCards();
    if (turn && m_engine && m_engine->state() == AIChatEngine::State::idle)
        beginTurn(turn->first, turn->second);
}

AIContext AIChatPanelModel::context() const {
    // Both a missing operation and one that returns nothing lead to the unknown context.
    if (m_ops.context)
        if (std::optional<AIContext> given = m_ops.context()) return *given;
    return AIContext::unknown();
}

// Callers must have made sure of an engine, which is used here without a test. What the previous
// turn left is cleared before sending, so the new answer starts empty and not interrupted.
void AIChatPanelModel::beginTurn(const QString& text, const AIContext& context) {
    m_streamingText.clear();
    m_didInterruptThisTurn = false;
    m_lastTurn = std::make_pair(text, context);
    m_engine->send(text, context);
    setTurn(Turn::sending);
}

// Makes a partly received answer fit to render by balancing the bold, italic and code marks of its
// last line; earlier lines are left as they are. "Sales **rose" becomes "Sales **rose**", and a
// lone "**" at the end, with nothing after it yet, is dropped.
QString AIChatPanelModel::closeUnfinishedMarkdown(const QString& text) {
    const qsizetype lineStart = text.lastIndexOf(QLatin1Char('\n')) + 1;
    QString line = text.mid(lineStart);
    if (line.isEmpty()) return text;
    while (!line.isEmpty() && QStringLiteral("*_`").contains(line.back())) line.chop(1);
    // Marks at the line's end were just removed, so a closed "**done**" arrives here as "**done"
    // and gets its end back.
    if (line.count(QStringLiteral("**")) % 2 == 1) line += QStringLiteral("**");
    if (line.count(QLatin1Char('`')) % 2 == 1) line += QLatin1Char('`');
    // Single asterisks are counted with the pairs taken out. "**a *b" is "**a *b**" by now; the
    // copy "a *b" holds one asterisk, so the line ends as "**a *b***".
    QString single = line;
    single.remove(QStringLiteral("**"));
    if (single.count(QLatin1Char('*')) % 2 == 1) line += QLatin1Char('*');
    return text.left(lineStart) + line;
}

// The status is compared first, so once the line is set later showings neither search the growing
// text nor signal again. If a tool's status replaces it meanwhile, the next showing puts it back.
void AIChatPanelModel::streamingTextShown() {
    // The listing changes are written after the text and take a while: the status line says so from
    // the first showing that sees their block start until the turn ends.
    if (m_status != preparingChangesText &&
        m_streamingText.contains(QStringLiteral("```") + QLatin1String(AIChatReply::listingTag)))
        setStatus(preparingChangesText);
}

// The chat's own blocks are taken out before the Markdown is closed, so the balancing works on the
// last line the user sees.
QString AIChatPanelModel::streamingVisibleText() const {
    // A half-received fence opener of the chat's own blocks is never shown as text.
    const QString received = AIOneShot::stripCodeFence(
        m_streamingText, {QLatin1String(AIChatReply::listingTag), QLatin1String(AIChatReply::questionTag)});
    return closeUnfinishedMarkdown(AIChatReply::parse(received).visible);
}

void AIChatPanelModel::finishTurn(const std::optional<TurnFailure>& failure) {
    setStatus(std::nullopt);
    // Taking the text leaves the member empty, so a later keepInterruptedAnswer cannot record the
    // same answer twice.
    const QString text = std::exchange(m_streamingText, {});
    // A failure outranks a stop: a turn that was interrupted and also failed ends as failed. This
    // and the test for a whole answer must precede recordReply, which clears the interruption
    // flag.
    const Turn ended = failure ? Turn::failed : m_didInterruptThisTurn ? Turn::cancelled : Turn::done;
    if (failure && failure->isAuthFailure && failure->hadSignIn && m_ops.addCredentialsExpiredCard)
        m_ops.addCredentialsExpiredCard(failure->backend);
    // Offered after an answer that came whole, said something and asks nothing back; a failed or
    // stopped first turn keeps them until the next message is sent.
    const bool answered = !failure && !m_didInterruptThisTurn && !text.isEmpty() &&
                          !AIChatReply::parse(text).question.has_value();
    const QStringList questions = answered ? m_insightQuestions : QStringList();
    recordReply(text, failure);
    setTurn(ended);
    // Sent last, when the reply is recorded and the turn's state already set, so listeners see the
    // finished chat.
    Q_EMIT turnFinished(text, failure, questions);
}

void AIChatPanelModel::setTurn(Turn turn) {
    m_turn = turn;
    Q_EMIT turnChanged(turn);
}

void AIChatPanelModel::setStatus(const std::optional<QString>& text) {
    m_status = text;
    Q_EMIT statusChanged(text);
}

// An open chat's own app goes before the app of the history.
std::optional<QString> AIChatPanelModel::chatAppID() const {
    return m_currentChat ? std::optional(m_currentChat->appID) : m_historyAppID;
}

std::optional<ListingFixProposal> AIChatPanelModel::offeredProposal(const AIChatReply& reply) const {
    // The reply may hold something other than a proposal here; then there is nothing to offer.
    const auto* proposal = std::get_if<ListingFixProposal>(&reply.listingFix);
    if (!proposal) return std::nullopt;
    // A proposal for another app than the chat's is never offered.
    const QString chatApp = m_currentChat ? m_currentChat->appID : m_historyAppID.value_or(QString());
    // A proposal that names no app is taken as meant for the chat's app.
    if (proposal->appID && *proposal->appID != chatApp) return std::nullopt;
    return *proposal;
}

// Does nothing without a history app. The conversation can still run then, but no chat is kept,
// which the recording methods allow for.
void AIChatPanelModel::beginChat(const QString& title) {
    if (!m_historyAppID || m_historyAppID->isEmpty()) return;
    AIChat chat;
    chat.id = QUuid::createUuid();
    chat.appID = *m_historyAppID;
    chat.title = AIChat::cleanTitle(title);
    chat.titleIsGenerated = true;
    chat.createdAt = QDateTime::currentDateTimeUtc();
    chat.updatedAt = chat.createdAt;
    m_currentChat = chat;
    Q_EMIT currentChatChanged();
}

void AIChatPanelModel::recordUserMessage(const QString& text) {
    if (!m_historyAppID || m_historyAppID->isEmpty()) return;
    if (!m_currentChat) {
        beginChat(QString());
        // beginChat was given no text and set the default title. The question's first line
        // replaces it and is marked as not final. The chat surely exists here, as beginChat tests
        // the same condition as the return above.
        m_currentChat->title = AIChat::titleFromQuestion(text);
        m_currentChat->titleIsGenerated = false;
    }
    m_currentChat->messages.append(
        AIChatMessage{QStringLiteral("user"), text, QDateTime::currentDateTimeUtc(), false});
}

// Notes which backend and model answered and how to continue. Values the engine cannot give leave
// the chat's earlier ones in place.
void AIChatPanelModel::stampSession(AIChat& chat) const {
    if (!m_engine) return;
    if (const std::optional<AIBackend> backend = m_engine->activeBackend()) {
        chat.rawBackend = backend->rawValue();
        chat.modelID = m_engine->activeModelID();
    }
    if (const std::optional<QString> resume = m_engine->resumeID()) chat.resumeID = resume;
}

void AIChatPanelModel::recordReply(const QString& text, const std::optional<TurnFailure>& failure) {
    if (!m_currentChat) return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // An answer that broke off in a failure leaves two messages with the same time, the partial
    // text first and the failure after it. An empty answer adds none, but the chat is still saved,
    // along with the user's message.
    if (!text.isEmpty())
        m_currentChat->messages.append(
            AIChatMessage{QStringLiteral("assistant"), text, now, m_didInterruptThisTurn});
    if (failure)
        m_currentChat->messages.append(
            AIChatMessage{QStringLiteral("failure"), failure->message, now, false});
    stampSession(*m_currentChat);
    m_currentChat->updatedAt = now;
    m_didInterruptThisTurn = false;
    if (m_ops.saveChat) m_ops.saveChat(*m_currentChat);
    // Titles come from an on-device model, which this platform does not have: the first line stays.
}

// Records the part of an answer that has arrived when its turn will not be finished normally: on
// quitting, ending or resetting. Without a chat or any text it does nothing.
void AIChatPanelModel::keepInterruptedAnswer() {
    if (!m_currentChat || m_streamingText.isEmpty()) return;
    m_currentChat->messages.append(
        AIChatMessage{QStringLiteral("assistant"), m_streamingText, QDateTime::currentDateTimeUtc(), true});
    stampSession(*m_currentChat);
    m_currentChat->updatedAt = QDateTime::currentDateTimeUtc();
    // Emptied so that a second call, such as quitting after endChat, adds nothing.
    m_streamingText.clear();
    if (m_ops.saveChat) m_ops.saveChat(*m_currentChat);
}

// Unlike resetChat, leaves the current chat and the panel's state in place.
void AIChatPanelModel::endChat() {
    keepInterruptedAnswer();
    if (m_engine) m_engine->reset();
}

void AIChatPanelModel::resetChat() {
    // Has to run before the engine is reset: it stamps the chat with the engine's backend, model
    // and resume identifier, which the reset forgets.
    keepInterruptedAnswer();
    if (m_engine) m_engine->reset();
    m_streamingText.clear();
    m_didInterruptThisTurn = false;
    m_insightQuestions.clear();
    m_currentChat.reset();
    // Set directly, without turnChanged or statusChanged; chatReset below tells listeners that
    // everything was cleared.
    m_turn = Turn::none;
    m_status.reset();
    Q_EMIT currentChatChanged();
    Q_EMIT chatReset();
}

// Turns stored messages into display entries in their order. Messages with an unknown role produce
// none.
QList<AIChatPanelModel::Entry> AIChatPanelModel::transcriptOf(const AIChat& chat) {
    QList<Entry> entries;
    // The last assistant message carries the disclaimer.
    qsizetype lastAssistant = -1;
    for (qsizetype i = 0; i < chat.messages.size(); ++i)
        if (chat.messages[i].rawRole == QLatin1String("assistant")) lastAssistant = i;
    for (qsizetype i = 0; i < chat.messages.size(); ++i) {
        const AIChatMessage& message = chat.messages[i];
        if (message.rawRole == QLatin1String("user")) {
            entries.append(Entry{Entry::Kind::user, message.text, std::nullopt, false});
        } else if (message.rawRole == QLatin1String("assistant")) {
            // The next user message after this one, which shows how a question in it was answered.
            // For user "A", assistant "B", failure, user "C", assistant "D", the entry for "B"
            // gets "C" and the one for "D" gets nothing.
            std::optional<QString> answer;
            for (qsizetype j = i + 1; j < chat.messages.size(); ++j)
                if (chat.messages[j].rawRole == QLatin1String("user")) {
                    answer = chat.messages[j].text;
                    break;
                }
            entries.append(Entry{Entry::Kind::assistant, message.text, answer, i == lastAssistant});
        } else if (message.rawRole == QLatin1String("failure")) {
            entries.append(Entry{Entry::Kind::failure, message.text, std::nullopt, false});
        }
    }
    return entries;
}

void AIChatPanelModel::openChat(const AIChat& chat) {
    // Comes first because it records an unfinished answer in the chat being left, and because the
    // engine takes up a saved conversation only when none is live.
    resetChat();
    m_currentChat = chat;
    Q_EMIT currentChatChanged();
    // If another backend is chosen now, or no identifier was saved, the chat still opens for
    // reading but the engine is not told to continue it.
    if (m_engine)
        if (const std::optional<AIBackend> backend = chatBackend())
            if (const std::optional<QString> resume = chat.resumeIDFor(*backend))
                m_engine->resume(*resume, *backend, chat.modelID);
}

bool AIChatPanelModel::forgetDeletedChats(const QSet<QUuid>& ids) {
    if (!m_currentChat || !ids.contains(m_currentChat->id)) return false;
    // Dropped before resetChat, which would otherwise add a partial answer to the deleted chat and
    // save it again.
    m_currentChat.reset();
    resetChat();
    return true;
}

}  // namespace orv
