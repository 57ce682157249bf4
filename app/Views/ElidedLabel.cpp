/*
 * Paints a single line of text, cut at its right end to fit the present width, while text() keeps
 * the full string. The colour is worked out at each paint.
 */
#include "app/Views/ElidedLabel.h"

#include <QPainter>

namespace orv {

ElidedLabel::ElidedLabel(const QString& text, DynamicColor color, QWidget* parent)
    : QLabel(text, parent), m_color(std::move(color)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::setColor(DynamicColor color) {
    m_color = std::move(color);
    update();
}

QString ElidedLabel::displayedText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

// Lets a layout squeeze the label to two ellipses, where QLabel would insist on the full text.
QSize ElidedLabel::minimumSizeHint() const {
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("…")) * 2,
                 QLabel::minimumSizeHint().height());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(m_color(ColorRoles::appearanceOf(this)));
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, displayedText());
}

}  // namespace orv
