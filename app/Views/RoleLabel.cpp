#include "app/Views/RoleLabel.h"

#include <QEvent>

#include "app/Views/Typography.h"

namespace orv {

RoleLabel::RoleLabel(const QString& text, ColorRole role, qreal pixelSize, QFont::Weight weight,
                     QWidget* parent)
    : QLabel(text, parent), m_role(role) {
    setFont(uiFont(pixelSize, weight));
    setTextFormat(Qt::PlainText);
    applyColor();
}

void RoleLabel::setRole(ColorRole role) {
    m_role = role;
    applyColor();
}

void RoleLabel::applyColor() {
    const QColor color = ColorRoles::color(m_role, this);
    // Setting the palette posts a palette change of its own; an unchanged colour ends it there.
    if (palette().color(QPalette::WindowText) == color) return;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    setPalette(p);
}

void RoleLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColor();
}

}  // namespace orv
