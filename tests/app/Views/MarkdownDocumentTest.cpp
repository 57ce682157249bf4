/*
 * Renders short Markdown texts and checks the result in two forms: a QTextDocument, read back
 * through its blocks, table and formats, and a text view that makes a row of widgets for a
 * paragraph or list item. Indents, margins and padding are checked as exact pixel values or nearly
 * so, so a change of spacing in the rendering has to be matched here.
 */
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

#include "app/Views/Common/MarkdownDocument.h"
#include "app/Views/Common/MarkdownTextView.h"

namespace {

using orv::Appearance;
using orv::MarkdownDocument;

TEST(MarkdownDocumentTest, ParagraphsTablesAndListIndents) {
    QTextDocument document;
    // The body rows have two, four and one cells against three in the header, so both filling up
    // and cutting off are covered.
    MarkdownDocument::render(
        document,
        QStringLiteral("Intro\nmore\n\n1. First item\n2. Second\n\n| Day | Downloads | Note |\n"
                       "|---|---|---|\n| Mar 7 | 12% |\n| Mar 8 | $3 | x | extra |\n| Mar 9 |\nAfter"),
        Appearance::light);
    document.setTextWidth(720);
    // Asking for the size completes the layout, which the line positions read below depend on.
    document.documentLayout()->documentSize();
    // Paragraphs follow one another; the table is its own frame and the paragraph after it comes
    // without an empty line.
    QStringList texts;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        if (!b.text().isEmpty() && !QTextCursor(b).currentTable()) texts.append(b.text());
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Intro more"), QStringLiteral("1.\tFirst item"),
                                  QStringLiteral("2.\tSecond"), QStringLiteral("After")}));

    // The marker starts 4 pixels in, the text at 22.
    QTextBlock item = document.begin().next();
    const QTextLine line = item.layout()->lineAt(0);
    EXPECT_DOUBLE_EQ(line.x(), 4);
    // Position 3 lies behind "1." and the tab, where the item's text begins.
    EXPECT_NEAR(line.cursorToX(3), 22, 0.5);

    QTextTable* table = nullptr;
    for (QTextFrame* frame : document.rootFrame()->childFrames())
        if ((table = qobject_cast<QTextTable*>(frame))) break;
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->columns(), 3);  // cells beyond the header's count are not shown
    // The header and three body rows; the line of dashes is not a row.
    EXPECT_EQ(table->rows(), 4);
    EXPECT_EQ(table->cellAt(2, 2).firstCursorPosition().block().text(), QStringLiteral("x"));
    EXPECT_TRUE(table->cellAt(1, 2).firstCursorPosition().block().text().isEmpty());  // a short row
    // "12%", "$3" and an empty cell: numeric, header included; the third column is not.
    EXPECT_EQ(table->cellAt(0, 1).firstCursorPosition().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_EQ(table->cellAt(1, 1).firstCursorPosition().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    // The "x" one row further down makes the whole column non-numeric, so even this empty cell is
    // aligned left.
    EXPECT_EQ(table->cellAt(1, 2).firstCursorPosition().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignLeft);
    EXPECT_EQ(table->cellAt(0, 0).firstCursorPosition().charFormat().fontWeight(), QFont::DemiBold);
    EXPECT_TRUE(table->cellAt(0, 0).format().background().style() != Qt::NoBrush);
    EXPECT_TRUE(table->cellAt(1, 0).format().background().style() == Qt::NoBrush);
    EXPECT_EQ(table->format().cellPadding(), 6);
}

TEST(MarkdownDocumentTest, ColoursFollowTheAppearanceAndBlankTextIsEmpty) {
    QTextDocument light, dark;
    MarkdownDocument::render(light, QStringLiteral("Text"), Appearance::light);
    MarkdownDocument::render(dark, QStringLiteral("Text"), Appearance::dark);
    const auto colorOf = [](QTextDocument& d) {
        QTextCursor c(&d);
        // charFormat() describes the character before the cursor, so the cursor first steps over
        // one.
        c.movePosition(QTextCursor::NextCharacter);
        return c.charFormat().foreground().color();
    };
    EXPECT_NE(colorOf(light), colorOf(dark));
    QTextDocument empty;
    MarkdownDocument::render(empty, QStringLiteral("\n  \n"), Appearance::light);
    EXPECT_TRUE(empty.toPlainText().isEmpty());

    orv::MarkdownTextView none(QStringLiteral(""), false);
    EXPECT_EQ(none.rowCount(), 0);
}

TEST(MarkdownDocumentTest, CardRowsSpacing) {
    orv::MarkdownTextView view(QStringLiteral("Para\n\n- one\n- two\n\nEnd"), false);
    // One row each for "Para", "one", "two" and "End": list items are rows of their own, not one
    // block.
    ASSERT_EQ(view.rowCount(), 4);
    // The labels inside the rows are widgets too, so the search is limited to direct children.
    const auto rows = view.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(rows.size(), 4);
    // The space above depends on the neighbours: none for the first row, 4 for a list item after a
    // paragraph, 8 for a paragraph after a list.
    EXPECT_EQ(rows[0]->layout()->contentsMargins().top(), 0);
    EXPECT_EQ(rows[1]->layout()->contentsMargins().top(), 4);
    EXPECT_EQ(rows[1]->layout()->spacing(), 5);
    EXPECT_EQ(rows[1]->findChildren<QLabel*>().size(), 2);  // marker and text
    EXPECT_EQ(rows[3]->layout()->contentsMargins().top(), 8);
}

}  // namespace
