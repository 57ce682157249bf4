/*
 * Draws a checkable button as a capsule whose colours follow its checked, pressed and focused
 * state. The size comes from the title in the widget's own font, which the painting uses as well,
 * so the font has to be set before the pill is measured.
 */
#include "app/Views/Insights/FilterPill.h"

#include <QKeyEvent>
#include <QPainter>
#include <cmath>

#include "app/Views/Common/ChoiceButtonAccessible.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/PaintedText.h"
#include "app/Views/Common/Typography.h"

namespace orv {

FilterPill::FilterPill(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    // One filter of the strip is chosen.
    ChoiceButtonAccessible::markAsOneChoice(*this);
    setText(title);
    setCheckable(true);
    setAccessibleName(title);
    setFocusPolicy(Qt::StrongFocus);
    setFont(uiFont(12, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize FilterPill::sizeHint() const {
    // Leaves 12 pixels at either end and 5 above and below; a title 40.3 pixels wide gives 41 + 24
    // = 65.
    return QSize(int(std::ceil(PaintedText::width(font(), text()))) + 24,
                 int(PaintedText::lineHeight(font())) + 10);
}

void FilterPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = ColorRoles::appearanceOf(this);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    QColor fill = isChecked() ? ColorRoles::color(ColorRole::systemBlue, appearance)
                              : ColorRoles::color(ColorRole::quaternaryLabel, appearance);
    // Blending after the fill is chosen gives a pressed look to checked and unchecked pills alike.
    if (isDown()) fill = ColorRoles::blendedColor(fill, 0.15, appearance);
    painter.setBrush(fill);
    painter.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
    painter.setFont(font());
    painter.setPen(isChecked() ? QColor(Qt::white) : ColorRoles::color(ColorRole::label, appearance));
    painter.drawText(rect(), Qt::AlignCenter, text());
    if (hasFocus()) {
        QColor ring = ColorRoles::color(ColorRole::systemBlue, appearance);
        ring.setAlphaF(0.5f);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        // The 2 pixel pen is centred on a path 1 pixel further in, so the ring's outer edge meets
        // the capsule's edge; the radius shrinks by the same pixel.
        painter.drawRoundedRect(shape.adjusted(1, 1, -1, -1), shape.height() / 2 - 1, shape.height() / 2 - 1);
    }
}

void FilterPill::keyPressEvent(QKeyEvent* event) {
    // The base class handles Space but not Return; animateClick shows the pressed state before it
    // clicks.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

}  // namespace orv
