/*
 * Checks a cursor over a QString, where each scan is judged by two results: the text it answers
 * and where it leaves the public `loc`. Most tests run a table of cases, building a fresh parser
 * per row so that one row's cursor cannot affect the next. The rows separate three outcomes that
 * callers must not mix up: text found, empty text, and absent (`nullopt`). They also pin how the
 * operations differ at the end of the text, since some stop there, some step back one unit and one
 * can step past it. Positions count UTF-16 units.
 */
#include <gtest/gtest.h>

#include <limits>

#include "utils/SimpleNSStringParser.h"
#include "utils/StringExtras.h"

namespace {

using qsw::CharacterSet;
using qsw::SimpleNSStringParser;
using std::nullopt;
using Opt = std::optional<QString>;

// Passed as a maximum so that only the text itself can end a scan.
constexpr qint64 kNoLimit = std::numeric_limits<qint64>::max();

// Sets the cursor directly with no range check, so a case can start in the middle of a line or
// even past the end, as the row with "ab" and start 3 does.
SimpleNSStringParser at(const QString& text, qint64 loc) {
    SimpleNSStringParser p(text);
    p.loc = loc;
    return p;
}

// `length` is taken at construction and not refreshed when `str` is assigned, so a parser whose
// text is swapped answers from two different lengths depending on the operation.
TEST(SimpleNSStringParser, StepsThroughUnitsAndKeepsItsStoredLength) {
    SimpleNSStringParser p(QStringLiteral("ab"));
    EXPECT_EQ(p.length, 2);
    EXPECT_TRUE(p.hasMore());
    const CharacterSet b = CharacterSet::fromCharacters(u"b");
    // With the cursor on 'a', neither peeking nor scanning for 'b' may move it. A failed match
    // costs nothing, so a caller can try another set at the same place.
    EXPECT_EQ(p.peekCharacter(b), nullopt);
    EXPECT_EQ(p.scanCharacter(b), nullopt);
    EXPECT_EQ(p.loc, 0);
    EXPECT_EQ(p.nextUnichar(), char16_t(u'a'));
    EXPECT_EQ(p.peekCharacter(b), QChar(u'b'));
    EXPECT_EQ(p.loc, 1);
    EXPECT_EQ(p.scanCharacter(b), QChar(u'b'));
    EXPECT_FALSE(p.hasMore());
    EXPECT_EQ(p.nextCharacter(), nullopt);
    EXPECT_EQ(p.loc, 2);

    // A replaced text keeps the old length for the operations that use the stored length.
    p.str = QStringLiteral("abcd");
    // The cursor is at 2 and the stored length is still 2, so the parser reports the end although
    // "cd" is unread.
    EXPECT_FALSE(p.hasMore());
    EXPECT_EQ(p.nextUnichar(), nullopt);
    EXPECT_EQ(p.remainingText(), "cd");  // uses the current length
}

// Without `consume`, a scan that meets no terminator answers the whole rest but leaves the cursor
// on the last unit: "abc" comes back with `loc` 2, so 'c' is read again by the next call. With
// `consume` the same scan ends at 3. A loop over this method has to allow for that repeat.
TEST(SimpleNSStringParser, ScanUpToCharacterBacksUpUnlessConsuming) {
    struct Case {
        const char* name;
        QString text;
        qint64 start;
        char16_t terminator;
        // When set, a line feed ends the scan as well and stays out of the answer: "a\nb" gives
        // "a" with the cursor on the line feed at 1. When clear, a line feed is ordinary text.
        bool stopAtNewline;
        bool consume;
        // Absent also covers a terminator right at the start, so here an empty stretch and the end
        // of the text look alike; only the cursor tells them apart.
        Opt expected;
        qint64 loc;
    };
    const std::vector<Case> cases = {
        {"no terminator: last unit read again", "abc", 0, u'x', false, false, "abc", 2},
        {"no terminator, consuming", "abc", 0, u'x', false, true, "abc", 3},
        {"stops on terminator", "ab]c", 0, u']', false, false, "ab", 2},
        {"consumes terminator", "ab]c", 0, u']', false, true, "ab", 3},
        {"stops at line feed", "a\nb", 0, u'x', true, false, "a", 1},
        {"line feed kept without the flag", "a\nb", 0, u'x', false, true, "a\nb", 3},
        {"terminator first: absent", "]a", 0, u']', false, false, nullopt, 0},
        {"at the end: absent", "ab", 2, u'x', false, false, nullopt, 2},
        {"one past the end: absent", "ab", 3, u'x', false, true, nullopt, 3},
    };
    for (const auto& c : cases) {
        SimpleNSStringParser p = at(c.text, c.start);
        // The explicit QChar picks the single-character overload. The string overload follows
        // other rules at the end of the text and at a line feed, see ScanUpToStringAndThrough.
        EXPECT_EQ(p.scanUpTo(QChar(c.terminator), c.stopAtNewline, c.consume), c.expected) << c.name;
        EXPECT_EQ(p.loc, c.loc) << c.name;
    }
}

// A failed run is not free here: if the first unit differs, or the maximum is 0 or less, the
// answer is absent and the cursor has still moved one unit. A run that reaches the end of the text
// steps back one, so "--" is answered with `loc` 1, while "--x" leaves it at 2.
TEST(SimpleNSStringParser, ScanRunStopsAtOtherCharactersAndTheMaximum) {
    struct Case {
        const char* name;
        QString text;
        // Compared with one unit at a time, which is why a two-unit value such as "ab" finds
        // nothing even in "abab".
        QString of;
        qint64 max;
        Opt expected;
        qint64 loc;
    };
    const std::vector<Case> cases = {
        {"run then other", "--x", "-", kNoLimit, "--", 2},
        {"other first: stays past it", "x--", "-", kNoLimit, nullopt, 1},
        {"maximum reached", "---", "-", 2, "--", 2},
        {"run to the end backs up", "--", "-", kNoLimit, "--", 1},
        {"maximum 0 stays past it", "-x", "-", 0, nullopt, 1},
        {"negative maximum counts as 0", "-x", "-", -5, nullopt, 1},
        {"a longer text never matches", "abab", "ab", kNoLimit, nullopt, 1},
        {"at the end", "", "-", kNoLimit, nullopt, 0},
    };
    for (const auto& c : cases) {
        SimpleNSStringParser p(c.text);
        EXPECT_EQ(p.scanRun(c.of, c.max), c.expected) << c.name;
        EXPECT_EQ(p.loc, c.loc) << c.name;
    }
    // The overload taking a single unit turns down half of a surrogate pair before touching the
    // cursor. The position stays 0, and the next call can still read "**" from the start.
    SimpleNSStringParser p(QStringLiteral("**a"));
    EXPECT_EQ(p.scanRun(char16_t(0xD800)), nullopt);
    EXPECT_EQ(p.loc, 0);
    EXPECT_EQ(p.scanRun(u'*'), "**");
    EXPECT_EQ(p.loc, 2);
}

// The count is meaningful only together with a stopping character. If the skip ends at the end of
// the text or at the maximum, the answer is no character and count 0, although the cursor has
// moved: three spaces with maximum 3 give count 0 and `loc` 3. Use the cursor, not the count, to
// learn the distance in that case.
TEST(SimpleNSStringParser, SkipCharactersAnswersTheStoppingCharacter) {
    const CharacterSet& ws = qsw::whitespaceCharacters();
    struct Case {
        const char* name;
        QString text;
        qint64 max;
        std::optional<QChar> stop;
        qint64 count;
        qint64 loc;
    };
    const std::vector<Case> cases = {
        {"two spaces then x", "  x", 3, QChar(u'x'), 2, 2}, {"runs to the end", "   ", 3, nullopt, 0, 3},
        {"maximum reached", "    x", 3, nullopt, 0, 3},     {"nothing to skip", "x", 3, QChar(u'x'), 0, 0},
        {"maximum below 1", "  x", 0, nullopt, 0, 0},       {"empty", "", 3, nullopt, 0, 0},
    };
    for (const auto& c : cases) {
        SimpleNSStringParser p(c.text);
        const auto [stop, count] = p.skipCharacters(ws, c.max);
        EXPECT_EQ(stop, c.stop) << c.name;
        EXPECT_EQ(count, c.count) << c.name;
        EXPECT_EQ(p.loc, c.loc) << c.name;
    }

    // The space is skipped, then the cursor meets the first half of the emoji's surrogate pair,
    // 0xD83D, which is 55357 in decimal. That unit is reported on stderr and not consumed, so the
    // cursor rests at 1 and the count is dropped to 0.
    SimpleNSStringParser p(QStringLiteral(" \U0001F600"));
    testing::internal::CaptureStderr();
    const auto [stop, count] = p.skipCharacters(ws, 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "*** bad character: 55357\n");
    EXPECT_EQ(stop, nullopt);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(p.loc, 1);
}

// Empty text means there was something to read but its first unit is not in the set; absent means
// nothing could be read, because the text had ended or the maximum was below 1. The cursor stays
// put in both cases, so the answer is the only way to tell them apart.
TEST(SimpleNSStringParser, ScanCharactersTellsEmptyFromAbsent) {
    const CharacterSet& digits = qsw::decimalDigitCharacters();
    struct Case {
        const char* name;
        QString text;
        qint64 max;
        Opt expected;
        qint64 loc;
    };
    const std::vector<Case> cases = {
        {"non-member first: empty text", "x1", kNoLimit, QString(""), 0},
        {"stops at non-member", "12x", kNoLimit, "12", 2},
        {"stops at maximum", "123", 2, "12", 2},
        {"stops at end", "12", kNoLimit, "12", 2},
        {"surrogate is no member", "1\U0001D7D9", kNoLimit, "1", 1},  // a mathematical digit
        {"maximum below 1", "12", 0, nullopt, 0},
        {"at the end", "", kNoLimit, nullopt, 0},
    };
    for (const auto& c : cases) {
        SimpleNSStringParser p(c.text);
        EXPECT_EQ(p.scanCharacters(digits, c.max), c.expected) << c.name;
        EXPECT_EQ(p.loc, c.loc) << c.name;
    }
}

// The character that ended the scan is handed back through the pointer, which may be null when the
// caller does not need it. Calling again on that character answers empty text and does not move,
// so a loop must consume it by other means or it will not advance.
TEST(SimpleNSStringParser, ScanUpToCharacterInSet) {
    const CharacterSet colon = CharacterSet::fromCharacters(u":");
    std::optional<QString> found;
    SimpleNSStringParser p(QStringLiteral("ab:c"));
    EXPECT_EQ(p.scanUpToCharacter(colon, &found, true), "ab");
    EXPECT_EQ(found, ":");
    EXPECT_EQ(p.loc, 2);  // the found character is not consumed
    EXPECT_EQ(p.scanUpToCharacter(colon, &found, true), QString(""));
    EXPECT_EQ(p.loc, 2);

    // Outside the Basic Multilingual Plane: the pair is dropped; stepping past the end leaves a
    // position that every operation treats as the end.
    const QString text = QStringLiteral("ab\U0001F600c");
    // The text has 5 units: 'a', 'b', two for the emoji, 'c'. The answer holds 3 of them while the
    // cursor ends at 6, so a position must not be worked out from the length of the answer.
    SimpleNSStringParser q(text);
    // A marker value: it has to survive the call, which shows that the output is written only when
    // a character of the set is found.
    found = QStringLiteral("kept");
    EXPECT_EQ(q.scanUpToCharacter(colon, &found, true), "abc");
    EXPECT_EQ(found, "kept");
    EXPECT_EQ(q.loc, text.size() + 1);
    EXPECT_EQ(q.skip("c"), nullopt);
    EXPECT_EQ(q.remainingText(), "");
    EXPECT_FALSE(q.hasMore());
    EXPECT_EQ(q.nextUnichar(), nullopt);
    EXPECT_EQ(q.scanUpToCharacter(colon, nullptr, true), nullopt);
    EXPECT_EQ(q.loc, text.size() + 1);

    SimpleNSStringParser r(QStringLiteral("ab"));
    EXPECT_EQ(r.scanUpToCharacter(colon, nullptr, false), "ab");
    EXPECT_EQ(r.loc, 2);
}

// A match must begin exactly at the cursor: "ab" occurs in "xab" at 1, but at 0 it is refused and
// nothing moves. An empty text and an empty list count as no match, not as a match of length 0.
TEST(SimpleNSStringParser, SkipIsAnchoredAtTheCursor) {
    SimpleNSStringParser p(QStringLiteral("xab"));
    EXPECT_EQ(p.skip("ab"), nullopt);
    EXPECT_EQ(p.loc, 0);
    EXPECT_EQ(p.skip(""), nullopt);
    EXPECT_EQ(p.skipAny({"q", "xa", "x"}), "xa");
    EXPECT_EQ(p.loc, 2);
    EXPECT_EQ(p.skipAny({}), nullopt);
    // Longer than the single unit left, so the comparison must stop at the end of the text and not
    // read beyond it.
    EXPECT_EQ(p.skip("bc"), nullopt);
    EXPECT_EQ(p.skip("b"), "b");
    EXPECT_EQ(p.skip("b"), nullopt);
}

// Unlike the single-character overload, this one answers empty text where that one is absent, runs
// to the very end without stepping back, and includes the line feed that stops it: "ab\ncd-->"
// gives "ab\n" and `loc` 3. Consuming changes only the cursor, 3 or 6 for "abc-->d", never the
// answer.
TEST(SimpleNSStringParser, ScanUpToStringAndThrough) {
    struct Case {
        const char* name;
        QString text;
        bool stopAtNewline;
        bool consume;
        QString expected;
        qint64 loc;
    };
    const std::vector<Case> cases = {
        {"terminator left in place", "abc-->d", false, false, "abc", 3},
        {"terminator consumed", "abc-->d", false, true, "abc", 6},
        {"terminator first", "-->d", false, false, "", 0},
        {"no terminator: the rest", "abc", false, false, "abc", 3},
        {"line feed ends it, kept", "ab\ncd-->", true, false, "ab\n", 3},
        {"partial terminator at the end", "ab--", false, false, "ab--", 4},
    };
    for (const auto& c : cases) {
        SimpleNSStringParser p(c.text);
        EXPECT_EQ(p.scanUpTo(QStringLiteral("-->"), c.stopAtNewline, c.consume), c.expected) << c.name;
        EXPECT_EQ(p.loc, c.loc) << c.name;
    }
    SimpleNSStringParser end = at("ab", 2);
    EXPECT_EQ(end.scanUpTo(QStringLiteral("-->"), false, false), "");

    // `scanThrough` keeps the terminator in its answer. When there is none it answers absent but
    // has already run to the end, so a caller that wants to try something else must save `loc`
    // first.
    SimpleNSStringParser through(QStringLiteral("abc-->d"));
    EXPECT_EQ(through.scanThrough("-->"), "abc-->");
    EXPECT_EQ(through.loc, 6);
    EXPECT_EQ(through.remainingText(), "d");
    SimpleNSStringParser missing(QStringLiteral("abc"));
    EXPECT_EQ(missing.scanThrough("-->"), nullopt);
    EXPECT_EQ(missing.loc, 3);
}

// A terminator that joins the text before it into one user-visible character must not take that
// text with it: what scanThrough answers is exactly what it consumed.
TEST(SimpleNSStringParser, ScanThroughLosesNothingWhereTheTerminatorJoinsACharacter) {
    // `through` is the full expected answer; the other expected values are derived from it, so the
    // lengths cannot drift apart from the texts.
    const struct {
        const char* name;
        QString text;
        QString terminator;
        QString through;
    } cases[] = {
        {"LF after CR", QStringLiteral("ab\r\ncd"), QStringLiteral("\n"), QStringLiteral("ab\r\n")},
        {"CR LF itself", QStringLiteral("ab\r\ncd"), QStringLiteral("\r\n"), QStringLiteral("ab\r\n")},
        {"combining accent", QStringLiteral("xe\u0301y"), QStringLiteral("\u0301"),
         QStringLiteral("xe\u0301")},
        {"joiner inside an emoji", QStringLiteral("\U0001F468\u200D\U0001F469!"), QStringLiteral("\u200D"),
         QStringLiteral("\U0001F468\u200D")},
        {"plain text", QStringLiteral("key: value"), QStringLiteral(": "), QStringLiteral("key: ")},
    };
    for (const auto& c : cases) {
        SimpleNSStringParser p(c.text);
        EXPECT_EQ(p.scanThrough(c.terminator), c.through) << c.name;
        // Both sides count UTF-16 units. For the emoji with the joiner that is 2 + 1 = 3, even
        // though the cut falls inside one visible character.
        EXPECT_EQ(p.loc, c.through.size()) << c.name;
        // Joining the answer and the rest must rebuild the input, which catches both lost and
        // doubled text.
        EXPECT_EQ(c.through + p.remainingText(), c.text) << c.name;

        // The same cut without consuming: for "key: value" the answer is "key" and the rest starts
        // at 5 - 2 = 3, with the terminator itself.
        SimpleNSStringParser before(c.text);
        EXPECT_EQ(before.scanUpTo(c.terminator, false, false), c.through.chopped(c.terminator.size()))
            << c.name;
        EXPECT_EQ(before.remainingText(), c.text.mid(c.through.size() - c.terminator.size())) << c.name;
    }
}

// Characters that count as numerals are consumed even if no qint64 can be made from them: twenty
// nines overflow, so the answer is absent but the cursor is at 20. An absent answer with an
// unmoved cursor means there was no numeral at all. Signs are not read, so a caller that accepts
// negative numbers must handle the minus itself.
TEST(SimpleNSStringParser, ScanIntegerConsumesNumeralsEvenWhenUnreadable) {
    struct Case {
        const char* name;
        QString text;
        std::optional<qint64> expected;
        qint64 loc;
    };
    const std::vector<Case> cases = {
        {"digits then letters", "123abc", 123, 3},
        {"vulgar fraction", QStringLiteral("\u00BD"), nullopt, 1},
        {"overflow", "99999999999999999999", nullopt, 20},
        {"largest value", "9223372036854775807x", std::numeric_limits<qint64>::max(), 19},
        {"Arabic-Indic digit", QStringLiteral("\u0663"), nullopt, 1},
        {"sign is no numeral", "-5", nullopt, 0},
        {"letters", "abc", nullopt, 0},
        {"empty", "", nullopt, 0},
    };
    for (const auto& c : cases) {
        SimpleNSStringParser p(c.text);
        EXPECT_EQ(p.scanInteger(), c.expected) << c.name;
        EXPECT_EQ(p.loc, c.loc) << c.name;
    }
}

// On a line feed the look-ahead applies to the line that follows: position 7 is the line feed, and
// the answer "##" comes from position 8. The cursor does not move.
TEST(SimpleNSStringParser, PeekPrefixLooksAtTheRestOfTheLine) {
    const QString text = QStringLiteral("# title\n## next");
    EXPECT_EQ(at(text, 0).peekPrefix({"##", "#"}), "#");
    SimpleNSStringParser onLineFeed = at(text, 7);
    EXPECT_EQ(onLineFeed.peekPrefix({"##", "#"}), "##");
    EXPECT_EQ(onLineFeed.loc, 7);
    EXPECT_EQ(at(text, 2).peekPrefix({"#"}), nullopt);
    // At the end of the text even an empty prefix is absent.
    EXPECT_EQ(at(text, text.size()).peekPrefix({""}), nullopt);
}

// The answer is the number skipped even when the maximum ends the skip, unlike `skipCharacters`,
// which reports 0 then.
TEST(SimpleNSStringParser, SkipSpacesAndTabs) {
    SimpleNSStringParser p(QStringLiteral(" \t x"));
    EXPECT_EQ(p.skipSpacesAndTabs(2), 2);
    EXPECT_EQ(p.skipSpacesAndTabs(kNoLimit), 1);
    EXPECT_EQ(p.loc, 3);
    EXPECT_EQ(p.skipSpacesAndTabs(kNoLimit), 0);
    EXPECT_EQ(p.skipSpacesAndTabs(0), 0);
}

// The first part reads one whole definition in the order a caller would: label, colon, blanks,
// destination, title. The table then tries the pieces one by one on awkward input.
TEST(SimpleNSStringParser, LinkDefinitionPieces) {
    SimpleNSStringParser def(QStringLiteral("   [ Foo ]: </my url> \"the title\""));
    // True allows leading spaces before the bracket. Three are accepted here, and a row below
    // shows four being refused.
    EXPECT_EQ(def.scanLinkLabel(true), "Foo");
    EXPECT_EQ(def.skip(":"), ":");
    // Needed because a destination must start at the cursor: with a blank in front it is absent.
    // The title needs no such step, as it skips blanks itself.
    def.skipSpacesAndTabs(kNoLimit);
    EXPECT_EQ(def.scanLinkDestination(), "/my url");
    EXPECT_EQ(def.scanLinkTitle(), "the title");
    EXPECT_FALSE(def.hasMore());

    struct Case {
        const char* name;
        QString text;
        // A callable, because the scans differ in name and arguments and each row needs its own
        // parser.
        std::function<Opt(SimpleNSStringParser&)> scan;
        Opt expected;
    };
    // An answer does not prove that the closing mark was present: an unclosed label or title runs
    // to the end of the text. Only the partner of the opener closes a title, so after "(" a double
    // quote is kept as text. Labels are trimmed, titles are not.
    const std::vector<Case> cases = {
        {"label: empty brackets", "[]", [](auto& p) { return p.scanLinkLabel(false); }, nullopt},
        {"label: no bracket", "x]", [](auto& p) { return p.scanLinkLabel(false); }, nullopt},
        {"label: unclosed runs to the end", "[abc", [](auto& p) { return p.scanLinkLabel(false); }, "abc"},
        {"label: four spaces of indent", "    [x]", [](auto& p) { return p.scanLinkLabel(true); }, nullopt},
        {"label: indent not skipped", " [x]", [](auto& p) { return p.scanLinkLabel(false); }, nullopt},
        {"non-blank label", "[ x ]", [](auto& p) { return p.scanNonBlankLinkLabel(false); }, "x"},
        {"non-blank label: empty", "[]", [](auto& p) { return p.scanNonBlankLinkLabel(false); }, nullopt},
        {"destination: parentheses", "( /x )", [](auto& p) { return p.scanLinkDestination(); }, "/x"},
        {"destination: empty angle brackets", "<>", [](auto& p) { return p.scanLinkDestination(); }, nullopt},
        {"destination: bare, up to space", "/path?q=1 t", [](auto& p) { return p.scanLinkDestination(); },
         "/path?q=1"},
        {"destination: space first", " /x", [](auto& p) { return p.scanLinkDestination(); }, nullopt},
        {"destination: control first", "\x01/x", [](auto& p) { return p.scanLinkDestination(); }, nullopt},
        {"title: parentheses", "  (title)", [](auto& p) { return p.scanLinkTitle(); }, "title"},
        {"title: empty quotes", "  \"\"", [](auto& p) { return p.scanLinkTitle(); }, nullopt},
        {"title: single quotes, untrimmed", "'it '", [](auto& p) { return p.scanLinkTitle(); }, "it "},
        {"title: no opener", "  title", [](auto& p) { return p.scanLinkTitle(); }, nullopt},
        {"title: mismatched closer", "(a\"", [](auto& p) { return p.scanLinkTitle(); }, "a\""},
    };
    for (const auto& c : cases) {
        SimpleNSStringParser p(c.text);
        EXPECT_EQ(c.scan(p), c.expected) << c.name;
    }
    // Membership is what ends a bare destination: the space is outside the set, so "/path?q=1 t"
    // stops before it, while letters beyond ASCII belong to it.
    EXPECT_TRUE(SimpleNSStringParser::linkDestinationCharacters().contains(u'/'));
    EXPECT_FALSE(SimpleNSStringParser::linkDestinationCharacters().contains(u' '));
    EXPECT_TRUE(SimpleNSStringParser::linkDestinationCharacters().contains(u'\u00E9'));
}

}  // namespace
