#pragma once
// One main window as AppDelegate keeps it: the window, its content, its toolbar and the toolbar's
// items, whether it is the primary window, and its size guard. Made by AppDelegate::makeMainWindow,
// released on the main thread when a secondary window has closed.
#include <QHash>
#include <QPointer>
#include <QString>
#include <QToolBar>
#include <memory>

#include "app/MainWindow.h"
#include "app/Models/Shell/MainWindowPlacement.h"
#include "app/ViewControllers/Shell/MainContent.h"
#include "app/Views/AI/AIModeControl.h"

class QAction;

namespace orv {

struct MainWindowContext {
    // The toolbar item identifiers.
    static constexpr const char* refreshItem = "refresh";
    static constexpr const char* eventsItem = "events";
    static constexpr const char* contentTitleItem = "contentTitle";
    static constexpr const char* aiChatModeItem = "aiChatMode";

    QPointer<MainWindow> window;
    std::unique_ptr<MainContent> content;
    QPointer<QToolBar> toolbar;
    bool isPrimary = false;
    // Empty until the guard is installed.
    WindowSizeGuard sizeGuard;
    bool hasResizeGuard = false;
    QPointer<AIModeControl> aiModeControl;
    // The toolbar's items by identifier.
    QHash<QString, QAction*> toolbarItems;
};

}  // namespace orv
