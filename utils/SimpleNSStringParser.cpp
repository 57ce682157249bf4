#include "utils/SimpleNSStringParser.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "utils/Logger.h"
#include "utils/StringExtras.h"

namespace qsw {

namespace {

constexpr char16_t kLineFeed = 10;
constexpr qint64 kNoLimit = std::numeric_limits<qint64>::max();

bool isSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

bool isUnicodeNumeral(char16_t unit) {
    if (isSurrogate(unit)) return false;
    const int8_t type = u_charType(UChar32(unit));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// A decimal integer in ASCII with an optional sign; absent on any other character or overflow.
std::optional<qint64> parseDecimal(const QString& text) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) negative = text.at(i++) == u'-';
    if (i == text.size()) return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit < u'0' || unit > u'9') return std::nullopt;
        const int digit = unit - u'0';
        // Accumulate towards the sign so that the smallest 64-bit value still reads.
        if (__builtin_mul_overflow(value, 10, &value)) return std::nullopt;
        if (negative ? __builtin_sub_overflow(value, digit, &value)
                     : __builtin_add_overflow(value, digit, &value))
            return std::nullopt;
    }
    return value;
}

}  // namespace

SimpleNSStringParser::SimpleNSStringParser(QString text) : length(text.size()), str(std::move(text)) {}

std::optional<char16_t> SimpleNSStringParser::unitAt(qint64 index) const {
    if (index < 0 || index >= str.size()) return std::nullopt;
    return str.at(index).unicode();
}

bool SimpleNSStringParser::hasMore() const {
    return loc < length;
}

std::optional<char16_t> SimpleNSStringParser::nextUnichar() {
    if (atStoredEnd()) return std::nullopt;
    return str.at(loc++).unicode();
}

std::optional<QChar> SimpleNSStringParser::nextCharacter() {
    if (atStoredEnd()) return std::nullopt;
    return str.at(loc++);
}

std::optional<QChar> SimpleNSStringParser::scanCharacter(const CharacterSet& set) {
    const std::optional<QChar> c = peekCharacter(set);
    if (c) ++loc;
    return c;
}

std::optional<QChar> SimpleNSStringParser::peekCharacter(const CharacterSet& set) const {
    if (atStoredEnd()) return std::nullopt;
    const QChar c = str.at(loc);
    if (!set.contains(c)) return std::nullopt;
    return c;
}

std::optional<QString> SimpleNSStringParser::scanUpTo(QChar character, bool stopAtNewline,
                                                      bool consumeTerminator) {
    const qint64 start = loc;
    QString result;
    while (!atStoredEnd()) {
        const QChar c = str.at(loc++);
        if (c == character) break;
        if (stopAtNewline && c.unicode() == kLineFeed) break;
        result += c;
    }
    if (loc != start && !consumeTerminator) --loc;
    if (result.isEmpty()) return std::nullopt;
    return result;
}

std::optional<QString> SimpleNSStringParser::scanRun(const QString& of, qint64 max) {
    if (max < 0) max = 0;
    if (atStoredEnd()) return std::nullopt;
    QString run;
    qint64 taken = 0;
    while (true) {
        const QChar c = str.at(loc++);
        const bool wanted = of.size() == 1 && of.at(0) == c;
        if (wanted && taken < max) {
            run += c;
            ++taken;
            if (!atStoredEnd()) continue;
            --loc;
        } else if (wanted) {
            if (max > 0) --loc;
        } else if (taken > 0) {
            --loc;
        }
        break;
    }
    if (run.isEmpty()) return std::nullopt;
    return run;
}

std::optional<QString> SimpleNSStringParser::scanRun(char16_t ofUnichar) {
    if (isSurrogate(ofUnichar)) return std::nullopt;
    return scanRun(QString(QChar(ofUnichar)), kNoLimit);
}

std::pair<std::optional<QChar>, qint64> SimpleNSStringParser::skipCharacters(const CharacterSet& set,
                                                                             qint64 max) {
    if (atCurrentEnd() || max < 1) return {std::nullopt, 0};
    qint64 skipped = 0;
    while (true) {
        const QChar c = str.at(loc);
        if (set.contains(c)) {
            ++loc;
            ++skipped;
            if (atCurrentEnd() || skipped >= max) return {std::nullopt, 0};
            continue;
        }
        if (c.isSurrogate()) {
            QSW_LOG_OPTS(QStringLiteral("*** bad character: ") + QString::number(c.unicode()),
                         QList<Logger::Options>{Logger::Options::noFileInfo});
            return {std::nullopt, 0};
        }
        return {c, skipped};
    }
}

std::optional<QString> SimpleNSStringParser::scanCharacters(const CharacterSet& set, qint64 max) {
    if (atCurrentEnd() || max < 1) return std::nullopt;
    QString taken;
    while (!atCurrentEnd() && taken.size() < max) {
        const QChar c = str.at(loc);
        if (!set.contains(c)) break;
        taken += c;
        ++loc;
    }
    return taken;
}

std::optional<QString> SimpleNSStringParser::scanUpToCharacter(const CharacterSet& set,
                                                               std::optional<QString>* found,
                                                               bool stepPastEnd) {
    if (loc >= length || loc < 0) return std::nullopt;
    QString result;
    while (loc < str.size()) {
        const QChar c = str.at(loc);
        if (c.isSurrogate()) {
            ++loc;
            continue;
        }
        if (set.contains(c)) {
            if (found) *found = QString(c);
            return result;
        }
        result += c;
        ++loc;
    }
    if (stepPastEnd) ++loc;
    return result;
}

