#pragma once
// The content of the onboarding window and all of onboarding's state: one page at a time above a
// navigation bar (Back, Skip, Continue), the page order and navigation, the usage signals about
// pages, and finishing. Pages in order: welcome, connect, ai, background, notifications, thankYou.
// The ai page (OnboardingAIPage.cpp) finds the installed AI tools, lists their models (cached
// catalogues, refreshed on a worker at most every 900 seconds per controller), checks on a worker
// whether the chosen tool is signed in (only the latest check is applied), offers install or sign-in
// inline, and writes the choice to the settings only on Continue or after a successful sign-in.
//
// The connect page opens the add-account sheet (when no account exists) or the app picker (for the
// first account) and follows the data store: Continue is enabled once at least one app is tracked.
//
// Everything outside the controller (settings, the login agent, the agent's notification permission,
// the demo app, usage signals, the clock) is reached through Operations, fixed when the controller is
// made; defaultOperations() gives the real ones, tests pass recording fakes.
//
// Completions of outside operations hold the controller through a guarded pointer and do nothing once
// it is gone. Finishing happens at most once. Main thread only.
#include <QDateTime>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "Model/AI/AIBackend.h"
#include "Model/AI/AIModelCatalog.h"
#include "Model/ASC/ASCApp.h"
#include "Model/Accounts/Account.h"
#include "Model/Metrics/SyncSettings.h"
#include "Services/AI/AISignIn.h"
#include "app/Models/Common/Appearance.h"
#include "app/Services/Common/Analytics.h"
#include "app/ViewControllers/AI/OpenRouterModelChooserViewController.h"
#include "app/Views/AI/AIInstallPromptView.h"
#include "app/Views/AI/AISignInPromptView.h"
#include "app/Views/Common/ColorRoles.h"
#include "utils/CancelToken.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qsw {
class UserDefaults;
}

namespace orv {

class AgentClient;
class AgentServiceManager;
class DataStore;

class OnboardingViewController : public QWidget {
    Q_OBJECT

public:
    enum class Page { welcome, connect, ai, background, notifications, thankYou };
    // The page's case name, as usage signals carry it.
    static QString pageName(Page page);
    // Whether this build has the page; the flow passes over the others.
    static bool isPageAvailable(Page page);

    enum class LaunchAtLoginConfirmationChoice { keepEnabled, continueDisabled };

    // The agent's answer to a notification permission request: granted, and whether notifications
    // are turned off for it.
    struct NotificationAnswer {
        bool granted = false;
        bool denied = false;
    };
    // Runs once with the answer, or with nothing when the request failed.
    using NotificationCompletion = std::function<void(std::optional<NotificationAnswer>)>;

    struct Operations {
        std::function<bool()> launchesAtLogin;
        std::function<void(bool)> setLaunchesAtLogin;
        // Empty: the built-in "Are you sure?" alert asks.
        std::function<void(std::function<void(LaunchAtLoginConfirmationChoice)>)> confirmLaunchAtLoginChoice;
        // Asks the agent; the completion runs later on the main thread, not when `context` is gone.
        std::function<void(QObject* context, NotificationCompletion)> requestNotificationAuthorization;
        std::function<void(bool)> setNotificationsEnabled;
        std::function<void()> openNotificationSettings;
        std::function<void()> installDemoApp;
        // Usage signals (the shell's layer adds "onboarding" itself).
        std::function<void(Analytics::Signal, const QMap<QString, QString>&, std::optional<double>)> send;
        // Keeps the page and seconds of an onboarding left by quitting, for the next launch.
        std::function<void(const QString& page, double seconds)> recordQuit;
        std::function<QDateTime()> now;

        // ---- the connect page ----
        std::function<int()> accountCount;
        std::function<int()> trackedAppCount;
        // The first account in the data store's order.
        std::function<std::optional<Account>()> firstAccount;
        // Opens the add-account sheet over `from`; `onAdded` gets the saved account and its apps.
        std::function<void(QWidget* from, std::function<void(const Account&, const QList<ASCApp>&)> onAdded)>
            presentAddAccount;
        // Opens the app picker for the account over `from` (with its apps when already listed);
        // `onSaved` runs after it saved.
        std::function<void(QWidget* from, const Account&, const std::optional<QList<ASCApp>>&,
                           std::function<void()> onSaved)>
            presentAppPicker;
        // Calls `changed` on every change of the accounts or the tracked apps while `context` lives.
        std::function<void(QObject* context, std::function<void()> changed)> observeConfiguration;
        std::function<void(const QUrl&)> openURL;

