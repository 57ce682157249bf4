#include "app/ViewControllers/Settings/IntegrationsViewController.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "Services/Integrations/GoogleAnalyticsProvider.h"
#include "Services/Integrations/IntegrationError.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationName.h"
#include "app/Models/IntegrationRules.h"
#include "app/Models/WorkerCall.h"
#include "app/Views/CircularSpinner.h"
#include "app/Views/ColorRoles.h"
#include "app/Views/SettingsSections.h"
#include "app/Views/ToneLabel.h"
#include "app/Views/Typography.h"
#include "platform/AppLog.h"
#include "utils/Dispatch.h"
#include "utils/ErrorText.h"
#include "utils/ui/Alert.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

constexpr int paneWidth = 620;
constexpr int paneHeight = 460;
constexpr int listWidth = 170;
constexpr int fieldWidth = 320;
constexpr int helpWidth = 340;

// A label with a buddy reads "&" as a shortcut marker; names show theirs as they are.
QString mnemonicFree(QString text) {
    return text.replace(u'&', QStringLiteral("&&"));
}

QString secretAccount(const QUuid& integrationID, const QString& key) {
    return integrationID.toString(QUuid::WithoutBraces).toUpper() + u'/' + key;
}

void clearGrid(QGridLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->disconnect();
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

}  // namespace

