// The ai page of onboarding: choosing the AI tool and its model, the background model and sign-in
// checks, the inline install and sign-in prompts, and skipping the choice.
#include <QComboBox>
#include <QGridLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Services/AI/AIActivityLog.h"
#include "Services/AI/AIModelDiscovery.h"
#include "app/Models/Settings/AgentsSettingsModel.h"
#include "app/ViewControllers/AI/OpenRouterModelChooserViewController.h"
#include "app/ViewControllers/Onboarding/OnboardingViewController.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/TintedView.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Onboarding/OnboardingPageParts.h"
#include "utils/UserDefaults.h"
#include "utils/WorkerCall.h"
#include "utils/ui/Alert.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

using Parts = OnboardingPageParts;

// Shared by the agent popup and the model control's container, so both rows of the grid line up at
// the same width.
constexpr int popupWidth = 300;

// Keeps three outcomes apart for analytics: no status means the check gave no answer, which is
// reported as "unknown" and not as signed out.
QString signInStateName(const std::optional<AISignIn::Status>& status) {
    if (!status) return QStringLiteral("unknown");
    return status->signedIn ? QStringLiteral("signedIn") : QStringLiteral("signedOut");
}

}  // namespace

// ---- building and reloading ----

void OnboardingViewController::configureAIControls() {
    // Both buildAIPage and reloadAIControls call this, in whichever order they run. The flag makes
    // the first call build the widgets, and later calls leave the existing ones and their
    // connections alone.
    if (m_didConfigureAIControls) return;
    m_didConfigureAIControls = true;
    const Appearance a = m_appearance;

    // The card belongs to the controller and stays hidden until buildAIPage shows it, so
    // reloadAIControls can fill the controls before the page is built.
    m_aiCard = Parts::card(12);
    m_aiCard->setObjectName(QStringLiteral("onboarding.aiCard"));
    m_aiCard->setFixedWidth(520);
    m_aiCard->setParent(this);
    m_aiCard->hide();

    m_backendPopup = new QComboBox(m_aiCard);
    m_backendPopup->setObjectName(QStringLiteral("onboarding.backend"));
    m_backendPopup->setAccessibleName(QStringLiteral("Agent"));
    m_backendPopup->setFixedWidth(popupWidth);
    // QComboBox emits activated for a user's choice, not for setCurrentIndex. Refilling the popup
    // in reloadAIControls therefore doesn't count as a pick and leaves m_pickedBackend as it was.
    connect(m_backendPopup, &QComboBox::activated, this, [this](int index) { backendChanged(index); });

    // A fixed-size holder for two alternative controls: the popup for Claude and Codex, the button
    // for OpenRouter. Switching between them doesn't move the rows around it.
    m_modelControl = new QWidget(m_aiCard);
    m_modelControl->setFixedSize(popupWidth, 26);
    m_modelPopup = new QComboBox(m_modelControl);
    m_modelPopup->setObjectName(QStringLiteral("onboarding.model"));
    m_modelPopup->setAccessibleName(QStringLiteral("Model"));
    // The model is read when the choice is committed: nothing to do on a change.
    m_openRouterModelButton = new QPushButton(m_modelControl);
    m_openRouterModelButton->setObjectName(QStringLiteral("onboarding.openRouterModel"));
    m_openRouterModelButton->setAutoDefault(false);
    m_openRouterModelButton->setLayoutDirection(Qt::RightToLeft);  // the chevron after the title
    m_openRouterModelButton->setStyleSheet(QStringLiteral("text-align: left; padding-left: 8px;"));
    m_openRouterModelButton->setIcon(SymbolIcons::tintedIcon(
        QStringLiteral("chevron.down"), 12, ColorRole::secondaryLabel, m_openRouterModelButton));
    m_openRouterModelButton->hide();
    connect(m_openRouterModelButton, &QPushButton::clicked, this, [this] { showOpenRouterModelChooser(); });
    // Both controls sit in the same cell, so the visible one takes the whole place. fillModelList
    // and updateModelControls must keep one of them hidden.
    auto* stack = new QGridLayout(m_modelControl);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_modelPopup, 0, 0, Qt::AlignVCenter);
    stack->addWidget(m_openRouterModelButton, 0, 0, Qt::AlignVCenter);

    const auto rowLabel = [a](const QString& text, QWidget* buddy) {
        QLabel* label = Parts::label(text, uiFont(12.5, QFont::Medium), ColorRole::secondaryLabel, a);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setBuddy(buddy);
        return label;
    };
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    grid->addWidget(rowLabel(QStringLiteral("Agent"), m_backendPopup), 0, 0,
                    Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(m_backendPopup, 0, 1, Qt::AlignVCenter);
    grid->addWidget(rowLabel(QStringLiteral("Model"), m_modelPopup), 1, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(m_modelControl, 1, 1, Qt::AlignVCenter);

    m_aiStatus = Parts::label(QString(), uiFont(12), ColorRole::secondaryLabel, a);
    m_aiStatus->setObjectName(QStringLiteral("onboarding.aiStatus"));
    m_aiStatus->setWordWrap(true);
    m_aiStatus->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Leaves room for two lines of text and two spare pixels: a line spacing of 15 gives a maximum
    // of 32.
    m_aiStatus->setMaximumHeight(m_aiStatus->fontMetrics().lineSpacing() * 2 + 2);

    // Starts with an empty layout. showInstallPrompt and showSignInPrompt put their prompt in here
    // and hide m_aiStatus in exchange; removeSignInPrompt reverses both.
    m_aiSignInContainer = new QWidget(m_aiCard);
    m_aiSignInContainer->setObjectName(QStringLiteral("onboarding.aiSignIn"));
    auto* containerLayout = new QVBoxLayout(m_aiSignInContainer);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    containerLayout->setSpacing(6);
    m_aiSignInContainer->hide();

    auto* column = new QVBoxLayout(m_aiCard);
    column->setContentsMargins(24, 20, 24, 18);
    column->setSpacing(12);
    column->addLayout(grid);
    column->setAlignment(grid, Qt::AlignHCenter);
    column->addWidget(m_aiStatus);
    column->addWidget(m_aiSignInContainer);
}

QWidget* OnboardingViewController::buildAIPage() {
    configureAIControls();
    m_aiCard->show();
    return pageColumn(QStringLiteral("sparkles"), QStringLiteral("Choose your AI agent"),
                      QStringLiteral("The AI powers the chat panel, insights, and periodic reports."),
                      m_aiCard,
                      QStringLiteral("Usage counts against your subscription or plan.\nYou can sign in and "
                                     "change this later in Settings \u2192 Agents."));
}

// Empty until a catalog was loaded from the defaults or found by a probe. A finished sign-in
// erases the backend's catalog, so callers must cope with none even after one was known.
std::optional<AIModelCatalog> OnboardingViewController::catalog(AIBackend backend) const {
    const auto found = m_catalogs.find(backend);
    if (found == m_catalogs.end()) return std::nullopt;
    return found->second;
}

// No value means that no check was started for this backend yet, which differs from
// AISignInState::unknown, the result of a check without an answer.
std::optional<OnboardingViewController::AISignInState> OnboardingViewController::aiSignInState(
    AIBackend backend) const {
    const auto found = m_aiSignInStates.find(backend);
    if (found == m_aiSignInStates.end()) return std::nullopt;
    return found->second;
}

// The popup also lists tools that aren't installed. Such a row gives no value here, so
// commitAIChoice writes nothing for it and a late probe or sign-in result for it doesn't touch the
// page.
std::optional<AIBackend> OnboardingViewController::selectedBackend() const {
    if (!m_backendPopup) return std::nullopt;
    const int index = m_backendPopup->currentIndex();
    // The index is -1 while the popup is empty, so the range has to be checked before it is turned
    // into an enum value.
    if (index < 0 || index >= AIBackend::count) return std::nullopt;
    const AIBackend backend = AIBackend::Value(index);
    if (!m_backends.contains(backend)) return std::nullopt;
    return backend;
}

// A prompt can outlive the page it was shown on, so a sign-in counts here only while the ai page
// is the current one.
bool OnboardingViewController::isSigningIn() const {
    return m_page == Page::ai && m_aiSignInPrompt && m_aiSignInPrompt->isSigningIn();
}

// Reads the installed tools again, refills the popup, picks a row and hands it to
// updateModelControls. It runs again whenever a tool turns up, so its one-time steps are guarded
// by m_loggedAITools and m_awaitedTools.
void OnboardingViewController::reloadAIControls() {
    configureAIControls();
    m_backends = m_ops.installedAIBackends ? m_ops.installedAIBackends() : QList<AIBackend>{};
    if (!m_loggedAITools) {
        m_loggedAITools = true;
        QStringList raw;
        for (const AIBackend backend : m_backends) raw << backend.rawValue();
        // Sorted so that the same set of tools is reported as the same string, whatever order the
        // search returned them in.
        raw.sort();
        send(Analytics::Signal::onboardingAIToolsFound,
             {{QStringLiteral("installed"), raw.isEmpty() ? QStringLiteral("none") : raw.join(u',')}});
    }
    // A tool whose first search still runs is found a little later: the page then reloads.
    if (m_ops.whenAIToolFound) {
        for (const AIBackend tool : {AIBackend(AIBackend::claude), AIBackend(AIBackend::codex)}) {
            // Each tool is waited for once. The callback calls reloadAIControls again, and without
            // m_awaitedTools every reload would register one more callback.
            if (m_backends.contains(tool) || m_awaitedTools.count(tool)) continue;
            m_awaitedTools.insert(tool);
            QPointer<OnboardingViewController> self(this);
            m_ops.whenAIToolFound(this, tool, [self] {
                // A reload starts the selected row over and can replace the prompt, so it must not
                // happen in the middle of a sign-in.
                if (self && self->m_page == Page::ai && !self->isSigningIn()) self->reloadAIControls();
            });
        }
    }

    m_backendPopup->clear();
    // Missing tools get a row too, because selectedBackend, backendChanged and aiBecameActive turn
    // the row index straight into an AIBackend::Value. Leaving one out would shift the rows after
    // it to the wrong backend.
    for (const AIBackend backend : AIBackend::allCases()) {
        QString title = backend.displayName();
        if (!m_backends.contains(backend)) title += QStringLiteral(" (Not Installed)");
        m_backendPopup->addItem(title, backend.rawValue());
    }
    const SyncSettings settings = m_ops.settings ? m_ops.settings() : SyncSettings();
    AIBackend chosen = AIBackend::claude;
    const std::optional<AIBackend> saved =
        settings.aiBackend ? AIBackend::fromRawValue(*settings.aiBackend) : std::nullopt;
    // The order is the user's pick on this page, then the saved backend if installed, then the
    // first installed one, then Claude. The pick isn't checked for being installed, so a reload
    // keeps the install prompt of a missing tool on screen. With Codex saved but only Claude
    // installed and nothing picked, Claude is chosen.
    if (m_pickedBackend)
        chosen = *m_pickedBackend;
    else if (saved && m_backends.contains(*saved))
        chosen = *saved;
    else if (!m_backends.isEmpty())
        chosen = m_backends.first();
    // This doesn't emit activated, so backendChanged doesn't run; the model row is brought up to
    // date by the explicit updateModelControls call at the end.
    m_backendPopup->setCurrentIndex(int(AIBackend::Value(chosen)));

    // Has to come before updateModelControls: with a cached catalog, fillModelList can show the
    // real models at once and startModelProbe can skip the discovery while the catalog is fresh.
    if (m_ops.defaults) {
        for (const AIBackend backend : m_backends) {
            if (auto cached = AIModelDiscovery::loadCatalog(backend, *m_ops.defaults))
                m_catalogs[backend] = *cached;
        }
    }
    updateModelControls(chosen);
}

void OnboardingViewController::backendChanged(int index) {
    if (index < 0 || index >= AIBackend::count) return;
    m_pickedBackend = AIBackend::Value(index);
    // An open chooser lists OpenRouter models and would otherwise stay up over another agent's
    // controls.
    if (m_modelChooserPopover) m_modelChooserPopover->close();
    updateModelControls(*m_pickedBackend);
}

// An installed tool first shows what is already known, then has its models and its sign-in looked
// up in the background. A missing tool gets a disabled model popup and the install prompt instead.
void OnboardingViewController::updateModelControls(AIBackend backend) {
    if (m_backends.contains(backend)) {
        fillModelList(backend);
        startModelProbe(backend);
        startSignInCheck(backend);
        return;
    }
    // showInstallPrompt only adds to the container, so whatever prompt is in there must go first
    // or both would be stacked.
    removeSignInPrompt();
    m_modelPopup->show();
    m_openRouterModelButton->hide();
    m_modelPopup->clear();
    m_modelPopup->addItem(QStringLiteral("No models available"));
    m_modelPopup->setEnabled(false);
    showInstallPrompt(backend);
    updateNavigation();
}

void OnboardingViewController::setAIStatus(const QString& text) {
    // Returns early on the same text, so repeated refills don't set the label and its accessible
    // name again.
    if (m_aiStatus->text() == text) return;
    m_aiStatus->setText(text);
    m_aiStatus->setAccessibleName(text);
}

// Looks at the model picked in the chooser but not yet committed, then at the saved one, then at
// the catalog's default. Without any of these there is no value, and the callers choose their own
// fallback.
std::optional<QString> OnboardingViewController::currentOpenRouterModelID() const {
    if (m_pendingOpenRouterModelID) return m_pendingOpenRouterModelID;
    const SyncSettings settings = m_ops.settings ? m_ops.settings() : SyncSettings();
    const QString key = AIBackend(AIBackend::openRouter).rawValue();
    if (settings.aiModels.contains(key)) return settings.aiModels.value(key);
    if (const auto known = catalog(AIBackend::openRouter)) return known->defaultModelID;
    return std::nullopt;
}

// Fills the model row from one of three states: OpenRouter without a key, a known catalog, or no
// catalog yet. It may be called repeatedly, since it clears the popup first and sets the
// visibility of both controls on every call.
void OnboardingViewController::fillModelList(AIBackend backend) {
    const bool openRouter = backend == AIBackend::openRouter;
    m_modelPopup->clear();
    m_modelPopup->setVisible(!openRouter);
    m_openRouterModelButton->setVisible(openRouter);
    // A missing hasOpenRouterKey operation counts as having no key.
    if (openRouter && !(m_ops.hasOpenRouterKey && m_ops.hasOpenRouterKey())) {
        m_openRouterModelButton->setText(QStringLiteral("Add an API key first"));
        m_openRouterModelButton->setAccessibleName(QStringLiteral("Model: Add an API key first"));
        m_openRouterModelButton->setEnabled(false);
        m_openRouterModelButton->setToolTip(QString());
        setAIStatus(QStringLiteral("OpenRouter needs an API key before it can load your models."));
        return;
    }
    const SyncSettings settings = m_ops.settings ? m_ops.settings() : SyncSettings();
    const std::optional<AIModelCatalog> known = catalog(backend);
    if (known && !known->models.isEmpty()) {
        if (!openRouter) {
            // If the saved model is no longer in the catalog, no row matches and the popup stays
            // on its first entry, which QComboBox selects when it is added to an empty list.
            const QString saved = settings.aiModels.value(backend.rawValue(), known->defaultModelID);
            for (const AIModelChoice& model : known->models) {
                m_modelPopup->addItem(model.displayName, model.id);
                if (model.id == saved) m_modelPopup->setCurrentIndex(m_modelPopup->count() - 1);
            }
            m_modelPopup->setEnabled(true);
        } else {
            const QString current = currentOpenRouterModelID().value_or(known->defaultModelID);
            // The id itself serves as the title when the catalog doesn't contain the current
            // model. The tooltip shows the id in either case.
            QString title = current;
            for (const AIModelChoice& model : known->models)
                if (model.id == current) title = model.menuTitle();
            m_openRouterModelButton->setText(title);
            m_openRouterModelButton->setAccessibleName(QStringLiteral("Model: ") + title);
            m_openRouterModelButton->setEnabled(true);
            m_openRouterModelButton->setToolTip(qsw::plainToolTip(current));
        }
        setAIStatus(QStringLiteral("Used for chat, insights, and reports."));
        return;
    }
    // Without a catalog, a single disabled entry stands for the model the settings give for this
    // backend.
    const QString model = backend.model(settings);
    const bool probing = isProbingModels(backend);
    QString title = model;
    if (probing)
        title = QStringLiteral("Loading models\u2026");
    else if (model == backend.defaultModelID())
        title = backend == AIBackend::claude  ? QStringLiteral("Claude Opus 5")
                : backend == AIBackend::codex ? QStringLiteral("GPT-5.6 Sol")
                                              : QStringLiteral("OpenRouter Auto");
    if (!openRouter) {
        // Although disabled, the entry carries the model id as its data, so commitAIChoice can
        // still read a model before any list has arrived.
        m_modelPopup->addItem(title, model);
        m_modelPopup->setEnabled(false);
    } else {
        m_openRouterModelButton->setText(title);
        m_openRouterModelButton->setAccessibleName(QStringLiteral("Model: ") + title);
        m_openRouterModelButton->setEnabled(false);
        m_openRouterModelButton->setToolTip(qsw::plainToolTip(model));
    }
    setAIStatus(probing ? QStringLiteral("Checking the models available to your account\u2026")
                        : QStringLiteral("The model list will refresh after you sign in."));
}

void OnboardingViewController::startModelProbe(AIBackend backend) {
    // One probe per backend at a time. A probe also needs an executable, a missing or stale
    // catalog and, for OpenRouter, a key; otherwise the function returns and the row stays as
    // fillModelList left it.
    if (isProbingModels(backend)) return;
    const std::optional<QString> binary =
        m_ops.resolveAIExecutable ? m_ops.resolveAIExecutable(backend) : std::nullopt;
    if (!binary) return;
    const QDateTime now = m_ops.now();
    if (const auto known = catalog(backend); known && !AIModelDiscovery::isStale(*known, now)) return;
    if (backend == AIBackend::openRouter && !(m_ops.hasOpenRouterKey && m_ops.hasOpenRouterKey())) return;
    if (!m_ops.discoverModelCatalog) return;
    // Marked before the refill, so that a row without a catalog shows the loading title. A stale
    // catalog keeps its models on screen while the new one is fetched.
    m_modelProbes.insert(backend);
    fillModelList(backend);
    // The operation and the path are copied for the worker, so its code doesn't reach into the
    // controller from another thread.
    auto discover = m_ops.discoverModelCatalog;
    const QString path = *binary;
    QPointer<OnboardingViewController> self(this);
    qsw::runOnWorker<std::optional<AIModelCatalog>>(
        this, m_cancel, [discover, backend, path] { return discover(backend, path); },
        [self, backend](qsw::WorkerOutcome<std::optional<AIModelCatalog>> outcome) {
            if (!self) return;
            // A discovery that failed finds nothing.
            const std::optional<AIModelCatalog> found = outcome.value.value_or(std::nullopt);
            // Cleared before the refill, or the row would go on showing the loading title. When
            // nothing was found, an older catalog stays in place.
            self->m_modelProbes.erase(backend);
            if (found) {
                self->m_catalogs[backend] = *found;
                if (self->m_ops.defaults)
                    AIModelDiscovery::saveCatalog(*found, backend, *self->m_ops.defaults);
            }
            // The user may have moved to another agent while the worker ran. The catalog is stored
            // regardless, but the row is redrawn only if this backend is still selected.
            if (self->selectedBackend() == backend) self->fillModelList(backend);
        });
}

// ---- the OpenRouter chooser ----

void OnboardingViewController::showOpenRouterModelChooser() {
    if (selectedBackend() != AIBackend::openRouter) return;
    const std::optional<AIModelCatalog> known = catalog(AIBackend::openRouter);
    if (!known || known->models.isEmpty()) return;
    QList<AIModelChoice> models = known->models;
    const QString current = currentOpenRouterModelID().value_or(known->defaultModelID);
    // A current model that the catalog doesn't list is added at the end, marked as unavailable, so
    // the chooser can still show what is selected now.
    if (std::none_of(models.cbegin(), models.cend(),
                     [&](const AIModelChoice& m) { return m.id == current; })) {
        AIModelChoice unavailable;
        unavailable.id = current;
        unavailable.displayName = current + QStringLiteral(" \u2014 Unavailable");
        models.append(unavailable);
    }
    QStringList recent;
    if (m_ops.defaults) {
        if (const auto stored =
                m_ops.defaults->value(QString::fromLatin1(AgentsSettingsModel::recentModelsKey)))
            for (const QJsonValue& id : stored->toArray()) recent << id.toString();
    }
    if (m_modelChooserPopover) m_modelChooserPopover->close();
    auto* chooser = new OpenRouterModelChooserViewController(models, current, recent, this);
    m_modelChooserPopover = chooser;
    QPointer<OpenRouterModelChooserViewController> weakChooser(chooser);
    connect(chooser, &OpenRouterModelChooserViewController::chosen, this,
            [this, weakChooser](const AIModelChoice& model) {
                // Held only in memory until commitAIChoice writes it to the settings.
                // currentOpenRouterModelID prefers it, so the refill below already shows the new
                // title on the button.
                m_pendingOpenRouterModelID = model.id;
                fillModelList(AIBackend::openRouter);
                if (weakChooser) weakChooser->close();
            });
    connect(chooser, &OpenRouterModelChooserViewController::cancelled, this, [weakChooser] {
        if (weakChooser) weakChooser->close();
    });
    chooser->popUp(m_openRouterModelButton);
}

// ---- committing ----

void OnboardingViewController::commitAIChoice() {
    // Writes the selected backend and its model into the settings, then updates the activity log
    // and the recent models. Without an installed selection it does nothing at all.
    const std::optional<AIBackend> selected = selectedBackend();
    if (!selected) return;
    const AIBackend b = *selected;
    const QString raw = b.rawValue();
    send(Analytics::Signal::aiBackendChosen,
         {{QStringLiteral("backend"), raw}, {QStringLiteral("via"), QStringLiteral("onboarding")}});
    SyncSettings settings = m_ops.settings ? m_ops.settings() : SyncSettings();
    // The old backend and model are taken before the settings are changed, since the comparison
    // that decides about the log entry needs them.
    const std::optional<QString> oldBackend = settings.aiBackend;
    const std::optional<QString> oldModel =
        settings.aiModels.contains(raw) ? std::optional<QString>(settings.aiModels.value(raw)) : std::nullopt;
    settings.aiBackend = raw;

    std::optional<QString> model;
    if (b != AIBackend::openRouter) {
        // An entry without a string as data gives no model, and the model saved before is then
        // kept.
        const QVariant data = m_modelPopup->currentIndex() >= 0 ? m_modelPopup->currentData() : QVariant();
        if (data.typeId() == QMetaType::QString && !data.toString().isEmpty()) model = data.toString();
    } else {
        model = currentOpenRouterModelID();
    }
    if (model) {
        settings.aiModels[raw] = *model;
        const std::optional<AIModelCatalog> known = catalog(b);
        std::optional<AIModelChoice> choice;
        if (known)
            for (const AIModelChoice& entry : known->models)
                if (entry.id == *model) choice = entry;
        // The details of a model can be stored only if the catalog lists it. For an id outside the
        // catalog just the id is saved.
        if (choice) {
            if (choice->contextWindow) settings.aiModelContextWindows[raw][*model] = *choice->contextWindow;
            if (choice->supportsEffort) {
                settings.aiModelSupportsEffort[raw][*model] = *choice->supportsEffort;
            } else if (settings.aiModelSupportsEffort.contains(raw)) {
                // The new catalog no longer says whether this model supports effort, so the old
                // answer is dropped. An inner map left empty goes too, so that contains() stays
                // true only for backends with entries.
                settings.aiModelSupportsEffort[raw].remove(*model);
                if (settings.aiModelSupportsEffort[raw].isEmpty()) settings.aiModelSupportsEffort.remove(raw);
            }
            // Starts from the effort the settings give now and lets AIModelChoice::effort fit it
            // to the model; without a result the stored effort stays as it is.
            if (const auto effort = AIModelChoice::effort(choice, b.reasoningEffort(settings)))
                settings.aiReasoningEfforts[raw] = *effort;
        }
    }
    if (m_ops.updateSettings) m_ops.updateSettings(settings);
    const QString newModel = b.model(settings);
    // Logs only a real change. With the same backend and model saved before there is no entry;
    // with the same backend but no model saved, oldModel is empty, the comparison fails and the
    // choice is logged.
    if (!(oldBackend == raw && oldModel == newModel))
        AIActivityLog::selectionChanged(QStringLiteral("onboarding"), b, newModel,
                                        b.reasoningEffort(settings));
    // Only a model picked in the chooser on this page joins the recent list, not one that was
    // merely left as saved. The catalog is needed for its default model id.
    if (b == AIBackend::openRouter && m_pendingOpenRouterModelID && m_ops.defaults) {
        if (const auto known = catalog(AIBackend::openRouter)) {
            QStringList recent;
            const QString key = QString::fromLatin1(AgentsSettingsModel::recentModelsKey);
            if (const auto stored = m_ops.defaults->value(key))
                for (const QJsonValue& id : stored->toArray()) recent << id.toString();
            m_ops.defaults->setValue(
                key, QJsonArray::fromStringList(OpenRouterModelChooserContent::updatedRecentIDs(
                         *m_pendingOpenRouterModelID, recent, known->defaultModelID,
                         AgentsSettingsModel::recentModelsLimit)));
        }
    }
}

// ---- prompts and sign-in checks ----

void OnboardingViewController::removeSignInPrompt() {
    // Dropped first, so isSigningIn turns false at once and doesn't ask a prompt that is on its
    // way out.
    m_aiSignInPrompt = nullptr;
    const QList<QWidget*> children = m_aiSignInContainer->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        // Hidden now and deleted later: this can run inside a signal of the prompt itself, as when
        // found leads to reloadAIControls, and deleting the sender there would crash. Hiding keeps
        // the old prompt from showing beside its successor.
        child->hide();
        child->deleteLater();
    }
    m_aiSignInContainer->hide();
    m_aiStatus->show();
}

