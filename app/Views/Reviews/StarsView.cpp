/*
 * Draws a rating as a row of five stars and keeps the accessible name in step with it. A new
 * rating is stored, renamed and then repainted; painting turns it into five star states and fills,
 * half fills or outlines one path per star.
 */
#include "app/Views/Reviews/StarsView.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "app/Views/Common/ColorRoles.h"
#include "utils/StringExtras.h"

namespace orv {

namespace {

constexpr qreal kSpacing = 1;

// Ten points, 36 degrees apart from the top, alternate between the outer and inner radius. The
// centre sits 4% low because the two bottom points reach less far down than the top point reaches
// up.
QPainterPath starPath(const QRectF& box) {
    QPainterPath path;
    const QPointF centre = box.center() + QPointF(0, box.height() * 0.04);
    const qreal outer = box.width() / 2, inner = outer * 0.45;
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 ? inner : outer;
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point = centre + QPointF(std::cos(angle) * radius, std::sin(angle) * radius);
        i ? path.lineTo(point) : path.moveTo(point);
    }
    path.closeSubpath();
    return path;
}

}  // namespace

StarsView::StarsView(double rating, qreal size, QWidget* parent)
    : QWidget(parent), m_rating(rating), m_size(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(accessibleText(rating));
}

void StarsView::setRating(double rating) {
    if (rating == m_rating) return;
    m_rating = rating;
    setAccessibleName(accessibleText(rating));
    update();
}

// Star i is full from i upwards and half from i - 0.5: 3.7 rounds to 3.5, giving three full, one
// half and one empty.
QList<StarsView::Star> StarsView::stars(double rating) {
    const double r = std::round(rating * 2) / 2;  // halves away from zero
    QList<Star> list;
    for (int i = 1; i <= 5; ++i) list << (r >= i ? Star::full : r >= i - 0.5 ? Star::half : Star::empty);
    return list;
}

QString StarsView::accessibleText(double rating) {
    return qsw::cFormatted("%.1f out of 5 stars", rating);
}

QSize StarsView::sizeHint() const {
    // A size of 10 gives a side of 12 and a width of 5 * 12 + 4 = 64.
    const int side = int(std::ceil(m_size * 1.2));
    return {int(std::ceil(5 * side + 4 * kSpacing)), side};
}

void StarsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor orange = ColorRoles::color(ColorRole::systemOrange, this);
    const qreal side = height();
    const QList<Star> list = stars(m_rating);
    for (int i = 0; i < 5; ++i) {
        const QRectF box(i * (side + kSpacing) + 0.5, 0.5, side - 1, side - 1);
        const QPainterPath path = starPath(box);
        if (list[i] == Star::full) {
            painter.fillPath(path, orange);
        } else if (list[i] == Star::half) {
            // The clip must end before the outline below, which goes round the whole star.
            painter.save();
            painter.setClipRect(QRectF(box.left(), box.top(), box.width() / 2, box.height()));
            painter.fillPath(path, orange);
            painter.restore();
        }
        if (list[i] != Star::full) painter.strokePath(path, QPen(orange, std::max<qreal>(1, side / 14)));
    }
}

}  // namespace orv
