// Onboarding's flow: the navigation bar, page changes and their signals, launch at login, the
// notification permission, and finishing.
#include "app/ViewControllers/Onboarding/OnboardingViewController.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Services/AI/AIModelDiscovery.h"
#include "Services/AI/BinaryResolver.h"
#include "Services/AI/OpenRouterClient.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/DataStoreChanges.h"
#include "app/Services/Agent/AgentClient.h"
#include "app/Services/Agent/AgentServiceManager.h"
#include "app/Services/Shell/DesktopNotificationSettings.h"
#include "app/Views/Common/HairlineDivider.h"
#include "app/Views/Common/SymbolView.h"
#include "app/Views/Common/TintedView.h"
#include "app/Views/Common/Typography.h"
#include "utils/Dispatch.h"
#include "utils/ui/Alert.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

// Length of the opacity fade that show() gives a new page when asked to animate. The constructor
// shows the first page without it.
constexpr int fadeMilliseconds = 180;

// Signal parameters are a map of strings, so flags such as hasAccount and addedDemo travel as the
// words "true" and "false".
QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

}  // namespace

// These strings go into the page signals and into the record of a quit, so changing one changes
// what is reported even though the flow itself would behave the same.
QString OnboardingViewController::pageName(Page page) {
    switch (page) {
        case Page::welcome:
            return QStringLiteral("welcome");
        case Page::connect:
            return QStringLiteral("connect");
        case Page::ai:
            return QStringLiteral("ai");
        case Page::background:
            return QStringLiteral("background");
        case Page::notifications:
            return QStringLiteral("notifications");
        case Page::thankYou:
            return QStringLiteral("thankYou");
    }
    // Reached only by a value outside the enum. Without a default case, a compiler that checks
    // switches can point out a page added later but not named here.
    return {};
}

// nextAvailable() asks this for each page it comes to. With true for every page, a step forward or
// back lands on the direct neighbour.
bool OnboardingViewController::isPageAvailable(Page) {
    return true;
}

// Binds each operation to its service. The two confirmation hooks, the clock and aiInstallLookUp
// are not set here: an empty confirmation hook means the built-in alert asks, and the constructor
// fills in the clock.
OnboardingViewController::Operations OnboardingViewController::defaultOperations(const Services& services) {
    Operations ops;
    // The lambdas capture these plain pointers instead of the Services argument, which need not
    // live beyond this call. The objects behind them do have to outlive every copy of the returned
    // operations.
    DataStore* store = &services.store;
    AgentClient* agent = &services.agentClient;
    AgentServiceManager* agentService = &services.agentService;
    Analytics* analytics = &services.analytics;
    ops.launchesAtLogin = [store] { return store->settings().launchAgentAtLogin; };
    ops.setLaunchesAtLogin = [agentService](bool on) { agentService->setLaunchAgentAtLogin(on); };
    ops.requestNotificationAuthorization = [agent](QObject* context, NotificationCompletion done) {
        agent->requestNotificationAuthorization(
            context, [done](const AgentCallResult<AgentClient::NotificationAuthorization>& result) {
                // A failed call becomes an empty answer, which requestNotifications() treats
                // differently from a refusal: the user stays on the page and can try again.
                if (!result.ok()) return done(std::nullopt);
                done(NotificationAnswer{result.value().granted, result.value().denied});
            });
    };
    ops.setNotificationsEnabled = [store](bool on) {
        // Reads the whole settings value, changes three fields and writes it back, so the other
        // settings keep their current values. One answer on the notifications page switches all
        // three kinds together.
        SyncSettings settings = store->settings();
        settings.notifyOnNewData = on;
        settings.notifyOnNewInsight = on;
        settings.notifyOnNewReviews = on;
        store->updateSettings(settings);
    };
    ops.openNotificationSettings = [] { DesktopNotificationSettings::open(); };
    ops.installDemoApp = services.installDemoApp;
    ops.send = [analytics](Analytics::Signal signal, const QMap<QString, QString>& parameters,
                           std::optional<double> value) { analytics->send(signal, parameters, value); };
    ops.recordQuit = [analytics](const QString& page, double seconds) {
        analytics->recordOnboardingQuit(page, seconds);
    };
    ops.accountCount = [store] { return int(store->accounts().size()); };
    ops.trackedAppCount = [store] { return int(store->storedApps().size()); };
    ops.firstAccount = [store]() -> std::optional<Account> {
        // first() must not be called on an empty list, so having no account is told apart here.
        // connectAccount() uses that to choose between the add-account sheet and the app picker.
        if (store->accounts().isEmpty()) return std::nullopt;
        return store->accounts().first();
    };
    ops.presentAddAccount = services.presentAddAccount;
    ops.presentAppPicker = services.presentAppPicker;
    ops.observeConfiguration = [store](QObject* context, std::function<void()> changed) {
        // Both signals lead to the same callback, which is not told which one fired and has to
        // read the counts again. With context as the receiver, Qt drops the connections when it is
        // destroyed.
        for (const auto signal : {&DataStoreChanges::accountsChanged, &DataStoreChanges::appsChanged})
            QObject::connect(&store->changes(), signal, context, changed);
    };
    ops.openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    ops.installedAIBackends = [] { return BinaryResolver::shared().installedBackends(); };
    ops.resolveAIExecutable = [](AIBackend backend) { return BinaryResolver::shared().resolve(backend); };
    ops.whenAIToolFound = [](QObject* context, AIBackend backend, std::function<void()> found) {
        // A search that ends without a path does not call found, so the caller hears nothing at
        // all in that case and must not wait for a negative answer.
        BinaryResolver::shared().resolveAsync(backend, context, [found](std::optional<QString> path) {
            if (path) found();
        });
    };
    ops.discoverModelCatalog = [](AIBackend backend, const QString& binary) -> std::optional<AIModelCatalog> {
        // OpenRouter's models come from its web service and need the stored key, so binary plays
        // no part for it. The other backends are asked through their executable.
        if (backend != AIBackend::openRouter) return AIModelDiscovery::discover(backend, binary);
        const std::optional<QString> key = OpenRouterClient::storedAPIKey();
        // No key and a failed fetch both end as "no catalogue"; the caller cannot tell them apart
        // from the result.
        if (!key) return std::nullopt;
        auto result = OpenRouterClient::fetchModels(*key, QDateTime::currentDateTimeUtc());
        if (result.failure) return std::nullopt;
        return result.value;
    };
    ops.aiSignInStatus = [](AIBackend backend) { return AISignIn::status(backend); };
    ops.hasOpenRouterKey = [] { return OpenRouterClient::storedAPIKey().has_value(); };
    // real() fills the whole struct, so it has to come before openURL is replaced. After that,
    // links from the sign-in prompt and from the pages go through the same operation.
    ops.aiSignInActions = AISignInPromptView::Operations::real();
    ops.aiSignInActions.openURL = ops.openURL;
    ops.clearCredentialsExpiredCards = services.clearCredentialsExpiredCards;
    ops.settings = [store] { return store->settings(); };
    ops.updateSettings = [store](const SyncSettings& settings) { store->updateSettings(settings); };
    ops.defaults = services.defaults;
    return ops;
}

