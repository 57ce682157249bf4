/*
 * Supplies free functions over QString: character sets, trimming, checked and clamped substrings,
 * search, line lookup, shortening of error texts, web address detection and C-locale formatting.
 * Two kinds of offset are in play. Functions that count characters first get the list of grapheme
 * boundaries from characterBoundaries() and cut by indexing into it, while the line-range,
 * line-break and TextRange functions work directly in UTF-16 units, so a number from one kind must
 * be converted before it goes to the other. State kept between calls consists of lazily built
 * constants, one break iterator per thread and the address cache, which is off until it is enabled
 * and is guarded by a mutex.
 */
#include "utils/StringExtras.h"

#include <locale.h>
#include <unicode/brkiter.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>

#include <QByteArray>
#include <QCache>
#include <QMutex>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <memory>

#include "utils/Logger.h"

namespace qsw {

namespace {

constexpr char16_t kLineFeed = 10;
constexpr char16_t kCarriageReturn = 13;

// A read-only ICU view of the QString's own buffer; valid while `text` lives unchanged.
icu::UnicodeString icuAlias(const QString& text) {
    // The leading false tells ICU not to count on a terminating zero; the length alone bounds the
    // view.
    return icu::UnicodeString(false, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

// Diagnostics of these helpers go through the Logger (stderr, never stdout: one of the programs
// speaks its protocol on stdout), redacted like every line.
void writeDiagnosticLine(const char* message) {
    QSW_LOG_OPTS(QString::fromUtf8(message), QList<Logger::Options>{Logger::Options::noFileInfo});
}

// Break iterators are costly to make and not shareable between threads: one clone per thread.
icu::BreakIterator* graphemeIterator() {
    // The prototype is built once, on first use, with the root locale, so boundaries do not depend
    // on the user's language settings. Failing to build it ends the process, because no character
    // offset could be computed without it.
    static const std::unique_ptr<icu::BreakIterator> prototype = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) qFatal("grapheme break iterator unavailable: %s", u_errorName(status));
        return it;
    }();
    // The clone lives as long as its thread, and the pointer handed out is owned here; callers
    // must not delete it or pass it to another thread.
    thread_local std::unique_ptr<icu::BreakIterator> mine(prototype->clone());
    return mine.get();
}

// Plain ASCII without "\r\n" has one character per unit; most texts take this path.
bool isOneUnitPerCharacter(const QString& text) {
    // A false answer costs only time, since the slow path is right for every text. That is why one
    // non-ASCII unit is enough to give up, even for a letter that is a single unit. A lone
    // carriage return stays on the fast path.
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (p[i] >= 0x80) return false;
        if (p[i] == kCarriageReturn && i + 1 < text.size() && p[i + 1] == kLineFeed) return false;
    }
    return true;
}

// The character index whose first unit is at `offset` (offset must be a boundary) or, for an
// offset inside a character, the index of the character holding it.
qsizetype characterIndexOf(const QList<qsizetype>& bounds, qsizetype offset) {
    // upper_bound finds the first boundary beyond the offset, and the character before it holds
    // the offset. With bounds 0, 1, 3, 4 the offset 2 finds 3 at index 2 and gives character 1;
    // the offset 4 gives 3, the character count.
    auto it = std::upper_bound(bounds.begin(), bounds.end(), offset);
    return qsizetype(it - bounds.begin()) - 1;
}

// Needs the ascending list that characterBoundaries() makes. Both 0 and the size of the text count
// as boundaries.
bool isBoundary(const QList<qsizetype>& bounds, qsizetype offset) {
    return std::binary_search(bounds.begin(), bounds.end(), offset);
}

// Characters first to last - 1 of a text whose boundaries are `bounds`.
QString characters(const QString& text, const QList<qsizetype>& bounds, qsizetype first, qsizetype last) {
    // An empty or reversed range returns before the list is indexed. Otherwise both numbers must
    // lie within 0 to the character count; the last boundary is the text size, so `last` may equal
    // the count.
    if (first >= last) return QString();
    return text.mid(bounds[first], bounds[last] - bounds[first]);
}

// Reads the boundary after `i`, so `i` must be below the character count. A "\r\n" pair is one
// character two units long and gives false.
bool isLineFeedCharacter(const QString& text, const QList<qsizetype>& bounds, qsizetype i) {
    return bounds[i + 1] - bounds[i] == 1 && text.at(bounds[i]).unicode() == kLineFeed;
}

// Sums that would pass the largest offset stay at the largest offset: no bound ever traps.
qsizetype saturatingAdd(qsizetype a, qsizetype b) {
    // A sum can overflow only when both operands have the same sign, so the sign of `a` alone
    // tells which limit was passed.
    qsizetype sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return a < 0 ? std::numeric_limits<qsizetype>::min() : std::numeric_limits<qsizetype>::max();
    return sum;
}

// Narrower than newlineCharacters(): vertical tab and form feed do not end a line here, so
// lineRange() runs across a form feed where lineWithTerminator() stops at it.
bool isLineTerminator(char16_t unit) {
    return unit == kLineFeed || unit == kCarriageReturn || unit == 0x85 || unit == 0x2028 || unit == 0x2029;
}

// The pattern object is never freed, and the reference stays good until the process ends. Callers
// keep it in a function static, so each pattern is compiled once. A pattern that does not compile
// ends the process at first use.
const icu::RegexPattern& compiledPattern(const char16_t* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    auto* compiled = icu::RegexPattern::compile(icu::UnicodeString(pattern), 0, parseError, status);
    if (U_FAILURE(status)) qFatal("address pattern does not compile: %s", u_errorName(status));
    return *compiled;
}

// The optional tail must begin with a slash. An address whose host is followed directly by a
// question mark therefore matches only up to the end of the host.
const icu::RegexPattern& urlRegex() {
    static const icu::RegexPattern& pattern = compiledPattern(
        uR"((https?://(?:www\.)?[-a-zA-Z0-9@:%._\+~#=]{1,256}\.[a-zA-Z]{2,6}\b(?:/[-a-zA-Z0-9@:%_\+.~#?&//=]*)?))");
    return pattern;
}

// The pattern carries no anchors, so find() would accept an address inside a longer text;
// isValidEmail() gets its strictness from matches(). The part after the last dot is two to four
// ASCII letters.
const icu::RegexPattern& emailRegex() {
    static const icu::RegexPattern& pattern =
        compiledPattern(uR"([A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,4})");
    return pattern;
}

// The program-wide address cache. QCache is not thread-safe, so every use holds the lock. Entries
// cost one each: with no memory-pressure signal here, that cap is what keeps the cache bounded.
struct URLRangeCache {
    QMutex mutex;
    // Null means caching is switched off; lookups then answer absent and inserts do nothing.
    std::unique_ptr<QCache<QString, QList<TextRange>>> cache;  // guarded by mutex
};

URLRangeCache& urlRangeCache() {
    static URLRangeCache shared;
    return shared;
}

}  // namespace

