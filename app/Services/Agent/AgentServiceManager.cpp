#include "app/Services/Agent/AgentServiceManager.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include "Model/Agent/AgentConnectionIdentity.h"
#include "Services/Storage/DataStore.h"
#include "app/Services/Agent/LoginAgentDefinition.h"
#include "platform/AppLog.h"
#include "platform/ProgramBundle.h"
#include "utils/Bundle.h"
#include "utils/Dispatch.h"
#include "utils/UserDefaults.h"

namespace orv {

namespace {

// 2001-01-01T00:00:00Z in seconds since 1970.
constexpr qint64 referenceDateOffset = 978307200;

QString secondsText(double seconds) {
    QString text = QString::number(seconds, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.')) text += QStringLiteral(".0");
    return text;
}

void complete(const AgentServiceManager::Completion& completion) {
    if (completion) qsw::runCallback("login agent completion", completion);
}

}  // namespace

AgentServiceManager::AgentServiceManager(DataStore& store, Environment environment, QObject* parent)
    : QObject(parent),
      m_store(store),
      m_service(std::move(environment.service)),
      m_alternateService(std::move(environment.alternateService)),
      m_defaults(environment.defaults),
      m_applicationPath(std::move(environment.applicationPath)),
      m_buildVersion(std::move(environment.buildVersion)),
      m_agentExecutablePath(std::move(environment.agentExecutablePath)) {}

AgentServiceManager::~AgentServiceManager() = default;

AgentServiceManager::Environment AgentServiceManager::defaultEnvironment(qsw::UserDefaults& defaults) {
    Environment environment;
    environment.agentExecutablePath = ProgramBundle::sibling(QString::fromLatin1(ProgramBundle::agentName));
    environment.service = LoginAgentService::make(QString::fromLatin1(LoginAgentDefinition::serviceName),
                                                  environment.agentExecutablePath);
    environment.alternateService = LoginAgentService::make(
        QString::fromLatin1(LoginAgentDefinition::alternateServiceName), environment.agentExecutablePath);
    environment.defaults = &defaults;
    environment.applicationPath = ProgramBundle::bundleDirectory();
    environment.buildVersion = qsw::Bundle::buildVersion();
    return environment;
}

// ---- identity ----

bool AgentServiceManager::embeddedAgentExists() const {
    return QFileInfo(m_agentExecutablePath).isFile();
}

std::optional<QString> AgentServiceManager::embeddedAgentVersion() const {
    // The agent is built and installed with the application, so it carries this build's version.
    if (!embeddedAgentExists()) return std::nullopt;
    return qsw::Bundle::versionAndBuild();
}

std::optional<QDateTime> AgentServiceManager::embeddedAgentExecutableModificationDate() const {
    const QFileInfo info(m_agentExecutablePath);
    if (!info.exists()) return std::nullopt;
    return info.lastModified().toUTC();
}

QString AgentServiceManager::registrationIdentity() const {
    const QString build = m_buildVersion.isEmpty() ? QStringLiteral("?") : m_buildVersion;
    const auto modified = embeddedAgentExecutableModificationDate();
    const double seconds =
        modified ? static_cast<double>(modified->toMSecsSinceEpoch()) / 1000.0 - referenceDateOffset : 0.0;
    return QStringLiteral("3:%1:%2").arg(
        AgentConnectionIdentity::agentRegistrationIdentity(m_applicationPath, build), secondsText(seconds));
}

std::optional<QString> AgentServiceManager::plistFingerprint() const {
    const auto definition = m_service->definition();
    if (!definition) return std::nullopt;
    return QString::fromLatin1(QCryptographicHash::hash(*definition, QCryptographicHash::Sha256).toHex());
}

QString AgentServiceManager::statusReason(LoginAgentService::Status status) {
    switch (status) {
        case LoginAgentService::Status::notRegistered:
            return QStringLiteral("Not registered");
        case LoginAgentService::Status::enabled:
            return QStringLiteral("Running");
        case LoginAgentService::Status::requiresApproval:
            return QStringLiteral("Approval required by the system");
        case LoginAgentService::Status::notFound:
            return QStringLiteral("Not installed");
    }
    return QStringLiteral("Unknown");
}

QString AgentServiceManager::statusReason() {
    return statusReason(m_service->status());
}

void AgentServiceManager::launchAgent() {
    m_service->launch();
}

// ---- registration ----

void AgentServiceManager::ensureRegistered(Completion completion) {
    if (m_isReregistering) {
        if (completion) m_reregistrationCompletions.append(std::move(completion));
        return;
    }
    const auto alternate =
        m_alternateService ? m_alternateService->status() : LoginAgentService::Status::notFound;
    if (alternate == LoginAgentService::Status::enabled ||
        alternate == LoginAgentService::Status::requiresApproval) {
        m_alternateService->unregister(
            this, [this, completion = std::move(completion)](std::optional<QString> error) {
                if (error)
                    ORV_LOG(QStringLiteral("AgentService: alternate unregister completed with error: %1")
                                .arg(*error));
                ensureCurrentServiceRegistered(completion);
            });
        return;
    }
    ensureCurrentServiceRegistered(std::move(completion));
}

void AgentServiceManager::ensureCurrentServiceRegistered(Completion completion) {
    if (!embeddedAgentExists()) {
        ORV_LOG(QStringLiteral("AgentService: embedded agent is missing"));
        complete(completion);
        return;
    }
    switch (m_service->status()) {
        case LoginAgentService::Status::enabled:
            if (m_defaults->string(QString::fromLatin1(identityKey)) == registrationIdentity()) {
                reregisterIfPlistChanged(std::move(completion));
            } else {
                ORV_LOG(QStringLiteral("AgentService: app build or location changed; re-registering"));
                reregister(std::move(completion));
            }
            return;
        case LoginAgentService::Status::requiresApproval:
            ORV_LOG(QStringLiteral("AgentService: agent needs approval before it can start at login"));
            complete(completion);
            return;
        case LoginAgentService::Status::notRegistered:
        case LoginAgentService::Status::notFound:
            registerService();
            complete(completion);
            return;
    }
}

void AgentServiceManager::reregisterIfPlistChanged(Completion completion) {
    const auto fingerprint = plistFingerprint();
    if (!fingerprint || m_defaults->string(QString::fromLatin1(fingerprintKey)) == fingerprint) {
        complete(completion);
        return;
    }
    ORV_LOG(QStringLiteral("AgentService: login agent definition changed; re-registering"));
    reregister(std::move(completion));
}

void AgentServiceManager::reregister(Completion completion) {
    if (completion) m_reregistrationCompletions.append(std::move(completion));
    if (m_isReregistering) return;
    m_isReregistering = true;
    m_service->unregister(this, [this](std::optional<QString> error) { finishRegistrationChange(error); });
}

void AgentServiceManager::finishRegistrationChange(const std::optional<QString>& error) {
    m_isReregistering = false;
    if (error) ORV_LOG(QStringLiteral("AgentService: unregister completed with error: %1").arg(*error));
    registerService();
    const QList<Completion> completions = std::exchange(m_reregistrationCompletions, {});
    for (const Completion& completion : completions) complete(completion);
}

void AgentServiceManager::registerService() {
    try {
        m_service->registerService();
    } catch (const std::exception& e) {
        ORV_LOG(QStringLiteral("AgentService: register failed: %1").arg(qsw::describe(e)));
        return;
    }
    if (const auto fingerprint = plistFingerprint())
        m_defaults->setValue(QString::fromLatin1(fingerprintKey), *fingerprint);
    else
        m_defaults->remove(QString::fromLatin1(fingerprintKey));
    m_defaults->setValue(QString::fromLatin1(identityKey), registrationIdentity());
    ORV_LOG(QStringLiteral("AgentService: registered %1")
                .arg(QString::fromLatin1(LoginAgentDefinition::serviceName)));
}

void AgentServiceManager::setLaunchAgentAtLogin(bool launchAtLogin) {
    SyncSettings settings = m_store.settings();
    settings.launchAgentAtLogin = launchAtLogin;
    m_store.updateSettings(settings);
    ensureRegistered({});
}

}  // namespace orv