// Builds the navigation bar and the controls that outlive single pages, connects them to the data
// store and the application, and shows the welcome page last, because show() touches nearly
// everything made before it.
OnboardingViewController::OnboardingViewController(Operations operations, QWidget* parent)
    : QWidget(parent), m_ops(std::move(operations)) {
    // The clock is settled before its first use on the next line. Every later duration is measured
    // with it, so a test that passes its own clock controls all reported seconds.
    if (!m_ops.now) m_ops.now = [] { return QDateTime::currentDateTimeUtc(); };
    m_startedAt = m_ops.now();
    setObjectName(QStringLiteral("onboarding"));
    // The pages look the same whatever the desktop's appearance.
    setPalette(ColorRoles::palette(Appearance::light));
    // The pages can rely on a constant size: of the 680 pixels in width, the content row's margins
    // of 40 on each side leave 600, enough for the connection card's 560.
    setFixedSize(width, height);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const QColor grey = QColor::fromRgbF(0.94, 0.94, 0.94);
    // The fill function ignores the appearance it is given and returns the same grey, in keeping
    // with the light palette set on the whole view.
    auto* root = new TintedView([grey](Appearance) { return grey; }, std::nullopt, 0);
    outer->addWidget(root);

    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(0, 10, 0, 16);
    column->setSpacing(0);
    // An empty host whose layout receives each page view in turn. The bar below it is built once
    // and stays, so only this part changes on navigation.
    m_contentHost = new QWidget;
    m_contentLayout = new QVBoxLayout(m_contentHost);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    auto* hostRow = new QHBoxLayout;
    hostRow->setContentsMargins(40, 0, 40, 0);
    hostRow->addWidget(m_contentHost);
    // Stretch 1 gives the page all the height that the divider and the bar leave over, which keeps
    // the bar at the bottom whatever the page holds.
    column->addLayout(hostRow, 1);
    column->addWidget(new HairlineDivider(HairlineDivider::Orientation::horizontal));
    column->addSpacing(14);

    const auto makeButton = [this](const QString& title, const QString& identifier) {
        auto* button = new QPushButton(title);
        button->setObjectName(identifier);
        button->setAccessibleName(title);
        // Inside a dialog, an auto-default button could claim Return for itself. Return is decided
        // in keyPressEvent() instead.
        button->setAutoDefault(false);
        button->setFixedHeight(30);
        button->setMinimumWidth(96);
        button->setFont(uiFont(13));
        return button;
    };
    // The titles given here are only starting values: updateNavigation() sets title, accessible
    // name, visibility and width again for each page.
    m_backButton = makeButton(QStringLiteral("Back"), QStringLiteral("onboarding.back"));
    m_skipButton = makeButton(QStringLiteral("Skip for Now"), QStringLiteral("onboarding.skip"));
    m_continueButton = makeButton(QStringLiteral("Get Started"), QStringLiteral("onboarding.continue"));
    connect(m_backButton, &QPushButton::clicked, this, [this] { goBack(); });
    connect(m_skipButton, &QPushButton::clicked, this, [this] { skip(); });
    connect(m_continueButton, &QPushButton::clicked, this, [this] { continueForward(); });
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(24, 0, 24, 0);
    bar->setSpacing(8);
    bar->addWidget(m_backButton);
    bar->addStretch(1);
    bar->addWidget(m_skipButton);
    bar->addWidget(m_continueButton);
    column->addLayout(bar);

    // Made once with the controller as parent and hidden until a page takes it in. Its check mark
    // therefore survives leaving the page, and decideLaunchAtLogin() can read it from the one
    // object.
    m_launchAtLoginCheckbox = new QCheckBox(QStringLiteral("Launch the background agent at login"), this);
    m_launchAtLoginCheckbox->setObjectName(QStringLiteral("onboarding.launchAtLogin"));
    m_launchAtLoginCheckbox->setAccessibleName(m_launchAtLoginCheckbox->text());
    m_launchAtLoginCheckbox->setFont(uiFont(13.5));
    m_launchAtLoginCheckbox->hide();
    m_notificationStatus = qsw::plainLabel({}, this);
    m_notificationStatus->setObjectName(QStringLiteral("onboarding.notificationStatus"));
    m_notificationStatus->hide();

    // The card is shared by all visits to the connect page. Its labels, icon, button and spacers
    // are its children, so show() moves the whole group by moving the card alone.
    m_connectionStatusCard = new TintedView(ColorRoles::dynamic(ColorRole::controlBackground),
                                            ColorRoles::dynamic(ColorRole::separator), 12, this);
    m_connectionStatusCard->setObjectName(QStringLiteral("onboarding.connectionCard"));
    m_connectionStatusCard->setFixedWidth(560);
    m_connectionStatusCard->hide();
    m_connectionIcon = new SymbolView(QStringLiteral("checkmark.circle.fill"), 26,
                                      ColorRoles::dynamic(ColorRole::systemGreen), m_connectionStatusCard);
    m_connectionIcon->setFixedSize(26, 26);
    m_connectionStatus = qsw::plainLabel({}, m_connectionStatusCard);
    m_connectionStatus->setObjectName(QStringLiteral("onboarding.connectionStatus"));
    m_connectionStatus->setFont(uiFont(14, QFont::DemiBold));
    m_connectionDetail = qsw::plainLabel({}, m_connectionStatusCard);
    m_connectionDetail->setObjectName(QStringLiteral("onboarding.connectionDetail"));
    m_connectionDetail->setFont(uiFont(12.5));
    {
        QPalette palette = m_connectionDetail->palette();
        palette.setColor(QPalette::WindowText, ColorRoles::color(ColorRole::secondaryLabel, m_appearance));
        m_connectionDetail->setPalette(palette);
    }
    m_connectButton = new QPushButton(QStringLiteral("Add Account & Choose Apps…"), m_connectionStatusCard);
    m_connectButton->setObjectName(QStringLiteral("onboarding.connect"));
    m_connectButton->setAutoDefault(false);
    m_connectButton->setFont(uiFont(13));
    m_connectButton->setFixedHeight(30);
    connect(m_connectButton, &QPushButton::clicked, this, [this] { connectAccount(); });
    // Two stretching spacers place the button. With both visible they take equal shares and the
    // button sits in the middle; with only the leading one visible it is pushed to the right edge.
    m_connectionLeadingSpacer = new QWidget(m_connectionStatusCard);
    m_connectionTrailingSpacer = new QWidget(m_connectionStatusCard);
    for (QWidget* spacer : {m_connectionLeadingSpacer, m_connectionTrailingSpacer})
        spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* labels = new QVBoxLayout;
    labels->setSpacing(3);
    labels->addWidget(m_connectionStatus);
    labels->addWidget(m_connectionDetail);
    auto* cardRow = new QHBoxLayout(m_connectionStatusCard);
    cardRow->setContentsMargins(18, 16, 18, 16);
    cardRow->setSpacing(12);
    cardRow->addWidget(m_connectionIcon, 0, Qt::AlignVCenter);
    cardRow->addLayout(labels, 0);
    cardRow->addWidget(m_connectionLeadingSpacer, 1);
    cardRow->addWidget(m_connectButton, 0, Qt::AlignVCenter);
    cardRow->addWidget(m_connectionTrailingSpacer, 1);
    // Registered after the card's controls exist, since a change reported while the connect page
    // is shown goes straight to them. The controller is the context, so the observation ends with
    // it.
    if (m_ops.observeConfiguration) m_ops.observeConfiguration(this, [this] { configurationChanged(); });

    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { appWillTerminate(); });
    // The state signal belongs to QGuiApplication, hence the cast. Becoming active is the moment
    // to look again at things the user may have changed in another program, such as notification
    // settings.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) appDidBecomeActive();
        });
    }

    show(Page::welcome, false);
}