// ---- Character sets ----

const CharacterSet& punctuationCharacters() {
    // Takes the Unicode punctuation categories only. Symbols such as "+" and "$" belong to other
    // categories and are not members.
    static const CharacterSet set = CharacterSet::fromPattern(u"[:P:]");
    return set;
}

const CharacterSet& whitespaceCharacters() {
    // Horizontal space only: the space separators plus the tab, which Unicode files under controls
    // and the pattern alone would miss.
    static const CharacterSet set =
        CharacterSet::fromPattern(u"[:Zs:]").united(CharacterSet::fromCharacters(u"\t"));
    return set;
}

const CharacterSet& newlineCharacters() {
    static const CharacterSet set =
        CharacterSet::fromRange(0x0A, 0x0D).united(CharacterSet::fromCharacters(u"\u0085\u2028\u2029"));
    return set;
}

const CharacterSet& nonNewlineCharacters() {
    static const CharacterSet set = newlineCharacters().inverted();
    return set;
}

const CharacterSet& whitespaceAndNewlineCharacters() {
    static const CharacterSet set =
        CharacterSet::fromPattern(u"[:Z:]").united(whitespaceCharacters()).united(newlineCharacters());
    return set;
}

const CharacterSet& nonWhitespaceCharacters() {
    static const CharacterSet set = whitespaceCharacters().inverted();
    return set;
}

const CharacterSet& nonBlankCharacters() {
    static const CharacterSet set = nonNewlineCharacters().united(nonWhitespaceCharacters());
    return set;
}

const CharacterSet& controlCharacters() {
    // The format category brings in characters that show as nothing, such as the zero width
    // joiner, besides the plain controls.
    static const CharacterSet set = CharacterSet::fromPattern(u"[[:Cc:][:Cf:]]");
    return set;
}

const CharacterSet& blankOrControlCharacters() {
    static const CharacterSet set = whitespaceAndNewlineCharacters().united(controlCharacters());
    return set;
}

const CharacterSet& wordCharacters() {
    // Built by exclusion, so whatever is not blank, control or punctuation counts as part of a
    // word. "+" is a member because it is a symbol, while "_" is punctuation and is not.
    static const CharacterSet set = blankOrControlCharacters().united(punctuationCharacters()).inverted();
    return set;
}

const CharacterSet& decimalDigitCharacters() {
    static const CharacterSet set = CharacterSet::fromPattern(u"[:Nd:]");
    return set;
}

// ---- Conversions and small tests ----

