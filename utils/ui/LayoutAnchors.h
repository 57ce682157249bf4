#pragma once
// One-line helpers that make LayoutConstraints for a widget placed by the AnchorLayout of its parent:
// fixed sizes, an aspect ratio, edges pinned to the parent or to a sibling, centring, and one edge of a
// sibling related to an edge of this widget. `view` is the widget the helper is for, `other` another
// widget (a sibling, or the parent), k the constant, m the multiplier. Each row says the constraint as
// made, first item on the left; note the signs: right, bottom and trailing insets subtract, the
// `constants` forms add.
//
// Every helper but warnIfAutoresizing and usingAutoLayout first checks the widget: one not marked with
// usingAutoLayout (a widget placed by hand, the default) gets the line "*** Warning: This view has
// translatesAutoresizingMaskIntoConstraints set yet is trying to do autolayout stuff." on standard
// error, and the helper goes on. The parent forms of the four-edge helpers check twice.
//
// Helpers that name the parent need the widget to have one. Constraints are kept by their first item
// and applied by the AnchorLayout of the parent (see AnchorLayout.h). Main thread.
#include <QMarginsF>
#include <QWidget>

#include "utils/ui/LayoutConstraint.h"

namespace qsw {

// The warning check alone.
void warnIfAutoresizing(QWidget* view);
// Marks the widget as placed by constraints (no warning from then on); answers it.
QWidget* usingAutoLayout(QWidget* view);
bool translatesAutoresizingMaskIntoConstraints(const QWidget* view);

// width = k; height = k.
LayoutConstraintRef constrainWidth(QWidget* view, double k, bool active = true);
LayoutConstraintRef constrainHeight(QWidget* view, double k, bool active = true);
// width = height × m, always active.
LayoutConstraintRef constrainAspectRatio(QWidget* view, double m);

// left = O.left + k; right = O.right - k; bottom = O.bottom - k; top = O.top + k, where O is `other`
// or its safe area.
void pinEdges(QWidget* view, QWidget* other, double inset = 0, bool useSafeArea = false, bool active = true);
void pinEdgesToSuperview(QWidget* view, double inset = 0, bool useSafeArea = false, bool active = true);
// left + insets.left, right - insets.right, bottom - insets.bottom, top + insets.top; none made when
// `suppressed`.
void pinEdges(QWidget* view, QWidget* other, const QMarginsF& insets, bool suppressed = false);
void pinEdgesToSuperview(QWidget* view, const QMarginsF& insets, bool suppressed = false);
// Every edge plus its constant: left + l, right + r, bottom + b, top + t.
struct EdgeConstants {
    double top = 0, left = 0, bottom = 0, right = 0;
};
void pinEdges(QWidget* view, QWidget* other, const EdgeConstants& constants, bool suppressed = false);
void pinEdgesToSuperview(QWidget* view, const EdgeConstants& constants, bool suppressed = false);

// One edge to the parent's; with `suppressed` or `placeholder` true, an empty constraint instead (its
// active state still set).
LayoutConstraintRef pinLeadingToSuperview(QWidget* view, double k = 0, bool active = true,
                                          bool suppressed = false, bool placeholder = false);
LayoutConstraintRef pinLeftToSuperview(QWidget* view, double k = 0, bool active = true,
                                       bool suppressed = false, bool placeholder = false);
LayoutConstraintRef pinTopToSuperview(QWidget* view, double k = 0, bool active = true,
                                      bool suppressed = false, bool placeholder = false);
// trailing = parent.trailing - k; right = parent.right - k; bottom = parent.bottom - k.
LayoutConstraintRef pinTrailingToSuperview(QWidget* view, double k = 0, bool active = true,
                                           bool suppressed = false, bool placeholder = false);
LayoutConstraintRef pinRightToSuperview(QWidget* view, double k = 0, bool active = true,
                                        bool suppressed = false, bool placeholder = false);
LayoutConstraintRef pinBottomToSuperview(QWidget* view, double k = 0, bool active = true,
                                         bool suppressed = false, bool placeholder = false);

// centerX = parent.centerX + k.
LayoutConstraintRef centerXInSuperview(QWidget* view, double k = 0, bool active = true);
// centerY = other.centerY + k.
LayoutConstraintRef centerY(QWidget* view, QWidget* other, double k = 0, bool active = true);

// other.bottom = top - k.
LayoutConstraintRef below(QWidget* view, QWidget* other, double spacing = 0, bool active = true);
// other.trailing = leading - k.
LayoutConstraintRef after(QWidget* view, QWidget* other, double spacing = 0, bool active = true);

}  // namespace qsw
