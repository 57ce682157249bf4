#pragma once
// The package's text helpers: shared text constants and character sets, random text, Base64 of
// UTF-8 text, substrings by character offsets that never trap, occurrence search and removal,
// line and line-ending helpers, web-address detection with an optional cache, and an e-mail test.
//
// One QString serves two ways of counting, and each function says which it uses:
//  - native text: offsets and counts are characters, that is extended grapheme clusters, so a
//    letter with combining accents, a flag or an emoji with its modifiers is one character and a
//    "\r\n" pair is one character too;
//  - platform string: offsets, lengths and ranges (TextRange) are UTF-16 code units, the QString
//    indices.
//
// Everything here is a pure function of its arguments and safe from any thread, apart from the
// address cache, which takes its own lock. The character sets and the address pattern are built
// once, on first use. Diagnostic lines of the checked substrings go to stderr: stdout is the MCP
// server's protocol stream.
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <utility>

#include "utils/CharacterSet.h"
#include "utils/TextRange.h"

namespace qsw {

// Shared one-character texts.
inline constexpr QStringView objectReplacementCharacter = u"\uFFFC";
inline constexpr QStringView newline = u"\n";
inline constexpr QStringView space = u" ";
inline constexpr QStringView tab = u"\t";
inline constexpr QStringView carriageReturn = u"\r";
inline constexpr QStringView backslash = u"\\";
inline constexpr QStringView backtick = u"`";

// The alphabet of randomString, in this order.
inline constexpr QStringView randomStringAlphabet =
    u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// ---- Shared character sets (built once, kept for the life of the program) ----
const CharacterSet& punctuationCharacters();           // general category P*
const CharacterSet& whitespaceCharacters();            // space separators (Zs) and tab
const CharacterSet& newlineCharacters();               // U+000A..U+000D, U+0085, U+2028, U+2029
const CharacterSet& nonNewlineCharacters();            // complement of newlineCharacters
const CharacterSet& whitespaceAndNewlineCharacters();  // separators (Z*), tab and the newlines
const CharacterSet& nonWhitespaceCharacters();         // complement of whitespaceCharacters
const CharacterSet& nonBlankCharacters();              // nonNewline united with nonWhitespace
const CharacterSet& blankOrControlCharacters();        // whitespace, newlines and controls (Cc, Cf)
const CharacterSet& wordCharacters();                  // not blank, control or punctuation
const CharacterSet& controlCharacters();               // Cc and Cf
const CharacterSet& decimalDigitCharacters();          // Nd

// ---- Conversions and small tests ----
// The one-scalar text of a UTF-16 unit; absent for a surrogate unit.
std::optional<QString> string(char16_t unichar);
QString stringOrEmpty(char16_t unichar);
inline bool contains(const CharacterSet& set, char16_t unichar) {
    return set.contains(unichar);
}
inline qsizetype utf16Length(const QString& text) {
    return text.size();
}
std::optional<char16_t> firstUTF16Unit(const QString& text);
// Without whitespace and newlines (whitespaceAndNewlineCharacters) at both ends.
QString trimmed(const QString& text);
// Without characters of `set` at both ends (whitespaceCharacters: spaces and tabs, line breaks kept).
QString trimmed(const QString& text, const CharacterSet& set);
// Literal, unit by unit.
inline bool hasPrefix(const QString& text, const QString& prefix) {
    return text.startsWith(prefix);
}
// Not empty and only "0" to "9" (other scripts' digits do not count).
bool isAllDigits(const QString& text);
// The whole text is one address of the form name@domain.tld with a 2 to 4 letter top-level domain.
bool isValidEmail(const QString& text);
// The first character (native) whose first scalar is not Unicode White_Space.
std::optional<QString> firstNonWhitespaceCharacter(const QString& text);
QString droppingFirstCharacter(const QString& text);
// Line feed, tab and carriage return written as \n, \t and \r (a "\r\n" pair as \r\n).
QString escapedLineBreaks(const QString& text);
// "\r\n" and then lone "\r" become "\n".
QString normalizedLineEndings(const QString& text);
// The first `maxCharacters` characters followed by "…" when the text is longer.
QString truncated(const QString& text, qsizetype maxCharacters);
// An error text from outside (a tool's message, its last line of output) as one line fit to show:
// controls and line breaks become spaces, format characters (but the zero-width joiner), replacement
// characters from undecodable bytes, noncharacters, unpaired surrogates and letters that show as
// nothing (the Hangul fillers U+115F, U+1160, U+3164 and U+FFA0, the blank Braille pattern U+2800)
// go, a run of combining marks keeps its first kShownErrorMarksPerBase (so stacked marks cannot paint
// over the lines around it), runs of spaces become one, and the text is cut to `maxCharacters`
// characters ("…" added).
inline constexpr int kShownErrorMarksPerBase = 3;
QString shownErrorText(const QString& text, qsizetype maxCharacters = 400);
// The C library's printf of `format`, in the C locale whatever the process's locale, so a printf
// form written down for a value text gives exactly the C digits and rounding: "%.1f" of 2.25 (exact
// in binary) is "2.2", where QString::asprintf's own formatter rounds the half up to "2.3".
QString cFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
// `length` characters drawn uniformly from randomStringAlphabet with the system's
// cryptographically seeded source; suitable for tokens.
QString randomString(qsizetype length);
// Standard Base64 of the UTF-8 bytes, without line breaks.
QString base64Encoded(const QString& text);
// Absent when the text is not padded, well-formed Base64 or the bytes are not valid UTF-8.
std::optional<QString> base64Decoded(const QString& text);

// ---- Characters of native text ----
// The UTF-16 offsets where the characters start, followed by the text's length: n + 1 entries for
// n characters ([0] for the empty text).
QList<qsizetype> characterBoundaries(const QString& text);
qsizetype characterCount(const QString& text);
// The UTF-16 offset of the character `offset` characters from the start; the caller keeps the
// offset within 0 to the character count (outside it the nearest end is answered).
qsizetype index(const QString& text, qsizetype at);

// ---- Substrings by character offsets (native text) ----
// Checked family: a bad bound writes one line ("lowerBound is negative.", "lowerBound is out of
// range.", "upperBound is out of range." or "lowerBound is the same as upperBound.") and gives
// absent. A lower bound above the upper bound is absent without a line.
std::optional<QString> substring(const QString& text, qsizetype from, qsizetype to);  // `to` excluded
std::optional<QString> substringThrough(const QString& text, qsizetype from, qsizetype through);
std::optional<QString> substring(const QString& text, qsizetype from);  // to the end
std::optional<QString> checkedPrefix(const QString& text, quint64 count);
std::optional<QString> checkedSuffix(const QString& text, qsizetype count);
// Clamped family: bounds are pulled into the text; absent only where nothing sensible remains
// (an upper bound below 0, a lower bound at or past the end, upper below lower). No lines.
std::optional<QString> clampedSubstring(const QString& text, std::optional<qsizetype> from,
                                        std::optional<qsizetype> through);
std::optional<QString> clampedSubstring(const QString& text, qsizetype from);
std::optional<QString> clampedPrefix(const QString& text, qsizetype through);
std::optional<QString> clampedSubstringWithLength(const QString& text, std::optional<qsizetype> from,
                                                  qsizetype length);
std::optional<QString> clampedSubstringEndingAt(const QString& text, qsizetype length,
                                                std::optional<qsizetype> endingAt);
// The rest of the line from character `from`: when that character is a line feed the line after it;
// up to, not including, the next line feed character ("\r\n" is one character and no line feed).
// Absent when `from` is negative or not below the character count.
std::optional<QString> line(const QString& text, qsizetype from);

// ---- Search, replace and remove ----
// Every occurrence, left to right, without overlaps; an occurrence must start and end on character
// boundaries. Ranges in UTF-16 units. Empty for an empty needle.
QList<TextRange> ranges(const QString& text, const QString& of);
// The same occurrences as closed ranges of character offsets (first, last).
QList<std::pair<qsizetype, qsizetype>> characterRanges(const QString& text, const QString& of);
// Platform string: every literal UTF-16 occurrence, left to right, without overlaps.
QList<TextRange> nsRanges(const QString& text, const QString& of);
QString removingOccurrences(const QString& text, const QString& of);
QString removingSpaces(const QString& text);
QString removingObjectReplacementCharacters(const QString& text);
// Split at every occurrence of `target` and joined again with `replacement` between the pieces.
QString replacing(const QString& text, const QString& target, const QString& replacement);
// Without `prefix` when the first occurrence of `prefix` starts the text; otherwise unchanged.
QString removingPrefix(const QString& text, const QString& prefix);

// ---- Lines and line endings (platform string; offsets in UTF-16 units within 0 to length) ----
// The whole string is "\n", "\r\n" or "\r".
bool isLineEnding(const QString& text);
// "\r\n" or "\n" as the string ends; absent when it does not end with "\n".
std::optional<QString> lineEnding(const QString& text);
bool isLineBreak(const QString& text, qsizetype at);
// True at a line break, with `into` set to "\n", "\r\n" or "\r"; else false and "".
bool lineBreak(const QString& text, qsizetype at, QString* into);
std::optional<qsizetype> indexOfNextLineFeed(const QString& text, qsizetype from);
// The range of the line holding `at`, its terminator included. Terminators are "\n", "\r",
// "\r\n", U+0085, U+2028 and U+2029.
TextRange lineRange(const QString& text, qsizetype at);
// The end of the line holding `at`, past its terminator.
qsizetype lineEnd(const QString& text, qsizetype at);
// From `from` up to and including the first unit of newlineCharacters; "" at the end.
QString lineWithTerminator(const QString& text, qsizetype from);
// lineRange without a final line feed (a carriage return before it stays); the not-found range for
// an empty string or an offset outside 0 to length - 1.
TextRange lineRangeWithoutLineFeed(const QString& text, qsizetype at);
QString lineText(const QString& text, qsizetype at);

// ---- Web addresses ----
// The http and https addresses in the text, in UTF-16 ranges, leaving out the target of a Markdown
// link written "[text](address)". Served from the address cache when it is enabled.
QList<TextRange> urlRanges(const QString& text);
// Creates the address cache, replacing any earlier one. Until then nothing is cached.
void enableURLRangeCache();
// Drops the address cache (nothing is cached afterwards until it is enabled again).
void disableURLRangeCache();
std::optional<QList<TextRange>> cachedURLRanges(const QString& text);
void cacheURLRanges(const QList<TextRange>& ranges, const QString& text);

}  // namespace qsw