void OnboardingViewController::showInstallPrompt(AIBackend backend) {
    auto* check = new AIToolCheck(backend, m_ops.aiInstallLookUp, this);
    auto* prompt = new AIInstallPromptView(*check, true, m_aiSignInContainer);
    // The check is a child of the controller, so without this each shown prompt would leave one
    // behind. Tying it to destroyed also lets it outlive the prompt that was built on it.
    connect(prompt, &QObject::destroyed, check, &QObject::deleteLater);
    connect(prompt, &AIInstallPromptView::installPageRequested, this, [this](const QUrl& url) {
        if (m_ops.openURL) m_ops.openURL(url);
    });
    QPointer<OnboardingViewController> self(this);
    connect(prompt, &AIInstallPromptView::found, this, [self] {
        // The reload finds the tool installed and takes the other branch of updateModelControls,
        // which replaces this prompt with the model list and a sign-in check.
        if (self && self->m_page == Page::ai) self->reloadAIControls();
    });
    m_aiSignInContainer->layout()->addWidget(prompt);
    m_aiSignInContainer->show();
    m_aiStatus->hide();
}

void OnboardingViewController::startSignInCheck(AIBackend backend) {
    // A sign-in in progress keeps its prompt, even when another agent is selected meanwhile.
    if (m_aiSignInPrompt && m_aiSignInPrompt->isSigningIn()) return;
    removeSignInPrompt();
    m_aiSignInStates[backend] = AISignInState::checking;
    // Each check takes a new number, and a result counts only if its number is still the latest.
    // If check 4 runs for Claude and the user picks Codex, check 5 starts, and Claude's late
    // answer is dropped because 4 is not 5.
    const int generation = ++m_aiSignInProbe;
    updateNavigation();
    if (!m_ops.aiSignInStatus) {
        QPointer<OnboardingViewController> self(this);
        // Queued rather than called directly, so the result arrives after this function has
        // returned, just as it does from the worker.
        QMetaObject::invokeMethod(
            this,
            [self, backend, generation] {
                if (self && self->m_aiSignInProbe == generation)
                    self->applySignInResult(backend, std::nullopt);
            },
            Qt::QueuedConnection);
        return;
    }
    auto status = m_ops.aiSignInStatus;
    QPointer<OnboardingViewController> self(this);
    qsw::runOnWorker<std::optional<AISignIn::Status>>(
        this, m_cancel, [status, backend] { return status(backend); },
        [self, backend, generation](qsw::WorkerOutcome<std::optional<AISignIn::Status>> outcome) {
            if (self && self->m_aiSignInProbe == generation)
                self->applySignInResult(backend, outcome.value.value_or(std::nullopt));
        });
}

