/*
 * Shows a document that render() rebuilds, either from the stored Markdown or through a renderer
 * callback that also gets the text width. New content and palette changes call render() directly.
 * A resize first adjusts the wrapping in updateWrap() and then, only with a renderer, queues
 * renderForWidth(), which compares the width wanted now with the one last rendered.
 */
#include "app/Views/Common/MarkdownPageView.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <cmath>

#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/MarkdownDocument.h"

namespace orv {

MarkdownPageView::MarkdownPageView(qreal inset, QWidget* parent) : QTextEdit(parent), m_inset(inset) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QTextEdit::WidgetWidth);
    document()->setDocumentMargin(inset);
}

void MarkdownPageView::setMarkdown(const QString& markdown) {
    m_markdown = markdown;
    render();
}

void MarkdownPageView::setRenderer(Renderer renderer) {
    m_renderer = std::move(renderer);
    render();
}

void MarkdownPageView::setMinimumTextWidth(int width) {
    m_minimumTextWidth = width;
    updateWrap();
}

qreal MarkdownPageView::textWidth() const {
    // The document's width includes its margin on both sides: 600 with an inset of 20 leaves 560
    // for text.
    return document()->textWidth() - 2 * m_inset;
}

double MarkdownPageView::wantedTextWidth() const {
    return std::max<double>(m_minimumTextWidth, viewport()->width() - 2 * m_inset);
}

void MarkdownPageView::render() {
    // A call that arrives while the document is being replaced is dropped, not queued. The
    // rollback clears the flag on every way out.
    if (m_rendering) return;
    const QScopedValueRollback<bool> rendering(m_rendering, true);
    const int scrolled = verticalScrollBar()->value();
    if (m_renderer) {
        // Noted before the renderer runs, so a resize that it causes is compared with the width
        // this document is being built for.
        m_renderedWidth = wantedTextWidth();
        m_renderer(*document(), ColorRoles::appearanceOf(this), m_renderedWidth);
    } else {
        MarkdownDocument::render(*document(), m_markdown, ColorRoles::appearanceOf(this));
    }
    // MarkdownDocument::render() sets the margin to 0, so the inset has to be set again after the
    // content.
    document()->setDocumentMargin(m_inset);
    // Reading starts at the top, where keyboard selection starts too.
    moveCursor(QTextCursor::Start);
    // Comes after the cursor move, which scrolls to the top. The scroll bar limits the value to
    // its range if the new page is shorter.
    verticalScrollBar()->setValue(scrolled);
    Q_EMIT rendered();
}

void MarkdownPageView::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && (!m_markdown.isEmpty() || m_renderer)) render();
}

void MarkdownPageView::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    updateWrap();
    // Changes under one pixel are ignored. While one render is queued further resizes add none, as
    // the queued call reads the latest width itself.
    if (!m_renderer || m_widthRenderQueued || std::abs(wantedTextWidth() - m_renderedWidth) < 1) return;
    m_widthRenderQueued = true;
    QMetaObject::invokeMethod(this, &MarkdownPageView::renderForWidth, Qt::QueuedConnection);
}

void MarkdownPageView::renderForWidth() {
    m_widthRenderQueued = false;
    // The scroller that came and went while the document was replaced may have left the width as it was.
    if (std::abs(wantedTextWidth() - m_renderedWidth) >= 1) render();
}

void MarkdownPageView::paintEvent(QPaintEvent* event) {
    // QTextEdit's own painting without its caret (see the header).
    QPainter painter(viewport());
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    painter.translate(-offset);
    // The layout draws in document coordinates: scrolled down by 100, the viewport's top row is
    // document row 100.
    const QRect exposed = event->rect().translated(offset);
    painter.setClipRect(exposed);
    QAbstractTextDocumentLayout::PaintContext context;
    // A position of -1 makes the layout draw no caret.
    context.cursorPosition = -1;
    context.palette = palette();
    context.clip = exposed;
    if (const QTextCursor cursor = textCursor(); cursor.hasSelection()) {
        const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = cursor;
        selection.format.setBackground(palette().brush(group, QPalette::Highlight));
        selection.format.setForeground(palette().brush(group, QPalette::HighlightedText));
        context.selections.append(selection);
    }
    document()->documentLayout()->draw(&painter, context);
}

void MarkdownPageView::updateWrap() {
    // With a minimum of 400 and an inset of 20 the page needs 440 pixels. A viewport of 439 fixes
    // the wrap at 440 and allows the horizontal scroller; from 440 on the text follows the view.
    const int minimum = m_minimumTextWidth > 0 ? m_minimumTextWidth + int(2 * m_inset) : 0;
    if (minimum > 0 && viewport()->width() < minimum) {
        setLineWrapMode(QTextEdit::FixedPixelWidth);
        setLineWrapColumnOrWidth(minimum);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    } else {
        setLineWrapMode(QTextEdit::WidgetWidth);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
}

}  // namespace orv
