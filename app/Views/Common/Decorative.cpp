/*
 * Takes marked widgets out of the accessibility tree by way of a dynamic property. Marking sets
 * the property, and a factory registered with Qt on the first marking reads it when an interface
 * for an object is asked for.
 */
#include "app/Views/Common/Decorative.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace orv {

namespace {

const char* const kDecorativeProperty = "orvDecorative";

class DecorativeAccessible : public QAccessibleWidget {
public:
    explicit DecorativeAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        s.focusable = false;
        return s;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

QAccessibleInterface* decorativeFactory(const QString&, QObject* object) {
    // Null hands the object on to Qt's other factories. The widget test is also what makes the
    // static cast below valid.
    if (!object || !object->isWidgetType() || !object->property(kDecorativeProperty).toBool()) return nullptr;
    return new DecorativeAccessible(static_cast<QWidget*>(object));
}

}  // namespace

// Mark a widget before its interface is first asked for, as Qt keeps the interface it made.
void markDecorative(QWidget* widget) {
    static const bool installed = [] {
        QAccessible::installFactory(decorativeFactory);
        return true;
    }();
    (void)installed;
    widget->setProperty(kDecorativeProperty, true);
    widget->setFocusPolicy(Qt::NoFocus);
}

bool isDecorative(const QWidget* widget) {
    return widget && widget->property(kDecorativeProperty).toBool();
}

}  // namespace orv
