/*
 * Paints an icon in 48-unit design coordinates: paintEvent scales the painter once, draws the
 * tile, sets the glyph pen and an empty brush, then hands over to the drawing function for the
 * kind. Those functions stroke with whatever pen they find, so that setup has to come first. The
 * constructor also registers an accessibility factory for the whole process. A palette or style
 * change just schedules a repaint, because the accent is looked up anew in paintEvent.
 */
#include "app/Views/Onboarding/PitchIconView.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/Views/Common/ColorRoles.h"

namespace orv {

namespace {

constexpr qreal designSide = 48;
constexpr qreal glyphLine = 2.2;

// The colour is taken by value, so the caller's accent keeps its own alpha.
QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(alpha);
    return color;
}

void drawBell(QPainter& p, const QColor& accent) {
    QPainterPath body(QPointF(13.5, 29.5));
    body.cubicTo(16.4, 27.2, 17.5, 26.1, 17.5, 23.7);
    body.lineTo(17.5, 20.2);
    body.cubicTo(17.5, 16, 20, 13.3, 23.5, 13.3);
    body.cubicTo(27, 13.3, 29.5, 16, 29.5, 20.2);
    body.lineTo(29.5, 23.7);
    body.cubicTo(29.5, 26.1, 30.6, 27.2, 33.5, 29.5);
    body.closeSubpath();
    // fillPath uses neither the pen nor the brush, so the faint wash goes down first and the
    // outline is stroked over it.
    p.fillPath(body, withAlpha(accent, 0.07));
    p.drawPath(body);
    QPainterPath clapper(QPointF(20.5, 33));
    clapper.cubicTo(22, 36, 25, 36, 26.5, 33);
    p.drawPath(clapper);
    // The badge is a solid dot without an outline; save and restore give the caller its glyph pen
    // and empty brush back.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawEllipse(QRectF(31.2, 12.2, 6.6, 6.6));
    p.restore();
}

void drawBolt(QPainter& p, const QColor& accent) {
    p.drawLine(QPointF(10.5, 18.2), QPointF(17.2, 18.2));
    p.drawLine(QPointF(8.5, 24), QPointF(16.1, 24));
    p.drawLine(QPointF(11.8, 29.8), QPointF(17.2, 29.8));
    QPainterPath bolt(QPointF(28.1, 10.5));
    for (const QPointF& point : {QPointF(17.2, 25.4), QPointF(23.8, 25.4), QPointF(20.8, 37.5),
                                 QPointF(35.4, 20.2), QPointF(28.2, 20.2), QPointF(32.4, 10.5)})
        bolt.lineTo(point);
    bolt.closeSubpath();
    // The bolt is filled and not stroked, so its corners stay sharp while the speed lines take the
    // pen's round caps.
    p.fillPath(bolt, accent);
}

void drawChat(QPainter& p, const QColor& accent) {
    QPainterPath bubble(QPointF(15, 13));
    bubble.lineTo(33, 13);
    bubble.cubicTo(36.1, 13, 38, 14.9, 38, 18);
    bubble.lineTo(38, 29);
    bubble.cubicTo(38, 32.1, 36.1, 34, 33, 34);
    bubble.lineTo(29, 34);
    bubble.lineTo(24, 38.5);
    bubble.lineTo(24, 34);
    bubble.lineTo(15, 34);
    bubble.cubicTo(11.9, 34, 10, 32.1, 10, 29);
    bubble.lineTo(10, 18);
    bubble.cubicTo(10, 14.9, 11.9, 13, 15, 13);
    bubble.closeSubpath();
    p.fillPath(bubble, withAlpha(accent, 0.07));
    p.drawPath(bubble);
    // Copying the current pen keeps the accent and the round caps and changes the width alone,
    // from 2.2 to 3.
    QPen bars = p.pen();
    bars.setWidthF(3);
    p.setPen(bars);
    // The points are bar tops over a shared foot at y 28.5, which gives heights of 3, 7 and 11.
    for (const QPointF& top : {QPointF(17, 25.5), QPointF(24, 21.5), QPointF(31, 17.5)})
        p.drawLine(QPointF(top.x(), 28.5), top);
}

// Assistive technology sees the icon as an image.
QAccessibleInterface* pitchIconAccessible(const QString& className, QObject* object) {
    // The class name carries the namespace, as the meta-object reports it. A null answer lets Qt
    // go on to its other factories.
    if (className != QLatin1String("orv::PitchIconView") || !object || !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
}

}  // namespace

PitchIconView::PitchIconView(Kind kind, QWidget* parent) : QWidget(parent), m_kind(kind) {
    // A local static is initialised once, so the factory is installed by the first icon and not
    // again by later ones.
    static const bool installed = [] {
        QAccessible::installFactory(pitchIconAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setFixedSize(side, side);
    setAccessibleName(accessibilityLabel(kind));
    setFocusPolicy(Qt::NoFocus);
}

QString PitchIconView::accessibilityLabel(Kind kind) {
    switch (kind) {
        case Kind::monitoring:
            return QStringLiteral("Continuous analytics monitoring");
        case Kind::instantAccess:
            return QStringLiteral("Locally cached analytics");
        case Kind::dataChat:
            return QStringLiteral("Conversation about analytics");
    }
    return {};
}

void PitchIconView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) update();
    QWidget::changeEvent(event);
}

void PitchIconView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // At a side of 40 the factor is 40 / 48, so the 2.2 glyph line comes out about 1.8 wide.
    p.scale(width() / designSide, height() / designSide);
    const QColor accent = ColorRoles::color(ColorRole::systemBlue, this);

    QPainterPath tile;
    // The half-unit inset keeps the 1-unit outline inside the square, from 0 to 48.
    tile.addRoundedRect(QRectF(0.5, 0.5, 47, 47), 13, 13);
    p.fillPath(tile, withAlpha(accent, 0.095));
    p.setPen(QPen(withAlpha(accent, 0.18), 1));
    p.drawPath(tile);

    p.setPen(QPen(accent, glyphLine, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (m_kind) {
        case Kind::monitoring:
            drawBell(p, accent);
            break;
        case Kind::instantAccess:
            drawBolt(p, accent);
            break;
        case Kind::dataChat:
            drawChat(p, accent);
            break;
    }
}

}  // namespace orv
