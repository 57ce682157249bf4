/*
 * Turns program identifiers into absolute executable paths once, at construction, and later
 * compares a peer's uid and path with them. The factories differ in which identifiers they admit
 * and in whether folder and user come from the caller or from this process. A refusal is an empty
 * optional, and admits() is just the test for one.
 */
#include "Model/Agent/PeerRequirement.h"

#include <unistd.h>

#include <QDir>

#include "Model/Agent/AgentConnectionIdentity.h"
#include "platform/PeerCredentials.h"
#include "platform/ProgramBundle.h"

namespace orv {

PeerRequirement::PeerRequirement(QStringList identifiers, const QString& bundleDirectory, uid_t uid)
    : m_identifiers(std::move(identifiers)), m_uid(uid) {
    // Tidies the text alone ("/opt/x/" becomes "/opt/x") and follows no symbolic links, so the
    // caller must pass a folder already resolved, or no resolved peer path will match.
    const QDir bundle(QDir::cleanPath(bundleDirectory));
    // A bundle folder that is not absolute could match a relative peer path; it admits nothing.
    if (!bundle.isAbsolute() || bundleDirectory.isEmpty()) return;
    for (const QString& identifier : std::as_const(m_identifiers))
        if (const auto name = executableName(identifier)) {
            // Both lists grow together, and an unknown identifier adds to neither, so one index
            // serves both.
            m_executables.append(bundle.filePath(*name));
            m_executableIdentifiers.append(identifier);
        }
}

PeerRequirement PeerRequirement::agentService(const QString& identifier, const QString& bundleDirectory,
                                              uid_t uid) {
    return PeerRequirement({identifier}, bundleDirectory, uid);
}

PeerRequirement PeerRequirement::agentService(const QString& identifier) {
    return agentService(identifier, ProgramBundle::bundleDirectory(), ::getuid());
}

PeerRequirement PeerRequirement::agentClients(const QString& bundleDirectory, uid_t uid) {
    return PeerRequirement({QString::fromLatin1(applicationIdentifier), QString::fromLatin1(mcpIdentifier)},
                           bundleDirectory, uid);
}

PeerRequirement PeerRequirement::agentClients() {
    return agentClients(ProgramBundle::bundleDirectory(), ::getuid());
}

std::optional<QString> PeerRequirement::executableName(const QString& identifier) {
    if (identifier == QLatin1String(applicationIdentifier))
        return QString::fromLatin1(ProgramBundle::applicationName);
    if (identifier == QLatin1String(agentIdentifier)) return QString::fromLatin1(ProgramBundle::agentName);
    if (identifier == QLatin1String(mcpIdentifier)) return QString::fromLatin1(ProgramBundle::mcpName);
    return std::nullopt;
}

QString PeerRequirement::text() const {
    return AgentConnectionIdentity::requirement(m_identifiers);
}

bool PeerRequirement::admits(uid_t peerUid, const QString& peerExecutable) const {
    return admittedIdentifier(peerUid, peerExecutable).has_value();
}

std::optional<QString> PeerRequirement::admittedIdentifier(uid_t peerUid,
                                                           const QString& peerExecutable) const {
    // The uid is checked first: the right executable run by another user is refused.
    if (peerUid != m_uid || peerExecutable.isEmpty()) return std::nullopt;
    // Whole paths are compared, case included; a program elsewhere with the same file name does
    // not match.
    const qsizetype found = m_executables.indexOf(peerExecutable);
    if (found < 0) return std::nullopt;
    return m_executableIdentifiers.at(found);
}

std::function<bool(const PeerCredentials&)> PeerRequirement::peerCheck() const {
    // Captures a copy, so the check may outlive the requirement it was made from.
    return [requirement = *this](const PeerCredentials& peer) {
        return requirement.admits(peer.uid, peer.executable);
    };
}

}  // namespace orv
