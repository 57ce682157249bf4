/*
 * Works out the panel's size and top-left corner; origin() receives the panel but measures gap and
 * overflow from the bubble inside it, hence the margin terms.
 */
#include "app/Models/Common/PopoverPlacement.h"

#include <algorithm>

namespace orv {

QSizeF PopoverPlacement::panelSize(const QSizeF& bubbleSize) {
    return bubbleSize + QSizeF(2 * margin, 2 * margin);
}

QPointF PopoverPlacement::origin(const QRectF& anchor, const QSizeF& panel,
                                 const std::optional<QRectF>& visibleFrame) {
    qreal x = anchor.center().x() - panel.width() / 2;
    qreal y = anchor.bottom() + gap - margin;
    if (visibleFrame) {
        const QRectF& f = *visibleFrame;
        // A panel 70 high under an anchor from 80 to 100 gets y 94, so its bubble ends at 154; in
        // a frame ending at 150, y becomes 16.
        if (y + panel.height() - margin > f.bottom()) y = anchor.top() - gap - panel.height() + margin;
        x = std::max(x, f.left());
        // This clamp comes last, so a panel wider than the frame sticks out on the left.
        x = std::min(x, f.right() - panel.width());
    }
    return QPointF(x, y);
}

}  // namespace orv
