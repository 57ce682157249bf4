/*
 * Supplies the team identifier as one string fixed at compile time.
 */
#include "Model/Accounts/DeveloperTeam.h"

#ifndef ORVENNA_TEAM_ID
#define ORVENNA_TEAM_ID "QW7ORV3NNA"
#endif

namespace orv {

QString DeveloperTeam::identifier() {
    return QStringLiteral(ORVENNA_TEAM_ID);
}

}  // namespace orv
