#pragma once
// SIGTERM (systemd's stop, the end of the user's session) and SIGINT (Ctrl-C at a terminal) end the
// agent the orderly way rather than as a crash. The handler only writes the signal's number to a
// pipe; the event loop reads it, logs "Agent: SIGTERM received; stopping" (or SIGINT) and asks the
// application to quit, after which main()'s objects go out of scope: running work is cancelled and
// rolled back, workers are joined, databases closed, and the process exits with status 0. The
// default action is back after the first signal of a kind, so a second one ends a stop that hangs.
//
// One per process, made right after the application object; main thread.
#include <QObject>

class QSocketNotifier;

namespace orv {

class AgentStopSignals : public QObject {
    Q_OBJECT
public:
    explicit AgentStopSignals(QObject* parent = nullptr);
    // Puts the default actions back.
    ~AgentStopSignals() override;

    AgentStopSignals(const AgentStopSignals&) = delete;
    AgentStopSignals& operator=(const AgentStopSignals&) = delete;

private:
    void readSignals();

    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace orv
