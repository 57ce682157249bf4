#pragma once
// The model behind the feedback form: what the user types, the unsent title and text kept between
// openings of the form, when the form may be sent, and one send from the form's fields to either the
// sent state or a problem the form shows.
//
// Drafts and the sender's name and e-mail live in the user defaults: "feedbackSummaryDraft" and
// "betaFeedbackDraft" (saveDrafts() writes or removes them; a successful send removes them),
// "feedbackName" and "feedbackEmail" (written at the start of every send).
//
// A send reads the log excerpts and posts the submission off the main thread (the dependencies are
// blocking calls the model runs on workers); results are applied on the main thread while the model
// lives. Without a
// sender (the feedback service isn't set up in this build) Send ends at once with a problem and the
// form keeps its text.
//
// Main thread only. changed() fires after any shown field changed (writing an unchanged value
// fires nothing); sendFinished() once at the end of every send that started.
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

#include "app/Models/Feedback/FeedbackEnvironment.h"
#include "app/Models/Feedback/FeedbackError.h"
#include "app/Models/Feedback/FeedbackSubmission.h"
#include "utils/CancelToken.h"

namespace qsw {
class UserDefaults;
}

namespace orv {

class FeedbackModel : public QObject {
    Q_OBJECT
public:
    // Why the form opened: the application asked by itself, or the user chose the Help menu item.
    enum class Reason { scheduled, menu };

    static constexpr const char* summaryDraftKey = "feedbackSummaryDraft";
    static constexpr const char* detailsDraftKey = "betaFeedbackDraft";
    static constexpr const char* nameKey = "feedbackName";
    static constexpr const char* emailKey = "feedbackEmail";

    // Blocking; runs on a worker thread, so it must not touch main-thread objects.
    using Send = std::function<int(const FeedbackSubmission&)>;
    struct Dependencies {
        // Where drafts, name and e-mail are kept; required.
        qsw::UserDefaults* defaults = nullptr;
        // Posts one submission and answers the issue number, or fails (a FeedbackError, or anything
        // else, which counts as the service failing). Empty: feedback isn't set up.
        Send send;
        // The environment rows of a submission, read when Send is pressed.
        std::function<QList<FeedbackEnvironmentRow>()> environment;
        // The log excerpts (blocking, on a worker thread); empty: none.
        std::function<QString()> readLogs;
    };

    // The identifier, title and message of the latest send.
    struct Attempt {
        QUuid feedbackID;
        QString title;
        QString message;
        bool operator==(const Attempt&) const = default;
    };

    FeedbackModel(Reason reason, BuildAudience audience, Dependencies dependencies,
                  QObject* parent = nullptr);
    ~FeedbackModel() override;

    Reason reason() const { return m_reason; }
    BuildAudience audience() const { return m_audience; }

    QString summary() const { return m_summary; }
    void setSummary(const QString& summary);
    QString details() const { return m_details; }
    void setDetails(const QString& details);
    QString name() const { return m_name; }
    void setName(const QString& name);
    QString email() const { return m_email; }
    void setEmail(const QString& email);
    bool includeLogs() const { return m_includeLogs; }
    void setIncludeLogs(bool includeLogs);
    const std::optional<FeedbackAttachment>& attachment() const { return m_attachment; }
    void setAttachment(const std::optional<FeedbackAttachment>& attachment);
    const std::optional<QString>& problem() const { return m_problem; }
    void setProblem(const std::optional<QString>& problem);
    bool isSending() const { return m_isSending; }
    bool didSend() const { return m_didSend; }
    const std::optional<Attempt>& lastAttempt() const { return m_lastAttempt; }
    // Whether a sender was given.
    bool isServiceSetUp() const { return bool(m_dependencies.send); }

    // A non-empty address without exactly one "@", with nothing before it, a domain without a dot or
    // starting or ending with one, or with a space inside. An empty (or blank) field is fine.
    bool emailLooksInvalid() const;
    // Not sending, details with more than white space, and no invalid e-mail.
    bool canSend() const;

    // Stores or removes the two drafts (nothing after a successful send).
    void saveDrafts();
    // Sends the form (see the class comment); nothing unless canSend().
    void submit();

    // The problem texts.
    static QString problemText(FeedbackError::Kind kind);
    static QString notSetUpProblem();

Q_SIGNALS:
    void changed();
    void sendFinished();
    // The form's window is to close (Done, or Cancel after the drafts were saved).
    void closeRequested();

private:
    void post(FeedbackSubmission submission);
    void finish(std::optional<int> issueNumber, FeedbackError::Kind failure);
    template <typename T>
    void assign(T& field, const T& value);

    Reason m_reason;
    BuildAudience m_audience;
    Dependencies m_dependencies;
    QString m_summary;
    QString m_details;
    QString m_name;
    QString m_email;
    bool m_includeLogs = true;
    std::optional<FeedbackAttachment> m_attachment;
    std::optional<QString> m_problem;
    bool m_isSending = false;
    bool m_didSend = false;
    std::optional<Attempt> m_lastAttempt;
    // Cancelled by the destructor: no worker answer reaches a half-destroyed owner.
    qsw::CancelToken m_cancel;
};

}  // namespace orv
