/*
 * Turns region codes into English names and flag emoji, and tells whether a code is known. ICU's
 * country list is read through knownTerritoryCodes and then kept as a set, which the code check
 * and the flag both look up. The word set and the code set are function-local statics: built on
 * first use and not changed afterwards, so concurrent callers can share them.
 */
#include "Catalog/Territories.h"

#include <unicode/locid.h>

#include <QSet>
#include <QStringList>

#include "Catalog/BreakdownDimension.h"

namespace orv {

namespace {

// Words that make a territory name take "the " in a sentence.
const QSet<QString>& articleWords() {
    static const QSet<QString> words = {
        QStringLiteral("Islands"),    QStringLiteral("Isles"),       QStringLiteral("States"),
        QStringLiteral("Republic"),   QStringLiteral("Kingdom"),     QStringLiteral("Emirates"),
        QStringLiteral("Federation"), QStringLiteral("Netherlands"), QStringLiteral("Philippines"),
        QStringLiteral("Bahamas"),    QStringLiteral("Maldives"),    QStringLiteral("Comoros"),
        QStringLiteral("Gambia"),     QStringLiteral("Congo"),       QStringLiteral("Sudan"),
    };
    return words;
}

// ICU's list of ISO 3166 region codes, collected once.
const QSet<QString>& knownRegionCodes() {
    static const QSet<QString> codes = [] {
        const QStringList list = knownTerritoryCodes();
        return QSet<QString>(list.begin(), list.end());
    }();
    return codes;
}

}  // namespace

bool isKnownTerritoryCode(const QString& upperCaseCode) {
    return knownRegionCodes().contains(upperCaseCode);
}

QStringList knownTerritoryCodes() {
    QStringList codes;
    // The array ends with a null pointer, which stops the loop.
    for (const char* const* code = icu::Locale::getISOCountries(); *code; ++code)
        codes.append(QString::fromLatin1(*code));
    return codes;
}

QString territoryNameWithArticle(const QString& code) {
    const QString name = BreakdownDimension(BreakdownDimension::territory).displayValue(code);
    const auto& words = articleWords();
    // Compares whole words, case-sensitively: "United States" splits into "United" and "States",
    // the second is in the set, and the result is "the United States".
    for (const QString& word : name.split(u' ', Qt::SkipEmptyParts))
        if (words.contains(word)) return QStringLiteral("the ") + name;
    return name;
}

std::optional<QString> territoryFlag(const QString& code) {
    if (code.size() != 2) return std::nullopt;
    const QString upper = code.toUpper();
    // The set holds upper-case codes, so the lookup has to use the upper-cased text.
    if (!knownRegionCodes().contains(upper)) return std::nullopt;
    QString flag;
    // "DE" is 3 and 4 past 'A', giving U+1F1E9 and U+1F1EA, which together are shown as one flag.
    // Each symbol takes two UTF-16 units, so the result has size 4.
    for (QChar c : upper) {
        if (c < u'A' || c > u'Z') return std::nullopt;
        // Regional indicator symbols A to Z start at U+1F1E6.
        const char32_t scalar = U'\U0001F1E6' + char32_t(c.unicode() - u'A');
        flag += QString::fromUcs4(&scalar, 1);
    }
    return flag;
}

}  // namespace orv
