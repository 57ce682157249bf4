#include "app/ViewControllers/Settings/AgentsSettingsViewController.h"

#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Model/AI/AIModelChoice.h"
#include "Services/AI/AIActivityLog.h"
#include "Services/AI/AIModelDiscovery.h"
#include "Services/Storage/AIUsageStore.h"
#include "Services/Storage/DataStore.h"
#include "app/Models/AgentModelMenu.h"
#include "app/ViewControllers/OpenRouterModelChooserViewController.h"
#include "app/Views/AIInstallPromptView.h"
#include "app/Views/AISignInPromptView.h"
#include "app/Views/AIUsageCardView.h"
#include "app/Views/ColorRoles.h"
#include "app/Views/SettingsSections.h"
#include "app/Views/SymbolIcons.h"
#include "app/Views/Typography.h"
#include "platform/AppEnvironment.h"
#include "platform/Error.h"
#include "utils/Dispatch.h"
#include "utils/UserDefaults.h"
#include "utils/ui/Alert.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

constexpr int noneTag = -1;
constexpr int menuWidth = 250;

}  // namespace

AgentsSettingsViewController::AgentsSettingsViewController(SettingsContext& context, QWidget* parent)
    : SettingsTab(parent),
      m_context(context),
      m_popup(new QComboBox(this)),
      m_modelPopup(new QComboBox(this)),
      m_effortPopup(new QComboBox(this)),
      m_openRouterModelButton(new QPushButton(this)),
      m_signInContainer(new QWidget(this)),
      m_signInLayout(new QVBoxLayout(m_signInContainer)),
      m_usageTable(new QWidget(this)),
      m_usageLayout(new QVBoxLayout(m_usageTable)),
      m_usageScroll(new QScrollArea(this)) {
    QVBoxLayout* column = SettingsSections::makePage(this);
    column->addWidget(SettingsSections::makeHeader(QStringLiteral("Primary Agent"), this));
    QVBoxLayout* agent = SettingsSections::addGroup(column, 8);
    QLabel* explanation = SettingsSections::makeNoteLabel(
        QStringLiteral("The chosen model and effort are used for reports, insights, and chats. Usage counts "
                       "against your subscription or plan."),
        this);
    explanation->setContentsMargins(0, 0, SettingsSections::indent, 0);
    agent->addWidget(explanation);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    const auto addRow = [this, grid](int row, const QString& title, QWidget* control) {
        auto* label = qsw::plainLabel(title, this);
        label->setBuddy(control);
        grid->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(control, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
    };
    auto* modelControl = new QWidget(this);
    auto* modelLayout = new QVBoxLayout(modelControl);
    modelLayout->setContentsMargins(0, 0, 0, 0);
    modelLayout->addWidget(m_modelPopup);
    modelLayout->addWidget(m_openRouterModelButton);
    modelControl->setFixedWidth(menuWidth);
    addRow(0, QStringLiteral("&Agent:"), m_popup);
    addRow(1, QStringLiteral("&Model:"), modelControl);
    addRow(2, QStringLiteral("&Effort:"), m_effortPopup);
    grid->setColumnStretch(2, 1);
    agent->addLayout(grid);
    m_popup->setFixedWidth(menuWidth);
    m_effortPopup->setFixedWidth(menuWidth);
    m_popup->setAccessibleName(QStringLiteral("Agent"));
    m_modelPopup->setAccessibleName(QStringLiteral("Model"));
    m_effortPopup->setAccessibleName(QStringLiteral("Effort"));
    m_openRouterModelButton->setAccessibleName(QStringLiteral("OpenRouter model"));
    m_openRouterModelButton->setStyleSheet(QStringLiteral("text-align: left; padding-left: 8px;"));
    m_openRouterModelButton->setLayoutDirection(Qt::RightToLeft);
    m_openRouterModelButton->setIcon(SymbolIcons::tintedIcon(
        QStringLiteral("chevron.down"), 12, ColorRoles::color(ColorRole::secondaryLabel, this)));
    m_openRouterModelButton->hide();

    m_signInLayout->setContentsMargins(0, 0, SettingsSections::indent, 0);
    m_signInContainer->hide();
    agent->addWidget(m_signInContainer);
    agent->addSpacing(12 - agent->spacing());
    QLabel* privacy = SettingsSections::makeNoteLabel(QString(), this);
    privacy->setTextFormat(Qt::RichText);
    privacy->setText(
        QStringLiteral("Your app’s data is sent to the chosen agent when it writes reports, insights, or "
                       "chat replies. <a href=\"%1\">Privacy Policy</a>")
            .arg(AppEnvironment::privacyPolicyURL().toString().toHtmlEscaped()));
    privacy->setTextInteractionFlags(Qt::TextBrowserInteraction);
    privacy->setOpenExternalLinks(false);
    privacy->setAccessibleName(QStringLiteral("Privacy Policy"));
    privacy->setContentsMargins(0, 0, SettingsSections::indent, 0);
    connect(privacy, &QLabel::linkActivated, this, [this](const QString& link) {
        if (m_context.openURL) m_context.openURL(QUrl(link));
    });
    agent->addWidget(privacy);
    column->addSpacing(SettingsSections::afterGroup - column->spacing());
    column->addWidget(SettingsSections::makeSeparator(this));
    column->addWidget(SettingsSections::makeHeader(QStringLiteral("Usage"), this));
    QVBoxLayout* usage = SettingsSections::addGroup(column, 10, 0);
    m_usageLayout->setContentsMargins(0, 0, 0, 0);
    m_usageLayout->setSpacing(10);
    m_usageScroll->setWidget(m_usageTable);
    m_usageScroll->setWidgetResizable(true);
    m_usageScroll->setFrameShape(QFrame::NoFrame);
    m_usageScroll->setFocusPolicy(Qt::NoFocus);
    m_usageScroll->setAccessibleName(QStringLiteral("Usage"));
    m_usageScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_usageScroll->viewport()->setAutoFillBackground(false);
    m_usageTable->setAutoFillBackground(false);
    m_usageScroll->setContentsMargins(0, 0, SettingsSections::indent, 0);
    usage->addWidget(m_usageScroll, 1);
    QLabel* usageNote = SettingsSections::makeNoteLabel(
        QStringLiteral(
            "Cached tokens are text the agent re-reads at each step, such as your app’s data. They "
            "cost far less than uncached tokens."),
        this);
    usageNote->setContentsMargins(0, 0, SettingsSections::indent, 0);
    usage->addWidget(usageNote);
    // No trailing stretch: the room left goes to the usage cards, up to their own height.

    connect(m_popup, &QComboBox::activated, this, &AgentsSettingsViewController::backendChanged);
    connect(m_modelPopup, &QComboBox::activated, this, &AgentsSettingsViewController::modelChanged);
    connect(m_effortPopup, &QComboBox::activated, this, &AgentsSettingsViewController::effortChanged);
    connect(m_openRouterModelButton, &QPushButton::clicked, this,
            &AgentsSettingsViewController::showOpenRouterModelChooser);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) applicationDidBecomeActive();
    });
    if (m_context.installedAIBackends) m_backends = m_context.installedAIBackends();
    reload();
}

