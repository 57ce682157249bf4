#pragma once
// The Agents tab: which AI command-line tool the product uses (saved as aiBackend in config.json),
// whether it is installed and signed in (an install or sign-in prompt below the menus), and its model
// and reasoning effort. A tool that is not installed can be picked to see its install prompt but is
// never saved; the pick is forgotten when the tab leaves the screen.
//
// Sign-in checks and model discovery run on workers; each answer comes back on the main thread and is
// used only while it is still current (a probe number for sign-in, the active backend for both).
//
// Main thread only.
#include <QPointer>
#include <QSet>
#include <map>
#include <optional>

#include "Model/AI/AIBackend.h"
#include "Model/AI/AIModelCatalog.h"
#include "app/ViewControllers/OpenRouterModelChooserViewController.h"
#include "app/ViewControllers/Settings/SettingsContext.h"
#include "app/ViewControllers/Settings/SettingsTab.h"

class QComboBox;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace orv {

class AISignInPromptView;

class AgentsSettingsViewController : public SettingsTab {
    Q_OBJECT
public:
    static constexpr const char* recentModelsKey = "openRouterRecentModelIDs";
    static constexpr int recentModelsLimit = 5;

    explicit AgentsSettingsViewController(SettingsContext& context, QWidget* parent = nullptr);
    ~AgentsSettingsViewController() override;

    void willAppear() override;
    void willDisappear() override;
    // The application became active: looks for the tools again when they changed.
    void applicationDidBecomeActive();

    QComboBox* popup() const { return m_popup; }
    QComboBox* modelPopup() const { return m_modelPopup; }
    QComboBox* effortPopup() const { return m_effortPopup; }
    QPushButton* openRouterModelButton() const { return m_openRouterModelButton; }
    QWidget* signInContainer() const { return m_signInContainer; }
    QWidget* usageTable() const { return m_usageTable; }
    AISignInPromptView* signInPrompt() const { return m_signInPrompt; }
    OpenRouterModelChooserViewController* modelChooser() const { return m_chooser; }

    void showOpenRouterModelChooser();
    // The OpenRouter key: a new one through the key prompt, or removed after a question.
    void changeOpenRouterKey();
    void removeOpenRouterKey();

Q_SIGNALS:
    // The user chose a backend here ("none" included; for its usage signal).
    void aiBackendChosen(const QString& backend);

private:
    std::optional<AIBackend> activeBackend() const;
    std::optional<AIBackend> shownBackend() const;
    bool settingIsNone() const;

    void reload();
    void selectBackendItem();
    void backendChanged(int index);
    void chooseNone();
    void applyBackend(AIBackend backend);
    void refreshInstalledBackends();
    void refreshSignIn();
    void clearSignInArea();
    void showInstallPrompt(AIBackend backend);
    void applySignInStatus(const std::optional<AISignIn::Status>& status, AIBackend backend);
    void toolFound(AIBackend backend);
    void signInDidSucceed(AIBackend backend);
    bool hasOpenRouterKey() const;
    void showOpenRouterKeyRow();
    void showOpenRouterKeyEntry();
    void openRouterKeyDidChange();
    void dropCatalog(AIBackend backend);
    // Reads the last seven days' usage on a worker and shows one card per backend that used tokens.
    void refreshUsage();

    void loadModels(AIBackend backend, bool force);
    void catalogDidLoad(const std::optional<AIModelCatalog>& catalog, AIBackend backend);
    void reloadModelMenu();
    void reloadEffortMenu(std::optional<AIBackend> backend);
    void modelChanged(int index);
    void effortChanged(int index);
    void openRouterModelChosen(const AIModelChoice& model, const AIModelCatalog& catalog);
    std::optional<AIModelCatalog> catalog(AIBackend backend) const;

    SettingsContext& m_context;
    QComboBox* m_popup;
    QComboBox* m_modelPopup;
    QComboBox* m_effortPopup;
    QPushButton* m_openRouterModelButton;
    QWidget* m_signInContainer;
    QVBoxLayout* m_signInLayout;
    QWidget* m_usageTable;
    QVBoxLayout* m_usageLayout;
    QScrollArea* m_usageScroll;
    int m_usageRequest = 0;
    QPointer<AISignInPromptView> m_signInPrompt;
    int m_signInProbe = 0;
    QList<AIBackend> m_backends;
    std::optional<AIBackend> m_pickedMissing;
    std::map<int, AIModelCatalog> m_catalogs;
    QSet<int> m_modelProbes;
    QPointer<OpenRouterModelChooserViewController> m_chooser;
    bool m_reloading = false;
};

}  // namespace orv