        // ---- the ai page ----
        // The backends whose tool is found now; never waits (a search still running counts as not
        // found).
        std::function<QList<AIBackend>()> installedAIBackends;
        // The executable of a backend's tool, from the main thread; never waits.
        std::function<std::optional<QString>(AIBackend)> resolveAIExecutable;
        // Calls `found` on the main thread once a search for the tool that was still running finds it,
        // unless `context` went first.
        std::function<void(QObject* context, AIBackend, std::function<void()> found)> whenAIToolFound;
        // Blocking, on a worker: the backend's models (the tool's executable given), none on failure.
        std::function<std::optional<AIModelCatalog>(AIBackend, const QString& binary)> discoverModelCatalog;
        // Blocking, on a worker: the sign-in status, none when it cannot be told.
        std::function<std::optional<AISignIn::Status>(AIBackend)> aiSignInStatus;
        // Whether an OpenRouter API key is stored.
        std::function<bool()> hasOpenRouterKey;
        // Empty: the built-in alert asks whether to sign in; else called with the backend and the
        // completion (true: sign in).
        std::function<void(AIBackend, std::function<void(bool)>)> confirmAISignIn;
        AISignInPromptView::Operations aiSignInActions;
        // After a sign-in through the page's prompt succeeded: takes away the expired-sign-in error
        // cards, as the settings' Agents tab does.
        std::function<void()> clearCredentialsExpiredCards;
        AIToolCheck::LookUp aiInstallLookUp;
        std::function<SyncSettings()> settings;
        std::function<void(const SyncSettings&)> updateSettings;
        // The application's defaults: model catalogues and recent OpenRouter models.
        qsw::UserDefaults* defaults = nullptr;
    };

    // The real services behind the operations.
    struct Services {
        DataStore& store;
        AgentClient& agentClient;
        AgentServiceManager& agentService;
        Analytics& analytics;
        std::function<void()> installDemoApp;
        // The account sheets (empty: the connect page's button does nothing).
        std::function<void(QWidget*, std::function<void(const Account&, const QList<ASCApp>&)>)>
            presentAddAccount;
        std::function<void(QWidget*, const Account&, const std::optional<QList<ASCApp>>&,
                           std::function<void()>)>
            presentAppPicker;
        // The application's defaults (model catalogues, recent OpenRouter models).
        qsw::UserDefaults* defaults = nullptr;
        // Takes away the expired-sign-in error cards (empty: nothing to clear).
        std::function<void()> clearCredentialsExpiredCards = {};
    };
    static Operations defaultOperations(const Services& services);

    explicit OnboardingViewController(Operations operations, QWidget* parent = nullptr);
    ~OnboardingViewController() override;

    Page page() const { return m_page; }
    bool hasShownPage() const { return m_hasShownPage; }
    bool isFinished() const { return m_isFinished; }
    bool notificationsEnabled() const { return m_notificationsEnabled; }
    bool notificationsDenied() const { return m_notificationsDenied; }
    bool isRequestingNotificationAuthorization() const { return m_isRequestingNotificationAuthorization; }
    QPushButton* backButton() const { return m_backButton; }
    QPushButton* skipButton() const { return m_skipButton; }
    QPushButton* continueButton() const { return m_continueButton; }
    QCheckBox* launchAtLoginCheckbox() const { return m_launchAtLoginCheckbox; }
    QLabel* notificationStatus() const { return m_notificationStatus; }
    QLabel* connectionStatus() const { return m_connectionStatus; }
    QLabel* connectionDetail() const { return m_connectionDetail; }
    QPushButton* connectButton() const { return m_connectButton; }
    QWidget* connectionStatusCard() const;
    // ---- the ai page ----
    enum class AISignInState { checking, signedIn, signedOut, unknown };
    QComboBox* backendPopup() const { return m_backendPopup; }
    QComboBox* modelPopup() const { return m_modelPopup; }
    QPushButton* openRouterModelButton() const { return m_openRouterModelButton; }
    QLabel* aiStatus() const { return m_aiStatus; }
    QWidget* aiSignInContainer() const { return m_aiSignInContainer; }
    AISignInPromptView* aiSignInPrompt() const { return m_aiSignInPrompt; }
    OpenRouterModelChooserViewController* modelChooser() const { return m_modelChooserPopover; }
    std::optional<AISignInState> aiSignInState(AIBackend backend) const;
    bool isProbingModels(AIBackend backend) const { return m_modelProbes.count(backend) > 0; }
    // The backend selected in the pop-up when it is installed.
    std::optional<AIBackend> selectedBackend() const;
    void reloadAIControls();
    void backendChanged(int index);
    void showOpenRouterModelChooser();
    void commitAIChoice();
    bool isSigningIn() const;

    // The page view on screen.
    QWidget* pageView() const { return m_pageView; }

    // ---- actions (the navigation bar, the application's state) ----
    void continueForward();
    void goBack();
    void skip();
    void appWillTerminate();
    void appDidBecomeActive();
    // The data store's accounts or apps changed.
    void configurationChanged();
    // The connect page's button.
    void connectAccount();
    void refreshConnectionStatus();

    // ---- what the pages call ----
    using QWidget::show;
    void show(Page page, bool animated);
    void updateNavigation();
    void finish(bool addedDemo);