AgentsSettingsViewController::~AgentsSettingsViewController() {
    if (m_chooser) m_chooser->close();
}

// ---- the backends ----

bool AgentsSettingsViewController::settingIsNone() const {
    return m_context.store.settings().aiBackend == QLatin1String(AIBackend::noneSetting);
}

std::optional<AIBackend> AgentsSettingsViewController::activeBackend() const {
    return AIBackend::chatBackend(m_context.store.settings().aiBackend, m_backends);
}

std::optional<AIBackend> AgentsSettingsViewController::shownBackend() const {
    if (m_pickedMissing) return m_pickedMissing;
    if (settingIsNone()) return std::nullopt;
    return activeBackend().value_or(AIBackend::claude);
}

void AgentsSettingsViewController::reload() {
    m_reloading = true;
    m_popup->clear();
    const QStringList titles = AgentModelMenu::backendTitles(m_backends);
    for (int index = 0; index < titles.size(); ++index) m_popup->addItem(titles.at(index), index);
    m_popup->insertSeparator(int(titles.size()));
    m_popup->addItem(QStringLiteral("None"), noneTag);
    m_reloading = false;
    selectBackendItem();
    for (AIBackend backend : m_backends)
        if (const std::optional<AIModelCatalog> cached =
                AIModelDiscovery::loadCatalog(backend, m_context.defaults))
            m_catalogs[int(backend)] = *cached;
    reloadModelMenu();
}

