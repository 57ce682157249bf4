/*
 * Draws a square button around a tinted symbol and leaves press, release and click handling to
 * QAbstractButton. Painting reads the button's pressed and focus state afresh, so no state of its
 * own has to be kept beyond the symbol size.
 */
#include "app/Views/Common/DismissButton.h"

#include <QKeyEvent>
#include <QPainter>

#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/SymbolIcons.h"

namespace orv {

namespace {
constexpr int kMargin = 3;
}

DismissButton::DismissButton(int symbolSize, QWidget* parent)
    : QAbstractButton(parent), m_symbolSize(symbolSize) {
    const QString dismiss = QStringLiteral("Dismiss");
    setToolTip(dismiss);
    setAccessibleName(dismiss);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
    // The symbol size is already set here, and a virtual call in a constructor stays in this
    // class. A symbol of 10 gives a button of 16 by 16.
    setFixedSize(sizeHint());
}

QSize DismissButton::sizeHint() const {
    return QSize(m_symbolSize + 2 * kMargin, m_symbolSize + 2 * kMargin);
}

void DismissButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Appearance appearance = ColorRoles::appearanceOf(this);
    // Momentary change: the symbol darkens (or lightens) while pressed.
    const QColor tint =
        ColorRoles::color(isDown() ? ColorRole::label : ColorRole::secondaryLabel, appearance);
    painter.drawPixmap(kMargin, kMargin,
                       SymbolIcons::tinted(QStringLiteral("xmark"), m_symbolSize, tint,
                                           ColorRoles::devicePixelRatio(painter)));
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(ColorRoles::color(ColorRole::systemBlue, appearance), 2);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Half of the 2-pixel pen falls outside its path, so the inset of 1 keeps the ring inside
        // the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
}

void DismissButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

}  // namespace orv
