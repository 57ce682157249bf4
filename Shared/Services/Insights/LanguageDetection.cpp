/*
 * Guesses a text's language with CLD2 and compares or shortens language identifiers with ICU.
 * Detection passes through a letter count, CLD2's own reliability flag and a minimum share, and
 * gives no answer when one of them fails. The identifier functions turn hyphens into underscores
 * before calling ICU, and minimalIdentifier() turns them back on the way out.
 */
#include "Services/Insights/LanguageDetection.h"

#include <cld2/public/compact_lang_det.h>
#include <unicode/uloc.h>

namespace orv {

namespace {

constexpr int kMinimumLetters = 8;
constexpr int kMinimumPercent = 80;

// Whether the text holds at least `minimum` letters (counting stops there).
bool hasLetters(const QString& text, int minimum) {
    int letters = 0;
    for (qsizetype at = 0; at < text.size() && letters < minimum; ++at) {
        char32_t c = text[at].unicode();
        // A surrogate pair is joined into one code point and counted once. The extra step skips
        // its low half; an unpaired surrogate is tested as it stands and is not a letter.
        if (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(text[at], text[at + 1]), ++at;
        if (QChar::isLetter(c)) ++letters;
    }
    return letters >= minimum;
}

// The identifier with its likely subtags added ("zh" -> "zh_Hans_CN"); the input when ICU fails.
QByteArray maximized(const QString& language) {
    const QByteArray id = language.toUtf8().replace('-', '_');
    char out[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_addLikelySubtags(id.constData(), out, sizeof out, &status);
    return U_SUCCESS(status) ? QByteArray(out) : id;
}

// Reads one subtag through the ICU getter passed in, so language and script share the same buffer
// and error handling. Lower case makes the comparison ignore case; a failed call gives an empty
// part.
QByteArray part(const QByteArray& id, int32_t (*get)(const char*, char*, int32_t, UErrorCode*)) {
    char out[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    get(id.constData(), out, sizeof out, &status);
    return U_SUCCESS(status) ? QByteArray(out).toLower() : QByteArray();
}

}  // namespace

std::optional<QString> LanguageDetection::detectLanguage(const QString& text) {
    if (!hasLetters(text, kMinimumLetters)) return std::nullopt;
    const QByteArray utf8 = text.toUtf8();
    CLD2::Language languages[3];
    int percents[3] = {};
    int textBytes = 0;
    bool reliable = false;
    // The true argument tells CLD2 that the text is plain, not HTML. The length is in UTF-8 bytes,
    // not in QString units.
    const CLD2::Language top = CLD2::DetectLanguageSummary(utf8.constData(), int(utf8.size()), true,
                                                           languages, percents, &textBytes, &reliable);
    // A first share of 79 is refused and 80 is accepted, provided CLD2 also calls the result
    // reliable.
    if (!reliable || top == CLD2::UNKNOWN_LANGUAGE || percents[0] < kMinimumPercent) return std::nullopt;
    const char* code = CLD2::LanguageCode(top);
    if (!code || !*code || QByteArray(code) == "un") return std::nullopt;
    return QString::fromLatin1(code);
}

// Regions are left out of the comparison: "en-US" and "en-GB" both give en and latn and are the
// same, while "sr" fills in to Cyrillic and so differs from "sr-Latn".
bool LanguageDetection::isSameLanguage(const QString& a, const QString& b) {
    const QByteArray ma = maximized(a), mb = maximized(b);
    return part(ma, uloc_getLanguage) == part(mb, uloc_getLanguage) &&
           part(ma, uloc_getScript) == part(mb, uloc_getScript);
}

QString LanguageDetection::minimalIdentifier(const QString& language) {
    const QByteArray id = language.toUtf8().replace('-', '_');
    char out[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_minimizeSubtags(id.constData(), out, sizeof out, &status);
    if (U_FAILURE(status)) return language;
    return QString::fromLatin1(out).replace(u'_', u'-');
}

}  // namespace orv
