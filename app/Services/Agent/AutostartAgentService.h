#pragma once
// The agent started at login by the desktop session: "<name>.desktop" in $XDG_CONFIG_HOME/autostart
// (default ~/.config/autostart). Since nothing starts the agent on demand in this form, register()
// and launch() also start it directly, detached from the application, when no agent process of this
// bundle runs; unregister() removes the entry and asks the running agent of this bundle to end.
//
// Main thread only.
#include <sys/types.h>

#include <QList>
#include <QString>
#include <functional>

#include "app/Services/Agent/LoginAgentService.h"

namespace orv {

class AutostartAgentService : public LoginAgentService {
public:
    struct Processes {
        // The running agent processes of this bundle that serve this process's data folder. Default:
        // AgentProcesses::running.
        std::function<QList<pid_t>()> running;
        // Starts the agent detached; false when it could not be started. Default:
        // ChildProcess::startDetached.
        std::function<bool()> start;
        // Default: AgentProcesses::terminate.
        std::function<void(pid_t)> terminate;
    };

    AutostartAgentService(QString name, QString agentPath, QString autostartFolder, Processes processes = {});

    Status status() override;
    void registerService() override;
    void unregister(QObject* context, std::function<void(std::optional<QString> error)> done) override;
    void launch() override;
    std::optional<QByteArray> definition() const override;

    QString entryPath() const;
    // "$XDG_CONFIG_HOME/autostart", or "~/.config/autostart".
    static QString defaultAutostartFolder();

private:
    QString m_name;
    QString m_agentPath;
    QString m_folder;
    Processes m_processes;
};

}  // namespace orv
