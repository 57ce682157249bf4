// The menus, the toolbar, when their commands are enabled, what they do, and the prompt that
// offers App Store Connect apps the user does not track yet.
#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStyle>
#include <QToolButton>

#include "Services/Storage/DataStore.h"
#include "app/AppDelegate.h"
#include "app/Services/Agent/AgentClient.h"
#include "app/Services/Common/Analytics.h"
#include "app/Views/Shell/ShellIcons.h"
#include "platform/AppEnvironment.h"
#include "utils/Bundle.h"
#include "utils/Dispatch.h"
#include "utils/ui/Alert.h"

namespace orv {

namespace {

// The toolbar's leading space reaches to the sidebar's edge, where Events and Refresh end.
constexpr int sidebarEdge = 240;

// The Help menu's help pages, by command name.
QList<std::pair<QString, HelpTopic>> helpTopicCommands() {
    // Both setUpCommands() and buildMenus() take their names from this list. A name built
    // differently in one of them would find no command in m_commands.
    QList<std::pair<QString, HelpTopic>> commands;
    for (HelpTopic topic : allHelpTopics)
        commands.append({QStringLiteral("helpTopic-") + helpTopicResourceName(topic), topic});
    return commands;
}

// Under the name and version in About: what the application is, and its web site.
QString aboutText() {
    return QStringLiteral(
               "Tells app developers how their apps do on the App Store: analytics, sales and "
               "reviews from App Store Connect, kept on this computer.\n\n") +
           AppEnvironment::websiteURL().toString();
}

// An expanding spacer takes the free width and pushes what follows to the far edge. For a fixed
// one the caller sets the width.
QWidget* spacer(QWidget* parent, bool expanding) {
    auto* widget = new QWidget(parent);
    widget->setSizePolicy(expanding ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Preferred);
    return widget;
}

}  // namespace

// ---- commands ----

void AppDelegate::addCommand(const QString& name, const QString& title, const QKeySequence& shortcut,
                             std::function<void()> action, std::function<bool(QAction&)> validate) {
    // Makes one QAction per command, owned by the delegate and shared by the menus of all main
    // windows, so a title or enabled state set once shows in each of them.
    auto* command = new QAction(title, this);
    command->setObjectName(name);
    if (!shortcut.isEmpty()) {
        command->setShortcut(shortcut);
        // The shortcut works in windows that contain the action, which they do through the menus
        // made by buildMenus().
        command->setShortcutContext(Qt::WindowShortcut);
    }
    connect(command, &QAction::triggered, this,
            [action = std::move(action)] { qsw::runCallback("menu command", action); });
    m_commands.insert(name, command);
    // A command without a validator is not visited by validateMenuItems() and stays enabled, as
    // Quit and Close Window do, even during onboarding.
    if (validate) m_validators.insert(command, std::move(validate));
}

void AppDelegate::setUpCommands() {
    // Validators run later, again and again, so they capture the delegate and read its state at
    // that moment instead of a value from construction.
    const auto notDuringOnboarding = [this](QAction&) { return !isOnboardingActive(); };
    addCommand(
        QStringLiteral("newWindow"), QStringLiteral("New Window"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), [this] { newWindowAction(); }, notDuringOnboarding);
    addCommand(
        QStringLiteral("addAccount"), QStringLiteral("Add Account…"), {},
        [this] {
            MainWindowContext* context = activeMainWindowContext();
            // Tests hook and window again although the validator did, since the state can change
            // between the last validation and the click.
            if (m_extensions.addAccount && context) m_extensions.addAccount(context->window);
        },
        [this](QAction&) {
            return !isOnboardingActive() && m_extensions.addAccount && activeMainWindowContext();
        });
    addCommand(
        QStringLiteral("addDemoApp"), QStringLiteral("Add Demo App"), {}, [this] { addDemoAppAction(); },
        [this](QAction& item) {
            // The validator also picks the title, because one command both adds and hides the demo
            // app. Hiding needs no extension, so an existing demo app enables the command even
            // without installDemoApp.
            const bool hasDemo = demoApp().has_value();
            item.setText(hasDemo ? QStringLiteral("Hide Demo App") : QStringLiteral("Add Demo App"));
            return !isOnboardingActive() && (hasDemo || m_extensions.installDemoApp);
        });
    addCommand(
        QStringLiteral("manageEvents"), QStringLiteral("Manage Events…"), {},
        [this] { eventsAction(nullptr); },
        [this](QAction&) {
            MainWindowContext* context = activeMainWindowContext();
            return !isOnboardingActive() && context && context->content->currentApp();
        });
    addCommand(
        QStringLiteral("showSettings"), QStringLiteral("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma),
        [this] { showSettings(); },
        [this](QAction&) {
            // An open settings window is enough, as it merely has to be shown; otherwise there
            // must be a hook that can make one.
            return !isOnboardingActive() && (m_settingsWindow || m_extensions.makeSettingsWindow);
        });
    addCommand(QStringLiteral("closeWindow"), QStringLiteral("Close Window"),
               QKeySequence(QKeySequence::Close), [] {
                   // Acts on whichever window is active, which may be a settings or help window
                   // and not a main window. With none active nothing happens.
                   if (QWidget* window = QApplication::activeWindow()) window->close();
               });
    addCommand(QStringLiteral("quit"), QStringLiteral("Quit Orvenna"), QKeySequence(Qt::CTRL | Qt::Key_Q),
               [this] { terminate(); });
    addCommand(
        QStringLiteral("toggleChat"), QStringLiteral("Show Chat"), {}, [this] { toggleChatAction(); },
        [this](QAction& item) {
            MainWindowContext* context = activeMainWindowContext();
            // The title describes the active main window's panel, so it can change when another
            // window comes to the front. With no window it reads "Show Chat".
            item.setText(context && context->content->isAIPanelVisible() ? QStringLiteral("Hide Chat")
                                                                         : QStringLiteral("Show Chat"));
            return !isOnboardingActive() && context && context->content->selectedApp();
        });
    const auto canCycle = [this](QAction&) {
        MainWindowContext* context = activeMainWindowContext();
        // With a single view, next and previous would lead back to the same one, so at least two
        // are needed.
        return !isOnboardingActive() && context && context->content->navigationOrder().size() > 1;
    };
    addCommand(
        QStringLiteral("showNextView"), QStringLiteral("Show Next View"),
        QKeySequence(Qt::CTRL | Qt::Key_Tab), [this] { showNextTab(); }, canCycle);
    // setShortcuts() below replaces the whole list, which is why the Shift+Tab sequence given here
    // is repeated there beside the Backtab one.
    addCommand(
        QStringLiteral("showPreviousView"), QStringLiteral("Show Previous View"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), [this] { showPreviousTab(); }, canCycle);
    // Shift+Tab arrives as Backtab on some keyboards.
    m_commands.value(QStringLiteral("showPreviousView"))
        ->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)});
    addCommand(QStringLiteral("minimize"), QStringLiteral("Minimize"), QKeySequence(Qt::CTRL | Qt::Key_M),
               [] {
                   if (QWidget* window = QApplication::activeWindow()) window->showMinimized();
               });
    addCommand(QStringLiteral("mainWindow"), QStringLiteral("Main Window"),
               QKeySequence(Qt::CTRL | Qt::Key_0), [this] { showMainWindowAction(); });
    addCommand(QStringLiteral("help"), QStringLiteral("Orvenna Help"),
               QKeySequence(QKeySequence::HelpContents),
               [this] { m_environment.openURL(AppEnvironment::helpURL()); });
    addCommand(
        QStringLiteral("releaseNotes"), QStringLiteral("Release Notes"), {},
        [this] {
            if (m_extensions.showReleaseNotes) m_extensions.showReleaseNotes();
        },
        [this](QAction&) { return bool(m_extensions.showReleaseNotes); });
    // The initialised capture "topic = topic" gives each action its own copy; a structured binding
    // cannot be captured by plain name before C++20.
    for (const auto& [name, topic] : helpTopicCommands())
        addCommand(
            name, helpTopicTitle(topic), {},
            [this, topic = topic] {
                if (m_extensions.showHelp) m_extensions.showHelp(topic);
            },
            [this](QAction&) { return bool(m_extensions.showHelp); });
    addCommand(QStringLiteral("privacyPolicy"), QStringLiteral("Privacy Policy"), {},
               [this] { m_environment.openURL(AppEnvironment::privacyPolicyURL()); });
    addCommand(
        QStringLiteral("sendFeedback"), QStringLiteral("Send Orvenna Feedback"), {},
        [this] {
            if (m_extensions.showFeedback) m_extensions.showFeedback();
        },
        [this](QAction&) { return bool(m_extensions.showFeedback); });
    addCommand(QStringLiteral("about"), QStringLiteral("About Orvenna"), {}, [] {
        qsw::Alert about = qsw::Alert::notice(
            qsw::Alert::Icon::none, QStringLiteral("Orvenna %1").arg(qsw::Bundle::versionAndBuild()),
            aboutText(), QStringLiteral("About Orvenna"));
        about.objectName = QStringLiteral("aboutBox");
        // The alert is shown without waiting for it to close, so the returned box can still be
        // given its icon. The alert is made with no icon of its own, which leaves that place free.
        QMessageBox* box = qsw::showAlert(about, QApplication::activeWindow());
        // The application's icon beside its name and version.
        if (const QIcon icon = QApplication::windowIcon(); !icon.isNull())
            box->setIconPixmap(
                icon.pixmap(box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box)));
    });
    addCommand(
        QStringLiteral("checkForUpdates"), QStringLiteral("Check for Updates…"), {},
        [this] {
            if (m_extensions.checkForUpdates) m_extensions.checkForUpdates();
        },
        [this](QAction&) { return m_extensions.canCheckForUpdates && m_extensions.canCheckForUpdates(); });
}

