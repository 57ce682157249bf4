#pragma once
// What ClaudeConversation and CodexConversation keep alike: the current tool process, the
// identifier to resume and whether a turn is in flight, and how a process's notices move them. Only
// the current process is heard: the notices of one reset, stopped or replaced change nothing. The
// subclass says how a process is made and started, and how its standard error reads when it stops
// mid-turn. Main thread only (see AIConversation).
#include <QPointer>

#include "Services/AI/AIConversation.h"
#include "Services/AI/AIToolProcess.h"

namespace orv {

class AIToolConversation : public AIConversation {
    Q_OBJECT
public:
    // Retires the current process.
    ~AIToolConversation() override;

    void reset() override;
    void stop() override;

    std::optional<QString> resumeID() const override { return m_resumeID; }
    bool isTurnInFlight() const override { return m_turnInFlight; }
    bool hasProcess() const override { return m_process != nullptr; }

protected:
    AIToolConversation(std::optional<QString> resumeID, QObject* parent);

    AIToolProcess* process() const { return m_process; }
    // Makes `process` current; whatever was current stays the caller's to retire or keep.
    void setProcess(AIToolProcess* process) { m_process = process; }
    void setTurnInFlight(bool inFlight) { m_turnInFlight = inFlight; }

    // Hears `process`, then starts it with `start` (which answers later: the process runs, or
    // launchFailed follows). It is not made current.
    template <class Process, class Start>
    void launch(Process* process, Start start) {
        listen(process);
        (process->*start)();
    }

    // Why a process that ended mid-turn stopped, from its standard error; none for no detail.
    virtual std::optional<QString> stopDetail(const QString& stderrText) const = 0;

private:
    void listen(AIToolProcess* process);
    void endProcess(bool keepResumeID);
    void processEvent(AIToolProcess* process, const AIStreamEvent& event);
    void processTerminated(AIToolProcess* process, const QString& stderrText);
    void processLaunchFailed(AIToolProcess* process);

    QPointer<AIToolProcess> m_process;
    std::optional<QString> m_resumeID;
    bool m_turnInFlight = false;
};

}  // namespace orv