void AgentsSettingsViewController::selectBackendItem() {
    const std::optional<AIBackend> shown = shownBackend();
    const int tag = !m_pickedMissing && settingIsNone() ? noneTag : int(shown.value_or(AIBackend::claude));
    m_popup->setCurrentIndex(m_popup->findData(tag));
}

void AgentsSettingsViewController::backendChanged(int index) {
    bool ok = false;
    const int tag = m_popup->itemData(index).toInt(&ok);
    if (!ok) return;
    if (tag == noneTag) {
        chooseNone();
        return;
    }
    if (tag < 0 || tag >= AIBackend::count) return;
    const AIBackend backend(static_cast<AIBackend::Value>(tag));
    if (m_backends.contains(backend)) {
        m_pickedMissing.reset();
        applyBackend(backend);
        return;
    }
    m_pickedMissing = backend;
    reloadModelMenu();
    refreshSignIn();
}

void AgentsSettingsViewController::chooseNone() {
    m_pickedMissing.reset();
    if (settingIsNone()) return;
    m_context.changeSettings(
        [](SyncSettings& s) { s.aiBackend = QString::fromLatin1(AIBackend::noneSetting); });
    if (m_context.aiBackendChosen) m_context.aiBackendChosen(QString::fromLatin1(AIBackend::noneSetting));
    reloadModelMenu();
    refreshSignIn();
}

void AgentsSettingsViewController::applyBackend(AIBackend backend) {
    const std::optional<QString> previous = m_context.store.settings().aiBackend;
    const QString raw = backend.rawValue();
    m_context.changeSettings([&raw](SyncSettings& s) { s.aiBackend = raw; });
    selectBackendItem();
    reloadModelMenu();
    if (previous != raw) {
        if (m_context.aiBackendChosen) m_context.aiBackendChosen(raw);
        const SyncSettings& saved = m_context.store.settings();
        AIActivityLog::selectionChanged(QStringLiteral("settings"), backend, backend.model(saved),
                                        backend.reasoningEffort(saved));
    }
    refreshSignIn();
    loadModels(backend, false);
    if (backend == AIBackend::openRouter && !hasOpenRouterKey()) showOpenRouterKeyEntry();
}

void AgentsSettingsViewController::refreshInstalledBackends() {
    if (m_context.installedAIBackends) m_backends = m_context.installedAIBackends();
    if (m_pickedMissing && m_backends.contains(*m_pickedMissing)) {
        const AIBackend picked = *m_pickedMissing;
        m_pickedMissing.reset();
        reload();
        applyBackend(picked);
        return;
    }
    reload();
    refreshSignIn();
}

void AgentsSettingsViewController::refreshUsage() {
    const int request = ++m_usageRequest;
    DataStore* store = &m_context.store;
    QPointer<AgentsSettingsViewController> self(this);
    qsw::globalQueueAsync([self, store, request] {
        const AIUsageStore::Totals totals = store->aiUsage().totals(QDateTime::currentDateTimeUtc());
        qsw::mainAsync(self, [self, totals, request] {
            if (!self || self->m_usageRequest != request) return;
            for (QWidget* child : self->m_usageTable->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                child->hide();
                child->deleteLater();
            }
            QList<AIUsageCardView*> cards;
            for (int value = 0; value < AIBackend::count; ++value) {
                const auto backend = static_cast<AIBackend::Value>(value);
                const AIUsageStore::Totals::Window window = totals.byBackend.value(backend);
                if (window.lastSevenDays.tokens <= 0) continue;
                auto* card =
                    new AIUsageCardView(backend, window.today, window.lastSevenDays, self->m_usageTable);
                self->m_usageLayout->addWidget(card);
                card->show();
                cards.append(card);
            }
            if (cards.isEmpty()) {
                QLabel* none = SettingsSections::makeNoteLabel(
                    QStringLiteral("No agent usage in the last 7 days."), self->m_usageTable);
                self->m_usageLayout->addWidget(none);
                none->show();
            }
            // Several cards: the first shows whole and the next peeks out, the rest scrolls.
            self->m_usageLayout->activate();
            const int all = self->m_usageLayout->sizeHint().height();
            const int peek = cards.size() > 1 ? cards.first()->sizeHint().height() + 10 + 40 : all;
            // The page keeps its size: when it is short the cards scroll rather than push the note off.
            const int height = std::min(all, peek) + 2 * self->m_usageScroll->frameWidth();
            self->m_usageScroll->setMaximumHeight(height);
            self->m_usageScroll->setMinimumHeight(std::min(height, 60));
        });
    });
}

