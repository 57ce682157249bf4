/*
 * Works out where Tab goes in a window whose panes are built at different times. A window's
 * regions hang on it as a named child object and a container is marked by a dynamic property.
 * readingOrder() rebuilds the order from Qt's focus chain and those two marks at each request;
 * next() and nextOutside() step through its answer and move no focus themselves.
 * placeInContainer() works the other way and changes the focus chain itself.
 */
#include "app/Views/Common/TabStops.h"

#include <QPointer>
#include <QWidget>

namespace orv {

namespace {

constexpr const char* regionsName = "orvTabRegions";
constexpr const char* followsTreeProperty = "orvTabStopsFollowTree";

// The regions a window named, kept by the window.
class Regions : public QObject {
public:
    using QObject::QObject;
    // Guarded pointers: a region destroyed later reads as null and readingOrder() passes over it.
    QList<QPointer<QWidget>> widgets;
};

// As Qt's own traversal takes a widget: it takes Tab, is shown and enabled, and lends its focus to
// no other.
bool takesTab(const QWidget& widget, const QWidget& window) {
    return widget.window() == &window && (widget.focusPolicy() & Qt::TabFocus) && widget.isEnabled() &&
           widget.isVisibleTo(&window) && !widget.focusProxy();
}

// The outermost container between `widget` and `window` that follows its tree; none when no
// container does.
QWidget* treeContainer(QWidget* widget, const QWidget& window) {
    QWidget* found = nullptr;
    // The walk goes on after a hit, so of two nested containers the outer one wins and the stops
    // of both are listed once, through it.
    for (QWidget* w = widget->parentWidget(); w && w != &window; w = w->parentWidget())
        if (w->property(followsTreeProperty).toBool()) found = w;
    return found;
}

void treeStops(const QWidget& widget, const QWidget& window, QList<QWidget*>& out) {
    for (QObject* object : widget.children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow()) continue;
        if (takesTab(*child, window)) out.append(child);
        treeStops(*child, window, out);
    }
}

// The window's stops in reading order; empty when it names no regions.
QList<QWidget*> readingOrder(QWidget& window) {
    auto* regions = dynamic_cast<Regions*>(
        window.findChild<QObject*>(QString::fromLatin1(regionsName), Qt::FindDirectChildrenOnly));
    if (!regions) return {};
    // The chain's stops, those of a container that follows its tree in the order they stand in it,
    // where the container's first stop is in the chain.
    QList<QWidget*> chain;
    QList<QWidget*> containers;
    for (QWidget* w = window.nextInFocusChain(); w && w != &window; w = w->nextInFocusChain()) {
        if (!takesTab(*w, window)) continue;
        QWidget* container = treeContainer(w, window);
        if (!container) {
            chain.append(w);
        } else if (!containers.contains(container)) {
            // The whole container goes in at its first stop met in the chain; later stops find it
            // listed here and add nothing.
            containers.append(container);
            treeStops(*container, window, chain);
        }
    }
    const qsizetype count = regions->widgets.size();
    QList<QList<QWidget*>> byRegion(count + 1);
    for (QWidget* stop : std::as_const(chain)) {
        // The first region that holds the stop wins; list `count` takes the stops in no region.
        // With the regions rail, sidebar and the rail inside the sidebar, a rail button lands in
        // list 0, though the sidebar holds it too.
        qsizetype at = count;
        for (qsizetype i = 0; i < count && at == count; ++i)
            if (QWidget* region = regions->widgets.at(i);
                region && (region == stop || region->isAncestorOf(stop)))
                at = i;
        byRegion[at].append(stop);
    }
    QList<QWidget*> ordered;
    for (const QList<QWidget*>& stops : std::as_const(byRegion)) ordered += stops;
    return ordered;
}

}  // namespace

void TabStops::placeInContainer(QWidget& container, const QList<QWidget*>& stops) {
    QWidget* previous = nullptr;
    // Walks back until the chain comes round or reaches a window. Widgets inside the container are
    // passed over, since they may be the very stops to be placed.
    for (QWidget* w = container.previousInFocusChain(); w && w != &container && !w->isWindow();
         w = w->previousInFocusChain())
        if (w->focusPolicy() != Qt::NoFocus && !container.isAncestorOf(w)) {
            previous = w;
            break;
        }
    for (QWidget* stop : stops) {
        if (previous && previous->window() == stop->window()) QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

QList<QWidget*> TabStops::within(const QWidget& widget) {
    QList<QWidget*> stops;
    // Hidden and disabled widgets count here, unlike in readingOrder().
    for (QWidget* child : widget.findChildren<QWidget*>())
        if (child->focusPolicy() & Qt::TabFocus) stops.append(child);
    return stops;
}

void TabStops::setRegions(QWidget& window, const QList<QWidget*>& regions) {
    auto* kept = dynamic_cast<Regions*>(
        window.findChild<QObject*>(QString::fromLatin1(regionsName), Qt::FindDirectChildrenOnly));
    if (!kept) {
        kept = new Regions(&window);
        kept->setObjectName(QString::fromLatin1(regionsName));
    }
    kept->widgets = {regions.begin(), regions.end()};
}

void TabStops::followTree(QWidget& container) {
    container.setProperty(followsTreeProperty, true);
}

QWidget* TabStops::next(QWidget& from, bool forward) {
    const QList<QWidget*> ordered = readingOrder(*from.window());
    const qsizetype at = ordered.indexOf(&from);
    if (at < 0) return nullptr;
    const qsizetype count = ordered.size();
    // The second % turns a negative remainder round: going back from stop 0 of 5 gives -1, then 4.
    // An empty order has already returned above, so count is not 0 here.
    return ordered.at(((forward ? at + 1 : at - 1) % count + count) % count);
}

QWidget* TabStops::nextOutside(const QWidget& container, bool forward) {
    const QList<QWidget*> ordered = readingOrder(*container.window());
    const qsizetype count = ordered.size();
    qsizetype edge = -1;
    // Going forward the edge is the last stop inside, going back the first. With the order a, b,
    // c, d, e and b and d inside, forward starts from d and answers e, back starts from b and
    // answers a.
    for (qsizetype i = 0; i < count; ++i)
        if (container.isAncestorOf(ordered.at(i)) && (edge < 0 || forward)) edge = i;
    if (edge < 0) return nullptr;
    for (qsizetype step = 1; step < count; ++step) {
        QWidget* stop = ordered.at(((forward ? edge + step : edge - step) % count + count) % count);
        if (!container.isAncestorOf(stop)) return stop;
    }
    return nullptr;
}

}  // namespace orv
