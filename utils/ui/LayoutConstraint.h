#pragma once
// One layout constraint: firstItem.firstAttribute = secondItem.secondAttribute × multiplier + constant
// (only equality exists). Without a second item the right side is the constant alone. A constraint
// whose first item is null relates nothing (the "empty" constraint some helpers return).
//
// Constraints are made by the helpers of LayoutAnchors.h, kept by the first item's widget (they go
// with it), and applied by the AnchorLayout of the items' parent widget, active ones only, in the
// order they were made. Changing `active` or `constant` asks that layout to place its children again.
//
// Positions are in the parent's coordinates; right and bottom are the far edges (x + width,
// y + height); leading and trailing are left and right, swapped in a right-to-left parent.
//
// Main thread, like the widgets it relates.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

namespace qsw {

class LayoutConstraint {
public:
    enum class Attribute {
        notAnAttribute,
        left,
        right,
        top,
        bottom,
        leading,
        trailing,
        width,
        height,
        centerX,
        centerY
    };

    // The empty constraint.
    LayoutConstraint() = default;
    LayoutConstraint(QWidget* firstItem, Attribute firstAttribute, QWidget* secondItem,
                     Attribute secondAttribute, double multiplier, double constant,
                     bool secondIsSafeArea = false);

    QWidget* firstItem() const { return m_firstItem; }
    Attribute firstAttribute() const { return m_firstAttribute; }
    QWidget* secondItem() const { return m_secondItem; }
    Attribute secondAttribute() const { return m_secondAttribute; }
    // The second item stands for its safe area (its layout's contents margins taken off).
    bool secondIsSafeArea() const { return m_secondIsSafeArea; }
    double multiplier() const { return m_multiplier; }
    double constant() const { return m_constant; }
    void setConstant(double constant);
    bool isActive() const { return m_active; }
    void setActive(bool active);
    // The order of making: constraints apply in increasing order.
    quint64 order() const { return m_order; }

    // "left(button) = right(parent) × 1 - 12", for log lines.
    QString description() const;

    // Keeps the constraint on its first item's widget (a constraint without one is not kept), and
    // answers what a widget keeps.
    static void install(const std::shared_ptr<LayoutConstraint>& constraint);
    static QList<std::shared_ptr<LayoutConstraint>> installedOn(const QWidget* widget);

private:
    void relayout() const;

    QPointer<QWidget> m_firstItem;
    Attribute m_firstAttribute = Attribute::notAnAttribute;
    QPointer<QWidget> m_secondItem;
    Attribute m_secondAttribute = Attribute::notAnAttribute;
    double m_multiplier = 1;
    double m_constant = 0;
    bool m_secondIsSafeArea = false;
    bool m_active = false;
    quint64 m_order = 0;
};

using LayoutConstraintRef = std::shared_ptr<LayoutConstraint>;

}  // namespace qsw
