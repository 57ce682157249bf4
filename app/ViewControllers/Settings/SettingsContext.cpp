/*
 * Binds the window's operations to the agent, the login service and the AI helpers, and changes
 * the stored settings by copy, edit and hand-back. The lambdas hold the agent and the login
 * service by reference, so both must outlive every copy of the context. The account sheets,
 * `uiState` and `clearCredentialsExpiredCards` are not set here and stay empty until the caller
 * fills them.
 */
#include "app/ViewControllers/Settings/SettingsContext.h"

#include <QDesktopServices>

#include "Services/AI/AIModelDiscovery.h"
#include "Services/AI/AIToolSandbox.h"
#include "Services/AI/BinaryResolver.h"
#include "Services/AI/MCPServerWiring.h"
#include "Services/AI/OpenRouterClient.h"
#include "Services/Storage/DataStore.h"
#include "app/Services/Agent/AgentClient.h"
#include "app/Services/Agent/AgentServiceManager.h"
#include "app/Services/Shell/DesktopNotificationSettings.h"

namespace orv {

SettingsContext SettingsContext::standard(DataStore& store, NotificationCenter& notifications,
                                          qsw::UserDefaults& defaults, AgentClient& agent,
                                          AgentServiceManager& agentService) {
    SettingsContext context{store, notifications, defaults};
    context.requestNotificationAuthorization = [&agent](QObject* owner, std::function<void(bool)> done) {
        agent.requestNotificationAuthorization(
            owner,
            [done = std::move(done)](const AgentCallResult<AgentClient::NotificationAuthorization>& result) {
                // A failed call ends here without running `done`, so it cannot be mistaken for an
                // answer of "not denied".
                if (result.ok()) done(result.value().denied);
            });
    };
    // The desktop's own settings program, where there is one; nothing happens elsewhere.
    context.openNotificationSettings = [] { DesktopNotificationSettings::open(); };
    context.setLaunchAgentAtLogin = [&agentService](bool on) { agentService.setLaunchAgentAtLogin(on); };
    context.observeAgentAvailability = [&agent](QObject* owner, std::function<void()> changed) {
        // `owner` is the connection's context object, so Qt drops the connection when it is
        // destroyed; the returned handle lets the caller break it sooner.
        return QObject::connect(&agent, &AgentClient::availabilityDidChange, owner, std::move(changed));
    };
    context.mcpServerPath = [] { return MCPServerWiring::bundledMCPServerURL(); };
    context.installedAIBackends = [] { return BinaryResolver::shared().installedBackends(); };
    context.resolveAIExecutable = [](AIBackend backend) { return BinaryResolver::shared().resolve(backend); };
    context.aiSignInStatus = [](AIBackend backend) { return AISignIn::status(backend); };
    context.aiToolBox = [] { return AIToolSandbox::status(); };
    context.discoverModelCatalog = [](AIBackend backend, const QString& binary) {
        return AIModelDiscovery::discover(backend, binary);
    };
    context.aiSignInActions = AISignInPromptView::Operations::real();
    context.aiInstallLookUp = AIToolCheck::standardLookUp();
    context.removeOpenRouterKey = [] {
        OpenRouterClient::keychain().deleteItem(OpenRouterClient::keyAccount());
    };
    context.openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return context;
}

// The copy is taken anew at each call, so a tab overwrites only what `change` touches and not what
// was stored since the tab loaded. If `change` throws, the store is left as it was; an empty
// `change` throws too.
void SettingsContext::changeSettings(const std::function<void(SyncSettings&)>& change) const {
    SyncSettings settings = store.settings();
    change(settings);
    store.updateSettings(settings);
}

}  // namespace orv