    static constexpr int width = 680;
    static constexpr int height = 500;

Q_SIGNALS:
    // Once, when onboarding finishes.
    void finished();

protected:
    // Return and Enter press Continue when no control below took them (an open pop-up list, whose
    // Return chooses its item, is a window of its own and never passes them on).
    void keyPressEvent(QKeyEvent* event) override;

private:
    void send(Analytics::Signal signal, const QMap<QString, QString>& parameters = {},
              std::optional<double> value = std::nullopt);
    double secondsSince(const QDateTime& start) const;
    std::optional<Page> nextAvailable(Page from, int step) const;

    // Pages (OnboardingPages.cpp).
    QWidget* buildPage(Page page);
    QWidget* buildWelcomePage();
    QWidget* buildThankYouPage();
    QWidget* buildBackgroundPage();
    QWidget* buildNotificationsPage();
    QWidget* buildConnectPage();
    QWidget* pageColumn(const QString& symbol, const QString& title, const QString& body, QWidget* card,
                        const QString& note);

    // The ai page (OnboardingAIPage.cpp).
    QWidget* buildAIPage();
    void configureAIControls();
    void updateModelControls(AIBackend backend);
    void fillModelList(AIBackend backend);
    void startModelProbe(AIBackend backend);
    void setAIStatus(const QString& text);
    void removeSignInPrompt();
    void showInstallPrompt(AIBackend backend);
    void startSignInCheck(AIBackend backend);
    void applySignInResult(AIBackend backend, const std::optional<AISignIn::Status>& status);
    void showSignInPrompt(AIBackend backend);
    void askToSignIn(AIBackend backend);
    void answerSignIn(AIBackend backend, bool signIn);
    void skipAIChoice();
    void useNoAI();
    void aiBecameActive();
    // The current OpenRouter model: picked in this run, else saved, else the catalogue's default.
    std::optional<QString> currentOpenRouterModelID() const;
    std::optional<AIModelCatalog> catalog(AIBackend backend) const;

    // Launch at login and notifications.
    void decideLaunchAtLogin();
    void applyLaunchAtLoginChoice(LaunchAtLoginConfirmationChoice choice);
    void requestNotifications();
    void recheckDeniedNotifications();
    void declineNotifications();
    void setNotificationStatus(const QString& text, ColorRole color);

    Operations m_ops;
    Appearance m_appearance = Appearance::light;

    Page m_page = Page::welcome;
    bool m_hasShownPage = false;
    bool m_isFinished = false;
    QDateTime m_pageShownAt;
    QDateTime m_startedAt;

    QWidget* m_contentHost = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    QWidget* m_pageView = nullptr;
    QPushButton* m_backButton = nullptr;
    QPushButton* m_skipButton = nullptr;
    QPushButton* m_continueButton = nullptr;

    // Kept between visits of their pages.
    QCheckBox* m_launchAtLoginCheckbox = nullptr;
    QLabel* m_notificationStatus = nullptr;
    bool m_isRequestingNotificationAuthorization = false;
    bool m_notificationsDenied = false;
    bool m_notificationsEnabled = false;

    // The connect page's controls, made once and placed into each new page view.
    QLabel* m_connectionStatus = nullptr;
    QLabel* m_connectionDetail = nullptr;
    class SymbolView* m_connectionIcon = nullptr;
    QPushButton* m_connectButton = nullptr;
    QWidget* m_connectionLeadingSpacer = nullptr;
    QWidget* m_connectionTrailingSpacer = nullptr;
    class TintedView* m_connectionStatusCard = nullptr;

    // The ai page: controls made once and placed into each new page view.
    class TintedView* m_aiCard = nullptr;
    QComboBox* m_backendPopup = nullptr;
    QComboBox* m_modelPopup = nullptr;
    QPushButton* m_openRouterModelButton = nullptr;
    QWidget* m_modelControl = nullptr;
    QLabel* m_aiStatus = nullptr;
    QWidget* m_aiSignInContainer = nullptr;
    QPointer<AISignInPromptView> m_aiSignInPrompt;
    // The one-shot move to the next page once the sign-in the user agreed to succeeds.
    QMetaObject::Connection m_continueAfterSignIn;
    QPointer<OpenRouterModelChooserViewController> m_modelChooserPopover;
    QList<AIBackend> m_backends;
    std::optional<AIBackend> m_pickedBackend;
    std::map<AIBackend::Value, AIModelCatalog> m_catalogs;
    std::set<AIBackend::Value> m_modelProbes;
    std::optional<QString> m_pendingOpenRouterModelID;
    bool m_didConfigureAIControls = false;
    std::map<AIBackend::Value, AISignInState> m_aiSignInStates;
    int m_aiSignInProbe = 0;
    bool m_loggedAITools = false;
    std::set<AIBackend::Value> m_loggedSignInStates;
    // Tools whose running search the page waits for (once per controller).
    std::set<AIBackend::Value> m_awaitedTools;
    // Cancelled by the destructor: no worker answer reaches a half-destroyed owner.
    qsw::CancelToken m_cancel;
};

}  // namespace orv
