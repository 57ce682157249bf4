/*
 * Fills a text document front to back with a single cursor. The Markdown is split twice: build
 * cuts it at the highlights blocks, and appendChartSection cuts the stretches between them at the
 * chart blocks. Prose is inserted as text, and both kinds of picture go through appendAttachment.
 * Paragraph breaks carry no content of their own, so each step has to know whether something
 * stands before it; that is what the emptiness check and the returned flag are for.
 */
#include "app/Views/Reports/ReportDocument.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <atomic>

#include "Model/Reports/ReportChartMarkup.h"
#include "Model/Reports/ReportHighlightsMarkup.h"
#include "app/Models/Common/MarkdownRenderer.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/MarkdownDocument.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Common/UndrawnAttachment.h"
#include "app/Views/Reports/ReportChartView.h"
#include "app/Views/Reports/ReportHighlightsView.h"

namespace orv {

namespace {

// "\n" in the text: ends the paragraph the cursor is in.
void appendNewlines(QTextCursor& cursor, int count) {
    // The default formats stop the new paragraph from inheriting the centring, margins or font of
    // the one before.
    for (int i = 0; i < count; ++i) cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
}

bool isEmptyDocument(const QTextDocument& document) {
    // An empty QTextDocument still has one block, and its paragraph separator counts as one
    // character.
    return document.characterCount() <= 1 && document.blockCount() <= 1;
}

QUrl nextReportImageName() {
    // The counter is shared by all documents in the process, so no two pictures get the same name.
    static std::atomic<quint64> counter{0};
    return QUrl(QStringLiteral("orvenna-report:picture-%1").arg(++counter));
}

}  // namespace

QString ReportDocument::withoutTitleLine(const QString& markdown) {
    QStringList lines = markdown.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty()) continue;
        // Tested on the untrimmed line, so "## Weekly" or an indented "# Weekly" leaves the text
        // as it was. "# Weekly", a blank line and "Text" give "Text".
        if (!lines[i].startsWith(QStringLiteral("# "))) return markdown;
        lines.removeAt(i);
        return lines.join(u'\n').trimmed();
    }
    return markdown;
}

void ReportDocument::appendAttachment(QTextCursor& cursor, const QImage& image, bool drawn,
                                      const QString& description) {
    // This formats the paragraph the cursor already stands in, so the caller has to start a new
    // one first, or the text before would be centred too.
    QTextBlockFormat centred = cursor.blockFormat();
    centred.setAlignment(Qt::AlignHCenter);
    centred.setTopMargin(0);
    centred.setBottomMargin(0);
    cursor.setBlockFormat(centred);
    // The size in points, not pixels: a picture of 1200 by 520 at ratio 2 takes 600 by 260.
    const QSizeF size = image.deviceIndependentSize();
    // In this case just the size and the description enter the document, not the pixels.
    if (!drawn) {
        UndrawnAttachment::install(*cursor.document());
        UndrawnAttachment::insert(cursor, size, description);
        return;
    }
    const QUrl name = nextReportImageName();
    // The document holds the pixels under this name, and the format below finds them by the same
    // name.
    cursor.document()->addResource(QTextDocument::ImageResource, name, QVariant(image));
    QTextImageFormat format;
    format.setName(name.toString());
    format.setWidth(size.width());
    format.setHeight(size.height());
    format.setProperty(QTextFormat::ImageAltText, description);
    cursor.insertImage(format);
}

bool ReportDocument::appendChartSection(QTextCursor& cursor, const QString& markdown, Appearance appearance,
                                        double chartWidth) {
    bool any = false;
    for (const ReportChartMarkup::Block& block : ReportChartMarkup::blocks(markdown)) {
        // Called once a block is known to add something. The first break ends the previous
        // paragraph and the second leaves an empty one between the two.
        const auto separate = [&] {
            if (any) appendNewlines(cursor, 2);
        };
        if (!block.chart) {
            // Rendered into a scratch document first, so an empty rendering adds no separator.
            if (MarkdownRenderer::blocks(block.markdown, MarkdownStyle::document).isEmpty()) continue;
            separate();
            MarkdownDocument::insert(cursor, block.markdown, appearance);
            any = true;
            continue;
        }
        separate();
        const QImage image = ReportChartView::image(*block.chart, {chartWidth, chartHeight}, appearance, 2,
                                                    ColorRoles::color(ColorRole::textBackground, appearance));
        if (!image.isNull()) {
            appendAttachment(cursor, image, true, block.chart->title);
        } else {
            MarkdownDocument::insert(
                cursor,
                QStringLiteral("### ") + block.chart->title + QStringLiteral("\n\nChart unavailable."),
                appearance);
        }
        any = true;
    }
    return any;
}

void ReportDocument::build(QTextDocument& document, const Options& options) {
    document.clear();
    document.setDocumentMargin(0);
    QTextCursor cursor(&document);
    QString markdown = options.markdown;
    bool showsHeader = false;
    // Decides whether a banner will carry the subtitle, which takes both an app name and a block
    // with highlights. Without either, the subtitle is written as text below.
    if (options.appName)
        for (const ReportHighlightsMarkup::Block& block : ReportHighlightsMarkup::blocks(markdown))
            showsHeader = showsHeader || block.highlights.has_value();
    if (options.reportSubtitle) {
        markdown = withoutTitleLine(markdown);
        if (!showsHeader) {
            QTextBlockFormat paragraph;
            paragraph.setAlignment(Qt::AlignRight);
            paragraph.setBottomMargin(8);
            // Formats the empty document's first paragraph instead of inserting another, so no
            // blank line comes before the subtitle.
            cursor.setBlockFormat(paragraph);
            QTextCharFormat text;
            text.setFont(uiFont(12), QTextCharFormat::FontPropertiesAll);
            text.setForeground(ColorRoles::color(ColorRole::secondaryLabel, options.appearance));
            cursor.insertText(*options.reportSubtitle, text);
            // Also returns to the default format, so the report's text is not right-aligned.
            appendNewlines(cursor, 1);
        }
    }
    // A width of 800 gives charts of 600, a width of 480 gives 480.
    const double chartWidth = std::min(options.width, maximumChartWidth);
    // The text is split again because its title line may have been removed since the first split.
    for (const ReportHighlightsMarkup::Block& block : ReportHighlightsMarkup::blocks(markdown)) {
        if (!block.highlights) {
            appendChartSection(cursor, block.markdown, options.appearance, chartWidth);
            continue;
        }
        // Highlights at the very start of the document get no blank space above them.
        if (!isEmptyDocument(document)) appendNewlines(cursor, 2);
        ReportHighlightsView::Content content{*block.highlights, options.appName, options.appIcon,
                                              options.reportSubtitle, options.chatPlaceholder};
        const QImage image =
            ReportHighlightsView::image(content, options.width, options.appearance, 2,
                                        ColorRoles::color(ColorRole::textBackground, options.appearance));
        if (!image.isNull()) {
            // The picture's text alternative: app name, subtitle and digest, as far as they are
            // there, separated by blank lines.
            QStringList description;
            if (options.appName) description.append(*options.appName);
            if (options.reportSubtitle) description.append(*options.reportSubtitle);
            description.append(block.highlights->digestText());
            appendAttachment(cursor, image, options.drawsHighlights,
                             description.join(QStringLiteral("\n\n")));
        } else {
            MarkdownDocument::insert(cursor, block.highlights->digestText(), options.appearance);
        }
        // appendChartSection puts no break before its first piece, so the one after the highlights
        // has to come from here.
        appendNewlines(cursor, 2);
    }
}

}  // namespace orv
