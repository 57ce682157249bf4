#pragma once
// The application's side of updating itself. On this system the package manager (or whoever
// installed the Orvenna folder) updates the programs, so there is no updater here: startUpdater()
// makes none, "Check for Updates…" stays disabled and checkForUpdates() does nothing. The two steps
// an installer must take around an update are kept, for an installer that asks: the agent is told to
// quit before the programs are replaced, and the relaunch waits until no agent of the old build runs.
//
// One per process, made by the application; main thread only.
#include <QObject>
#include <functional>

namespace orv {

class AgentClient;

class AppUpdateController : public QObject {
    Q_OBJECT
public:
    explicit AppUpdateController(AgentClient& agentClient, QObject* parent = nullptr);

    // Called once by start-up; there is no updater to start.
    void startUpdater();
    bool hasUpdater() const { return false; }
    // Whether "Check for Updates…" is enabled: never without an updater.
    bool canCheckForUpdates() const;
    void checkForUpdates();

    // An update is about to be installed: the agent quits at once.
    void updateWillInstall();
    // The relaunch after installing waits for the agent to stop (or for the stop's time-out) and
    // then runs `relaunch` exactly once, on the main thread.
    void postponeRelaunch(std::function<void()> relaunch);

private:
    AgentClient& m_agentClient;
};

}  // namespace orv
