/*
 * Turns parsed Markdown blocks into QTextDocument content through one QTextCursor that moves
 * forward as it writes. render() empties the document and hands over to insert(), which sends each
 * block to insertTextBlock() or insertTable(). Both write their runs through insertRuns(), which
 * takes its formats from charFormat(). The cursor is passed by reference, so each step has to
 * leave it where the next block belongs.
 */
#include "app/Views/Common/MarkdownDocument.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include "app/Views/Common/Typography.h"

namespace orv {

namespace {

// `regular` leaves the switch and shares the final return, so a value outside the enumeration also
// comes out as Normal.
QFont::Weight qtWeight(MarkdownWeight weight) {
    switch (weight) {
        case MarkdownWeight::medium:
            return QFont::Medium;
        case MarkdownWeight::semibold:
            return QFont::DemiBold;
        case MarkdownWeight::bold:
            return QFont::Bold;
        case MarkdownWeight::regular:
            break;
    }
    return QFont::Normal;
}

QTextBlockFormat blockFormat(const MarkdownParagraphStyle& p) {
    QTextBlockFormat format;
    format.setLineHeight(p.lineSpacing, QTextBlockFormat::LineDistanceHeight);
    format.setTopMargin(p.paragraphSpacingBefore);
    format.setBottomMargin(p.paragraphSpacing);
    // Wrapped lines start at the head indent; the first line starts at its own indent.
    format.setLeftMargin(p.headIndent);
    // Qt adds the text indent to the left margin for the first line only, so a hanging indent is
    // negative. With a head indent of 20 and a first line indent of 5, the margin is 20 and the
    // text indent -15, which starts the first line at 5. A tab stop at 20 then becomes 20 - 5 = 15
    // from that start.
    format.setTextIndent(p.firstLineHeadIndent - p.headIndent);
    // Qt measures tab stops from where the line begins: the first line begins at its own indent.
    if (p.tabStop)
        format.setTabPositions({QTextOption::Tab(*p.tabStop - p.firstLineHeadIndent, QTextOption::LeftTab)});
    format.setAlignment(p.alignRight ? Qt::AlignRight : Qt::AlignLeft);
    return format;
}

void insertRuns(QTextCursor& cursor, const QList<MarkdownRun>& runs, Appearance appearance) {
    for (const MarkdownRun& run : runs) {
        QString text = run.text;
        // A line break inside a paragraph (code lines, hard breaks) stays in the paragraph.
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        // The format is given with every run, so nothing carries over from the run before, such as
        // a strikethrough or a background.
        cursor.insertText(text, MarkdownDocument::charFormat(run.style, appearance));
    }
}

}  // namespace

QFont MarkdownDocument::font(const MarkdownFont& font) {
    QFont f = font.monospaced ? monospacedFont(font.size, qtWeight(font.weight))
                              : uiFont(font.size, qtWeight(font.weight));
    f.setItalic(font.italic);
    return f;
}

QColor MarkdownDocument::color(MarkdownColor color, Appearance appearance) {
    switch (color) {
        case MarkdownColor::secondaryLabel:
            return ColorRoles::color(ColorRole::secondaryLabel, appearance);
        case MarkdownColor::separator:
            return ColorRoles::color(ColorRole::separator, appearance);
        case MarkdownColor::wash: {
            QColor wash = ColorRoles::color(ColorRole::quaternaryLabel, appearance);
            // Replaces the alpha of the role's colour rather than multiplying it: the wash has 8%
            // opacity whatever the role came with.
            wash.setAlphaF(0.08f);
            return wash;
        }
        case MarkdownColor::label:
            break;
    }
    return ColorRoles::color(ColorRole::label, appearance);
}

QTextCharFormat MarkdownDocument::charFormat(const MarkdownRunStyle& style, Appearance appearance) {
    QTextCharFormat format;
    format.setFont(font(style.font), QTextCharFormat::FontPropertiesAll);
    format.setForeground(color(style.foreground, appearance));
    if (style.background) format.setBackground(color(*style.background, appearance));
    format.setFontStrikeOut(style.strikethrough);
    return format;
}

void MarkdownDocument::insertTable(QTextCursor& cursor, const MarkdownTable& table, MarkdownStyle style,
                                   Appearance appearance) {
    // QTextCursor::insertTable() gives a null table for zero columns, and the code below uses the
    // table unchecked. Returning here leaves the cursor where it was.
    if (table.header.isEmpty()) return;
    const int columns = int(table.header.size());
    // One row more than the body for the header: table row r shows body row r - 1, so three body
    // rows make four table rows.
    const int rows = int(table.rows.size()) + 1;
    QTextTableFormat format;
    format.setBorder(0.5);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderBrush(ColorRoles::color(ColorRole::separator, appearance));
    format.setBorderCollapse(true);
    format.setCellPadding(6);
    format.setCellSpacing(0);
    format.setHeaderRowCount(1);
    QTextTable* textTable = cursor.insertTable(rows, columns, format);

    const double size = MarkdownRenderer::metrics(style).tableCellSize;
    // Goes column by column because the alignment depends on the whole body column. The header
    // sets the number of columns: under a header of two cells, a row with one cell gets an empty
    // second cell, and the third cell of a longer row is not shown.
    for (int c = 0; c < columns; ++c) {
        QStringList body;
        for (const QStringList& row : table.rows) body.append(c < row.size() ? row[c] : QString());
        MarkdownParagraphStyle paragraph;
        paragraph.alignRight = MarkdownRenderer::isNumericColumn(body);
        for (int r = 0; r < rows; ++r) {
            QTextTableCell cell = textTable->cellAt(r, c);
            if (r == 0) {
                // Starts from the cell's present format, so that only the background changes.
                QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
                cellFormat.setBackground(color(MarkdownColor::wash, appearance));
                cell.setFormat(cellFormat);
            }
            const QString text =
                r == 0 ? table.header[c] : (c < table.rows[r - 1].size() ? table.rows[r - 1][c] : QString());
            const MarkdownFont cellFont{size, r == 0 ? MarkdownWeight::semibold : MarkdownWeight::regular,
                                        false, false};
            // A new cell already holds one empty paragraph. It is formatted in place, as inserting
            // another would leave a blank line above the text.
            QTextCursor cellCursor = cell.firstCursorPosition();
            cellCursor.setBlockFormat(blockFormat(paragraph));
            insertRuns(cellCursor, MarkdownRenderer::inlineRuns(text, cellFont), appearance);
        }
    }
    // The last position in the table is inside its last cell, so one block further is the
    // paragraph that Qt keeps after a table. Without this step the next block could be written
    // into the table.
    cursor = QTextCursor(textTable->lastCursorPosition());
    cursor.movePosition(QTextCursor::NextBlock);
}

void MarkdownDocument::insertTextBlock(QTextCursor& cursor, const MarkdownTextBlock& block,
                                       Appearance appearance) {
    // A block's length counts its closing separator, so an empty paragraph has length 1.
    if (cursor.block().length() <= 1)
        cursor.setBlockFormat(blockFormat(block.paragraph));
    else
        cursor.insertBlock(blockFormat(block.paragraph));
    insertRuns(cursor, block.runs, appearance);
}

void MarkdownDocument::render(QTextDocument& document, const QString& markdown, Appearance appearance,
                              MarkdownStyle style) {
    document.clear();
    document.setDocumentMargin(0);
    QTextCursor cursor(&document);
    insert(cursor, markdown, appearance, style);
}

bool MarkdownDocument::insert(QTextCursor& cursor, const QString& markdown, Appearance appearance,
                              MarkdownStyle style) {
    // The paragraph the cursor is in is still empty (the document's first, or the one after a table).
    bool inEmptyBlock = cursor.block().length() <= 1;
    bool inserted = false;
    for (const MarkdownBlock& block : MarkdownRenderer::blocks(markdown, style)) {
        inserted = true;
        if (const auto* table = std::get_if<MarkdownTable>(&block)) {
            // A table after text needs a paragraph of its own to start from. After a table the
            // cursor is already in an empty one, so two tables in a row add no extra paragraph
            // here.
            if (!inEmptyBlock) cursor.insertBlock();
            insertTable(cursor, *table, style, appearance);
            inEmptyBlock = true;
            continue;
        }
        insertTextBlock(cursor, std::get<MarkdownTextBlock>(block), appearance);
        inEmptyBlock = false;
    }
    return inserted;
}

}  // namespace orv
