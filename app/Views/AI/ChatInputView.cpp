/*
 * Keeps a text field exactly as high as its wrapped text, up to a cap. updateHeight() is the
 * centre: edits, resizes, font or palette changes and a new cap lead to it, and it counts visual
 * lines, turns them into pixels and fixes the widget's height. Key handling splits Return between
 * submitting and a line break, and painting puts the box on the viewport before the base class
 * draws the text.
 */
#include "app/Views/AI/ChatInputView.h"

#include <QAbstractTextDocumentLayout>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <cmath>

#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/Typography.h"

namespace orv {

ChatInputView::ChatInputView(QWidget* parent) : QPlainTextEdit(parent) {
    setFont(uiFont(12.5));
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The text sits insetV inside the box (the document's margin); the box is the viewport.
    document()->setDocumentMargin(insetV);
    // With the automatic fill on, the palette's base colour would show outside the box's rounded
    // corners.
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, &ChatInputView::updateHeight);
    updateHeight();
}

// Rounded up, so a spacing of 15.2 counts as 16 and the lines are not cropped.
int ChatInputView::lineHeight() const {
    return int(std::ceil(QFontMetricsF(font()).lineSpacing()));
}

void ChatInputView::setMaxLines(int lines) {
    m_maxLines = std::max(1, lines);
    updateHeight();
}

void ChatInputView::setInputEnabled(bool enabled) {
    m_enabled = enabled;
    // The order matters: setReadOnly() sets interaction flags of its own, which leave text
    // selectable by mouse, and the next call replaces them.
    setReadOnly(!enabled);
    setTextInteractionFlags(enabled ? Qt::TextEditorInteraction : Qt::NoTextInteraction);
    if (enabled) {
        setGraphicsEffect(nullptr);
    } else {
        // The widget owns its effect and deletes the previous one, so disabling twice does not
        // fade the text twice.
        auto* fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(0.5);
        setGraphicsEffect(fade);
    }
}

// Counts the lines of each laid-out block. A block without a layout is estimated from its text's
// width: 300 pixels of text in a width of 120 gives 2.5, so 3 lines. An empty block counts as one.
void ChatInputView::updateHeight() {
    const int line = lineHeight();
    int lines = 0;
    const int width = std::max(1, viewport()->width() - 2 * insetV);
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        QTextLayout* layout = block.layout();
        if (layout && layout->lineCount() > 0 && viewport()->width() > 1)
            lines += layout->lineCount();
        else
            lines +=
                std::max(1, int(std::ceil(QFontMetricsF(font()).horizontalAdvance(block.text()) / width)));
    }
    lines = std::max(1, lines);
    // With 16-pixel lines and a cap of 5, three lines need 48 + 12 = 60 pixels. Seven need 124,
    // over the cap of 92, so the field stops at 92 and may scroll.
    const int content = lines * line + 2 * insetV;
    const int cap = m_maxLines * line + 2 * insetV;
    setVerticalScrollBarPolicy(content > cap ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const int target = std::min(cap, content);
    // A new height comes back through resizeEvent(); the comparison ends that round trip.
    if (std::abs(height() - target) > 0) setFixedHeight(target);
}

void ChatInputView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (event->modifiers() & Qt::ShiftModifier) {
            if (m_enabled) insertPlainText(QStringLiteral("\n"));
        } else {
            // Sent whatever the text or the enabled state, so the receiver checks both.
            Q_EMIT submitted();
        }
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ChatInputView::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    updateHeight();
}

void ChatInputView::paintEvent(QPaintEvent* event) {
    {
        // The block ends this painter before the base class opens its own on the same viewport.
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = ColorRoles::appearanceOf(this);
        const qreal hairline = ColorRoles::hairlineWidth(this);
        const QRectF box =
            QRectF(viewport()->rect()).adjusted(hairline / 2, hairline / 2, -hairline / 2, -hairline / 2);
        painter.setPen(QPen(ColorRoles::color(ColorRole::separator, appearance), hairline));
        painter.setBrush(ColorRoles::color(ColorRole::textBackground, appearance));
        painter.drawRoundedRect(box, 7, 7);
    }
    QPlainTextEdit::paintEvent(event);
}

void ChatInputView::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) {
        viewport()->update();
        updateHeight();
    }
}

}  // namespace orv
