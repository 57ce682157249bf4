#pragma once
// The Integrations pane: the outside analytics sources (the store's `integrations`) in a list on the
// left with add and remove buttons; on the right the selected one's provider, a field per credential,
// Connect… (browser sign-in for Google), Fetch Now, a status line and a grid that matches each
// tracked app to one of the provider's resources.
//
// The pane shows an IntegrationsModel and hands it what the user types, picks and presses; what is
// saved where, the sign-in, the listing of resources and the agent's fetch are the model's. The pane
// makes the browser sign-in (GoogleSignIn) and the agent's fetch into the model's operations.
//
// The pane is in no tab: the product offers no provider. `offered` is the list the add button offers
// (IntegrationProviderDescriptor::available() in the product). Main thread only.
#include <QHash>
#include <QList>
#include <QUuid>
#include <functional>
#include <optional>

#include "Catalog/IntegrationProviderDescriptor.h"
#include "Model/Accounts/Integration.h"
#include "Model/Accounts/IntegrationResource.h"
#include "app/Models/Settings/IntegrationsModel.h"
#include "app/Services/Agent/AgentClient.h"
#include "app/Services/Settings/GoogleSignIn.h"
#include "app/ViewControllers/Settings/SettingsTab.h"
#include "platform/KeychainStore.h"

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

    IntegrationsModel& model() const { return *m_model; }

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
    std::optional<Integration> selectedIntegration() const { return m_model->selectedIntegration(); }
    const QList<IntegrationResource>& resources() const { return m_model->resources(); }
    bool isBusy() const { return m_model->isBusy(); }
    QString connectedStatusText() const { return m_model->connectedStatusText(); }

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
    static IntegrationsModel::Operations operations(const Environment& environment);
    void reloadTable();
    void refreshDetail();
    void rebuildCredentialFields(const IntegrationProviderDescriptor& provider);
    void rebuildBindings();
    void updateIcons();
    void changeEvent(QEvent* event) override;

    IntegrationsModel* m_model;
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
};

}  // namespace orv
