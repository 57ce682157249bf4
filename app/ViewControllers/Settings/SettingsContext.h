#pragma once
// What the settings window works with: the data store whose settings and accounts its tabs change,
// the user defaults of the appearance and the table-events preference, and the operations main()
// binds to the agent, the login service and the account sheets. An empty operation
// is a part that is not there: its control is disabled or does nothing (see each entry).
//
// Main thread only; every reference outlives the window.
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "Model/AI/AIModelCatalog.h"
#include "Model/Accounts/Account.h"
#include "Model/Metrics/SyncSettings.h"
#include "Services/AI/AISignIn.h"
#include "Services/AI/AIToolSandbox.h"
#include "app/Views/AI/AIInstallPromptView.h"
#include "app/Views/AI/AISignInPromptView.h"

class QObject;
class QWidget;

namespace qsw {
class UserDefaults;
}

namespace orv {

class AgentClient;
class AgentServiceManager;
class DataStore;
class NotificationCenter;
class UIStateChanges;

struct SettingsContext {
    DataStore& store;
    NotificationCenter& notifications;
    qsw::UserDefaults& defaults;

    // Asks the agent to ask for notification permission. `done` runs once, later, on the main thread
    // unless `context` is gone, with whether the agent reported notifications denied; it is not run
    // when the agent could not be asked. Empty: nothing is asked.
    std::function<void(QObject* context, std::function<void(bool denied)> done)>
        requestNotificationAuthorization = {};
    // Opens the desktop's notification settings (the permission alert's first button).
    std::function<void()> openNotificationSettings = {};
    // Turns the agent's launch at login on or off; it stores the setting itself.
    std::function<void(bool)> setLaunchAgentAtLogin = {};
    // Calls `changed` after each change of the agent's availability, until the answered connection is
    // broken or `context` goes. Empty: the availability is not followed.
    std::function<QMetaObject::Connection(QObject* context, std::function<void()> changed)>
        observeAgentAvailability = {};
    // Where the events-in-tables switch is announced; none: it is only stored.
    UIStateChanges* uiState = nullptr;
    // orvenna-mcp's path; none when the bundle lacks it.
    std::function<std::optional<QString>()> mcpServerPath = {};

    // ---- accounts ----
    // The add-account flow over `window`, followed by the app picker. Empty: adding is disabled.
    std::function<void(QWidget* window)> addAccount = {};
    // The app picker for an account, loading its app list. Empty: "Choose Apps…" is disabled.
    std::function<void(QWidget* window, const Account& account)> chooseApps = {};
    // The account sheet on an account. Empty: "Edit…" is disabled.
    std::function<void(QWidget* window, const Account& account)> editAccount = {};

    // The context of the running application: the agent's permission request, launch at login
    // through the login service, the bundle's orvenna-mcp and the desktop's notification settings.
    // The account sheets are the caller's to fill.
    static SettingsContext standard(DataStore& store, NotificationCenter& notifications,
                                    qsw::UserDefaults& defaults, AgentClient& agent,
                                    AgentServiceManager& agentService);

    // ---- AI tools (the Agents tab) ----
    // The backends whose tool is found now, in case order; never waits.
    std::function<QList<AIBackend>()> installedAIBackends = {};
    // The executable of a backend's tool; never waits.
    std::function<std::optional<QString>(AIBackend)> resolveAIExecutable = {};
    // Blocking, run on a worker: the sign-in status, none when it cannot be told.
    std::function<std::optional<AISignIn::Status>(AIBackend)> aiSignInStatus = {};
    // Blocking, run on a worker: the backend's models, none on failure.
    std::function<std::optional<AIModelCatalog>(AIBackend, const QString& binary)> discoverModelCatalog = {};
    AISignInPromptView::Operations aiSignInActions = {};
    AIToolCheck::LookUp aiInstallLookUp = {};
    // Deletes the stored OpenRouter API key; throws orv::Error when the keyring refuses.
    std::function<void()> removeOpenRouterKey = {};
    // Drops the "credentials expired" error cards of every app (the tool is signed in again).
    std::function<void()> clearCredentialsExpiredCards = {};
    // Blocking, run on a worker: the box the tools run in. Empty: not shown.
    std::function<AIToolSandbox::Status()> aiToolBox = {};
    std::function<void(const QUrl&)> openURL = {};

    // Applies `change` to a copy of the store's current settings and hands it back to the store,
    // which writes config.json only when something changed.
    void changeSettings(const std::function<void(SyncSettings&)>& change) const;
};

}  // namespace orv
