#pragma once
// The model behind the Integrations pane: the outside analytics sources (the store's `integrations`),
// the selected one, its credentials as typed, its status line, the provider's resources once listed
// and which resource each tracked app is matched to.
//
// Non-secret credentials go to the integration's settings (config.json), secret ones and the Google
// refresh token only to the keyring under "<integration UUID>/<key>"; a keyring write that fails is
// shown in the status line and never falls back to the settings.
//
// The slow steps (sign-in, the keyring write of the token, listing resources, the agent's fetch) run
// off the main thread and come back through runOnWorker or the injected operations; each carries the
// integration's id and the selection's generation, and a result whose integration is no longer the
// selected one, or whose selection was changed meanwhile, is dropped. Changing the selection cancels a
// running sign-in.
//
// `changed` fires after every change of what the pane shows but the rows; `listChanged` when the list
// of integrations or the selection changed, `bindingsChanged` when the app rows must be drawn again
// (new resources, other apps). Main thread only.
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

#include "Catalog/IntegrationProviderDescriptor.h"
#include "Model/Accounts/Integration.h"
#include "Model/Accounts/IntegrationResource.h"
#include "Model/Accounts/TrackedApp.h"
#include "Model/Agent/IntegrationFetchOutcome.h"
#include "app/Models/Settings/IntegrationRules.h"
#include "platform/KeychainStore.h"
#include "utils/CancelToken.h"

namespace orv {

class DataStore;

class IntegrationsModel : public QObject {
    Q_OBJECT
public:
    // The agent's answer to a fetch: its outcome, or the failure's text.
    using FetchDone =
        std::function<void(const std::optional<IntegrationFetchOutcome>& outcome, const QString& error)>;
    // A sign-in's end: the refresh token, or the failure's text.
    using SignInDone = std::function<void(const std::optional<QString>& refreshToken, const QString& error)>;

    struct Operations {
        // The agent's fetch of one integration; `done` once on the main thread unless `context` is gone.
        std::function<void(const QUuid& integrationID, QObject* context, FetchDone done)> fetchIntegrationNow;
        // The browser sign-in with an OAuth client ID, its objects children of `context`; `done` once on
        // the main thread unless `context` is gone (possibly before it returns). Gives back what
        // cancels it (then `done` tells the cancellation).
        std::function<std::function<void()>(const QString& clientID, QObject* context, SignInDone done)>
            signIn;
    };

    // The secrets it saves record `store`'s data folder (KeychainStore::withFolder).
    IntegrationsModel(DataStore& store, KeychainStore keychain, QList<IntegrationProviderDescriptor> offered,
                      Operations operations, QObject* parent = nullptr);
    ~IntegrationsModel() override;

    // ---- the list ----
    const QList<IntegrationProviderDescriptor>& offered() const { return m_offered; }
    QStringList names() const;
    // -1 when none is selected.
    int selectedRow() const { return m_selectedRow; }
    // Selects a row (-1 or one past the end: none): a running sign-in is cancelled, the resources go
    // and are listed again when the credentials are all there.
    void select(int row);
    std::optional<Integration> selectedIntegration() const;
    const IntegrationProviderDescriptor* selectedProvider() const;

    // ---- the selected one ----
    // The credential as typed (non-secret ones start as saved; secret ones empty).
    QString credential(const QString& key) const { return m_credentials.value(key); }
    void setCredential(const QString& key, const QString& text);
    // The field was left: the text is trimmed and saved (settings or keyring) when it changed.
    void commitCredential(const QString& key);
    // "Connect…", or "Reconnect…" once a required credential has a value.
    QString connectTitle() const { return m_connectTitle; }
    IntegrationRules::Status status() const { return m_status; }
    bool isBusy() const { return m_busy; }
    bool isSigningIn() const { return bool(m_cancelSignIn); }
    const QList<IntegrationResource>& resources() const { return m_resources; }
    QString connectedStatusText() const;
    // The app rows: shown once there are resources; the heading, the apps and each one's choice (0 for
    // "None", else 1 + the resource's index).
    bool showsBindings() const;
    QString bindingsHeading() const;
    QList<TrackedApp> apps() const;
    int boundItem(int appIndex) const;

    // ---- operations ----
    // Adds an integration of the provider and selects it.
    void add(const IntegrationProviderDescriptor& provider);
    // Removes the integration (after the user confirmed), keeping the selected row.
    void remove(const QUuid& integrationID);
    // Checks the required credentials, saves the typed ones, signs in when the provider needs it and
    // lists the resources. A missing credential is the status (an error) and credentialMissing.
    void connectSelected();
    void cancelSignIn();
    // Asks the agent to fetch the selected integration; an error first when no app is matched.
    void fetchNow();
    // The app at `appIndex` of the store's apps matched to item `item` of its pop-up (0: none).
    void bind(int appIndex, int item);

Q_SIGNALS:
    void changed();
    void listChanged();
    void bindingsChanged();
    // Connect found a required credential empty: its field takes the focus.
    void credentialMissing(const QString& key);

private:
    QString noun() const;
    bool isCurrent(quint64 generation, const QUuid& integrationID) const;
    bool hasValue(const Integration& integration, const CredentialField& field) const;
    bool keyringHolds(const QUuid& integrationID, const QString& key) const;
    void selectionDidChange();
    void refreshDetail();
    void updateConnectTitle(const Integration& integration, const IntegrationProviderDescriptor& provider);
    void signInIfNeeded(const Integration& integration, const IntegrationProviderDescriptor& provider,
                        std::function<void(std::optional<QString> error)> done);
    void loadResources(const Integration& integration,
                       std::function<void(std::optional<QList<IntegrationResource>>, QString error)> done);
    void loadResourcesIfReady();
    void setBusy(bool busy);
    void showInformation(const QString& text);
    void showError(const QString& text);

    DataStore& m_store;
    KeychainStore m_keychain;
    QList<IntegrationProviderDescriptor> m_offered;
    Operations m_ops;

    int m_selectedRow = -1;
    QHash<QString, QString> m_credentials;
    QString m_connectTitle = QStringLiteral("Connect…");
    IntegrationRules::Status m_status;
    QList<IntegrationResource> m_resources;
    // Cancels the running sign-in; empty when none runs.
    std::function<void()> m_cancelSignIn;
    quint64 m_signInNumber = 0;
    // Bumped at every selection change: results of work started before it are dropped.
    quint64 m_generation = 0;
    bool m_busy = false;
    // Cancelled by the destructor: no worker answer reaches a half-destroyed owner.
    qsw::CancelToken m_cancel;
};

}  // namespace orv