IntegrationsViewController::IntegrationsViewController(Environment environment, QWidget* parent)
    : SettingsTab(parent),
      m_env(std::move(environment)),
      m_tableView(new QListWidget(this)),
      m_addButton(SettingsSections::makeSquareButton(QStringLiteral("plus"),
                                                     QStringLiteral("Add integration"), this)),
      m_removeButton(SettingsSections::makeSquareButton(QStringLiteral("minus"),
                                                        QStringLiteral("Remove integration"), this)),
      m_providerLabel(new ToneLabel(QString(), ColorRole::label, this)),
      m_credentialsGrid(new QWidget(this)),
      m_credentialsLayout(new QGridLayout(m_credentialsGrid)),
      m_connectButton(new QPushButton(QStringLiteral("Connect…"), this)),
      m_fetchButton(new QPushButton(QStringLiteral("Fetch Now"), this)),
      m_cancelSignInButton(new QPushButton(QStringLiteral("Cancel Sign-In"), this)),
      m_spinner(new CircularSpinner(12, 1.5, ColorRoles::color(ColorRole::secondaryLabel, this), this)),
      m_statusLabel(new ToneLabel(QString(), ColorRole::secondaryLabel, this)),
      m_bindingsLabel(new ToneLabel(QStringLiteral("Apps"), ColorRole::label, this)),
      m_bindingsGrid(new QWidget),
      m_bindingsLayout(new QGridLayout(m_bindingsGrid)),
      m_bindingsScroll(new QScrollArea(this)),
      m_detailStack(new QWidget(this)),
      m_placeholder(
          new ToneLabel(QStringLiteral("No integration selected."), ColorRole::secondaryLabel, this)) {
    // The layout may ask for more (long labels, a larger font); it is never squeezed below that.
    resize(paneWidth, paneHeight);
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(20, 20, 20, 20);
    root->setSpacing(20);

    auto* left = new QVBoxLayout;
    left->setSpacing(8);
    m_tableView->setFixedWidth(listWidth);
    m_tableView->setAccessibleName(QStringLiteral("Integrations"));
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setTextElideMode(Qt::ElideRight);
    m_tableView->setUniformItemSizes(true);
    left->addWidget(m_tableView, 1);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    segments->addWidget(m_addButton);
    segments->addWidget(m_removeButton);
    segments->addStretch(1);
    left->addLayout(segments);
    root->addLayout(left);

    m_providerLabel->setFont(uiFont(13, QFont::DemiBold));
    m_credentialsLayout->setContentsMargins(0, 0, 0, 0);
    m_credentialsLayout->setHorizontalSpacing(8);
    m_credentialsLayout->setVerticalSpacing(8);
    m_statusLabel->setFont(uiFont(11));
    m_statusLabel->setWordWrap(true);
    m_statusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_statusLabel->setMaximumHeight(QFontMetrics(m_statusLabel->font()).lineSpacing() * 5 + 2);
    m_statusLabel->setAccessibleName(QStringLiteral("Status"));
    m_bindingsLabel->setFont(uiFont(11, QFont::DemiBold));
    m_bindingsLayout->setContentsMargins(0, 0, 0, 0);
    m_bindingsLayout->setHorizontalSpacing(8);
    m_bindingsLayout->setVerticalSpacing(6);
    m_bindingsLayout->setColumnStretch(2, 1);
    m_bindingsLayout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_credentialsGrid->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    m_connectButton->setAccessibleName(QStringLiteral("Connect"));
    m_fetchButton->setAccessibleName(m_fetchButton->text());
    m_cancelSignInButton->setAccessibleName(m_cancelSignInButton->text());
    m_cancelSignInButton->hide();
    m_spinner->hide();
    m_fetchButton->setEnabled(false);

    auto* detail = new QVBoxLayout(m_detailStack);
    detail->setContentsMargins(0, 0, 0, 0);
    detail->setSpacing(8);
    detail->addWidget(m_providerLabel);
    detail->addWidget(m_credentialsGrid);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_connectButton);
    buttons->addWidget(m_fetchButton);
    buttons->addWidget(m_cancelSignInButton);
    buttons->addWidget(m_spinner);
    buttons->addStretch(1);
    detail->addLayout(buttons);
    detail->addWidget(m_statusLabel);
    detail->addWidget(m_bindingsLabel);
    m_bindingsScroll->setFrameShape(QFrame::NoFrame);
    // The pop-ups inside take the focus; the area itself is no stop of its own.
    m_bindingsScroll->setFocusPolicy(Qt::NoFocus);
    m_bindingsScroll->setWidgetResizable(true);
    m_bindingsScroll->setWidget(m_bindingsGrid);
    // The grid takes the room below; with it hidden the stretch keeps everything at the top.
    detail->addWidget(m_bindingsScroll, 100);
    detail->addStretch(1);

    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    right->addWidget(m_detailStack, 1);
    m_placeholder->setAlignment(Qt::AlignCenter);
    right->addWidget(m_placeholder, 1);
    root->addLayout(right, 1);

    connect(m_addButton, &QToolButton::clicked, this,
            qOverload<>(&IntegrationsViewController::addIntegration));
    connect(m_removeButton, &QToolButton::clicked, this, &IntegrationsViewController::removeIntegration);
    connect(m_connectButton, &QPushButton::clicked, this, &IntegrationsViewController::connectSelected);
    connect(m_fetchButton, &QPushButton::clicked, this, &IntegrationsViewController::fetchNow);
    connect(m_cancelSignInButton, &QPushButton::clicked, this, &IntegrationsViewController::cancelSignIn);
    connect(m_tableView, &QListWidget::currentRowChanged, this, [this] { selectionDidChange(); });
    m_appsObserver = m_env.notifications.addObserver(
        NotificationName::dataStoreAppsDidChange, this,
        [this](const NotificationCenter::Notification&) { rebuildBindings(); });

    updateIcons();
    reloadTable(m_env.store.integrations().isEmpty() ? -1 : 0);
}

IntegrationsViewController::~IntegrationsViewController() {
    m_cancel.cancel();
    m_env.notifications.removeObserver(m_appsObserver);
}

QLabel* IntegrationsViewController::providerLabel() const {
    return m_providerLabel;
}

QLabel* IntegrationsViewController::statusLabel() const {
    return m_statusLabel;
}

QLabel* IntegrationsViewController::placeholder() const {
    return m_placeholder;
}

QLabel* IntegrationsViewController::bindingsLabel() const {
    return m_bindingsLabel;
}

