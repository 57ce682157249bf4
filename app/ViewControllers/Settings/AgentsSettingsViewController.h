#pragma once
// The Agents tab: which AI command-line tool the product uses, whether it is installed and signed in
// (an install or sign-in prompt below the menus), and its model and reasoning effort. The tab shows an
// AgentsSettingsModel, whose state and work (the saved choice, the catalogues, the sign-in checks and
// the usage totals) these are, and hands it the user's picks; the prompts, the OpenRouter chooser and
// the questions are the tab's.
//
// Main thread only.
#include <QPointer>

#include "Model/AI/AIBackend.h"
#include "app/Models/Settings/AgentsSettingsModel.h"
#include "app/ViewControllers/AI/OpenRouterModelChooserViewController.h"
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
    static constexpr const char* recentModelsKey = AgentsSettingsModel::recentModelsKey;
    static constexpr int recentModelsLimit = AgentsSettingsModel::recentModelsLimit;

    explicit AgentsSettingsViewController(SettingsContext& context, QWidget* parent = nullptr);
    ~AgentsSettingsViewController() override;

    AgentsSettingsModel& model() const { return *m_model; }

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
    static AgentsSettingsModel::Operations operations(const SettingsContext& context);
    // Shows the model's backend and menus.
    void refreshMenus();
    void refreshSignIn();
    void clearSignInArea();
    void showInstallPrompt(AIBackend backend);
    void signInStatusKnown(AIBackend backend, bool signedIn, const QString& note);
    void signInDidSucceed(AIBackend backend);
    void showOpenRouterKeyRow();
    void showOpenRouterKeyEntry();
    void showUsage(const AIUsageStore::Totals& totals);

    SettingsContext& m_context;
    AgentsSettingsModel* m_model;
    QComboBox* m_popup;
    QComboBox* m_modelPopup;
    QComboBox* m_effortPopup;
    QPushButton* m_openRouterModelButton;
    QWidget* m_signInContainer;
    QVBoxLayout* m_signInLayout;
    QWidget* m_usageTable;
    QVBoxLayout* m_usageLayout;
    QScrollArea* m_usageScroll;
    QPointer<AISignInPromptView> m_signInPrompt;
    QPointer<OpenRouterModelChooserViewController> m_chooser;
    // What the menus show, as last applied (a menu applied again would close an open pop-up).
    std::optional<QStringList> m_shownTitles;
    std::optional<AgentsSettingsModel::ModelMenu> m_shownModelMenu;
    std::optional<AgentsSettingsModel::EffortMenu> m_shownEffortMenu;
};

}  // namespace orv
