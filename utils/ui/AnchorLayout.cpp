/*
 * Places a widget's children by taking the active constraints one at a time in their order, with
 * no solving of them as a system. Each pass starts afresh: setGeometry gathers the constraints,
 * turns each into a number, and fixPart records it in the child's Frame, one Axis per direction.
 * An earlier constraint wins, and a later one that contradicts it is logged and skipped. A
 * constraint that reads a sibling sees only what has been fixed of it so far, so constraints on
 * the sibling must have a lower order. Widgets are moved only once every constraint has been
 * taken.
 */
#include "utils/ui/AnchorLayout.h"

#include <QHash>
#include <QSet>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <optional>

#include "utils/Logger.h"
#include "utils/UserDefaults.h"

namespace qsw {

namespace {

using Attribute = LayoutConstraint::Attribute;

// What the constraints have fixed of one axis of a child so far.
struct Axis {
    // Empty until a constraint fixes it. fixPart stores two at most, since two determine the axis;
    // the hints fill in when fewer are known.
    std::optional<double> start, end, center, size;
    double hintStart = 0;
    double hintSize = 0;

    // Two known parts give the size: start 10 and center 60 make 2 * 50 = 100. With only one
    // position known, or none, the hint stands in.
    double resolvedSize() const {
        if (size) return *size;
        if (start && end) return *end - *start;
        if (start && center) return 2 * (*center - *start);
        if (end && center) return 2 * (*end - *center);
        return hintSize;
    }
    // Relies on resolvedSize, which never calls back here. End 200 alone with a hint of 80 starts
    // at 120; end 200 with center 150 has size 100 and starts at 100.
    double resolvedStart() const {
        if (start) return *start;
        if (end) return *end - resolvedSize();
        if (center) return *center - resolvedSize() / 2;
        return hintStart;
    }
    int fixedCount() const { return int(bool(start)) + int(bool(end)) + int(bool(center)) + int(bool(size)); }
};

struct Frame {
    Axis x, y;
};

enum class Part { start, end, center, size };

bool isHorizontal(Attribute attribute) {
    return attribute == Attribute::left || attribute == Attribute::right || attribute == Attribute::leading ||
           attribute == Attribute::trailing || attribute == Attribute::centerX ||
           attribute == Attribute::width;
}

// Leading and trailing as left and right in the parent's direction.
Attribute physical(Attribute attribute, bool rightToLeft) {
    if (attribute == Attribute::leading) return rightToLeft ? Attribute::right : Attribute::left;
    if (attribute == Attribute::trailing) return rightToLeft ? Attribute::left : Attribute::right;
    return attribute;
}

// Takes attributes that physical() has already translated: a leading or trailing passed here would
// fall to the default and count as a size.
Part partOf(Attribute attribute) {
    switch (attribute) {
        case Attribute::left:
        case Attribute::top:
            return Part::start;
        case Attribute::right:
        case Attribute::bottom:
            return Part::end;
        case Attribute::centerX:
        case Attribute::centerY:
            return Part::center;
        default:
            return Part::size;
    }
}

double readAttribute(const QRectF& rect, Attribute attribute) {
    switch (attribute) {
        case Attribute::left:
            return rect.left();
        case Attribute::right:
            return rect.left() + rect.width();
        case Attribute::top:
            return rect.top();
        case Attribute::bottom:
            return rect.top() + rect.height();
        case Attribute::width:
            return rect.width();
        case Attribute::height:
            return rect.height();
        case Attribute::centerX:
            return rect.left() + rect.width() / 2;
        case Attribute::centerY:
            return rect.top() + rect.height() / 2;
        default:
            return 0;
    }
}

QRectF rectOf(const Frame& frame) {
    return QRectF(frame.x.resolvedStart(), frame.y.resolvedStart(), frame.x.resolvedSize(),
                  frame.y.resolvedSize());
}

// Answers a reference, so that fixPart writes straight into the axis.
std::optional<double>& slotOf(Axis& axis, Part part) {
    switch (part) {
        case Part::start:
            return axis.start;
        case Part::end:
            return axis.end;
        case Part::center:
            return axis.center;
        case Part::size:
            break;
    }
    return axis.size;
}

// Sets one part of an axis; false (and nothing changed) when it contradicts what is fixed already.
bool fixPart(Axis& axis, Part part, double value) {
    std::optional<double>& target = slotOf(axis, part);
    // A fixed part is not overwritten. A repeat within half a pixel counts as satisfied, which
    // absorbs rounding from multipliers and halves.
    if (target) return std::abs(*target - value) < 0.5;
    // Two parts already determine the other two, so a third value is only compared, not stored:
    // with start 10 and end 110, a center of 60 passes and 61 is refused.
    if (axis.fixedCount() >= 2) {
        Axis probe = axis;
        const double start = probe.resolvedStart();
        const double size = probe.resolvedSize();
        const double current = part == Part::start    ? start
                               : part == Part::end    ? start + size
                               : part == Part::center ? start + size / 2
                                                      : size;
        return std::abs(current - value) < 0.5;
    }
    target = value;
    return true;
}

// Logs unless the default is set to false; a missing value counts as true.
void logSkipped(const LayoutConstraint& constraint, const char* why) {
    if (!UserDefaults::standard()
             .boolean(QString::fromLatin1(AnchorLayout::logsUnsatisfiableKey))
             .value_or(true))
        return;
    Logger::writeDiagnostic(QStringLiteral("*** Unable to satisfy constraint (") + QString::fromLatin1(why) +
                            QStringLiteral("), skipped: ") + constraint.description());
}

}  // namespace

AnchorLayout::AnchorLayout(QWidget* parent) : QLayout(parent) {
    // The margins serve as the safe area's insets in setGeometry, so the style's default margins
    // must not leak in: until somebody sets them, the safe area equals the whole rectangle.
    setContentsMargins(0, 0, 0, 0);
    setSizeConstraint(QLayout::SetNoConstraint);
}

AnchorLayout::~AnchorLayout() {
    while (!m_items.isEmpty()) delete m_items.takeLast();
}

// Null for a null child, a child without a parent, and a parent whose layout is absent or of
// another kind.
AnchorLayout* AnchorLayout::of(QWidget* child) {
    QWidget* parent = child ? child->parentWidget() : nullptr;
    return parent ? qobject_cast<AnchorLayout*>(parent->layout()) : nullptr;
}

// The items are kept for QLayout's interface only; setGeometry goes through the parent's child
// widgets instead.
void AnchorLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

QLayoutItem* AnchorLayout::itemAt(int index) const {
    // value() gives null outside the range, which is how Qt's loops over a layout find the end.
    return m_items.value(index);
}

// The caller owns the item it gets.
QLayoutItem* AnchorLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size()) return nullptr;
    return m_items.takeAt(index);
}