QComboBox* IntegrationsViewController::bindingPopUp(int appIndex) const {
    for (QComboBox* popUp : m_bindingsGrid->findChildren<QComboBox*>())
        if (popUp->property("appIndex").toInt() == appIndex && popUp->isVisibleTo(m_bindingsGrid))
            return popUp;
    return nullptr;
}

void IntegrationsViewController::changeEvent(QEvent* event) {
    SettingsTab::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) updateIcons();
}

void IntegrationsViewController::updateIcons() {
    SettingsSections::tintSymbols({m_addButton, m_removeButton}, this);
}

// MARK: selection and detail

std::optional<Integration> IntegrationsViewController::selectedIntegration() const {
    const int row = m_tableView->currentRow();
    const QList<Integration>& integrations = m_env.store.integrations();
    if (row < 0 || row >= integrations.size()) return std::nullopt;
    return integrations.at(row);
}

const IntegrationProviderDescriptor* IntegrationsViewController::selectedProvider() const {
    const std::optional<Integration> integration = selectedIntegration();
    return integration ? IntegrationProviderDescriptor::lookup(integration->providerID) : nullptr;
}

QString IntegrationsViewController::noun() const {
    const IntegrationProviderDescriptor* provider = selectedProvider();
    return provider ? provider->resourceNoun : QStringLiteral("resource");
}

QString IntegrationsViewController::connectedStatusText() const {
    return IntegrationRules::connectedStatus(m_resources.size(), noun());
}

bool IntegrationsViewController::isCurrent(quint64 generation, const QUuid& integrationID) const {
    const std::optional<Integration> integration = selectedIntegration();
    return generation == m_generation && integration && integration->id == integrationID;
}

void IntegrationsViewController::selectRow(int row) {
    m_tableView->setCurrentRow(row);
}

void IntegrationsViewController::reloadTable(int selectRow) {
    {
        const QSignalBlocker blocker(m_tableView);
        m_tableView->clear();
        for (const Integration& integration : m_env.store.integrations())
            m_tableView->addItem(integration.name);
        m_tableView->setCurrentRow(selectRow < m_tableView->count() ? selectRow : -1);
    }
    selectionDidChange();
}

void IntegrationsViewController::selectionDidChange() {
    ++m_generation;
    if (m_signIn) m_signIn->cancel();
    m_resources.clear();
    setIdle();
    refreshDetail();
}

void IntegrationsViewController::refreshDetail() {
    const std::optional<Integration> integration = selectedIntegration();
    m_detailStack->setVisible(integration.has_value());
    m_placeholder->setVisible(!integration);
    m_removeButton->setEnabled(integration.has_value());
    if (!integration) return;
    const IntegrationProviderDescriptor* provider = selectedProvider();
    if (!provider) return;
    m_providerLabel->setText(provider->displayName);
    rebuildCredentialFields(*provider);
    fillCredentialFields(*integration);
    updateConnectButtonTitle(*integration, *provider);
    loadResourcesIfReady();
}

bool IntegrationsViewController::keyringHolds(const QUuid& integrationID, const QString& key) const {
    try {
        m_env.keychain.string(secretAccount(integrationID, key));
        return true;
    } catch (const Error&) {
        return false;
    }
}

bool IntegrationsViewController::hasValue(const Integration& integration,
                                          const CredentialField& field) const {
    if (field.isSecret) return keyringHolds(integration.id, field.key);
    if (const QLineEdit* control = m_credentialControls.value(field.key);
        control && !control->text().trimmed().isEmpty())
        return true;
    return !integration.settings.value(field.key).isEmpty();
}

void IntegrationsViewController::updateConnectButtonTitle(const Integration& integration,
                                                          const IntegrationProviderDescriptor& provider) {
    bool filled = false;
    for (const CredentialField& field : provider.credentialFields) {
        if (field.isOptional) continue;
        if (hasValue(integration, field)) {
            filled = true;
            break;
        }
    }
    m_connectButton->setText(filled ? QStringLiteral("Reconnect…") : QStringLiteral("Connect…"));
}

