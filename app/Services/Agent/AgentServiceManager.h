#pragma once
// Keeps the background agent registered to start at login, and the registration current: it is
// made again when the application's folder or build changed, when the agent executable was
// replaced (its modification time), or when the definition we write (the systemd unit or the
// autostart entry: LoginAgentService) changed. A development variant found registered is removed.
// Also stores the user's "launch at login" choice; the agent itself reads it and decides whether to
// stay (the registration does not depend on it).
//
// Defaults keys: "agentRegistrationIdentity" ("3:<location>|<build>:<agent executable time>", the
// time in seconds since 2001-01-01 as the shortest decimal that reads back, with at least one digit
// after the point) and "agentPlistFingerprint" (SHA-256 of the definition, 64 lower-case hex
// digits), both written after each successful registration.
//
// Completions run exactly once on the main thread: at once when nothing has to wait, else after the
// asynchronous unregistering. While one re-registration runs, further requests queue their
// completions behind it, so at most one unregistering is under way. Failures are logged
// ("AgentService: ...") and never stop a completion.
//
// Main thread only. One per process.
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "app/Services/Agent/LoginAgentService.h"

namespace qsw {
class UserDefaults;
}

namespace orv {

class DataStore;

class AgentServiceManager : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void()>;

    static constexpr const char* identityKey = "agentRegistrationIdentity";
    static constexpr const char* fingerprintKey = "agentPlistFingerprint";

    struct Environment {
        // The registered service and the development variant that must not stay registered.
        std::unique_ptr<LoginAgentService> service;
        std::unique_ptr<LoginAgentService> alternateService;
        qsw::UserDefaults* defaults = nullptr;
        // The folder of the running programs and this build's number.
        QString applicationPath;
        QString buildVersion;
        // The agent executable of this bundle.
        QString agentExecutablePath;
    };

    AgentServiceManager(DataStore& store, Environment environment, QObject* parent = nullptr);
    ~AgentServiceManager() override;

    // The services for this bundle's agent, chosen by LoginAgentService::make.
    static Environment defaultEnvironment(qsw::UserDefaults& defaults);

    void ensureRegistered(Completion completion = {});
    void ensureCurrentServiceRegistered(Completion completion);
    void reregisterIfPlistChanged(Completion completion);
    void reregister(Completion completion = {});
    void finishRegistrationChange(const std::optional<QString>& error);
    // Saves the choice in config.json and makes sure of the registration (it stays either way).
    void setLaunchAgentAtLogin(bool launchAtLogin);

    bool embeddedAgentExists() const;
    // "<version> (<build>)" of the agent of this bundle (built with the application), or nothing
    // when there is no agent executable.
    std::optional<QString> embeddedAgentVersion() const;
    std::optional<QDateTime> embeddedAgentExecutableModificationDate() const;
    QString registrationIdentity() const;
    std::optional<QString> plistFingerprint() const;

    LoginAgentService& service() { return *m_service; }
    bool isReregistering() const { return m_isReregistering; }
    // The reason the agent connection shows once it gives up: by the service's status.
    QString statusReason();
    static QString statusReason(LoginAgentService::Status status);
    // Starts the agent when it is registered and does not run (the connection found none listening).
    void launchAgent();

private:
    void registerService();

    DataStore& m_store;
    std::unique_ptr<LoginAgentService> m_service;
    std::unique_ptr<LoginAgentService> m_alternateService;
    qsw::UserDefaults* m_defaults;
    QString m_applicationPath;
    QString m_buildVersion;
    QString m_agentExecutablePath;
    bool m_isReregistering = false;
    QList<Completion> m_reregistrationCompletions;
};

}  // namespace orv
