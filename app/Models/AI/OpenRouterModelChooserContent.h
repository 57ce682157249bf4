#pragma once
// What the OpenRouter model chooser lists, and the recent-models list its hosts keep.
//
// Without a search text the rows are three groups, each under its heading and left out when empty:
// "Current" (the model in use), "Recently Used" (the recent ids, most recent first) and "All Models"
// (the rest, sorted). The model in use is listed once, under "Current". With a search text the rows
// are the matching models alone, sorted, without headings. A catalogue may list an id more than once:
// only its first model is shown.
//
// Sorted means by menu title in natural order (letters without regard to case, accents counting, runs
// of digits by value: "Model 9" before "Model 10"), and by id where two titles compare the same.
//
// Pure; main thread (the collation is made per call).
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

#include "Model/AI/AIModelChoice.h"

namespace orv {

struct OpenRouterModelChooserContent {
    OpenRouterModelChooserContent() = delete;

    static constexpr const char* currentHeading = "Current";
    static constexpr const char* recentHeading = "Recently Used";
    static constexpr const char* allHeading = "All Models";

    struct Heading {
        QString text;
        bool operator==(const Heading&) const = default;
    };
    // A group heading or a model; a heading never equals a model.
    using Row = std::variant<Heading, AIModelChoice>;

    // The rows for a search text (trimmed of white space and line breaks here; empty: browse).
    static QList<Row> rows(const QList<AIModelChoice>& models, const QString& query,
                           const QString& selectedID, const QStringList& recentIDs);

    // The count beside the search field: "<m> models" while the search field is empty, else "<n> of <m>",
    // where n counts the model rows shown and m the catalogue's entries (repeated ids included). The
    // text is tested as typed, so a search field of spaces alone says "<n> of <m>".
    static QString countText(const QString& searchText, const QList<Row>& rows, qsizetype catalogueSize);

    // The row selected after the rows change: the first model row of `selectedID`, else the first
    // model row; none when there is no model row.
    static std::optional<qsizetype> initialSelection(const QList<Row>& rows, const QString& selectedID);

    // The model of a row; none for a heading or an index outside the rows.
    static std::optional<AIModelChoice> model(const QList<Row>& rows, qsizetype index);

    // The recent list after choosing `choosing`, most recent first. Choosing the catalogue's default
    // only takes it out of the list (the list is not cut). Any other choice goes first, followed by
    // the entries that are neither it nor the default, cut to `limit`; other repeated entries stay.
    static QStringList updatedRecentIDs(const QString& choosing, const QStringList& recent,
                                        const QString& defaultID, int limit);
};

}  // namespace orv
