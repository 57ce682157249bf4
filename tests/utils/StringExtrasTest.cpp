/*
 * Pins the text helpers on plain, combined and broken Unicode input. Two ways of counting run
 * through the tests: the substring helpers count user-visible characters, while ranges, line and
 * link helpers mostly use UTF-16 offsets, and the shared emoji samples make a mix-up show. Checked
 * substrings explain a refusal on stderr and clamped ones stay silent, so those tests capture that
 * stream. The link cache is state shared by the whole process, which its test must switch off
 * again at the end.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <functional>
#include <limits>

#include "utils/Platform.h"
#include "utils/StringExtras.h"

namespace {

using qsw::TextRange;
using std::nullopt;
using Opt = std::optional<QString>;

// The largest possible bound or length. Adding even 1 to it would overflow, so rows that use it
// check that limits are compared without such a sum.
constexpr qsizetype kMax = std::numeric_limits<qsizetype>::max();

// Runs `call` and answers its result with what it wrote to stderr.
template <typename F>
std::pair<Opt, std::string> withDiagnostics(F call) {
    // The capture has to begin before the call and be collected after it. GoogleTest allows one
    // stderr capture at a time, so `call` must not start another.
    testing::internal::CaptureStderr();
    Opt result = call();
    return {result, testing::internal::GetCapturedStderr()};
}

const QString kHello = QStringLiteral("hello");
const QString kAccented = QStringLiteral("e\u0301x");  // e + combining acute, x
// Three emoji of two units each, two joiners and the x make 9 units but only 2 characters, so a
// helper that counts units instead of characters gives a visibly different answer.
const QString kFamily = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467x");  // family emoji, x

// Holds the call itself rather than its result, so that each one runs inside its own capture and a
// message can be tied to its row.
struct CheckedCase {
    const char* name;
    QString text;
    std::function<Opt(const QString&)> call;
    Opt expected;
    std::string message;  // the line written, "" for none
};

// The two-bound `substring` leaves out its upper bound and `substringThrough` includes it: 1 and 3
// on "hello" give "el" and "ell". A refusal writes at most one line, with the lower bound checked
// first: 5 and 6 are both out of range, but only the lower one is named. Reversed bounds are
// refused without a message.
TEST(StringExtras, CheckedSubstringsAnswerOrExplain) {
    using namespace qsw;
    // Suffix rows follow from the lower bound, count minus length. On "hello" a suffix of 2 starts
    // at 3, a suffix of 0 would start at 5, which is the end and out of range, and a suffix of 6
    // would start at -1, which is negative. The smallest count is there because subtracting it
    // would overflow.
    const std::vector<CheckedCase> cases = {
        {"to: inside", kHello, [](auto& t) { return substring(t, 1, 3); }, "el", ""},
        {"to: equal bounds", kHello, [](auto& t) { return substring(t, 2, 2); }, nullopt,
         "lowerBound is the same as upperBound.\n"},
        {"to: negative lower", kHello, [](auto& t) { return substring(t, -1, 2); }, nullopt,
         "lowerBound is negative.\n"},
        {"to: lower at end", kHello, [](auto& t) { return substring(t, 5, 6); }, nullopt,
         "lowerBound is out of range.\n"},
        {"to: upper past end", kHello, [](auto& t) { return substring(t, 1, 6); }, nullopt,
         "upperBound is out of range.\n"},
        {"to: lower above upper is silent", kHello, [](auto& t) { return substring(t, 3, 1); }, nullopt, ""},
        {"to: huge bounds do not trap", kHello, [](auto& t) { return substring(t, 0, kMax); }, nullopt,
         "upperBound is out of range.\n"},
        {"through: inside", kHello, [](auto& t) { return substringThrough(t, 1, 3); }, "ell", ""},
        {"through: upper just below lower", kHello, [](auto& t) { return substringThrough(t, 2, 1); },
         QString(""), ""},
        {"through: upper far below lower", kHello, [](auto& t) { return substringThrough(t, 3, 1); }, nullopt,
         ""},
        {"through: upper at end", kHello, [](auto& t) { return substringThrough(t, 1, 5); }, nullopt,
         "upperBound is out of range.\n"},
        {"from: inside", kHello, [](auto& t) { return substring(t, 2); }, "llo", ""},
        {"from: at end", kHello, [](auto& t) { return substring(t, 5); }, nullopt,
         "lowerBound is out of range.\n"},
        {"from: on empty text", "", [](auto& t) { return substring(t, 0); }, nullopt,
         "lowerBound is out of range.\n"},
        {"combining mark is part of its character", kAccented, [](auto& t) { return substring(t, 1, 2); },
         "x", ""},
        {"joined emoji is one character", kFamily, [](auto& t) { return substring(t, 1); }, "x", ""},
        {"prefix", kHello, [](auto& t) { return checkedPrefix(t, 2); }, "he", ""},
        {"prefix of 0", kHello, [](auto& t) { return checkedPrefix(t, 0); }, nullopt,
         "upperBound is out of range.\n"},
        {"prefix of 0 on empty text", "", [](auto& t) { return checkedPrefix(t, 0); }, nullopt,
         "lowerBound is out of range.\n"},
        {"prefix of the largest count", kHello,
         [](auto& t) { return checkedPrefix(t, std::numeric_limits<quint64>::max()); }, nullopt,
         "upperBound is out of range.\n"},
        {"suffix", kHello, [](auto& t) { return checkedSuffix(t, 2); }, "lo", ""},
        {"suffix of 0", kHello, [](auto& t) { return checkedSuffix(t, 0); }, nullopt,
         "lowerBound is out of range.\n"},
        {"suffix longer than text", kHello, [](auto& t) { return checkedSuffix(t, 6); }, nullopt,
         "lowerBound is negative.\n"},
        {"suffix of the smallest count", kHello,
         [](auto& t) { return checkedSuffix(t, std::numeric_limits<qsizetype>::min()); }, nullopt,
         "lowerBound is out of range.\n"},
    };
    for (const auto& c : cases) {
        const auto [result, written] = withDiagnostics([&] { return c.call(c.text); });
        EXPECT_EQ(result, c.expected) << c.name;
        // Compared on success too, where it must be empty, so a helper that answers correctly but
        // still complains fails.
        EXPECT_EQ(written, c.message) << c.name;
    }
}

// Here both bounds are included, so -3 and 1 on "hello" become 0 and 1 and give "he". Only
// overshoot on the outer side is pulled in: a lower bound at the end, an upper bound below 0 or
// reversed bounds still answer absent.
TEST(StringExtras, ClampedSubstringsPullBoundsIn) {
    using namespace qsw;
    const QString abcdef = QStringLiteral("abcdef");
    struct Case {
        const char* name;
        // Already computed when the row is built, unlike in CheckedCase, so one capture around the
        // whole table is enough.
        Opt result;
        Opt expected;
    };
    // Must start before the table, since building the table is what runs the calls.
    testing::internal::CaptureStderr();
    // In the `clampedSubstringEndingAt` rows the length comes before the upper bound: 2 and 3 on
    // "abcdef" mean two characters ending with the one at offset 3, which is "cd". The length rows
    // with huge values check that start plus length is never allowed to overflow.
    const std::vector<Case> cases = {
        {"negative lower", clampedSubstring(kHello, -3, 1), "he"},
        {"no lower, upper past end", clampedSubstring(kHello, nullopt, 99), "hello"},
        {"no upper", clampedSubstring(kHello, 2, nullopt), "llo"},
        {"upper below lower", clampedSubstring(kHello, 3, 1), nullopt},
        {"lower at end", clampedSubstring(kHello, 5, nullopt), nullopt},
        {"negative upper", clampedSubstring(kHello, nullopt, -1), nullopt},
        {"empty text, negative lower", clampedSubstring(QString(), -1, nullopt), QString("")},
        {"characters, not units", clampedSubstring(kFamily, 1, 1), "x"},
        {"from: negative", clampedSubstring(kHello, -2), "hello"},
        {"from: at end", clampedSubstring(kHello, 5), nullopt},
        {"prefix: negative", clampedPrefix(kHello, -1), nullopt},
        {"prefix: inside", clampedPrefix(kHello, 1), "he"},
        {"prefix: past end", clampedPrefix(kHello, 99), "hello"},
        {"length: no lower", clampedSubstringWithLength(kHello, nullopt, 2), "he"},
        {"length: from 1", clampedSubstringWithLength(kHello, 1, 2), "el"},
        {"length: zero", clampedSubstringWithLength(kHello, 1, 0), nullopt},
        {"length: past end", clampedSubstringWithLength(kHello, 3, 99), "lo"},
        {"length: no overflow", clampedSubstringWithLength(kHello, 2, kMax), "llo"},
        {"ending: lower falls to 0", clampedSubstringEndingAt(abcdef, 3, 3), "abcd"},
        {"ending: inside", clampedSubstringEndingAt(abcdef, 2, 3), "cd"},
        {"ending: upper 0", clampedSubstringEndingAt(abcdef, 3, 0), nullopt},
        {"ending: no upper", clampedSubstringEndingAt(abcdef, 3, nullopt), nullopt},
        {"ending: zero length", clampedSubstringEndingAt(abcdef, 0, 3), nullopt},
    };
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
}

// A character is what a reader sees as one: a thumb with its skin tone, the two letters of a flag
// and a "\r\n" pair count 1 each. In "\r\r\n" the first carriage return stands alone and the other
// two units pair up, which makes 2.
TEST(StringExtras, CharactersAreGraphemeClusters) {
    struct Case {
        const char* name;
        QString text;
        qsizetype count;
    };
    const std::vector<Case> cases = {
        {"empty", "", 0},
        {"ascii", "abc", 3},
        {"combining acute", kAccented, 2},
        {"skin tone", QStringLiteral("\U0001F44D\U0001F3FD"), 1},
        {"flag", QStringLiteral("\U0001F1EB\U0001F1F7"), 1},
        {"joined family", kFamily, 2},
        {"crlf", QStringLiteral("a\r\nb"), 3},
        {"lone cr then lf apart", QStringLiteral("\r\r\n"), 2},
    };
    for (const auto& c : cases) EXPECT_EQ(qsw::characterCount(c.text), c.count) << c.name;
    // Turns a character offset into a unit offset: character 1 is the x, which sits at unit 9 - 1
    // = 8.
    EXPECT_EQ(qsw::index(kFamily, 1), kFamily.size() - 1);
    // The limit applies to the text that is kept, and the ellipsis comes on top: "abcdef" cut to 3
    // has 4 characters. A text exactly at the limit is left alone.
    EXPECT_EQ(qsw::truncated(QStringLiteral("abcde"), 5), "abcde");
    EXPECT_EQ(qsw::truncated(QStringLiteral("abcdef"), 3), QStringLiteral("abc\u2026"));
    // Cutting by units would split the family emoji. `chopped(1)` removes only the x, leaving the
    // emoji whole as the expected text.
    EXPECT_EQ(qsw::truncated(kFamily + kFamily, 1), kFamily.chopped(1) + QChar(0x2026));
    EXPECT_EQ(qsw::droppingFirstCharacter(kFamily), "x");
    EXPECT_EQ(qsw::droppingFirstCharacter(QString()), "");
    // The accent comes along with its letter, and an ideographic space counts as white space. In
    // the next check a "\r\n" pair does as well.
    EXPECT_EQ(qsw::firstNonWhitespaceCharacter(QStringLiteral(" \t\u3000e\u0301x")),
              QStringLiteral("e\u0301"));
    EXPECT_EQ(qsw::firstNonWhitespaceCharacter(QStringLiteral(" \r\n ")), nullopt);
}

// Valid offsets run from 0 to the count minus 1, so 4 is absent for this text of 4 characters. A
// line feed belongs to the line after it, whereas `lineRangeWithoutLineFeed` assigns it to the
// line it ends.
TEST(StringExtras, LineFromCharacterOffset) {
    const QString text = QStringLiteral("a\nbc");
    EXPECT_EQ(qsw::line(text, 1), "bc");  // on the line feed: the next line
    EXPECT_EQ(qsw::line(text, 0), "a");
    EXPECT_EQ(qsw::line(text, 2), "bc");
    EXPECT_EQ(qsw::line(text, 4), nullopt);
    EXPECT_EQ(qsw::line(text, -1), nullopt);
    // "\r\n" is one character and not a line feed, so it does not end the line.
    EXPECT_EQ(qsw::line(QStringLiteral("a\r\nb\nc"), 0), QStringLiteral("a\r\nb"));
    // Offsets count characters: the emoji before is one.
    EXPECT_EQ(qsw::line(kFamily + QStringLiteral("\nz"), 2), "z");
}

TEST(StringExtras, SmallTextTests) {
    // Empty text is refused explicitly; a plain "no character fails" loop would accept it. Only
    // ASCII digits count.
    EXPECT_FALSE(qsw::isAllDigits(""));
    EXPECT_TRUE(qsw::isAllDigits("0123"));
    EXPECT_FALSE(qsw::isAllDigits("12a"));
    EXPECT_FALSE(qsw::isAllDigits(QStringLiteral("\u0661\u0662")));  // Arabic-Indic digits

    struct Email {
        QString text;
        bool valid;
    };
    // The trailing space shows that the whole text has to match, not just a part. The last part of
    // the domain is accepted with two or three letters and refused with one or five.
    for (const auto& e : std::vector<Email>{{"jane.doe@example.com", true},
                                            {"jane.doe@example.com ", false},
                                            {"jane.doe@example.trave", false},
                                            {"jane.doeexample.com", false},
                                            {"a+b@mail.example.io", true},
                                            {"x@example.c", false}}) {
        EXPECT_EQ(qsw::isValidEmail(e.text), e.valid) << e.text.toStdString();
    }

    // Cuts at both ends only; the space inside stays. Unicode blanks and line separators are
    // removed along with the ASCII ones.
    EXPECT_EQ(qsw::trimmed(QStringLiteral("\u3000 \t\nab c\u2028\r\n")), "ab c");
    EXPECT_EQ(qsw::trimmed(QStringLiteral(" \n")), "");
    EXPECT_EQ(qsw::escapedLineBreaks(QStringLiteral("a\nb\tc\rd\r\ne")),
              QStringLiteral("a\\nb\\tc\\rd\\r\\ne"));
    // A pair has to be replaced as a unit, or it would turn into two line feeds. After 'c' come a
    // line feed, a lone carriage return and a pair, which gives exactly three.
    EXPECT_EQ(qsw::normalizedLineEndings(QStringLiteral("a\r\nb\rc\n\r\r\n")),
              QStringLiteral("a\nb\nc\n\n\n"));
    EXPECT_EQ(qsw::string(u'a'), "a");
    // Half of a surrogate pair is not text by itself, so no string is made from it.
    // `stringOrEmpty` answers empty text for the same kind of input, for callers that cannot
    // handle an absent value.
    EXPECT_EQ(qsw::string(0xD83D), nullopt);
    EXPECT_EQ(qsw::stringOrEmpty(0xDC00), "");
    // This one works on raw units, so it does hand out the first half of a pair.
    EXPECT_EQ(qsw::firstUTF16Unit(kFamily), char16_t(0xD83D));
    EXPECT_EQ(qsw::firstUTF16Unit(""), nullopt);
}

// What an error text from outside becomes before it is shown: one line, and nothing in it that shows
// as nothing or paints over the lines around it.
TEST(StringExtras, ShownErrorTextsAreOneCleanLine) {
    // Eight combining marks on one letter, of which the first three may stay.
    const QString zalgo = QStringLiteral("Z\u0336\u0353\u0359\u0300\u0301\u0302\u0303\u0304a");
    // Rows on marks share one rule: a count that runs from a base and stops at three. A joiner is
    // kept and a zero-width space is dropped, but neither restarts the count: after two marks and
    // a joiner, one more mark stays and the rest go. A space or a new letter does restart it. In
    // the row with control characters, QStringLiteral takes its length from the array, so the
    // embedded NUL does not end the sample.
    const struct {
        const char* name;
        QString text;
        QString shown;
    } cases[] = {
        {"plain", QStringLiteral("Error: Not logged in"), QStringLiteral("Error: Not logged in")},
        {"controls and breaks become one space", QStringLiteral("\x1b[31mbad\x00\a\r\n\tkey \u2028end "),
         QStringLiteral("[31mbad key end")},
        {"format characters go, the joiner stays",
         QStringLiteral("a\u200Bb\u202Ec\U0001F468\u200D\U0001F469"),
         QStringLiteral("abc\U0001F468\u200D\U0001F469")},
        {"replacement characters and noncharacters go", QStringLiteral("a\uFFFDb\uFDD0c\uFFFF"),
         QStringLiteral("abc")},
        {"an unpaired surrogate goes", QString(QChar(0xD800)) + QStringLiteral("ok"), QStringLiteral("ok")},
        {"the Hangul filler goes", QStringLiteral("a\u3164\u3164b"), QStringLiteral("ab")},
        {"the Hangul choseong filler goes", QStringLiteral("\u115Fa\u115F"), QStringLiteral("a")},
        {"the Hangul jungseong and halfwidth fillers go", QStringLiteral("a\u1160\uFFA0b"),
         QStringLiteral("ab")},
        {"the blank Braille pattern goes, a dotted one stays", QStringLiteral("\u2800a\u2800\u2801"),
         QStringLiteral("a\u2801")},
        {"only invisible letters: nothing", QStringLiteral("\u3164 \u115F\u2800 "), QString()},
        {"spaces around an invisible letter become one", QStringLiteral("a \u3164 b"), QStringLiteral("a b")},
        {"a run of combining marks keeps its first three", zalgo, QStringLiteral("Z\u0336\u0353\u0359a")},
        {"three marks on a base stay", QStringLiteral("a\u0301\u0302\u0303b"),
         QStringLiteral("a\u0301\u0302\u0303b")},
        {"each base gets its own three", QStringLiteral("e\u0301\u0302e\u0301\u0302\u0303\u0304"),
         QStringLiteral("e\u0301\u0302e\u0301\u0302\u0303")},
        {"a joiner does not start a new run", QStringLiteral("a\u0301\u0302\u200D\u0303\u0304\u0305"),
         QStringLiteral("a\u0301\u0302\u200D\u0303")},
        {"enclosing and spacing marks count too", QStringLiteral("1\uFE0F\u20E3\u20DD\u0903\u0903"),
         QStringLiteral("1\uFE0F\u20E3\u20DD")},
        {"a dropped character between marks joins their runs",
         QStringLiteral("a\u0301\u0302\u200B\u0303\u0304"), QStringLiteral("a\u0301\u0302\u0303")},
        {"marks after a space start a run of their own", QStringLiteral("a\u0301 \u0301\u0302\u0303\u0304"),
         QStringLiteral("a\u0301 \u0301\u0302\u0303")},
        {"Vietnamese, decomposed, is whole", QStringLiteral("Vie\u0302\u0323t"),
         QStringLiteral("Vie\u0302\u0323t")},
    };
    for (const auto& c : cases) EXPECT_EQ(qsw::shownErrorText(c.text), c.shown) << c.name;
    // The limit counts the kept text, so ten letters are followed by the ellipsis as an eleventh
    // character.
    EXPECT_EQ(qsw::shownErrorText(QString(500, u'x'), 10), QString(10, u'x') + QChar(0x2026));
    // However many marks a tool stacks, three stay (and the cut says there was more).
    EXPECT_EQ(qsw::shownErrorText(QStringLiteral("a") + QString(5000, QChar(0x0336)) + QStringLiteral("b")),
              QStringLiteral("a\u0336\u0336\u0336\u2026"));
    // The counterpart to the check above: with 50 marks the 'b' after them is reached and no
    // ellipsis appears. With 5000 the input is cut before 'b', even though only four characters
    // would be shown.
    EXPECT_EQ(qsw::shownErrorText(QStringLiteral("a") + QString(50, QChar(0x0336)) + QStringLiteral("b")),
              QStringLiteral("a\u0336\u0336\u0336b"));
}

// Random results cannot be compared with fixed ones, so the test checks length, membership and,
// over many draws, coverage.
TEST(StringExtras, RandomStringDrawsFromTheAlphabet) {
    EXPECT_EQ(qsw::randomString(0), "");
    const QString alphabet = qsw::randomStringAlphabet.toString();
    // An assertion that stops the test, because the coverage check at the end is built on this
    // number.
    ASSERT_EQ(alphabet.size(), 62);
    QSet<QChar> seen;
    // 50 rounds of 20 make the 1000 draws the chance below is based on. Fewer rounds would make
    // the final check fail now and then.
    for (int round = 0; round < 50; ++round) {
        const QString s = qsw::randomString(20);
        ASSERT_EQ(s.size(), 20);
        for (QChar c : s) {
            ASSERT_TRUE(alphabet.contains(c)) << QString(c).toStdString();
            seen.insert(c);
        }
    }
    // 1000 draws leave out a given letter with a chance of about 1e-7: the whole alphabet is reachable.
    EXPECT_EQ(seen.size(), 62);
}

// Decoding is strict: missing padding, a trailing line feed, a foreign character and misplaced
// padding are each refused rather than skipped, and valid Base64 is refused too if its bytes are
// not UTF-8. Empty input is valid and gives empty text, so it must not be treated as a failure.
TEST(StringExtras, Base64OfUtf8) {
    const QString text = QStringLiteral("h\u00e9llo \U0001F44D");
    EXPECT_EQ(qsw::base64Encoded("hi"), "aGk=");
    EXPECT_EQ(qsw::base64Decoded(qsw::base64Encoded(text)), text);
    EXPECT_EQ(qsw::base64Decoded(""), QString(""));
    for (const char* bad : {"aGk", "aGk=\n", "a*k=", "=aGk", "/w=="}) {  // last: the byte 0xFF, not UTF-8
        EXPECT_EQ(qsw::base64Decoded(bad), nullopt) << bad;
    }
}

TEST(StringExtras, OccurrencesAreWholeCharactersAndDoNotOverlap) {
    // A range is a start and a length in UTF-16 units, so {2, 2} covers units 2 and 3.
    EXPECT_EQ(qsw::ranges("abab", "ab"), (QList<TextRange>{{0, 2}, {2, 2}}));
    // The search goes on after the end of a match, so the overlapping "aa" at 1 is not reported.
    EXPECT_EQ(qsw::ranges("aaa", "aa"), (QList<TextRange>{{0, 2}}));
    EXPECT_EQ(qsw::ranges("abc", ""), QList<TextRange>{});
    // The e under the accent is not a character of its own; the last e is.
    const QString accented = QStringLiteral("e\u0301e");
    // `ranges` accepts a match only if it covers whole characters, while `nsRanges` compares units
    // and also finds the 'e' beneath the accent. Swapping one for the other changes results on
    // accented text.
    EXPECT_EQ(qsw::ranges(accented, "e"), (QList<TextRange>{{2, 1}}));
    EXPECT_EQ(qsw::nsRanges(accented, "e"), (QList<TextRange>{{0, 1}, {2, 1}}));
    EXPECT_EQ(qsw::nsRanges("aaaa", "aa"), (QList<TextRange>{{0, 2}, {2, 2}}));
    EXPECT_EQ(qsw::nsRanges("abc", ""), QList<TextRange>{});
    using CharRange = std::pair<qsizetype, qsizetype>;
    // These pairs are character offsets with both ends included. The emoji and the x take 0 and 1,
    // so the first "ab" is 2 to 3 and the second, after another x, is 5 to 6.
    EXPECT_EQ(qsw::characterRanges(kFamily + "abxab", "ab"), (QList<CharRange>{{2, 3}, {5, 6}}));

    EXPECT_EQ(qsw::removingPrefix("xab", "ab"), "xab");
    // One prefix is removed, not every repetition of it.
    EXPECT_EQ(qsw::removingPrefix("abab", "ab"), "ab");
    EXPECT_EQ(qsw::removingPrefix("ab", ""), "ab");
    EXPECT_EQ(qsw::removingPrefix(kAccented, "e"), kAccented);  // would split a character
    EXPECT_EQ(qsw::removingOccurrences("a-b--c", "-"), "abc");
    EXPECT_EQ(qsw::removingOccurrences("abc", ""), "abc");
    EXPECT_EQ(qsw::removingSpaces(" a b "), "ab");
    EXPECT_EQ(qsw::removingObjectReplacementCharacters(QStringLiteral("a\uFFFCb\uFFFC")), "ab");
    EXPECT_EQ(qsw::replacing("a,b,,c", ",", ";"), "a;b;;c");
    // An empty search text leaves the input as it is, as it does for the removing helpers; it
    // would otherwise match at every position.
    EXPECT_EQ(qsw::replacing("abc", "", "-"), "abc");
}

// `lineEnding` looks at how a text ends and does not report a lone carriage return. `isLineEnding`
// asks whether the text is exactly one line ending, and there a lone carriage return counts.
TEST(StringExtras, LineEndingsOfPlatformStrings) {
    EXPECT_EQ(qsw::lineEnding("abc\r\n"), "\r\n");
    EXPECT_EQ(qsw::lineEnding("\n"), "\n");
    EXPECT_EQ(qsw::lineEnding("abc\n"), "\n");
    EXPECT_EQ(qsw::lineEnding("abc\r"), nullopt);
    EXPECT_EQ(qsw::lineEnding(""), nullopt);
    for (const char* yes : {"\n", "\r\n", "\r"}) EXPECT_TRUE(qsw::isLineEnding(yes)) << yes;
    for (const char* no : {"", "\n\n", "a\n", "\n\r"}) EXPECT_FALSE(qsw::isLineEnding(no)) << no;

    struct Break {
        qsizetype at;
        bool isBreak;
        QString found;
    };
    // Units: a 0, the pair 1 and 2, b 3, carriage return 4, c 5, line feed 6, carriage return 7.
    // Offset 8 is therefore the end, and together with -1 it checks that offsets out of range are
    // no break. Offset 2 lies inside the pair and answers just its line feed.
    const QString text = QStringLiteral("a\r\nb\rc\n\r");
    for (const auto& b : std::vector<Break>{{0, false, ""},
                                            {1, true, "\r\n"},
                                            {2, true, "\n"},
                                            {4, true, "\r"},
                                            {6, true, "\n"},
                                            {7, true, "\r"},
                                            {8, false, ""},
                                            {-1, false, ""}}) {
        // A marker that has to disappear: where there is no break the output is emptied, not left
        // alone.
        QString into = "unchanged";
        EXPECT_EQ(qsw::lineBreak(text, b.at, &into), b.isBreak) << b.at;
        EXPECT_EQ(into, b.found) << b.at;
        EXPECT_EQ(qsw::isLineBreak(text, b.at), b.isBreak) << b.at;
    }
    // Only line feeds count, so the search from 3 passes the carriage return at 4.
    EXPECT_EQ(qsw::indexOfNextLineFeed(text, 3), 6);
    EXPECT_EQ(qsw::indexOfNextLineFeed(text, 7), nullopt);
}

// The end of the text belongs to no line here, even if the last line has no line feed, so offset 3
// in "a\nb" is not found, just like offset 0 in empty text. `lineText` turns that into empty text.
TEST(StringExtras, LineRangesOfPlatformStrings) {
    const QString ab = QStringLiteral("a\nb");
    EXPECT_EQ(qsw::lineRangeWithoutLineFeed(ab, 0), (TextRange{0, 1}));
    EXPECT_EQ(qsw::lineRangeWithoutLineFeed(ab, 2), (TextRange{2, 1}));
    EXPECT_TRUE(qsw::lineRangeWithoutLineFeed(ab, 3).isNotFound());
    EXPECT_TRUE(qsw::lineRangeWithoutLineFeed("", 0).isNotFound());
    EXPECT_EQ(qsw::lineText(ab, 3), "");

    // A "\r\n" pair ends one line; the carriage return stays in the line without its line feed.
    const QString crlf = QStringLiteral("ab\r\ncd\u2028ef");
    EXPECT_EQ(qsw::lineRangeWithoutLineFeed(crlf, 0), (TextRange{0, 3}));
    EXPECT_EQ(qsw::lineRangeWithoutLineFeed(crlf, 3), (TextRange{0, 3}));  // on the pair's line feed
    EXPECT_EQ(qsw::lineText(crlf, 1), QStringLiteral("ab\r"));
    // The end lies after the terminator, so the pair at 2 and 3 gives 4. The last line has no
    // terminator and ends at the size of the text.
    EXPECT_EQ(qsw::lineEnd(crlf, 1), 4);
    EXPECT_EQ(qsw::lineEnd(crlf, 4), 7);  // U+2028 ends a line too
    EXPECT_EQ(qsw::lineEnd(crlf, 8), crlf.size());
    // This range includes the terminator: "cd" and U+2028 make 3 units from 4.
    EXPECT_EQ(qsw::lineRange(crlf, 5), (TextRange{4, 3}));

    // Starts at the given offset, not at the start of the line, and takes one terminator unit:
    // from 1 the answer is 'b' and the carriage return, without the line feed of the pair.
    EXPECT_EQ(qsw::lineWithTerminator(crlf, 1), QStringLiteral("b\r"));
    EXPECT_EQ(qsw::lineWithTerminator(crlf, 4), QStringLiteral("cd\u2028"));
    EXPECT_EQ(qsw::lineWithTerminator(crlf, 8), "f");
    EXPECT_EQ(qsw::lineWithTerminator(crlf, crlf.size()), "");
}

// An address straight after "](" is left out, so that a Markdown link target is not reported as a
// plain address. With a single bracket at offset 0 there is no room for both characters before the
// address, and it is reported.
TEST(StringExtras, UrlRangesSkipMarkdownTargets) {
    const QString address = QStringLiteral("https://www.example.com/a/b?q=1");
    struct Case {
        const char* name;
        QString text;
        QList<TextRange> expected;
    };
    // Expected ranges are computed from the sizes of the parts. In the row with two addresses the
    // second starts 5 units after the first, the length of " and ".
    const std::vector<Case> cases = {
        {"after text", "see " + address, {{4, address.size()}}},
        {"markdown link target", "[x](" + address + ")", {}},
        {"at offset 1 after a bracket", "(" + address + ")", {{1, address.size()}}},
        {"at offset 0", address + " and http://example.org", {{0, address.size()}, {address.size() + 5, 18}}},
        {"no scheme", "www.example.com", {}},
        {"after an emoji (UTF-16 offsets)", kFamily + " http://ab.io", {{kFamily.size() + 1, 12}}},
    };
    for (const auto& c : cases) EXPECT_EQ(qsw::urlRanges(c.text), c.expected) << c.name;
}

// The order matters: the first checks need the cache to be off, and a later enabling call must
// replace a filled cache to show that it starts empty.
TEST(StringExtras, UrlRangeCacheServesStoredLists) {
    const QString text = QStringLiteral("go to https://example.com now");
    // Deliberately not what a search would find, which is {6, 19}. Getting this list back proves
    // that the answer came from the cache.
    const QList<TextRange> planted = {{0, 2}};
    qsw::cacheURLRanges(planted, text);  // no cache yet: nothing stored
    EXPECT_EQ(qsw::cachedURLRanges(text), nullopt);
    EXPECT_EQ(qsw::urlRanges(text), (QList<TextRange>{{6, 19}}));

    qsw::enableURLRangeCache();
    qsw::cacheURLRanges(planted, text);
    // An equal string, built separately, is answered from the cache without a search.
    EXPECT_EQ(qsw::urlRanges(QStringLiteral("go to https://example.com ") + "now"), planted);

    const QString plain = QStringLiteral("no address here");
    EXPECT_EQ(qsw::urlRanges(plain), QList<TextRange>{});
    EXPECT_EQ(qsw::cachedURLRanges(plain), QList<TextRange>{});  // empty results are stored too

    // Enabling is not a harmless repeat: it discards the stored lists.
    qsw::enableURLRangeCache();  // a fresh cache forgets the old entries
    EXPECT_EQ(qsw::cachedURLRanges(text), nullopt);
    // The cache outlives the test. Left on, it would break the "no cache yet" check if the tests
    // are run again in the same process.
    qsw::disableURLRangeCache();
}

// Samples from each shared set, chosen at its borders: a no-break space is white space but a line
// feed is not, and a vertical tab counts as a newline.
TEST(StringExtras, SharedCharacterSets) {
    using namespace qsw;
    EXPECT_TRUE(whitespaceCharacters().contains(u'\t'));
    EXPECT_TRUE(whitespaceCharacters().contains(u'\u00A0'));
    EXPECT_FALSE(whitespaceCharacters().contains(u'\n'));
    EXPECT_TRUE(newlineCharacters().contains(u'\u2028'));
    EXPECT_TRUE(newlineCharacters().contains(u'\v'));
    EXPECT_FALSE(nonNewlineCharacters().contains(u'\r'));
    EXPECT_TRUE(whitespaceAndNewlineCharacters().contains(u'\u0085'));
    EXPECT_TRUE(blankOrControlCharacters().contains(u'\u200B'));  // a format character
    EXPECT_TRUE(wordCharacters().contains(u'\u00E9'));
    // One sample for each kind that ends a word: punctuation, a blank, a control character and a
    // line separator.
    for (char16_t no : {u'.', u' ', u'\u00BF', u'\x01', u'\u2029'})
        EXPECT_FALSE(wordCharacters().contains(no)) << int(no);
    // Half of a surrogate pair belongs to no set, not even a complement.
    EXPECT_FALSE(nonWhitespaceCharacters().contains(char16_t(0xD83D)));
    // `contains` takes one UTF-16 unit, so a character outside the Basic Multilingual Plane has to
    // be asked for by its whole code point.
    EXPECT_TRUE(nonWhitespaceCharacters().containsScalar(0x1F600));
    EXPECT_TRUE(punctuationCharacters().contains(u'\u00BF'));
}

TEST(StringExtras, OperatingSystemVersionIsKnown) {
    // The number depends on the machine, so the test asks only for a positive one.
    EXPECT_GT(qsw::Platform::osMajorVersion(), 0);
}

}  // namespace
