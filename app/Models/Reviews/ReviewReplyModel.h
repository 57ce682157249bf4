#pragma once
// The state behind the reply sheet of one customer review: the text in the editor, an AI
// suggestion (what was typed goes along as notes), a translation of the reply into the reviewer's
// language, and sending, changing or deleting the public response on App Store Connect.
//
// A reply is sent once: send() enters `sending` before anything is awaited, so a second press finds
// canSend() false, and the client never repeats a POST after a dropped connection or a 5xx. A reply
// is never lost: a failure keeps the text, the saved draft and the suggestion, and an unsure failure
// (no answer, or a 5xx) asks the agent to read the app's reviews again so the tab shows what App
// Store Connect holds. Changing a response is a create that replaces it; a 404 on delete counts as
// deleted. The demo app reaches no server: its replies are shown on this computer only.
//
// Main thread; `changed` fires after every change of an observed field. Blocking calls run on the
// worker pool.
#include <QObject>
#include <QPointer>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "Model/Accounts/TrackedApp.h"
#include "Model/Listing/ListingSnapshot.h"
#include "Model/Reviews/CustomerReview.h"
#include "Services/AI/AIOneShot.h"
#include "app/Models/Reviews/ReviewReplyWriting.h"
#include "app/Models/Reviews/ReviewTranslations.h"
#include "utils/CancelToken.h"

namespace orv {

class ReviewReplyModel : public QObject {
    Q_OBJECT

public:
    static constexpr int characterLimit = 5970;
    enum class Phase { editing, sending, deleting };

    using Post = std::function<CustomerReview::Response(const QString& reviewID, const QString& body)>;
    using Remove = std::function<void(const QString& responseID)>;
    using AIDone = std::function<void(std::optional<AIOneShot::Outcome>)>;

    struct Environment {
        // Main thread: the App Store Connect calls for the app's account (run on a worker); throws
        // ReviewsError::noAccount when the account is gone.
        std::function<Post()> preparePost;
        std::function<Remove()> prepareRemove;
        // The user's text for a failed request; default failureText().
        std::function<QString(const std::exception_ptr& error)> errorMessage;
        // Purpose "review-reply", 180 seconds in the application.
        std::function<void(const QString& prompt, QObject* context, AIDone done)> write;
        // The stored listing snapshot of the app, or none.
        std::function<std::optional<ListingSnapshot>()> listing;
        // Asks the agent to read the app's reviews again.
        std::function<void(const QString& appID)> refreshReviews;
        std::function<void(const QString& signal, const QMap<QString, QString>& parameters)> usage;
        std::function<QDateTime()> now;
        // Default: a QTimer on the main thread.
        std::function<std::shared_ptr<void>(std::chrono::milliseconds, std::function<void()>)> after;
        std::chrono::milliseconds demoDelay{700};
    };

    // `translations` is shared with the Reviews tab (owned by it; must outlive this model).
    ReviewReplyModel(const TrackedApp& app, const CustomerReview& review, ReviewTranslations* translations,
                     const QList<CustomerReview>& otherReviews, bool hasAI, Environment environment,
                     QObject* parent = nullptr);
    ~ReviewReplyModel() override;

    const TrackedApp& app() const { return m_app; }
    const CustomerReview& review() const { return m_review; }
    ReviewTranslations* translations() const { return m_translations; }
    const QString& text() const { return m_text; }
    void setText(const QString& text);
    Phase phase() const { return m_phase; }
    const std::optional<QString>& failure() const { return m_failure; }
    const std::optional<QString>& savedDraft() const { return m_savedDraft; }
    const std::optional<QString>& suggestion() const { return m_suggestion; }
    bool isTranslated() const { return m_isTranslated; }
    bool isTranslatingReply() const { return m_isTranslatingReply; }
    bool isSuggesting() const { return m_isSuggesting; }
    bool hasAI() const { return m_hasAI; }

    bool hasExistingReply() const { return m_review.response.has_value(); }
    // Whether closing the sheet would lose writing: the reply is not empty once trimmed and is not the
    // review's response as it stands.
    bool hasUnsentText() const;
    bool canSend() const;
    QString counterText() const;
    bool isOverLimit() const;
    bool canSuggest() const;
    QString suggestionNotes() const;
    std::optional<QString> replyLanguage() const;
    bool canTranslateReply() const;
    // English name of the language to write in.
    QString replyLanguageName() const;

    void suggest();
    void cancelSuggestion();
    void translateReply();
    void backToDraft();
    void send();
    void remove();
    // Asks the owner to close the sheet (closeRequested).
    void close();
    ReviewReplyWriting::Context makeWritingContext(const QString& notes) const;
    // A refused or failed request: the key-role message of a capability the key lacks, else the API's
    // error entries ("title — detail; …"), else the error's description.
    static QString failureText(const std::exception_ptr& error);

Q_SIGNALS:
    void changed();
    // Once after a send (the new response) or a delete (none).
    void finished(const std::optional<orv::CustomerReview::Response>& response);
    void closeRequested();

private:
    void finishSuggestion(const std::optional<AIOneShot::Outcome>& outcome, bool hadNotes);
    void applyTranslatedReply(const QString& translation);
    void finishRequest(const std::exception_ptr& error,
                       const std::optional<CustomerReview::Response>& response, bool deleting);
    void setFailure(const std::optional<QString>& failure);
    QString trimmedText() const;

    TrackedApp m_app;
    CustomerReview m_review;
    QPointer<ReviewTranslations> m_translations;
    std::unique_ptr<ReviewTranslations> m_ownTranslations;
    QList<CustomerReview> m_otherReviews;
    Environment m_environment;

    QString m_text;
    Phase m_phase = Phase::editing;
    std::optional<QString> m_failure;
    std::optional<QString> m_savedDraft;
    std::optional<QString> m_suggestion;
    bool m_isTranslated = false;
    bool m_isTranslatingReply = false;
    bool m_isSuggesting = false;
    bool m_hasAI = false;
    quint64 m_suggestGeneration = 0;
    std::shared_ptr<void> m_demoWait;
    // Cancelled by the destructor: no worker answer reaches a half-destroyed owner.
    qsw::CancelToken m_cancel;
};

}  // namespace orv
