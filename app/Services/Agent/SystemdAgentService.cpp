#include "app/Services/Agent/SystemdAgentService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>

#include "app/Services/Agent/LoginAgentDefinition.h"
#include "platform/AppLog.h"
#include "platform/ChildProcess.h"
#include "platform/Error.h"
#include "utils/AtomicFile.h"
#include "utils/Dispatch.h"

namespace orv {

namespace {

constexpr int systemctlTimeoutMs = 10000;

// systemctl gets none of our descriptors above 2.
void keepDescriptors(QProcess& process) {
    process.setChildProcessModifier([] { ChildProcess::closeDescriptorsAtExec(); });
}

QString failureOf(QProcess& process, const QStringList& arguments) {
    const QString output = QString::fromUtf8(process.readAllStandardError()).trimmed();
    const QString what = QStringLiteral("systemctl %1").arg(arguments.join(u' '));
    if (process.error() == QProcess::FailedToStart) return what + QStringLiteral(" could not be started");
    if (process.exitStatus() != QProcess::NormalExit) return what + QStringLiteral(" did not finish");
    return output.isEmpty() ? QStringLiteral("%1 ended with status %2").arg(what).arg(process.exitCode())
                            : QStringLiteral("%1: %2").arg(what, output);
}

}  // namespace

SystemdAgentService::SystemdAgentService(QString name, QString agentPath, QString unitFolder,
                                         QString systemctlPath)
    : m_name(std::move(name)),
      m_agentPath(std::move(agentPath)),
      m_unitFolder(std::move(unitFolder)),
      m_systemctl(std::move(systemctlPath)) {}

QString SystemdAgentService::defaultUnitFolder() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!config.startsWith(u'/')) config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/systemd/user");
}

QString SystemdAgentService::unitPath() const {
    return QDir(m_unitFolder).filePath(unitFileName());
}

std::optional<QByteArray> SystemdAgentService::definition() const {
    return LoginAgentDefinition::systemdUnit(m_agentPath);
}

LoginAgentService::Status SystemdAgentService::status() {
    if (!definition()) return Status::notFound;
    if (!QFileInfo(unitPath()).isFile()) return Status::notRegistered;
    // `enable` links the unit into the target it is wanted by.
    const QString wanted =
        QDir(m_unitFolder).filePath(QStringLiteral("default.target.wants/") + unitFileName());
    return QFileInfo(wanted).isSymLink() ? Status::enabled : Status::notRegistered;
}

std::optional<QString> SystemdAgentService::runNow(const QStringList& arguments) const {
    QProcess process;
    keepDescriptors(process);
    process.start(m_systemctl, arguments);
    if (!process.waitForFinished(systemctlTimeoutMs)) {
        process.kill();
        process.waitForFinished();
    }
    if (process.error() == QProcess::UnknownError && process.exitStatus() == QProcess::NormalExit &&
        process.exitCode() == 0)
        return std::nullopt;
    return failureOf(process, arguments);
}

void SystemdAgentService::runLater(const QStringList& arguments, QObject* context,
                                   std::function<void(std::optional<QString> error)> done) const {
    auto* process = new QProcess();
    keepDescriptors(*process);
    QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    QObject::connect(process, &QProcess::finished, process,
                     [process, arguments, guard, hasContext, done = std::move(done)](
                         int exitCode, QProcess::ExitStatus exitStatus) {
                         process->deleteLater();
                         std::optional<QString> error;
                         if (exitStatus != QProcess::NormalExit || exitCode != 0)
                             error = failureOf(*process, arguments);
                         if ((hasContext && !guard) || !done) return;
                         qsw::runCallback("systemctl completion", [&] { done(error); });
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, arguments, guard, hasContext, done](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;
                         process->deleteLater();
                         if ((hasContext && !guard) || !done) return;
                         const QString text = failureOf(*process, arguments);
                         qsw::runCallback("systemctl completion", [&] { done(text); });
                     });
    process->start(m_systemctl, arguments);
}

void SystemdAgentService::registerService() {
    const auto unit = definition();
    if (!unit) throw Error(QStringLiteral("the agent's path cannot be written in a systemd unit"));
    try {
        qsw::AtomicFile::write(unitPath(), *unit, {0644, QString()});
    } catch (const Error& e) {
        throw Error(QStringLiteral("could not write %1: %2").arg(unitFileName(), e.description()));
    }
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("--user"), QStringLiteral("daemon-reload")},
          QStringList{QStringLiteral("--user"), QStringLiteral("enable"), QStringLiteral("--now"),
                      unitFileName()}}) {
        if (const auto failure = runNow(arguments)) throw Error(*failure);
    }
}

void SystemdAgentService::unregister(QObject* context,
                                     std::function<void(std::optional<QString> error)> done) {
    const QString unit = unitPath();
    const QString systemctl = m_systemctl;
    const QStringList disable{QStringLiteral("--user"), QStringLiteral("disable"), QStringLiteral("--now"),
                              unitFileName()};
    runLater(disable, context, [this, unit, context, done = std::move(done)](std::optional<QString> error) {
        QFile::remove(unit);
        // The manager forgets the removed file; its answer adds nothing to the outcome.
        runLater({QStringLiteral("--user"), QStringLiteral("daemon-reload")}, context,
                 [error, done](const std::optional<QString>&) {
                     if (done) done(error);
                 });
    });
}

void SystemdAgentService::launch() {
    if (status() != Status::enabled) return;
    runLater({QStringLiteral("--user"), QStringLiteral("start"), unitFileName()}, nullptr,
             [](const std::optional<QString>& error) {
                 if (error) ORV_LOG(QStringLiteral("AgentService: start failed: %1").arg(*error));
             });
}

}  // namespace orv
