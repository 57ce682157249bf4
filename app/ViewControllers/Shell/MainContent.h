#pragma once
// What a main window shows under its toolbar: the sidebar of apps, the tabbed detail pane with its
// dashboard, and the AI chat panel. The window shell (AppDelegate, MainWindow) reaches them only
// through this interface: it selects apps and tabs for deep links, cycles the views, asks for the
// current app for the toolbar and menus, and toggles the chat panel. The main window's own panes
// implement it; EmptyMainContent stands in until they exist.
//
// Main thread; owned by its main window.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "Model/Accounts/TrackedApp.h"

class QWidget;

namespace orv {

class MainContent : public QObject {
    Q_OBJECT
public:
    virtual ~MainContent() = default;

    // The window's central widget, and the view the toolbar shows as the pane's title.
    virtual QWidget* widget() = 0;
    virtual QWidget* toolbarTitleView() = 0;
    // The content's regions in reading order for Tab (TabStops::setRegions), a region inside
    // another before it; none by default.
    virtual QList<QWidget*> tabRegions() { return {}; }

    // ---- sidebar ----
    virtual std::optional<TrackedApp> selectedApp() const = 0;
    // Selects the tracked app and shows it; false when it is not in the list.
    virtual bool selectApp(const QString& appID) = 0;

    // ---- detail pane ----
    // The app the dashboard shows.
    virtual std::optional<TrackedApp> currentApp() const = 0;
    // The tab ids the keyboard cycles through, in order, and the selected one ("" for none).
    virtual QStringList navigationOrder() const = 0;
    virtual QString selectedTabID() const = 0;
    virtual void selectTab(const QString& tabID, bool userInitiated) = 0;
    // Whether the selected tab is the pinned Reviews tab; pointing it at the current app again.
    virtual bool isReviewsTabSelected() const = 0;
    virtual void showReviewsOfCurrentApp() = 0;
    // Switches to the Insights tab and reveals one insight (none: the tab alone).
    virtual void revealInsight(const std::optional<QString>& insightID) = 0;
    // Rebuilds the graph and comparison tabs the primary window saved.
    virtual void restoreTabs() = 0;
    // The dashboard's refresh of its app (nothing when it is syncing), and its events editor.
    virtual void refreshCurrentApp() = 0;
    virtual void editEvents() = 0;
    // A short text naming the selected tab ("none" without one).
    virtual QString currentScreenDescription() const = 0;

    // ---- AI chat panel ----
    virtual bool isAIPanelVisible() const = 0;
    virtual bool isChatHistoryVisible() const = 0;
    // With an app selected, shows a hidden panel or hides a shown one; without one, nothing.
    virtual void toggleInspector() = 0;
    virtual void setChatHistoryVisible(bool visible) = 0;
    virtual void focusChatInput() = 0;
    // Keeps a half-streamed answer as an interrupted message and ends the live chat (the window closes).
    virtual void endChat() = 0;
    // False for every window but the primary: its tabs, selection and sidebar are then not saved.
    virtual void setPersistsWindowState(bool persists) = 0;

Q_SIGNALS:
    // The panel was shown or hidden (visible, animated), and the chat history was.
    void aiPanelVisibilityChanged(bool visible, bool animated);
    void aiChatHistoryVisibilityChanged(bool visible);
};

}  // namespace orv