std::optional<QString> string(char16_t unichar) {
    // One half of a surrogate pair is not text by itself, so it is refused instead of producing a
    // malformed string.
    if (unichar >= 0xD800 && unichar <= 0xDFFF) return std::nullopt;
    return QString(QChar(unichar));
}

QString stringOrEmpty(char16_t unichar) {
    return string(unichar).value_or(QString());
}

std::optional<char16_t> firstUTF16Unit(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return text.at(0).unicode();
}

QString trimmed(const QString& text) {
    // Format characters are not in the default set: a zero width space at either end survives this
    // trimming.
    return trimmed(text, whitespaceAndNewlineCharacters());
}

// Works by code points, so a surrogate pair is tested against the set as one value and removed or
// kept whole. A surrogate without its partner is tested as the bare unit.
QString trimmed(const QString& text, const CharacterSet& set) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end) {
        const char32_t c = text.at(start).isHighSurrogate() && start + 1 < end
                               ? QChar::surrogateToUcs4(text.at(start), text.at(start + 1))
                               : text.at(start).unicode();
        if (!set.containsScalar(c)) break;
        start += c > 0xFFFF ? 2 : 1;
    }
    while (end > start) {
        // The check against `start` keeps the pair lookup inside what the forward pass left, and
        // inside the text when `start` is 0.
        const char32_t c = text.at(end - 1).isLowSurrogate() && end - 2 >= start
                               ? QChar::surrogateToUcs4(text.at(end - 2), text.at(end - 1))
                               : text.at(end - 1).unicode();
        if (!set.containsScalar(c)) break;
        end -= c > 0xFFFF ? 2 : 1;
    }
    return text.mid(start, end - start);
}

bool isAllDigits(const QString& text) {
    if (text.isEmpty()) return false;
    // ASCII digits only, with no sign or separator, so digits of other scripts give false.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool isValidEmail(const QString& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString input = icuAlias(text);
    std::unique_ptr<icu::RegexMatcher> matcher(emailRegex().matcher(input, status));
    if (U_FAILURE(status)) return false;
    // matches() demands that the whole text is the address; one surrounding space is enough to
    // fail.
    const bool matched = matcher->matches(status);
    return U_SUCCESS(status) && matched;
}

std::optional<QString> firstNonWhitespaceCharacter(const QString& text) {
    const QList<qsizetype> bounds = characterBoundaries(text);
    for (qsizetype i = 0; i + 1 < bounds.size(); ++i) {
        const qsizetype at = bounds[i];
        const bool pair =
            text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate();
        const char32_t first =
            pair ? QChar::surrogateToUcs4(text.at(at), text.at(at + 1)) : text.at(at).unicode();
        // The first code point decides, but the whole character is returned. For two spaces
        // followed by "e" and a combining acute accent the answer holds both the letter and its
        // accent.
        if (!u_isUWhiteSpace(UChar32(first))) return characters(text, bounds, i, i + 1);
    }
    return std::nullopt;
}

QString droppingFirstCharacter(const QString& text) {
    const QList<qsizetype> bounds = characterBoundaries(text);
    // An empty text has the single boundary 0. Otherwise the second boundary is where the rest
    // starts, so "\r\nab" gives "ab".
    if (bounds.size() < 2) return QString();
    return text.mid(bounds[1]);
}

QString escapedLineBreaks(const QString& text) {
    // CR, LF and tab are characters of their own (a "\r\n" pair is one character), so replacing
    // unit by unit writes the pair as \r\n, as it should.
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
            case kLineFeed:
                out += u"\\n";
                break;
            case kCarriageReturn:
                out += u"\\r";
                break;
            case u'\t':
                out += u"\\t";
                break;
            default:
                out += c;
        }
    }
    return out;
}

QString normalizedLineEndings(const QString& text) {
    QString out = text;
    // Pairs must be replaced before single carriage returns; in the other order "\r\n" would
    // become two line feeds.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(u'\r', u'\n');
    return out;
}

QString truncated(const QString& text, qsizetype maxCharacters) {
    const QList<qsizetype> bounds = characterBoundaries(text);
    const qsizetype count = bounds.size() - 1;
    // The ellipsis comes on top of the maximum: "abcdef" cut to 3 gives "abc" plus the ellipsis,
    // four characters in all. A maximum of zero or less leaves a non-empty text as the ellipsis
    // alone.
    if (count <= maxCharacters) return text;
    return characters(text, bounds, 0, std::max<qsizetype>(maxCharacters, 0)) + QChar(0x2026);
}