// Called with each window's own menu bar. The menus belong to that window, while the actions in
// them are the shared ones from m_commands. Every name listed here must have been registered by
// setUpCommands() first.
void AppDelegate::buildMenus(MainWindow& window) {
    QMenuBar* bar = window.menuBar();
    const auto menu = [this, bar](const QString& title, const QStringList& commands) {
        QMenu* menu = bar->addMenu(title);
        for (const QString& name : commands) {
            if (name.isEmpty())
                menu->addSeparator();
            else
                menu->addAction(m_commands.value(name));
        }
        // Opening any menu validates all commands, not just its own, so titles such as "Hide Chat"
        // are right before the menu is drawn.
        connect(menu, &QMenu::aboutToShow, this, &AppDelegate::validateMenuItems);
        return menu;
    };
    // An empty name is a separator.
    menu(QStringLiteral("&File"), {QStringLiteral("newWindow"),
                                   {},
                                   QStringLiteral("addAccount"),
                                   QStringLiteral("addDemoApp"),
                                   QStringLiteral("manageEvents"),
                                   {},
                                   QStringLiteral("showSettings"),
                                   {},
                                   QStringLiteral("closeWindow"),
                                   QStringLiteral("quit")});
    menu(QStringLiteral("&View"), {QStringLiteral("toggleChat"),
                                   {},
                                   QStringLiteral("showNextView"),
                                   QStringLiteral("showPreviousView")});
    menu(QStringLiteral("&Window"), {QStringLiteral("minimize"), {}, QStringLiteral("mainWindow")});
    // The trailing empty name puts a separator between these entries and the help topics appended
    // next.
    QStringList help = {
        QStringLiteral("help"), QStringLiteral("releaseNotes"), QStringLiteral("privacyPolicy"), {}};
    for (const auto& command : helpTopicCommands()) help.append(command.first);
    menu(QStringLiteral("&Help"), help + QStringList{{},
                                                     QStringLiteral("sendFeedback"),
                                                     {},
                                                     QStringLiteral("about"),
                                                     QStringLiteral("checkForUpdates")});
}

