/*
 * Drives the editor for the reply to one customer review: typing, AI suggestions, translation,
 * sending and deleting. A request moves the phase from editing to sending or deleting; a failure
 * puts it back to editing, while success emits finished() and then asks to be closed. Suggestions
 * and translations start in the editing phase, one at a time, and both first save the user's text
 * so that backToDraft() can restore it. Their answers arrive in callbacks, which check a flag or a
 * generation number before touching the text.
 */
#include "app/Models/Reviews/ReviewReplyModel.h"

#include <algorithm>

#include "Model/AI/AIBackend.h"
#include "Model/Insights/ListingText.h"
#include "Model/Listing/ListingAICheck.h"
#include "Services/ASC/ASCErrorText.h"
#include "Services/Insights/LanguageDetection.h"
#include "app/Models/Reviews/ReviewsModel.h"
#include "platform/ValueFormatting.h"
#include "utils/Dispatch.h"
#include "utils/HTTPError.h"
#include "utils/TransportError.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

QString yesNo(bool value) {
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}
QString trueFalse(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// No answer, or a server error: the request may have gone through.
bool isUnsure(const std::exception_ptr& error) {
    try {
        // An exception_ptr shows its type only when rethrown, so the error is sorted by the
        // handlers below.
        std::rethrow_exception(error);
    } catch (const qsw::TransportError&) {
        return true;
    } catch (const std::exception& e) {
        const std::optional<int> status = qsw::httpStatusCode(e);
        // An error without a status, or with one below 500, counts as a definite refusal.
        return status && *status >= 500;
    } catch (...) {
    }
    return false;
}

bool isNotFound(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // An empty optional compares unequal to 404, so an error without a status is not taken for
        // a missing reply.
        return qsw::httpStatusCode(e) == 404;
    } catch (...) {
    }
    return false;
}

}  // namespace

// Tries the most specific text first: denied access has its own message, then come the details
// found in the error, and last the general message. An exception not derived from std::exception
// goes straight to the general one.
QString ReviewReplyModel::failureText(const std::exception_ptr& error) {
    if (ASCErrorText::deniedAccess(error)) return ASCErrorText::message(error);
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        if (const auto details = ASCErrorText::details(e)) return *details;
    } catch (...) {
    }
    return ASCErrorText::message(error);
}

ReviewReplyModel::ReviewReplyModel(const TrackedApp& app, const CustomerReview& review,
                                   ReviewTranslations* translations,
                                   const QList<CustomerReview>& otherReviews, bool hasAI,
                                   Environment environment, QObject* parent)
    : QObject(parent),
      m_app(app),
      m_review(review),
      m_translations(translations),
      m_otherReviews(otherReviews),
      m_environment(std::move(environment)),
      m_text(review.response ? review.response->body : QString()),
      m_hasAI(hasAI) {
    // Without shared translations the model creates and owns a set. The raw pointer then refers to
    // the owned object, so the rest of the class uses one pointer in both cases.
    if (!m_translations) {
        m_ownTranslations = std::make_unique<ReviewTranslations>(ReviewTranslations::systemLanguages());
        m_translations = m_ownTranslations.get();
    }
    // The demo paths call both functions without testing them, so empty ones are filled in here.
    if (!m_environment.after) m_environment.after = delayedOnMainThread;
    if (!m_environment.now) m_environment.now = [] { return QDateTime::currentDateTimeUtc(); };
    // Whether the reply can be translated depends on the translations, so their changes are passed
    // on as the model's own.
    connect(m_translations, &ReviewTranslations::changed, this, &ReviewReplyModel::changed);
}

ReviewReplyModel::~ReviewReplyModel() {
    // Both the send and the delete worker were started with this token.
    m_cancel.cancel();
}

void ReviewReplyModel::setText(const QString& text) {
    // Setting the same text emits nothing, so a listener that writes the text back on changed()
    // does not loop.
    if (m_text == text) return;
    m_text = text;
    Q_EMIT changed();
}