namespace {

// Letters that show as nothing: the Hangul fillers and the blank Braille pattern.
bool isInvisibleLetter(char32_t code) {
    return code == 0x115F || code == 0x1160 || code == 0x3164 || code == 0xFFA0 || code == 0x2800;
}

bool isCombiningMark(QChar::Category category) {
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

}  // namespace

// Builds one printable line in a single pass: runs of spaces, line breaks and controls become one
// space, invisible characters vanish, and stacked combining marks are capped before the result is
// cut. "a\n\n b" comes out as "a b". The input looked at is bounded by eight units per allowed
// character plus eight, so a maximum of 80 reads at most 648 units.
QString shownErrorText(const QString& text, qsizetype maxCharacters) {
    // A character is at most a few code units in practice; what lies far past the cut is never looked at.
    const qsizetype scan = std::min<qsizetype>(text.size(), std::max<qsizetype>(maxCharacters, 0) * 8 + 8);
    QString line;
    line.reserve(scan);
    bool space = true;  // drops leading spaces
    int marks = 0;      // combining marks kept since the last base character
    for (qsizetype i = 0; i < scan; ++i) {
        const QChar c = text[i];
        char32_t code = c.unicode();
        // The partner must also lie before the scan limit. A pair split by that limit falls to the
        // next branch and is dropped, like any unpaired surrogate.
        if (c.isHighSurrogate() && i + 1 < scan && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text[i + 1]);
            ++i;
        } else if (c.isSurrogate()) {
            continue;
        }
        const QChar::Category category = QChar::category(code);
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph || code == U' ' || category == QChar::Separator_Space) {
            // A space is written only after something visible, which collapses runs and keeps the
            // line from starting with one.
            if (!space) line.append(u' ');
            space = true;
            marks = 0;
            continue;
        }
        // The joiner is spared because it holds joined emoji together. Skipped characters leave
        // `space` and `marks` untouched, so an invisible character between marks does not restart
        // the count.
        if ((category == QChar::Other_Format && code != 0x200D) || code == 0xFFFD ||
            QChar::isNonCharacter(code) || isInvisibleLetter(code))
            continue;
        // The joiner is no base: marks on either side of it count as one run.
        if (isCombiningMark(category)) {
            // Marks beyond the cap are dropped until a new base character or a space resets the
            // counter.
            if (marks == kShownErrorMarksPerBase) continue;
            ++marks;
        } else if (code != 0x200D) {
            marks = 0;
        }
        if (QChar::requiresSurrogates(code)) {
            line.append(QChar::highSurrogate(code));
            line.append(QChar::lowSurrogate(code));
        } else {
            line.append(QChar(char16_t(code)));
        }
        space = false;
    }
    while (line.endsWith(u' ')) line.chop(1);
    const QString cut = truncated(line, maxCharacters);
    // If the filtered line fits but input beyond the scan limit went unread, an ellipsis is still
    // added, so the reader can tell that the text went on.
    return scan < text.size() && cut.size() == line.size() ? line + QChar(0x2026) : cut;
}

QString randomString(qsizetype length) {
    QString out;
    if (length <= 0) return out;
    out.reserve(length);
    QRandomGenerator* source = QRandomGenerator::system();
    constexpr quint32 alphabetSize = 62;
    // 256 % 62 is 8, so bytes 0 to 247 cover the alphabet exactly four times. Without the
    // rejection, bytes 248 to 255 would give the first eight letters a fifth chance. The size must
    // agree with randomStringAlphabet, which is indexed by the remainder.
    constexpr quint32 acceptBelow =
        256 - 256 % alphabetSize;  // 248: rejection keeps every letter equally likely
    while (out.size() < length) {
        quint32 word = source->generate();
        // Each 32-bit word yields up to four bytes, lowest first. A rejected byte adds nothing, so
        // the outer loop draws words until the length is reached.
        for (int b = 0; b < 4 && out.size() < length; ++b, word >>= 8) {
            const quint32 byte = word & 0xFF;
            if (byte < acceptBelow) out += randomStringAlphabet[byte % alphabetSize];
        }
    }
    return out;
}

QString base64Encoded(const QString& text) {
    return QString::fromLatin1(text.toUtf8().toBase64());
}

std::optional<QString> base64Decoded(const QString& text) {
    // Strict as the platform decoder is: only the standard alphabet, padded to a multiple of four.
    if (text.size() % 4 != 0) return std::nullopt;
    for (QChar c : text) {
        // This test has to come before toLatin1(), which cannot represent units above 0xFF.
        if (c.unicode() >= 0x80) return std::nullopt;
    }
    const auto decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok) return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString result = utf8(decoded.decoded);
    // When the decoder reports an error the answer is absent rather than a text with replacement
    // characters in it. The empty text passes all the checks and decodes to the empty text.
    if (utf8.hasError()) return std::nullopt;
    return result;
}

// ---- Characters of native text ----

