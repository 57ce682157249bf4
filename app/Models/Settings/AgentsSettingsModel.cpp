/*
 * Keeps the backend, model and effort choices in step with the stored settings, the installed
 * tools and the catalogues those tools report. A user's choice is written to the DataStore first
 * and the menus are then brought up to date from it; building them can itself save a default
 * model, model facts or a corrected effort. Slow work runs on workers, and a counter or the active
 * backend decides whether a late answer still counts. A picked tool that is not installed lives
 * only in m_pickedMissing and blanks both menus, so code that makes a backend active clears it
 * before rebuilding.
 */
#include "app/Models/Settings/AgentsSettingsModel.h"

#include <QDateTime>
#include <QJsonArray>

#include "Model/AI/AIModelChoice.h"
#include "Services/AI/AIActivityLog.h"
#include "Services/AI/AIModelDiscovery.h"
#include "Services/Storage/DataStore.h"
#include "app/Models/AI/OpenRouterModelChooserContent.h"
#include "app/Models/Settings/AgentModelMenu.h"
#include "utils/UserDefaults.h"
#include "utils/WorkerCall.h"

namespace orv {

// The installed tools must be known before reload(), which looks up cached catalogues only for the
// backends in m_backends. The signal sent during construction has no listener yet, so an owner
// reads the first menus through the getters.
AgentsSettingsModel::AgentsSettingsModel(DataStore& store, qsw::UserDefaults& defaults, Operations operations,
                                         QObject* parent)
    : QObject(parent), m_store(store), m_defaults(defaults), m_ops(std::move(operations)) {
    if (m_ops.installedAIBackends) m_backends = m_ops.installedAIBackends();
    reload();
}

AgentsSettingsModel::~AgentsSettingsModel() {
    m_cancel.cancel();
}

// ---- the backend ----

QStringList AgentsSettingsModel::backendTitles() const {
    return AgentModelMenu::backendTitles(m_backends);
}

bool AgentsSettingsModel::settingIsNone() const {
    return m_store.settings().aiBackend == QLatin1String(AIBackend::noneSetting);
}

std::optional<AIBackend> AgentsSettingsModel::activeBackend() const {
    return AIBackend::chatBackend(m_store.settings().aiBackend, m_backends);
}

// "None" is tested on its own because activeBackend() can also be empty while a backend is saved;
// in that case Claude Code is shown.
std::optional<AIBackend> AgentsSettingsModel::shownBackend() const {
    if (m_pickedMissing) return m_pickedMissing;
    if (settingIsNone()) return std::nullopt;
    return activeBackend().value_or(AIBackend::claude);
}

// A picked missing tool wins over a saved "None": the menu then shows the pick's tag, not -1.
int AgentsSettingsModel::selectedTag() const {
    if (!m_pickedMissing && settingIsNone()) return noneTag;
    return int(shownBackend().value_or(AIBackend::claude));
}

// Edits a copy and hands the whole of it to the store, so several changes made in one callback are
// saved together.
void AgentsSettingsModel::changeSettings(const std::function<void(SyncSettings&)>& change) {
    SyncSettings settings = m_store.settings();
    change(settings);
    m_store.updateSettings(settings);
}

// A cached catalogue replaces the one in memory; a backend without a cached one keeps what it has.
void AgentsSettingsModel::reload() {
    for (AIBackend backend : m_backends)
        if (const std::optional<AIModelCatalog> cached = AIModelDiscovery::loadCatalog(backend, m_defaults))
            m_catalogs[int(backend)] = *cached;
    rebuildMenus();
}

// Tags outside the backends' values are ignored, apart from noneTag. An installed backend is saved
// at once; a missing one is only remembered, so the saved backend stays as it was.
void AgentsSettingsModel::chooseTag(int tag) {
    if (tag == noneTag) return chooseNone();
    if (tag < 0 || tag >= AIBackend::count) return;
    const AIBackend backend(static_cast<AIBackend::Value>(tag));
    if (m_backends.contains(backend)) {
        m_pickedMissing.reset();
        return applyBackend(backend);
    }
    m_pickedMissing = backend;
    rebuildMenus();
    Q_EMIT signInAreaOutdated();
}

void AgentsSettingsModel::chooseNone() {
    m_pickedMissing.reset();
    // With "None" already saved there is nothing to write and no choice to announce.
    if (settingIsNone()) return;
    changeSettings([](SyncSettings& s) { s.aiBackend = QString::fromLatin1(AIBackend::noneSetting); });
    Q_EMIT aiBackendChosen(QString::fromLatin1(AIBackend::noneSetting));
    rebuildMenus();
    Q_EMIT signInAreaOutdated();
}

// Saves the backend and refreshes all that depends on it. m_pickedMissing must be empty by now, or
// rebuildMenus would show the placeholders instead of this backend's models.
void AgentsSettingsModel::applyBackend(AIBackend backend) {
    // Read before the change, so that choosing the saved backend again is not announced or logged
    // as a new choice. The menus and the catalogue are still refreshed in that case.
    const std::optional<QString> previous = m_store.settings().aiBackend;
    const QString raw = backend.rawValue();
    changeSettings([&raw](SyncSettings& s) { s.aiBackend = raw; });
    rebuildMenus();
    if (previous != raw) {
        Q_EMIT aiBackendChosen(raw);
        // Read after rebuildMenus, which may have filled in a default model or corrected the
        // effort, so the log gets the values now in force.
        const SyncSettings& saved = m_store.settings();
        AIActivityLog::selectionChanged(QStringLiteral("settings"), backend, backend.model(saved),
                                        backend.reasoningEffort(saved));
    }
    Q_EMIT signInAreaOutdated();
    loadModels(backend, false);
    if (backend == AIBackend::openRouter && !hasOpenRouterKey()) Q_EMIT openRouterKeyWanted();
}

// ---- the tab's life ----

void AgentsSettingsModel::willAppear() {
    refreshUsage();
    refreshInstalledBackends();
    // The refresh above may have started this same load through applyBackend; m_modelProbes then
    // turns this call into a no-op.
    if (const std::optional<AIBackend> active = activeBackend()) loadModels(*active, false);
}

void AgentsSettingsModel::willDisappear() {
    // The menus are not rebuilt here; willAppear does that through refreshInstalledBackends.
    m_pickedMissing.reset();
}

bool AgentsSettingsModel::installedBackendsChanged() const {
    // The lists are compared in order, so the same tools in another order count as a change.
    // Without the operation the answer is no.
    return m_ops.installedAIBackends && m_ops.installedAIBackends() != m_backends;
}

void AgentsSettingsModel::refreshInstalledBackends() {
    if (m_ops.installedAIBackends) m_backends = m_ops.installedAIBackends();
    if (m_pickedMissing && m_backends.contains(*m_pickedMissing)) {
        // Copied out before the reset, which empties the optional. applyBackend sends
        // signInAreaOutdated itself, hence the early return.
        const AIBackend picked = *m_pickedMissing;
        m_pickedMissing.reset();
        reload();
        return applyBackend(picked);
    }
    reload();
    Q_EMIT signInAreaOutdated();
}

// Takes up a tool found by the install prompt, but only if its backend is still the one in view.
// If the user has moved on from Codex to OpenRouter, a late find of Codex changes nothing.
void AgentsSettingsModel::toolFound(AIBackend backend) {
    const AIBackend current =
        m_pickedMissing ? *m_pickedMissing : activeBackend().value_or(AIBackend::claude);
    if (current != backend) return;
    // The list is read again before the backend is saved, because activeBackend() judges the saved
    // setting against m_backends.
    if (m_ops.installedAIBackends) m_backends = m_ops.installedAIBackends();
    m_pickedMissing.reset();
    reload();
    applyBackend(backend);
}

// ---- sign-in ----

void AgentsSettingsModel::checkSignIn() {
    const std::optional<AIBackend> active = activeBackend();
    if (!active) return;
    // Every status check runs on a worker (for OpenRouter it still locates the Codex tool, which can
    // start a login shell); only the latest one's answer is used.
    const int probe = ++m_signInProbe;
    const AIBackend backend = *active;
    // The function is copied into the worker's lambda, so the worker does not read m_ops, which
    // belongs to the main thread.
    const auto status = m_ops.aiSignInStatus;
    qsw::runOnWorker<std::optional<AISignIn::Status>>(
        this, m_cancel, [status, backend] { return status ? status(backend) : std::nullopt; },
        [this, backend, probe](qsw::WorkerOutcome<std::optional<AISignIn::Status>> outcome) {
            if (m_signInProbe != probe) return;
            applySignInStatus(outcome.value ? *outcome.value : std::nullopt, backend);
        });
}

void AgentsSettingsModel::checkToolBox() {
    const auto box = m_ops.aiToolBox;
    if (!box) return;
    qsw::runOnWorker<AIToolSandbox::Status>(
        this, m_cancel, [box] { return box(); },
        [this](qsw::WorkerOutcome<AIToolSandbox::Status> outcome) {
            // A check that failed has no value and sends no signal, so the text shown before
            // stays.
            if (outcome.value)
                Q_EMIT toolBoxKnown(AIToolSandbox::statusText(*outcome.value),
                                    outcome.value->kind == AIToolSandbox::Kind::none);
        });
}

void AgentsSettingsModel::applySignInStatus(const std::optional<AISignIn::Status>& status,
                                            AIBackend backend) {
    // The check's number does not change when the user switches backend, so the pick and the
    // active backend are compared here as well. An unknown status is dropped too: it must not be
    // shown as signed out.
    if (!status || m_pickedMissing) return;
    if (activeBackend() != backend) return;
    if (status->signedIn && m_ops.clearCredentialsExpiredCards) m_ops.clearCredentialsExpiredCards();
    Q_EMIT signInStatusKnown(backend, status->signedIn, status->note.value_or(QString()));
}

// The old catalogue goes first, so the menus do not offer models listed under the earlier sign-in
// while the new list loads.
void AgentsSettingsModel::signedIn(AIBackend backend) {
    dropCatalog(backend);
    Q_EMIT signInAreaOutdated();
    loadModels(backend, true);
}

bool AgentsSettingsModel::hasOpenRouterKey() const {
    return m_ops.hasOpenRouterKey && m_ops.hasOpenRouterKey();
}

void AgentsSettingsModel::removeOpenRouterKey() {
    // Runs first because it can throw: the catalogue and the menus then stay as they were,
    // matching the key that is still stored.
    if (m_ops.removeOpenRouterKey) m_ops.removeOpenRouterKey();
    dropCatalog(AIBackend::openRouter);
    rebuildMenus();
    Q_EMIT signInAreaOutdated();
}

// Both copies must go. With only the one in memory erased, the next reload() would bring the
// catalogue back from the defaults.
void AgentsSettingsModel::dropCatalog(AIBackend backend) {
    m_catalogs.erase(int(backend));
    m_defaults.remove(AIModelDiscovery::catalogKey(backend));
}

// ---- models and effort ----

std::optional<AIModelCatalog> AgentsSettingsModel::catalog(AIBackend backend) const {
    const auto found = m_catalogs.find(int(backend));
    if (found == m_catalogs.end()) return std::nullopt;
    return found->second;
}

// Starts at most one discovery per backend at a time. `force` skips only the freshness test; it
// does not start a second discovery beside a running one, and without an executable nothing is
// started.
void AgentsSettingsModel::loadModels(AIBackend backend, bool force) {
    if (m_modelProbes.contains(int(backend))) return;
    const std::optional<QString> binary =
        m_ops.resolveAIExecutable ? m_ops.resolveAIExecutable(backend) : std::nullopt;
    if (!binary || !m_ops.discoverModelCatalog) return;
    if (const std::optional<AIModelCatalog> known = catalog(backend);
        !force && known && !AIModelDiscovery::isStale(*known, QDateTime::currentDateTimeUtc()))
        return;
    // Marked only after the last early return, since catalogDidLoad is what removes the mark; a
    // mark left behind would block later loads of this backend. The rebuild comes after it, so
    // that a backend without a catalogue shows "Loading models…".
    m_modelProbes.insert(int(backend));
    if (activeBackend() == backend) rebuildMenus();
    const auto discover = m_ops.discoverModelCatalog;
    const QString tool = *binary;
    qsw::runOnWorker<std::optional<AIModelCatalog>>(
        this, m_cancel, [discover, backend, tool] { return discover(backend, tool); },
        [this, backend](qsw::WorkerOutcome<std::optional<AIModelCatalog>> outcome) {
            // Called for a failure too, with no catalogue, so that the mark is removed.
            catalogDidLoad(outcome.value ? *outcome.value : std::nullopt, backend);
        });
}

// Ends a discovery. The catalogue is kept and cached even if the user has since switched backend;
// only the menu rebuild depends on the backend being active. A failure leaves the earlier
// catalogue in place.
void AgentsSettingsModel::catalogDidLoad(const std::optional<AIModelCatalog>& found, AIBackend backend) {
    m_modelProbes.remove(int(backend));
    if (!found) {
        if (activeBackend() == backend) rebuildMenus();
        return;
    }
    m_catalogs[int(backend)] = *found;
    AIModelDiscovery::saveCatalog(*found, backend, m_defaults);
    // Only a backend with no saved model gets the default; a model the user chose is never
    // replaced here.
    if (!m_store.settings().aiModels.contains(backend.rawValue())) {
        const QString id = found->defaultModelID;
        changeSettings([&](SyncSettings& s) { s.aiModels.insert(backend.rawValue(), id); });
    }
    if (activeBackend() == backend) rebuildMenus();
}

// Builds both menus from the saved settings, the catalogues and the running loads. The branches go
// by priority: no usable backend, no OpenRouter key, first load running, models known, and last a
// lone title for the saved model. It may write to the settings, and `changed` is sent on each way
// out.
void AgentsSettingsModel::rebuildMenus() {
    const auto unavailable = [] { return QList<MenuItem>{{QStringLiteral("None available"), std::nullopt}}; };
    ModelMenu menu;
    const std::optional<AIBackend> active = activeBackend();
    if (m_pickedMissing || !active) {
        menu.items = unavailable();
        m_modelMenu = menu;
        m_effortMenu = effortMenuFor(std::nullopt);
        Q_EMIT changed();
        return;
    }
    const AIBackend backend = *active;
    const bool openRouter = backend == AIBackend::openRouter;
    menu.isButton = openRouter;
    const std::optional<AIModelCatalog> known = catalog(backend);
    // Tested before the catalogue, so a cached list is not offered without a key. An absent
    // operation skips the test, whereas hasOpenRouterKey() would answer false for it.
    if (openRouter && m_ops.hasOpenRouterKey && !m_ops.hasOpenRouterKey()) {
        // A stale catalogue stays usable while a new one loads: the loading title appears only
        // when there is none at all.
        menu.buttonTitle = QStringLiteral("Add an API key to load models");
    } else if (m_modelProbes.contains(int(backend)) && !known) {
        if (openRouter)
            menu.buttonTitle = QStringLiteral("Loading models…");
        else
            menu.items = {{QStringLiteral("Loading models…"), std::nullopt}};
    } else if (known && !known->models.isEmpty()) {
        // A copy, because resolveModelSelection edits it; it is written back only if something
        // changed.
        SyncSettings settings = m_store.settings();
        const AgentModelMenu::Selection selection =
            AgentModelMenu::resolveModelSelection(backend, *known, settings);
        if (selection.changed) m_store.updateSettings(settings);
        menu.enabled = true;
        if (openRouter) {
            menu.buttonTitle = selection.id;
            for (const AIModelChoice& model : selection.models)
                if (model.id == selection.id) {
                    menu.buttonTitle = model.menuTitle();
                    break;
                }
            menu.buttonToolTip = selection.id;
        } else {
            for (const AIModelChoice& model : selection.models) {
                // The size before the append is the index the entry is about to get: for the third
                // model it is 2.
                if (model.id == selection.id) menu.current = int(menu.items.size());
                menu.items.append({model.displayName, model.id});
            }
        }
    } else {
        // No catalogue, or one without models. The saved model is shown by title, and `enabled`
        // stays false as there is nothing to choose from.
        const QString id = backend.model(m_store.settings());
        const QString title = AgentModelMenu::fallbackModelTitle(backend, id);
        if (openRouter) {
            menu.buttonTitle = title;
            menu.buttonToolTip = id;
        } else {
            menu.items = {{title, id}};
        }
    }
    m_modelMenu = menu;
    // Built after the model part, which may just have saved the default model that effortMenuFor
    // reads from the settings.
    m_effortMenu = effortMenuFor(backend);
    Q_EMIT changed();
}

// Builds the effort menu for the backend's saved model and may save a corrected effort. It sends
// no signal; its callers send `changed` once both menus are in place.
AgentsSettingsModel::EffortMenu AgentsSettingsModel::effortMenuFor(std::optional<AIBackend> backend) {
    EffortMenu menu;
    if (!backend) {
        menu.items = {{QStringLiteral("None available"), std::nullopt}};
        return menu;
    }
    const SyncSettings& settings = m_store.settings();
    const QString id = backend->model(settings);
    const std::optional<AIModelCatalog> known = catalog(*backend);
    const std::optional<AIModelChoice> model = AgentModelMenu::model(known, id);
    const std::optional<QStringList> levels = AgentModelMenu::effortLevels(model);
    const std::optional<QString> effort =
        levels ? AIModelChoice::effort(model, backend->reasoningEffort(settings)) : std::nullopt;
    if (!levels || !effort) {
        menu.items = {{QStringLiteral("Not available"), std::nullopt}};
        return menu;
    }
    for (const QString& level : *levels) menu.items.append({AgentModelMenu::effortTitle(level), level});
    // indexOf gives -1 for an effort outside the list; the first level is then shown as current.
    menu.current = std::max(0, int(levels->indexOf(*effort)));
    menu.enabled = true;
    // A corrected effort is saved only for a model the loaded catalogue knows: while the catalogue is
    // missing or still loading, the default levels stand in and must not replace the saved effort.
    if (!model) return menu;
    const QString raw = backend->rawValue();
    // value() gives an empty string for a missing key, so contains() is needed to tell an effort
    // never saved from a saved one. An effort never saved is written too.
    if (settings.aiReasoningEfforts.value(raw) == *effort && settings.aiReasoningEfforts.contains(raw))
        return menu;
    const QString corrected = *effort;
    changeSettings([&](SyncSettings& s) { s.aiReasoningEfforts.insert(raw, corrected); });
    return menu;
}

// Saves the model and moves the mark in the existing menu instead of rebuilding it. The effort
// menu is built anew, since its levels depend on the model.
void AgentsSettingsModel::chooseModel(const QString& id) {
    const std::optional<AIBackend> active = activeBackend();
    if (!active) return;
    const QString raw = active->rawValue();
    const SyncSettings& before = m_store.settings();
    // Copied out before the settings change, to tell below whether this is a new choice.
    const std::optional<QString> previous =
        before.aiModels.contains(raw) ? std::optional<QString>(before.aiModels.value(raw)) : std::nullopt;
    const std::optional<AIModelChoice> model = AgentModelMenu::model(catalog(*active), id);
    changeSettings([&](SyncSettings& s) {
        s.aiModels.insert(raw, id);
        if (model) AgentModelMenu::setSupportsEffort(model->supportsEffort, id, *active, s);
    });
    for (int index = 0; index < m_modelMenu.items.size(); ++index)
        if (m_modelMenu.items.at(index).value == id) m_modelMenu.current = index;
    m_effortMenu = effortMenuFor(active);
    Q_EMIT changed();
    if (previous == id) return;
    // The effort is read again here because effortMenuFor may have corrected it for the new model.
    AIActivityLog::selectionChanged(QStringLiteral("settings"), *active, id,
                                    active->reasoningEffort(m_store.settings()));
}

void AgentsSettingsModel::chooseEffort(int index) {
    const std::optional<AIBackend> active = activeBackend();
    if (!active) return;
    const SyncSettings& settings = m_store.settings();
    const QString id = active->model(settings);
    // The levels are worked out as in effortMenuFor, so a menu index means the same level here.
    // With the levels low, medium and high, index 2 saves "high" and index 3 is ignored.
    const std::optional<QStringList> levels =
        AgentModelMenu::effortLevels(AgentModelMenu::model(catalog(*active), id));
    if (!levels || index < 0 || index >= levels->size()) return;
    const QString level = levels->at(index);
    const QString raw = active->rawValue();
    if (settings.aiReasoningEfforts.contains(raw) && settings.aiReasoningEfforts.value(raw) == level) return;
    changeSettings([&](SyncSettings& s) { s.aiReasoningEfforts.insert(raw, level); });
    m_effortMenu.current = index;
    Q_EMIT changed();
    AIActivityLog::selectionChanged(QStringLiteral("settings"), *active, id, level);
}

// A missing key gives an empty list; a stored entry that is not a string comes out as an empty id.
QStringList AgentsSettingsModel::recentIDs() const {
    QStringList recent;
    if (const auto stored = m_defaults.value(QString::fromLatin1(recentModelsKey)))
        for (const QJsonValue& id : stored->toArray()) recent << id.toString();
    return recent;
}

// Not const, because working out the selection can save a default model or its facts. The
// catalogue is returned with the choices so that the chooser can hand the same one back to
// chooseOpenRouterModel.
std::optional<AgentsSettingsModel::OpenRouterChoices> AgentsSettingsModel::openRouterChoices() {
    if (activeBackend() != AIBackend::openRouter) return std::nullopt;
    const std::optional<AIModelCatalog> known = catalog(AIBackend::openRouter);
    if (!known || known->models.isEmpty()) return std::nullopt;
    SyncSettings settings = m_store.settings();
    const AgentModelMenu::Selection selection =
        AgentModelMenu::resolveModelSelection(AIBackend::openRouter, *known, settings);
    if (selection.changed) m_store.updateSettings(settings);
    return OpenRouterChoices{selection.models, selection.id, recentIDs(), *known};
}

void AgentsSettingsModel::chooseOpenRouterModel(const AIModelChoice& chosen, const AIModelCatalog& opened) {
    const QString raw = AIBackend(AIBackend::openRouter).rawValue();
    const SyncSettings before = m_store.settings();
    const std::optional<QString> previous =
        before.aiModels.contains(raw) ? std::optional<QString>(before.aiModels.value(raw)) : std::nullopt;
    // Looked up in the catalogue the chooser was opened with, since a load may have replaced the
    // one in m_catalogs meanwhile. A model not found there, such as the unavailable entry, is
    // saved without touching its recorded facts.
    const std::optional<AIModelChoice> model = AgentModelMenu::model(opened, chosen.id);
    changeSettings([&](SyncSettings& s) {
        s.aiModels.insert(raw, chosen.id);
        if (model) {
            AgentModelMenu::setContextWindow(model->contextWindow, chosen.id, AIBackend::openRouter, s);
            AgentModelMenu::setSupportsEffort(model->supportsEffort, chosen.id, AIBackend::openRouter, s);
        }
    });
    // The recent list is updated even when the model is chosen again; only the log below needs a
    // different one.
    m_defaults.setValue(QString::fromLatin1(recentModelsKey),
                        QJsonArray::fromStringList(OpenRouterModelChooserContent::updatedRecentIDs(
                            chosen.id, recentIDs(), opened.defaultModelID, recentModelsLimit)));
    // Comes before the log, because it can correct the saved effort that the log reads.
    rebuildMenus();
    if (previous != chosen.id)
        AIActivityLog::selectionChanged(
            QStringLiteral("settings"), AIBackend::openRouter, chosen.id,
            m_store.settings().aiReasoningEfforts.value(raw, QStringLiteral("medium")));
}

// ---- usage ----

void AgentsSettingsModel::refreshUsage() {
    // Numbered like the sign-in checks, so that totals from an earlier request cannot overwrite
    // newer ones.
    const int request = ++m_usageRequest;
    // The worker gets the store's address and not `this`, so it reads no member of the model. The
    // store must outlive the running worker.
    DataStore* store = &m_store;
    qsw::runOnWorker<AIUsageStore::Totals>(
        this, m_cancel, [store] { return store->aiUsage().totals(QDateTime::currentDateTimeUtc()); },
        [this, request](qsw::WorkerOutcome<AIUsageStore::Totals> outcome) {
            if (m_usageRequest != request || !outcome.value) return;
            Q_EMIT usageLoaded(*outcome.value);
        });
}

}  // namespace orv
