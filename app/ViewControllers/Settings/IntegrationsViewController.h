#pragma once
// The Integrations pane: the outside analytics sources (the store's `integrations`) in a list on the
// left with add and remove buttons; on the right the selected one's provider, a field per credential,
// Connect… (browser sign-in for Google), Fetch Now, a status line and a grid that matches each
// tracked app to one of the provider's resources.
//
// Non-secret credentials go to the integration's settings (config.json), secret ones and the Google
// refresh token only to the keyring under "<integration UUID>/<key>"; a keyring write that fails is
// shown in the status line and never falls back to the settings.
//
// The slow steps (sign-in, the keyring write of the token, listing resources, the agent's fetch) run
// off the main thread and come back through runOnWorker or the agent client; each carries the
// integration's id and the selection's generation, and a result whose integration is no longer the
// selected one, or whose selection was changed meanwhile, is dropped. Changing the selection cancels a
// running sign-in.
//
// The pane is in no tab: the product offers no provider. `offered` is the list the add button offers
// (IntegrationProviderDescriptor::available() in the product). Main thread only.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <functional>
#include <optional>

#include "Catalog/IntegrationProviderDescriptor.h"
#include "Model/Accounts/Integration.h"
#include "Model/Accounts/IntegrationResource.h"
#include "Services/Storage/NotificationCenter.h"
#include "app/Services/AgentClient.h"
#include "app/Services/GoogleSignIn.h"
#include "app/ViewControllers/Settings/SettingsTab.h"
#include "platform/KeychainStore.h"
#include "utils/CancelToken.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace orv {

class CircularSpinner;
class DataStore;
class ToneLabel;

class IntegrationsViewController : public SettingsTab {
    Q_OBJECT
public:
    using FetchDone = std::function<void(const AgentCallResult<IntegrationFetchOutcome>&)>;

    struct Environment {
        DataStore& store;
        NotificationCenter& notifications;
        // The keyring of the data store (API keys' service).
        KeychainStore keychain;
        QList<IntegrationProviderDescriptor> offered;
        // The agent's fetchIntegrationNow; `done` on the main thread unless `context` is gone.
        std::function<void(const QUuid& integrationID, QObject* context, FetchDone done)> fetchIntegrationNow;
        // Empty: the desktop's browser.
        GoogleSignIn::OpenBrowser openBrowser = {};
    };

    explicit IntegrationsViewController(Environment environment, QWidget* parent = nullptr);
    ~IntegrationsViewController() override;

    // ---- actions ----
    // One offered provider: adds it; several: a menu of them under the add button; none: nothing.
    void addIntegration();
    void addIntegration(const IntegrationProviderDescriptor& provider);
    // Asks first (window-modal), then removes the selected integration.
    void removeIntegration();
    void connectSelected();
    void cancelSignIn();
    void fetchNow();
    void selectRow(int row);

    // ---- state, for tests ----
    std::optional<Integration> selectedIntegration() const;
    const QList<IntegrationResource>& resources() const { return m_resources; }
    bool isBusy() const { return m_busy; }
    QString connectedStatusText() const;

    QListWidget* tableView() const { return m_tableView; }
    QToolButton* addButton() const { return m_addButton; }
    QToolButton* removeButton() const { return m_removeButton; }
    QLabel* providerLabel() const;
    QLabel* statusLabel() const;
    QLabel* placeholder() const;
    QLabel* bindingsLabel() const;
    QWidget* detailStack() const { return m_detailStack; }
    QWidget* bindingsGrid() const { return m_bindingsGrid; }
    QPushButton* connectButton() const { return m_connectButton; }
    QPushButton* fetchButton() const { return m_fetchButton; }
    QPushButton* cancelSignInButton() const { return m_cancelSignInButton; }
    QLineEdit* credentialControl(const QString& key) const { return m_credentialControls.value(key); }
    // The resource pop-up of the app at `appIndex` of the store's apps, when the grid shows one.
    QComboBox* bindingPopUp(int appIndex) const;

private:
    const IntegrationProviderDescriptor* selectedProvider() const;
    QString noun() const;
    bool isCurrent(quint64 generation, const QUuid& integrationID) const;
    bool hasValue(const Integration& integration, const CredentialField& field) const;
    bool keyringHolds(const QUuid& integrationID, const QString& key) const;

    void reloadTable(int selectRow);
    void selectionDidChange();
    void refreshDetail();
    void updateConnectButtonTitle(const Integration& integration,
                                  const IntegrationProviderDescriptor& provider);
    void rebuildCredentialFields(const IntegrationProviderDescriptor& provider);
    void fillCredentialFields(const Integration& integration);
    void credentialEdited(const QString& key);
    void rebuildBindings();
    void bindingChanged(int appIndex, int item);
    void updateIcons();
    void changeEvent(QEvent* event) override;

    void signInIfNeeded(const Integration& integration, const IntegrationProviderDescriptor& provider,
                        std::function<void(std::optional<QString> error)> done);
    void loadResources(const Integration& integration,
                       std::function<void(std::optional<QList<IntegrationResource>>, QString error)> done);
    void loadResourcesIfReady();

    void setBusy();
    void setIdle();
    void showInformation(const QString& text);
    void showError(const QString& text);

    Environment m_env;
    NotificationCenter::Token m_appsObserver;
    QListWidget* m_tableView;
    QToolButton* m_addButton;
    QToolButton* m_removeButton;
    ToneLabel* m_providerLabel;
    QWidget* m_credentialsGrid;
    QGridLayout* m_credentialsLayout;
    QPushButton* m_connectButton;
    QPushButton* m_fetchButton;
    QPushButton* m_cancelSignInButton;
    CircularSpinner* m_spinner;
    ToneLabel* m_statusLabel;
    ToneLabel* m_bindingsLabel;
    QWidget* m_bindingsGrid;
    QGridLayout* m_bindingsLayout;
    QScrollArea* m_bindingsScroll;
    QWidget* m_detailStack;
    ToneLabel* m_placeholder;
    QHash<QString, QLineEdit*> m_credentialControls;
    std::optional<QString> m_builtFieldsForProviderID;
    QList<IntegrationResource> m_resources;
    QPointer<GoogleSignIn> m_signIn;
    // Bumped at every selection change: results of work started before it are dropped.
    quint64 m_generation = 0;
    bool m_busy = false;
    // Cancelled by the destructor: no worker answer reaches a half-destroyed owner.
    qsw::CancelToken m_cancel;
};

}  // namespace orv
