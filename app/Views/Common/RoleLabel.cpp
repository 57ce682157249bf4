/*
 * Resolves a colour function against the widget's appearance and keeps the result in the label's
 * own palette, at construction, on setColor() and on palette changes.
 */
#include "app/Views/Common/RoleLabel.h"

#include <QEvent>

namespace orv {

RoleLabel::RoleLabel(const QString& text, const QFont& font, DynamicColor color, QWidget* parent)
    : QLabel(parent), m_color(std::move(color)) {
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    applyColor();
}

void RoleLabel::setColor(DynamicColor color) {
    m_color = std::move(color);
    applyColor();
}

void RoleLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColor();
}

void RoleLabel::applyColor() {
    const QColor wanted = m_color(ColorRoles::appearanceOf(this));
    // Setting the colour is itself a palette change: only set a colour that differs.
    if (palette().color(QPalette::WindowText) == wanted && palette().color(QPalette::Text) == wanted) return;
    // Both roles are written because the check above compares both: with one left out it would not
    // match, and later palette changes would set the palette again.
    QPalette own = palette();
    own.setColor(QPalette::WindowText, wanted);
    own.setColor(QPalette::Text, wanted);
    setPalette(own);
}

}  // namespace orv