QList<qsizetype> characterBoundaries(const QString& text) {
    // The result holds one more entry than there are characters, ascending from 0 to the text
    // size. "a\r\nb" gives 0, 1, 3, 4 and the empty text gives just 0, so callers may read the
    // first and last entry without a check and take the size minus one as the count.
    QList<qsizetype> bounds;
    bounds.reserve(text.size() + 1);
    if (isOneUnitPerCharacter(text)) {
        for (qsizetype i = 0; i <= text.size(); ++i) bounds.append(i);
        return bounds;
    }
    const icu::UnicodeString alias = icuAlias(text);
    icu::BreakIterator* it = graphemeIterator();
    // The iterator is shared by all calls on this thread and remembers its last text, so each use
    // must set its own before walking. The alias has to stay alive until the walk is done.
    it->setText(alias);
    for (int32_t p = it->first(); p != icu::BreakIterator::DONE; p = it->next()) bounds.append(p);
    return bounds;
}

qsizetype characterCount(const QString& text) {
    return characterBoundaries(text).size() - 1;
}

qsizetype index(const QString& text, qsizetype at) {
    const QList<qsizetype> bounds = characterBoundaries(text);
    // Turns a character offset into a unit offset. Out-of-range values are clamped: a negative one
    // gives 0, one past the end gives the text size.
    return bounds[std::clamp<qsizetype>(at, 0, bounds.size() - 1)];
}

// ---- Substrings by character offsets ----

namespace {
// The lower-bound checks every checked substring shares; false, after its diagnostic line, when
// `from` is not a character offset inside a text of `n` characters.
bool lowerBoundInRange(qsizetype from, qsizetype n) {
    if (from < 0) {
        writeDiagnosticLine("lowerBound is negative.");
        return false;
    }
    // An offset equal to the count is refused as well, so every checked substring of an empty text
    // is absent.
    if (from >= n) {
        writeDiagnosticLine("lowerBound is out of range.");
        return false;
    }
    return true;
}
}  // namespace

// The range is half open: "hello" from 1 to 3 gives "el". The order of the checks decides which
// diagnostic is written; 0 to 0 is reported as an upper bound out of range, not as equal bounds.
std::optional<QString> substring(const QString& text, qsizetype from, qsizetype to) {
    const QList<qsizetype> bounds = characterBoundaries(text);
    const qsizetype n = bounds.size() - 1;
    if (!lowerBoundInRange(from, n)) return std::nullopt;
    if (to > n || to <= 0) {
        writeDiagnosticLine("upperBound is out of range.");
        return std::nullopt;
    }
    if (from == to) {
        writeDiagnosticLine("lowerBound is the same as upperBound.");
        return std::nullopt;
    }
    // Reversed bounds are the one failure here that writes no diagnostic.
    if (from > to) return std::nullopt;
    return characters(text, bounds, from, to);
}

std::optional<QString> substringThrough(const QString& text, qsizetype from, qsizetype through) {
    const QList<qsizetype> bounds = characterBoundaries(text);
    const qsizetype n = bounds.size() - 1;
    if (!lowerBoundInRange(from, n)) return std::nullopt;
    if (through >= n) {
        writeDiagnosticLine("upperBound is out of range.");
        return std::nullopt;
    }
    // With an inclusive end, `from` - 1 is the way to write an empty range: 2 through 1 gives the
    // empty text, 2 through 0 is absent.
    if (through == from - 1) return QString();
    if (through < from - 1) return std::nullopt;
    return characters(text, bounds, from, through + 1);
}

std::optional<QString> substring(const QString& text, qsizetype from) {
    const QList<qsizetype> bounds = characterBoundaries(text);
    const qsizetype n = bounds.size() - 1;
    if (!lowerBoundInRange(from, n)) return std::nullopt;
    return characters(text, bounds, from, n);
}

std::optional<QString> checkedPrefix(const QString& text, quint64 count) {
    // Capping first keeps a huge count from turning negative in the cast. The capped value still
    // exceeds any real text and is refused as out of range. A count of 0 is absent too, because
    // substring() rejects an upper bound of 0.
    const auto limit = quint64(std::numeric_limits<qsizetype>::max());
    return substring(text, 0, qsizetype(std::min(count, limit)));
}

std::optional<QString> checkedSuffix(const QString& text, qsizetype count) {
    const qsizetype n = characterCount(text);
    // The smallest value cannot be negated without overflow, so it goes straight to the largest
    // offset, which is then refused. Normally "hello" with 2 starts at 3 and gives "lo"; a count
    // of 0 starts at the end and is absent, and one above the length starts below zero and is
    // absent.
    const qsizetype from = count == std::numeric_limits<qsizetype>::min()
                               ? std::numeric_limits<qsizetype>::max()
                               : saturatingAdd(n, -count);
    return substring(text, from);
}

