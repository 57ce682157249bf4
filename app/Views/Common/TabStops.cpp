#include "app/Views/Common/TabStops.h"

#include <QWidget>

namespace orv {

void TabStops::placeInContainer(QWidget& container, const QList<QWidget*>& stops) {
    QWidget* previous = nullptr;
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
    for (QWidget* child : widget.findChildren<QWidget*>())
        if (child->focusPolicy() & Qt::TabFocus) stops.append(child);
    return stops;
}

}  // namespace orv
