#pragma once
// The single-field writing of the listing editor: what the prompt is given, the prompt itself, and
// the reading of the AI tool's answer. The developer's notes and the listing's texts are data in
// the prompt, quoted between "<<<" and ">>>" lines. An answer is outside input: only its "text" is
// taken, trimmed, keyword lists tidied, one-line fields kept on one line, and a text that is empty
// or over the field's limit (characters as the user sees them) is not used.
// Pure functions; any thread.
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

#include "Model/Listing/ListingFix.h"

namespace orv {

class ListingFieldWriting {
public:
    ListingFieldWriting() = delete;

    struct Context {
        QString appName;
        ListingFix::Field field = ListingFix::Field::name;
        QString locale;
        // The developer's notes or rough draft; empty when none.
        QString notes;
        // The field's text in App Store Connect now; empty when none.
        QString current;
        QMap<ListingFix::Field, QString> otherFields;
        // The field in the primary language, only when another language is edited.
        std::optional<QString> primaryText;
        QString primaryLocale;
        std::optional<QString> appSummary;
        // Newest first; What's New only.
        QStringList pastReleaseNotes;
        bool operator==(const Context&) const = default;
    };

    static QString prompt(const Context& context);
    static std::optional<QString> parseSuggestion(const QString& answer, ListingFix::Field field);
};

}  // namespace orv
