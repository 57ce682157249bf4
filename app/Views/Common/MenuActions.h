#pragma once
// The one way the application adds a menu item that does something: the item's value is captured in
// the work it runs, never parked in QAction::data and read back. The work runs when the item is
// triggered, bounded by `context`'s life.
//
// Main thread.
#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QObject>
#include <utility>

namespace orv {

struct MenuItemState {
    // A check mark: a checked item is always checkable; `checkable` makes an unchecked one so too.
    bool checked = false;
    bool checkable = false;
    bool enabled = true;
    QIcon icon;

    // An item checked when `on`.
    static MenuItemState checkmark(bool on) {
        MenuItemState state;
        state.checked = on;
        return state;
    }
    // One of a set of choices, each checkable, with its icon.
    static MenuItemState choice(bool on, const QIcon& icon) {
        MenuItemState state = checkmark(on);
        state.checkable = true;
        state.icon = icon;
        return state;
    }
    static MenuItemState enabledIf(bool on) {
        MenuItemState state;
        state.enabled = on;
        return state;
    }
};

template <class Work>
QAction* addMenuAction(QMenu* menu, const QString& title, QObject* context, Work&& work,
                       const MenuItemState& state = {}) {
    QAction* action = state.icon.isNull() ? menu->addAction(title) : menu->addAction(state.icon, title);
    action->setCheckable(state.checkable || state.checked);
    action->setChecked(state.checked);
    action->setEnabled(state.enabled);
    QObject::connect(action, &QAction::triggered, context, std::forward<Work>(work));
    return action;
}

}  // namespace orv
