#pragma once
// The text rules every listing check counts and compares by, through ICU so they follow Unicode
// rather than the code units of a QString: characters are grapheme clusters (what a person counts,
// an emoji of several code points is one), white space is Unicode's White_Space, words are runs of
// letters and numbers, and locale codes are named in US English.
//
// Pure and safe on any thread (each thread keeps its own break iterator).
#include <QString>
#include <QStringList>
#include <optional>

namespace orv {

class ListingText {
public:
    ListingText() = delete;

    // The number of user-perceived characters.
    static qsizetype characterCount(const QString& text);
    // The first `count` user-perceived characters (the whole text when it has no more).
    static QString leadingCharacters(const QString& text, qsizetype count);

    // White space and line breaks removed at both ends.
    static QString trimmed(const QString& text);
    // Spaces and tabs removed at both ends; line breaks stay.
    static QString trimmedSpaces(const QString& text);
    // Nothing but white space and line breaks (or nothing at all).
    static bool isBlank(const QString& text) { return trimmed(text).isEmpty(); }

    // The maximal runs of characters that are letters or numbers (by the general category of the
    // character's first code point); everything else separates. "Photo-editor, 2 apps!" gives
    // Photo, editor, 2, apps.
    static QStringList words(const QString& text);
    static bool isLetterOrNumber(char32_t codePoint);

    // Case and diacritic folding without a locale: decomposed, non-spacing marks dropped, case
    // folded, composed again.
    static QString folded(const QString& text);

    // The US-English name of a locale code ("English (United States)" for en-US); nothing when the
    // locale data does not know its language (ICU would echo the code).
    static std::optional<QString> localeName(const QString& code);
    // The language of a locale code, lower-cased ("zh" for zh-Hans); the whole code, lower-cased,
    // when it has none.
    static QString languageCode(const QString& code);
    // The US-English name of a language code ("German" for de); nothing when unknown.
    static std::optional<QString> languageName(const QString& languageCode);
};

}  // namespace orv
