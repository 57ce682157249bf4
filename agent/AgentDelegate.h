#pragma once
// The agent's start-up: the one sequence that brings every agent part to life, in a fixed order —
// banner, writer roles, the exit rule, the socket listener, the menu extra (while its setting is on,
// following changes of it), the notification tap handler, app
// discovery, removal of abandoned download files, the schedulers, and last launch maintenance
// behind the repair gate. Also opens the application (a notification tap) and gives the version.
//
// main() builds the process's objects (data store, notification centre, engines, gate) and this
// delegate over them; it lives until the event loop ends. Main thread.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "Model/Notices/NotificationLink.h"
#include "Services/Agent/AgentSocketServer.h"
#include "agent/ASCAppDiscoveryService.h"
#include "agent/AgentXPCListener.h"
#include "agent/LaunchMaintenance.h"

namespace orv {

class AgentBackends;
class DataStore;
class MenuExtraController;
class MenuExtraTray;
class NotificationCenter;
class StartupRepairGate;

class AgentDelegate : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString socketPath;
        AgentSocketServer::PeerCheck peerCheck;
        // Whether the application runs now (its instance lock is held).
        std::function<bool()> applicationRunning;
        ASCAppDiscoveryService::Lister discoveryLister;
        // The launch maintenance's steps: LaunchMaintenance::agentSteps() in the agent; a step left
        // empty does nothing (tests).
        LaunchMaintenance::Steps maintenanceSteps;
        AgentXPCServer::Environment environment;
        // The tray module main() opened because a display is present; null without one (no menu extra).
        const MenuExtraTray* menuExtraTray = nullptr;
        // Whether the menu extra can be shown in this process, given the module is there.
        // Default: MenuExtraController::canShow().
        std::function<bool()> menuExtraAvailable;
    };

    AgentDelegate(DataStore& store, NotificationCenter& notifications, AgentBackends& backends,
                  StartupRepairGate& gate, Options options, QObject* parent = nullptr);
    ~AgentDelegate() override;

    // Points the log at agentLog.txt in the data folder (made when missing) after preparing the
    // folder for privacy-safe logs. Call before the first log line.
    static void configureFileLogging(const QString& dataRoot);
    // "<short version> (<build>)".
    static QString agentVersionText();

    // The start-up sequence after the log is set up. False when the exit rule holds (launch at
    // login off and the application not running): nothing was started and the agent should exit.
    bool start();

    // Starts the application beside the agent, with the link's deep link as its argument when there
    // is one. Logs "Agent: can't locate the main app beside the agent bundle" when it is missing.
    static void openMainApp(const std::optional<NotificationLink>& link, const QString& bundleDirectory);

    // Shows or removes the menu extra to match the "showMenuExtra" setting; start() calls it and
    // again on every settings change. Nothing before the listener exists.
    void updateMenuExtra();

    AgentXPCListener* listener() { return m_listener.get(); }
    // Present exactly while the menu extra is shown.
    MenuExtraController* menuExtra() { return m_menuExtra.get(); }
    ASCAppDiscoveryService& discovery() { return *m_discovery; }
    LaunchMaintenance& maintenance() { return *m_maintenance; }

private:
    DataStore& m_store;
    NotificationCenter& m_notifications;
    AgentBackends& m_backends;
    StartupRepairGate& m_gate;
    Options m_options;
    std::unique_ptr<ASCAppDiscoveryService> m_discovery;
    std::unique_ptr<LaunchMaintenance> m_maintenance;
    std::unique_ptr<AgentXPCListener> m_listener;
    std::unique_ptr<MenuExtraController> m_menuExtra;
    bool m_menuExtraUnavailableLogged = false;
};

}  // namespace orv
