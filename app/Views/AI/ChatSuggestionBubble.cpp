/*
 * Measures and paints a button whose text wraps. Measuring and painting share the same insets and
 * text flags, so the height that heightForWidth() reports is the height the drawn text takes; a
 * change to one side must reach the other. Pressing, releasing and focus come from
 * QAbstractButton, and painting reads that state afresh each time.
 */
#include "app/Views/AI/ChatSuggestionBubble.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include "app/Views/Common/Typography.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

constexpr int kHorizontalInset = 10;
constexpr int kVerticalInset = 6;
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;

}  // namespace

ChatSuggestionBubble::ChatSuggestionBubble(const QString& text, qreal fontSize, QWidget* parent)
    : QAbstractButton(parent) {
    setObjectName(QStringLiteral("AIChatSuggestion"));
    setText(text);
    setAccessibleName(text);
    setToolTip(qsw::plainToolTip(text));
    setFont(uiFont(fontSize - 0.5));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the bubble as the pointer enters and leaves, which the hover tint relies
    // on.
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

bool ChatSuggestionBubble::isHighlighted() const {
    // A press from the keyboard counts through isDown(), wherever the pointer is.
    return underMouse() || isDown();
}

QRect ChatSuggestionBubble::textRect(const QRect& bounds) const {
    return bounds.adjusted(kHorizontalInset, kVerticalInset, -kHorizontalInset, -kVerticalInset);
}

// At a width of 200 the text wraps at 180; two lines of 15 pixels then give 30 + 12 = 42. The
// 100000 is just room to measure in, and the floor of 1 keeps the wrap width positive.
int ChatSuggestionBubble::heightForWidth(int width) const {
    const int textWidth = std::max(1, width - 2 * kHorizontalInset);
    const QRect needed = fontMetrics().boundingRect(QRect(0, 0, textWidth, 100000), kTextFlags, text());
    return needed.height() + 2 * kVerticalInset;
}

QSize ChatSuggestionBubble::sizeHint() const {
    // The 2 spare pixels let the text stay on one line when it is wrapped at this width: an
    // advance of 120 gives a width of 142 and a wrap at 122.
    const int width = fontMetrics().horizontalAdvance(text()) + 2 * kHorizontalInset + 2;
    return {width, heightForWidth(width)};
}

QSize ChatSuggestionBubble::minimumSizeHint() const {
    // Room for about four characters on one line, so a layout may squeeze the bubble and let it
    // wrap.
    return {2 * kHorizontalInset + fontMetrics().averageCharWidth() * 4,
            fontMetrics().height() + 2 * kVerticalInset};
}

void ChatSuggestionBubble::keyPressEvent(QKeyEvent* event) {
    // Return and Enter choose the focused bubble, as Space does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // animateClick() shows the press before it fires. Auto-repeat is swallowed, so holding the
        // key chooses once.
        if (!event->isAutoRepeat()) animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ChatSuggestionBubble::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool highlighted = isHighlighted();
    const QColor accent = palette().color(QPalette::Highlight);
    // The outline runs half a point inside the edge, so its one-point line covers whole pixels.
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = accent;
    fill.setAlphaF(highlighted ? 0.16f : 0.05f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);

    QColor stroke = accent;
    stroke.setAlphaF(highlighted ? 0.65f : 0.4f);
    QPen dashed(stroke, 1);
    // Dash lengths are in pen widths: 3 on and 2 off at a width of 1.
    dashed.setDashPattern({3, 2});
    painter.setBrush(Qt::NoBrush);
    painter.setPen(dashed);
    painter.drawRoundedRect(outline, cornerRadius, cornerRadius);
    if (hasFocus()) {
        // The keyboard's place: a solid accent ring over the dashes.
        QColor ring = accent;
        ring.setAlphaF(0.8f);
        painter.setPen(QPen(ring, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), cornerRadius - 0.5,
                                cornerRadius - 0.5);
    }

    // The active colours are used even in an inactive window, so the text does not dim when the
    // window loses focus.
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(textRect(rect()), kTextFlags, text());
}

}  // namespace orv
