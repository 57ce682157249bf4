#pragma once
// The content of every main window: a splitter of three panes, the sidebar (248 to 418 wide, its rail
// included), the detail pane (at least 560) and the AI chat panel (280 to 480, collapsible, hidden at
// first), with the toast stack floating over them. It wires the panes together: the sidebar's choice
// of app and its view picks, closes and moves go to the detail pane, whose navigation goes back to
// the sidebar; the chat panel asks for the context of each message here.
//
// The panel's visibility follows the user's preference ("aiPanelVisible"): toggling the panel and
// collapsing it by hand change the preference, hiding it because no app is selected does not. The
// sidebar keeps the width the user dragged it to (the list beside the rail, 150 to 320): when the
// window narrows or the panel opens it gives way, and it grows back as soon as the detail pane has
// more than its 560.
//
// The panes fit the room the window has before the window grows past its screen: with too little
// room for everything the sidebar folds to its rail, then the chat panel folds (its preference kept:
// it comes back with the room, and asking for it shows it all the same), and the detail pane gives up
// width below its 560; what is still missing scrolls, the whole content in one scroll area.
//
// Only the primary window saves window state: the splitter under "MainSplitView", the sidebar width,
// the detail tabs, the selected app and the collapsed groups; disableWindowStatePersistence() turns
// all of it off for the other windows (before the window shows; there is no way back).
//
// Main thread.
#include <QPointer>
#include <QScrollArea>
#include <QSplitter>
#include <functional>
#include <memory>
#include <optional>

#include "Model/Insights/Insight.h"
#include "app/Models/AI/AIContext.h"
#include "app/ViewControllers/Shell/MainContent.h"
#include "app/ViewControllers/Shell/MainWindowServices.h"

namespace orv {

class AIChatViewController;
class DetailTabViewController;
class SidebarViewController;
class ToastStackView;

class MainSplitViewController : public MainContent {
    Q_OBJECT
public:
    static constexpr const char* splitViewKey = "MainSplitView";
    static constexpr const char* aiPanelVisibleKey = "aiPanelVisible";
    static constexpr int railWidth = 98;
    static constexpr int minimumDetailWidth = 560;
    static constexpr int minimumAIWidth = 280;
    static constexpr int maximumAIWidth = 480;

    explicit MainSplitViewController(MainWindowServices services);
    ~MainSplitViewController() override;

    SidebarViewController* sidebarViewController() const { return m_sidebar; }
    DetailTabViewController* detailViewController() const { return m_detail; }
    AIChatViewController* aiChatViewController() const { return m_ai; }
    QSplitter* splitter() const { return m_splitter; }
    // The scroll area around the panes (the content's widget).
    QScrollArea* fitArea() const { return m_fit; }
    ToastStackView* toastStack() const { return m_toasts; }

    std::function<void(double width)> saveSidebarWidth;
    std::function<bool()> isMouseButtonDown;

    void disableWindowStatePersistence();
    bool persistsWindowState() const { return m_persists; }
    void toggleAIPanel();
    bool wantsAIPanel() const { return m_wantsVisible; }
    bool reportedAIPanelVisible() const { return m_reportedVisible; }
    // A chat about a card of the Insights tab, opening with `question` or else the card's own opening.
    void openChat(const TrackedApp& app, const Insight& insight, const std::optional<QString>& question);
    AIContext currentChatContext() const;
    // The list width: the sidebar's width without the rail.
    double listWidth() const;
    const std::optional<double>& userSidebarWidth() const { return m_userSidebarWidth; }
    // The user dragged the divider between sidebar and detail (the splitter's handle 1).
    void sidebarDividerMoved();
    void restoreUserSidebarWidth();

    // ---- MainContent ----
    QWidget* widget() override;
    QWidget* toolbarTitleView() override;
    // The app rail, the sidebar, the detail pane and the chat.
    QList<QWidget*> tabRegions() override;
    std::optional<TrackedApp> selectedApp() const override;
    bool selectApp(const QString& appID) override;
    std::optional<TrackedApp> currentApp() const override;
    QStringList navigationOrder() const override;
    QString selectedTabID() const override;
    void selectTab(const QString& tabID, bool userInitiated) override;
    bool isReviewsTabSelected() const override;
    void showReviewsOfCurrentApp() override;
    void revealInsight(const std::optional<QString>& insightID) override;
    void restoreTabs() override;
    void refreshCurrentApp() override;
    void editEvents() override;
    QString currentScreenDescription() const override;
    bool isAIPanelVisible() const override { return m_reportedVisible; }
    bool isChatHistoryVisible() const override;
    void toggleInspector() override { toggleAIPanel(); }
    void setChatHistoryVisible(bool visible) override;
    void focusChatInput() override;
    void endChat() override;
    void setPersistsWindowState(bool persists) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void appSelected(const std::optional<TrackedApp>& app);
    void applyAIPanelVisibility(bool visible, bool animated);
    void syncAIPanelVisibilityFromCollapse();
    bool isAICollapsed() const;
    void setWantsVisible(bool visible);
    void firstAppearance();
    void scheduleSidebarWidthRestore();
    void moveSidebarDivider(int sidebarWidth);
    // The width the panes have, without scroll bars; 0 before the first layout.
    int room() const;
    bool chatHasRoom() const;
    // Folds and unfolds the sidebar's list and the chat, and sets the detail pane's minimum, for the
    // room there is.
    void fitPanes();
    // Records a request for the chat (or its withdrawal) made now.
    void askForChat(bool asked);

    MainWindowServices m_services;
    // The window's content: the splitter, with the toast overlay floating above its panes (a child
    // of the splitter itself would become a fourth pane), in the scroll area that takes what the
    // window has no room for.
    QPointer<QScrollArea> m_fit;
    QPointer<QWidget> m_host;
    QPointer<QSplitter> m_splitter;
    SidebarViewController* m_sidebar;
    DetailTabViewController* m_detail;
    AIChatViewController* m_ai;
    // The splitter and the detail pane as plain objects, for the event filter: their events still
    // arrive while they are destroyed, when a typed pointer to them may no longer be used.
    QPointer<QObject> m_splitterObject;
    const QObject* m_detailObject;
    ToastStackView* m_toasts = nullptr;
    bool m_persists = true;
    bool m_wantsVisible = false;
    bool m_reportedVisible = false;
    bool m_started = false;
    bool m_restoredSplitState = false;
    bool m_firstAppearanceQueued = false;
    bool m_didRestoreSidebarWidth = false;
    bool m_didRestoreAIPanel = false;
    std::optional<double> m_userSidebarWidth;
    bool m_isRestoringSidebarWidth = false;
    bool m_isSidebarRestoreScheduled = false;
    std::optional<std::pair<int, bool>> m_undoneRestoreLayout;
    // The user asked for the chat (toggle, an insight's chat) since the room last changed: it shows
    // even where it has no room.
    bool m_chatAsked = false;
    int m_fittedRoom = 0;
};

}  // namespace orv