void AgentsSettingsViewController::willAppear() {
    refreshUsage();
    refreshInstalledBackends();
    if (const std::optional<AIBackend> active = activeBackend()) loadModels(*active, false);
}

void AgentsSettingsViewController::willDisappear() {
    m_pickedMissing.reset();
}

void AgentsSettingsViewController::applicationDidBecomeActive() {
    if (!window()->isVisible() || !isVisible()) return;
    if (m_signInPrompt && m_signInPrompt->isSigningIn()) return;
    if (m_context.installedAIBackends && m_context.installedAIBackends() != m_backends)
        refreshInstalledBackends();
}

// ---- the sign-in area ----

void AgentsSettingsViewController::refreshSignIn() {
    if (m_signInPrompt && m_signInPrompt->isSigningIn()) return;
    clearSignInArea();
    if (!m_pickedMissing && settingIsNone()) return;
    const AIBackend shown = *shownBackend();
    if (!m_backends.contains(shown)) {
        showInstallPrompt(shown);
        return;
    }
    const std::optional<AIBackend> active = activeBackend();
    if (!active) {
        showInstallPrompt(shown);
        return;
    }
    // Every status check runs on a worker (for OpenRouter it still locates the Codex tool, which can
    // start a login shell); only the latest one's answer is used.
    const int probe = ++m_signInProbe;
    const AIBackend backend = *active;
    const auto status = m_context.aiSignInStatus;
    QPointer<AgentsSettingsViewController> self(this);
    qsw::globalQueueAsync([self, status, backend, probe] {
        std::optional<AISignIn::Status> answer = status ? status(backend) : std::nullopt;
        qsw::mainAsync(self, [self, answer, backend, probe] {
            if (self && self->m_signInProbe == probe) self->applySignInStatus(answer, backend);
        });
    });
}

void AgentsSettingsViewController::clearSignInArea() {
    m_signInPrompt = nullptr;
    for (QWidget* child : m_signInContainer->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();
    }
    m_signInContainer->hide();
}

void AgentsSettingsViewController::showInstallPrompt(AIBackend backend) {
    auto* check = new AIToolCheck(backend, m_context.aiInstallLookUp, this);
    auto* prompt = new AIInstallPromptView(*check, false, m_context.openURL, m_signInContainer);
    connect(prompt, &QObject::destroyed, check, &QObject::deleteLater);
    QPointer<AgentsSettingsViewController> self(this);
    connect(prompt, &AIInstallPromptView::found, this, [self, backend] {
        if (self) self->toolFound(backend);
    });
    m_signInLayout->addWidget(prompt);
    m_signInContainer->show();
}

void AgentsSettingsViewController::applySignInStatus(const std::optional<AISignIn::Status>& status,
                                                     AIBackend backend) {
    if (!status || m_pickedMissing) return;
    if (activeBackend() != backend) return;
    if (!status->signedIn) {
        clearSignInArea();
        auto* signIn = new AISignInModel(backend, m_context.aiSignInActions, this);
        auto* prompt = new AISignInPromptView(*signIn, AISignIn::notSignedInMessage(backend), false,
                                              std::nullopt, m_context.aiSignInActions, m_signInContainer);
        connect(prompt, &QObject::destroyed, signIn, &QObject::deleteLater);
        QPointer<AgentsSettingsViewController> self(this);
        connect(prompt, &AISignInPromptView::finished, this, [self, backend](bool succeeded) {
            if (self && succeeded) self->signInDidSucceed(backend);
        });
        m_signInLayout->addWidget(prompt);
        m_signInContainer->show();
        m_signInPrompt = prompt;
        return;
    }
    if (m_context.clearCredentialsExpiredCards) m_context.clearCredentialsExpiredCards();
    if (backend == AIBackend::openRouter) showOpenRouterKeyRow();
}

