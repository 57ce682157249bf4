/*
 * Builds a text document from the blocks and styled runs that MarkdownRenderer makes of a card's
 * Markdown. height() fills a throwaway document through the same fill() that callers draw from, so
 * margins and wrapping agree between the two.
 */
#include "app/Views/Insights/CardTextDocument.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>

#include "app/Models/Common/MarkdownRenderer.h"
#include "app/Views/Common/MarkdownDocument.h"

namespace orv {

namespace {

void insertCardRuns(QTextCursor& cursor, const QList<MarkdownRun>& runs, const QColor& textColor) {
    for (const MarkdownRun& run : runs) {
        QTextCharFormat format = MarkdownDocument::charFormat(run.style, Appearance::light);
        // Only the two label colours give way to the card's text colour; runs with another
        // foreground keep it.
        if (run.style.foreground == MarkdownColor::label ||
            run.style.foreground == MarkdownColor::secondaryLabel)
            format.setForeground(textColor);
        QString text = run.text;
        // A newline passed to insertText() would start a new block and repeat the top margin; a
        // line separator only breaks the line.
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        cursor.insertText(text, format);
    }
}

}  // namespace

void CardTextDocument::fill(QTextDocument& document, const QString& markdown, bool isCompact,
                            const QColor& textColor, double width) {
    document.clear();
    document.setDocumentMargin(0);
    document.setTextWidth(width);
    QTextCursor cursor(&document);
    bool first = true;
    for (const MarkdownCardBlock& block : MarkdownRenderer::cardBlocks(markdown, isCompact)) {
        QTextBlockFormat format;
        format.setTopMargin(first ? 0 : (block.isListItem ? 4 : 8));
        if (block.isListItem) {
            // A hanging indent: the first line starts at 14 - 14 = 0 with the marker, and wrapped
            // lines start at 14.
            format.setLeftMargin(14);
            format.setTextIndent(-14);
            format.setTabPositions({QTextOption::Tab(14, QTextOption::LeftTab)});
        }
        // A cleared document already has one empty block, which the first row takes over;
        // inserting another would leave a blank line above it.
        if (first)
            cursor.setBlockFormat(format);
        else
            cursor.insertBlock(format);
        if (block.isListItem) {
            insertCardRuns(cursor, block.marker, textColor);
            cursor.insertText(QStringLiteral("\t"));
        }
        insertCardRuns(cursor, block.text, textColor);
        first = false;
    }
}

double CardTextDocument::height(const QString& markdown, bool isCompact, double width) {
    QTextDocument document;
    fill(document, markdown, isCompact, Qt::black, width);
    // Rounded up so that a fractional height does not cut the last line. The empty case is
    // separate because an empty document still measures one line high.
    return document.isEmpty() ? 0 : std::ceil(document.size().height());
}

QString CardTextDocument::escapedMarkdown(const QString& text) {
    static const QString signs = QStringLiteral("\\`*_{}[]()<>#+-.!|~");
    QString escaped;
    escaped.reserve(text.size() * 2);
    for (const QChar c : text) {
        // The backslash is itself a sign, so one already in the text is doubled.
        if (signs.contains(c)) escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace orv
