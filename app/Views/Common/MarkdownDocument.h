#pragma once
// The renderer's blocks turned into a QTextDocument for one appearance: text blocks as paragraphs
// with their spacing, indents and tab stop, runs as character formats, tables as QTextTable (0.5-pixel
// collapsed borders in the separator colour, 6 pixels of padding, a washed header row, numeric
// columns right-aligned, header included). Colours are resolved when the document is built: a view
// builds it again when its appearance changes.
#include <QFont>
#include <QString>
#include <QTextCharFormat>

#include "app/Models/Common/MarkdownRenderer.h"
#include "app/Views/Common/ColorRoles.h"

class QTextCursor;
class QTextDocument;

namespace orv {

class MarkdownDocument {
public:
    MarkdownDocument() = delete;

    // Replaces the document's content with the Markdown in a style (reports and help pages use
    // `document`). Text blocks follow one another as paragraphs; a table ends its own paragraph.
    static void render(QTextDocument& document, const QString& markdown, Appearance appearance,
                       MarkdownStyle style = MarkdownStyle::document);
    // Appends the Markdown at the cursor, its first text block in the cursor's block when that is
    // still empty. Answers whether it inserted anything.
    static bool insert(QTextCursor& cursor, const QString& markdown, Appearance appearance,
                       MarkdownStyle style = MarkdownStyle::document);
    // Puts one text block at the cursor: in the cursor's block when that is still empty, else in a new
    // one (the chat transcript shows each block in its own document).
    static void insertTextBlock(QTextCursor& cursor, const MarkdownTextBlock& block, Appearance appearance);
    // Appends one table at the cursor.
    static void insertTable(QTextCursor& cursor, const MarkdownTable& table, MarkdownStyle style,
                            Appearance appearance);

    static QFont font(const MarkdownFont& font);
    static QColor color(MarkdownColor color, Appearance appearance);
    static QTextCharFormat charFormat(const MarkdownRunStyle& style, Appearance appearance);
};

}  // namespace orv
