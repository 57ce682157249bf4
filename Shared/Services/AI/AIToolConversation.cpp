/*
 * Moves a conversation's state along with its tool process. Each signal is tied to the process
 * that sent it and compared with the current one before it may change the resume identifier or the
 * in-flight flag and be passed on. Stopping and resetting share one ending and differ only in
 * whether the identifier survives.
 */
#include "Services/AI/AIToolConversation.h"

namespace orv {

AIToolConversation::AIToolConversation(std::optional<QString> resumeID, QObject* parent)
    : AIConversation(parent), m_resumeID(std::move(resumeID)) {}

AIToolConversation::~AIToolConversation() {
    if (m_process) m_process->retire();
}

void AIToolConversation::listen(AIToolProcess* process) {
    connect(process, &AIToolProcess::event, this,
            [this, process](const AIStreamEvent& event) { processEvent(process, event); });
    connect(process, &AIToolProcess::terminated, this,
            [this, process](const QString& stderrText) { processTerminated(process, stderrText); });
    connect(process, &AIToolProcess::launchFailed, this, [this, process] { processLaunchFailed(process); });
}

void AIToolConversation::endProcess(bool keepResumeID) {
    if (m_process) m_process->retire();
    // From here on, late notices from the retired process fail the comparison with the current
    // one.
    m_process = nullptr;
    if (!keepResumeID) m_resumeID.reset();
    m_turnInFlight = false;
}

void AIToolConversation::reset() {
    endProcess(false);
}

void AIToolConversation::stop() {
    endProcess(true);
}

void AIToolConversation::processEvent(AIToolProcess* process, const AIStreamEvent& event) {
    if (process != m_process) return;
    if (event.kind == AIStreamEvent::Kind::sessionID) m_resumeID = event.text;
    if (event.kind == AIStreamEvent::Kind::turnCompleted) m_turnInFlight = false;
    // The state is updated first, so slots see the new values; this-> is needed because the
    // parameter hides the signal's name.
    Q_EMIT this->event(event);
}

void AIToolConversation::processTerminated(AIToolProcess* process, const QString& stderrText) {
    // Comes before the check so that replaced processes are freed too, and is deferred because the
    // process is still emitting.
    process->deleteLater();
    if (process != m_process) return;
    m_process = nullptr;
    // An exit between turns is no failure: the identifier stays for resuming.
    if (!m_turnInFlight) return;
    m_turnInFlight = false;
    const std::optional<QString> detail = stopDetail(stderrText);
    // Keeps the end of a long detail: of 1000 characters, the last 300.
    Q_EMIT event(AIStreamEvent::turnFailedEvent(
        detail ? QStringLiteral("The assistant stopped unexpectedly: ") + detail->right(300)
               : QStringLiteral("The assistant stopped unexpectedly.")));
}

void AIToolConversation::processLaunchFailed(AIToolProcess* process) {
    process->deleteLater();
    if (process != m_process) return;
    m_process = nullptr;
    m_turnInFlight = false;
    Q_EMIT launchFailed();
}

}  // namespace orv
