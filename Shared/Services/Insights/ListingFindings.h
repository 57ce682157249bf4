#pragma once
// The rule-based listing findings of one listing version, for the Listing tab's review of a version
// it shows: a snapshot reduced to that version (treated as live), the listing detectors run over it
// alone, and the key under which the user ignores a finding.
//
// Pure apart from the detectors' own reading of the clock given; any thread.
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "Model/Insights/Insight.h"
#include "Model/Listing/ListingAICheck.h"
#include "Model/Listing/ListingSnapshot.h"

namespace orv {

class ListingFindings {
public:
    ListingFindings() = delete;

    // The snapshot with only that version (state READY_FOR_DISTRIBUTION, so the checks read it as
    // the live one) and its texts; the pending app info when there is one. None when the version or
    // its texts are missing.
    static std::optional<ListingSnapshot> reviewSnapshot(const ListingSnapshot& snapshot,
                                                         const QString& versionID);
    // Every listing detector's cards over the snapshot alone, the first of each id kept, ordered by
    // day (latest first), severity, then id.
    static QList<Insight> findings(const ListingSnapshot& snapshot, const QString& appName,
                                   const QDateTime& now);
    // The kind's raw text, "|", then the sorted judgment keys joined by ";", or else the first 8 bytes
    // (16 hex digits) of the SHA-256 of the findings encoded alone as sorted-key JSON, sorted, joined
    // by line feeds (without findings: the subject, a line feed and the detail).
    static QString ignoreKey(const Insight& insight);
    // The texts the AI wording check judges: every unjudged item, less each item of another locale
    // whose field and text are exactly those of a primary-locale item.
    static QList<ListingAICheck::Item> reviewItems(const ListingSnapshot& snapshot);
};

}  // namespace orv
