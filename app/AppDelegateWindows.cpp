// The main windows: making, placing and guarding them, the window commands, and the onboarding
// and settings windows.
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "app/AppDelegate.h"
#include "app/Services/Common/Analytics.h"
#include "app/ViewControllers/Settings/SettingsWindowController.h"
#include "app/ViewControllers/Shell/AppearanceController.h"
#include "app/ViewControllers/Shell/EmptyMainContent.h"
#include "app/Views/Common/TabStops.h"
#include "app/Views/Common/WindowFrameFit.h"
#include "platform/AppLog.h"
#include "utils/Dispatch.h"
#include "utils/Logger.h"
#include "utils/UserDefaults.h"

namespace orv {

namespace {

// Empty when no screen area is known; callers then leave the window's frame as it is or take
// another path.
std::optional<QRect> visibleAreaOf(const QWidget& window) {
    return WindowFrameFit::availableArea(window);
}

// Clearing only the minimized bit keeps other states such as maximized. Without it, show() would
// leave a minimized window down in the taskbar or dock.
void bringForward(QWidget& window) {
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace

// Null until a primary window has been made, so callers check before use.
MainWindowContext* AppDelegate::primaryContext() const {
    for (MainWindowContext* context : m_mainWindowContexts)
        if (context->isPrimary) return context;
    return nullptr;
}

QWidget* AppDelegate::onboardingWindow() const {
    return m_onboardingWindowController.get();
}

// Builds a context and its window, wires the signals and adds the context to m_mainWindowContexts,
// which holds it until removeMainWindowContext deletes it. Placing the window, installing the
// resize guard and showing it are left to the caller, in that order.
MainWindowContext& AppDelegate::makeMainWindow(bool isPrimary) {
    auto* context = new MainWindowContext;
    context->content = m_extensions.makeMainContent ? m_extensions.makeMainContent() : nullptr;
    if (!context->content) context->content = std::make_unique<EmptyMainContent>();
    if (!isPrimary) context->content->setPersistsWindowState(false);
    auto* window = new MainWindow;
    context->window = window;
    context->isPrimary = isPrimary;
    m_mainWindowContexts.append(context);
    // Set before the window is ever activated, so a command that finds no active main window goes
    // to the newest one.
    m_lastActiveMainWindow = window;

    // The slots capture a bare context pointer. contains() compares the address without reading
    // through it, so a signal that arrives after the context was deleted is dropped. The other
    // connections below use the same check.
    const auto panelChanged = [this, context](bool animated) {
        if (!m_mainWindowContexts.contains(context)) return;
        updateChatControl(*context, animated);
        validateMenuItems();
    };
    connect(context->content.get(), &MainContent::aiPanelVisibilityChanged, this,
            [panelChanged](bool, bool animated) { panelChanged(animated); });
    connect(context->content.get(), &MainContent::aiChatHistoryVisibilityChanged, this,
            [panelChanged](bool) { panelChanged(true); });

    window->setWindowTitle(QStringLiteral("Orvenna"));
    window->setCentralWidget(context->content->widget());
    // The minimum goes first because Qt holds the following resize within it.
    window->fitMinimumSizeToScreen();
    window->resize(MainWindowPlacement::contentWidth, MainWindowPlacement::contentHeight);
    makeToolbar(*context);
    // Tab reads the window as the eye does: the toolbar, then the content's regions.
    TabStops::setRegions(*window, QList<QWidget*>{context->toolbar} + context->content->tabRegions());
    buildMenus(*window);
    connect(window, &MainWindow::activated, this, [this, context] {
        if (!m_mainWindowContexts.contains(context)) return;
        m_lastActiveMainWindow = context->window;
        validateMenuItems();
        validateToolbarItems(*context);
    });
    connect(window, &MainWindow::appearanceChanged, this, [this, context] {
        if (m_mainWindowContexts.contains(context)) updateToolbarIcons(*context);
    });
    connect(window, &MainWindow::closed, this, [this, context] {
        if (m_mainWindowContexts.contains(context)) windowWillClose(*context);
    });
    connect(window, &MainWindow::resized, this, [this, context](const QRect& frame, bool interactive) {
        if (m_mainWindowContexts.contains(context)) handleWindowResize(*context, frame, interactive);
    });
    // There is one saved frame key, so only the primary window reads and writes it. This must come
    // before restoreSavedFrame, which fails without the defaults.
    if (isPrimary) window->setFrameAutosave(&m_services.defaults);
    const QPointer<MainWindow> placed(window);
    // The callback can outlive the window; the QPointer is null by then and the call does nothing.
    // Going through setFrameFromCode keeps the move from being taken for a resize by the user.
    WindowFrameFit::keepOnScreen(*window, [placed](const QRect& frame) {
        if (placed) placed->setFrameFromCode(frame);
    });
    return *context;
}

void AppDelegate::createPrimaryWindow() {
    // Read before the window exists, so that nothing the new window saves can pass for an earlier
    // frame.
    const bool hadSavedFrame = MainWindow::hasSavedFrame(m_services.defaults);
    MainWindowContext& context = makeMainWindow(true);
    MainWindow& window = *context.window;
    const std::optional<QRect> area = visibleAreaOf(window);
    if (area)
        window.setFrameFromCode(
            MainWindowPlacement::centred(window.size(), *area, WindowFrameFit::frameMargins(window)));
    // A saved value that can't be decoded or applied makes restoreSavedFrame return false, so it
    // ends in the same full fit as having no saved frame.
    if (!hadSavedFrame || !window.restoreSavedFrame()) {
        fitWindowToScreen(window);
        // With onboarding still ahead, the window stays hidden for now, and onboardingDidFinish
        // repeats the fit against the area available then.
        m_needsInitialWindowFit = m_isOnboardingPending;
    } else if (const std::optional<QRect> restoredArea = visibleAreaOf(window)) {
        // The saved frame may come from another screen layout, so it is checked against the
        // current area and set again only if the result differs.
        const QRect frame = MainWindowPlacement::restored(window.geometry(), *restoredArea,
                                                          WindowFrameFit::frameMargins(window));
        if (frame != window.geometry()) window.setFrameFromCode(frame);
    }
    // Comes after all placement, so the guard's intended size is the final one. Until then
    // handleWindowResize ignores every resize.
    installResizeGuard(context);
    if (!m_isOnboardingPending) bringForward(window);
}

// Picks the window a command applies to: the active main window, else the last active one, else
// the primary, else the first. The later choices matter when a dialog or the settings window is
// active, since that matches no context.
MainWindowContext* AppDelegate::activeMainWindowContext() const {
    QWidget* active = QApplication::activeWindow();
    MainWindowContext* lastActive = nullptr;
    for (MainWindowContext* context : m_mainWindowContexts) {
        if (active && context->window == active) return context;
        // Only noted, not returned, because the active window may come later in the list. With A
        // last active and B active in the order A, B, the loop notes A and then returns B. The
        // null test keeps a context without a window from matching an unset last active window.
        if (m_lastActiveMainWindow && context->window == m_lastActiveMainWindow) lastActive = context;
    }
    if (lastActive) return lastActive;
    if (MainWindowContext* primary = primaryContext()) return primary;
    return m_mainWindowContexts.isEmpty() ? nullptr : m_mainWindowContexts.first();
}

// A toolbar item or AI mode control leads to its own window, even if another is active. A null or
// unknown sender, such as a menu action, falls back to the active context.
MainWindowContext* AppDelegate::mainWindowContext(QObject* sender) const {
    if (sender) {
        if (MainWindowContext* context = m_toolbarItemContexts.value(sender)) return context;
        for (MainWindowContext* context : m_mainWindowContexts)
            if (context->aiModeControl == sender) return context;
    }
    return activeMainWindowContext();
}

// A minimized window does not count as hidden, and an empty list gives false because there is no
// window to be hidden.
bool AppDelegate::mainWindowsAreHidden() const {
    if (m_mainWindowContexts.isEmpty()) return false;
    for (MainWindowContext* context : m_mainWindowContexts)
        if (context->window && (context->window->isVisible() || context->window->isMinimized())) return false;
    return true;
}

bool AppDelegate::applicationModalShowing() const {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowModality() == Qt::ApplicationModal) return true;
    return false;
}

// findChildren searches the whole tree, so a dialog whose parent is a nested widget counts too.
// Dialogs that exist but are not visible don't.
bool AppDelegate::windowHasSheet(QWidget* window) const {
    if (!window) return false;
    const auto dialogs = window->findChildren<QDialog*>();
    return std::any_of(dialogs.begin(), dialogs.end(), [](QDialog* dialog) {
        return dialog->isVisible() && dialog->windowModality() == Qt::WindowModal;
    });
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
    // A window-modal dialog of a main window that goes away is the end of that window's sheet.
    if (event->type() == QEvent::Hide) {
        // The dialog's parent may be a widget deep inside the window, so window() climbs to the
        // top level. The event is still passed on below.
        if (auto* dialog = qobject_cast<QDialog*>(watched);
            dialog && dialog->windowModality() == Qt::WindowModal && dialog->parentWidget())
            windowDidEndSheet(dialog->parentWidget()->window());
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::fitWindowToScreen(MainWindow& window) {
    const std::optional<QRect> area = visibleAreaOf(window);
    if (!area) return;
    window.setFrameFromCode(MainWindowPlacement::fitted(*area, WindowFrameFit::frameMargins(window)));
}

// ---- the size guard ----

void AppDelegate::installResizeGuard(MainWindowContext& context) {
    if (!context.window) return;
    // Later shrinks that don't come from the user are measured against this size, so the window
    // must already be placed.
    context.sizeGuard.setIntendedSize(context.window->size());
    context.hasResizeGuard = true;
}

void AppDelegate::resizeWindowFromCode(MainWindowContext& context, const QSize& size) {
    if (!context.window) return;
    MainWindow& window = *context.window;
    if (context.hasResizeGuard) {
        // Any answer other than the requested size counts as a veto: the window then keeps its
        // present size, and the answer itself is not applied.
        const QSize answer = context.sizeGuard.willResize(size, window.size(), false);
        if (answer != size) {
            QSW_LOG(AppLog::redact(QStringLiteral("WINDOW-RESIZE vetoed non-interactive shrink to ") +
                                   MainWindowPlacement::sizeText(size)));
            return;
        }
    }
    window.setFrameFromCode(QRect(window.geometry().topLeft(), size));
}

void AppDelegate::handleWindowResize(MainWindowContext& context, const QRect& frame, bool interactive) {
    if (!context.hasResizeGuard) return;
    // A resize by the user sets the new intended size. After a drag to 1000 × 700, later shrinks
    // are measured against 1000 × 700, not the size at installation.
    if (interactive) {
        context.sizeGuard.setIntendedSize(frame.size());
        return;
    }
    if (!context.sizeGuard.isShrink(frame.size())) return;
    QPointer<AppDelegate> self(this);
    const QSize shrunken = frame.size();
    // The signal is sent from inside resizeEvent, so the correction waits until that has returned.
    // The context may be deleted meanwhile; its address is looked up in the list before it is
    // used.
    qsw::mainAsync(this, [self, &context, shrunken] {
        if (self && self->m_mainWindowContexts.contains(&context)) self->guardWindowSize(context, shrunken);
    });
}

void AppDelegate::guardWindowSize(MainWindowContext& context, const QSize& shrunken) {
    if (!context.window) return;
    MainWindow& window = *context.window;
    // Judges the window's geometry as it is now, which may have changed since the resize was
    // reported; shrunken serves only the log. No target means there is nothing to restore.
    const std::optional<QRect> target = context.sizeGuard.didResize(
        window.geometry(), false, visibleAreaOf(window), WindowFrameFit::frameMargins(window));
    if (!target) return;
    QSW_LOG(AppLog::redact(
        QStringLiteral("WINDOW-RESIZE restoring %1 → %2 after non-interactive shrink")
            .arg(MainWindowPlacement::sizeText(shrunken), MainWindowPlacement::sizeText(target->size()))));
    window.setFrameFromCode(*target);
}

// ---- closing ----

void AppDelegate::windowWillClose(MainWindowContext& context) {
    if (context.isPrimary) return;  // only hidden; Main Window brings it back
    // Done at once, while the content still exists; the context itself is removed later.
    context.content->endChat();
    QPointer<AppDelegate> self(this);
    QPointer<MainWindow> window = context.window;
    // This runs within the window's own closeEvent, so removal is put off. The context is then
    // found again by its window, since indexes may have shifted or it may already be gone.
    qsw::mainAsync(this, [self, window] {
        if (!self || !window) return;
        for (int index = 0; index < self->m_mainWindowContexts.size(); ++index) {
            MainWindowContext* candidate = self->m_mainWindowContexts.at(index);
            if (candidate->window == window && !candidate->isPrimary) {
                self->removeMainWindowContext(index);
                return;
            }
        }
    });
}

void AppDelegate::removeMainWindowContext(int index) {
    if (index < 0 || index >= m_mainWindowContexts.size()) return;
    // Taken out of the list first, so the contains() checks in the slots already treat it as gone.
    MainWindowContext* context = m_mainWindowContexts.takeAt(index);
    // The map holds bare context pointers. Entries left behind would make mainWindowContext return
    // a deleted context.
    for (QAction* item : std::as_const(context->toolbarItems)) m_toolbarItemContexts.remove(item);
    if (context->aiModeControl) m_toolbarItemContexts.remove(context->aiModeControl);
    if (m_lastActiveMainWindow == context->window) {
        MainWindowContext* primary = primaryContext();
        m_lastActiveMainWindow = primary ? primary->window : nullptr;
    }
    if (context->window) {
        // The window outlives its context until deleteLater runs: it reports nothing more.
        context->window->disconnect(this);
        context->window->deleteLater();
    }
    // Last, because the steps above still read its toolbar items and window.
    delete context;
}

// ---- window commands ----

void AppDelegate::newWindowAction() {
    if (isOnboardingActive() || applicationModalShowing()) return;
    // Asked before makeMainWindow, which makes the new window the last active one; asked
    // afterwards, it could return the new window as its own reference.
    MainWindowContext* reference = activeMainWindowContext();
    const QPointer<MainWindow> referenceWindow = reference ? reference->window : nullptr;
    MainWindowContext& context = makeMainWindow(false);
    MainWindow& window = *context.window;
    if (referenceWindow) {
        window.setFrameFromCode(MainWindowPlacement::cascaded(referenceWindow->geometry(),
                                                              visibleAreaOf(*referenceWindow),
                                                              WindowFrameFit::frameMargins(window)));
    } else if (const std::optional<QRect> area = visibleAreaOf(window)) {
        window.setFrameFromCode(
            MainWindowPlacement::centred(window.size(), *area, WindowFrameFit::frameMargins(window)));
    }
    installResizeGuard(context);
    context.content->restoreTabs();
    bringForward(window);
}

void AppDelegate::showMainWindowAction() {
    if (isOnboardingActive()) return;
    MainWindowContext* primary = primaryContext();
    if (primary && primary->window && !applicationModalShowing()) bringForward(*primary->window);
}

void AppDelegate::showNextTab() {
    selectAdjacentTab(1);
}

void AppDelegate::showPreviousTab() {
    selectAdjacentTab(-1);
}

// Steps through the content's navigation order and wraps at both ends. Does nothing with fewer
// than two tabs or when the selected tab is not in the order.
void AppDelegate::selectAdjacentTab(int step) {
    if (isOnboardingActive()) return;
    MainWindowContext* context = activeMainWindowContext();
    if (!context) return;
    const QStringList order = context->content->navigationOrder();
    if (order.size() < 2) return;
    const qsizetype index = order.indexOf(context->content->selectedTabID());
    if (index < 0) return;
    // Adding the size keeps the left side from going negative, as C++ would then give a negative
    // remainder. With four tabs, stepping back from 0 gives (0 - 1 + 4) % 4 = 3, and forward from
    // 3 gives 8 % 4 = 0.
    const qsizetype next = (index + step + order.size()) % order.size();
    context->content->selectTab(order.at(next), true);
}

// An open onboarding window comes forward instead, and while onboarding is pending without a
// window the command does nothing.
void AppDelegate::showSettings() {
    if (QWidget* onboarding = onboardingWindow()) {
        bringForward(*onboarding);
        return;
    }
    if (m_isOnboardingPending) return;
    // Made on first use and then reused, so observeSettings connects once per window and its
    // analytics signals aren't sent twice. A window of another type fails the cast and is shown
    // unobserved.
    if (!m_settingsWindow && m_extensions.makeSettingsWindow) {
        m_settingsWindow = m_extensions.makeSettingsWindow();
        if (auto* settings = qobject_cast<SettingsWindowController*>(m_settingsWindow))
            observeSettings(*settings);
    }
    if (m_settingsWindow) bringForward(*m_settingsWindow);
}

void AppDelegate::observeSettings(SettingsWindowController& settings) {
    connect(&settings, &SettingsWindowController::appearancePreferenceChanged, this, [this] {
        if (m_appearance) m_appearance->preferenceDidChange();
    });
    connect(&settings, &SettingsWindowController::accountRemoved, this,
            [this] { m_services.analytics.send(Analytics::Signal::accountRemoved, {}); });
    connect(&settings, &SettingsWindowController::aiBackendChosen, this, [this](const QString& backend) {
        m_services.analytics.send(
            Analytics::Signal::aiBackendChosen,
            {{QStringLiteral("backend"), backend}, {QStringLiteral("via"), QStringLiteral("settings")}});
    });
}

void AppDelegate::showAccountSettings(const QUuid& accountID) {
    showSettings();
    // showSettings may have made no settings window; the cast of a null pointer is null, so the
    // account request is then dropped.
    if (auto* settings = qobject_cast<SettingsWindowController*>(m_settingsWindow))
        settings->showAccounts(accountID);
}

// ---- onboarding ----

void AppDelegate::showOnboarding() {
    if (QWidget* window = onboardingWindow()) {
        bringForward(*window);
        return;
    }
    if (!m_extensions.makeOnboardingWindow) {
        // No onboarding window in this build: the user goes straight to the main window.
        onboardingDidFinish();
        return;
    }
    m_onboardingWindowController = m_extensions.makeOnboardingWindow();
    m_services.analytics.recordOnboardingStarted();
    // Finishing destroys the controller that is sending this signal, so it is put off until the
    // signal has returned.
    connect(m_onboardingWindowController.get(), &OnboardingWindowController::finished, this,
            [this] { qsw::mainAsync(this, [this] { onboardingDidFinish(); }); });
    if (QWidget* window = onboardingWindow()) bringForward(*window);
}

// Ends onboarding, also when there was no window for it, which is why the window is checked before
// closing.
void AppDelegate::onboardingDidFinish() {
    m_services.analytics.recordOnboardingFinished();
    if (QWidget* window = onboardingWindow()) window->close();
    m_onboardingWindowController.reset();
    m_isOnboardingPending = false;
    if (m_needsInitialWindowFit) {
        // A primary window already on screen keeps its frame; only a hidden one is fitted again.
        if (MainWindowContext* primary = primaryContext();
            primary && primary->window && !primary->window->isVisible()) {
            fitWindowToScreen(*primary->window);
            // A resize from code does not update the intended size in handleWindowResize. Without
            // this line the guard could take a smaller fit for a shrink and undo it.
            primary->sizeGuard.setIntendedSize(primary->window->size());
        }
        m_needsInitialWindowFit = false;
    }
    if (MainWindowContext* primary = primaryContext();
        primary && primary->window && !applicationModalShowing())
        bringForward(*primary->window);
    validateMenuItems();
    promptForAvailableApps();
}

}  // namespace orv
