#pragma once
// One way of starting the agent at login, as AgentServiceManager registers, unregisters and asks
// about it: a systemd user service where the user's service manager runs, else an XDG autostart
// entry together with a direct, detached start of the agent (make() picks). Tests pass their own.
//
// Main thread only.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orv {

class LoginAgentService {
public:
    // The registration's state.
    enum class Status {
        notRegistered = 0,
        enabled = 1,
        // The system holds the service back until the user allows it.
        requiresApproval = 2,
        // The service's definition cannot be made (the agent's path cannot be written in it).
        notFound = 3,
    };

    virtual ~LoginAgentService() = default;

    virtual Status status() = 0;
    // Writes the definition, enables it and starts the agent when none runs. Throws orv::Error,
    // with what failed, and then leaves things as they were as far as it can.
    virtual void registerService() = 0;
    // Stops the agent started by this registration and removes the registration. `done` runs once,
    // later, on the main thread, with the failure's text or nothing; not at all when `context` is gone.
    virtual void unregister(QObject* context, std::function<void(std::optional<QString> error)> done) = 0;
    // Starts the agent now when it is registered here and does not run (failures are logged).
    virtual void launch() = 0;
    // The definition register() writes: its SHA-256 is the fingerprint AgentServiceManager keeps.
    // Nothing when it cannot be made.
    virtual std::optional<QByteArray> definition() const = 0;

    // The service named `name` for the agent at `agentPath`, over systemd when a user service
    // manager runs for this session and a unit can start that path, else over XDG autostart.
    static std::unique_ptr<LoginAgentService> make(const QString& name, const QString& agentPath);
    // Whether the session's systemd user manager answers: its private socket in $XDG_RUNTIME_DIR and
    // systemctl are both there.
    static bool systemdUserManagerRuns();
};

}  // namespace orv