OnboardingViewController::~OnboardingViewController() {
    // The destructor's body runs before any member is destroyed, so the token is cancelled while
    // the maps that answers would write to still exist.
    m_cancel.cancel();
}

// A controller made without a send operation works as usual and reports nothing.
void OnboardingViewController::send(Analytics::Signal signal, const QMap<QString, QString>& parameters,
                                    std::optional<double> value) {
    if (m_ops.send) m_ops.send(signal, parameters, value);
}

// Whole seconds, halves rounded up: 1499 ms gives 1 and 1500 ms gives 2.
double OnboardingViewController::secondsSince(const QDateTime& start) const {
    return std::round(double(start.msecsTo(m_ops.now())) / 1000.0);
}

// Walks from the neighbour of `from` in the direction of step, which is 1 or -1 at the callers and
// must not be 0, or the loop would not advance. From connect with -1 it returns welcome; from
// thankYou with 1 the first index is already past the end, so the result is empty.
std::optional<OnboardingViewController::Page> OnboardingViewController::nextAvailable(Page from,
                                                                                      int step) const {
    for (int index = int(from) + step; index >= int(Page::welcome) && index <= int(Page::thankYou);
         index += step)
        if (isPageAvailable(Page(index))) return Page(index);
    return std::nullopt;
}

