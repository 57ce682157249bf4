/*
 * Answers geometry and lookup questions about Qt widgets from their current state, storing nothing
 * between calls. The text functions share one path: a cursor's selection becomes a location and
 * length, may be widened to the word at the caret, and is then turned into a rectangle by walking
 * the document's blocks and laid-out lines. The item view functions both start from the span of
 * rows found by probing the viewport's left edge. Failure comes back as an empty optional, a null
 * pointer, a null rectangle or an empty list.
 */
#include "utils/ui/ViewHelpers.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace qsw {

namespace {

constexpr char16_t kObjectReplacement = 0xFFFC;

bool isWordSeparator(QChar c) {
    const char16_t unit = c.unicode();
    return unit == u' ' || unit == u'\r' || unit == u'\n' || unit == kObjectReplacement;
}

// The first and last top-level rows the viewport shows; absent when it shows none.
std::optional<std::pair<int, int>> shownRows(const QAbstractItemView* view) {
    const QAbstractItemModel* model = view->model();
    if (!model) return std::nullopt;
    const int rows = model->rowCount(view->rootIndex());
    const QWidget* port = view->viewport();
    if (rows == 0 || port->height() <= 0) return std::nullopt;
    const QModelIndex first = view->indexAt(QPoint(0, 0));
    if (!first.isValid()) return std::nullopt;
    // No item lies at the bottom edge when the rows end above it, so the last row of the model
    // closes the span.
    const QModelIndex last = view->indexAt(QPoint(0, port->height() - 1));
    return std::pair{first.row(), last.isValid() ? last.row() : rows - 1};
}

}  // namespace

QWidget* titlebarVisualEffectView(const QWidget*) {
    return nullptr;
}

bool usesTextKit2(const QTextEdit*) {
    return false;
}

std::optional<QRectF> rectForCharacterRange(const QTextEdit* textView, TextRange range) {
    const QTextDocument* document = textView->document();
    // characterCount() includes the final paragraph separator, so one less is the last position a
    // cursor can take.
    const int end = document->characterCount() - 1;
    if (range.location < 0 || range.length < 0 || range.end() > end) return std::nullopt;
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    QRectF bounds;
    bool any = false;
    for (QTextBlock block = document->findBlock(int(range.location)); block.isValid(); block = block.next()) {
        if (block.position() > range.end()) break;
        // Asking for the block's rectangle lays it out first.
        const QPointF origin = layout->blockBoundingRect(block).topLeft();
        const QTextLayout* lines = block.layout();
        if (!lines) continue;
        // Clips the range to this block, in block offsets, leaving out its separator. For "ab\ncd"
        // and positions 1 to 4, the first block gives 1 to 2 and the second, which starts at 3,
        // gives 0 to 1.
        const int from = std::max<int>(0, int(range.location) - block.position());
        const int to = std::min<int>(block.length() - 1, int(range.end()) - block.position());
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const int lineStart = line.textStart();
            const int lineEnd = lineStart + line.textLength();
            if (to < lineStart || from > lineEnd || (from == lineEnd && i + 1 < lines->lineCount())) continue;
            const int a = std::max(from, lineStart);
            const int b = std::min(to, lineEnd);
            // In right-to-left text the later position has the smaller x, hence the minimum and
            // absolute difference below.
            const qreal left = line.cursorToX(a);
            const qreal right = line.cursorToX(b);
            const QRectF piece(origin.x() + std::min(left, right), origin.y() + line.y(),
                               std::max(qreal(1), std::abs(right - left)), line.height());
            bounds = any ? bounds.united(piece) : piece;
            any = true;
            if (range.length == 0) break;
        }
        if (range.length == 0 && any) break;
    }
    if (!any) return std::nullopt;
    // Layout coordinates start at the document's top, so the scroll offset is subtracted and the
    // viewport's position in the edit added: y 300 scrolled by 120 in a viewport at 1 becomes 181.
    const QPointF scroll(textView->horizontalScrollBar()->value(), textView->verticalScrollBar()->value());
    return bounds.translated(QPointF(textView->viewport()->pos()) - scroll);
}

QRectF selectionRect(const QTextEdit* textView) {
    const QTextCursor cursor = textView->textCursor();
    const TextRange selection{cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
    return rectForCharacterRange(textView, selection).value_or(QRectF());
}

TextRange insertionWordRange(const QString& text, TextRange selection) {
    if (selection.length > 0) return selection;
    // The location must lie between 0 and the text's size, since the backward scan reads the
    // character just before it.
    const qsizetype loc = selection.location;
    // Stays empty when no separator follows the caret. In "foo bar", caret 2 gives {0, 3} and
    // caret 7 gives {4, 3}, but caret 5 finds no end and returns the selection.
    std::optional<qsizetype> end;
    if (loc == text.size()) {
        end = loc;
    } else {
        for (qsizetype i = loc; i < text.size(); ++i)
            if (isWordSeparator(text.at(i))) {
                end = i;
                break;
            }
    }
    if (loc == 0) return selection;
    qsizetype start = 0;
    for (qsizetype i = loc - 1; i >= 0; --i)
        if (isWordSeparator(text.at(i))) {
            start = i + 1;
            break;
        }
    // Between two adjacent separators start and end are both the caret, giving an empty range
    // there.
    if (end && *end >= start) return TextRange{start, *end - start};
    return selection;
}

TextRange insertionWordRange(const QTextEdit* textView) {
    const QTextCursor cursor = textView->textCursor();
    const TextRange selection{cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
    return insertionWordRange(textView->document()->toPlainText(), selection);
}

std::optional<QRectF> insertionWordRect(const QTextEdit* textView) {
    return rectForCharacterRange(textView, insertionWordRange(textView));
}

bool isRowVisible(const QAbstractItemView* view, int row) {
    const auto shown = shownRows(view);
    return shown && row >= shown->first && row <= shown->second;
}

QList<QWidget*> visibleCellViews(const QAbstractItemView* view) {
    QList<QWidget*> widgets;
    const auto shown = shownRows(view);
    if (!shown) return widgets;
    // Non-null here, because shownRows yields no span without a model.
    const QAbstractItemModel* model = view->model();
    const int columns = model->columnCount(view->rootIndex());
    for (int row = shown->first; row <= shown->second; ++row)
        for (int column = 0; column < columns; ++column)
            if (QWidget* widget = view->indexWidget(model->index(row, column, view->rootIndex())))
                widgets.append(widget);
    return widgets;
}

QAction* menuItem(const QMenu* menu, const QString& identifier) {
    // Looks only at the menu's own actions, not inside submenus; an empty identifier matches
    // nothing.
    for (QAction* action : menu->actions())
        if (!action->objectName().isEmpty() && action->objectName() == identifier) return action;
    return nullptr;
}

std::optional<QTextCursor> textRange(QTextDocument* document, qsizetype offset, qsizetype length) {
    const qsizetype end = document->characterCount() - 1;
    if (offset < 0 || length < 0 || offset > end || offset + length > end) return std::nullopt;
    QTextCursor cursor(document);
    // The first call moves anchor and position together; the second moves only the position,
    // leaving the anchor at the start of the range.
    cursor.setPosition(int(offset));
    cursor.setPosition(int(offset + length), QTextCursor::KeepAnchor);
    return cursor;
}

}  // namespace qsw
