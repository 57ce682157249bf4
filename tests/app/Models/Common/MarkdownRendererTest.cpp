/*
 * Feeds short Markdown texts to the renderer and checks the blocks, runs and styles that come out.
 * Most tests go through doc(), which renders in the document style, and then compare either the
 * compact shape() of the result or single blocks fetched with textAt() and tableAt(). The later
 * tests call the entry points for table cells, numeric columns and card rows directly. Expected
 * sizes, indents and spacings are written out as numbers, so a change to a style has to be
 * repeated here.
 */
#include <gtest/gtest.h>

#include "app/Models/Common/MarkdownRenderer.h"

namespace {

using orv::MarkdownBlock;
using orv::MarkdownColor;
using orv::MarkdownRenderer;
using orv::MarkdownStyle;
using orv::MarkdownTable;
using orv::MarkdownTextBlock;
using orv::MarkdownTextKind;
using orv::MarkdownWeight;

QList<MarkdownBlock> doc(const char* text) {
    return MarkdownRenderer::blocks(QString::fromUtf8(text), MarkdownStyle::document);
}
// Returns a reference into the list, so the list must outlive it. A block of the other kind makes
// std::get throw, which fails the test instead of reading the wrong type.
const MarkdownTextBlock& textAt(const QList<MarkdownBlock>& blocks, int i) {
    return std::get<MarkdownTextBlock>(blocks.at(i));
}
const MarkdownTable& tableAt(const QList<MarkdownBlock>& blocks, int i) {
    return std::get<MarkdownTable>(blocks.at(i));
}
// "t" for a table, else the kind's first letter (h1...h6 for headings): the shape of a document.
QString shape(const QList<MarkdownBlock>& blocks) {
    QStringList parts;
    for (const MarkdownBlock& block : blocks) {
        if (std::holds_alternative<MarkdownTable>(block)) {
            parts << QStringLiteral("t");
            continue;
        }
        const MarkdownTextKind kind = std::get<MarkdownTextBlock>(block).kind;
        // Indexed by the numeric value of the kind, so the order here must match the enumerators
        // of MarkdownTextKind; a kind added or moved there needs the same change here.
        static const char* names[] = {"h", "p", "li", "q", "code", "hr"};
        parts << QString::fromLatin1(names[kind.kind]) +
                     (kind.kind == MarkdownTextKind::heading ? QString::number(kind.level) : QString());
    }
    return parts.join(QLatin1Char(' '));
}

TEST(MarkdownRendererTest, LinePassFindsFencesAndTables) {
    struct Case {
        const char* name;
        const char* markdown;
        const char* shape;
    };
    // Fences are matched before tables. In the tildes case the backtick fence stays open across
    // "~~~", so the table lines below it are still code, and only the later backticks close it and
    // let "after" become a paragraph.
    const Case cases[] = {
        {"blank", "  \n\n \n", ""},
        {"table in a fence stays code", "```\n| a | b |\n|---|---|\n| 1 | 2 |\n```", "code"},
        {"tildes do not close backticks", "```\ncode\n~~~\n| a | b |\n|---|---|\n```\nafter", "code p"},
        {"indented fence is code text", "    ```\n| a | b |\n|---|---|", "code t"},
        {"colon and two hyphens refused", "| a | b |\n|:--|---|\n| 1 | 2 |", "p"},
        {"colon and three hyphens accepted", "| a | b |\n|:---|---:|\n| 1 | 2 |", "t"},
        {"separator line needs no pipe", "a | b\n--- | ---", "t"},
        {"header needs a pipe", "a\n---", "h2"},
        {"different cell counts", "| a | b |\n|---|\n", "p"},
        {"table under a paragraph", "Intro line\n| a | b |\n|---|---|\n| 1 | 2 |\nAfter", "p t p"},
        {"four spaces is not a table", "    | a | b |\n    |---|---|", "code"},
    };
    for (const Case& c : cases) EXPECT_EQ(shape(doc(c.markdown)), QString::fromLatin1(c.shape)) << c.name;

    // Body rows keep the cells they were written with: under a two-column header, FR gives one
    // cell and US gives three, with no padding or cutting. Code that draws the table must
    // therefore not assume equal row lengths. "End" has no pipe, so it closes the table and starts
    // a paragraph.
    const auto blocks =
        doc("| Territory | Downloads |\n| --- | ---: |\n| DE | 1,204 |\n| FR |\n|US|3|9|\nEnd");
    const MarkdownTable& table = tableAt(blocks, 0);
    EXPECT_EQ(table.header, (QStringList{QStringLiteral("Territory"), QStringLiteral("Downloads")}));
    ASSERT_EQ(table.rows.size(), 3);
    EXPECT_EQ(table.rows[1], QStringList{QStringLiteral("FR")});
    EXPECT_EQ(table.rows[2].size(), 3);
    EXPECT_EQ(textAt(blocks, 1).text(), QStringLiteral("End"));
}

TEST(MarkdownRendererTest, RulesHeadingsAndSpacingInTheDocumentStyle) {
    const auto blocks = doc("# Title\n\n## Week\n\n#### Small\n\nOne\n\n---\n\nTwo");
    EXPECT_EQ(shape(blocks), QStringLiteral("h1 h2 h4 p hr p"));
    const auto& h1 = textAt(blocks, 0);
    EXPECT_EQ(h1.paragraph.paragraphSpacingBefore, 4);
    EXPECT_EQ(h1.paragraph.paragraphSpacing, 6);
    EXPECT_EQ(h1.runs[0].style.font.size, 24);
    EXPECT_EQ(h1.runs[0].style.font.weight, MarkdownWeight::bold);
    EXPECT_EQ(textAt(blocks, 1).paragraph.paragraphSpacingBefore, 16);
    EXPECT_EQ(textAt(blocks, 1).runs[0].style.font.weight, MarkdownWeight::semibold);
    EXPECT_EQ(textAt(blocks, 2).runs[0].style.font.size, 13);
    EXPECT_EQ(textAt(blocks, 2).runs[0].style.font.weight, MarkdownWeight::semibold);
    EXPECT_EQ(textAt(blocks, 3).paragraph.paragraphSpacing, 10);
    EXPECT_EQ(textAt(blocks, 3).paragraph.lineSpacing, 2);

    const auto& rule = textAt(blocks, 4);
    // A thematic break is an ordinary text block made of 24 box-drawing characters, told apart by
    // its kind and colour, and it shares the paragraph style of body text.
    EXPECT_EQ(rule.text(), QString(24, QChar(0x2500)));
    EXPECT_EQ(rule.runs[0].style.foreground, MarkdownColor::separator);
    EXPECT_EQ(rule.paragraph, textAt(blocks, 3).paragraph);

    // The chat style has no spacing; cards keep headings at the base size.
    const auto chat = MarkdownRenderer::blocks(QStringLiteral("## Hi\n\nThere"), MarkdownStyle::chat);
    EXPECT_EQ(std::get<MarkdownTextBlock>(chat[0]).runs[0].style.font.size, 16);
    EXPECT_EQ(std::get<MarkdownTextBlock>(chat[1]).paragraph.paragraphSpacing, 0);
    const auto card = MarkdownRenderer::blocks(QStringLiteral("# Hi"), MarkdownStyle::compactCard);
    EXPECT_EQ(std::get<MarkdownTextBlock>(card[0]).runs[0].style.font.size, 12);
}

TEST(MarkdownRendererTest, ListsQuotesAndMarkers) {
    const auto blocks = doc("1. First\n2. Second\n   - nested\n\n- bullet\n\n> quoted\n> text\n\nPlain");
    EXPECT_EQ(shape(blocks), QStringLiteral("li li li li q p"));
    const auto& first = textAt(blocks, 0);
    // The marker is part of the text, followed by a tab. The tab stop equals the head indent (22),
    // so the first line's text and its wrapped lines start at the same x.
    EXPECT_EQ(first.text(), QStringLiteral("1.\tFirst"));
    EXPECT_EQ(first.paragraph.firstLineHeadIndent, 4);
    EXPECT_EQ(first.paragraph.headIndent, 22);
    EXPECT_EQ(first.paragraph.tabStop, 22);
    EXPECT_EQ(first.paragraph.paragraphSpacing, 4);
    EXPECT_EQ(textAt(blocks, 1).text(), QStringLiteral("2.\tSecond"));
    // Under a numbered list every marker is numbered; depth 2 sits at 26 and 44.
    const auto& nested = textAt(blocks, 2);
    EXPECT_EQ(nested.text(), QStringLiteral("1.\tnested"));
    // Each level adds 22 to both indents: 4 + 22 = 26 for the marker and 22 + 22 = 44 for the
    // text.
    EXPECT_EQ(nested.paragraph.firstLineHeadIndent, 26);
    EXPECT_EQ(nested.paragraph.headIndent, 44);
    EXPECT_EQ(textAt(blocks, 3).text(), QStringLiteral("•\tbullet"));

    const auto& quote = textAt(blocks, 4);
    // A line break inside a quote paragraph is joined with a space, and the ">" markers are
    // dropped.
    EXPECT_EQ(quote.text(), QStringLiteral("quoted text"));
    EXPECT_EQ(quote.runs[0].style.foreground, MarkdownColor::secondaryLabel);
    EXPECT_EQ(quote.paragraph.headIndent, 22);
    EXPECT_EQ(textAt(blocks, 5).runs[0].style.foreground, MarkdownColor::label);

    // Every paragraph of a loose item starts with the marker; a start number carries on.
    const auto loose = doc("3. one\n\n   more\n4. two");
    EXPECT_EQ(textAt(loose, 0).text(), QStringLiteral("3.\tone"));
    EXPECT_EQ(textAt(loose, 1).text(), QStringLiteral("3.\tmore"));
    EXPECT_EQ(textAt(loose, 2).text(), QStringLiteral("4.\ttwo"));
}

TEST(MarkdownRendererTest, InlineStylesLinksAndCode) {
    const auto blocks =
        doc("**bold `code` end** and *it* ~~gone~~ [link](https://example.com) &amp; ![pic](x.png)");
    const auto& runs = textAt(blocks, 0).runs;
    // Looks for a run whose whole text matches, so it also checks that runs are split exactly
    // where the style changes. A miss records a failure and returns an empty run, which lets the
    // remaining checks go on.
    const auto find = [&](const QString& text) {
        for (const auto& run : runs)
            if (run.text == text) return run;
        ADD_FAILURE() << "no run " << text.toStdString();
        return orv::MarkdownRun{};
    };
    // Nested styles add up: code inside bold stays bold while it also turns monospaced and gets
    // the wash background.
    const auto code = find(QStringLiteral("code"));
    EXPECT_TRUE(code.style.font.monospaced);
    EXPECT_EQ(code.style.font.weight, MarkdownWeight::bold);
    EXPECT_EQ(code.style.font.size, 12);
    EXPECT_EQ(code.style.background, MarkdownColor::wash);
    EXPECT_TRUE(find(QStringLiteral("it")).style.font.italic);
    EXPECT_TRUE(find(QStringLiteral("gone")).style.strikethrough);
    // The plain text keeps the link's label and the image's alt text without their targets, and
    // the entity is decoded to "&".
    EXPECT_EQ(textAt(blocks, 0).text(), QStringLiteral("bold code end and it gone link & pic"));

    const auto codeBlock = doc("```swift\nlet a = 1\n  let b = 2\n```");
    const auto& block = textAt(codeBlock, 0);
    // The language word after the fence and the final newline are left out, but the indentation
    // inside the code is kept.
    EXPECT_EQ(block.text(), QStringLiteral("let a = 1\n  let b = 2"));
    EXPECT_TRUE(block.runs[0].style.font.monospaced);
    EXPECT_EQ(block.runs[0].style.background, MarkdownColor::wash);
}

TEST(MarkdownRendererTest, InlineCellsAndNumericColumns) {
    const orv::MarkdownFont font{12.5, MarkdownWeight::semibold, false, false};
    const auto runs = MarkdownRenderer::inlineRuns(QStringLiteral(" 1. **x** "), font);
    QString all;
    for (const auto& run : runs) all += run.text;
    // Cell text is not parsed as blocks: "1." stays literal and the outer spaces survive, while
    // the bold markers are still consumed.
    EXPECT_EQ(all, QStringLiteral(" 1. x "));
    // The last run is the space after the bold part, which must fall back to the font passed in.
    EXPECT_EQ(runs.back().style.font, font);
    for (const char* literal : {"# not a heading", "- not a list", "> not a quote", "---", "2) not a list"})
        EXPECT_EQ(MarkdownRenderer::inlineRuns(QString::fromLatin1(literal), font)[0].text,
                  QString::fromLatin1(literal));
    // Inline markers at the start still style the text.
    const auto struck = MarkdownRenderer::inlineRuns(QStringLiteral("~~+2%~~ +22%"), font);
    EXPECT_EQ(struck[0].text, QStringLiteral("+2%"));
    EXPECT_TRUE(struck[0].style.strikethrough);
    EXPECT_TRUE(MarkdownRenderer::inlineRuns(QStringLiteral("`code` x"), font)[0].style.font.monospaced);

    struct Case {
        QStringList cells;
        bool numeric;
    };
    // Empty cells are skipped, but at least one cell must hold a number, so a column of blanks is
    // not numeric. One bad cell is enough to refuse the column. Signs, arrows, currency, percent,
    // grouping and exponents are accepted, while "inf" is refused although common float parsers
    // take it.
    const Case cases[] = {
        {{"$1,234", "12.5%", "+3.2%", "↑ 8", "-4", "1e3", ""}, true},
        {{"12%", "$3", ""}, true},
        {{"", ""}, false},
        {{"n/a", "3"}, false},
        {{"-"}, false},
        {{"3.2.1"}, false},
        {{"inf"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MarkdownRenderer::isNumericColumn(c.cells), c.numeric) << c.cells.join(',').toStdString();
}

TEST(MarkdownRendererTest, CardRows) {
    const auto rows = MarkdownRenderer::cardBlocks(
        QStringLiteral("Intro **now**\n\n- one\n- two\n\n| a | b |\n|---|---|\n| 1 | 2 |"), false);
    // One paragraph, two list items, the table header and one body row make five; the separator
    // line yields no row. The assertion stops the test before the indexing below could run past
    // the end.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_FALSE(rows[0].isListItem);
    EXPECT_TRUE(rows[1].isListItem);
    EXPECT_EQ(rows[1].marker[0].text, QStringLiteral("•"));
    EXPECT_EQ(rows[1].text[0].text, QStringLiteral("one"));
    QString header;
    for (const auto& run : rows[3].text) header += run.text;
    // A table row is flattened into a single line with its cells joined by ", "; only the weight
    // sets the header apart from the body rows.
    EXPECT_EQ(header, QStringLiteral("a, b"));
    EXPECT_EQ(rows[3].text[0].style.font.weight, MarkdownWeight::semibold);
    EXPECT_EQ(rows[3].text[0].style.font.size, 12.5);
    EXPECT_EQ(rows[4].text[0].style.font.weight, MarkdownWeight::regular);
    // The second argument selects the smaller text size, 11.5 instead of 12.5.
    EXPECT_EQ(MarkdownRenderer::cardBlocks(QStringLiteral("| a |\n|---|"), true)[0].text[0].style.font.size,
              11.5);
    EXPECT_TRUE(MarkdownRenderer::cardBlocks(QStringLiteral("\n\n"), true).isEmpty());
}

}  // namespace
