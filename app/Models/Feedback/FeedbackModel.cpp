/*
 * Holds the form's fields and carries one send from them to a sent state or a problem text.
 * Setters go through assign(), which signals real changes only. submit() copies the fields into a
 * submission, optionally has a worker read the logs, then post() sends it on a worker and finish()
 * applies the answer. Both worker calls share one cancel token, and m_isSending stays true from
 * submit() to finish(), which keeps a second send from starting.
 */
#include "app/Models/Feedback/FeedbackModel.h"

#include "platform/AppLog.h"
#include "utils/StringExtras.h"
#include "utils/UserDefaults.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

// Trimmed of spaces and tabs only (line breaks stay), as the name and e-mail fields are.
QString trimmedOfBlanks(const QString& text) {
    return qsw::trimmed(text, qsw::whitespaceCharacters());
}

}  // namespace

FeedbackModel::FeedbackModel(Reason reason, BuildAudience audience, Dependencies dependencies,
                             QObject* parent)
    : QObject(parent), m_reason(reason), m_audience(audience), m_dependencies(std::move(dependencies)) {
    // The pointer is dereferenced unchecked here and again on saving and sending, so it must be
    // non-null and outlive the model's use of it. A key that was never stored reads as empty text.
    const qsw::UserDefaults& defaults = *m_dependencies.defaults;
    m_summary = defaults.string(QString::fromLatin1(summaryDraftKey)).value_or(QString());
    m_details = defaults.string(QString::fromLatin1(detailsDraftKey)).value_or(QString());
    m_name = defaults.string(QString::fromLatin1(nameKey)).value_or(QString());
    m_email = defaults.string(QString::fromLatin1(emailKey)).value_or(QString());
}

FeedbackModel::~FeedbackModel() {
    m_cancel.cancel();
}

template <typename T>
void FeedbackModel::assign(T& field, const T& value) {
    // Stopping on an equal value also ends the loop that would arise when a changed() handler
    // writes the same text back.
    if (field == value) return;
    field = value;
    Q_EMIT changed();
}

void FeedbackModel::setSummary(const QString& summary) {
    assign(m_summary, summary);
}

void FeedbackModel::setDetails(const QString& details) {
    assign(m_details, details);
}

void FeedbackModel::setName(const QString& name) {
    assign(m_name, name);
}

void FeedbackModel::setEmail(const QString& email) {
    assign(m_email, email);
}

void FeedbackModel::setIncludeLogs(bool includeLogs) {
    assign(m_includeLogs, includeLogs);
}

void FeedbackModel::setAttachment(const std::optional<FeedbackAttachment>& attachment) {
    assign(m_attachment, attachment);
}

void FeedbackModel::setProblem(const std::optional<QString>& problem) {
    assign(m_problem, problem);
}

bool FeedbackModel::emailLooksInvalid() const {
    const QString email = trimmedOfBlanks(m_email);
    if (email.isEmpty()) return false;
    // Keeping empty parts makes the count reliable: "a@@b.c" gives three pieces and fails, and
    // "a@" gives an empty domain, which fails the dot test below.
    const QStringList pieces = email.split(u'@', Qt::KeepEmptyParts);
    if (pieces.size() != 2 || pieces[0].isEmpty()) return true;
    const QString& domain = pieces[1];
    if (!domain.contains(u'.') || domain.startsWith(u'.') || domain.endsWith(u'.')) return true;
    return email.contains(u' ');
}

bool FeedbackModel::canSend() const {
    return !m_isSending && !qsw::trimmed(m_details).isEmpty() && !emailLooksInvalid();
}

void FeedbackModel::saveDrafts() {
    // The fields keep their text after a successful send, so saving now would bring back the
    // drafts finish() removed.
    if (m_didSend) return;
    qsw::UserDefaults& defaults = *m_dependencies.defaults;
    for (const auto& [key, text] : {std::pair{summaryDraftKey, qsw::trimmed(m_summary)},
                                    std::pair{detailsDraftKey, qsw::trimmed(m_details)}}) {
        if (text.isEmpty())
            defaults.remove(QString::fromLatin1(key));
        else
            defaults.setValue(QString::fromLatin1(key), text);
    }
}