// ---- pages and navigation ----

void OnboardingViewController::show(Page page, bool animated) {
    // Showing the current page again rebuilds its view but sends no signal and leaves its clock
    // running. The very first page sends "shown" without a "left" before it.
    if (!m_hasShownPage || page != m_page) {
        if (m_hasShownPage) {
            // Has to run before m_page and m_pageShownAt change, because both still describe the
            // page being left. From connect to ai the direction is "forward", as the enum's order
            // decides.
            send(Analytics::Signal::onboardingPageLeft,
                 {{QStringLiteral("page"), pageName(m_page)},
                  {QStringLiteral("direction"),
                   int(page) > int(m_page) ? QStringLiteral("forward") : QStringLiteral("back")}},
                 secondsSince(m_pageShownAt));
        }
        m_hasShownPage = true;
        m_pageShownAt = m_ops.now();
        send(Analytics::Signal::onboardingPageShown, {{QStringLiteral("page"), pageName(page)}});
    }
    // Set before the new view is built, since updateNavigation() and the refreshes further down
    // choose what to do by m_page.
    m_page = page;

    // The controls kept between visits leave the old page before it goes.
    for (QWidget* kept :
         {static_cast<QWidget*>(m_launchAtLoginCheckbox), static_cast<QWidget*>(m_notificationStatus),
          static_cast<QWidget*>(m_connectionStatusCard), static_cast<QWidget*>(m_aiCard)}) {
        // The ai page's card does not exist until that page is first built, so it can be null
        // here, as it is during the constructor's call.
        if (!kept) continue;
        kept->hide();
        // Taking the control back as a direct child also removes it from the old page's layout.
        // Left inside, it would be deleted together with the old view and the member pointers
        // would dangle.
        kept->setParent(this);
    }
    if (m_pageView) {
        m_pageView->hide();
        // Deleted later and not at once, because this call may come from a signal of a control
        // inside the old view that is still being handled. Hiding it first keeps it from sharing
        // the space with the new page until then.
        m_pageView->deleteLater();
    }
    m_pageView = buildPage(page);
    m_contentLayout->addWidget(m_pageView);
    if (animated) {
        // The page starts fully transparent and the animation raises its opacity to 1. Effect and
        // animation both belong to the page view, so leaving the page in the middle of a fade
        // takes them away with it.
        auto* effect = new QGraphicsOpacityEffect(m_pageView);
        effect->setOpacity(0);
        m_pageView->setGraphicsEffect(effect);
        auto* fade = new QPropertyAnimation(effect, "opacity", m_pageView);
        fade->setDuration(fadeMilliseconds);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        // The view may be gone by the time the fade ends, so the handler holds it weakly. Removing
        // the effect deletes it, and the page is then painted directly again.
        QPointer<QWidget> view = m_pageView;
        connect(fade, &QPropertyAnimation::finished, this, [view] {
            if (view) view->setGraphicsEffect(nullptr);
        });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // The shared controls may hold what was true at the last visit. They are brought up to date
    // once the new view holds them and before the focus is chosen, which depends on whether
    // Continue is enabled.
    if (page == Page::connect) refreshConnectionStatus();
    if (page == Page::ai) reloadAIControls();
    updateNavigation();
    // Keyboard order: the page's own control, then the navigation bar; Continue has the focus.
    if (page == Page::background) QWidget::setTabOrder(m_launchAtLoginCheckbox, m_backButton);
    if (page == Page::connect) QWidget::setTabOrder(m_connectButton, m_backButton);
    if (page == Page::ai) {
        QWidget::setTabOrder(m_backendPopup, m_modelPopup);
        QWidget::setTabOrder(m_modelPopup, m_openRouterModelButton);
        // Each focusable widget in the sign-in area is chained after the one before it, and Back
        // follows the last. When the area holds none, Back comes right after the OpenRouter model
        // button.
        QWidget* last = m_openRouterModelButton;
        for (QWidget* inPrompt : m_aiSignInContainer->findChildren<QWidget*>()) {
            if (inPrompt->focusPolicy() & Qt::TabFocus) {
                QWidget::setTabOrder(last, inPrompt);
                last = inPrompt;
            }
        }
        QWidget::setTabOrder(last, m_backButton);
    }
    QWidget::setTabOrder(m_backButton, m_skipButton);
    QWidget::setTabOrder(m_skipButton, m_continueButton);
    // A disabled button cannot take the focus. On the connect page without tracked apps the card's
    // own button is the useful next step, so it gets the focus there.
    if (m_continueButton->isEnabled())
        m_continueButton->setFocus(Qt::OtherFocusReason);
    else if (page == Page::connect)
        m_connectButton->setFocus(Qt::OtherFocusReason);
}

// Sets the whole bar from the current state instead of changing single buttons, so it can be
// called at any time and as often as needed. Whoever changes a flag read here has to call it
// afterwards.
void OnboardingViewController::updateNavigation() {
    const auto set = [this](QPushButton* button, bool visible, const QString& title, bool enabled) {
        // A focused button that goes away would hand the focus on to its neighbour in the Tab order,
        // where Return would press that one (Back, Not Now) instead of waiting for Continue: the page
        // keeps the focus instead, and Return presses Continue once it is back.
        if ((!visible || !enabled) && button->hasFocus()) setFocus(Qt::OtherFocusReason);
        button->setVisible(visible);
        button->setText(title);
        button->setAccessibleName(title);
        button->setEnabled(enabled);
        // Room around the title, whatever its length.
        button->setMinimumWidth(std::max(96, button->fontMetrics().horizontalAdvance(title) + 32));
    };
    const QString skipForNow = QStringLiteral("Skip for Now");
    const QString continueText = QStringLiteral("Continue");
    switch (m_page) {
        case Page::welcome:
            set(m_backButton, false, QStringLiteral("Back"), true);
            set(m_skipButton, false, skipForNow, true);
            set(m_continueButton, true, QStringLiteral("Get Started"), true);
            break;
        case Page::connect:
            set(m_backButton, true, QStringLiteral("Back"), true);
            set(m_skipButton, true, skipForNow, true);
            set(m_continueButton, true, continueText, m_ops.trackedAppCount && m_ops.trackedAppCount() >= 1);
            break;
        case Page::ai: {
            // While a sign-in runs, all three buttons and the backend pop-up are locked, so the
            // backend cannot change under it. Otherwise Continue waits only for a check in
            // progress: signed out, unknown and no state at all leave it enabled, and
            // continueForward() deals with signed out.
            const bool signingIn = isSigningIn();
            const std::optional<AIBackend> selected = selectedBackend();
            set(m_backButton, true, QStringLiteral("Back"), !signingIn);
            set(m_skipButton, true, skipForNow, !signingIn);
            set(m_continueButton, true, continueText,
                !signingIn && selected && aiSignInState(*selected) != AISignInState::checking);
            if (m_backendPopup) m_backendPopup->setEnabled(!signingIn);
            break;
        }
        case Page::background:
            set(m_backButton, true, QStringLiteral("Back"), true);
            set(m_skipButton, false, skipForNow, true);
            set(m_continueButton, true, continueText, true);
            break;
        case Page::notifications:
            set(m_backButton, true, QStringLiteral("Back"), true);
            set(m_skipButton, true, QStringLiteral("Not Now"), true);
            set(m_continueButton, true,
                m_notificationsDenied ? QStringLiteral("Open Notification Settings")
                                      : QStringLiteral("Enable Notifications"),
                !m_isRequestingNotificationAuthorization);
            break;
        case Page::thankYou:
            set(m_backButton, false, QStringLiteral("Back"), true);
            set(m_skipButton, true, QStringLiteral("Add Demo App Now"), true);
            set(m_continueButton, true, QStringLiteral("Finish"), true);
            break;
    }
}

// Decides what the Continue button does on each page. It can also be called without a click, so
// the cases whose button may be disabled test that themselves.
void OnboardingViewController::continueForward() {
    if (m_isFinished) return;
    switch (m_page) {
        case Page::welcome:
            if (const auto next = nextAvailable(m_page, 1)) show(*next, true);
            break;
        case Page::ai: {
            if (!m_continueButton->isEnabled()) break;
            const std::optional<AIBackend> selected = selectedBackend();
            // Known to be signed out: the question comes first and nothing is saved yet. The page
            // stays until the user has answered.
            if (selected && aiSignInState(*selected) == AISignInState::signedOut) {
                askToSignIn(*selected);
                break;
            }
            // The choice is saved before the page changes, while the ai page is still the current
            // one.
            commitAIChoice();
            show(Page::background, true);
            break;
        }
        case Page::connect:
            if (!m_continueButton->isEnabled()) break;
            if (const auto next = nextAvailable(m_page, 1)) show(*next, true);
            break;
        case Page::background:
            decideLaunchAtLogin();
            break;
        case Page::notifications:
            // After a denial the same button opens the desktop's settings and the page stays. The
            // way on is then Not Now, or coming back with notifications turned on, which
            // appDidBecomeActive() picks up.
            if (m_notificationsDenied) {
                if (m_ops.openNotificationSettings) m_ops.openNotificationSettings();
            } else if (!m_isRequestingNotificationAuthorization) {
                requestNotifications();
            }
            break;
        case Page::thankYou:
            finish(false);
            break;
    }
}

void OnboardingViewController::goBack() {
    // Welcome has no page before it, and a running sign-in must not lose its page. The test is
    // repeated here because the method can be called without the button.
    if (m_isFinished || m_page == Page::welcome || isSigningIn()) return;
    if (const auto previous = nextAvailable(m_page, -1)) show(*previous, true);
}

// The second button means something different on each page: go on without AI, decline
// notifications, add the demo app, or leave the connect page without a tracked app.
void OnboardingViewController::skip() {
    if (m_isFinished || isSigningIn()) return;
    switch (m_page) {
        case Page::ai:
            skipAIChoice();
            break;
        case Page::notifications:
            declineNotifications();
            break;
        case Page::thankYou:
            // The demo app is installed and reported before finish(), because the finished signal
            // hands control to whoever closes onboarding.
            if (m_ops.installDemoApp) m_ops.installDemoApp();
            send(Analytics::Signal::demoAddedOnboarding);
            finish(true);
            break;
        case Page::connect:
            send(Analytics::Signal::onboardingConnectSkipped,
                 {{QStringLiteral("hasAccount"), boolText(m_ops.accountCount && m_ops.accountCount() >= 1)}});
            if (const auto next = nextAvailable(m_page, 1)) show(*next, true);
            break;
        case Page::welcome:
        case Page::background:
            // Hidden.
            break;
    }
}

void OnboardingViewController::finish(bool addedDemo) {
    if (m_isFinished) return;
    // Set before anything is sent, so a second call from within a receiver returns at once. It
    // also keeps a later quit from being recorded as onboarding left unfinished.
    m_isFinished = true;
    send(Analytics::Signal::onboardingFinished, {{QStringLiteral("addedDemo"), boolText(addedDemo)}},
         secondsSince(m_startedAt));
    qsw::runCallback("onboarding finished", [this] { Q_EMIT finished(); });
}

void OnboardingViewController::appWillTerminate() {
    // Records the page the user quit on and the seconds spent on that page, not the time since
    // onboarding began. After finishing there is nothing to record.
    if (m_isFinished || !m_ops.recordQuit) return;
    m_ops.recordQuit(pageName(m_page), secondsSince(m_pageShownAt));
}

void OnboardingViewController::configurationChanged() {
    // Changes that arrive on other pages can be ignored, because show() refreshes the card each
    // time the connect page opens.
    if (m_page == Page::connect) refreshConnectionStatus();
}

QWidget* OnboardingViewController::connectionStatusCard() const {
    return m_connectionStatusCard;
}

// Reads both counts afresh and sets the card and the bar from them, so it can run after any
// change. Tracked apps alone decide "connected": one account with no apps still shows the bare
// button.
void OnboardingViewController::refreshConnectionStatus() {
    const int apps = m_ops.trackedAppCount ? m_ops.trackedAppCount() : 0;
    const int accounts = m_ops.accountCount ? m_ops.accountCount() : 0;
    const bool connected = apps >= 1;
    m_connectionStatusCard->setTintHidden(!connected);
    m_connectionIcon->setVisible(connected);
    m_connectionStatus->setVisible(connected);
    m_connectionDetail->setVisible(connected);
    // The leading spacer is always there. Hiding the trailing one while connected moves the button
    // to the right of the labels; showing it centres the button alone in the row.
    m_connectionTrailingSpacer->setVisible(!connected);
    if (connected) {
        // With 1 app and 2 accounts this reads "1 app ready to track" and "Connected through 2 App
        // Store Connect accounts."
        m_connectionStatus->setText(
            QStringLiteral("%1 app%2 ready to track").arg(apps).arg(apps == 1 ? "" : "s"));
        m_connectionDetail->setText(QStringLiteral("Connected through %1 App Store Connect account%2.")
                                        .arg(accounts)
                                        .arg(accounts == 1 ? "" : "s"));
        m_connectionStatusCard->setAccessibleName(m_connectionStatus->text() + QStringLiteral(". ") +
                                                  m_connectionDetail->text());
    } else {
        // The labels are hidden now, so a name from an earlier, connected state must not be read
        // out.
        m_connectionStatusCard->setAccessibleName(QString());
    }
    // An existing account is enough to drop "Add Account" from the title, matching
    // connectAccount(), which then goes straight to the app picker.
    const QString title = connected || accounts >= 1 ? QStringLiteral("Choose Apps…")
                                                     : QStringLiteral("Add Account & Choose Apps…");
    // A button reads "&" as the mark of its shortcut letter: doubled to show it.
    m_connectButton->setText(QString(title).replace(QLatin1Char('&'), QStringLiteral("&&")));
    m_connectButton->setAccessibleName(title);
    // Measured from the title with its single "&", which is what appears on screen, plus 32 pixels
    // of room.
    m_connectButton->setMinimumWidth(m_connectButton->fontMetrics().horizontalAdvance(title) + 32);
    // Continue depends on the same count of apps, so the bar is updated together with the card.
    updateNavigation();
}

// With an account, opens the app picker for the first one; without, opens the add-account sheet
// and then the picker for the account just saved. The sheets can outlast the controller, so the
// callbacks hold it through a guarded pointer.
void OnboardingViewController::connectAccount() {
    QPointer<OnboardingViewController> self(this);
    const auto refresh = [self] {
        if (self) self->refreshConnectionStatus();
    };
    if (const std::optional<Account> first = m_ops.firstAccount ? m_ops.firstAccount() : std::nullopt) {
        // The empty app list says that this account's apps have not been listed yet. After adding
        // an account they are known and handed over.
        if (m_ops.presentAppPicker) m_ops.presentAppPicker(this, *first, std::nullopt, refresh);
        return;
    }
    if (!m_ops.presentAddAccount) return;
    m_ops.presentAddAccount(this, [self, refresh](const Account& account, const QList<ASCApp>& apps) {
        if (!self) return;
        // The account exists from here on even if the picker is closed without a choice, so the
        // button's title is corrected before the picker opens.
        self->refreshConnectionStatus();
        if (self->m_ops.presentAppPicker) self->m_ops.presentAppPicker(self, account, apps, refresh);
    });
}

void OnboardingViewController::appDidBecomeActive() {
    if (m_page == Page::ai) aiBecameActive();
    // Looks again only after a denial, when the user may be returning from the desktop's settings.
    // A request already running is left to finish, so switching back and forth does not start
    // several.
    if (m_page == Page::notifications && m_notificationsDenied && !m_isRequestingNotificationAuthorization)
        recheckDeniedNotifications();
}

// ---- launch at login ----

void OnboardingViewController::decideLaunchAtLogin() {
    // A box left checked needs no question. An unchecked one leads to a confirmation, and nothing
    // is saved or reported until that is answered.
    if (m_launchAtLoginCheckbox->isChecked()) {
        send(Analytics::Signal::onboardingLaunchAtLogin,
             {{QStringLiteral("choice"), QStringLiteral("kept")}});
        if (m_ops.setLaunchesAtLogin) m_ops.setLaunchesAtLogin(true);
        show(Page::notifications, true);
        return;
    }
    QPointer<OnboardingViewController> self(this);
    // Shared by the confirmation hook and the built-in alert, so both end in
    // applyLaunchAtLoginChoice(). An answer that comes after the controller is gone is dropped.
    const auto chosen = [self](LaunchAtLoginConfirmationChoice choice) {
        if (self) self->applyLaunchAtLoginChoice(choice);
    };
    if (m_ops.confirmLaunchAtLoginChoice) {
        m_ops.confirmLaunchAtLoginChoice(chosen);
        return;
    }
    // A sheet on the onboarding window; modal on its own while the view is not on screen.
    QWidget* sheetParent = isVisible() ? window() : nullptr;
    qsw::Alert alert = qsw::Alert::notice(
        qsw::Alert::Icon::warning, QStringLiteral("Are you sure?"),
        QStringLiteral(
            "After login Orvenna will only be able to generate reports and insights after you open the app."),
        QStringLiteral("Are you sure?"));
    // The answer comes back as an index into this list, so its order belongs with the default and
    // escape indices below and with the test for 0 in the callback.
    alert.buttons = {{QStringLiteral("Keep Launch at Login"), qsw::Alert::Button::Role::accept},
                     {QStringLiteral("Continue Without It"), qsw::Alert::Button::Role::reject}};
    alert.defaultButton = 0;
    // Escape counts as "Continue Without It": it confirms the unchecked box and moves on, rather
    // than returning to the page.
    alert.escapeButton = 1;
    qsw::showAlert(alert, sheetParent, this, [chosen](int button) {
        chosen(button == 0 ? LaunchAtLoginConfirmationChoice::keepEnabled
                           : LaunchAtLoginConfirmationChoice::continueDisabled);
    });
}

void OnboardingViewController::applyLaunchAtLoginChoice(LaunchAtLoginConfirmationChoice choice) {
    if (choice == LaunchAtLoginConfirmationChoice::continueDisabled) {
        send(Analytics::Signal::onboardingLaunchAtLogin,
             {{QStringLiteral("choice"), QStringLiteral("disabled")}});
    } else {
        // The box is checked again before it is read below, so the saved setting and the control
        // agree, also when the user comes back to this page.
        m_launchAtLoginCheckbox->setChecked(true);
        send(Analytics::Signal::onboardingLaunchAtLogin,
             {{QStringLiteral("choice"), QStringLiteral("keptAfterWarning")}});
    }
    // Saved for both answers. Continuing without it writes false explicitly, which switches off a
    // setting that was on before.
    if (m_ops.setLaunchesAtLogin) m_ops.setLaunchesAtLogin(m_launchAtLoginCheckbox->isChecked());
    show(Page::notifications, true);
}

// ---- notifications ----

void OnboardingViewController::setNotificationStatus(const QString& text, ColorRole color) {
    // Colour and text are set together because the label is reused for errors and for plain
    // advice. An empty text clears it, and the colour then does not matter.
    m_notificationStatus->setText(text);
    QPalette palette = m_notificationStatus->palette();
    palette.setColor(QPalette::WindowText, ColorRoles::color(color, m_appearance));
    m_notificationStatus->setPalette(palette);
}

void OnboardingViewController::requestNotifications() {
    // Set before the bar is updated, which disables Continue until the answer arrives, and so
    // stops a second request. Back and Not Now stay usable in the meantime.
    m_isRequestingNotificationAuthorization = true;
    setNotificationStatus(QString(), ColorRole::systemRed);
    updateNavigation();
    QPointer<OnboardingViewController> self(this);
    const auto answered = [self](std::optional<NotificationAnswer> answer) {
        if (!self) return;
        OnboardingViewController& c = *self;
        // Cleared first for every outcome, since both updateNavigation() and show() read it to
        // decide whether Continue is enabled.
        c.m_isRequestingNotificationAuthorization = false;
        // A failed request changes no setting and keeps the page, with Continue enabled again for
        // another try.
        if (!answer) {
            c.send(Analytics::Signal::onboardingNotifications,
                   {{QStringLiteral("result"), QStringLiteral("error")}});
            c.setNotificationStatus(
                QStringLiteral("Couldn’t ask for permission. Try again, or choose Not Now."),
                ColorRole::systemRed);
            c.updateNavigation();
            return;
        }
        // The user may have moved on while the agent was asking. A late answer then must not
        // overwrite the choice made with Not Now or pull the user to another page.
        if (c.m_page != Page::notifications) return;
        // Tested before granted: notifications turned off in the desktop cannot be turned on by
        // asking again, so the page switches to its "Open Notification Settings" form and saves
        // nothing yet.
        if (answer->denied) {
            c.send(Analytics::Signal::onboardingNotifications,
                   {{QStringLiteral("result"), QStringLiteral("previouslyDenied")}});
            c.m_notificationsDenied = true;
            c.setNotificationStatus(
                QStringLiteral("Notifications are off for Orvenna. Turn them on for Orvenna Agent in your "
                               "desktop’s settings, under Notifications."),
                ColorRole::secondaryLabel);
            c.updateNavigation();
            return;
        }
        // Neither denied nor failed, so this is the user's own answer. A refusal is saved as false
        // and still moves on to the last page.
        if (c.m_ops.setNotificationsEnabled) c.m_ops.setNotificationsEnabled(answer->granted);
        c.send(Analytics::Signal::onboardingNotifications,
               {{QStringLiteral("result"),
                 answer->granted ? QStringLiteral("allowed") : QStringLiteral("denied")}});
        c.m_notificationsEnabled = answer->granted;
        c.show(Page::thankYou, true);
    };
    if (!m_ops.requestNotificationAuthorization) {
        // Without the operation the request counts as failed. The answer is posted instead of
        // called directly, so it arrives after this method has returned, as a real one does.
        qsw::mainAsync(this, [answered] { answered(std::nullopt); });
        return;
    }
    m_ops.requestNotificationAuthorization(this, answered);
}

// Asks again quietly after an earlier denial. Only a grant while the page is still shown has an
// effect; a failure or a continued denial sends no signal and leaves the advice on screen, so
// returning to the window repeatedly reports nothing.
void OnboardingViewController::recheckDeniedNotifications() {
    if (!m_ops.requestNotificationAuthorization) return;
    m_isRequestingNotificationAuthorization = true;
    updateNavigation();
    QPointer<OnboardingViewController> self(this);
    m_ops.requestNotificationAuthorization(this, [self](std::optional<NotificationAnswer> answer) {
        if (!self) return;
        OnboardingViewController& c = *self;
        c.m_isRequestingNotificationAuthorization = false;
        if (answer && answer->granted && c.m_page == Page::notifications) {
            // The denial is lifted and its advice cleared before leaving, so the page offers
            // "Enable Notifications" if it is shown again.
            c.m_notificationsDenied = false;
            c.setNotificationStatus(QString(), ColorRole::systemRed);
            if (c.m_ops.setNotificationsEnabled) c.m_ops.setNotificationsEnabled(true);
            c.send(Analytics::Signal::onboardingNotifications,
                   {{QStringLiteral("result"), QStringLiteral("allowedInSettings")}});
            c.m_notificationsEnabled = true;
            c.show(Page::thankYou, true);
            return;
        }
        // Whatever else came back, the button disabled above has to be enabled again.
        c.updateNavigation();
    });
}

void OnboardingViewController::declineNotifications() {
    // Writes false instead of leaving the settings alone, so notifications that were on before are
    // switched off by Not Now.
    if (m_ops.setNotificationsEnabled) m_ops.setNotificationsEnabled(false);
    send(Analytics::Signal::onboardingNotifications, {{QStringLiteral("result"), QStringLiteral("notNow")}});
    show(Page::thankYou, true);
}

void OnboardingViewController::keyPressEvent(QKeyEvent* event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the number pad carries the keypad modifier and still counts. Return with Shift,
    // Control or another modifier is passed on to the base class.
    if (!isReturn || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Return presses the focused button, as Space does; elsewhere it presses Continue, on every page.
    auto* focused = qobject_cast<QAbstractButton*>(focusWidget());
    if (focused && !focused->isCheckable() && focused->isVisible() && focused->isEnabled() &&
        isAncestorOf(focused))
        focused->click();
    else if (m_continueButton->isVisible() && m_continueButton->isEnabled())
        m_continueButton->click();
    // Accepted even when Continue is disabled and nothing was pressed, so the key does not travel
    // on to the parent widget.
    event->accept();
}

}  // namespace orv