// Both bounds are inclusive and a missing one means that end of the text. Bounds that stick out
// are pulled in, so "hello" from -2 through 9 is the whole word. A range entirely outside the
// text, or a reversed one, is absent.
std::optional<QString> clampedSubstring(const QString& text, std::optional<qsizetype> from,
                                        std::optional<qsizetype> through) {
    const QList<qsizetype> bounds = characterBoundaries(text);
    const qsizetype n = bounds.size() - 1;
    if (through && *through < 0) return std::nullopt;
    if (from && *from >= n) return std::nullopt;
    if (from && through && *through < *from) return std::nullopt;
    const qsizetype start = std::max<qsizetype>(from.value_or(0), 0);
    const qsizetype endIncluded = std::min(through.value_or(n - 1), n - 1);
    // The inner maximum matters for an empty text without a lower bound, where the included end is
    // -1: the range becomes 0 to 0 and the answer is the empty text.
    return characters(text, bounds, start, std::max(start, endIncluded + 1));
}

std::optional<QString> clampedSubstring(const QString& text, qsizetype from) {
    const QList<qsizetype> bounds = characterBoundaries(text);
    const qsizetype n = bounds.size() - 1;
    if (from >= n) return std::nullopt;
    return characters(text, bounds, std::max<qsizetype>(from, 0), n);
}

std::optional<QString> clampedPrefix(const QString& text, qsizetype through) {
    if (through < 0) return std::nullopt;
    const QList<qsizetype> bounds = characterBoundaries(text);
    const qsizetype n = bounds.size() - 1;
    if (through < n) return characters(text, bounds, 0, through + 1);
    // Reached for an empty text as well, so a prefix of it is the empty text, whereas
    // clampedSubstring() from 0 is absent there.
    return text;
}

std::optional<QString> clampedSubstringWithLength(const QString& text, std::optional<qsizetype> from,
                                                  qsizetype length) {
    if (length <= 0) return std::nullopt;
    // A lower bound at or below zero counts as 0 before the length is applied: from -2 with length
    // 3 gives characters 0 to 2, not just the first one. The saturating sum lets a huge length
    // mean "to the end".
    const qsizetype through = (!from || *from <= 0) ? length - 1 : saturatingAdd(*from, length - 1);
    return clampedSubstring(text, from, through);
}

std::optional<QString> clampedSubstringEndingAt(const QString& text, qsizetype length,
                                                std::optional<qsizetype> endingAt) {
    if (!endingAt || *endingAt < 1 || length < 1) return std::nullopt;
    const qsizetype upper = *endingAt;
    const qsizetype lower = upper - length < 1 ? 0 : upper - length + 1;
    return clampedSubstring(text, lower, upper);
}

std::optional<QString> line(const QString& text, qsizetype from) {
    const QList<qsizetype> bounds = characterBoundaries(text);
    const qsizetype n = bounds.size() - 1;
    if (from < 0 || from >= n) return std::nullopt;
    qsizetype start = from;
    // Starting on a line feed means the line after it. In "ab\ncd" offset 2 gives "cd" while
    // offset 1 gives "b", since the search never goes back to the start of the line. With a second
    // line feed or the end right behind, the answer is the empty text.
    if (isLineFeedCharacter(text, bounds, start)) ++start;
    qsizetype end = start;
    while (end < n && !isLineFeedCharacter(text, bounds, end)) ++end;
    return characters(text, bounds, start, end);
}

// ---- Search, replace and remove ----

QList<TextRange> ranges(const QString& text, const QString& of) {
    QList<TextRange> found;
    if (of.isEmpty()) return found;
    const QList<qsizetype> bounds = characterBoundaries(text);
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(of, from);
        if (at < 0) break;
        // Accepts a hit only when it covers whole characters. Looking for "e" in a text where the
        // first "e" carries a combining accent rejects that one and finds a later plain "e". A
        // rejected hit advances by one unit, an accepted one by its full length, so results never
        // overlap.
        if (isBoundary(bounds, at) && isBoundary(bounds, at + of.size())) {
            found.append(TextRange{at, of.size()});
            from = at + of.size();
        } else {
            from = at + 1;
        }
    }
    return found;
}

QList<std::pair<qsizetype, qsizetype>> characterRanges(const QString& text, const QString& of) {
    QList<std::pair<qsizetype, qsizetype>> result;
    const QList<TextRange> found = ranges(text, of);
    if (found.isEmpty()) return result;
    const QList<qsizetype> bounds = characterBoundaries(text);
    for (const TextRange& r : found) {
        // The end of a match is a boundary, so its index names the character after the match;
        // subtracting 1 makes the pair inclusive. A match of one character gives two equal
        // numbers.
        result.append({characterIndexOf(bounds, r.location), characterIndexOf(bounds, r.end()) - 1});
    }
    return result;
}

// Unlike ranges(), this takes hits that start or end inside a character, and its results are plain
// unit ranges without overlap.
QList<TextRange> nsRanges(const QString& text, const QString& of) {
    QList<TextRange> found;
    if (of.isEmpty()) return found;
    for (qsizetype at = text.indexOf(of); at >= 0; at = text.indexOf(of, at + of.size())) {
        found.append(TextRange{at, of.size()});
    }
    return found;
}