QString FeedbackModel::problemText(FeedbackError::Kind kind) {
    switch (kind) {
        case FeedbackError::Kind::rateLimited:
            return QStringLiteral("You’ve sent a lot of feedback today. Please try again tomorrow.");
        case FeedbackError::Kind::rejected:
            return QStringLiteral("Your feedback couldn’t be sent. Try sending it without log files.");
        case FeedbackError::Kind::connection:
            return QStringLiteral("Orvenna couldn’t connect. Check your internet connection and try again.");
        case FeedbackError::Kind::service:
            break;
    }
    return QStringLiteral("Feedback can’t be sent right now. Please try again in a little while.");
}

QString FeedbackModel::notSetUpProblem() {
    return QStringLiteral(
        "Feedback isn’t set up in this build, so it can’t be sent. Your text stays in the form.");
}

void FeedbackModel::submit() {
    if (!canSend()) return;
    if (!m_dependencies.send) {
        setProblem(notSetUpProblem());
        return;
    }
    const QString title = qsw::trimmed(m_summary);
    const QString message = qsw::trimmed(m_details);
    // Only the trimmed title and message decide whether this is a retry. Changing the name,
    // e-mail, logs or attachment after a failure keeps the identifier; changing a word of the text
    // makes a new one.
    const QUuid feedbackID =
        m_lastAttempt && m_lastAttempt->title == title && m_lastAttempt->message == message
            ? m_lastAttempt->feedbackID
            : QUuid::createUuid();
    // Stored before the outcome is known, so that a failed send leaves something for the next
    // submit() to compare with.
    m_lastAttempt = Attempt{feedbackID, title, message};

    const QString name = trimmedOfBlanks(m_name);
    const QString email = trimmedOfBlanks(m_email);
    m_dependencies.defaults->setValue(QString::fromLatin1(nameKey), name);
    m_dependencies.defaults->setValue(QString::fromLatin1(emailKey), email);

    // The flag and the cleared problem are set directly and announced by one changed(), so
    // handlers see both at once and canSend() already answers false.
    m_isSending = true;
    m_problem.reset();
    Q_EMIT changed();

    FeedbackSubmission submission;
    submission.feedbackID = feedbackID;
    submission.title = title;
    submission.message = message;
    submission.name = name;
    submission.email = email;
    if (m_dependencies.environment) submission.environment = m_dependencies.environment();
    submission.attachment = m_attachment;
    if (!m_includeLogs || !m_dependencies.readLogs) {
        post(std::move(submission));
        return;
    }
    // The submission is captured by value, so later edits in the form cannot reach it; the lambda
    // is mutable because it adds the logs and then moves the submission on.
    qsw::runOnWorker<QString>(this, m_cancel, m_dependencies.readLogs,
                              [this, submission](qsw::WorkerOutcome<QString> logs) mutable {
                                  // Logs that cannot be read are left out.
                                  if (logs.value) submission.logs = *logs.value;
                                  post(std::move(submission));
                              });
}

void FeedbackModel::post(FeedbackSubmission submission) {
    // The worker gets its own copies of the sender and the submission and does not reach through
    // the model, which belongs to the main thread.
    qsw::runOnWorker<int>(
        this, m_cancel, [send = m_dependencies.send, submission] { return send(submission); },
        [this](qsw::WorkerOutcome<int> answer) {
            // finish() ignores the failure kind when there is a number, so the one passed here has
            // no effect.
            if (answer.value) return finish(*answer.value, FeedbackError::Kind::service);
            // Rethrowing recovers the exception's type: a FeedbackError keeps its kind, anything
            // else counts as service.
            try {
                std::rethrow_exception(answer.error);
            } catch (const FeedbackError& error) {
                finish(std::nullopt, error.kind());
            } catch (...) {
                finish(std::nullopt, FeedbackError::Kind::service);
            }
        });
}

void FeedbackModel::finish(std::optional<int> issueNumber, FeedbackError::Kind failure) {
    if (issueNumber) {
        ORV_LOG(QStringLiteral("Feedback: sent as issue #%1").arg(*issueNumber));
        m_dependencies.defaults->remove(QString::fromLatin1(summaryDraftKey));
        m_dependencies.defaults->remove(QString::fromLatin1(detailsDraftKey));
        m_didSend = true;
    } else {
        ORV_LOG(QStringLiteral("Feedback: send failed: ") + FeedbackError::name(failure));
        m_problem = problemText(failure);
    }
    // Cleared before the signals, so that a handler of either one finds the final state and may
    // send again after a failure.
    m_isSending = false;
    Q_EMIT changed();
    Q_EMIT sendFinished();
}

}  // namespace orv
