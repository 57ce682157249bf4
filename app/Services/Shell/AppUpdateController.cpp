#include "app/Services/Shell/AppUpdateController.h"

#include "app/Services/Agent/AgentClient.h"
#include "utils/Dispatch.h"

namespace orv {

AppUpdateController::AppUpdateController(AgentClient& agentClient, QObject* parent)
    : QObject(parent), m_agentClient(agentClient) {}

void AppUpdateController::startUpdater() {}

bool AppUpdateController::canCheckForUpdates() const {
    return hasUpdater();
}

void AppUpdateController::checkForUpdates() {}

void AppUpdateController::updateWillInstall() {
    m_agentClient.quitAgent();
}

void AppUpdateController::postponeRelaunch(std::function<void()> relaunch) {
    m_agentClient.stopForAppUpdate(
        this, [relaunch = std::move(relaunch)] { qsw::runCallback("relaunch after update", relaunch); });
}

}  // namespace orv
