#pragma once
// The agent's side of an app refresh: the agent client's refresh, its text answer becoming the
// failure, and its syncing apps. Without a client (or once it is gone) every refresh fails with the
// agent-unavailable text.
//
// Main thread. The client may go before the refresher; its requests then fail.
#include "app/Models/Common/AppRefresher.h"

namespace orv {

class AgentClient;

AppRefresher::Operations appRefreshOperations(AgentClient* agent);

}  // namespace orv