void IntegrationsViewController::rebuildCredentialFields(const IntegrationProviderDescriptor& provider) {
    if (m_builtFieldsForProviderID == provider.id) return;
    m_builtFieldsForProviderID = provider.id;
    clearGrid(m_credentialsLayout);
    m_credentialControls.clear();
    QWidget* previous = m_removeButton;
    int row = 0;
    for (const CredentialField& field : provider.credentialFields) {
        auto* label = qsw::plainLabel(mnemonicFree(field.label) + u':', m_credentialsGrid);
        auto* edit = new QLineEdit(m_credentialsGrid);
        if (field.isSecret) edit->setEchoMode(QLineEdit::Password);
        if (field.placeholder) edit->setPlaceholderText(*field.placeholder);
        edit->setObjectName(field.key);
        edit->setAccessibleName(field.label);
        edit->setMinimumWidth(fieldWidth);
        label->setBuddy(edit);
        m_credentialControls.insert(field.key, edit);
        const QString key = field.key;
        connect(edit, &QLineEdit::editingFinished, this, [this, key] { credentialEdited(key); });
        m_credentialsLayout->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        m_credentialsLayout->addWidget(edit, row, 1);
        ++row;
        if (field.help) {
            auto* help = new ToneLabel(*field.help, ColorRole::secondaryLabel, m_credentialsGrid);
            help->setFont(uiFont(11));
            help->setWordWrap(true);
            help->setFixedWidth(helpWidth);
            help->setContentsMargins(0, 2, 0, 0);
            m_credentialsLayout->addWidget(help, row, 1);
            ++row;
        }
        QWidget::setTabOrder(previous, edit);
        previous = edit;
    }
    QWidget::setTabOrder(previous, m_connectButton);
    QWidget::setTabOrder(m_connectButton, m_fetchButton);
    QWidget::setTabOrder(m_fetchButton, m_cancelSignInButton);
}

void IntegrationsViewController::fillCredentialFields(const Integration& integration) {
    for (auto it = m_credentialControls.cbegin(); it != m_credentialControls.cend(); ++it)
        it.value()->setText(integration.settings.value(it.key()));
}

void IntegrationsViewController::credentialEdited(const QString& key) {
    std::optional<Integration> integration = selectedIntegration();
    const IntegrationProviderDescriptor* provider = selectedProvider();
    QLineEdit* control = m_credentialControls.value(key);
    if (!integration || !provider || !control) return;
    const auto field = std::find_if(provider->credentialFields.cbegin(), provider->credentialFields.cend(),
                                    [&](const CredentialField& f) { return f.key == key; });
    if (field == provider->credentialFields.cend()) return;
    const QString trimmed = control->text().trimmed();
    if (control->text() != trimmed) control->setText(trimmed);
    if (!field->isSecret) {
        if (integration->settings.value(key) == trimmed) return;
        integration->settings.insert(key, trimmed);
        m_env.store.updateIntegration(*integration);
    } else if (!trimmed.isEmpty()) {
        try {
            m_env.keychain.set(trimmed, secretAccount(integration->id, key));
        } catch (const Error& e) {
            // Never kept anywhere else: the user sees that it was not saved.
            showError(QStringLiteral("Couldn’t save the “%1” in your keyring: %2")
                          .arg(field->label, e.description()));
            ORV_LOG(QStringLiteral("Integrations: couldn’t save a credential in the keyring: ") +
                    e.description());
        }
    }
    updateConnectButtonTitle(*integration, *provider);
}

// MARK: adding and removing

void IntegrationsViewController::addIntegration() {
    const QList<IntegrationProviderDescriptor>& offered = m_env.offered;
    if (offered.isEmpty()) return;
    if (offered.size() == 1) {
        addIntegration(offered.first());
        return;
    }
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const IntegrationProviderDescriptor& provider : offered) {
        const QString id = provider.id;
        menu->addAction(provider.displayName, this, [this, id] {
            if (const IntegrationProviderDescriptor* found = IntegrationProviderDescriptor::lookup(id))
                addIntegration(*found);
        });
    }
    menu->popup(m_addButton->mapToGlobal(QPoint(0, m_addButton->height() + 4)));
}

