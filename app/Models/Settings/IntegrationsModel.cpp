/*
 * Keeps the state of the selected integration and moves it through credentials, sign-in, resource
 * listing, app matching and fetching. A selection starts a new generation, fills the fields from
 * the store and lists the resources if the required credentials are present. Connecting checks and
 * stores the fields, signs in where the provider needs it, then lists. Slow work answers through
 * callbacks that first check that the same selection still stands, so a late answer can't
 * overwrite another integration's state. Plain fields are saved in the store's settings, secrets
 * in the keyring.
 */
#include "app/Models/Settings/IntegrationsModel.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "Services/Integrations/GoogleAnalyticsProvider.h"
#include "Services/Integrations/IntegrationError.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/DataStoreChanges.h"
#include "platform/AppLog.h"
#include "platform/Error.h"
#include "utils/Dispatch.h"
#include "utils/ErrorText.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

// The keyring entry is named "<UUID in capitals>/<field key>". Reads and writes both go through
// here, because a change of case or separator would leave stored secrets unfound.
QString secretAccount(const QUuid& integrationID, const QString& key) {
    return integrationID.toString(QUuid::WithoutBraces).toUpper() + u'/' + key;
}

}  // namespace

IntegrationsModel::IntegrationsModel(DataStore& store, KeychainStore keychain,
                                     QList<IntegrationProviderDescriptor> offered, Operations operations,
                                     QObject* parent)
    : QObject(parent),
      m_store(store),
      m_keychain(keychain.withFolder(store.rootURL())),
      m_offered(std::move(offered)),
      m_ops(std::move(operations)) {
    // The matching rows are the store's apps, so a change of the app list is passed on as a change
    // of the bindings.
    connect(&m_store.changes(), &DataStoreChanges::appsChanged, this, &IntegrationsModel::bindingsChanged);
    m_selectedRow = m_store.integrations().isEmpty() ? -1 : 0;
    // This can already start a listing. Signals emitted here have no listener yet, so the owner
    // reads the state once after construction.
    selectionDidChange();
}

IntegrationsModel::~IntegrationsModel() {
    // The token is handed to each runOnWorker call; cancelling it first keeps worker answers from
    // a model that is being destroyed.
    m_cancel.cancel();
    // A running sign-in is the model's child and ends with it.
}

// ---- the list ----

QStringList IntegrationsModel::names() const {
    QStringList names;
    for (const Integration& integration : m_store.integrations()) names.append(integration.name);
    return names;
}

// A row outside the list means no selection. Choosing the current row again is not a no-op: it
// runs the whole reset and lists the resources anew, which add() and remove() rely on.
void IntegrationsModel::select(int row) {
    m_selectedRow = row >= 0 && row < m_store.integrations().size() ? row : -1;
    Q_EMIT listChanged();
    selectionDidChange();
}

// Returns a copy, so an edit takes effect only once it is given to updateIntegration. The row is
// checked again here because the store's list can shrink before select() corrects the row.
std::optional<Integration> IntegrationsModel::selectedIntegration() const {
    const QList<Integration>& integrations = m_store.integrations();
    if (m_selectedRow < 0 || m_selectedRow >= integrations.size()) return std::nullopt;
    return integrations.at(m_selectedRow);
}

const IntegrationProviderDescriptor* IntegrationsModel::selectedProvider() const {
    const std::optional<Integration> integration = selectedIntegration();
    return integration ? IntegrationProviderDescriptor::lookup(integration->providerID) : nullptr;
}

// The general word stands in when nothing is selected or the provider isn't known, so the texts
// built from it stay readable.
QString IntegrationsModel::noun() const {
    const IntegrationProviderDescriptor* provider = selectedProvider();
    return provider ? provider->resourceNoun : QStringLiteral("resource");
}

QString IntegrationsModel::connectedStatusText() const {
    return IntegrationRules::connectedStatus(m_resources.size(), noun());
}

// The generation catches leaving an integration and coming back: work begun at generation 4 is
// stale at 6 although the ID matches. The ID catches a row that has come to stand for another
// integration.
bool IntegrationsModel::isCurrent(quint64 generation, const QUuid& integrationID) const {
    const std::optional<Integration> integration = selectedIntegration();
    return generation == m_generation && integration && integration->id == integrationID;
}

