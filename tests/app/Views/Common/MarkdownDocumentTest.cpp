#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

#include "app/Views/Common/MarkdownDocument.h"
#include "app/Views/Common/MarkdownPageView.h"
#include "app/Views/Common/MarkdownTextView.h"
#include "support/TestSupport.h"

namespace {

using orv::Appearance;
using orv::MarkdownDocument;

TEST(MarkdownDocumentTest, ParagraphsTablesAndListIndents) {
    QTextDocument document;
    MarkdownDocument::render(
        document,
        QStringLiteral("Intro\nmore\n\n1. First item\n2. Second\n\n| Day | Downloads | Note |\n"
                       "|---|---|---|\n| Mar 7 | 12% |\n| Mar 8 | $3 | x | extra |\n| Mar 9 |\nAfter"),
        Appearance::light);
    document.setTextWidth(720);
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
    EXPECT_NEAR(line.cursorToX(3), 22, 0.5);

    QTextTable* table = nullptr;
    for (QTextFrame* frame : document.rootFrame()->childFrames())
        if ((table = qobject_cast<QTextTable*>(frame))) break;
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->columns(), 3);  // cells beyond the header's count are not shown
    EXPECT_EQ(table->rows(), 4);
    EXPECT_EQ(table->cellAt(2, 2).firstCursorPosition().block().text(), QStringLiteral("x"));
    EXPECT_TRUE(table->cellAt(1, 2).firstCursorPosition().block().text().isEmpty());  // a short row
    // "12%", "$3" and an empty cell: numeric, header included; the third column is not.
    EXPECT_EQ(table->cellAt(0, 1).firstCursorPosition().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_EQ(table->cellAt(1, 1).firstCursorPosition().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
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
    ASSERT_EQ(view.rowCount(), 4);
    const auto rows = view.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0]->layout()->contentsMargins().top(), 0);
    EXPECT_EQ(rows[1]->layout()->contentsMargins().top(), 4);
    EXPECT_EQ(rows[1]->layout()->spacing(), 5);
    EXPECT_EQ(rows[1]->findChildren<QLabel*>().size(), 2);  // marker and text
    EXPECT_EQ(rows[3]->layout()->contentsMargins().top(), 8);
}

// A page to read that starts with a picture (a report's "At a Glance" banner) shows no caret beside
// it, focused, at 1x and at the 1.5x of a 144-dpi desktop: every pixel left of the picture keeps the
// page's background. The edit's caret inverts what it covers, a bright line down a dark page.
TEST(MarkdownPageView, APageToReadDrawsNoCaretBesideItsFirstPicture) {
    const QColor page(30, 30, 30);
    orv::MarkdownPageView view(20);
    QPalette palette = view.palette();
    palette.setColor(QPalette::Base, page);
    palette.setColor(QPalette::Text, Qt::white);
    view.setPalette(palette);
    view.setRenderer([](QTextDocument& document, Appearance, double) {
        document.clear();
        QImage picture(300, 120, QImage::Format_RGB32);
        picture.fill(QColor(60, 60, 60));
        document.addResource(QTextDocument::ImageResource, QUrl("picture"), picture);
        QTextCursor cursor(&document);
        QTextImageFormat format;
        format.setName("picture");
        format.setWidth(300);
        format.setHeight(120);
        cursor.insertImage(format);
        cursor.insertText("\nA line of text under the picture.");
    });
    view.resize(420, 260);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.setFocus();
    ASSERT_TRUE(orvtest::waitUntil([&] { return view.hasFocus(); }));
    view.moveCursor(QTextCursor::Start);
    for (const qreal ratio : {1.0, 1.5}) {
        QImage shot(view.viewport()->size() * ratio, QImage::Format_RGB32);
        shot.setDevicePixelRatio(ratio);
        shot.fill(page);
        view.viewport()->render(&shot);
        // Left of the picture (20 pixels of inset, the picture from 20 on), down its height.
        int bright = 0;
        for (int y = int(25 * ratio); y < int(135 * ratio); ++y)
            for (int x = 0; x < int(21 * ratio); ++x)
                if (QColor(shot.pixel(x, y)).lightness() > 100) ++bright;
        EXPECT_EQ(bright, 0) << "at " << ratio;
    }
}

}  // namespace
