/*
 * Joins the sidebar, the detail pane and the chat panel in one splitter and carries their signals:
 * a chosen app goes from the sidebar to the detail pane, the toasts and the chat history, and the
 * detail pane's tabs go back to the sidebar. It also shares out the width: fitPanes() weighs the
 * room in the scroll area against the panes' minimum widths, hides the chat or folds the app list
 * when there is too little, and brings them back later. m_wantsVisible holds the saved wish for
 * the chat, m_reportedVisible what was last announced. widget() starts the sidebar; the splitter's
 * first show then restores the sidebar's width and the chat.
 */
#include "app/ViewControllers/Shell/MainSplitViewController.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "Services/AI/AISignIn.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/DataStoreChanges.h"
#include "app/Models/AI/ChatSuggestions.h"
#include "app/Models/Common/UIState.h"
#include "app/Models/Sidebar/SidebarTreeModel.h"
#include "app/ViewControllers/AI/AIChatViewController.h"
#include "app/ViewControllers/Listing/ListingViewController.h"
#include "app/ViewControllers/Shell/DetailTabViewController.h"
#include "app/ViewControllers/Sidebar/SidebarViewController.h"
#include "app/Views/Common/ToastStackView.h"
#include "app/Views/Shell/DetailToolbarTitleView.h"
#include "app/Views/Sidebar/SidebarAppRail.h"
#include "platform/AppEnvironment.h"
#include "utils/UserDefaults.h"

