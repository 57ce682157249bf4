/*
 * Paints a thin rounded bar from one fixed usage value. Each paint passes the current width to
 * UsageCardText::meter(), which picks the case and the part widths, and the code here adds the
 * colours. Nothing computed is stored, so a new size or palette takes effect at the next paint.
 */
#include "app/Views/AI/UsageMeterView.h"

#include <QPainter>
#include <QPainterPath>

#include "app/Models/AI/UsageCardText.h"
#include "app/Views/Common/ColorRoles.h"

namespace orv {

namespace {

// Half the fixed height of 6, which makes the bar's ends semicircles.
constexpr qreal radius = 3;

void fill(QPainter& painter, const QRectF& rect, const QColor& colour) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, colour);
}

}  // namespace

UsageMeterView::UsageMeterView(const AIUsage& usage, QWidget* parent) : QWidget(parent), m_usage(usage) {
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Replaces the highlight's alpha instead of scaling it, and reads the palette of the widget passed
// in.
QColor UsageMeterView::cachedColor(const QWidget* widget) {
    QColor colour = widget->palette().color(QPalette::Highlight);
    colour.setAlphaF(0.25f);
    return colour;
}

void UsageMeterView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const QColor accent = palette().color(QPalette::Highlight);
    const UsageCardText::Meter meter = UsageCardText::meter(m_usage, bounds.width());
    switch (meter.fill) {
        case UsageCardText::Meter::Fill::empty:
            fill(painter, bounds, ColorRoles::color(ColorRole::quaternaryLabel, this));
            break;
        case UsageCardText::Meter::Fill::uncached:
            fill(painter, bounds, accent);
            break;
        case UsageCardText::Meter::Fill::cached:
            fill(painter, bounds, cachedColor(this));
            break;
        // Each part is rounded on its own; the gap between them is left unpainted and shows the
        // background.
        case UsageCardText::Meter::Fill::split:
            fill(painter, QRectF(0, 0, meter.uncachedWidth, bounds.height()), accent);
            fill(painter, QRectF(meter.cachedX, 0, meter.cachedWidth, bounds.height()), cachedColor(this));
            break;
    }
}

}  // namespace orv
