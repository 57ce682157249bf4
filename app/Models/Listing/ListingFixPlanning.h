#pragma once
// The engine that turns wishes about a listing into before-and-after changes. plan() applies every
// edit that needs no AI against the source just read and sets aside the requests whose text the AI
// assistant must write; complete() folds the written texts in and sorts the changes. Also the
// keyword-list rules (terms, joining) that the insight requests and the AI answer readers share.
//
// Words compare by ListingCheck::normalizedWord; texts compare in NFC, letter case counted, never
// trimmed. No step checks a text against its field's limit: the readers and models do.
// Pure functions over values; any thread.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "Model/Listing/ListingFix.h"

namespace orv {

class ListingFixPlanning {
public:
    ListingFixPlanning() = delete;

    struct Plan {
        QList<ListingFix::Change> changes;
        // Targets whose text would not change.
        QList<ListingFix::Target> alreadyFixed;
        // Targets without a record or a localisation for their locale.
        QList<ListingFix::Target> leftOut;
        // `write` requests whose record and localisation exist, waiting for the AI.
        QList<ListingFix::Request> writing;
        bool operator==(const Plan&) const = default;
    };

    // One request per field, case-folded locale and platform (for a version field an absent
    // platform and "" are one; name and subtitle have none), the later request taking the earlier
    // one's place, so no save carries one attribute twice.
    static QList<ListingFix::Request> merged(const QList<ListingFix::Request>& requests);
    // The requests merged, then worked out in order against the source.
    static Plan plan(const QList<ListingFix::Request>& requests, const ListingFix::Source& source);
    // The plan with the written texts folded in (a request without a text, or whose record went, is
    // dropped), `writing` empty and the changes sorted.
    static Plan complete(const Plan& plan, const QHash<ListingFix::Target, QString>& written,
                         const ListingFix::Source& source);

    // The new text of `edit` applied to `current` (empty for an empty field); none for `write`.
    static std::optional<QString> apply(const ListingFix::Edit& edit, const QString& current);

    // Split at commas, each piece trimmed of white space and line breaks, empty pieces dropped.
    static QStringList keywordTerms(const QString& keywords);
    // Each term trimmed of spaces and tabs, empty ones dropped, joined with "," and no spaces.
    static QString joinedKeywords(const QStringList& terms);
    // joinedKeywords(keywordTerms(text)): how the AI answer readers tidy a keywords text.
    static QString tidiedKeywords(const QString& text) { return joinedKeywords(keywordTerms(text)); }
    // Line feeds (after CR LF and CR became LF) as single spaces: how a one-line field takes text.
    static QString singleLine(const QString& text);
    // CR LF and lone CR as LF.
    static QString unixLineBreaks(const QString& text);
};

}  // namespace orv
