#pragma once
// A QLayout that places the children of its widget by their LayoutConstraints (see LayoutAnchors.h)
// instead of by rows or a grid: each time it lays out, it takes the active constraints whose items are
// its widget's children (or the widget itself as the second item), in the order they were made, and
// sets the first item's edge, centre or size to what the right side reads at that moment. A child's
// unconstrained size is its size hint (within its minimum and maximum), its unconstrained position
// where it already is; per axis, two of start, end, centre and size fix the frame.
//
// A constraint it cannot apply is skipped with a line on standard error (when the user-defaults key
// "_UIConstraintBasedLayoutLogUnsatisfiable" is not false): one whose first item is the widget itself
// or not its child, whose second item is neither, that mixes the axes, or that contradicts what
// earlier constraints fixed on that axis.
//
// The layout's rectangle is the widget's; its contents margins (none by default) are the safe area.
// It asks its widget for no size of its own. Main thread.
#include <QLayout>
#include <QList>

#include "utils/ui/LayoutConstraint.h"

namespace qsw {

class AnchorLayout : public QLayout {
    Q_OBJECT
public:
    static constexpr const char* logsUnsatisfiableKey = "_UIConstraintBasedLayoutLogUnsatisfiable";

    explicit AnchorLayout(QWidget* parent = nullptr);
    ~AnchorLayout() override;

    // The AnchorLayout of the widget's parent, if it has one.
    static AnchorLayout* of(QWidget* child);

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QLayoutItem*> m_items;
};

}  // namespace qsw
