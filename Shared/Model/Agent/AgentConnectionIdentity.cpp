/*
 * Builds the requirement texts for the agent's connections and the identity stored for its
 * registration. Both requirement forms end in the same clause on certificate and team, so only the
 * identifier part differs.
 */
#include "Model/Agent/AgentConnectionIdentity.h"

#include <QDir>
#include <QFileInfo>

#include "Model/Accounts/DeveloperTeam.h"

namespace orv {

namespace {
QString anchorAndTeam() {
    return QStringLiteral(" and anchor apple generic and certificate leaf[subject.OU] = \"") +
           DeveloperTeam::identifier() + QLatin1Char('"');
}

QString identifierClause(const QString& identifier) {
    return QStringLiteral("identifier \"") + identifier + QLatin1Char('"');
}
}  // namespace

QString AgentConnectionIdentity::agentServiceRequirement(const QString& identifier) {
    return identifierClause(identifier) + anchorAndTeam();
}

QString AgentConnectionIdentity::requirement(const QStringList& identifiers) {
    if (identifiers.size() == 1) return agentServiceRequirement(identifiers.first());
    QStringList clauses;
    for (const QString& identifier : identifiers) clauses.append(identifierClause(identifier));
    // In the requirement language "and" binds tighter than "or"; without the parentheses the
    // certificate clause would apply to the last identifier alone.
    return QLatin1Char('(') + clauses.join(QStringLiteral(" or ")) + QLatin1Char(')') + anchorAndTeam();
}

QString AgentConnectionIdentity::agentRegistrationIdentity(const QString& path, const QString& suffix) {
    // Relative paths are taken from the current folder, as a file URL made from them would be.
    const QString standardized = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // With the suffix "12", "/x/AppTranslocation/4F2A/d/Demo.app/" gives
    // "AppTranslocation/Demo.app|12". The name is taken from the cleaned path because a trailing
    // slash would leave the last section empty.
    const QString location =
        path.contains(QLatin1String("/AppTranslocation/"))
            ? QStringLiteral("AppTranslocation/") + standardized.section(QLatin1Char('/'), -1)
            : standardized;
    return location + QLatin1Char('|') + suffix;
}

}  // namespace orv
