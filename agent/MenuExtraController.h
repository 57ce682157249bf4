#pragma once
// The agent's tray item: lets the user open the application, refresh every app now, or quit both
// programs while the application is closed. It owns the tray icon and its menu; the delegate creates
// it while the "showMenuExtra" setting is on and drops it (which removes the icon) when it goes off.
//
// The menu and icon are widgets from the tray module (MenuExtraTray), so the controller exists only in
// a QApplication; the tray icon only where the desktop offers a system tray (canShow()). Without one
// the menu is still built, which is how the tests see it on the offscreen platform.
//
// The refresh item's title follows the refresh state each time the menu opens, never while it is
// open. Quitting tells the connected clients first, then ends the agent after a pause that outlives
// this controller (its timer is bound to the listener, which lives as long as the process).
//
// Main thread only. The actions return at once: the refresh and the delayed termination run later.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "agent/MenuExtraView.h"

namespace orv {

class AgentXPCListener;
class MenuExtraTray;

class MenuExtraController : public QObject {
    Q_OBJECT
public:
    struct Actions {
        // The apps syncing now; the refresh item is disabled while any does.
        std::function<QStringList()> syncingAppIDs;
        // Refreshes every app; calls `done` once the sweep has ended, on the main thread, never
        // inside the call, and not at all once `context` is gone.
        std::function<void(QObject* context, std::function<void()> done)> refreshAll;
        // The daily ratings check, run only when it is due at `now`.
        std::function<void(const QDateTime& now)> ratingsSweepIfDue;
        // Opens the application without a link.
        std::function<void()> showApp;
        // Ends the agent.
        std::function<void()> terminate;
        // Default: the current time.
        std::function<QDateTime()> now;
        // The pause between telling the clients and ending the agent.
        int quitDelayMs = 500;
        // The tray image (the application's icon); a missing or empty one falls back to a drawn
        // chart symbol.
        QString imagePath = QStringLiteral(":/agent/Orvenna.svg");
        // The icon's tool tip (toolTip() below).
        QString toolTip = QStringLiteral("Orvenna");
    };

    // "Orvenna" for the user's own data folder; with another one, "Orvenna — <folder>" (the home
    // folder written as "~"), so that the icons of agents of several folders can be told apart.
    static QString toolTip(const QString& dataFolder, const QString& defaultDataFolder, const QString& home);

    // True when this process is a QApplication, `tray` is there and the desktop has a system tray.
    static bool canShow(const MenuExtraTray* tray);
    // True when this process is a QApplication (main() made one because a display was present).
    static bool displayInUse();
    // True when a graphical session is reachable (X11 or Wayland): main() then opens the tray module
    // and has it make a QApplication.
    static bool displayPresent();

    // Builds the menu through `tray` and, when the desktop has a system tray, shows the icon at once.
    // `listener` outlives this controller.
    MenuExtraController(AgentXPCListener& listener, const MenuExtraTray& tray, Actions actions,
                        QObject* parent = nullptr);
    ~MenuExtraController() override;

    MenuExtraView& view() { return *m_view; }

    // Just before the menu opens: "Refreshing…" and disabled while any app syncs, else "Refresh Now".
    void menuNeedsUpdate();

    void showApp();
    void refreshNow();
    void quitEverything();

private:
    AgentXPCListener& m_listener;
    Actions m_actions;
    std::unique_ptr<MenuExtraView> m_view;
};

}  // namespace orv
