#include "app/Views/Common/ToneLabel.h"

#include <QEvent>

namespace orv {

ToneLabel::ToneLabel(const QString& text, ColorRole role, QWidget* parent) : QLabel(parent), m_role(role) {
    // Tone labels carry statuses and errors from outside: never taken as markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    // Inside a button the inherited background role would make the text the button's text colour.
    setForegroundRole(QPalette::WindowText);
    applyColor();
}

void ToneLabel::setRole(ColorRole role) {
    m_role = role;
    applyColor();
}

void ToneLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !m_applying) applyColor();
}

void ToneLabel::applyColor() {
    const QColor color = ColorRoles::color(m_role, this);
    if (palette().color(QPalette::WindowText) == color) return;
    m_applying = true;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
    m_applying = false;
}

}  // namespace orv
