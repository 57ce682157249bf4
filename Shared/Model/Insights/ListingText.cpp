/*
 * Measures, trims, splits and folds listing texts and names locale codes, with ICU doing the
 * Unicode work on QString data. Counting, cutting and word splitting share one walk over grapheme
 * clusters, which has a short path for ASCII and a break iterator kept per thread for the rest.
 * Both trims share one loop that moves by whole code points. The locale functions first pass the
 * code through a strict filter, then ask ICU, and answer nothing or a plain fallback when the code
 * cannot be read.
 */
#include "Model/Insights/ListingText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <functional>
#include <memory>

namespace orv {

namespace {

// The result points into the QString, so the string must outlive it and stay unmodified. The false
// tells ICU not to count on a terminating zero.
icu::UnicodeString icuAlias(const QString& text) {
    // A read-only alias of the QString's buffer: nothing is copied.
    return icu::UnicodeString(false, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

// Copies the characters, so the result does not depend on the ICU string's lifetime.
QString qstringFromIcu(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

bool isAsciiText(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}

// Calls `visit(start, end)` for each grapheme cluster, in order, until it answers false.
void forEachGrapheme(const QString& text, const std::function<bool(qsizetype, qsizetype)>& visit) {
    if (isAsciiText(text)) {
        // In ASCII only a carriage return followed by a line feed makes one cluster of two.
        for (qsizetype i = 0; i < text.size();) {
            // For "a\r\nb" the visits are (0,1), (1,3) and (3,4): three characters from four code
            // units.
            const qsizetype length = text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
            if (!visit(i, i + length)) return;
            i += length;
        }
        return;
    }
    // A break iterator holds a position and a text, so threads cannot share one. Each thread makes
    // its own on first use and keeps it, null if ICU failed. For the same reason a visit callback
    // must not start another walk on its thread, which would move this iterator to a different
    // text.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_FAILURE(status) ? nullptr : std::move(made);
    }();
    if (!iterator) {
        // Without break rules every code point stands alone.
        for (qsizetype i = 0; i < text.size();) {
            const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            if (!visit(i, i + length)) return;
            i += length;
        }
        return;
    }
    // The iterator reads through this alias, so it has to live until the walk ends. Every walk
    // sets its own text before reading.
    const icu::UnicodeString alias = icuAlias(text);
    iterator->setText(alias);
    int32_t start = iterator->first();
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; start = end, end = iterator->next())
        if (!visit(start, end)) return;
}

// Needs an index inside the text. A surrogate without its partner is returned as its own value
// instead of being joined.
char32_t codePointAtIndex(const QString& text, qsizetype at) {
    const QChar c = text[at];
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[at + 1]);
    return c.unicode();
}

// Reads the code point that ends just before the index, so the index must be at least 1.
char32_t codePointBeforeIndex(const QString& text, qsizetype at) {
    const QChar c = text[at - 1];
    if (c.isLowSurrogate() && at >= 2 && text[at - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[at - 2], c);
    return c.unicode();
}

// The second loop stops at start, so a text made only of trimmed characters gives an empty string
// and the two ends never cross.
template <class Trims>
QString trimmedWhere(const QString& text, Trims trims) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end) {
        const char32_t c = codePointAtIndex(text, start);
        if (!trims(c)) break;
        // A code point above 0xFFFF takes two code units, so the step must be 2 or the next read
        // would land inside the pair.
        start += c > 0xFFFF ? 2 : 1;
    }
    while (end > start) {
        const char32_t c = codePointBeforeIndex(text, end);
        if (!trims(c)) break;
        end -= c > 0xFFFF ? 2 : 1;
    }
    return start == 0 && end == text.size() ? text : text.mid(start, end - start);
}

const icu::Locale& englishUS() {
    static const icu::Locale locale("en_US");
    return locale;
}

// A locale code as ICU should read it: letters, digits, "-" and "_" only (anything else could be
// read as more of a locale identifier), "_" as "-".
std::optional<std::string> icuLanguageTag(const QString& code) {
    // Empty and over-long codes are refused before any character is looked at.
    if (code.isEmpty() || code.size() > 64) return std::nullopt;
    std::string tag;
    for (const QChar c : code) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
        if (!plain && u != u'-' && u != u'_') return std::nullopt;
        // The check above lets only ASCII through, so narrowing to char loses nothing.
        tag.push_back(u == u'_' ? '-' : char(u));
    }
    return tag;
}

std::optional<icu::Locale> icuLocaleOf(const QString& code) {
    const auto tag = icuLanguageTag(code);
    if (!tag) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(*tag, status);
    if (U_FAILURE(status) || locale.isBogus()) return std::nullopt;
    return locale;
}

}  // namespace

qsizetype ListingText::characterCount(const QString& text) {
    qsizetype count = 0;
    forEachGrapheme(text, [&](qsizetype, qsizetype) {
        ++count;
        return true;
    });
    return count;
}