std::optional<QString> SimpleNSStringParser::skip(const QString& text) {
    if (text.isEmpty() || atCurrentEnd()) return std::nullopt;
    if (!QStringView(str).mid(loc).startsWith(text)) return std::nullopt;
    loc += text.size();
    return text;
}

std::optional<QString> SimpleNSStringParser::skipAny(const QStringList& of) {
    for (const QString& text : of) {
        if (auto taken = skip(text)) return taken;
    }
    return std::nullopt;
}

QString SimpleNSStringParser::scanUpTo(const QString& string, bool stopAtNewline, bool consumeTerminator) {
    if (atStoredEnd()) return QString();
    QString buffer;
    while (true) {
        const QChar c = str.at(loc++);
        buffer += c;
        if (buffer.endsWith(string)) {
            // Matched by UTF-16 units, so cut by them too: cutting by user-visible characters would
            // also take whatever the terminator joins into one character with the text before it
            // (the CR of a CR LF before "\n", the letter under a combining accent).
            if (!consumeTerminator) loc -= string.size();
            return buffer.left(buffer.size() - string.size());
        }
        if (stopAtNewline && c.unicode() == kLineFeed) return buffer;
        if (atStoredEnd()) return buffer;
    }
}

std::optional<QString> SimpleNSStringParser::scanThrough(const QString& string) {
    const QString before = scanUpTo(string, false, false);
    if (!skip(string)) return std::nullopt;
    return before + string;
}

QString SimpleNSStringParser::remainingText() const {
    if (atCurrentEnd()) return QString();
    return str.mid(loc);
}

std::optional<qint64> SimpleNSStringParser::scanInteger() {
    if (str.isEmpty()) return std::nullopt;
    QString numerals;
    while (const auto unit = unitAt(loc)) {
        if (!isUnicodeNumeral(*unit)) break;
        numerals += QChar(*unit);
        ++loc;
    }
    if (numerals.isEmpty()) return std::nullopt;
    return parseDecimal(numerals);
}

std::optional<QString> SimpleNSStringParser::peekPrefix(const QStringList& in) const {
    const std::optional<QString> rest = line(str, loc);
    if (!rest) return std::nullopt;
    for (const QString& prefix : in) {
        if (rest->startsWith(prefix)) return prefix;
    }
    return std::nullopt;
}

qint64 SimpleNSStringParser::skipSpacesAndTabs(qint64 max) {
    if (atCurrentEnd() || max < 1) return 0;
    qint64 skipped = 0;
    while (skipped < max && !atCurrentEnd()) {
        const char16_t unit = str.at(loc).unicode();
        if (unit != u' ' && unit != u'\t') break;
        ++loc;
        ++skipped;
    }
    return skipped;
}

// ---- Link definitions ----

const CharacterSet& SimpleNSStringParser::linkDestinationCharacters() {
    static const CharacterSet set = controlCharacters()
                                        .united(CharacterSet::fromCharacters(u" "))
                                        .inverted()
                                        .united(CharacterSet::fromCharacters(u"/"));
    return set;
}

std::optional<QString> SimpleNSStringParser::scanRawLinkLabel(bool skipIndent) {
    if (atStoredEnd()) return std::nullopt;
    if (skipIndent) skipCharacters(whitespaceCharacters(), 3);
    if (!skip(QStringLiteral("["))) return std::nullopt;
    return scanUpTo(QChar(u']'), false, true);
}

std::optional<QString> SimpleNSStringParser::scanLinkLabel(bool skipIndent) {
    const std::optional<QString> label = scanRawLinkLabel(skipIndent);
    if (!label) return std::nullopt;
    return trimmed(*label);
}

std::optional<QString> SimpleNSStringParser::scanNonBlankLinkLabel(bool skipIndent) {
    const std::optional<QString> label = scanRawLinkLabel(skipIndent);
    if (!label) return std::nullopt;
    const CharacterSet& nonBlank = nonBlankCharacters();
    const auto scalars = label->toUcs4();
    if (std::none_of(scalars.begin(), scalars.end(), [&](char32_t c) { return nonBlank.containsScalar(c); }))
        return std::nullopt;
    return trimmed(*label);
}

std::optional<QString> SimpleNSStringParser::scanLinkDestination() {
    static const CharacterSet openers = CharacterSet::fromCharacters(u"<(");
    if (const std::optional<QChar> opener = scanCharacter(openers)) {
        const QChar closer = *opener == u'<' ? QChar(u'>') : QChar(u')');
        const std::optional<QString> destination = scanUpTo(closer, false, true);
        if (!destination) return std::nullopt;
        return trimmed(*destination);
    }
    std::optional<QString> destination = scanCharacters(linkDestinationCharacters(), kNoLimit);
    if (!destination || destination->isEmpty()) return std::nullopt;
    return destination;
}

std::optional<QString> SimpleNSStringParser::scanLinkTitle() {
    static const CharacterSet openers = CharacterSet::fromCharacters(u"\"'(");
    skipSpacesAndTabs(kNoLimit);
    const std::optional<QChar> opener = scanCharacter(openers);
    if (!opener) return std::nullopt;
    const QChar closer = *opener == u'(' ? QChar(u')') : *opener;
    return scanUpTo(closer, false, true);
}

}  // namespace qsw