namespace orv {

namespace {

// The constructor keeps this reference inside saveSidebarWidth, so defaults passed in with the
// services must live as long as that function may be called.
qsw::UserDefaults& splitDefaults(const MainWindowServices& services) {
    return services.defaults ? *services.defaults : AppEnvironment::defaults();
}

QStringList destinationIDs(const QList<NavigationDestination>& destinations) {
    QStringList ids;
    for (const NavigationDestination& destination : destinations) ids.append(destination.id);
    return ids;
}

// Without a store the sign-in members stay as AIChatViewController::Services makes them, so
// nothing here asks for the stored sign-ins.
AIChatViewController::Services chatServices(const MainWindowServices& services) {
    AIChatViewController::Services chat;
    chat.store = services.store;
    chat.chats = services.chats;
    chat.exporter = services.aiExport;
    chat.analytics = services.analytics;
    chat.notifications = services.notifications;
    chat.errorCards = services.errorCards;
    chat.openURL = services.openURL;
    chat.session.resolver = services.aiResolver;
    if (services.store) {
        chat.signIn = AISignInPromptView::Operations::real();
        chat.signIn.openURL = services.openURL;
        chat.signInStatus = [](AIBackend backend) -> std::optional<bool> {
            const std::optional<AISignIn::Status> status = AISignIn::status(backend);
            if (!status) return std::nullopt;
            return status->signedIn;
        };
        chat.hadSignIn = [](AIBackend backend) { return AISignIn::hasStoredSignIn(backend); };
    }
    return chat;
}

}  // namespace

// The panes are built from m_services, as the parameter has been moved from by then.
MainSplitViewController::MainSplitViewController(MainWindowServices services)
    : m_services(std::move(services)),
      m_fit(new QScrollArea),
      m_host(new QWidget),
      m_splitter(new QSplitter(Qt::Horizontal, m_host)),
      m_sidebar(new SidebarViewController(m_services)),
      m_detail(new DetailTabViewController(m_services)),
      m_ai(new AIChatViewController(chatServices(m_services))),
      m_splitterObject(m_splitter.get()),
      m_detailObject(m_detail) {
    qsw::UserDefaults& defaults = splitDefaults(m_services);
    // Only the wish is read here; firstAppearance() acts on it once the room and the selected app
    // are known.
    m_wantsVisible = defaults.boolean(QString::fromLatin1(aiPanelVisibleKey)).value_or(false);
    saveSidebarWidth = [&defaults](double width) { UIState::setSidebarWidth(width, defaults); };
    // sidebarDividerMoved() tells a drag by the user from other divider moves by the held button.
    // Being a function member, it can be replaced.
    isMouseButtonDown = [] { return bool(QGuiApplication::mouseButtons() & Qt::LeftButton); };

    m_splitter->setObjectName(QStringLiteral("MainSplitView"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(1);
    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(m_detail);
    m_splitter->addWidget(m_ai);
    // Width gained or lost by a resize goes to the detail pane first; the sidebar and the chat
    // keep theirs while its minimum allows.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setStretchFactor(2, 0);
    // Must follow the addWidget calls, since index 2 has to exist. The chat is the one pane a drag
    // can close to zero width, which isAICollapsed() counts as hidden.
    m_splitter->setCollapsible(2, true);
    m_detail->setMinimumWidth(minimumDetailWidth);
    m_ai->setMinimumWidth(minimumAIWidth);
    m_ai->setMaximumWidth(maximumAIWidth);
    m_ai->hide();

    // Wiring: every closure holds this controller weakly (through the splitter it owns).
    const QPointer<QSplitter> alive(m_splitter);
    QObject::connect(m_sidebar, &SidebarViewController::destinationSelected, m_splitter,
                     [this](const QString& id) { m_detail->selectDestination(id); });
    QObject::connect(m_sidebar, &SidebarViewController::closeDestinationRequested, m_splitter,
                     [this](const QString& id, bool all) {
                         if (all)
                             m_detail->closeAllTabs();
                         else
                             m_detail->closeTab(id);
                     });
    QObject::connect(
        m_sidebar, &SidebarViewController::moveDestinationRequested, m_splitter,
        [this](const QString& id, const std::optional<QString>& before) { m_detail->moveTab(id, before); });
    // The events editor works on the shown app: the app menu of another tile shows that app first.
    QObject::connect(m_sidebar, &SidebarViewController::eventsEditorRequested, m_splitter,
                     [this](const TrackedApp& app) {
                         m_sidebar->selectApp(app.id);
                         m_detail->presentEventsEditor(app);
                     });
    QObject::connect(m_detail, &DetailTabViewController::navigationDidChange, m_splitter, [this] {
        m_sidebar->setDestinations(m_detail->navigationOrder(), m_detail->selectedID());
    });
    QObject::connect(m_sidebar, &SidebarViewController::appSelected, m_splitter,
                     [this](const std::optional<TrackedApp>& app) { appSelected(app); });
    m_ai->contextProvider = [this, alive] { return alive ? currentChatContext() : AIContext::unknown(); };
    QObject::connect(m_detail, &DetailTabViewController::contextDidChange, m_splitter,
                     [this] { m_ai->refreshSuggestions(); });
    // The cards ask this each time, so the offer follows the chat backend; openChat() checks again
    // because the backend may be gone by then.
    m_detail->offerInsightChat([this, alive] { return alive && m_ai->chatBackend().has_value(); });
    QObject::connect(m_detail, &DetailTabViewController::insightChatRequested, this,
                     [this](const TrackedApp& app, const Insight& insight,
                            const std::optional<QString>& question) { openChat(app, insight, question); });
    // The chat's proposed listing changes open the Listing tab's review sheet over this window.
    QObject::connect(m_ai, &AIChatViewController::listingFixRequested, m_detail,
                     [detail = m_detail](const TrackedApp& app, const ListingFixProposal& proposal) {
                         detail->listing()->presentProposalFix(app, proposal);
                     });
    QObject::connect(m_ai, &AIChatViewController::historyVisibilityChanged, m_splitter,
                     [this](bool visible) { Q_EMIT aiChatHistoryVisibilityChanged(visible); });
    if (m_services.store)
        QObject::connect(&m_services.store->changes(), &DataStoreChanges::metricsChanged, m_splitter,
                         [this] { m_ai->refreshSuggestions(); });

    // Handle 1 lies between the sidebar and the detail pane, so only its moves can change the
    // list's width. The collapse is synced before fitPanes() so that the fit works with the new
    // wish: a chat dragged open where it has no room is hidden again in the same pass.
    QObject::connect(m_splitter, &QSplitter::splitterMoved, this, [this](int, int index) {
        if (index == 1) sidebarDividerMoved();
        syncAIPanelVisibilityFromCollapse();
        fitPanes();
        if (m_persists)
            splitDefaults(m_services)
                .setValue(QString::fromLatin1(splitViewKey),
                          QString::fromLatin1(m_splitter->saveState().toBase64()));
    });
    m_splitter->installEventFilter(this);
    m_detail->installEventFilter(this);
    // Scroll bars only where even the folded panes have no room (a small screen at a large scale).
    m_fit->setObjectName(QStringLiteral("MainContentFit"));
    m_fit->setFrameShape(QFrame::NoFrame);
    m_fit->setFocusPolicy(Qt::NoFocus);
    // The host fills the viewport but is not made smaller than its minimum size. By lowering the
    // detail pane's minimum, fitPanes() therefore also keeps the horizontal scroll bar away.
    m_fit->setWidgetResizable(true);
    m_fit->setWidget(m_host);
    m_fit->installEventFilter(this);
    m_host->installEventFilter(this);
    auto* hostLayout = new QVBoxLayout(m_host);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->setSpacing(0);
    hostLayout->addWidget(m_splitter);
    if (m_services.toasts) {
        // Over the detail pane, clear of its tab's header, with the toasts of the window's app.
        m_toasts = new ToastStackView(m_services.toasts, m_host);
        m_toasts->setContentArea(m_detail);
        m_toasts->setShownApp(std::nullopt);
        m_toasts->raise();
        QObject::connect(m_detail, &DetailTabViewController::navigationDidChange, m_toasts,
                         [toasts = m_toasts] { toasts->refit(); });
    }
}

// The scroll area owns the host and, through it, the splitter and the panes. The pointer is null
// when the window has deleted it already, and deleting null does nothing.
MainSplitViewController::~MainSplitViewController() {
    // The panes' callbacks reach this controller: they go with it, even from a window that outlives it.
    delete m_fit.data();
}

// Call it before widget(), which otherwise applies the saved splitter state. The save functions
// become no-ops rather than empty, as they may be called without a check.
void MainSplitViewController::disableWindowStatePersistence() {
    m_persists = false;
    m_detail->saveTabs = [](const QList<RestorableTab>&) {};
    m_sidebar->saveSelectedApp = [](const std::optional<QString>&) {};
    m_sidebar->saveCollapsedGroups = [](const QSet<QString>&) {};
    saveSidebarWidth = [](double) {};
}

// Works one way: passing true does not bring saving back once it was turned off.
void MainSplitViewController::setPersistsWindowState(bool persists) {
    if (!persists) disableWindowStatePersistence();
}

// Only the first call restores the splitter and starts the sidebar; later calls just return the
// same scroll area.
QWidget* MainSplitViewController::widget() {
    if (!m_started) {
        m_started = true;
        if (m_persists)
            if (const std::optional<QString> state =
                    splitDefaults(m_services).string(QString::fromLatin1(splitViewKey)))
                m_restoredSplitState = m_splitter->restoreState(QByteArray::fromBase64(state->toLatin1()));
        // The chat starts hidden whatever the saved state held, until firstAppearance() decides on
        // it.
        m_ai->hide();
        m_sidebar->start();
        m_sidebar->setDestinations(m_detail->navigationOrder(), m_detail->selectedID());
    }
    return m_fit;
}

QWidget* MainSplitViewController::toolbarTitleView() {
    return m_detail->toolbarTitleView();
}

QList<QWidget*> MainSplitViewController::tabRegions() {
    return {m_sidebar->appRail(), m_sidebar, m_detail, m_ai};
}

void MainSplitViewController::appSelected(const std::optional<TrackedApp>& app) {
    m_detail->setApp(app);
    if (m_toasts) m_toasts->setShownApp(app ? std::optional(app->id) : std::nullopt);
    m_ai->setHistoryAppID(app ? std::optional(app->id) : std::nullopt);
    // Before the first appearance the room is unknown; firstAppearance() looks at the selected app
    // itself.
    if (!m_didRestoreAIPanel) return;
    if (m_sidebar->selectedApp()) {
        if (m_wantsVisible) applyAIPanelVisibility(chatHasRoom(), true);
    } else {
        // Closes the chat without touching the wish, so selecting an app later brings it back.
        applyAIPanelVisibility(false, true);
    }
    fitPanes();
}

// True for a hidden chat and for one dragged to zero width, such as sizes of 300, 900 and 0. Zero
// counts only while the splitter is visible, because before its first layout a zero says nothing
// about a drag.
bool MainSplitViewController::isAICollapsed() const {
    if (m_ai->isHidden()) return true;
    const QList<int> sizes = m_splitter->sizes();
    return sizes.size() > 2 && sizes.at(2) == 0 && m_splitter->isVisible();
}

// Called for the user's own acts: the toggle, a chat opened from an insight and a drag. Hiding for
// lack of room must not come through here, or the chat would not return when the window grows.
void MainSplitViewController::setWantsVisible(bool visible) {
    m_wantsVisible = visible;
    splitDefaults(m_services).setValue(QString::fromLatin1(aiPanelVisibleKey), visible);
}

// Announces a change and then shows or hides the panel, leaving the saved wish to the caller. The
// two checks are separate because the announced state and the real one can differ, as when a drag
// has closed the panel but is not yet synced.
void MainSplitViewController::applyAIPanelVisibility(bool visible, bool animated) {
    if (visible != m_reportedVisible) {
        m_reportedVisible = visible;
        if (!visible) m_ai->setHistoryVisible(false, false);
        Q_EMIT aiPanelVisibilityChanged(visible, animated);
    }
    if (visible == !isAICollapsed()) return;
    m_ai->setVisible(visible);
    if (visible) {
        QList<int> sizes = m_splitter->sizes();
        // A panel dragged shut is still at zero width after setVisible(), so it takes its minimum
        // from the detail pane. Were that minimum 300, sizes of 300, 900 and 0 would become 300,
        // 600 and 300, provided the detail pane may be 600 wide. If it may not, the sum exceeds
        // the splitter's width and QSplitter shares out the shortage.
        if (sizes.size() > 2 && sizes.at(2) < minimumAIWidth) {
            const int give = minimumAIWidth - sizes.at(2);
            sizes[2] = minimumAIWidth;
            sizes[1] = std::max(minimumDetailWidth, sizes.at(1) - give);
            m_splitter->setSizes(sizes);
        }
    }
    scheduleSidebarWidthRestore();
}

// Takes over what a drag did to the panel. As the user did it, it is also saved as the new wish.
void MainSplitViewController::syncAIPanelVisibilityFromCollapse() {
    const bool visible = !isAICollapsed();
    if (visible == m_reportedVisible) return;
    m_reportedVisible = visible;
    if (!visible) m_ai->setHistoryVisible(false, false);
    Q_EMIT aiPanelVisibilityChanged(visible, false);
    setWantsVisible(visible);
}

// While the request holds, chatHasRoom() answers true even in a narrow window, so fitPanes() lets
// the detail pane go below its usual minimum instead of hiding the chat.
void MainSplitViewController::askForChat(bool asked) {
    // The request is for the room there is now, even where the panes were last fitted to another
    // (a resize not fitted yet): it holds until the room changes from this one.
    if (const int width = room(); width > 0) m_fittedRoom = width;
    m_chatAsked = asked;
}

void MainSplitViewController::toggleAIPanel() {
    if (!m_sidebar->selectedApp()) return;
    // Turns round what is shown and not the wish: a chat that is wanted but hidden for lack of
    // room opens at the first toggle.
    const bool visible = !m_reportedVisible;
    askForChat(visible);
    applyAIPanelVisibility(visible, true);
    // The wish must change before fitPanes(). On closing, the old wish would still be true there,
    // and with enough room the chat would open again at once.
    setWantsVisible(visible);
    fitPanes();
    if (visible && m_ai->inputField()->window()) m_ai->inputField()->setFocus(Qt::OtherFocusReason);
}

void MainSplitViewController::openChat(const TrackedApp& app, const Insight& insight,
                                       const std::optional<QString>& question) {
    // Checked before anything changes, so a request without an app or a backend leaves the panel
    // and the saved wish as they were.
    if (!m_sidebar->selectedApp() || !m_ai->chatBackend()) return;
    askForChat(true);
    applyAIPanelVisibility(true, true);
    setWantsVisible(true);
    fitPanes();
    m_ai->setHistoryVisible(false, true);
    m_ai->startChat(question.value_or(insight.chatOpeningPrompt(app.name)), insight.title,
                    ChatSuggestions::forInsight(insight));
}

AIContext MainSplitViewController::currentChatContext() const {
    AIContext context;
    context.app = m_sidebar->selectedApp();
    context.viewDescription = m_detail->chatViewDescription();
    context.surface = m_detail->chatSurface();
    // Stays true without an app or a store; only a lookup that finds no report data makes it
    // false.
    context.hasData = true;
    if (context.app && m_services.store)
        context.hasData = DataStore::hasAnyReportData(m_services.store->dailyMetrics(context.app->id, true));
    return context;
}

// The sidebar's width includes the rail, while the stored width and the list's limits do not. Add
// railWidth before passing a list width to moveSidebarDivider().
double MainSplitViewController::listWidth() const {
    return m_sidebar->width() - railWidth;
}

// Trades width between the sidebar and the detail pane and leaves the chat's share alone. Sizes of
// 300, 900 and 350 with a sidebar of 260 become 260, 940 and 350.
void MainSplitViewController::moveSidebarDivider(int sidebarWidth) {
    QList<int> sizes = m_splitter->sizes();
    if (sizes.size() < 3) return;
    const int total = sizes.at(0) + sizes.at(1);
    sizes[0] = sidebarWidth;
    sizes[1] = std::max(0, total - sidebarWidth);
    m_splitter->setSizes(sizes);
}

// Runs once, at the splitter's first show, when sizes begin to mean something. A stored list width
// is brought within the list's limits before the divider moves.
void MainSplitViewController::firstAppearance() {
    qsw::UserDefaults& defaults = splitDefaults(m_services);
    if (const std::optional<double> stored = UIState::load(defaults).sidebarWidth) {
        const double w = *stored;
        moveSidebarDivider(w <= SidebarViewController::minimumListWidth
                               ? railWidth + SidebarViewController::minimumListWidth
                               : int(std::min<double>(w, SidebarViewController::maximumListWidth)) +
                                     railWidth);
    }
    // Set only after the divider was placed, so that the moves and resizes this caused are not
    // answered with a restore.
    m_didRestoreSidebarWidth = true;
    // Taken from the stored value and not from the divider: in a narrow window the list may have
    // come out smaller, and restoreUserSidebarWidth() can widen it towards this value later.
    if (const std::optional<double> stored = UIState::load(defaults).sidebarWidth)
        m_userSidebarWidth = std::clamp<double>(*stored, SidebarViewController::minimumListWidth,
                                                SidebarViewController::maximumListWidth);
    else
        m_userSidebarWidth = listWidth();
    if (saveSidebarWidth) saveSidebarWidth(listWidth());
    // From here on appSelected() and fitPanes() may show or hide the chat as well.
    m_didRestoreAIPanel = true;
    if (m_wantsVisible && m_sidebar->selectedApp()) applyAIPanelVisibility(chatHasRoom(), false);
    fitPanes();
}

// Answers the width the panes can share, or 0 while it is unknown; callers must treat 0 as no
// measurement.
int MainSplitViewController::room() const {
    // A scroll area not shown yet has no size of its own.
    if (!m_fit || !m_fit->isVisible()) return 0;
    // This is the viewport's size as if no scroll bar were needed, so a bar that comes or goes
    // does not change the measurement by itself. With 1000 to share and a bar of 15 for content
    // that is too tall, the answer is 985.
    const QSize most = m_fit->maximumViewportSize();
    // Content too tall for the window scrolls down: its scroll bar takes its width from the panes.
    const bool tooTall = m_host->minimumSizeHint().height() > most.height();
    return most.width() - (tooTall ? m_fit->verticalScrollBar()->sizeHint().width() : 0);
}

// An unknown room counts as enough, so a wanted chat is not refused before there is a measurement.
// The list's width is left out of the sum because the list folds before the chat has to go.
bool MainSplitViewController::chatHasRoom() const {
    const int width = room();
    return width <= 0 || m_chatAsked ||
           width >= railWidth + minimumDetailWidth + minimumAIWidth + 2 * m_splitter->handleWidth();
}

// Runs after each change of room and must settle on the same result when run again, since the new
// minimum width can cause another layout request that leads back here. The chat is decided first,
// as the list's share depends on it.
void MainSplitViewController::fitPanes() {
    const int width = room();
    if (width <= 0) return;
    // A request for the chat holds until the room changes.
    if (width != m_fittedRoom) {
        // The first measurement, coming from 0, is no change of room and leaves a request
        // standing.
        if (m_fittedRoom > 0) m_chatAsked = false;
        m_fittedRoom = width;
    }
    // Acts only when the room and the announced state disagree. The wish stays true, so the chat
    // hidden in a narrow window comes back in a wider one.
    if (m_didRestoreAIPanel && m_sidebar->selectedApp() && m_wantsVisible &&
        chatHasRoom() != m_reportedVisible)
        applyAIPanelVisibility(!m_reportedVisible, false);
    // The width taken by all but the list and the detail pane. It is worked out after the step
    // above, which may just have shown or hidden the chat.
    const int beside = railWidth + (isAICollapsed() ? 0 : minimumAIWidth) + 2 * m_splitter->handleWidth();
    const bool list = width >= beside + SidebarViewController::minimumListWidth + minimumDetailWidth;
    // Has to be read before setListFolded() changes the answer.
    const bool unfolds = list && m_sidebar->isListFolded();
    m_sidebar->setListFolded(!list);
    // The minimum shrinks to what the other panes leave, down to 0, so that a narrow window
    // squeezes the detail pane before it has to scroll.
    m_detail->setMinimumWidth(std::clamp(
        width - beside - (list ? SidebarViewController::minimumListWidth : 0), 0, minimumDetailWidth));
    if (unfolds) {
        // An earlier attempt that failed at this same window width would otherwise block the
        // restore of the list just unfolded.
        m_undoneRestoreLayout.reset();
        scheduleSidebarWidthRestore();
    }
}

void MainSplitViewController::sidebarDividerMoved() {
    if (!m_didRestoreSidebarWidth || m_isRestoringSidebarWidth) return;
    // A move without the button held is not the user's choice: it is not stored, and the width
    // chosen earlier is brought back.
    if (!isMouseButtonDown || !isMouseButtonDown()) {
        scheduleSidebarWidthRestore();
        return;
    }
    const double w = listWidth();
    // Widths outside the limits are not remembered, which keeps the near-zero width of a folded
    // list from becoming the user's choice.
    if (w < SidebarViewController::minimumListWidth || w > SidebarViewController::maximumListWidth) return;
    m_userSidebarWidth = w;
    if (saveSidebarWidth) saveSidebarWidth(w);
}

// Many resizes in a row lead to one restore, run from the event loop once the current layout is
// over. With the splitter as its context, the timer does not fire after the splitter is gone.
void MainSplitViewController::scheduleSidebarWidthRestore() {
    if (!m_didRestoreSidebarWidth || m_isRestoringSidebarWidth || m_isSidebarRestoreScheduled) return;
    m_isSidebarRestoreScheduled = true;
    QTimer::singleShot(0, m_splitter, [this] {
        m_isSidebarRestoreScheduled = false;
        restoreUserSidebarWidth();
    });
}

// Only widens the list towards the user's width. It takes no more than the detail pane can spare
// above its minimum, so the list may get back just a part.
void MainSplitViewController::restoreUserSidebarWidth() {
    if (m_sidebar->isListFolded()) return;
    // The half pixel absorbs rounding to whole widths: with 260.4 wanted and 260 shown nothing
    // happens, with 300 wanted it goes on.
    if (!m_userSidebarWidth || !(*m_userSidebarWidth - 0.5 > listWidth())) return;
    const std::pair<int, bool> layout{m_splitter->window() ? m_splitter->window()->width() : 0,
                                      isAICollapsed()};
    // An attempt that fell short with this window width and chat state would fall short again, so
    // it is not repeated until one of them changes.
    if (m_undoneRestoreLayout == layout) return;
    m_undoneRestoreLayout.reset();
    const int spare = m_detail->width() - minimumDetailWidth;
    if (spare < 1) return;
    // With a list of 200, a wish of 300 and 40 to spare, 240 is asked for.
    const double wanted = std::min(listWidth() + spare, *m_userSidebarWidth);
    // Moving the divider resizes the detail pane, and eventFilter() would answer that with another
    // restore; the flag stops it.
    m_isRestoringSidebarWidth = true;
    moveSidebarDivider(int(wanted) + railWidth);
    m_isRestoringSidebarWidth = false;
    // If the list is still at 200 after asking for 240, the splitter did not allow it, and the
    // layout is noted so that later resizes do not try forever.
    if (wanted - 0.5 > listWidth()) m_undoneRestoreLayout = layout;
}

// Only observes: the events go on to their widgets. A resize of the detail pane may mean new width
// to spare for the list, hence the restore.
bool MainSplitViewController::eventFilter(QObject* watched, QEvent* event) {
    // Compared as plain objects: during the splitter's destruction its children's events still pass
    // here, and a QPointer's typed access to an object that is no longer a QSplitter is undefined.
    const QObject* splitter = m_splitterObject.get();
    if (event->type() == QEvent::Show && splitter && watched == splitter && !m_didRestoreSidebarWidth)
        firstAppearance();
    if (event->type() == QEvent::Resize && watched == m_detailObject) scheduleSidebarWidthRestore();
    // The window's size, and the content's height (a scroll bar takes width when it outgrows it).
    if ((event->type() == QEvent::Resize && m_fit && watched == m_fit.get()) ||
        (event->type() == QEvent::LayoutRequest && m_host && watched == m_host.get()))
        fitPanes();
    return QObject::eventFilter(watched, event);
}

// ---- MainContent ----

std::optional<TrackedApp> MainSplitViewController::selectedApp() const {
    return m_sidebar->selectedApp();
}

bool MainSplitViewController::selectApp(const QString& appID) {
    return m_sidebar->selectApp(appID);
}

std::optional<TrackedApp> MainSplitViewController::currentApp() const {
    return m_detail->currentApp();
}

QStringList MainSplitViewController::navigationOrder() const {
    return destinationIDs(m_detail->navigationOrder());
}

QString MainSplitViewController::selectedTabID() const {
    return m_detail->selectedID();
}

void MainSplitViewController::selectTab(const QString& tabID, bool userInitiated) {
    m_detail->selectTab(tabID, userInitiated);
}

bool MainSplitViewController::isReviewsTabSelected() const {
    // This id and the one in showReviewsOfCurrentApp() must stay equal to the tab model's id of
    // the Reviews tab.
    return m_detail->selectedID() == QLatin1String("reviews");
}

void MainSplitViewController::showReviewsOfCurrentApp() {
    m_detail->selectTab(QStringLiteral("reviews"), true);
}

void MainSplitViewController::revealInsight(const std::optional<QString>& insightID) {
    m_detail->revealInsight(insightID);
}

void MainSplitViewController::restoreTabs() {
    m_detail->restoreTabs();
}

void MainSplitViewController::refreshCurrentApp() {
    m_detail->refreshCurrentApp();
}

void MainSplitViewController::editEvents() {
    m_detail->editEvents();
}

QString MainSplitViewController::currentScreenDescription() const {
    return m_detail->currentScreenDescription();
}

bool MainSplitViewController::isChatHistoryVisible() const {
    return m_ai->isHistoryVisible();
}

void MainSplitViewController::setChatHistoryVisible(bool visible) {
    m_ai->setHistoryVisible(visible, true);
}

void MainSplitViewController::focusChatInput() {
    // Does not open the panel: while the chat is hidden the focus stays where it is.
    if (m_reportedVisible) m_ai->inputField()->setFocus(Qt::OtherFocusReason);
}

void MainSplitViewController::endChat() {
    m_ai->endChat();
}

}  // namespace orv