QString ListingText::leadingCharacters(const QString& text, qsizetype count) {
    if (count <= 0) return QString();
    qsizetype taken = 0;
    qsizetype end = text.size();
    forEachGrapheme(text, [&](qsizetype, qsizetype characterEnd) {
        // With count 2 and "abc", the second visit finds 2 < 2 false, sets end to 2 and stops,
        // giving "ab". A text with fewer characters never gets there, so end stays at the full
        // size.
        if (++taken < count) return true;
        end = characterEnd;
        return false;
    });
    return end == text.size() ? text : text.left(end);
}

QString ListingText::trimmed(const QString& text) {
    return trimmedWhere(text, [](char32_t c) { return u_isUWhiteSpace(UChar32(c)) != 0; });
}

QString ListingText::trimmedSpaces(const QString& text) {
    // Tab is a control character, not a space separator, so it is named on its own. A no-break
    // space is a separator and is trimmed too.
    return trimmedWhere(text,
                        [](char32_t c) { return c == U'\t' || u_charType(UChar32(c)) == U_SPACE_SEPARATOR; });
}

bool ListingText::isLetterOrNumber(char32_t codePoint) {
    // Covers all letter and number categories, so a superscript two or a Roman numeral sign counts
    // as well as plain digits.
    return (U_GET_GC_MASK(UChar32(codePoint)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

QStringList ListingText::words(const QString& text) {
    QStringList words;
    // -1 means no word is open. An apostrophe closes one like any other separator, so "don't"
    // gives "don" and "t".
    qsizetype wordStart = -1;
    qsizetype wordEnd = 0;
    forEachGrapheme(text, [&](qsizetype start, qsizetype end) {
        if (isLetterOrNumber(codePointAtIndex(text, start))) {
            if (wordStart < 0) wordStart = start;
            wordEnd = end;
        } else if (wordStart >= 0) {
            words.append(text.mid(wordStart, wordEnd - wordStart));
            wordStart = -1;
        }
        return true;
    });
    // A word that runs to the end of the text meets no separator, so it is added here.
    if (wordStart >= 0) words.append(text.mid(wordStart, wordEnd - wordStart));
    return words;
}

QString ListingText::folded(const QString& text) {
    // ASCII has nothing to decompose and folds to lower case.
    if (isAsciiText(text)) return text.toLower();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return text.toCaseFolded();
    // Decomposing comes first because an accent can be dropped only once it stands apart: "É"
    // becomes E plus a combining acute, then "E", then "e".
    const icu::UnicodeString decomposed = nfd->normalize(icuAlias(text), status);
    if (U_FAILURE(status)) return text.toCaseFolded();
    icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
        i += U16_LENGTH(c);
    }
    // Full case folding can lengthen the text, "ß" becoming "ss", so positions in the result do
    // not map back to the original.
    bare.foldCase(U_FOLD_CASE_DEFAULT);
    // Decomposition also splits Hangul syllables into their parts, and composing joins them again.
    const icu::UnicodeString composed = nfc->normalize(bare, status);
    return U_FAILURE(status) ? qstringFromIcu(bare) : qstringFromIcu(composed);
}

std::optional<QString> ListingText::localeName(const QString& code) {
    const auto locale = icuLocaleOf(code);
    // A tag such as "und" parses but has no language, so there is nothing to name.
    if (!locale || !*locale->getLanguage()) return std::nullopt;
    // For a language it does not know ICU answers the code itself.
    icu::UnicodeString language;
    locale->getDisplayLanguage(englishUS(), language);
    if (language.isEmpty() || qstringFromIcu(language).compare(QString::fromLatin1(locale->getLanguage()),
                                                               Qt::CaseInsensitive) == 0)
        return std::nullopt;
    icu::UnicodeString name;
    locale->getDisplayName(englishUS(), name);
    if (name.isEmpty()) return std::nullopt;
    return qstringFromIcu(name);
}

QString ListingText::languageCode(const QString& code) {
    const auto locale = icuLocaleOf(code);
    // Always answers something: "en_US" gives "en", while "EN GB", refused for its space, comes
    // back as "en gb".
    if (!locale || !*locale->getLanguage()) return code.toLower();
    return QString::fromLatin1(locale->getLanguage()).toLower();
}

std::optional<QString> ListingText::languageName(const QString& languageCode) {
    const auto locale = icuLocaleOf(languageCode);
    if (!locale || !*locale->getLanguage()) return std::nullopt;
    icu::UnicodeString name;
    // Only the language is asked for, so a region in the code is ignored and "en-GB" gives
    // "English".
    locale->getDisplayLanguage(englishUS(), name);
    if (name.isEmpty() ||
        qstringFromIcu(name).compare(QString::fromLatin1(locale->getLanguage()), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return qstringFromIcu(name);
}

}  // namespace orv
