#pragma once
// The model behind the Agents tab: which AI command-line tool the product uses (saved as aiBackend in
// config.json), the tools found installed, the model and effort menus of the active one, the models
// each tool offers (its catalogue, cached in the user defaults) and the last seven days' usage. A tool
// that is not installed can be picked to see its install prompt but is never saved; the pick is
// forgotten when the tab leaves the screen. The prompts below the menus are the tab's: the model says
// when they must be worked out again and what a sign-in check found.
//
// Sign-in checks, model discovery and the usage totals run on workers; each answer comes back on the
// main thread and is used only while it is still current (a number per check for sign-in and usage,
// the active backend for both sign-in and models). An answer for a model that is gone is dropped.
//
// `changed` fires whenever the backend selection or one of the menus changed. Main thread only.
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>

#include "Model/AI/AIBackend.h"
#include "Model/AI/AIModelCatalog.h"
#include "Model/Metrics/SyncSettings.h"
#include "Services/AI/AISignIn.h"
#include "Services/AI/AIToolSandbox.h"
#include "Services/Storage/AIUsageStore.h"
#include "utils/CancelToken.h"

namespace qsw {
class UserDefaults;
}

namespace orv {

class DataStore;

class AgentsSettingsModel : public QObject {
    Q_OBJECT
public:
    static constexpr const char* recentModelsKey = "openRouterRecentModelIDs";
    static constexpr int recentModelsLimit = 5;
    // The backend menu's tag of "None"; the backends' tags are their values.
    static constexpr int noneTag = -1;

    // What the application reaches outside: see SettingsContext, whose entries these are.
    struct Operations {
        // The backends whose tool is found now; never waits.
        std::function<QList<AIBackend>()> installedAIBackends;
        // The executable of a backend's tool; never waits.
        std::function<std::optional<QString>(AIBackend)> resolveAIExecutable;
        // Blocking, run on a worker: the sign-in status, none when it cannot be told.
        std::function<std::optional<AISignIn::Status>(AIBackend)> aiSignInStatus;
        // Blocking, run on a worker: the backend's models, none on failure.
        std::function<std::optional<AIModelCatalog>(AIBackend, const QString& binary)> discoverModelCatalog;
        // Whether an OpenRouter API key is stored; empty: the key is not asked about.
        std::function<bool()> hasOpenRouterKey;
        // Deletes the stored OpenRouter API key; throws orv::Error when the keyring refuses.
        std::function<void()> removeOpenRouterKey;
        // Drops the "credentials expired" error cards (the tool is signed in again).
        std::function<void()> clearCredentialsExpiredCards;
        // Blocking, run on a worker: the box the tools run in.
        std::function<AIToolSandbox::Status()> aiToolBox;
    };

    // One entry of a pop-up: its title and the model id or effort level it stands for (none for a
    // placeholder such as "Loading models…").
    struct MenuItem {
        QString title;
        std::optional<QString> value;
        bool operator==(const MenuItem&) const = default;
    };
    struct ModelMenu {
        // OpenRouter's models are chosen in a chooser opened by a button; the others' in a pop-up.
        bool isButton = false;
        QList<MenuItem> items;
        int current = 0;
        QString buttonTitle;
        // The model's id, or nothing.
        QString buttonToolTip;
        bool enabled = false;
        bool operator==(const ModelMenu&) const = default;
    };
    struct EffortMenu {
        QList<MenuItem> items;
        int current = 0;
        bool enabled = false;
        bool operator==(const EffortMenu&) const = default;
    };
    // What the OpenRouter chooser offers.
    struct OpenRouterChoices {
        QList<AIModelChoice> models;
        QString selectedID;
        QStringList recentIDs;
        AIModelCatalog catalog;
    };

    AgentsSettingsModel(DataStore& store, qsw::UserDefaults& defaults, Operations operations,
                        QObject* parent = nullptr);
    ~AgentsSettingsModel() override;

