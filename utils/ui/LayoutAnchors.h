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

#include "utils/UserDefaults.h"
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
// height = other.height; width = other.width; both active.
void matchSize(QWidget* view, QWidget* other);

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

// centerX = parent.centerX + k; centerY = parent.centerY + k.
LayoutConstraintRef centerXInSuperview(QWidget* view, double k = 0, bool active = true);
LayoutConstraintRef centerYInSuperview(QWidget* view, double k = 0, bool active = true);
// centerY = parent.centerY × m (no constant), always active: a widget a fraction of the way down.
struct Multiplier {
    double value = 1;
};
LayoutConstraintRef centerYInSuperview(QWidget* view, Multiplier m);
// centerX = other.centerX + k; centerY = other.centerY + k.
LayoutConstraintRef centerX(QWidget* view, QWidget* other, double k = 0, bool active = true);
LayoutConstraintRef centerY(QWidget* view, QWidget* other, double k = 0, bool active = true);

// The relations below are kept by `other`, their first item.
// other.top = bottom + k (other under this widget).
LayoutConstraintRef above(QWidget* view, QWidget* other, double spacing = 0, bool active = true);
// other.bottom = top - k (other over this widget).
LayoutConstraintRef below(QWidget* view, QWidget* other, double spacing = 0, bool active = true);
// other.leading = trailing + k (other after this widget in reading order).
LayoutConstraintRef before(QWidget* view, QWidget* other, double spacing = 0, bool active = true);
// other.trailing = leading - k (other before this widget in reading order).
LayoutConstraintRef after(QWidget* view, QWidget* other, double spacing = 0, bool active = true);
// other.leading = trailing - k: note the minus, other overlaps this widget's end by k.
LayoutConstraintRef trailingPastLeading(QWidget* view, QWidget* other, double k = 0, bool active = true);
// other.right = left - k (other to the left, whatever the reading direction).
LayoutConstraintRef rightOf(QWidget* view, QWidget* other, double spacing = 0, bool active = true);

// other.top = top + k; other.bottom = bottom + k.
LayoutConstraintRef alignTop(QWidget* view, QWidget* other, double k = 0, bool active = true);
LayoutConstraintRef alignBottom(QWidget* view, QWidget* other, double k = 0, bool active = true);
// other.leading = leading - k; other.trailing = trailing - k.
LayoutConstraintRef alignLeading(QWidget* view, QWidget* other, double k = 0, bool active = true);
LayoutConstraintRef alignTrailing(QWidget* view, QWidget* other, double k = 0, bool active = true);
// other.width = width + k; other.height = height + k.
LayoutConstraintRef matchWidth(QWidget* view, QWidget* other, double k = 0, bool active = true);
LayoutConstraintRef matchHeight(QWidget* view, QWidget* other, double k = 0, bool active = true);

// Whether AnchorLayout writes its line for a constraint it skips: stored under
// AnchorLayout::logsUnsatisfiableKey in `defaults` (the program's standard store unless given).
void setLogsUnsatisfiableConstraints(bool logs, UserDefaults& defaults = UserDefaults::standard());

}  // namespace qsw