void IntegrationsViewController::addIntegration(const IntegrationProviderDescriptor& provider) {
    Integration integration;
    integration.id = QUuid::createUuid();
    integration.providerID = provider.id;
    integration.name = provider.displayName;
    m_env.store.addIntegration(integration);
    reloadTable(int(m_env.store.integrations().size()) - 1);
    if (!provider.credentialFields.isEmpty() && window()->isVisible())
        if (QLineEdit* first = m_credentialControls.value(provider.credentialFields.first().key))
            first->setFocus(Qt::OtherFocusReason);
}

void IntegrationsViewController::removeIntegration() {
    const std::optional<Integration> integration = selectedIntegration();
    if (!integration) return;
    qsw::Alert alert;
    alert.icon = qsw::Alert::Icon::warning;
    alert.message = IntegrationRules::removeMessage(integration->name);
    alert.informativeText = IntegrationRules::removeDetail();
    alert.buttons = {{QStringLiteral("Remove"), qsw::Alert::Button::Role::accept},
                     {QStringLiteral("Cancel"), qsw::Alert::Button::Role::reject}};
    alert.defaultButton = 0;
    alert.escapeButton = 1;
    alert.objectName = QStringLiteral("RemoveIntegrationAlert");
    const QUuid id = integration->id;
    qsw::showAlert(alert, window(), this, [this, id](int button) {
        if (button != 0) return;
        const std::optional<Integration> current = m_env.store.integration(id);
        if (!current) return;
        const int row = m_tableView->currentRow();
        m_env.store.removeIntegration(*current);
        reloadTable(row);
    });
}

// MARK: connecting

