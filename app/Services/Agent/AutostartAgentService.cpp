#include "app/Services/Agent/AutostartAgentService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include "app/Services/Agent/AgentProcesses.h"
#include "app/Services/Agent/LoginAgentDefinition.h"
#include "platform/AppEnvironment.h"
#include "platform/AppLog.h"
#include "platform/ChildProcess.h"
#include "platform/Error.h"
#include "utils/AtomicFile.h"
#include "utils/Dispatch.h"

namespace orv {

AutostartAgentService::AutostartAgentService(QString name, QString agentPath, QString autostartFolder,
                                             Processes processes)
    : m_name(std::move(name)),
      m_agentPath(std::move(agentPath)),
      m_folder(std::move(autostartFolder)),
      m_processes(std::move(processes)) {
    const QString agent = m_agentPath;
    if (!m_processes.running)
        m_processes.running = [agent] {
            return AgentProcesses::running(agent, AppEnvironment::dataRootURL());
        };
    if (!m_processes.start)
        m_processes.start = [agent] { return ChildProcess::startDetached(agent, {}, QStringLiteral("/")); };
    if (!m_processes.terminate) m_processes.terminate = &AgentProcesses::terminate;
}

QString AutostartAgentService::defaultAutostartFolder() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!config.startsWith(u'/')) config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart");
}

QString AutostartAgentService::entryPath() const {
    return QDir(m_folder).filePath(m_name + QStringLiteral(".desktop"));
}

std::optional<QByteArray> AutostartAgentService::definition() const {
    return LoginAgentDefinition::autostartEntry(m_agentPath);
}

LoginAgentService::Status AutostartAgentService::status() {
    if (!definition()) return Status::notFound;
    return QFileInfo(entryPath()).isFile() ? Status::enabled : Status::notRegistered;
}

void AutostartAgentService::registerService() {
    const auto entry = definition();
    if (!entry) throw Error(QStringLiteral("the agent's path cannot be written in an autostart entry"));
    try {
        qsw::AtomicFile::write(entryPath(), *entry, {0644, QString()});
    } catch (const Error& e) {
        throw Error(
            QStringLiteral("could not write %1: %2").arg(QFileInfo(entryPath()).fileName(), e.description()));
    }
    launch();
}

void AutostartAgentService::unregister(QObject* context,
                                       std::function<void(std::optional<QString> error)> done) {
    std::optional<QString> error;
    if (QFileInfo::exists(entryPath()) && !QFile::remove(entryPath()))
        error = QStringLiteral("could not remove %1").arg(QFileInfo(entryPath()).fileName());
    for (const pid_t pid : m_processes.running()) m_processes.terminate(pid);
    QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    qsw::mainAsync(nullptr, [guard, hasContext, error, done = std::move(done)] {
        if ((hasContext && !guard) || !done) return;
        done(error);
    });
}

void AutostartAgentService::launch() {
    if (status() != Status::enabled || !m_processes.running().isEmpty()) return;
    if (!m_processes.start()) ORV_LOG(QStringLiteral("AgentService: could not start the agent"));
}

}  // namespace orv