void OnboardingViewController::applySignInResult(AIBackend backend,
                                                 const std::optional<AISignIn::Status>& status) {
    // Only the first result for each backend is reported; later checks during the same onboarding
    // add no further events.
    if (!m_loggedSignInStates.count(backend)) {
        m_loggedSignInStates.insert(backend);
        send(Analytics::Signal::onboardingAISignInChecked,
             {{QStringLiteral("backend"), backend.rawValue()},
              {QStringLiteral("state"), signInStateName(status)}});
    }
    // An unknown result shows no prompt: the user is asked to sign in only after a check that
    // clearly said signed out.
    if (!status) {
        m_aiSignInStates[backend] = AISignInState::unknown;
    } else {
        m_aiSignInStates[backend] = status->signedIn ? AISignInState::signedIn : AISignInState::signedOut;
        // The page or the selection can have changed during the check. The state is recorded
        // anyway, while the prompt appears only where it still fits.
        if (!status->signedIn && m_page == Page::ai && selectedBackend() == backend)
            showSignInPrompt(backend);
    }
    updateNavigation();
}

void OnboardingViewController::showSignInPrompt(AIBackend backend) {
    removeSignInPrompt();
    const QString message = backend == AIBackend::openRouter
                                ? AISignIn::notSignedInMessage(backend)
                                : QStringLiteral("You\u2019re not signed in to ") + backend.displayName() +
                                      QStringLiteral(" yet.");
    auto* signIn = new AISignInModel(backend, m_ops.aiSignInActions, this);
    auto* prompt = new AISignInPromptView(*signIn, message, false, std::nullopt, m_ops.aiSignInActions,
                                          m_aiSignInContainer);
    // The model is a child of the controller, so it is released together with the prompt that uses
    // it.
    connect(prompt, &QObject::destroyed, signIn, &QObject::deleteLater);
    prompt->setCentred();
    QPointer<OnboardingViewController> self(this);
    connect(prompt, &AISignInPromptView::signingInChanged, this, [self] {
        if (self) self->updateNavigation();
    });
    // Connected when the prompt is created, and so before the connection answerSignIn may add. Qt
    // calls slots in the order of connection, which means the state is already signedIn and the
    // probe started when that one commits and moves on.
    connect(prompt, &AISignInPromptView::finished, this, [self, backend](bool succeeded) {
        if (!self || !succeeded) return;
        if (self->m_ops.clearCredentialsExpiredCards) self->m_ops.clearCredentialsExpiredCards();
        self->m_aiSignInStates[backend] = AISignInState::signedIn;
        // Without this, startModelProbe would stop at a catalog that is still fresh, and the list
        // would not be read again for the account just signed in.
        self->m_catalogs.erase(backend);
        self->m_aiStatus->show();
        self->startModelProbe(backend);
        self->updateNavigation();
    });
    m_aiSignInContainer->layout()->addWidget(prompt);
    m_aiSignInContainer->show();
    m_aiStatus->hide();
    m_aiSignInPrompt = prompt;
    QWidget::setTabOrder(m_modelControl, prompt);
}

