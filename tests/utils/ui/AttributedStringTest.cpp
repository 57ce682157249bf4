// Attributed strings: runs kept merged, restyling by family and traits, lines around a position, and
// the way into Qt's text classes. Offsets count UTF-16 units.
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "utils/ui/AttributedString.h"
#include "utils/ui/QSWAttributedStringHelper.h"

namespace {

using qsw::AttributedString;
using qsw::TextRange;

// The attribute maps are keyed by QString while the class holds its key names as Latin-1
// constants, so they are converted once here for all the tests.
const QString kFont = QString::fromLatin1(AttributedString::fontKey);
const QString kColor = QString::fromLatin1(AttributedString::foregroundColorKey);

// A position without a font yields an invalid QVariant and so a default-constructed QFont, not a
// failure. Tests for a missing font therefore ask hasAttribute instead of comparing this result.
QFont fontOf(const AttributedString& text, qsizetype at) {
    return text.attributeValue(kFont, at).value_or(QVariant()).value<QFont>();
}

TEST(AttributedStringTest, TheHelperMakesPiecesAndRunsStayMerged) {
    qsw::QSWAttributedStringHelper helper;
    const AttributedString norm = helper.normString("Hello");
    // Stops the test if there is no run, since first() below needs a non-empty list.
    ASSERT_EQ(norm.attributeRuns().size(), 1);
    EXPECT_EQ(norm.attributeRuns().first().attributes.keys(), QStringList{kFont});
    EXPECT_EQ(fontOf(norm, 0).pointSizeF(), 15);
    EXPECT_EQ(fontOf(norm, 0).weight(), QFont::Normal);
    EXPECT_EQ(fontOf(helper.lightString("l"), 0), qsw::systemFont(15, QFont::Light));
    EXPECT_EQ(fontOf(helper.boldString("b"), 0), qsw::systemFont(15, QFont::Bold));
    // Text without attributes still forms one run, whose map is empty; that is why first() may be
    // called on these strings.
    for (const AttributedString& bare :
         {helper.other1String("x"), helper.other2String("x"), helper.other3String("x")})
        EXPECT_TRUE(bare.attributeRuns().first().attributes.isEmpty());
    EXPECT_EQ(helper.attributedString, AttributedString());
    // Each style reads its own map: filling other2Attrs colours other2String and leaves
    // other3String bare.
    helper.other2Attrs = {{kColor, QVariant::fromValue(qsw::Colour::grey(0))}};
    EXPECT_TRUE(helper.other2String("x").hasAttribute(kColor, 0));
    EXPECT_FALSE(helper.other3String("x").hasAttribute(kColor, 0));
    // Assigning the map replaces the bold style as a whole. The font it held before is gone, not
    // merged with the new colour.
    helper.boldAttrs = {{kColor, QVariant::fromValue(qsw::Colour::sRGB(1, 0, 0))}};
    EXPECT_FALSE(helper.boldString("b").hasAttribute(kFont, 0));
    EXPECT_EQ(helper.normString("a"), AttributedString("a", helper.normAttrs));
    // Styling an empty text leaves nothing behind: the result equals a default-constructed string,
    // with no run that carries the font.
    EXPECT_EQ(AttributedString::semiboldAttributed(""), AttributedString());
    // The static makers use 17 points, unlike the helper's 15, so the size is part of what the
    // comparison below checks.
    const std::pair<AttributedString, QFont::Weight> weights[] = {
        {AttributedString::lightAttributed("w"), QFont::Light},
        {AttributedString::regularAttributed("w"), QFont::Normal},
        {AttributedString::semiboldAttributed("w"), QFont::DemiBold},
        {AttributedString::boldAttributed("w"), QFont::Bold}};
    for (const auto& [made, weight] : weights) EXPECT_EQ(fontOf(made, 0), qsw::systemFont(17, weight));
    EXPECT_EQ(AttributedString().fullRange(), (TextRange{0, 0}));

    // Joining equal runs merges them; adding and removing an attribute splits and merges again.
    AttributedString joined = AttributedString::joined(helper.normString("ab"), helper.normString("cd"));
    EXPECT_EQ(joined.attributeRuns().size(), 1);
    // Colouring units 1 and 2 of "abcd" cuts the single run into "a", "bc" and "d".
    joined.addAttribute(kColor, QVariant::fromValue(qsw::Colour::grey(0.5)), TextRange{1, 2});
    EXPECT_EQ(joined.attributeRuns().size(), 3);
    // The argument is a text position, not a run index: position 2 lies inside "bc", whereas the
    // run with index 2 would be "d".
    EXPECT_EQ(joined.attributedRun(2).text(), "bc");
    // With the colour gone the three neighbours have equal attributes again, so they must fall
    // back into one run.
    joined.removeAttribute(kColor, TextRange{0, 4});
    EXPECT_EQ(joined.attributeRuns().size(), 1);
}

TEST(AttributedStringTest, ReadingAttributesAtPositions) {
    const QFont a = qsw::systemFont(12);
    const QFont b = qsw::systemFont(14);
    // An emoji takes two UTF-16 units.
    AttributedString text(QStringLiteral("ab\U0001F600cd"));
    // The emoji holds units 2 and 3, so this range ends between its two halves. Ranges are kept
    // exactly as given and are not widened to whole characters.
    text.addAttribute(kFont, a, TextRange{0, 3});
    text.addAttribute(kFont, b, TextRange{3, 3});
    EXPECT_EQ(text.length(), 6);
    const QMap<QString, QList<TextRange>> byKey = text.attributeRangesByKey();
    // The two ranges touch but stay separate because their fonts differ in size.
    EXPECT_EQ(byKey.value(kFont), (QList<TextRange>{{0, 3}, {3, 3}}));
    EXPECT_TRUE(text.attribute(kFont, 0, a));
    EXPECT_FALSE(text.attribute(kFont, 0, b));
    EXPECT_FALSE(text.attribute(kFont, 6, b));  // at the length
    EXPECT_FALSE(text.attribute(kColor, 0, a));
    // Reading at the length, one past the last unit, answers false instead of failing.
    EXPECT_FALSE(text.hasAttribute(kFont, 6));

    // Replacing with an empty map leaves the new text bare whatever surrounds it.
    text.replaceCharacters(TextRange{2, 2}, QStringLiteral("--"), {});
    // The range {2, 2} covered the whole emoji, and two units replaced two, so "cd" keeps
    // positions 4 and 5 and its font.
    EXPECT_EQ(text.text(), "ab--cd");
    EXPECT_FALSE(text.hasAttribute(kFont, 2));
    EXPECT_TRUE(text.hasAttribute(kFont, 1));
    EXPECT_TRUE(text.attribute(kFont, 4, b));
    text.removeAllAttributes(text.fullRange());
    EXPECT_TRUE(text.attributeRangesByKey().isEmpty());
}

// Changing the family takes family and size from the given font, while bold stays a property of
// each run.
TEST(AttributedStringTest, FamiliesAndTraitsMoveAcrossRuns) {
    const QFont regular = qsw::systemFont(13);
    const QFont bold = qsw::systemFont(13, QFont::Bold);
    QFont other(QStringLiteral("Serif"));
    other.setPointSizeF(20);
    AttributedString text(QStringLiteral("regular bold"));
    // "regular " with its space is 8 units and "bold" is 4, so the two font ranges cover all 12
    // units. The colour lies only on the first two.
    text.addAttribute(kFont, regular, TextRange{0, 8});
    text.addAttribute(kFont, bold, TextRange{8, 4});
    text.addAttribute(kColor, QVariant::fromValue(qsw::Colour::sRGB(0, 0, 1)), TextRange{0, 2});

    const AttributedString moved = text.replacingFontFamily(other);
    // One position from each font run: 0 is in the regular part, 9 in the bold one.
    for (qsizetype at : {0, 9}) {
        EXPECT_EQ(fontOf(moved, at).families(), QStringList{"Serif"});
        EXPECT_EQ(fontOf(moved, at).pointSizeF(), 20);
    }
    EXPECT_FALSE(qsw::isBold(fontOf(moved, 0)));
    EXPECT_TRUE(qsw::isBold(fontOf(moved, 9)));
    // Without a colour argument the existing colours stay where they were, and position 9, which
    // had none, gains none.
    EXPECT_EQ(moved.attributeValue(kColor, 0), text.attributeValue(kColor, 0));  // no colour given
    EXPECT_FALSE(moved.hasAttribute(kColor, 9));
    const AttributedString coloured = text.replacingFontFamily(other, qsw::Colour::grey(0));
    // A given colour also reaches runs that had no colour before.
    EXPECT_EQ(coloured.attributeValue(kColor, 9), QVariant::fromValue(qsw::Colour::grey(0)));
    // A run without a font is left alone, so plain text comes back equal.
    EXPECT_EQ(AttributedString("plain").replacingFontFamily(other), AttributedString("plain"));
    // In place: the same change on the string itself.
    AttributedString changed = text;
    changed.replaceFontFamily(other, qsw::Colour::grey(0));
    EXPECT_EQ(changed, coloured);
    EXPECT_NE(changed, text);

    // setFont keeps the trait where a run has it; a run without (or without a font) gets F as it is.
    AttributedString mixed(QStringLiteral("boldnone"));
    // Only "bold" gets a font; "none" stays without one, which covers both cases of setFont in a
    // single call.
    QFont boldSans(QStringLiteral("Sans"));
    boldSans.setBold(true);
    mixed.addAttribute(kFont, boldSans, TextRange{0, 4});
    mixed.setFont(other, qsw::FontSymbolicTrait::Bold, mixed.fullRange());
    EXPECT_TRUE(qsw::isBold(fontOf(mixed, 0)));
    EXPECT_EQ(fontOf(mixed, 0).families(), QStringList{"Serif"});
    EXPECT_EQ(fontOf(mixed, 0).pointSizeF(), 20);
    EXPECT_EQ(fontOf(mixed, 5), other);

    // Bold and italic runs of another string of the same length are copied over.
    AttributedString source(QStringLiteral("regular bold"));
    // The source is italic on units 0 to 2 and regular on the other 9, so it has no bold run at
    // all.
    source.addAttribute(kFont, qsw::italicSystemFont(11), TextRange{0, 3});
    source.addAttribute(kFont, regular, TextRange{3, 9});
    const AttributedString copied = text.copyingBoldAndItalicFonts(source);
    EXPECT_TRUE(qsw::isItalic(fontOf(copied, 0)));
    // Regular source runs are not copied. Position 4 keeps its own font, and position 9 stays bold
    // although the source is regular there.
    EXPECT_EQ(fontOf(copied, 4), regular);
    EXPECT_TRUE(qsw::isBold(fontOf(copied, 9)));
    // Positions only correspond when the lengths agree: 5 units against 12 returns the text
    // unchanged.
    EXPECT_EQ(text.copyingBoldAndItalicFonts(AttributedString("short")), text);
}

TEST(AttributedStringTest, LinesBeforeAndAfterAPosition) {
    const AttributedString twoLines(QStringLiteral("abc\ndef\n"));
    // Each row holds the text, the position, whether the terminator counts, and the expected range
    // as start and length. Position 5 in "abc\ndef\n" finds "def" at {4, 3}, or {4, 4} with its
    // line feed, while position 1 in the first line finds nothing. A CR LF pair counts as one
    // terminator of two units: {4, 2} grows to {4, 4}.
    const std::vector<std::tuple<QString, qsizetype, bool, std::optional<TextRange>>> before = {
        {"abc\ndef\n", 5, false, TextRange{4, 3}},  {"abc\ndef\n", 5, true, TextRange{4, 4}},
        {"abc\ndef\n", 0, false, std::nullopt},     {"abc\ndef\n", 1, false, std::nullopt},
        {"abc\ndef", 7, false, TextRange{0, 3}},  // steps over the unterminated last line
        {"abc\n\nx", 6, false, std::nullopt},     // steps to an empty line
        {"ab\r\ncd\r\n", 6, true, TextRange{4, 4}}, {"ab\r\ncd\r\n", 6, false, TextRange{4, 2}},
    };
    for (const auto& [text, at, terminator, expected] : before)
        EXPECT_EQ(AttributedString(text).lineRange(at, terminator), expected)
            << text.toStdString() << " before " << at;
    EXPECT_EQ(twoLines.line(5, false)->text(), "def");

    // The line found comes back without its terminator, "cd" and not "cd\n". The row with two line
    // feeds is the exception, where the terminator itself is the result.
    const std::vector<std::tuple<QString, qsizetype, std::optional<QString>>> after = {
        {"ab\ncd\nef", 0, "cd"},
        {"ab\ncd\nef", 7, std::nullopt},  // the last position
        {"ab\ncd\nef", 8, std::nullopt},
        {"ab\n\ncd", 2, "\n"},  // from the first line feed: the second alone
        {"ab\ncd", 0, "cd"},    // a last line without terminator
        {"abc", 0, std::nullopt},
    };
    for (const auto& [text, at, expected] : after) {
        const std::optional<AttributedString> line = AttributedString(text).nextLine(at);
        // Only the texts are compared, and a missing line stays nullopt so that it cannot pass for
        // an empty one.
        EXPECT_EQ(line ? std::optional<QString>(line->text()) : std::nullopt, expected)
            << text.toStdString() << " after " << at;
    }
}

TEST(AttributedStringTest, RunsBecomeQtTextFormats) {
    AttributedString text = AttributedString(QStringLiteral("struck"))
                                .strikethrough()
                                .kerned(1.5f)
                                .letterpressed()
                                .withFont(qsw::systemFont(16, QFont::Bold), qsw::Colour::sRGB(1, 0, 0));
    // The appended piece brings no attributes and does not take over those of "struck" before it.
    text.append(AttributedString(QStringLiteral(" plain")));
    const QList<QTextLayout::FormatRange> ranges = text.toFormatRanges();
    // A run without attributes produces no format range, so only the 6 units of "struck" are
    // listed.
    ASSERT_EQ(ranges.size(), 1);
    EXPECT_EQ(ranges[0].start, 0);
    EXPECT_EQ(ranges[0].length, 6);
    EXPECT_TRUE(ranges[0].format.fontStrikeOut());
    // 1.5 is exact both as float and as double, so comparing for equality is sound here.
    EXPECT_EQ(ranges[0].format.fontLetterSpacing(), 1.5);
    EXPECT_EQ(ranges[0].format.foreground().color(), QColor(Qt::red));
    // The letterpress effect is read back from the string's own attributes, not from the format
    // range.
    EXPECT_EQ(text.attributeValue(QString::fromLatin1(AttributedString::textEffectKey), 0),
              QVariant(QString::fromLatin1(AttributedString::letterpressStyle)));

    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    QTextDocument document;
    QTextCursor cursor(&document);
    // The paragraph style acts on the block and the runs on the characters, so the two are checked
    // separately below.
    text.withParagraphStyle(centred).insertInto(cursor);
    EXPECT_EQ(document.toPlainText(), "struck plain");
    EXPECT_EQ(document.firstBlock().blockFormat().alignment(), Qt::AlignHCenter);
    QTextCursor probe(&document);
    // charFormat() describes the character before the cursor: position 2 reads the "t" of "struck"
    // and position 9 the "l" of "plain". Position 6 would still read the struck "k".
    probe.setPosition(2);
    EXPECT_TRUE(probe.charFormat().fontStrikeOut());
    probe.setPosition(9);
    EXPECT_FALSE(probe.charFormat().fontStrikeOut());
}

}  // namespace