void ReviewReplyModel::setFailure(const std::optional<QString>& failure) {
    if (m_failure == failure) return;
    m_failure = failure;
    Q_EMIT changed();
}

QString ReviewReplyModel::trimmedText() const {
    return ListingText::trimmed(m_text);
}

bool ReviewReplyModel::hasUnsentText() const {
    const QString text = trimmedText();
    // Both sides are trimmed, so added spaces or line breaks alone do not count as unsent text.
    return !text.isEmpty() && (!m_review.response || text != ListingText::trimmed(m_review.response->body));
}

bool ReviewReplyModel::isOverLimit() const {
    // The limit applies to the trimmed text, the same text that send() posts, so trailing blank
    // lines cost nothing.
    return ListingText::characterCount(trimmedText()) > characterLimit;
}

bool ReviewReplyModel::canSend() const {
    // A running suggestion or translation is about to replace the text, so sending waits for it.
    if (m_phase != Phase::editing || m_isTranslatingReply || m_isSuggesting) return false;
    const QString body = trimmedText();
    if (body.isEmpty() || ListingText::characterCount(body) > characterLimit) return false;
    return !m_review.response || body != m_review.response->body;
}

QString ReviewReplyModel::counterText() const {
    return formatNumber(double(ListingText::characterCount(trimmedText())), 0) + QStringLiteral(" / ") +
           formatNumber(characterLimit, 0);
}

bool ReviewReplyModel::canSuggest() const {
    return m_hasAI && m_phase == Phase::editing && !m_isTranslatingReply && !m_isSuggesting;
}

QString ReviewReplyModel::suggestionNotes() const {
    // While the text is a translation or an untouched suggestion, the notes are the saved draft,
    // so asking again builds on the user's words and not on the AI's. If the draft "sorry, fixed"
    // became a suggestion, a second request sends "sorry, fixed" again. Once the suggestion is
    // edited, the edited text becomes the notes.
    if (m_isTranslated || (m_suggestion && m_text == *m_suggestion))
        return ListingText::trimmed(m_savedDraft.value_or(QString()));
    return trimmedText();
}

std::optional<QString> ReviewReplyModel::replyLanguage() const {
    // Short or empty text may have no detected language; the user's first preferred language then
    // stands in.
    if (const auto detected = m_translations->detectedLanguage(trimmedText())) return detected;
    if (m_translations->preferred().isEmpty()) return std::nullopt;
    return m_translations->preferred().first();
}

// translateReply() dereferences both languages and the translator without testing them, relying on
// this check. A translated reply cannot be translated again until a new suggestion or
// backToDraft() clears the flag.
bool ReviewReplyModel::canTranslateReply() const {
    const std::optional<QString> target = m_translations->sourceLanguage(m_review);
    const std::optional<QString> source = replyLanguage();
    if (!target || !source || !m_translations->translator()) return false;
    if (m_phase != Phase::editing || m_isTranslatingReply || m_isSuggesting || m_isTranslated) return false;
    if (trimmedText().isEmpty()) return false;
    return !LanguageDetection::isSameLanguage(*source, *target);
}

QString ReviewReplyModel::replyLanguageName() const {
    const QStringList& preferred = m_translations->preferred();
    QString code = preferred.isEmpty() ? QString() : ReviewTranslations::languageCode(preferred.first());
    if (code.isEmpty()) code = QStringLiteral("en");
    const QString name = ReviewTranslations::languageName(code, QStringLiteral("en_US"));
    // Getting the code itself back is taken to mean that it has no name, and English is used.
    return name == code ? QStringLiteral("English") : name;
}

