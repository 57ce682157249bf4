/*
 * Installs a factory that gives combo boxes an interface reading name, value, state and children
 * live from the box. The item list is child 0 and the line edit of an editable box child 1;
 * childCount(), child() and indexOfChild() must agree on that numbering. Both actions offered do
 * the same: they open the pop-up, or close it if it is open.
 */
#include "app/Views/Common/ComboBoxAccessible.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

namespace orv {

namespace {

// Every pop-up: one may be asked for its interface (when its choice changes) before it is named.
QAccessibleInterface* comboBoxFactory(const QString&, QObject* object) {
    // The cast accepts subclasses of QComboBox too; for other objects null leaves the answer to
    // other factories.
    auto* comboBox = qobject_cast<QComboBox*>(object);
    return comboBox ? new ComboBoxAccessible(comboBox) : nullptr;
}

}  // namespace

ComboBoxAccessible::ComboBoxAccessible(QComboBox* comboBox)
    : QAccessibleWidget(comboBox, QAccessible::ComboBox) {}

void ComboBoxAccessible::install() {
    // Later calls find the static already initialised and add nothing.
    static const bool installed = [] {
        QAccessible::installFactory(comboBoxFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

QComboBox* ComboBoxAccessible::comboBox() const {
    return static_cast<QComboBox*>(widget());
}

// The name may fall back on the value, but the value never asks for the name, so the call to
// itself ends after one step.
QString ComboBoxAccessible::text(QAccessible::Text kind) const {
    switch (kind) {
        case QAccessible::Name:
            // Without a name of its own, its choice, as Qt reads it here.
            return comboBox()->accessibleName().isEmpty() ? text(QAccessible::Value)
                                                          : comboBox()->accessibleName();
        case QAccessible::Value:
            // In an editable box this is the text as typed, which need not match an item.
            return comboBox()->isEditable() && comboBox()->lineEdit() ? comboBox()->lineEdit()->text()
                                                                      : comboBox()->currentText();
        default:
            return QAccessibleWidget::text(kind);
    }
}

QAccessible::State ComboBoxAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    state.expanded = comboBox()->view() && comboBox()->view()->isVisible();
    // Kept the exact opposite of expanded, so the two are never reported together.
    state.collapsed = !state.expanded;
    state.editable = comboBox()->isEditable();
    return state;
}

// The list of items (shown while the pop-up is open), then the text field of an editable one.
int ComboBoxAccessible::childCount() const {
    return comboBox()->isEditable() && comboBox()->lineEdit() ? 2 : 1;
}

QAccessibleInterface* ComboBoxAccessible::child(int index) const {
    if (index == 0 && comboBox()->view()) return QAccessible::queryAccessibleInterface(comboBox()->view());
    if (index == 1 && comboBox()->isEditable() && comboBox()->lineEdit())
        return QAccessible::queryAccessibleInterface(comboBox()->lineEdit());
    return nullptr;
}

int ComboBoxAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child) return -1;
    if (child->object() == comboBox()->view()) return 0;
    // lineEdit() is null unless the box is editable; without the first test, a child whose object
    // is gone would match that null and be taken for the text field.
    if (comboBox()->lineEdit() && child->object() == comboBox()->lineEdit()) return 1;
    return -1;
}

QStringList ComboBoxAccessible::actionNames() const {
    return {showMenuAction(), pressAction()};
}

void ComboBoxAccessible::doAction(const QString& actionName) {
    // Action names other than the two offered are ignored.
    if (actionName != showMenuAction() && actionName != pressAction()) return;
    if (comboBox()->view() && comboBox()->view()->isVisible())
        comboBox()->hidePopup();
    else
        comboBox()->showPopup();
}

QStringList ComboBoxAccessible::keyBindingsForAction(const QString&) const {
    return {};
}

}  // namespace orv
