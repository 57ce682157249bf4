/*
 * Draws one symbol through SymbolIcons::tinted() and its cache. Colour and pixel ratio are asked
 * for at each paint, so the widget itself holds no picture that could go stale.
 */
#include "app/Views/Common/SymbolView.h"

#include <QPainter>

#include "app/Views/Common/Decorative.h"
#include "app/Views/Common/SymbolIcons.h"

namespace orv {

SymbolView::SymbolView(const QString& symbol, int pixelSize, DynamicColor color, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_pixelSize(pixelSize), m_color(std::move(color)) {
    // Exactly the symbol's size, so paintEvent() can draw at 0, 0.
    setFixedSize(pixelSize, pixelSize);
    markDecorative(this);
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor tint = m_color(ColorRoles::appearanceOf(this));
    painter.drawPixmap(
        0, 0, SymbolIcons::tinted(m_symbol, m_pixelSize, tint, ColorRoles::devicePixelRatio(painter)));
}

}  // namespace orv
