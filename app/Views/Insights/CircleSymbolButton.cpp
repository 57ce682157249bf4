/*
 * Draws a round button by hand: a disc that changes shade while pressed, a symbol centred on it
 * and a ring while focused. Clicking comes from QAbstractButton, with Return and Enter added here.
 */
#include "app/Views/Insights/CircleSymbolButton.h"

#include <QKeyEvent>
#include <QPainter>

#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Insights/InsightGlyphs.h"

namespace orv {

CircleSymbolButton::CircleSymbolButton(QString symbol, double symbolSize, const QString& toolTip,
                                       const QString& accessibleName, QWidget* parent)
    : QAbstractButton(parent), m_symbol(std::move(symbol)), m_symbolSize(symbolSize) {
    setToolTip(toolTip);
    setAccessibleName(accessibleName);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
    // paintEvent() centres the symbol on 10, half this size, so the two must change together.
    setFixedSize(20, 20);
}

void CircleSymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = ColorRoles::appearanceOf(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(
        ColorRoles::color(isDown() ? ColorRole::tertiaryLabel : ColorRole::quaternaryLabel, appearance));
    painter.drawEllipse(QRectF(rect()));
    // A symbol size of 8 starts at 10 - 4 = 6 and ends at 14.
    const QRectF glyph(10 - m_symbolSize / 2, 10 - m_symbolSize / 2, m_symbolSize, m_symbolSize);
    InsightGlyphs::paint(painter, m_symbol, glyph, ColorRoles::color(ColorRole::secondaryLabel, appearance));
    if (hasFocus()) {
        painter.setPen(QPen(ColorRoles::color(ColorRole::systemBlue, appearance), 2));
        painter.setBrush(Qt::NoBrush);
        // A pen 2 pixels wide reaches 1 pixel to either side of its path, so the inset of 1 keeps
        // the ring inside the widget.
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void CircleSymbolButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

}  // namespace orv
