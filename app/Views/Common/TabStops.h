#pragma once
// Tab stops made after their window was built: the focus chain takes a new widget at its end, after
// the panes that follow its container on screen. Placing them puts them where their container stands.
//
// A window may name its regions in reading order (a main window: its toolbar, the app rail, the
// sidebar, the detail pane, the chat): Tab then goes round them in that order whatever was made when.
// Within a region the stops keep their order in the focus chain, and a container that follows its
// tree puts its stops in the order its widgets stand in it (a chat transcript that grows long after
// the window was built); stops in no region come after the last region.
//
// Main thread.
#include <QList>

class QWidget;

namespace orv {

class TabStops {
public:
    TabStops() = delete;

    // Puts `stops` (inside `container`), in this order, after the last Tab stop before `container`
    // in its window's focus chain that is not inside it; nothing moves when none is before it.
    static void placeInContainer(QWidget& container, const QList<QWidget*>& stops);
    // The Tab stops inside `widget`, in the order they were made.
    static QList<QWidget*> within(const QWidget& widget);

    // `regions` lie inside `window`; a region inside another is named before it (the rail before the
    // sidebar that holds it).
    static void setRegions(QWidget& window, const QList<QWidget*>& regions);
    static void followTree(QWidget& container);
    // The stop after (before) `from` in its window's reading order; none when the window names no
    // regions or `from` is no stop of it.
    static QWidget* next(QWidget& from, bool forward);
    // The first stop after (the last before) every stop inside `container`, in its window's reading
    // order; none when the window names no regions.
    static QWidget* nextOutside(const QWidget& container, bool forward);
};

}  // namespace orv