int AnchorLayout::count() const {
    return int(m_items.size());
}

// Zero here and in minimumSize: the constraints ask no room of the parent, they only divide what
// it has.
QSize AnchorLayout::sizeHint() const {
    return QSize(0, 0);
}

QSize AnchorLayout::minimumSize() const {
    return QSize(0, 0);
}

void AnchorLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    QWidget* owner = parentWidget();
    if (!owner) return;
    const bool rightToLeft = owner->layoutDirection() == Qt::RightToLeft;
    const QRectF whole(rect);
    const QRectF safeArea = QRectF(rect).marginsRemoved(QMarginsF(contentsMargins()));

    QList<QWidget*> children;
    QList<LayoutConstraintRef> constraints;
    for (QObject* object : owner->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // Child windows such as dialogs are positioned on the screen, not in the parent, so they
        // stay out.
        if (!child || child->isWindow()) continue;
        children.append(child);
        for (const LayoutConstraintRef& constraint : LayoutConstraint::installedOn(child))
            if (constraint->isActive()) constraints.append(constraint);
    }
    // Sorted because the parent's child list follows the stacking order, which raise() and lower()
    // change; the result must not depend on it.
    std::sort(
        constraints.begin(), constraints.end(),
        [](const LayoutConstraintRef& a, const LayoutConstraintRef& b) { return a->order() < b->order(); });

    // Only the first items are placed; any other child is read where it is.
    QSet<QWidget*> placed;
    for (const LayoutConstraintRef& constraint : constraints) placed.insert(constraint->firstItem());
    QHash<QWidget*, Frame> frames;
    // Makes a child's frame at first use. A later insertion may move the entries, so the reference
    // must not be kept across another frameOf call; the loop below copies the second item's
    // rectangle before it asks for the first's.
    const auto frameOf = [&](QWidget* child) -> Frame& {
        auto it = frames.find(child);
        if (it == frames.end()) {
            Frame frame;
            const QSize hint =
                child->sizeHint().isValid() && placed.contains(child) ? child->sizeHint() : child->size();
            // The maximum wins over the minimum: a hint of 80 with a minimum of 100 gives 100, or
            // 90 if the maximum is 90.
            const QSize bounded = hint.expandedTo(child->minimumSize()).boundedTo(child->maximumSize());
            frame.x.hintStart = child->x();
            frame.y.hintStart = child->y();
            frame.x.hintSize = bounded.width();
            frame.y.hintSize = bounded.height();
            it = frames.insert(child, frame);
        }
        return it.value();
    };

    for (const LayoutConstraintRef& constraint : constraints) {
        QWidget* first = constraint->firstItem();
        QWidget* second = constraint->secondItem();
        const Attribute firstAttribute = physical(constraint->firstAttribute(), rightToLeft);
        const Attribute secondAttribute = physical(constraint->secondAttribute(), rightToLeft);
        if (!children.contains(first)) {
            logSkipped(*constraint, "its first item is not placed by this layout");
            continue;
        }
        // Must be left out here, as partOf would take it for a size.
        if (firstAttribute == Attribute::notAnAttribute) continue;
        // Leading and trailing count from the leading side: in a right-to-left widget the equation
        // holds in mirrored coordinates (x' = mirror - x), so "leading + 4" lands 4 inside the right edge.
        const bool mirrored = rightToLeft && (constraint->firstAttribute() == Attribute::leading ||
                                              constraint->firstAttribute() == Attribute::trailing);
        // Example over 0 to 300, leading equal to the parent's leading plus 4: the right edge
        // reads 300, mirrors to 0, becomes 4 with the constant, and mirrors back to 296.
        const double mirror = 2 * whole.left() + whole.width();
        const auto inFrame = [&](double position) { return mirrored ? mirror - position : position; };
        // Without a second item the constant is the value itself: a size, or a position in the
        // parent's coordinates.
        double value = constraint->constant();
        if (second) {
            QRectF source;
            if (second == owner) {
                source = constraint->secondIsSafeArea() ? safeArea : whole;
            } else if (children.contains(second)) {
                // The sibling's frame as it stands now. With A starting at 10 and 80 wide by its
                // hint, B's left at A's right plus 8 is 98, and stays 98 if a later constraint
                // widens A.
                source = rectOf(frameOf(second));
                if (constraint->secondIsSafeArea()) {
                    const QLayout* inner = second->layout();
                    if (inner) source = source.marginsRemoved(QMarginsF(inner->contentsMargins()));
                }
            } else {
                logSkipped(*constraint, "its second item is neither this layout's widget nor its child");
                continue;
            }
            // A width may follow a height, as for an aspect ratio; any other pairing must stay on
            // one axis.
            const bool sizeToSize =
                partOf(firstAttribute) == Part::size && partOf(secondAttribute) == Part::size;
            if (!sizeToSize && isHorizontal(firstAttribute) != isHorizontal(secondAttribute)) {
                logSkipped(*constraint, "it mixes the axes");
                continue;
            }
            const double read = readAttribute(source, secondAttribute);
            value =
                (partOf(secondAttribute) == Part::size ? read : inFrame(read)) * constraint->multiplier() +
                constraint->constant();
        }
        // Back from mirrored coordinates. Sizes have no direction and are left alone.
        if (partOf(firstAttribute) != Part::size) value = inFrame(value);
        Frame& frame = frameOf(first);
        Axis& axis = isHorizontal(firstAttribute) ? frame.x : frame.y;
        if (!fixPart(axis, partOf(firstAttribute), value))
            logSkipped(*constraint, "it contradicts an earlier one");
    }

    for (auto it = frames.constBegin(); it != frames.constEnd(); ++it) {
        // Children that were only read as second items have a frame too, but must not be moved.
        if (!placed.contains(it.key())) continue;
        const QRectF frame = rectOf(it.value());
        // Start and size are rounded separately. An end before its start, such as start 100 and
        // end 80, gives a size of -20, which becomes 0.
        it.key()->setGeometry(QRect(int(std::lround(frame.x())), int(std::lround(frame.y())),
                                    std::max(0, int(std::lround(frame.width()))),
                                    std::max(0, int(std::lround(frame.height())))));
    }
}

}  // namespace qsw