void IntegrationsViewController::connectSelected() {
    const std::optional<Integration> integration = selectedIntegration();
    const IntegrationProviderDescriptor* provider = selectedProvider();
    if (!integration || !provider || m_busy) return;
    Integration copy = *integration;
    for (const CredentialField& field : provider->credentialFields) {
        if (field.isSecret) continue;
        const QLineEdit* control = m_credentialControls.value(field.key);
        copy.settings.insert(field.key, control ? control->text().trimmed() : QString());
    }
    for (const CredentialField& field : provider->credentialFields) {
        if (field.isOptional) continue;
        const QLineEdit* control = m_credentialControls.value(field.key);
        const bool passes = field.isSecret ? keyringHolds(copy.id, field.key)
                                           : control && !control->text().trimmed().isEmpty();
        if (passes) continue;
        showError(IntegrationRules::requiredCredential(field.label));
        if (QLineEdit* focus = m_credentialControls.value(field.key); focus && window()->isVisible())
            focus->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_env.store.updateIntegration(copy);
    setBusy();
    const quint64 generation = m_generation;
    const QUuid id = copy.id;
    const auto listAfterSignIn = [this, generation, id, copy](std::optional<QString> error) {
        if (!isCurrent(generation, id)) return;
        if (error) {
            showError(*error);
            setIdle();
            return;
        }
        const Integration current = m_env.store.integration(id).value_or(copy);
        loadResources(current, [this, generation, id](std::optional<QList<IntegrationResource>> listed,
                                                      const QString& failure) {
            if (!isCurrent(generation, id)) return;
            if (!listed) {
                showError(failure);
                setIdle();
                return;
            }
            m_resources = *listed;
            showInformation(connectedStatusText());
            rebuildBindings();
            setIdle();
        });
    };
    if (provider->authKind == IntegrationAuthKind::oauth2PKCE)
        signInIfNeeded(copy, *provider, listAfterSignIn);
    else
        listAfterSignIn(std::nullopt);
}

void IntegrationsViewController::signInIfNeeded(const Integration& integration,
                                                const IntegrationProviderDescriptor& provider,
                                                std::function<void(std::optional<QString>)> done) {
    const QString clientID = integration.settings.value(QStringLiteral("clientID"));
    if (provider.id != IntegrationProviderDescriptor::googleAnalytics().id ||
        !integration.settings.contains(QStringLiteral("clientID"))) {
        done(std::nullopt);
        return;
    }
    auto* signIn = new GoogleSignIn(m_env.openBrowser, this);
    m_signIn = signIn;
    m_cancelSignInButton->show();
    const auto finish = [this, signIn] {
        if (m_signIn == signIn) m_cancelSignInButton->hide();
        signIn->deleteLater();
    };
    connect(signIn, &GoogleSignIn::failed, this, [finish, done](const QString& description) {
        finish();
        done(description);
    });
    const KeychainStore keychain = m_env.keychain;
    const QString account = GoogleAnalyticsProvider::refreshTokenAccount(integration.id);
    connect(signIn, &GoogleSignIn::signedIn, this,
            [this, finish, done, keychain, account](const GoogleOAuth::Tokens& tokens) {
                finish();
                // Only the refresh token is kept, and only in the keyring.
                const QString refreshToken = tokens.refreshToken.value_or(QString());
                runOnWorker<bool>(
                    this, m_cancel,
                    [keychain, account, refreshToken] {
                        keychain.set(refreshToken, account);
                        return true;
                    },
                    [done](WorkerOutcome<bool> outcome) {
                        if (outcome.error)
                            done(QStringLiteral("Couldn’t save the Google sign-in in your keyring: ") +
                                 qsw::describe(outcome.error));
                        else
                            done(std::nullopt);
                    });
            });
    signIn->signIn(clientID);
}

void IntegrationsViewController::cancelSignIn() {
    if (m_signIn) m_signIn->cancel();
}

void IntegrationsViewController::loadResources(
    const Integration& integration,
    std::function<void(std::optional<QList<IntegrationResource>>, QString)> done) {
    if (integration.providerID != IntegrationProviderDescriptor::googleAnalytics().id) {
        const QString text = IntegrationError::unknownProvider(integration.providerID).description();
        qsw::mainAsync(this, [done, text] { done(std::nullopt, text); });
        return;
    }
    const KeychainStore keychain = m_env.keychain;
    runOnWorker<QList<IntegrationResource>>(
        this, m_cancel,
        [integration, keychain] {
            GoogleAnalyticsProvider provider(integration, keychain);
            return provider.listResources();
        },
        [done](WorkerOutcome<QList<IntegrationResource>> outcome) {
            if (outcome.error)
                done(std::nullopt, qsw::describe(outcome.error));
            else
                done(std::move(outcome.value), QString());
        });
}

void IntegrationsViewController::loadResourcesIfReady() {
    const std::optional<Integration> integration = selectedIntegration();
    const IntegrationProviderDescriptor* provider = selectedProvider();
    if (!integration || !provider) return;
    const bool ready = std::all_of(
        provider->credentialFields.cbegin(), provider->credentialFields.cend(),
        [&](const CredentialField& field) { return field.isOptional || hasValue(*integration, field); });
    if (!ready) {
        m_resources.clear();
        rebuildBindings();
        showInformation(QStringLiteral("Not connected."));
        return;
    }
    setBusy();
    const quint64 generation = m_generation;
    const QUuid id = integration->id;
    loadResources(*integration, [this, generation, id](std::optional<QList<IntegrationResource>> listed,
                                                       const QString& failure) {
        if (!isCurrent(generation, id)) return;
        if (listed) {
            m_resources = *listed;
            showInformation(connectedStatusText());
        } else {
            m_resources.clear();
            showError(failure);
        }
        rebuildBindings();
        setIdle();
    });
}

// MARK: matching apps and fetching

void IntegrationsViewController::rebuildBindings() {
    clearGrid(m_bindingsLayout);
    const std::optional<Integration> integration = selectedIntegration();
    if (!integration || m_resources.isEmpty()) {
        m_bindingsLabel->hide();
        m_bindingsScroll->hide();
        return;
    }
    m_bindingsLabel->setText(IntegrationRules::matchHeading(noun()));
    m_bindingsLabel->show();
    m_bindingsScroll->show();
    const QList<TrackedApp>& apps = m_env.store.storedApps();
    QWidget* previous = m_cancelSignInButton;
    for (int index = 0; index < apps.size(); ++index) {
        const TrackedApp& app = apps.at(index);
        auto* label = qsw::plainLabel(mnemonicFree(app.name), m_bindingsGrid);
        auto* popUp = new QComboBox(m_bindingsGrid);
        popUp->addItem(QStringLiteral("None"));
        for (const IntegrationResource& resource : m_resources)
            popUp->addItem(IntegrationRules::resourceTitle(resource));
        const auto bound = integration->resourceByAppID.constFind(app.id);
        if (bound != integration->resourceByAppID.cend()) {
            const auto found = std::find_if(m_resources.cbegin(), m_resources.cend(),
                                            [&](const IntegrationResource& r) { return r.id == *bound; });
            if (found != m_resources.cend()) popUp->setCurrentIndex(int(found - m_resources.cbegin()) + 1);
        }
        popUp->setProperty("appIndex", index);
        popUp->setAccessibleName(app.name);
        label->setBuddy(popUp);
        connect(popUp, &QComboBox::activated, this, [this, index](int item) { bindingChanged(index, item); });
        m_bindingsLayout->addWidget(label, index, 0, Qt::AlignRight | Qt::AlignVCenter);
        m_bindingsLayout->addWidget(popUp, index, 1);
        QWidget::setTabOrder(previous, popUp);
        previous = popUp;
    }
}

void IntegrationsViewController::bindingChanged(int appIndex, int item) {
    std::optional<Integration> integration = selectedIntegration();
    const QList<TrackedApp>& apps = m_env.store.storedApps();
    if (!integration || appIndex < 0 || appIndex >= apps.size()) return;
    const QString appID = apps.at(appIndex).id;
    if (item >= 1 && item <= m_resources.size())
        integration->resourceByAppID.insert(appID, m_resources.at(item - 1).id);
    else
        integration->resourceByAppID.remove(appID);
    m_env.store.updateIntegration(*integration);
}

void IntegrationsViewController::fetchNow() {
    const std::optional<Integration> integration = selectedIntegration();
    if (!integration || m_busy) return;
    const QList<TrackedApp>& apps = m_env.store.storedApps();
    const bool matched = std::any_of(apps.cbegin(), apps.cend(), [&](const TrackedApp& app) {
        return integration->resourceByAppID.contains(app.id);
    });
    if (!matched) {
        showError(IntegrationRules::matchFirst(noun()));
        return;
    }
    if (!m_env.fetchIntegrationNow) return;
    setBusy();
    const quint64 generation = m_generation;
    const QUuid id = integration->id;
    m_env.fetchIntegrationNow(
        id, this, [this, generation, id](const AgentCallResult<IntegrationFetchOutcome>& result) {
            if (!isCurrent(generation, id)) return;
            if (!result.ok()) {
                showError(result.error().description());
            } else {
                const IntegrationRules::Status status = IntegrationRules::fetchOutcome(result.value());
                if (status.isError)
                    showError(status.text);
                else
                    showInformation(status.text);
            }
            setIdle();
        });
}

// MARK: status

void IntegrationsViewController::setBusy() {
    m_busy = true;
    m_spinner->show();
    m_connectButton->setEnabled(false);
    m_fetchButton->setEnabled(false);
}

void IntegrationsViewController::setIdle() {
    m_busy = false;
    m_spinner->hide();
    m_connectButton->setEnabled(true);
    m_fetchButton->setEnabled(!m_resources.isEmpty());
}

void IntegrationsViewController::showInformation(const QString& text) {
    m_statusLabel->setRole(ColorRole::secondaryLabel);
    m_statusLabel->setText(text);
}

void IntegrationsViewController::showError(const QString& text) {
    m_statusLabel->setRole(ColorRole::systemRed);
    m_statusLabel->setText(text);
}

}  // namespace orv
