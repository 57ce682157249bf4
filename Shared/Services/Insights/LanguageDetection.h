#pragma once
// Which language a text is written in, and whether two languages are the same, for the review and
// listing sheets that offer translations. Recognition is CLD2's: a language only for a text of more
// than 7 letters that CLD2 calls reliable with at least 80 % of the text in it. Comparison is ICU's:
// two languages are the same when their language codes and scripts agree once each identifier has
// its likely subtags added ("zh" is "zh-Hans", unlike "zh-Hant").
//
// Pure; any thread.
#include <QString>
#include <optional>

namespace orv {

class LanguageDetection {
public:
    LanguageDetection() = delete;

    // A language identifier ("de", "zh-Hant"), or none.
    static std::optional<QString> detectLanguage(const QString& text);
    static bool isSameLanguage(const QString& a, const QString& b);
    // The shortest identifier that still names the same language ("de" for "de-Latn-DE", "zh-Hant"
    // for "zh-Hant-TW").
    static QString minimalIdentifier(const QString& language);
};

}  // namespace orv