void IntegrationsModel::selectionDidChange() {
    // Raised before the sign-in is cancelled, so an answer set off by the cancelling already
    // counts as stale.
    ++m_generation;
    // The member is emptied before the function runs, so a callback that comes back into the model
    // finds nothing left to cancel.
    if (m_cancelSignIn) std::exchange(m_cancelSignIn, nullptr)();
    m_resources.clear();
    // Reset here because the dropped answers return before their setBusy(false); otherwise the new
    // selection would stay busy.
    m_busy = false;
    m_credentials.clear();
    if (const std::optional<Integration> integration = selectedIntegration())
        if (const IntegrationProviderDescriptor* provider = selectedProvider())
            for (const CredentialField& field : provider->credentialFields)
                m_credentials.insert(field.key, integration->settings.value(field.key));
    refreshDetail();
}

void IntegrationsModel::refreshDetail() {
    const std::optional<Integration> integration = selectedIntegration();
    const IntegrationProviderDescriptor* provider = selectedProvider();
    if (integration && provider) updateConnectTitle(*integration, *provider);
    Q_EMIT changed();
    if (integration && provider) loadResourcesIfReady();
}

// ---- credentials ----

bool IntegrationsModel::keyringHolds(const QUuid& integrationID, const QString& key) const {
    // The value itself is discarded. Every Error counts as "not held", so a keyring that can't be
    // read looks the same as one without the entry.
    try {
        m_keychain.string(secretAccount(integrationID, key));
        return true;
    } catch (const Error&) {
        return false;
    }
}

bool IntegrationsModel::hasValue(const Integration& integration, const CredentialField& field) const {
    // A secret counts only once it is in the keyring; text typed but not yet committed doesn't. A
    // plain field counts by its typed text or, if that is blank, by its stored value.
    if (field.isSecret) return keyringHolds(integration.id, field.key);
    if (!m_credentials.value(field.key).trimmed().isEmpty()) return true;
    return !integration.settings.value(field.key).isEmpty();
}

void IntegrationsModel::updateConnectTitle(const Integration& integration,
                                           const IntegrationProviderDescriptor& provider) {
    // One filled required field is enough for "Reconnect…", whereas loadResourcesIfReady wants all
    // of them. With an ID stored and its secret missing, the button says "Reconnect…" and the
    // status "Not connected."
    const bool filled = std::any_of(
        provider.credentialFields.cbegin(), provider.credentialFields.cend(),
        [&](const CredentialField& field) { return !field.isOptional && hasValue(integration, field); });
    m_connectTitle = filled ? QStringLiteral("Reconnect…") : QStringLiteral("Connect…");
}

void IntegrationsModel::setCredential(const QString& key, const QString& text) {
    // Unknown keys are ignored and unchanged text fires nothing. The text stays in memory until
    // commitCredential, or connectSelected for plain fields, stores it.
    if (!m_credentials.contains(key) || m_credentials.value(key) == text) return;
    m_credentials.insert(key, text);
    Q_EMIT changed();
}

void IntegrationsModel::commitCredential(const QString& key) {
    std::optional<Integration> integration = selectedIntegration();
    const IntegrationProviderDescriptor* provider = selectedProvider();
    if (!integration || !provider || !m_credentials.contains(key)) return;
    const auto field = std::find_if(provider->credentialFields.cbegin(), provider->credentialFields.cend(),
                                    [&](const CredentialField& f) { return f.key == key; });
    if (field == provider->credentialFields.cend()) return;
    const QString trimmed = m_credentials.value(key).trimmed();
    // The trimmed text goes back into the field, so the pane shows exactly what is stored.
    m_credentials.insert(key, trimmed);
    if (!field->isSecret) {
        // Leaving a field without an edit causes no write to the store.
        if (integration->settings.value(key) != trimmed) {
            integration->settings.insert(key, trimmed);
            m_store.updateIntegration(*integration);
        }
    } else if (!trimmed.isEmpty()) {
        try {
            // Reached only with text: emptying a secret's box leaves the stored secret in place.
            m_keychain.set(trimmed, secretAccount(integration->id, key));
        } catch (const Error& e) {
            // Never kept anywhere else: the user sees that it was not saved.
            m_status = {QStringLiteral("Couldn’t save the “%1” in your keyring: %2")
                            .arg(field->label, e.description()),
                        true};
            ORV_LOG(QStringLiteral("Integrations: couldn’t save a credential in the keyring: ") +
                    e.description());
        }
    }
    // Comes after the writes because hasValue looks in the keyring for secrets. The signal that
    // follows also publishes an error set above.
    updateConnectTitle(*integration, *provider);
    Q_EMIT changed();
}

