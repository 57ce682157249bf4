/*
 * Lets buttons be marked, through a dynamic property, as one choice among several, and answers for
 * them with an interface of the radio button role. The factory checks each object Qt asks about
 * for that mark, so unmarked buttons keep their usual interface. Name, state and press go straight
 * to the button, and nothing is cached here.
 */
#include "app/Views/Common/ChoiceButtonAccessible.h"

#include <QAbstractButton>

namespace orv {

namespace {

constexpr const char* oneChoiceProperty = "orvOneChoice";

QAccessibleInterface* choiceFactory(const QString&, QObject* object) {
    auto* button = qobject_cast<QAbstractButton*>(object);
    // Null passes the object on to the other factories and to Qt's own widget interfaces.
    return button && button->property(oneChoiceProperty).toBool() ? new ChoiceButtonAccessible(button)
                                                                  : nullptr;
}

}  // namespace

ChoiceButtonAccessible::ChoiceButtonAccessible(QAbstractButton* button)
    : QAccessibleWidget(button, QAccessible::RadioButton) {
    addControllingSignal(QStringLiteral("toggled(bool)"));
}

void ChoiceButtonAccessible::markAsOneChoice(QAbstractButton& button) {
    // The static's initialiser runs on the first call alone, however many buttons are marked.
    static const bool installed = [] {
        QAccessible::installFactory(choiceFactory);
        return true;
    }();
    Q_UNUSED(installed);
    button.setProperty(oneChoiceProperty, true);
}

QAbstractButton* ChoiceButtonAccessible::button() const {
    return static_cast<QAbstractButton*>(widget());
}

QString ChoiceButtonAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Name && button()->accessibleName().isEmpty()) return button()->text();
    return QAccessibleWidget::text(kind);
}

QAccessible::State ChoiceButtonAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    state.checked = button()->isChecked();
    return state;
}

QStringList ChoiceButtonAccessible::actionNames() const {
    return {pressAction()};
}

void ChoiceButtonAccessible::doAction(const QString& actionName) {
    // click() does nothing on a disabled button and otherwise emits the signals of a real press.
    if (actionName == pressAction()) button()->click();
}

}  // namespace orv
