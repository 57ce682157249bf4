#pragma once
// Tab stops made after their window was built: the focus chain takes a new widget at its end, after
// the panes that follow its container on screen. Placing them puts them where their container stands.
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
};

}  // namespace orv