// ---- adding and removing ----

void IntegrationsModel::add(const IntegrationProviderDescriptor& provider) {
    Integration integration;
    integration.id = QUuid::createUuid();
    integration.providerID = provider.id;
    integration.name = provider.displayName;
    m_store.addIntegration(integration);
    // Takes the new integration to be the last in the store's list.
    select(int(m_store.integrations().size()) - 1);
}

void IntegrationsModel::remove(const QUuid& integrationID) {
    const std::optional<Integration> current = m_store.integration(integrationID);
    if (!current) return;
    const int row = m_selectedRow;
    m_store.removeIntegration(*current);
    // After the selected row is removed, the same number names its successor. Of three
    // integrations, removing row 1 selects the former row 2; removing row 2 leaves a number out of
    // range, so nothing is selected.
    select(row);
}

// ---- connecting ----

void IntegrationsModel::connectSelected() {
    const std::optional<Integration> integration = selectedIntegration();
    const IntegrationProviderDescriptor* provider = selectedProvider();
    if (!integration || !provider || m_busy) return;
    Integration copy = *integration;
    // Plain fields are taken as typed, so Connect also works for a field that was never committed.
    // The changes stay in the copy until the checks below pass.
    for (const CredentialField& field : provider->credentialFields)
        if (!field.isSecret) copy.settings.insert(field.key, m_credentials.value(field.key).trimmed());
    for (const CredentialField& field : provider->credentialFields) {
        if (field.isOptional) continue;
        // Required secrets must already be in the keyring, so they have to be committed before
        // connecting.
        const bool passes = field.isSecret ? keyringHolds(copy.id, field.key)
                                           : !m_credentials.value(field.key).trimmed().isEmpty();
        if (passes) continue;
        // Only the first gap in the provider's field order is reported. The error is in place
        // before credentialMissing fires, and nothing has been stored or marked busy yet.
        showError(IntegrationRules::requiredCredential(field.label));
        Q_EMIT credentialMissing(field.key);
        return;
    }
    m_store.updateIntegration(copy);
    setBusy(true);
    const quint64 generation = m_generation;
    const QUuid id = copy.id;
    // Takes the result of the sign-in: no value means go on, a text means stop and show it. The
    // selection is checked here and again after the listing, as it can change during either wait.
    const auto listAfterSignIn = [this, generation, id, copy](std::optional<QString> error) {
        if (!isCurrent(generation, id)) return;
        if (error) {
            m_status = {*error, true};
            return setBusy(false);
        }
        // Read again because the integration may have been edited during the sign-in, for instance
        // by bind(); the copy serves only if the store no longer has it.
        const Integration current = m_store.integration(id).value_or(copy);
        loadResources(current, [this, generation, id](std::optional<QList<IntegrationResource>> listed,
                                                      const QString& failure) {
            if (!isCurrent(generation, id)) return;
            if (!listed) {
                // A failed listing here keeps the resources shown before, unlike
                // loadResourcesIfReady, which clears them.
                m_status = {failure, true};
                return setBusy(false);
            }
            m_resources = *listed;
            m_status = {connectedStatusText(), false};
            Q_EMIT bindingsChanged();
            setBusy(false);
        });
    };
    if (provider->authKind == IntegrationAuthKind::oauth2PKCE)
        signInIfNeeded(copy, *provider, listAfterSignIn);
    else
        listAfterSignIn(std::nullopt);
}

