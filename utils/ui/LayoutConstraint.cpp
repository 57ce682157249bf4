/*
 * Stores each installed constraint in a hidden child object of its first item, so a widget's
 * constraints are found by searching its children and are released with it. Setters that change a
 * value, and install() for an active constraint, go through relayout(), which invalidates the
 * AnchorLayout found for the first item; no geometry is computed here.
 */
#include "utils/ui/LayoutConstraint.h"

#include <atomic>

#include "utils/ui/AnchorLayout.h"

namespace qsw {

namespace {

constexpr const char* kHolderName = "qsw.layoutConstraints";

// The constraints a widget keeps, as a child object so they go with it.
class ConstraintHolder : public QObject {
public:
    explicit ConstraintHolder(QWidget* widget) : QObject(widget) {
        setObjectName(QString::fromLatin1(kHolderName));
    }
    QList<LayoutConstraintRef> constraints;
};

// Looks at direct children only, so the holder of a nested widget is not mistaken for this one.
// The name filters first and the cast then confirms the type, since another child could bear the
// same name. With `make` false the widget is left untouched, which lets installedOn() take a const
// widget; a null widget gives null either way.
ConstraintHolder* holderOf(const QWidget* widget, bool make) {
    if (!widget) return nullptr;
    for (QObject* child : widget->children())
        if (child->objectName() == QLatin1String(kHolderName))
            if (auto* holder = dynamic_cast<ConstraintHolder*>(child)) return holder;
    return make ? new ConstraintHolder(const_cast<QWidget*>(widget)) : nullptr;
}

QString attributeName(LayoutConstraint::Attribute attribute) {
    using A = LayoutConstraint::Attribute;
    switch (attribute) {
        case A::notAnAttribute:
            return QStringLiteral("none");
        case A::left:
            return QStringLiteral("left");
        case A::right:
            return QStringLiteral("right");
        case A::top:
            return QStringLiteral("top");
        case A::bottom:
            return QStringLiteral("bottom");
        case A::leading:
            return QStringLiteral("leading");
        case A::trailing:
            return QStringLiteral("trailing");
        case A::width:
            return QStringLiteral("width");
        case A::height:
            return QStringLiteral("height");
        case A::centerX:
            return QStringLiteral("centerX");
        case A::centerY:
            return QStringLiteral("centerY");
    }
    return QString();
}

QString itemName(const QWidget* widget) {
    // Null also stands for a widget since destroyed, because QPointer clears itself.
    if (!widget) return QStringLiteral("(none)");
    const QString name = widget->objectName();
    return name.isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : name;
}

}  // namespace

LayoutConstraint::LayoutConstraint(QWidget* firstItem, Attribute firstAttribute, QWidget* secondItem,
                                   Attribute secondAttribute, double multiplier, double constant,
                                   bool secondIsSafeArea)
    : m_firstItem(firstItem),
      m_firstAttribute(firstAttribute),
      m_secondItem(secondItem),
      m_secondAttribute(secondAttribute),
      m_multiplier(multiplier),
      m_constant(constant),
      m_secondIsSafeArea(secondIsSafeArea) {
    // One counter serves all constraints, so orders compare across widgets. The first gets 1; a
    // default-constructed constraint keeps 0.
    static std::atomic<quint64> made{0};
    m_order = ++made;
}

void LayoutConstraint::setConstant(double constant) {
    if (constant == m_constant) return;
    m_constant = constant;
    relayout();
}

void LayoutConstraint::setActive(bool active) {
    if (active == m_active) return;
    m_active = active;
    relayout();
}

void LayoutConstraint::relayout() const {
    if (AnchorLayout* layout = AnchorLayout::of(m_firstItem)) layout->invalidate();
}

QString LayoutConstraint::description() const {
    QString text = attributeName(m_firstAttribute) + u'(' + itemName(m_firstItem) + QStringLiteral(") = ");
    // Without a second item only the constant follows the equals sign, as in "width(button) = 40".
    if (m_secondItem)
        text += attributeName(m_secondAttribute) + u'(' + itemName(m_secondItem) +
                (m_secondIsSafeArea ? QStringLiteral(" safe area") : QString()) + QStringLiteral(") × ") +
                QString::number(m_multiplier) + QStringLiteral(" + ");
    return text + QString::number(m_constant);
}

void LayoutConstraint::install(const LayoutConstraintRef& constraint) {
    if (!constraint || !constraint->m_firstItem) return;
    holderOf(constraint->m_firstItem, true)->constraints.append(constraint);
    // A setActive(true) made before installing asked for a layout while the holder did not yet
    // list this constraint, so the request is repeated now that it does.
    if (constraint->m_active) constraint->relayout();
}

QList<LayoutConstraintRef> LayoutConstraint::installedOn(const QWidget* widget) {
    const ConstraintHolder* holder = holderOf(widget, false);
    return holder ? holder->constraints : QList<LayoutConstraintRef>();
}

}  // namespace qsw
