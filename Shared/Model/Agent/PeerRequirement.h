#pragma once
// Who may sit at the other end of a connection between the programs. The application and the MCP
// server accept only the genuine agent at the end of the agent's socket, and the agent accepts only
// the application and the MCP server. On this platform a peer is genuine when the kernel reports
// (SO_PEERCRED) that it runs as our user and the resolved path of its executable
// (realpath(/proc/<pid>/exe)) is the executable of an admitted program in our own bundle folder.
//
// Programs are named by their signing identifiers; each maps to one executable of the bundle. The
// value and its check are pure: the socket code gathers the peer's uid and executable path and asks
// admits().
#include <sys/types.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace orv {

struct PeerCredentials;

class PeerRequirement {
public:
    static constexpr const char* applicationIdentifier = "com.quistralworks.Orvenna";
    static constexpr const char* agentIdentifier = "com.quistralworks.OrvennaAgent";
    static constexpr const char* mcpIdentifier = "orvenna-mcp";

    // `bundleDirectory` is the resolved folder of the three executables.
    PeerRequirement(QStringList identifiers, const QString& bundleDirectory, uid_t uid);

    // The agent end of a connection, for the application and the MCP server; callers pass
    // agentIdentifier.
    static PeerRequirement agentService(const QString& identifier, const QString& bundleDirectory, uid_t uid);
    // The same for this process's bundle and user.
    static PeerRequirement agentService(const QString& identifier);
    // The client end, for the agent: the application or the MCP server.
    static PeerRequirement agentClients(const QString& bundleDirectory, uid_t uid);
    static PeerRequirement agentClients();

    // The bundle executable of a program, by signing identifier; nothing for an unknown one.
    static std::optional<QString> executableName(const QString& identifier);

    QStringList identifiers() const { return m_identifiers; }
    // The admitted executables, in identifier order (unknown identifiers admit nothing).
    QStringList executablePaths() const { return m_executables; }
    uid_t uid() const { return m_uid; }

    // The requirement in the code-signing requirement language the programs' original platform uses
    // (identifiers, anchor and team), for logs and diagnostics; the check below is what enforces it.
    QString text() const;

    // Admits a peer that runs as our uid and whose resolved executable path is exactly one of
    // executablePaths(). An empty path (the process is gone, or its executable was replaced and
    // no longer resolves) is refused.
    bool admits(uid_t peerUid, const QString& peerExecutable) const;
    // The identifier of the program admits() matched the peer's executable to; nothing when refused.
    std::optional<QString> admittedIdentifier(uid_t peerUid, const QString& peerExecutable) const;
    // admits() as the check the socket client and server run on the peer the kernel names.
    std::function<bool(const PeerCredentials&)> peerCheck() const;

private:
    QStringList m_identifiers;
    QStringList m_executables;
    QStringList m_executableIdentifiers;  // the identifier of each of m_executables
    uid_t m_uid;
};

}  // namespace orv
