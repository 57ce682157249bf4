#pragma once
// The fix requests of a listing insight card: its conflicts (rebuilt from the listing just read
// when the card stores none), its measurements and its AI judgments become requests over the
// source, in that order, requests for one target merged into one. Also the adding and merging rule
// that every request list of a card follows.
//
// Pure functions over values; any thread.
#include <QList>
#include <QString>

#include "Model/Insights/Insight.h"
#include "Model/Insights/ListingCheck.h"
#include "Model/Listing/ListingFix.h"

namespace orv {

class ListingFixRequests {
public:
    ListingFixRequests() = delete;

    static QList<ListingFix::Request> requests(const Insight& insight, const ListingFix::Source& source);
    // The card's stored conflicts (even an empty list); without any, those the listing shows now for
    // a repeated-keywords or subtitle-repeats-title card, none for other kinds.
    static QList<ListingCheck::Conflict> conflicts(const Insight& insight, const ListingFix::Source& source);
    // The keywords targets, one per platform of the source, whose keywords hold the word; all of
    // them when none does.
    static QList<ListingFix::Target> keywordTargets(const QString& locale, const QString& word,
                                                    const ListingFix::Source& source);
    // Merges `edit` into the request for the target (same field, exact locale, same platform), or
    // appends a request.
    static void add(const ListingFix::Target& target, const ListingFix::Edit& edit,
                    QList<ListingFix::Request>& requests);
    // An existing edit with a later one: lists of one kind join, a `write` wins over anything but a
    // `write` already there, other edits collect in an `all` (which never holds a `write`).
    static ListingFix::Edit merged(const ListingFix::Edit& existing, const ListingFix::Edit& later);
};

}  // namespace orv
