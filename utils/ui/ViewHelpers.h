#pragma once
// Helpers on widgets: geometry of character ranges in a text edit and the word at its caret, the rows
// of an item view that are on screen and the widgets shown in their cells, a menu's action by
// identifier, and a range of a text document.
//
// Text positions are UTF-16 offsets into the document's plain text (QTextDocument::toPlainText, one
// line feed between paragraphs), as QTextCursor counts them. Rectangles are in the text edit's own
// coordinates (its viewport's origin and the scroll offset applied).
//
// Window decorations belong to the window manager, so no widget backs a window's title bar; and the
// one text system here is QTextDocument's. A widget's own members already do the rest, so this file
// repeats none of them: raise() brings a child in front of its siblings, hasFocus() tells whether it
// has the keyboard focus in its window, its palette's Window role with autoFillBackground is its
// background colour, sizeHint().height() its natural height, and children are always clipped to
// their parent. Main thread.
#include <QAbstractItemView>
#include <QAction>
#include <QList>
#include <QMenu>
#include <QRectF>
#include <QString>
#include <QTextCursor>
#include <QTextEdit>
#include <optional>

#include "utils/TextRange.h"

namespace qsw {

// Always null: see above.
QWidget* titlebarVisualEffectView(const QWidget* window);
// Always false: see above.
bool usesTextKit2(const QTextEdit* textView);

// The bounding rectangle of the glyphs of the range (a caret-wide line for an empty range); absent
// when the range lies outside the text.
std::optional<QRectF> rectForCharacterRange(const QTextEdit* textView, TextRange range);
// That rectangle for the selection, or the null rectangle.
QRectF selectionRect(const QTextEdit* textView);
// The word around the caret, words being separated by space, carriage return, line feed and the object
// replacement character (U+FFFC). A non-empty selection is answered as it is. The caret at the end of
// the text or before a separator gives the word before it; a caret at 0, or inside a last word with
// no separator after it, gives the (empty) selection.
TextRange insertionWordRange(const QTextEdit* textView);
std::optional<QRectF> insertionWordRect(const QTextEdit* textView);
// The word range above for a text and a selection (the rule itself).
TextRange insertionWordRange(const QString& text, TextRange selection);

// Whether the top-level row lies in the range of rows the viewport shows (partly shown ones count).
bool isRowVisible(const QAbstractItemView* view, int row);
// For each shown row, in order, the widgets set on its cells (QAbstractItemView::setIndexWidget), by
// column; rows without any add nothing and none is made.
QList<QWidget*> visibleCellViews(const QAbstractItemView* view);

// The first action of the menu whose object name is `identifier`; actions without one are skipped.
QAction* menuItem(const QMenu* menu, const QString& identifier);

// A cursor selecting `length` characters from `offset`; absent when either end lies past the end of
// the document.
std::optional<QTextCursor> textRange(QTextDocument* document, qsizetype offset, qsizetype length);

}  // namespace qsw
