#pragma once
// What the agent asks of its tray module (libOrvennaAgentTray.so, beside the executable). The agent
// itself links no GUI library: a headless agent never maps Qt Gui, Qt Widgets and what they pull in.
// Where a display is present main() opens the module and lets it make the QApplication; the tray's
// menu and icon live in the module, its behaviour (MenuExtraController) stays in the agent.
//
// Both sides are built from this one header in one build; `abiVersion` still refuses a module left
// over from another build. Change it whenever this header changes.
#include <QString>
#include <functional>
#include <memory>

class QCoreApplication;
class QIcon;
class QObject;

namespace orv {

// The tray's menu and icon. Main thread only; the handlers run on the main thread, from the menu's
// and the icon's signals, never inside a call to the view.
class MenuExtraView {
public:
    struct Handlers {
        // The menu's "Show Orvenna", and a left click on the icon.
        std::function<void()> showApp;
        std::function<void()> refreshNow;
        std::function<void()> quitEverything;
        // Just before the menu opens.
        std::function<void()> menuNeedsUpdate;
    };

    // The square sizes the tray image is drawn in; the tray picks the one that fits its panel.
    static constexpr int imageSizes[] = {16, 22, 24, 32, 48, 64};

    virtual ~MenuExtraView() = default;

    virtual void setRefreshItem(const QString& title, bool enabled) = 0;

    // The menu (a QMenu) and its refresh item (a QAction), for whoever links the widgets to look at.
    virtual QObject* menu() = 0;
    virtual QObject* refreshItem() = 0;
    // The tray icon (a QSystemTrayIcon); null where the desktop has no system tray.
    virtual QObject* statusItem() = 0;
};

// The module's one exported symbol, `orvMenuExtraTrayEntry`, returns this table.
struct MenuExtraTrayEntry {
    static constexpr int currentABIVersion = 2;
    static constexpr const char* symbolName = "orvMenuExtraTrayEntry";

    int abiVersion;
    // A QApplication over main()'s arguments (`argc` must outlive it).
    QCoreApplication* (*makeApplication)(int& argc, char** argv);
    // True when the desktop offers a system tray. Only in a QApplication.
    bool (*systemTrayAvailable)();
    // Builds the menu and, when the desktop has a system tray, shows the icon at once with the image
    // at `imagePath` and `toolTip`. Only in a QApplication.
    MenuExtraView* (*makeView)(MenuExtraView::Handlers handlers, const QString& imagePath,
                               const QString& toolTip);
    // The tray image, in colour so that it reads on light and dark panels alike (nothing tints a tray
    // icon on this desktop): the asset at `path` drawn in each of imageSizes, or a drawn chart symbol
    // on a coloured tile when the asset is missing or empty.
    QIcon (*menuExtraImage)(const QString& path);
};

using MenuExtraTrayEntryFunction = const MenuExtraTrayEntry* (*)();

}  // namespace orv