void OnboardingViewController::askToSignIn(AIBackend backend) {
    QPointer<OnboardingViewController> self(this);
    // The answer can come long after the question, so it goes through a guarded pointer and is
    // dropped if the controller is gone.
    const auto answered = [self, backend](bool signIn) {
        if (self) self->answerSignIn(backend, signIn);
    };
    // When this operation is set it takes the place of the alert, and works even while the page
    // isn't visible.
    if (m_ops.confirmAISignIn) {
        m_ops.confirmAISignIn(backend, answered);
        return;
    }
    QWidget* sheetWindow = isVisible() ? window() : nullptr;
    if (!sheetWindow) return;
    // A window-modal dialog is already up on this window. The question is dropped instead of being
    // stacked on top, and no answer is reported.
    for (QWidget* child : sheetWindow->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isWindow() && child->isVisible() && child->windowModality() == Qt::WindowModal) return;
    qsw::Alert alert;
    alert.icon = qsw::Alert::Icon::warning;
    if (backend == AIBackend::openRouter) {
        alert.message = QStringLiteral("OpenRouter Needs an API Key");
        alert.informativeText = QStringLiteral("Add a key to use it for chat and reports.");
        alert.buttons = {{QStringLiteral("Add API Key\u2026"), qsw::Alert::Button::Role::accept},
                         {QStringLiteral("Not Now"), qsw::Alert::Button::Role::reject}};
    } else {
        alert.message = backend.displayName() + QStringLiteral(" Isn\u2019t Signed In");
        alert.informativeText =
            QStringLiteral("Sign in to use ") +
            (backend == AIBackend::claude ? QStringLiteral("Claude") : QStringLiteral("Codex")) +
            QStringLiteral(" for chat, insights, and reports.");
        alert.buttons = {{QStringLiteral("Sign In\u2026"), qsw::Alert::Button::Role::accept},
                         {QStringLiteral("Not Now"), qsw::Alert::Button::Role::reject}};
    }
    // The indexes refer to the button lists above: Return signs in, Escape declines. The callback
    // treats 0 as yes, so both lists must keep the accepting button first.
    alert.defaultButton = 0;
    alert.escapeButton = 1;
    alert.objectName = QStringLiteral("onboarding.signInAlert");
    qsw::showAlert(alert, sheetWindow, this, [answered](int button) { answered(button == 0); });
}

