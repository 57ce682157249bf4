/*
 * Keeps the whole text in QLabel and shortens it just for display, so text() stays complete at
 * every width. The size hint asks for the full text while the minimum lets a layout squeeze the
 * label.
 */
#include "app/Views/Common/ElidedLabel.h"

#include <QPainter>

#include "app/Views/Common/TextFit.h"

namespace orv {

ElidedLabel::ElidedLabel(const QString& text, DynamicColor color, QWidget* parent)
    : QLabel(parent), m_color(std::move(color)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Plain text keeps markup characters in the text literal.
    setTextFormat(Qt::PlainText);
    setText(text);
}

void ElidedLabel::setColor(DynamicColor color) {
    m_color = std::move(color);
    update();
}

QString ElidedLabel::displayedText() const {
    const QFontMetricsF metrics(font());
    const qreal room = contentsRect().width();
    // The tolerance of 0.01 keeps a rounding difference from cutting a text that exactly fits.
    if (metrics.horizontalAdvance(text()) <= room + 0.01) return text();
    return metrics.elidedText(text(), Qt::ElideRight, room);
}

QSize ElidedLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    return QSize(TextFit::width(font(), text()) + margins.left() + margins.right(),
                 QLabel::sizeHint().height());
}

// Room for two ellipses, whatever the text's length.
QSize ElidedLabel::minimumSizeHint() const {
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("…")) * 2,
                 QLabel::minimumSizeHint().height());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(m_color(ColorRoles::appearanceOf(this)));
    TextFit::drawLine(painter, contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, text(), this);
}

}  // namespace orv