    // ---- the backend ----
    const QList<AIBackend>& backends() const { return m_backends; }
    QStringList backendTitles() const;
    // The tag the backend menu shows selected.
    int selectedTag() const;
    bool settingIsNone() const;
    std::optional<AIBackend> activeBackend() const;
    // The picked tool that is not installed, or the active one (Claude Code when none is usable);
    // nothing when "None" is saved.
    std::optional<AIBackend> shownBackend() const;
    std::optional<AIBackend> pickedMissing() const { return m_pickedMissing; }
    // The user's choice in the backend menu.
    void chooseTag(int tag);

    // ---- the tab's life ----
    void willAppear();
    void willDisappear();
    // The tools found now differ from those shown.
    bool installedBackendsChanged() const;
    // The tools are looked for again; a picked tool that is now installed becomes the saved one.
    void refreshInstalledBackends();
    // The install prompt found the tool of `backend`.
    void toolFound(AIBackend backend);

    // ---- sign-in ----
    // Asks on a worker whether the active tool is signed in; signInStatusKnown follows while current.
    void checkSignIn();
    // A sign-in (or a new OpenRouter key) worked: the catalogue is asked again.
    void signedIn(AIBackend backend);
    bool hasOpenRouterKey() const;
    // Throws orv::Error when the keyring refuses; otherwise the catalogue goes too.
    void removeOpenRouterKey();

    // ---- models and effort ----
    const ModelMenu& modelMenu() const { return m_modelMenu; }
    const EffortMenu& effortMenu() const { return m_effortMenu; }
    std::optional<AIModelCatalog> catalog(AIBackend backend) const;
    // Asks the tool for its models unless a fresh catalogue is known (or `force`) or one is asked.
    void loadModels(AIBackend backend, bool force);
    void chooseModel(const QString& id);
    void chooseEffort(int index);
    // Nothing unless OpenRouter is active and its catalogue lists models.
    std::optional<OpenRouterChoices> openRouterChoices();
    void chooseOpenRouterModel(const AIModelChoice& chosen, const AIModelCatalog& opened);

    // ---- usage ----
    // Reads the last seven days' usage on a worker; usageLoaded follows for the latest request.
    void refreshUsage();

    // Finds out on a worker which box the tools run in; toolBoxKnown follows once.
    void checkToolBox();

Q_SIGNALS:
    void changed();
    // The prompts below the menus must be worked out again (another backend, another key, ...).
    void signInAreaOutdated();
    // OpenRouter was chosen without a key: the key prompt is wanted.
    void openRouterKeyWanted();
    // What the latest sign-in check found for the active backend (fired only while still current;
    // signed-in checks have cleared the expired-credentials cards already), with what the user must
    // do before the tools' box can use that sign-in (AISignIn::Status::note; empty for nothing).
    void signInStatusKnown(AIBackend backend, bool signedIn, const QString& note);
    // A backend was chosen here ("none" included), for the usage signal.
    void aiBackendChosen(const QString& backend);
    void usageLoaded(const AIUsageStore::Totals& totals);
    // What Settings says of the box (AIToolSandbox::statusText), and whether it is a warning: the tools
    // run without a box and can change everything.
    void toolBoxKnown(const QString& text, bool warning);

private:
    void reload();
    void applyBackend(AIBackend backend);
    void chooseNone();
    void dropCatalog(AIBackend backend);
    void catalogDidLoad(const std::optional<AIModelCatalog>& catalog, AIBackend backend);
    void applySignInStatus(const std::optional<AISignIn::Status>& status, AIBackend backend);
    void rebuildMenus();
    EffortMenu effortMenuFor(std::optional<AIBackend> backend);
    void changeSettings(const std::function<void(SyncSettings&)>& change);
    QStringList recentIDs() const;

    DataStore& m_store;
    qsw::UserDefaults& m_defaults;
    Operations m_ops;
    QList<AIBackend> m_backends;
    std::optional<AIBackend> m_pickedMissing;
    std::map<int, AIModelCatalog> m_catalogs;
    QSet<int> m_modelProbes;
    int m_signInProbe = 0;
    int m_usageRequest = 0;
    // Cancelled by the destructor: no worker answer reaches a half-destroyed owner.
    qsw::CancelToken m_cancel;
    ModelMenu m_modelMenu;
    EffortMenu m_effortMenu;
};

}  // namespace orv