void OnboardingViewController::answerSignIn(AIBackend backend, bool signIn) {
    send(Analytics::Signal::onboardingAISignInPrompt,
         {{QStringLiteral("backend"), backend.rawValue()},
          {QStringLiteral("answer"), signIn ? QStringLiteral("signIn") : QStringLiteral("notNow")}});
    if (!signIn) return;
    // The alert doesn't block, so by the time of the answer the page, the agent or the prompt may
    // have changed; the sign-in is then not started.
    if (m_page != Page::ai || selectedBackend() != backend || !m_aiSignInPrompt) return;
    QPointer<OnboardingViewController> self(this);
    // Only the sign-in the alert asked for moves on to the next page (the latest answer's).
    disconnect(m_continueAfterSignIn);
    // Single shot: the first finish uses the connection up, whether it succeeded or not. After a
    // failed attempt, a retry from the prompt signs in but doesn't leave the page by itself.
    m_continueAfterSignIn = connect(
        m_aiSignInPrompt, &AISignInPromptView::finished, this,
        [self, backend](bool succeeded) {
            if (!succeeded || !self || self->m_page != Page::ai || self->selectedBackend() != backend) return;
            self->commitAIChoice();
            self->show(Page::background, true);
        },
        Qt::SingleShotConnection);
    // Comes last, so that even a sign-in that finishes at once reaches the connection made above.
    m_aiSignInPrompt->signIn();
}

