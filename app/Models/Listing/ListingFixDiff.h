#pragma once
// Word marks for the fix sheet: what a change alters, token by token (runs of word characters, that
// is letters, digits and apostrophes, alternating with runs of everything else), by a shortest edit
// script over whole tokens (deletions before insertions where both are shortest). Small separators
// between two changed words are marked too, unless they break the line. Also the changed lines of
// long texts whose lines changed one for one. Pure functions; any thread.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace orv {

class ListingFixDiff {
public:
    ListingFixDiff() = delete;

    struct Segment {
        QString text;
        bool changed = false;
        bool operator==(const Segment&) const = default;
    };

    // Joined, the tokens give the text back exactly.
    static QStringList words(const QString& text);
    // The before text's segments and the after text's.
    static std::pair<QList<Segment>, QList<Segment>> segments(const QString& before, const QString& after);
    // The differing line pairs of two texts with the same number (two or more) of lines; none
    // otherwise or when no line differs.
    static std::optional<QList<std::pair<QString, QString>>> changedLines(const QString& before,
                                                                          const QString& after);
};

}  // namespace orv