void ReviewReplyModel::suggest() {
    if (!canSuggest()) return;
    const QString notes = suggestionNotes();
    const QString prompt = ReviewReplyWriting::prompt(makeWritingContext(notes));
    m_isSuggesting = true;
    m_failure.reset();
    Q_EMIT changed();
    // The number tells runs apart where the flag cannot. If run 1 is cancelled, the number becomes
    // 2 and a new run gets 3; a late answer of run 1 is then dropped although m_isSuggesting is
    // true again.
    const quint64 generation = ++m_suggestGeneration;
    // Kept for the usage signal, because the text has been replaced by the time it is sent.
    const bool hadNotes = !notes.isEmpty();
    if (!m_environment.write) {
        // Never inline: the answer arrives from the event loop like a real run's.
        qsw::mainAsync(this, [this, generation, hadNotes] {
            if (generation != m_suggestGeneration || !m_isSuggesting) return;
            m_isSuggesting = false;
            finishSuggestion(std::nullopt, hadNotes);
            Q_EMIT changed();
        });
        return;
    }
    m_environment.write(prompt, this,
                        [this, generation, hadNotes](std::optional<AIOneShot::Outcome> outcome) {
                            if (generation != m_suggestGeneration || !m_isSuggesting) return;  // cancelled
                            m_isSuggesting = false;
                            finishSuggestion(outcome, hadNotes);
                            Q_EMIT changed();
                        });
}

void ReviewReplyModel::finishSuggestion(const std::optional<AIOneShot::Outcome>& outcome, bool hadNotes) {
    // remove() does not wait for a suggestion, so an answer can arrive while the reply is being
    // deleted; it is then ignored.
    if (m_phase != Phase::editing) return;
    if (!outcome) {
        // No outcome means that no assistant was there to ask. Clearing the flag makes
        // canSuggest() refuse from now on.
        m_hasAI = false;
        m_failure = QStringLiteral("Set up an AI assistant in Settings to get suggested replies.");
        return;
    }
    if (outcome->error) {
        m_failure = AIBackend::isAuthFailure(*outcome->error)
                        ? QStringLiteral(
                              "Your AI assistant is signed out. Sign in from the chat panel and try again.")
                        : QStringLiteral("A reply couldn\u2019t be suggested: ") + *outcome->error;
        return;
    }
    // An answer without text and one that cannot be parsed end in the same failure, and the user's
    // text stays as it was.
    const std::optional<QString> reply =
        outcome->text ? ReviewReplyWriting::parseReply(*outcome->text, characterLimit) : std::nullopt;
    if (!reply) {
        m_failure = QStringLiteral("Your AI assistant\u2019s answer couldn\u2019t be used. Try again.");
        return;
    }
    // An existing draft is kept, so several suggestions in a row still lead back to what the user
    // wrote before the first.
    if (!m_savedDraft) m_savedDraft = m_text;
    m_text = *reply;
    // Stored apart from the text so that suggestionNotes() can tell whether the user has edited it
    // since.
    m_suggestion = *reply;
    m_isTranslated = false;
    if (m_environment.usage)
        m_environment.usage(QStringLiteral("Review.replySuggested"),
                            {{QStringLiteral("notes"), yesNo(hadNotes)},
                             {QStringLiteral("demo"), trueFalse(m_app.isDemo.value_or(false))}});
}

void ReviewReplyModel::cancelSuggestion() {
    // Raised even when nothing is running, which does no harm: a later suggestion takes the next
    // number.
    ++m_suggestGeneration;
    if (!m_isSuggesting) return;
    m_isSuggesting = false;
    Q_EMIT changed();
}

