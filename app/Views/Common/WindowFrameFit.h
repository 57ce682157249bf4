#pragma once
// Keeps the whole frame of a window, the window manager's title bar and borders included, inside its
// screen's available area. Qt places a window by its client area (QWidget::geometry()), and on X11 the
// window manager adds its frame around that client area only once it maps the window: a window placed
// at the top of the area, or as tall as the area, gets its title bar above the screen.
//
// Before a window is framed its frame is estimated (another framed window's, else the style's title
// bar height above it); once the window manager has framed it, keepOnScreen() checks the real frame and
// moves the window back inside, cut to the area, when it runs over the edges.
//
// Main thread.
#include <QMargins>
#include <QRect>
#include <functional>
#include <optional>

class QWidget;

namespace orv {

class WindowFrameFit {
public:
    WindowFrameFit() = delete;

    // The frame around `window`'s client area: its own once framed, else the estimate above.
    static QMargins frameMargins(const QWidget& window);
    // The available area of the window's screen, or of the primary screen; none without a screen.
    static std::optional<QRect> availableArea(const QWidget& window);

    // Sizes `window` down to what the area leaves for it (never below its minimum size) and centres
    // its frame in the area; then keepOnScreen().
    static void centre(QWidget& window);
    // The client area `window` is moved to so that its frame lies inside the area: the top-left corner
    // kept where it can be, the size cut where the area is smaller. Its geometry when there is no area.
    static QRect constrainedGeometry(const QWidget& window);
    // From now on, whenever `window` is shown, looks at its frame once the window manager has framed
    // it and, when the frame runs over the area, moves the window inside through `apply` (a main
    // window's own setter; by default QWidget::setGeometry). Installing it twice keeps one watcher.
    static void keepOnScreen(QWidget& window, std::function<void(const QRect&)> apply = {});
};

}  // namespace orv
