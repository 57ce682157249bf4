/*
 * Turns short layout calls into LayoutConstraint objects, one for each pair of attributes. The
 * helpers first call warnIfAutoresizing, which writes a diagnostic but stops nothing, then reach
 * makeConstraint directly or through toParent or pinFour. Those making a single constraint return
 * it for the caller to keep; the edge and size-matching helpers return nothing. A view should go
 * through usingAutoLayout first, which clears the flag the warning looks at. Several sibling
 * helpers put the other widget first in the relation, so the sign of their constant needs care.
 */
#include "utils/ui/LayoutAnchors.h"

#include <QVariant>

#include "utils/Logger.h"
#include "utils/ui/AnchorLayout.h"

namespace qsw {

namespace {

using Attribute = LayoutConstraint::Attribute;

constexpr const char* kPlacedByHandProperty = "translatesAutoresizingMaskIntoConstraints";

// Read in the usual Auto Layout way: first attribute = second attribute × multiplier + constant. A
// null second widget with notAnAttribute leaves the constant alone, as for a fixed width.
LayoutConstraintRef makeConstraint(QWidget* first, Attribute firstAttribute, QWidget* second,
                                   Attribute secondAttribute, double constant, bool active,
                                   double multiplier = 1, bool safeArea = false) {
    auto constraint = std::make_shared<LayoutConstraint>(first, firstAttribute, second, secondAttribute,
                                                         multiplier, constant, safeArea);
    // The state is set before installing, so install() receives the constraint as the caller wants
    // it.
    constraint->setActive(active);
    LayoutConstraint::install(constraint);
    return constraint;
}

LayoutConstraintRef emptyConstraint(bool active) {
    auto constraint = std::make_shared<LayoutConstraint>();
    constraint->setActive(active);
    return constraint;
}

LayoutConstraintRef toParent(QWidget* view, Attribute attribute, double k, bool active, bool suppressed,
                             bool placeholder) {
    // The warning comes before the test, so a suppressed call still reports a view placed by hand.
    warnIfAutoresizing(view);
    if (suppressed || placeholder) return emptyConstraint(active);
    // The parent is read now, so the view must already be inside it; a later change of parent is
    // not followed here.
    return makeConstraint(view, attribute, view->parentWidget(), attribute, k, active);
}

// The order is left, right, bottom, top, and the constants are used with the signs they come with.
// To inset the view, a caller passes right and bottom as negative numbers.
void pinFour(QWidget* view, QWidget* other, double left, double right, double bottom, double top, bool active,
             bool safeArea) {
    makeConstraint(view, Attribute::left, other, Attribute::left, left, active, 1, safeArea);
    makeConstraint(view, Attribute::right, other, Attribute::right, right, active, 1, safeArea);
    makeConstraint(view, Attribute::bottom, other, Attribute::bottom, bottom, active, 1, safeArea);
    makeConstraint(view, Attribute::top, other, Attribute::top, top, active, 1, safeArea);
}

}  // namespace

bool translatesAutoresizingMaskIntoConstraints(const QWidget* view) {
    const QVariant flag = view->property(kPlacedByHandProperty);
    // A view that never had the property set counts as placed by hand; only an explicit false, as
    // usingAutoLayout stores, turns this off.
    return !flag.isValid() || flag.toBool();
}

void warnIfAutoresizing(QWidget* view) {
    if (translatesAutoresizingMaskIntoConstraints(view))
        Logger::writeDiagnostic(QStringLiteral(
            "*** Warning: This view has translatesAutoresizingMaskIntoConstraints set yet is trying to do "
            "autolayout stuff."));
}

QWidget* usingAutoLayout(QWidget* view) {
    view->setProperty(kPlacedByHandProperty, false);
    // Returned so that the call can wrap the expression that makes the view.
    return view;
}

LayoutConstraintRef constrainWidth(QWidget* view, double k, bool active) {
    warnIfAutoresizing(view);
    return makeConstraint(view, Attribute::width, nullptr, Attribute::notAnAttribute, k, active);
}

LayoutConstraintRef constrainHeight(QWidget* view, double k, bool active) {
    warnIfAutoresizing(view);
    return makeConstraint(view, Attribute::height, nullptr, Attribute::notAnAttribute, k, active);
}

LayoutConstraintRef constrainAspectRatio(QWidget* view, double m) {
    warnIfAutoresizing(view);
    // Both sides are the view itself: width = height × m, so with m = 1.5 a height of 100 asks for
    // a width of 150.
    return makeConstraint(view, Attribute::width, view, Attribute::height, 0, true, m);
}

void matchSize(QWidget* view, QWidget* other) {
    warnIfAutoresizing(view);
    // Neither constraint is returned, so the caller gets no handle for switching them off later.
    makeConstraint(view, Attribute::height, other, Attribute::height, 0, true);
    makeConstraint(view, Attribute::width, other, Attribute::width, 0, true);
}

void pinEdges(QWidget* view, QWidget* other, double inset, bool useSafeArea, bool active) {
    warnIfAutoresizing(view);
    // One inset serves all four sides: with 10, a 200-wide other leaves the view 180 wide, from 10
    // to 190.
    pinFour(view, other, inset, -inset, -inset, inset, active, useSafeArea);
}

void pinEdgesToSuperview(QWidget* view, double inset, bool useSafeArea, bool active) {
    warnIfAutoresizing(view);
    pinEdges(view, view->parentWidget(), inset, useSafeArea, active);
}

void pinEdges(QWidget* view, QWidget* other, const QMarginsF& insets, bool suppressed) {
    warnIfAutoresizing(view);
    // Nothing is installed, and as nothing is returned no empty constraint is needed either.
    if (suppressed) return;
    // Margins are positive inwards, so right and bottom change sign here.
    pinFour(view, other, insets.left(), -insets.right(), -insets.bottom(), insets.top(), true, false);
}

void pinEdgesToSuperview(QWidget* view, const QMarginsF& insets, bool suppressed) {
    warnIfAutoresizing(view);
    pinEdges(view, view->parentWidget(), insets, suppressed);
}

void pinEdges(QWidget* view, QWidget* other, const EdgeConstants& constants, bool suppressed) {
    warnIfAutoresizing(view);
    if (suppressed) return;
    // Unlike the margins overload, the constants keep their signs: a right of -10 stops 10 short
    // of the other's edge, while 10 goes 10 past it.
    pinFour(view, other, constants.left, constants.right, constants.bottom, constants.top, true, false);
}

void pinEdgesToSuperview(QWidget* view, const EdgeConstants& constants, bool suppressed) {
    warnIfAutoresizing(view);
    pinEdges(view, view->parentWidget(), constants, suppressed);
}

LayoutConstraintRef pinLeadingToSuperview(QWidget* view, double k, bool active, bool suppressed,
                                          bool placeholder) {
    return toParent(view, Attribute::leading, k, active, suppressed, placeholder);
}

LayoutConstraintRef pinLeftToSuperview(QWidget* view, double k, bool active, bool suppressed,
                                       bool placeholder) {
    return toParent(view, Attribute::left, k, active, suppressed, placeholder);
}

LayoutConstraintRef pinTopToSuperview(QWidget* view, double k, bool active, bool suppressed,
                                      bool placeholder) {
    return toParent(view, Attribute::top, k, active, suppressed, placeholder);
}

LayoutConstraintRef pinTrailingToSuperview(QWidget* view, double k, bool active, bool suppressed,
                                           bool placeholder) {
    // Negated so that a positive k moves the edge inwards, as it does for leading; right and
    // bottom below do the same.
    return toParent(view, Attribute::trailing, -k, active, suppressed, placeholder);
}

LayoutConstraintRef pinRightToSuperview(QWidget* view, double k, bool active, bool suppressed,
                                        bool placeholder) {
    return toParent(view, Attribute::right, -k, active, suppressed, placeholder);
}

LayoutConstraintRef pinBottomToSuperview(QWidget* view, double k, bool active, bool suppressed,
                                         bool placeholder) {
    return toParent(view, Attribute::bottom, -k, active, suppressed, placeholder);
}

LayoutConstraintRef centerXInSuperview(QWidget* view, double k, bool active) {
    warnIfAutoresizing(view);
    // k shifts the centre: positive to the right, negative to the left.
    return makeConstraint(view, Attribute::centerX, view->parentWidget(), Attribute::centerX, k, active);
}

LayoutConstraintRef centerYInSuperview(QWidget* view, double k, bool active) {
    warnIfAutoresizing(view);
    return makeConstraint(view, Attribute::centerY, view->parentWidget(), Attribute::centerY, k, active);
}

LayoutConstraintRef centerYInSuperview(QWidget* view, Multiplier m) {
    warnIfAutoresizing(view);
    // Scales the centre instead of shifting it: in a parent 400 high, whose centre is at 200, 0.5
    // puts the view's centre at 100. The Multiplier type keeps this overload apart from the one
    // taking a plain offset.
    return makeConstraint(view, Attribute::centerY, view->parentWidget(), Attribute::centerY, 0, true,
                          m.value);
}

LayoutConstraintRef centerX(QWidget* view, QWidget* other, double k, bool active) {
    warnIfAutoresizing(view);
    return makeConstraint(view, Attribute::centerX, other, Attribute::centerX, k, active);
}

LayoutConstraintRef centerY(QWidget* view, QWidget* other, double k, bool active) {
    warnIfAutoresizing(view);
    return makeConstraint(view, Attribute::centerY, other, Attribute::centerY, k, active);
}

LayoutConstraintRef above(QWidget* view, QWidget* other, double spacing, bool active) {
    warnIfAutoresizing(view);
    // Here the other widget comes first: its top = the view's bottom + spacing. A view ending at
    // 40 with spacing 8 puts the other's top at 48.
    return makeConstraint(other, Attribute::top, view, Attribute::bottom, spacing, active);
}

LayoutConstraintRef below(QWidget* view, QWidget* other, double spacing, bool active) {
    warnIfAutoresizing(view);
    // The mirror of above(): the other's bottom = the view's top - spacing, so a view starting at
    // 100 with spacing 8 has the other end at 92.
    return makeConstraint(other, Attribute::bottom, view, Attribute::top, -spacing, active);
}

LayoutConstraintRef before(QWidget* view, QWidget* other, double spacing, bool active) {
    warnIfAutoresizing(view);
    // Leading and trailing, not left and right, so the relation is stated in reading direction;
    // after() does likewise.
    return makeConstraint(other, Attribute::leading, view, Attribute::trailing, spacing, active);
}

LayoutConstraintRef after(QWidget* view, QWidget* other, double spacing, bool active) {
    warnIfAutoresizing(view);
    return makeConstraint(other, Attribute::trailing, view, Attribute::leading, -spacing, active);
}

LayoutConstraintRef trailingPastLeading(QWidget* view, QWidget* other, double k, bool active) {
    warnIfAutoresizing(view);
    // The opposite sign to before(): the view's trailing edge lies k beyond the other's leading
    // edge, so the two overlap. With the other starting at 50 and k = 10, the view ends at 60.
    return makeConstraint(other, Attribute::leading, view, Attribute::trailing, -k, active);
}

LayoutConstraintRef rightOf(QWidget* view, QWidget* other, double spacing, bool active) {
    warnIfAutoresizing(view);
    // Uses left and right, the fixed sides, where after() uses trailing and leading.
    return makeConstraint(other, Attribute::right, view, Attribute::left, -spacing, active);
}

LayoutConstraintRef alignTop(QWidget* view, QWidget* other, double k, bool active) {
    warnIfAutoresizing(view);
    // The other's top = the view's top + k, so a positive k sets the view k higher than the other;
    // alignBottom follows the same rule.
    return makeConstraint(other, Attribute::top, view, Attribute::top, k, active);
}

LayoutConstraintRef alignBottom(QWidget* view, QWidget* other, double k, bool active) {
    warnIfAutoresizing(view);
    return makeConstraint(other, Attribute::bottom, view, Attribute::bottom, k, active);
}

LayoutConstraintRef alignLeading(QWidget* view, QWidget* other, double k, bool active) {
    warnIfAutoresizing(view);
    // The sign is flipped here, so a positive k sets the view's leading edge k past the other's;
    // alignTrailing does the same with the trailing edges.
    return makeConstraint(other, Attribute::leading, view, Attribute::leading, -k, active);
}

LayoutConstraintRef alignTrailing(QWidget* view, QWidget* other, double k, bool active) {
    warnIfAutoresizing(view);
    return makeConstraint(other, Attribute::trailing, view, Attribute::trailing, -k, active);
}

LayoutConstraintRef matchWidth(QWidget* view, QWidget* other, double k, bool active) {
    warnIfAutoresizing(view);
    // k is added to the view's side of the relation: with the other 100 wide and k = 10, the view
    // is 90 wide. matchHeight works alike.
    return makeConstraint(other, Attribute::width, view, Attribute::width, k, active);
}

LayoutConstraintRef matchHeight(QWidget* view, QWidget* other, double k, bool active) {
    warnIfAutoresizing(view);
    return makeConstraint(other, Attribute::height, view, Attribute::height, k, active);
}

void setLogsUnsatisfiableConstraints(bool logs, UserDefaults& defaults) {
    // Only stores the choice in the given defaults, under the key AnchorLayout names; no
    // constraint is touched.
    defaults.setValue(QString::fromLatin1(AnchorLayout::logsUnsatisfiableKey), logs);
}

}  // namespace qsw
