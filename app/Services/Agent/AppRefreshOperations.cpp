#include "app/Services/Agent/AppRefreshOperations.h"

#include <QPointer>

#include "app/Services/Agent/AgentClient.h"
#include "utils/Dispatch.h"

namespace orv {

AppRefresher::Operations appRefreshOperations(AgentClient* agent) {
    AppRefresher::Operations operations;
    const QPointer<AgentClient> client(agent);
    operations.request = [client](const QString& appID, QObject* context,
                                  AppRefresher::Operations::Done done) {
        if (!client) {
            qsw::mainAsync(context, [done] { done(AgentClientError::agentUnavailable().description()); });
            return;
        }
        client->refresh(appID, context, [done](const AgentCallResult<std::optional<QString>>& result) {
            if (!result.ok())
                done(result.error().description());
            else
                done(result.value());
        });
    };
    operations.isSyncing = [client](const QString& appID) {
        return client && client->syncingAppIDs().contains(appID);
    };
    return operations;
}

}  // namespace orv