QString removingOccurrences(const QString& text, const QString& of) {
    if (of.isEmpty()) return text;
    // remove() changes the string in place, hence the copy. Matching is by units, so a hit within
    // a combined character is removed too.
    return QString(text).remove(of);
}

QString removingSpaces(const QString& text) {
    return removingOccurrences(text, space.toString());
}

QString removingObjectReplacementCharacters(const QString& text) {
    return removingOccurrences(text, objectReplacementCharacter.toString());
}

QString replacing(const QString& text, const QString& target, const QString& replacement) {
    // An empty separator splits nothing: the text is one piece.
    if (target.isEmpty()) return text;
    // Splitting first means the inserted text is never searched again, so a replacement that
    // contains the target cannot loop or grow.
    return text.split(target, Qt::KeepEmptyParts).join(replacement);
}

QString removingPrefix(const QString& text, const QString& prefix) {
    // The first whole-character occurrence starts the text exactly when the text begins with the
    // prefix and the prefix ends on a character boundary.
    if (prefix.isEmpty() || !text.startsWith(prefix)) return text;
    // The prefix "e" is not taken off a text that begins with "e" and a combining accent, because
    // the cut would leave the accent without its letter.
    if (!isBoundary(characterBoundaries(text), prefix.size())) return text;
    return text.mid(prefix.size());
}

// ---- Lines and line endings ----

bool isLineEnding(const QString& text) {
    return text == u"\n" || text == u"\r\n" || text == u"\r";
}

std::optional<QString> lineEnding(const QString& text) {
    // Only a text ending in a line feed has an ending here; a final lone carriage return gives
    // absent.
    if (!text.endsWith(QChar(kLineFeed))) return std::nullopt;
    if (text.size() >= 2 && text.at(text.size() - 2).unicode() == kCarriageReturn)
        return QStringLiteral("\r\n");
    return QStringLiteral("\n");
}

bool isLineBreak(const QString& text, qsizetype at) {
    if (at < 0 || at >= text.size()) return false;
    const char16_t unit = text.at(at).unicode();
    return unit == kLineFeed || unit == kCarriageReturn;
}

bool lineBreak(const QString& text, qsizetype at, QString* into) {
    QString found;
    if (at >= 0 && at < text.size()) {
        const char16_t unit = text.at(at).unicode();
        if (unit == kLineFeed) {
            found = QStringLiteral("\n");
        } else if (unit == kCarriageReturn) {
            // Looks forward only. In "a\r\n" offset 1 gives the pair, while offset 2 gives a plain
            // line feed.
            const bool pair = at + 1 < text.size() && text.at(at + 1).unicode() == kLineFeed;
            found = pair ? QStringLiteral("\r\n") : QStringLiteral("\r");
        }
    }
    // `into` may be null. When given, it is overwritten even without a line break, then with the
    // empty text.
    if (into) *into = found;
    return !found.isEmpty();
}

std::optional<qsizetype> indexOfNextLineFeed(const QString& text, qsizetype from) {
    if (from >= text.size()) return std::nullopt;
    // A negative start is raised to 0 because QString::indexOf() would count it back from the end.
    const qsizetype at = text.indexOf(QChar(kLineFeed), std::max<qsizetype>(from, 0));
    if (at < 0) return std::nullopt;
    return at;
}

TextRange lineRange(const QString& text, qsizetype at) {
    const qsizetype size = text.size();
    at = std::clamp<qsizetype>(at, 0, size);
    // The line feed of a "\r\n" pair belongs to the line the carriage return ends.
    if (at > 0 && at < size && text.at(at).unicode() == kLineFeed &&
        text.at(at - 1).unicode() == kCarriageReturn) {
        // Without this step the backward search would stop at the carriage return, and the line
        // feed would be reported as a line of its own. In "ab\r\ncd" offset 3 moves to 2 and gives
        // location 0, length 4.
        --at;
    }
    qsizetype start = at;
    while (start > 0 && !isLineTerminator(text.at(start - 1).unicode())) --start;
    qsizetype end = at;
    while (end < size && !isLineTerminator(text.at(end).unicode())) ++end;
    // The terminator belongs to the range, a pair with both units. A last line without one ends at
    // the text size, and the offset behind a final terminator gives an empty range at the end.
    if (end < size) {
        const bool pair = text.at(end).unicode() == kCarriageReturn && end + 1 < size &&
                          text.at(end + 1).unicode() == kLineFeed;
        end += pair ? 2 : 1;
    }
    return TextRange{start, end - start};
}

qsizetype lineEnd(const QString& text, qsizetype at) {
    return lineRange(text, at).end();
}

