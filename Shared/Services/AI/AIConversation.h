#pragma once
// One conversation with an AI command-line tool, turn by turn, whichever tool runs behind it:
// ClaudeConversation keeps one Claude Code CLI process across turns; CodexConversation starts one
// Codex CLI process per turn (the codex and openRouter backends). Everything the tool does comes back
// as `event` signals, in the order the tool reported it.
//
//   send(message)  starts the tool when none runs (asynchronously, see AIToolProcess) and hands it
//                  the message; true when the message is on its way (the turn is then in flight).
//                  False, with nothing changed and no event, for Codex while a turn is in flight.
//                  When the tool then cannot be launched, `launchFailed` fires once instead of any
//                  event of the turn, which is no longer in flight (nothing logged: the caller
//                  reports it).
//   interrupt()    asks the tool to end the turn early; the turn then ends with one turnCompleted.
//                  Nothing without a process.
//   reset()        the current process reports nothing more (not even the end of a turn in flight) and
//                  is ended; the identifier to resume is forgotten: the next send starts a fresh
//                  tool-side conversation.
//   stop()         reset() that keeps the identifier, so the next send continues the conversation.
//
// A process that exits while a turn is in flight, before the tool reported the turn's end, ends the
// turn with turnCompleted(isError, "The assistant stopped unexpectedly[: <stderr summary>]"). The end
// of a process that is no longer the current one (an earlier turn's, or one already reset) changes
// nothing.
//
// Main thread only. The tools' processes are QProcess children read on the main thread, so events
// are delivered in order and a handler may call reset(), stop() or delete the conversation; events of
// a process stop the moment it is reset. Disconnecting `event` stops delivery at once; the
// conversation still keeps its own state (the identifier to resume, the turn in flight) up to date.
#include <QObject>
#include <QString>
#include <optional>

#include "Model/AI/AIStreamEvent.h"

namespace orv {

class AIConversation : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool send(const QString& message) = 0;
    virtual void interrupt() = 0;
    virtual void reset() = 0;
    virtual void stop() = 0;

    // The tool-side conversation to resume (Claude session, Codex thread), the last one reported.
    virtual std::optional<QString> resumeID() const = 0;
    virtual bool isTurnInFlight() const = 0;
    virtual bool hasProcess() const = 0;

Q_SIGNALS:
    void event(const orv::AIStreamEvent& event);
    void launchFailed();
};

}  // namespace orv
