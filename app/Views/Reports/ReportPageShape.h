#pragma once
// The outline of a report's sheet: a page whose top-right corner is cut off diagonally by 22
// pixels. The path always starts at (0, 0), whatever the rectangle's origin.
#include <QPainterPath>
#include <QSizeF>

namespace orv {

class ReportPageShape {
public:
    ReportPageShape() = delete;
    static constexpr double cornerCut = 22;
    static QPainterPath path(const QSizeF& size);
};

}  // namespace orv