// ---- skipping ----

void OnboardingViewController::skipAIChoice() {
    const int apps = m_ops.trackedAppCount ? m_ops.trackedAppCount() : 0;
    const SyncSettings settings = m_ops.settings ? m_ops.settings() : SyncSettings();
    // The question is skipped when no app is tracked yet, or when going without AI is already the
    // saved choice.
    if (apps < 1 || settings.aiBackend == QLatin1String(AIBackend::noneSetting)) {
        useNoAI();
        return;
    }
    qsw::Alert alert;
    alert.icon = qsw::Alert::Icon::warning;
    alert.message = QStringLiteral("Continue Without an AI Agent?");
    alert.informativeText = QStringLiteral(
        "Without an AI agent, Orvenna can collect your analytics but can\u2019t monitor them in the "
        "background "
        "or generate reports. You can choose an agent later in Settings.");
    alert.buttons = {{QStringLiteral("Choose an AI Agent"), qsw::Alert::Button::Role::reject},
                     {QStringLiteral("Continue Without AI"), qsw::Alert::Button::Role::action}};
    // Return and Escape both map to button 0, which stays on the page. Only an explicit click on
    // button 1 continues without AI.
    alert.defaultButton = 0;
    alert.escapeButton = 0;
    alert.objectName = QStringLiteral("onboarding.skipAIAlert");
    QPointer<OnboardingViewController> self(this);
    qsw::showAlert(alert, isVisible() ? window() : nullptr, this, [self](int button) {
        if (!self || button != 1) return;
        self->send(Analytics::Signal::onboardingSkippedAI);
        self->useNoAI();
    });
}

void OnboardingViewController::useNoAI() {
    // Read afresh, because the alert may have been open for a while and the settings may have
    // changed. Only the backend is replaced, so models saved for the agents are kept for a later
    // choice.
    SyncSettings settings = m_ops.settings ? m_ops.settings() : SyncSettings();
    settings.aiBackend = QString::fromLatin1(AIBackend::noneSetting);
    if (m_ops.updateSettings) m_ops.updateSettings(settings);
    show(Page::background, true);
}

// A tool may have been installed while the user was elsewhere, so the page reloads if the selected
// row was missing. An installed selection or a running sign-in is left undisturbed.
void OnboardingViewController::aiBecameActive() {
    if (!m_backendPopup || isSigningIn()) return;
    const int index = m_backendPopup->currentIndex();
    // Tests the row directly, since selectedBackend gives no value both for a missing tool and for
    // no selection.
    if (index >= 0 && index < AIBackend::count && !m_backends.contains(AIBackend(AIBackend::Value(index))))
        reloadAIControls();
}

}  // namespace orv