QString lineWithTerminator(const QString& text, qsizetype from) {
    if (from < 0 || from >= text.size()) return QString();
    const CharacterSet& set = newlineCharacters();
    for (qsizetype i = from; i < text.size(); ++i) {
        // Starts at `from` even in the middle of a line and keeps the one newline unit that
        // stopped the search.
        if (set.contains(text.at(i))) return text.mid(from, i - from + 1);
    }
    return text.mid(from);
}

TextRange lineRangeWithoutLineFeed(const QString& text, qsizetype at) {
    // Stricter than lineRange(), which clamps: here the offset behind the last unit is already not
    // found.
    if (text.isEmpty() || at < 0 || at >= text.size()) return TextRange::notFoundRange();
    TextRange range = lineRange(text, at);
    // Removes the line feed and nothing else; for "ab\r\n" the range keeps the carriage return and
    // has length 3.
    if (range.length > 0 && text.at(range.end() - 1).unicode() == kLineFeed) --range.length;
    return range;
}

QString lineText(const QString& text, qsizetype at) {
    const TextRange range = lineRangeWithoutLineFeed(text, at);
    if (range.isNotFound()) return QString();
    return text.mid(range.location, range.length);
}

// ---- Web addresses ----

QList<TextRange> urlRanges(const QString& text) {
    if (auto cached = cachedURLRanges(text)) return *cached;

    QList<TextRange> found;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString input = icuAlias(text);
    std::unique_ptr<icu::RegexMatcher> matcher(urlRegex().matcher(input, status));
    // ICU reports through `status`, so an error ends the loop as surely as the last match does.
    // Its offsets are UTF-16 units and fit QString directly.
    while (U_SUCCESS(status) && matcher->find(status)) {
        const qsizetype start = matcher->start(status);
        const qsizetype end = matcher->end(status);
        if (U_FAILURE(status)) break;
        // The target of a Markdown link "[text](address)" is the link's, not a bare address.
        const bool markdownTarget = start >= 2 && text.at(start - 2) == u']' && text.at(start - 1) == u'(';
        if (!markdownTarget) found.append(TextRange{start, end - start});
    }
    // An empty result is stored as well, which spares a text without addresses a second scan. The
    // lock is not held during the scan, so two threads may both work on the same text; the later
    // insert replaces the earlier one.
    cacheURLRanges(found, text);
    return found;
}

void enableURLRangeCache() {
    URLRangeCache& shared = urlRangeCache();
    QMutexLocker lock(&shared.mutex);
    // Enabling again swaps in a new, empty cache and drops what was stored. At a cost of one per
    // entry it holds at most 10240 texts.
    shared.cache = std::make_unique<QCache<QString, QList<TextRange>>>(10240);
}

void disableURLRangeCache() {
    URLRangeCache& shared = urlRangeCache();
    QMutexLocker lock(&shared.mutex);
    shared.cache.reset();
}

std::optional<QList<TextRange>> cachedURLRanges(const QString& text) {
    URLRangeCache& shared = urlRangeCache();
    QMutexLocker lock(&shared.mutex);
    if (!shared.cache) return std::nullopt;
    // The entry belongs to the cache and may be deleted by another thread's insert, so it is
    // copied while the lock is still held.
    if (const QList<TextRange>* entry = shared.cache->object(text)) return *entry;
    return std::nullopt;
}

void cacheURLRanges(const QList<TextRange>& ranges, const QString& text) {
    URLRangeCache& shared = urlRangeCache();
    QMutexLocker lock(&shared.mutex);
    if (!shared.cache) return;
    // The cache takes ownership of the new list and deletes it on eviction, replacement or reset.
    shared.cache->insert(text, new QList<TextRange>(ranges), 1);
}

QString cFormatted(const char* format, ...) {
    // One C locale object for the process; uselocale() switches only this thread, and only for the
    // length of the call.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    // Under the C locale the decimal separator is a point whatever the user's settings. There must
    // be no return between this switch and the restoring call below, or the thread would stay in
    // the C locale.
    const locale_t previous = uselocale(cLocale);
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf() uses up its argument list, so the second pass for long results needs
    // its own copy.
    va_copy(again, args);
    char small[64];
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    QByteArray bytes;
    // The length excludes the terminating zero, so up to 63 bytes fit the small buffer and 64 take
    // the second pass. A negative length means formatting failed and leaves the result empty.
    if (length >= 0 && size_t(length) < sizeof small) {
        bytes = QByteArray(small, length);
    } else if (length >= 0) {
        bytes.resize(length);
        // One byte more than the length is offered for the terminating zero, which lands in the
        // extra byte QByteArray keeps behind its data.
        std::vsnprintf(bytes.data(), size_t(length) + 1, format, again);
    }
    va_end(again);
    uselocale(previous);
    return QString::fromUtf8(bytes);
}

}  // namespace qsw
