#include "app/Services/Agent/LoginAgentService.h"

#include <QFileInfo>
#include <QStandardPaths>

#include "app/Services/Agent/AutostartAgentService.h"
#include "app/Services/Agent/LoginAgentDefinition.h"
#include "app/Services/Agent/SystemdAgentService.h"

namespace orv {

namespace {

QString systemctlPath() {
    // The system's own tool, not whatever a PATH entry offers under that name.
    return QStandardPaths::findExecutable(QStringLiteral("systemctl"),
                                          {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
}

}  // namespace

bool LoginAgentService::systemdUserManagerRuns() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.startsWith(u'/') || systemctlPath().isEmpty()) return false;
    return QFileInfo::exists(runtime + QStringLiteral("/systemd/private"));
}

std::unique_ptr<LoginAgentService> LoginAgentService::make(const QString& name, const QString& agentPath) {
    // A path systemd cannot start (a quote or a backslash in it) is started through autostart.
    if (systemdUserManagerRuns() && LoginAgentDefinition::systemdUnit(agentPath))
        return std::make_unique<SystemdAgentService>(
            name, agentPath, SystemdAgentService::defaultUnitFolder(), systemctlPath());
    return std::make_unique<AutostartAgentService>(name, agentPath,
                                                   AutostartAgentService::defaultAutostartFolder());
}

}  // namespace orv
