/*
 * Traces the outline clockwise from the top-left corner: a 100 by 50 sheet runs through (78, 0)
 * and (100, 22).
 */
#include "app/Views/Reports/ReportPageShape.h"

namespace orv {

QPainterPath ReportPageShape::path(const QSizeF& size) {
    const double w = size.width();
    const double h = size.height();
    QPainterPath path(QPointF(0, 0));
    path.lineTo(w - cornerCut, 0);
    path.lineTo(w, cornerCut);
    path.lineTo(w, h);
    path.lineTo(0, h);
    path.closeSubpath();
    return path;
}

}  // namespace orv
