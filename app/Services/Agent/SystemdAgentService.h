#pragma once
// The agent as a systemd user service: "<name>.service" in $XDG_CONFIG_HOME/systemd/user (default
// ~/.config/systemd/user), enabled for default.target and started by `systemctl --user`.
// Registration runs systemctl and waits for it (a few hundred milliseconds at most, cut at ten
// seconds); unregistering and launching run it in the background.
//
// No socket unit: the programs' peer check must see the agent itself listening on its socket.
//
// Main thread only.
#include <QString>
#include <QStringList>
#include <functional>

#include "app/Services/Agent/LoginAgentService.h"

namespace orv {

class SystemdAgentService : public LoginAgentService {
public:
    SystemdAgentService(QString name, QString agentPath, QString unitFolder, QString systemctlPath);

    Status status() override;
    void registerService() override;
    void unregister(QObject* context, std::function<void(std::optional<QString> error)> done) override;
    void launch() override;
    std::optional<QByteArray> definition() const override;

    QString unitFileName() const { return m_name + QStringLiteral(".service"); }
    QString unitPath() const;
    // "$XDG_CONFIG_HOME/systemd/user", or "~/.config/systemd/user".
    static QString defaultUnitFolder();

private:
    std::optional<QString> runNow(const QStringList& arguments) const;
    void runLater(const QStringList& arguments, QObject* context,
                  std::function<void(std::optional<QString> error)> done) const;

    QString m_name;
    QString m_agentPath;
    QString m_unitFolder;
    QString m_systemctl;
};

}  // namespace orv
