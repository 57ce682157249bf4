#pragma once
// The batch writer of listing texts that need new wording (translations, a subtitle that stops
// repeating title words, fuller keywords or descriptions): requests that need the same text become
// one item, items go into batches of bounded weight, each batch gets one prompt asking for every
// text by its id ("w1", "w2" ...), and an answer is read back into texts per target.
//
// Listing texts in a prompt are data: quoted between "<<<" and ">>>" lines (a line of a text that
// is a fence itself is spaced out). An answer is outside input: only its texts under known ids are
// taken, trimmed, keyword lists tidied, and a text over its field's limit (in characters as the user
// sees them) or empty is not written.
// Pure functions; any thread.
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

#include "Model/Listing/ListingFix.h"

namespace orv {

class ListingFixWriting {
public:
    ListingFixWriting() = delete;

    struct Item {
        QString id;
        // The first request that produced the item.
        ListingFix::Request request;
        // The current text of that request's target ("" when none).
        QString current;
        // Every target that receives the text, the first request's first.
        QList<ListingFix::Target> targets;
        bool operator==(const Item&) const = default;
    };

    static constexpr int budget = 6000;
    static constexpr int summaryLimit = 1500;

    // The first 1500 characters of the primary locale's first non-empty description over the version
    // records (platform order), else of any locale's; none without a description.
    static std::optional<QString> appSummary(const ListingFix::Source& source);
    // "German (Germany) (de-DE)".
    static QString languageLabel(const QString& locale);
    // Requests for the same field, exact locale, equal edit and equal current text share an item.
    static QList<Item> items(const QList<ListingFix::Request>& requests, const ListingFix::Source& source);
    static int weight(const Item& item);
    // Consecutive items up to `budget` weight; a heavier item alone. Nothing is split or dropped.
    static QList<QList<Item>> batches(const QList<Item>& items, int budget = ListingFixWriting::budget);
    // The task sentence of one item; empty for an edit that is not `write`.
    static QString instruction(const Item& item, const ListingFix::Source& source);
    static QString prompt(const QList<Item>& items, const ListingFix::Source& source);
    // The texts of one answer per target; none when the answer holds no JSON object with an "items"
    // array of objects. Unanswered, blank and over-long items have no entry.
    static std::optional<QHash<ListingFix::Target, QString>> parse(const QString& answer,
                                                                   const QList<Item>& items);
};

}  // namespace orv
