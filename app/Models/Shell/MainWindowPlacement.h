#pragma once
// Where a main window goes and how big it is: the first fit to the screen, the checks of a restored
// frame, the cascade of a new window, and the size guard that keeps the size the user last gave a
// window against shrinking the user did not ask for. All in logical pixels with y growing
// downwards (a window's top edge is its y).
//
// The rectangles given and returned are a window's client area (what QWidget::geometry() is); the
// window manager's frame, title bar included, lies around it by `frame`. Every rule holds for the
// whole frame: the client area is placed in the visible area less the frame, so a title bar never
// ends up above the screen's top edge.
//
// Pure; any thread.
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

namespace orv {

class MainWindowPlacement {
public:
    MainWindowPlacement() = delete;

    static constexpr int contentWidth = 1160;
    static constexpr int contentHeight = 780;
    static constexpr int minimumWidth = 1090;
    static constexpr int minimumHeight = 500;
    static constexpr int cascadeOffset = 22;
    // A fitted window's height: the visible height less this, kept between contentHeight and
    // maximumFittedHeight and never above the visible height.
    static constexpr int fitMargin = 80;
    static constexpr int maximumFittedHeight = 1100;
    // A restored frame narrower than this is replaced; one lower than restoredMinimumHeight grows.
    static constexpr int restoredMinimumWidth = 1000;
    static constexpr int restoredMinimumHeight = 850;

    // What is left of `area` for a client area once `frame` is around it.
    static QRect clientArea(const QRect& area, const QMargins& frame);
    // The smallest client area a main window may be given: minimumWidth by minimumHeight, less where
    // the area has no room for it with its frame around.
    static QSize minimumSize(const QRect& visibleArea, const QMargins& frame = {});

    // The frame of a window fitted to a screen's visible area: at most 1160 wide, centred.
    static QRect fitted(const QRect& visibleArea, const QMargins& frame = {});
    // A frame of size `size` centred in `area` (not cut: a larger one runs over its edges).
    static QRect centred(const QSize& size, const QRect& area, const QMargins& frame = {});
    // `size` cut to the area, then centred in it.
    static QRect centredInside(const QSize& size, const QRect& area, const QMargins& frame = {});
    // `frame` moved (and, when larger than the area, cut) so that it lies inside `area`, its top-left
    // corner kept where it can be.
    static QRect constrained(const QRect& client, const QRect& area, const QMargins& frame = {});

    // What a restored frame becomes: narrower than 1000, the 1160 by 780 content size centred in the
    // area; lower than min(visible height, 850), that height with the top edge kept; then always moved
    // and cut to lie inside the area (a frame saved on a larger screen or at a smaller scale).
    static QRect restored(const QRect& savedFrame, const QRect& visibleArea, const QMargins& frame = {});
    // A shown sheet's client area grown to `height` about its middle: no taller than the area leaves
    // for it with its frame `margin` away from the area's top and bottom, and moved so that its whole
    // frame stays inside that, its title bar included.
    static QRect grownAboutItsMiddle(const QRect& client, int height, const QRect& visibleArea,
                                     const QMargins& frame, int margin);
    // The tallest client area such a sheet may grow to.
    static int tallestGrownHeight(const QRect& visibleArea, const QMargins& frame, int margin);
    // A new window's frame beside `reference`: 22 right and 22 down, same size, inside the area when
    // there is one.
    static QRect cascaded(const QRect& reference, const std::optional<QRect>& visibleArea,
                          const QMargins& frame = {});

    // "(1160.0, 780.0)": the form of sizes in the resize log lines.
    static QString sizeText(const QSizeF& size);
};

// The size guard of one main window. intendedSize is the size the user last gave the window (or
// the size it had when the guard was installed). A change of 1 pixel or less is never a shrink.
class WindowSizeGuard {
public:
    explicit WindowSizeGuard(QSize intendedSize = {}) : m_intended(intendedSize) {}

    QSize intendedSize() const { return m_intended; }
    void setIntendedSize(QSize size) { m_intended = size; }

    bool isShrink(const QSize& size) const;
    // The size to give the window for a proposed change: an interactive change as proposed, a
    // shrink that is not interactive refused (the current size stays).
    QSize willResize(const QSize& proposed, const QSize& current, bool interactive) const;
    // After a resize: an interactive one becomes the intended size; a shrink that was not
    // interactive answers the frame to restore (intended size, top-left corner kept, inside the area);
    // anything else changes nothing.
    std::optional<QRect> didResize(const QRect& frame, bool interactive,
                                   const std::optional<QRect>& visibleArea, const QMargins& margins = {});

private:
    QSize m_intended;
};

}  // namespace orv