void IntegrationsModel::signInIfNeeded(const Integration& integration,
                                       const IntegrationProviderDescriptor& provider,
                                       std::function<void(std::optional<QString>)> done) {
    // Without a client ID or a sign-in operation, or for another provider, there is nothing to
    // run: `done` is called at once, before this method returns, and the listing goes ahead.
    if (provider.id != IntegrationProviderDescriptor::googleAnalytics().id ||
        !integration.settings.contains(QStringLiteral("clientID")) || !m_ops.signIn) {
        done(std::nullopt);
        return;
    }
    // Copied so that the worker uses its own object and never reaches into the model.
    const KeychainStore keychain = m_keychain;
    const QString account = GoogleAnalyticsProvider::refreshTokenAccount(integration.id);
    // Numbers the sign-ins so that a late end of number 1 doesn't wipe the cancel function of
    // number 2.
    const quint64 number = ++m_signInNumber;
    auto ended = std::make_shared<bool>(false);
    std::function<void()> cancel = m_ops.signIn(
        integration.settings.value(QStringLiteral("clientID")), this,
        [this, done, keychain, account, number, ended](const std::optional<QString>& refreshToken,
                                                       const QString& error) {
            *ended = true;
            // The sign-in that ends is no longer one to cancel.
            if (number == m_signInNumber) m_cancelSignIn = nullptr;
            Q_EMIT changed();
            if (!refreshToken) return done(error);
            // Only the refresh token is kept, and only in the keyring.
            qsw::runOnWorker<bool>(
                this, m_cancel,
                [keychain, account, token = *refreshToken] {
                    // A throw here arrives as outcome.error, and the listing doesn't start. The
                    // `true` returned only gives the worker call a value to deliver.
                    keychain.set(token, account);
                    return true;
                },
                [done](qsw::WorkerOutcome<bool> outcome) {
                    if (outcome.error)
                        done(QStringLiteral("Couldn’t save the Google sign-in in your keyring: ") +
                             qsw::describe(outcome.error));
                    else
                        done(std::nullopt);
                });
        });
    // The callback may run before signIn returns. Storing the cancel function then would offer to
    // cancel a sign-in that has already ended.
    if (*ended) return;
    m_cancelSignIn = std::move(cancel);
    Q_EMIT changed();
}

void IntegrationsModel::cancelSignIn() {
    // The generation stays as it is, so if the sign-in then reports its end, the answer still
    // counts and clears the busy state.
    if (m_cancelSignIn) std::exchange(m_cancelSignIn, nullptr)();
}

void IntegrationsModel::loadResources(
    const Integration& integration,
    std::function<void(std::optional<QList<IntegrationResource>>, QString)> done) {
    if (integration.providerID != IntegrationProviderDescriptor::googleAnalytics().id) {
        const QString text = IntegrationError::unknownProvider(integration.providerID).description();
        // Posted rather than called directly, so `done` runs after this method has returned, as it
        // does on the worker path.
        qsw::mainAsync(this, [done, text] { done(std::nullopt, text); });
        return;
    }
    const KeychainStore keychain = m_keychain;
    qsw::runOnWorker<QList<IntegrationResource>>(
        this, m_cancel,
        [integration, keychain] {
            // The provider is built and used on the worker from copies, which keeps the blocking
            // listing off the main thread. `done` gets either a list or an error text.
            GoogleAnalyticsProvider provider(integration, keychain);
            return provider.listResources();
        },
        [done](qsw::WorkerOutcome<QList<IntegrationResource>> outcome) {
            if (outcome.error)
                done(std::nullopt, qsw::describe(outcome.error));
            else
                done(std::move(outcome.value), QString());
        });
}

void IntegrationsModel::loadResourcesIfReady() {
    const std::optional<Integration> integration = selectedIntegration();
    const IntegrationProviderDescriptor* provider = selectedProvider();
    if (!integration || !provider) return;
    // Optional fields never hold the listing back, and a provider with no required field is ready
    // at once.
    const bool ready = std::all_of(
        provider->credentialFields.cbegin(), provider->credentialFields.cend(),
        [&](const CredentialField& field) { return field.isOptional || hasValue(*integration, field); });
    if (!ready) {
        // An integration without its credentials must not go on offering resources listed earlier,
        // so the list is emptied and the rows told before the status changes.
        m_resources.clear();
        Q_EMIT bindingsChanged();
        return showInformation(QStringLiteral("Not connected."));
    }
    setBusy(true);
    const quint64 generation = m_generation;
    const QUuid id = integration->id;
    loadResources(*integration, [this, generation, id](std::optional<QList<IntegrationResource>> listed,
                                                       const QString& failure) {
        if (!isCurrent(generation, id)) return;
        if (listed) {
            // The resources are set first because the status text counts them.
            m_resources = *listed;
            m_status = {connectedStatusText(), false};
        } else {
            m_resources.clear();
            m_status = {failure, true};
        }
        Q_EMIT bindingsChanged();
        setBusy(false);
    });
}