void ReviewReplyModel::translateReply() {
    if (!canTranslateReply()) return;
    const QString from = *replyLanguage();
    const QString to = *m_translations->sourceLanguage(m_review);
    // Set before the translator is called, because its callback does nothing unless this flag is
    // set.
    m_isTranslatingReply = true;
    m_failure.reset();
    Q_EMIT changed();
    m_translations->translator()->translate(
        {{trimmedText(), QStringLiteral("reply")}}, from, to, this,
        [this](std::optional<QList<Translator::Response>> responses) {
            if (!m_isTranslatingReply) return;
            m_isTranslatingReply = false;
            std::optional<QString> translated;
            // The answer is matched by the identifier given in the request; a missing match is
            // treated like a failed translation.
            if (responses)
                for (const Translator::Response& response : *responses)
                    if (response.clientIdentifier == QLatin1String("reply")) translated = response.text;
            if (translated && !ListingText::trimmed(*translated).isEmpty())
                applyTranslatedReply(*translated);
            else
                m_failure = QStringLiteral("The reply couldn\u2019t be translated. Try again.");
            Q_EMIT changed();
        });
}

void ReviewReplyModel::applyTranslatedReply(const QString& translation) {
    // A reply being deleted must not have its text changed by a late translation.
    if (m_phase != Phase::editing) return;
    // After a suggestion the draft is already saved, so translating that suggestion still leads
    // back to the user's own words.
    if (!m_savedDraft) m_savedDraft = m_text;
    m_text = translation;
    m_isTranslated = true;
    if (m_environment.usage) {
        const std::optional<QString> source = m_translations->sourceLanguage(m_review);
        const QString code = source ? ReviewTranslations::languageCode(*source) : QString();
        m_environment.usage(QStringLiteral("Review.replyTranslated"),
                            {{QStringLiteral("to"), code.isEmpty() ? QStringLiteral("unknown") : code}});
    }
}

void ReviewReplyModel::backToDraft() {
    if (!m_savedDraft || m_phase != Phase::editing || m_isTranslatingReply || m_isSuggesting) return;
    m_text = *m_savedDraft;
    // Emptying the draft lets the next suggestion or translation save the text as it is then; a
    // stale draft would bring back old words.
    m_savedDraft.reset();
    m_suggestion.reset();
    m_isTranslated = false;
    Q_EMIT changed();
}

void ReviewReplyModel::send() {
    if (!canSend()) return;
    // Copied now, so that edits made while the request runs do not alter what is posted.
    const QString body = trimmedText();
    // Leaving the editing phase before the request starts makes canSend() and remove() refuse a
    // second one.
    m_phase = Phase::sending;
    m_failure.reset();
    Q_EMIT changed();
    const QString reviewID = m_review.id;
    if (m_app.isDemo.value_or(false)) {
        // A demo app posts nothing: after a delay a made-up response takes the same path through
        // finishRequest() as a real one.
        m_demoWait = m_environment.after(m_environment.demoDelay, [this, reviewID, body] {
            finishRequest(nullptr,
                          CustomerReview::Response{QStringLiteral("demo-response-") + reviewID, body,
                                                   m_environment.now(), QStringLiteral("PENDING_PUBLISH")},
                          false);
        });
        return;
    }
    qsw::runPreparedOnWorker<CustomerReview::Response>(
        this, m_cancel,
        [this, reviewID, body]() -> std::function<CustomerReview::Response()> {
            const Post post = m_environment.preparePost();
            // The job holds copies of the post function, the identifier and the text, and no
            // pointer to the model, so it does not depend on the model's state while it runs.
            return [post, reviewID, body] { return post(reviewID, body); };
        },
        [this](qsw::WorkerOutcome<CustomerReview::Response> outcome) {
            finishRequest(outcome.error, outcome.value, false);
        });
}

void ReviewReplyModel::remove() {
    // There must be a published reply to delete, and no other request may be running. The text in
    // the editor plays no part.
    if (!m_review.response || m_phase != Phase::editing) return;
    m_phase = Phase::deleting;
    m_failure.reset();
    Q_EMIT changed();
    const QString responseID = m_review.response->id;
    if (m_app.isDemo.value_or(false)) {
        m_demoWait = m_environment.after(m_environment.demoDelay,
                                         [this] { finishRequest(nullptr, std::nullopt, true); });
        return;
    }
    qsw::runPreparedOnWorker<bool>(
        this, m_cancel,
        [this, responseID]() -> std::function<bool()> {
            const Remove removeResponse = m_environment.prepareRemove();
            return [removeResponse, responseID] {
                removeResponse(responseID);
                // The value merely fills the outcome's type; the callback judges success by the
                // error alone.
                return true;
            };
        },
        [this](qsw::WorkerOutcome<bool> outcome) {
            // Already gone counts as deleted.
            finishRequest(outcome.error && !isNotFound(outcome.error) ? outcome.error : nullptr, std::nullopt,
                          true);
        });
}

