#pragma once
// The identities with which the application and the MCP server recognise the background agent: the
// requirement text of the agent end of their connections, and the location-and-build identity the
// application stores to decide whether the login agent must be registered again. Pure; any thread.
// The enforcement of a requirement on this platform is PeerRequirement.
#include <QString>
#include <QStringList>

namespace orv {

class AgentConnectionIdentity {
public:
    AgentConnectionIdentity() = delete;

    // identifier "<identifier>" and anchor apple generic and certificate leaf[subject.OU] = "<team>"
    // The identifier is not escaped: it must not hold a double quote (identifiers are constants).
    static QString agentServiceRequirement(const QString& identifier);
    // The same shape for several programs: (identifier "a" or identifier "b") and anchor ...
    static QString requirement(const QStringList& identifiers);

    // "<location>|<suffix>": the bundle path made absolute and standardized ("." and ".." resolved,
    // no trailing slash; symbolic links not followed), or "AppTranslocation/<bundle folder name>"
    // for a copy the system moved into a random translocation folder, so that the identity does not
    // change from launch to launch.
    static QString agentRegistrationIdentity(const QString& path, const QString& suffix);
};

}  // namespace orv