void AgentsSettingsViewController::toolFound(AIBackend backend) {
    const AIBackend current =
        m_pickedMissing ? *m_pickedMissing : activeBackend().value_or(AIBackend::claude);
    if (current != backend) return;
    if (m_context.installedAIBackends) m_backends = m_context.installedAIBackends();
    m_pickedMissing.reset();
    reload();
    applyBackend(backend);
}

void AgentsSettingsViewController::dropCatalog(AIBackend backend) {
    m_catalogs.erase(int(backend));
    m_context.defaults.remove(AIModelDiscovery::catalogKey(backend));
}

void AgentsSettingsViewController::signInDidSucceed(AIBackend backend) {
    dropCatalog(backend);
    m_signInPrompt = nullptr;
    refreshSignIn();
    loadModels(backend, true);
}

// ---- the OpenRouter key ----

bool AgentsSettingsViewController::hasOpenRouterKey() const {
    return m_context.aiSignInActions.hasStoredKey && m_context.aiSignInActions.hasStoredKey();
}

void AgentsSettingsViewController::showOpenRouterKeyRow() {
    auto* row = new QWidget(m_signInContainer);
    row->setObjectName(QStringLiteral("OpenRouterKeyRow"));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(
        SettingsSections::makeNoteLabel(QStringLiteral("OpenRouter API key saved in your keyring."), row));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* change = new QPushButton(QStringLiteral("Change API Key…"), row);
    auto* remove = new QPushButton(QStringLiteral("Remove API Key"), row);
    for (QPushButton* button : {change, remove}) {
        button->setFont(uiFont(11));
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    connect(change, &QPushButton::clicked, this, &AgentsSettingsViewController::changeOpenRouterKey);
    connect(remove, &QPushButton::clicked, this, &AgentsSettingsViewController::removeOpenRouterKey);
    m_signInLayout->addWidget(row);
    m_signInContainer->show();
}

void AgentsSettingsViewController::changeOpenRouterKey() {
    showOpenRouterKeyEntry();
}

void AgentsSettingsViewController::showOpenRouterKeyEntry() {
    clearSignInArea();
    const bool stored = hasOpenRouterKey();
    const QString message = stored ? QStringLiteral(
                                         "Enter a replacement OpenRouter API key. The current key stays "
                                         "active until the new one is verified.")
                                   : AISignIn::notSignedInMessage(AIBackend::openRouter);
    auto* signIn = new AISignInModel(AIBackend::openRouter, m_context.aiSignInActions, this);
    auto* prompt = new AISignInPromptView(*signIn, message, false, std::nullopt, m_context.aiSignInActions,
                                          m_signInContainer);
    connect(prompt, &QObject::destroyed, signIn, &QObject::deleteLater);
    QPointer<AgentsSettingsViewController> self(this);
    QPointer<AISignInPromptView> weakPrompt(prompt);
    connect(prompt, &AISignInPromptView::finished, this, [self](bool succeeded) {
        if (self && succeeded) self->openRouterKeyDidChange();
    });
    m_signInLayout->addWidget(prompt);
    m_signInContainer->show();
    m_signInPrompt = prompt;
    // A cancelled change puts the key row back; a failed check keeps the prompt with its message, and
    // without a key the prompt stays to try again. Only the change started here: a later try of the
    // prompt's own button ends in the prompt.
    connect(
        prompt, &AISignInPromptView::finished, this,
        [self, weakPrompt, stored](bool succeeded) {
            if (succeeded || !stored || !self || !weakPrompt) return;
            if (!weakPrompt->statusLabel()->text().isEmpty()) return;
            self->m_signInPrompt = nullptr;
            self->refreshSignIn();
        },
        Qt::SingleShotConnection);
    prompt->signIn();
}

void AgentsSettingsViewController::openRouterKeyDidChange() {
    dropCatalog(AIBackend::openRouter);
    m_signInPrompt = nullptr;
    refreshSignIn();
    loadModels(AIBackend::openRouter, true);
}

void AgentsSettingsViewController::removeOpenRouterKey() {
    qsw::Alert alert;
    alert.icon = qsw::Alert::Icon::warning;
    alert.message = QStringLiteral("Remove OpenRouter API Key?");
    alert.informativeText =
        QStringLiteral("OpenRouter chats and reports won’t work until you add another key.");
    alert.buttons = {{QStringLiteral("Remove API Key"), qsw::Alert::Button::Role::accept},
                     {QStringLiteral("Cancel"), qsw::Alert::Button::Role::reject}};
    alert.defaultButton = 0;
    alert.escapeButton = 1;
    alert.objectName = QStringLiteral("RemoveOpenRouterKeyAlert");
    qsw::showAlert(alert, window(), this, [this](int button) {
        if (button != 0) return;
        try {
            if (m_context.removeOpenRouterKey) m_context.removeOpenRouterKey();
        } catch (const Error& error) {
            qsw::showAlert(qsw::Alert::notice(qsw::Alert::Icon::warning,
                                              QStringLiteral("Couldn’t Remove API Key"), error.description()),
                           window(), this);
            return;
        }
        dropCatalog(AIBackend::openRouter);
        reloadModelMenu();
        refreshSignIn();
    });
}

// ---- models and effort ----

std::optional<AIModelCatalog> AgentsSettingsViewController::catalog(AIBackend backend) const {
    const auto found = m_catalogs.find(int(backend));
    if (found == m_catalogs.end()) return std::nullopt;
    return found->second;
}

void AgentsSettingsViewController::loadModels(AIBackend backend, bool force) {
    if (m_modelProbes.contains(int(backend))) return;
    const std::optional<QString> binary =
        m_context.resolveAIExecutable ? m_context.resolveAIExecutable(backend) : std::nullopt;
    if (!binary || !m_context.discoverModelCatalog) return;
    if (const std::optional<AIModelCatalog> known = catalog(backend);
        !force && known && !AIModelDiscovery::isStale(*known, QDateTime::currentDateTimeUtc()))
        return;
    m_modelProbes.insert(int(backend));
    if (activeBackend() == backend) reloadModelMenu();
    const auto discover = m_context.discoverModelCatalog;
    const QString tool = *binary;
    QPointer<AgentsSettingsViewController> self(this);
    qsw::globalQueueAsync([self, discover, backend, tool] {
        std::optional<AIModelCatalog> answer = discover(backend, tool);
        qsw::mainAsync(self, [self, answer, backend] {
            if (self) self->catalogDidLoad(answer, backend);
        });
    });
}

void AgentsSettingsViewController::catalogDidLoad(const std::optional<AIModelCatalog>& found,
                                                  AIBackend backend) {
    m_modelProbes.remove(int(backend));
    if (!found) {
        if (activeBackend() == backend) reloadModelMenu();
        return;
    }
    m_catalogs[int(backend)] = *found;
    AIModelDiscovery::saveCatalog(*found, backend, m_context.defaults);
    if (!m_context.store.settings().aiModels.contains(backend.rawValue())) {
        const QString id = found->defaultModelID;
        m_context.changeSettings([&](SyncSettings& s) { s.aiModels.insert(backend.rawValue(), id); });
    }
    if (activeBackend() == backend) reloadModelMenu();
}

void AgentsSettingsViewController::reloadModelMenu() {
    m_modelPopup->clear();
    const std::optional<AIBackend> active = activeBackend();
    if (m_pickedMissing || !active) {
        m_modelPopup->show();
        m_openRouterModelButton->hide();
        m_modelPopup->addItem(QStringLiteral("None available"));
        m_modelPopup->setEnabled(false);
        reloadEffortMenu(std::nullopt);
        return;
    }
    const AIBackend backend = *active;
    const bool openRouter = backend == AIBackend::openRouter;
    m_modelPopup->setVisible(!openRouter);
    m_openRouterModelButton->setVisible(openRouter);
    const std::optional<AIModelCatalog> known = catalog(backend);
    if (openRouter && m_context.aiSignInActions.hasStoredKey && !m_context.aiSignInActions.hasStoredKey()) {
        m_openRouterModelButton->setText(QStringLiteral("Add an API key to load models"));
        m_openRouterModelButton->setEnabled(false);
        m_openRouterModelButton->setToolTip(QString());
        reloadEffortMenu(backend);
        return;
    }
    if (m_modelProbes.contains(int(backend)) && !known) {
        if (openRouter) {
            m_openRouterModelButton->setText(QStringLiteral("Loading models…"));
            m_openRouterModelButton->setEnabled(false);
            m_openRouterModelButton->setToolTip(QString());
        } else {
            m_modelPopup->addItem(QStringLiteral("Loading models…"));
            m_modelPopup->setEnabled(false);
        }
        reloadEffortMenu(backend);
        return;
    }
    if (known && !known->models.isEmpty()) {
        SyncSettings settings = m_context.store.settings();
        const AgentModelMenu::Selection selection =
            AgentModelMenu::resolveModelSelection(backend, *known, settings);
        if (selection.changed) m_context.store.updateSettings(settings);
        if (openRouter) {
            QString title = selection.id;
            for (const AIModelChoice& model : selection.models)
                if (model.id == selection.id) {
                    title = model.menuTitle();
                    break;
                }
            m_openRouterModelButton->setText(title);
            m_openRouterModelButton->setEnabled(true);
            m_openRouterModelButton->setToolTip(qsw::plainToolTip(selection.id));
        } else {
            for (const AIModelChoice& model : selection.models)
                m_modelPopup->addItem(model.displayName, model.id);
            m_modelPopup->setCurrentIndex(std::max(0, m_modelPopup->findData(selection.id)));
            m_modelPopup->setEnabled(true);
        }
        reloadEffortMenu(backend);
        return;
    }
    const QString id = backend.model(m_context.store.settings());
    const QString title = AgentModelMenu::fallbackModelTitle(backend, id);
    if (openRouter) {
        m_openRouterModelButton->setText(title);
        m_openRouterModelButton->setEnabled(false);
        m_openRouterModelButton->setToolTip(qsw::plainToolTip(id));
    } else {
        m_modelPopup->addItem(title, id);
        m_modelPopup->setEnabled(false);
    }
    reloadEffortMenu(backend);
}

void AgentsSettingsViewController::reloadEffortMenu(std::optional<AIBackend> backend) {
    m_effortPopup->clear();
    if (!backend) {
        m_effortPopup->addItem(QStringLiteral("None available"));
        m_effortPopup->setEnabled(false);
        return;
    }
    const SyncSettings& settings = m_context.store.settings();
    const QString id = backend->model(settings);
    const std::optional<AIModelCatalog> known = catalog(*backend);
    const std::optional<AIModelChoice> model = AgentModelMenu::model(known, id);
    const std::optional<QStringList> levels = AgentModelMenu::effortLevels(model);
    const std::optional<QString> effort =
        levels ? AIModelChoice::effort(model, backend->reasoningEffort(settings)) : std::nullopt;
    if (!levels || !effort) {
        m_effortPopup->addItem(QStringLiteral("Not available"));
        m_effortPopup->setEnabled(false);
        return;
    }
    for (const QString& level : *levels) m_effortPopup->addItem(AgentModelMenu::effortTitle(level), level);
    m_effortPopup->setCurrentIndex(std::max(0, int(levels->indexOf(*effort))));
    m_effortPopup->setEnabled(true);
    // A corrected effort is saved only for a model the loaded catalogue knows: while the catalogue is
    // missing or still loading, the default levels stand in and must not replace the saved effort.
    if (!model) return;
    const QString raw = backend->rawValue();
    if (settings.aiReasoningEfforts.value(raw) == *effort && settings.aiReasoningEfforts.contains(raw))
        return;
    const QString corrected = *effort;
    m_context.changeSettings([&](SyncSettings& s) { s.aiReasoningEfforts.insert(raw, corrected); });
}

void AgentsSettingsViewController::modelChanged(int index) {
    const std::optional<AIBackend> active = activeBackend();
    if (!active) return;
    const QVariant data = m_modelPopup->itemData(index);
    if (data.typeId() != QMetaType::QString) return;
    const QString id = data.toString();
    const QString raw = active->rawValue();
    const std::optional<QString> previous =
        m_context.store.settings().aiModels.contains(raw)
            ? std::optional<QString>(m_context.store.settings().aiModels.value(raw))
            : std::nullopt;
    const std::optional<AIModelChoice> model = AgentModelMenu::model(catalog(*active), id);
    m_context.changeSettings([&](SyncSettings& s) {
        s.aiModels.insert(raw, id);
        if (model) AgentModelMenu::setSupportsEffort(model->supportsEffort, id, *active, s);
    });
    reloadEffortMenu(active);
    if (previous == id) return;
    AIActivityLog::selectionChanged(QStringLiteral("settings"), *active, id,
                                    active->reasoningEffort(m_context.store.settings()));
}

void AgentsSettingsViewController::effortChanged(int index) {
    const std::optional<AIBackend> active = activeBackend();
    if (!active) return;
    const SyncSettings& settings = m_context.store.settings();
    const QString id = active->model(settings);
    const std::optional<QStringList> levels =
        AgentModelMenu::effortLevels(AgentModelMenu::model(catalog(*active), id));
    if (!levels || index < 0 || index >= levels->size()) return;
    const QString level = levels->at(index);
    const QString raw = active->rawValue();
    if (settings.aiReasoningEfforts.contains(raw) && settings.aiReasoningEfforts.value(raw) == level) return;
    m_context.changeSettings([&](SyncSettings& s) { s.aiReasoningEfforts.insert(raw, level); });
    AIActivityLog::selectionChanged(QStringLiteral("settings"), *active, id, level);
}

void AgentsSettingsViewController::showOpenRouterModelChooser() {
    if (activeBackend() != AIBackend::openRouter) return;
    const std::optional<AIModelCatalog> known = catalog(AIBackend::openRouter);
    if (!known || known->models.isEmpty()) return;
    SyncSettings settings = m_context.store.settings();
    const AgentModelMenu::Selection selection =
        AgentModelMenu::resolveModelSelection(AIBackend::openRouter, *known, settings);
    if (selection.changed) m_context.store.updateSettings(settings);
    QStringList recent;
    if (const auto stored = m_context.defaults.value(QString::fromLatin1(recentModelsKey)))
        for (const QJsonValue& id : stored->toArray()) recent << id.toString();
    if (m_chooser) m_chooser->close();
    auto* chooser = new OpenRouterModelChooserViewController(selection.models, selection.id, recent, this);
    m_chooser = chooser;
    const AIModelCatalog opened = *known;
    QPointer<OpenRouterModelChooserViewController> weakChooser(chooser);
    connect(chooser, &OpenRouterModelChooserViewController::chosen, this,
            [this, weakChooser, opened](const AIModelChoice& model) {
                openRouterModelChosen(model, opened);
                if (weakChooser) weakChooser->close();
            });
    connect(chooser, &OpenRouterModelChooserViewController::cancelled, this, [weakChooser] {
        if (weakChooser) weakChooser->close();
    });
    chooser->popUp(m_openRouterModelButton);
}

void AgentsSettingsViewController::openRouterModelChosen(const AIModelChoice& chosen,
                                                         const AIModelCatalog& opened) {
    const QString raw = AIBackend(AIBackend::openRouter).rawValue();
    const SyncSettings before = m_context.store.settings();
    const std::optional<QString> previous =
        before.aiModels.contains(raw) ? std::optional<QString>(before.aiModels.value(raw)) : std::nullopt;
    const std::optional<AIModelChoice> model = AgentModelMenu::model(opened, chosen.id);
    m_context.changeSettings([&](SyncSettings& s) {
        s.aiModels.insert(raw, chosen.id);
        if (model) {
            AgentModelMenu::setContextWindow(model->contextWindow, chosen.id, AIBackend::openRouter, s);
            AgentModelMenu::setSupportsEffort(model->supportsEffort, chosen.id, AIBackend::openRouter, s);
        }
    });
    QStringList recent;
    const QString key = QString::fromLatin1(recentModelsKey);
    if (const auto stored = m_context.defaults.value(key))
        for (const QJsonValue& id : stored->toArray()) recent << id.toString();
    m_context.defaults.setValue(key,
                                QJsonArray::fromStringList(OpenRouterModelChooserContent::updatedRecentIDs(
                                    chosen.id, recent, opened.defaultModelID, recentModelsLimit)));
    reloadModelMenu();
    if (previous != chosen.id)
        AIActivityLog::selectionChanged(
            QStringLiteral("settings"), AIBackend::openRouter, chosen.id,
            m_context.store.settings().aiReasoningEfforts.value(raw, QStringLiteral("medium")));
}

}  // namespace orv