// ---- matching apps and fetching ----

bool IntegrationsModel::showsBindings() const {
    return selectedIntegration().has_value() && !m_resources.isEmpty();
}

QString IntegrationsModel::bindingsHeading() const {
    return IntegrationRules::matchHeading(noun());
}

QList<TrackedApp> IntegrationsModel::apps() const {
    return m_store.storedApps();
}

// Gives the pop-up position: 0 means no match and resource i is item i + 1, so a binding to the
// third resource (index 2) gives 3. A bound resource missing from the current list also shows as
// 0, though its binding stays in the store.
int IntegrationsModel::boundItem(int appIndex) const {
    const std::optional<Integration> integration = selectedIntegration();
    const QList<TrackedApp>& apps = m_store.storedApps();
    if (!integration || appIndex < 0 || appIndex >= apps.size()) return 0;
    const auto bound = integration->resourceByAppID.constFind(apps.at(appIndex).id);
    if (bound == integration->resourceByAppID.cend()) return 0;
    const auto found = std::find_if(m_resources.cbegin(), m_resources.cend(),
                                    [&](const IntegrationResource& r) { return r.id == *bound; });
    return found == m_resources.cend() ? 0 : int(found - m_resources.cbegin()) + 1;
}

void IntegrationsModel::bind(int appIndex, int item) {
    std::optional<Integration> integration = selectedIntegration();
    const QList<TrackedApp>& apps = m_store.storedApps();
    if (!integration || appIndex < 0 || appIndex >= apps.size()) return;
    const QString appID = apps.at(appIndex).id;
    // The reverse of boundItem: item 3 stores the ID of resource 2. Item 0, or one past the list,
    // removes the app's binding.
    if (item >= 1 && item <= m_resources.size())
        integration->resourceByAppID.insert(appID, m_resources.at(item - 1).id);
    else
        integration->resourceByAppID.remove(appID);
    m_store.updateIntegration(*integration);
}

void IntegrationsModel::fetchNow() {
    const std::optional<Integration> integration = selectedIntegration();
    if (!integration || m_busy) return;
    const QList<TrackedApp>& apps = m_store.storedApps();
    // Only apps the store has now count; a binding left from an app no longer there doesn't allow
    // a fetch.
    const bool matched = std::any_of(apps.cbegin(), apps.cend(), [&](const TrackedApp& app) {
        return integration->resourceByAppID.contains(app.id);
    });
    if (!matched) return showError(IntegrationRules::matchFirst(noun()));
    if (!m_ops.fetchIntegrationNow) return;
    setBusy(true);
    const quint64 generation = m_generation;
    const QUuid id = integration->id;
    m_ops.fetchIntegrationNow(
        id, this,
        [this, generation, id](const std::optional<IntegrationFetchOutcome>& outcome, const QString& error) {
            if (!isCurrent(generation, id)) return;
            // An outcome can still be an error line if it holds failures; no outcome at all means
            // the fetch itself failed, and its text is shown.
            m_status =
                outcome ? IntegrationRules::fetchOutcome(*outcome) : IntegrationRules::Status{error, true};
            setBusy(false);
        });
}

// ---- status ----

void IntegrationsModel::setBusy(bool busy) {
    // Fires even when the value is unchanged. Callers therefore set the status and resources first
    // and let setBusy(false) publish them together.
    m_busy = busy;
    Q_EMIT changed();
}

void IntegrationsModel::showInformation(const QString& text) {
    // Leaves the busy state alone, as showError does, so both suit paths on which no work has been
    // started.
    m_status = {text, false};
    Q_EMIT changed();
}

void IntegrationsModel::showError(const QString& text) {
    m_status = {text, true};
    Q_EMIT changed();
}

}  // namespace orv