void AppDelegate::validateMenuItems() {
    for (auto it = m_validators.begin(); it != m_validators.end(); ++it) {
        QAction& item = *it.key();
        // Starts as true, the value that stays if the callback delivers no answer.
        bool enabled = true;
        // The validator gets the action itself because some of them change its text as well.
        qsw::runCallback("menu validation", [&] { enabled = it.value()(item); });
        item.setEnabled(enabled);
    }
}

// ---- the toolbar ----

void AppDelegate::makeToolbar(MainWindowContext& context) {
    MainWindow& window = *context.window;
    auto* toolbar = new QToolBar(QStringLiteral("Toolbar"), &window);
    toolbar->setObjectName(QStringLiteral("MainToolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    // Together with the hidden toggle action and the window's own policy below, this leaves no
    // context menu in which the user could switch the toolbar off.
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    toolbar->toggleViewAction()->setVisible(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    window.addToolBar(Qt::TopToolBarArea, toolbar);
    window.setContextMenuPolicy(Qt::NoContextMenu);
    // Qt's own button for the items a narrow window has no room for, named as what it opens.
    if (auto* more = toolbar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(QStringLiteral("More Toolbar Items"));
    context.toolbar = toolbar;

    // Added first to hold its place, but its width is known only once the two buttons exist.
    QWidget* leading = spacer(toolbar, false);
    toolbar->addWidget(leading);
    // The helper captures by reference since it is used just inside this method. The triggered
    // handler outlives the method and therefore copies the item and the method pointer.
    const auto item = [&](const char* identifier, const QString& label, const QString& toolTip,
                          const QString& symbol, void (AppDelegate::*action)(QObject*)) {
        auto* toolbarItem = new QAction(ShellIcons::icon(symbol, &window), label, toolbar);
        // Kept on the action so that updateToolbarIcons() can draw the same symbol anew.
        toolbarItem->setProperty("symbol", symbol);
        toolbarItem->setObjectName(QString::fromLatin1(identifier));
        toolbarItem->setToolTip(toolTip);
        toolbar->addAction(toolbarItem);
        // The button exists only after addAction(). It takes focus by Tab but not by click, so
        // clicking it leaves the keyboard focus where it was, such as in a text field.
        if (QWidget* button = toolbar->widgetForAction(toolbarItem)) {
            button->setAccessibleName(label);
            button->setAccessibleDescription(toolTip);
            button->setFocusPolicy(Qt::TabFocus);
        }
        connect(toolbarItem, &QAction::triggered, this,
                [this, toolbarItem, action] { (this->*action)(toolbarItem); });
        context.toolbarItems.insert(QString::fromLatin1(identifier), toolbarItem);
        m_toolbarItemContexts.insert(toolbarItem, &context);
        return toolbarItem;
    };
    item(MainWindowContext::eventsItem, QStringLiteral("Events"),
         QStringLiteral("Add and edit this app’s timeline events"), QStringLiteral("calendar"),
         &AppDelegate::eventsAction);
    item(MainWindowContext::refreshItem, QStringLiteral("Refresh"),
         QStringLiteral("Fetch the latest analytics from App Store Connect"),
         QStringLiteral("arrow.clockwise"), &AppDelegate::refreshAction);
    int buttonsWidth = 0;
    // The leading spacer's action has no object name, so the size test leaves it out and only
    // Events and Refresh are added up.
    for (QAction* action : toolbar->actions())
        if (QWidget* button = toolbar->widgetForAction(action); button && action->objectName().size())
            buttonsWidth += button->sizeHint().width();
    // Makes the two buttons end at the sidebar's edge. With buttons 64 wide in total and a spacing
    // of 4, the space is 240 - 64 - 8 = 168. Buttons wider than the edge would give a negative
    // number, which max() turns into 0.
    leading->setFixedWidth(std::max(0, sidebarEdge - buttonsWidth - 2 * toolbar->layout()->spacing()));
    toolbar->addSeparator();

    QWidget* title = context.content->toolbarTitleView();
    QAction* titleItem = toolbar->addWidget(title);
    titleItem->setObjectName(QString::fromLatin1(MainWindowContext::contentTitleItem));
    // A widget's action has no text of its own, so the title and chat items are given one.
    titleItem->setText(QStringLiteral("View Title"));
    context.toolbarItems.insert(QString::fromLatin1(MainWindowContext::contentTitleItem), titleItem);
    m_toolbarItemContexts.insert(titleItem, &context);
    // Takes the remaining width and so keeps the chat control at the trailing edge.
    toolbar->addWidget(spacer(toolbar, true));

    auto* control = new AIModeControl(toolbar);
    QAction* chatItem = toolbar->addWidget(control);
    chatItem->setObjectName(QString::fromLatin1(MainWindowContext::aiChatModeItem));
    chatItem->setText(QStringLiteral("Chat"));
    context.toolbarItems.insert(QString::fromLatin1(MainWindowContext::aiChatModeItem), chatItem);
    m_toolbarItemContexts.insert(chatItem, &context);
    context.aiModeControl = control;
    connect(control, &AIModeControl::activated, this, [this, control] { aiChatModeAction(control); });
    // Sets the first state without animation, as there is no earlier state to move from.
    updateChatControl(context, false);
    validateToolbarItems(context);
}

void AppDelegate::updateToolbarIcons(MainWindowContext& context) {
    for (QAction* item : std::as_const(context.toolbarItems)) {
        // The title and chat items carry no symbol, so their text is empty here and they are
        // passed over.
        const QString symbol = item->property("symbol").toString();
        if (!symbol.isEmpty() && context.window) item->setIcon(ShellIcons::icon(symbol, context.window));
    }
}

void AppDelegate::updateChatControl(MainWindowContext& context, bool animated) {
    // The control is missing until makeToolbar() has set it, so an earlier call does nothing.
    if (!context.aiModeControl) return;
    context.aiModeControl->update(context.content->isAIPanelVisible(),
                                  context.content->isChatHistoryVisible(), animated);
    // The control is available while the window's sidebar has an app selected.
    context.aiModeControl->setEnabled(context.content->selectedApp().has_value());
}

void AppDelegate::validateToolbarItems(MainWindowContext& context) {
    // Events and Refresh depend on the current app; the chat control follows the selected one in
    // updateChatControl().
    const std::optional<TrackedApp> app = context.content->currentApp();
    for (auto it = context.toolbarItems.begin(); it != context.toolbarItems.end(); ++it) {
        const QString& identifier = it.key();
        // The title is a display and is left as it is, whether or not there is an app.
        if (identifier == QLatin1String(MainWindowContext::contentTitleItem)) continue;
        if (identifier == QLatin1String(MainWindowContext::aiChatModeItem)) {
            updateChatControl(context, false);
            continue;
        }
        // Without a current app both buttons stay disabled. With one, Events also needs onboarding
        // to be over, and Refresh is off while this very app is syncing. If A is syncing and a
        // window shows B, that window's Refresh stays enabled.
        bool enabled = false;
        if (app) {
            if (identifier == QLatin1String(MainWindowContext::eventsItem))
                enabled = !isOnboardingActive();
            else
                enabled = !m_services.agentClient.syncingAppIDs().contains(app->id);
        }
        it.value()->setEnabled(enabled);
    }
}

void AppDelegate::validateAllToolbars() {
    // Each window is judged by its own content, so the same button can be enabled in one window
    // and disabled in another.
    for (MainWindowContext* context : std::as_const(m_mainWindowContexts)) validateToolbarItems(*context);
}

// ---- actions ----

void AppDelegate::refreshAction(QObject* sender) {
    MainWindowContext* context = mainWindowContext(sender);
    // Tests the app again because it may have gone since the button was last validated.
    if (context && context->content->currentApp()) context->content->refreshCurrentApp();
}

void AppDelegate::eventsAction(QObject* sender) {
    // Checked here as well as in the validators, since this method is public and can be called
    // without going through a command.
    if (isOnboardingActive()) return;
    if (MainWindowContext* context = mainWindowContext(sender)) context->content->editEvents();
}

void AppDelegate::aiChatModeAction(QObject* sender) {
    MainWindowContext* context = mainWindowContext(sender);
    if (!context || !context->aiModeControl) return;
    MainContent& content = *context->content;
    // With the panel closed a click opens it, whichever segment was clicked. With it open, segment
    // 1 shows the history and any other segment returns to the chat and puts the cursor in its
    // input.
    if (!content.isAIPanelVisible()) {
        content.toggleInspector();
    } else if (context->aiModeControl->selectedSegment() == 1) {
        content.setChatHistoryVisible(true);
    } else {
        content.setChatHistoryVisible(false);
        content.focusChatInput();
    }
    // Run after every case, so the control shows the state the content really has and not merely
    // the segment the user clicked.
    updateChatControl(*context, true);
}

void AppDelegate::toggleChatAction() {
    if (isOnboardingActive()) return;
    if (MainWindowContext* context = activeMainWindowContext()) context->content->toggleInspector();
}

std::optional<TrackedApp> AppDelegate::demoApp() const {
    for (const TrackedApp& app : m_services.store.storedApps())
        if (app.isDemo.value_or(false)) return app;
    return std::nullopt;
}

void AppDelegate::addDemoAppAction() {
    if (isOnboardingActive()) return;
    const std::optional<TrackedApp> demo = demoApp();
    // The one menu command does two things: without a demo app it installs one and reports that,
    // with one it goes on to hide it.
    if (!demo) {
        if (!m_extensions.installDemoApp) return;
        m_extensions.installDemoApp();
        m_services.analytics.send(Analytics::Signal::demoAdded,
                                  {{QStringLiteral("via"), QStringLiteral("menu")}});
        return;
    }
    confirmHideDemoApp(*demo);
}

void AppDelegate::confirmHideDemoApp(const TrackedApp& app) {
    // Without the counting hook the number is 0 and the app is hidden with no question.
    const int chats = m_extensions.savedChatCount ? m_extensions.savedChatCount(app) : 0;
    if (chats == 0) return hideDemoApp(app.id);
    // The answer arrives after this method has returned, when the caller's app object is gone, so
    // the handler holds its own copy of the identifier.
    const QString id = app.id;
    qsw::showAlert(
        qsw::Alert::confirmation(
            qsw::Alert::Icon::warning, QStringLiteral("Hide “%1”?").arg(app.name),
            chats == 1 ? QStringLiteral("Your saved chat about the demo app will be deleted.")
                       : QStringLiteral("Your %1 saved chats about the demo app will be deleted.").arg(chats),
            QStringLiteral("Hide Demo App"), qsw::Alert::Button::Role::accept, QStringLiteral("Orvenna")),
        QApplication::activeWindow(), this, [this, id](int button) {
            // Button 0 is the confirming one; any other result keeps the app and its chats.
            if (button == 0) hideDemoApp(id);
        });
}

void AppDelegate::hideDemoApp(const QString& appID) {
    m_services.store.removeApp(appID);
    // Sent after the removal on both paths, with and without the question, but not when the user
    // declines.
    m_services.analytics.send(Analytics::Signal::demoHidden,
                              {{QStringLiteral("via"), QStringLiteral("menu")}});
}

// ---- the available-apps prompt ----

void AppDelegate::promptForAvailableApps() {
    // Several signals lead here: new apps from the agent, activation, a closed sheet and the
    // retry. These tests make repeated calls harmless, and the flag keeps a second prompt from
    // opening over the first.
    if (isOnboardingActive() || !m_environment.applicationIsActive() || m_isShowingAvailableAppsPrompt)
        return;
    MainWindowContext* context = activeMainWindowContext();
    // A window that already shows a sheet is left alone; windowDidEndSheet() tries again when that
    // one closes.
    if (!context || !context->window || windowHasSheet(context->window)) return;
    const QList<DiscoveredASCApp>& available = m_services.agentClient.availableApps();
    if (available.isEmpty()) return;
    // Offers one app at a time and copies it, because the agent client's list may change while the
    // prompt is open. With apps A and B waiting, A is offered now and B is left for the retry
    // after the answer.
    const DiscoveredASCApp app = available.first();
    qsw::Alert alert = qsw::Alert::notice(
        qsw::Alert::Icon::information, QStringLiteral("Start tracking %1?").arg(app.name),
        QStringLiteral("%1 is now available in App Store Connect. Would you like to add it to Orvenna?")
            .arg(app.name));
    // Button 0 adds and button 1 ignores, which the default, the Escape key and the handler below
    // rely on.
    alert.buttons = {{QStringLiteral("Add App"), qsw::Alert::Button::Role::accept},
                     {QStringLiteral("Ignore"), qsw::Alert::Button::Role::reject}};
    alert.defaultButton = 0;
    alert.escapeButton = 1;
    // Set before the alert is shown, so a signal that arrives while it is being opened finds the
    // flag already up.
    m_isShowingAvailableAppsPrompt = true;
    m_availableAppsPrompt = qsw::showAlert(alert, context->window, this, [this, app](int button) {
        answerAvailableAppsPrompt(app, button == 0);
    });
}

void AppDelegate::answerAvailableAppsPrompt(const DiscoveredASCApp& app, bool add) {
    // Either answer acknowledges the app, and this comes before the retry at the end, which again
    // looks at the first app in the list.
    m_services.agentClient.acknowledgeAvailableApps({app.id});
    // The prompt may have been open for a while: the account can have been removed or the app
    // added another way by now. In both cases nothing is added, even if the user chose Add App.
    if (add && m_services.store.account(app.accountID) && !m_services.store.app(app.id)) {
        TrackedApp tracked;
        tracked.id = app.id;
        tracked.accountID = app.accountID;
        tracked.name = app.name;
        tracked.bundleID = app.bundleID;
        // A starting value, as this method takes no currency from the discovered app.
        tracked.currency = QStringLiteral("USD");
        // The app is in the store before the agent client is told about it.
        m_services.store.addApp(tracked);
        if (m_extensions.refreshAppIcons)
            qsw::mainAsync(this, [this, tracked] { m_extensions.refreshAppIcons({tracked}); });
        m_services.agentClient.appsAdded({app.id});
        m_services.analytics.send(Analytics::Signal::appAdded,
                                  {{QStringLiteral("count"), QStringLiteral("1")},
                                   {QStringLiteral("via"), QStringLiteral("newAppPrompt")}});
    }
    // Has to be cleared before the retry, since promptForAvailableApps() returns at once while it
    // is set.
    m_isShowingAvailableAppsPrompt = false;
    m_availableAppsPrompt = nullptr;
    scheduleAvailableAppsPromptRetry();
}

void AppDelegate::scheduleAvailableAppsPromptRetry() {
    // Requests made before the queued call has run are merged: an answered prompt and the end of
    // its sheet can both ask, and one attempt follows.
    if (m_availableAppsPromptRetryScheduled) return;
    m_availableAppsPromptRetryScheduled = true;
    qsw::mainAsync(this, [this] {
        // Cleared before the attempt, so that a request made during it can queue another.
        m_availableAppsPromptRetryScheduled = false;
        promptForAvailableApps();
    });
}

void AppDelegate::windowDidEndSheet(QWidget* window) {
    // Only a sheet on a main window matters. The end of a dialog on any other window, such as the
    // settings window, finds no match and schedules nothing.
    for (MainWindowContext* context : std::as_const(m_mainWindowContexts))
        if (context->window == window) {
            // Goes through the queue instead of prompting directly, so the event that ended the
            // sheet can finish first.
            scheduleAvailableAppsPromptRetry();
            return;
        }
}

}  // namespace orv