void ReviewReplyModel::finishRequest(const std::exception_ptr& error,
                                     const std::optional<CustomerReview::Response>& response, bool deleting) {
    // On failure the text and the saved draft are left untouched, so the user can try again.
    if (error) {
        m_failure = m_environment.errorMessage ? m_environment.errorMessage(error) : failureText(error);
        m_phase = Phase::editing;
        Q_EMIT changed();
        // The reply may have been stored although no clear answer came, so the reviews are fetched
        // again to show the real state.
        if (isUnsure(error) && m_environment.refreshReviews) m_environment.refreshReviews(m_app.id);
        return;
    }
    const QString demo = trueFalse(m_app.isDemo.value_or(false));
    if (m_environment.usage) {
        if (deleting)
            m_environment.usage(QStringLiteral("Review.replyDeleted"), {{QStringLiteral("demo"), demo}});
        else
            m_environment.usage(QStringLiteral("Review.replySent"),
                                {{QStringLiteral("edit"), yesNo(hasExistingReply())},
                                 {QStringLiteral("translated"), yesNo(m_isTranslated)},
                                 {QStringLiteral("suggested"), yesNo(m_suggestion.has_value())},
                                 {QStringLiteral("demo"), demo}});
    }
    // Listeners get the new response after sending and nothing after deleting.
    Q_EMIT finished(deleting ? std::nullopt : response);
    // A suggestion may still be running after a deletion; its late answer must not reach a model
    // that is closing.
    cancelSuggestion();
    close();
}

void ReviewReplyModel::close() {
    Q_EMIT closeRequested();
}

// Gathers what the prompt is written from. Without a listing the app summary and the latest
// release keep their defaults.
ReviewReplyWriting::Context ReviewReplyModel::makeWritingContext(const QString& notes) const {
    ReviewReplyWriting::Context context;
    const std::optional<ListingSnapshot> listing =
        m_environment.listing ? m_environment.listing() : std::nullopt;
    context.appName = m_app.name;
    context.review = m_review;
    context.notes = notes;
    context.language = replyLanguageName();
    if (listing) {
        context.appSummary = ListingAICheck::appDescription(*listing);
        context.latestRelease = ReviewReplyWriting::latestRelease(*listing, m_review.platform);
    }
    QList<CustomerReview> sorted = m_otherReviews;
    // Sorting a copy puts the newest reviews first, so the limit of five below keeps the latest
    // replies; equal dates keep their given order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const CustomerReview& a, const CustomerReview& b) {
        return a.createdDate > b.createdDate;
    });
    for (const CustomerReview& other : sorted) {
        if (context.pastReplies.size() >= 5) break;
        if (other.id == m_review.id || !other.response) continue;
        const QString body = ListingText::trimmed(other.response->body);
        if (body.isEmpty()) continue;
        // A past reply in a language the user does not prefer is left out; one whose language
        // cannot be detected is kept.
        if (const auto language = m_translations->detectedLanguage(body)) {
            const QStringList& preferred = m_translations->preferred();
            if (std::none_of(preferred.begin(), preferred.end(), [&](const QString& p) {
                    return LanguageDetection::isSameLanguage(p, *language);
                }))
                continue;
        }
        // Long replies are cut to 600 characters, so five of them add at most 3000 to the prompt.
        context.pastReplies.append(ListingText::leadingCharacters(body, 600));
    }
    context.limit = characterLimit;
    return context;
}

}  // namespace orv
