#pragma once
// The one way detectors are run. The registry is one table of every detector in a fixed order (the
// order decides which of two insights with one identity is kept); the listing review runs its listing
// detectors, the reviews review its review detectors, and the full review all of them. A run calls
// each detector of a list once, keeps each insight identity once, sorts the result, and collects what
// the insights file keeps for the next review (Output).
//
// The registry is built once, on first use, and never changes; a run touches no shared state but the
// input's cache and may run on any thread.
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QStringList>
#include <optional>

#include "Model/Insights/Insight.h"
#include "Model/Insights/ListingCheck.h"
#include "Services/Insights/InsightDetector.h"
#include "Services/Insights/InsightReviewInput.h"

namespace qsw {
class WorkerPool;
}

namespace orv {

class InsightReview {
public:
    InsightReview() = delete;

    // Detectors of the registry; they live as long as the process.
    using Detectors = QList<const InsightDetector*>;

    struct Output {
        // Each identity once: later day first, then severity, then identity.
        QList<Insight> insights;
        // The last download milestone crossed, when the run tracks milestones.
        std::optional<qint64> downloadMilestoneHighWatermark;
        // Listing bookkeeping; empty (absent) without a listing.
        QStringList reviewedListingVersionIDs;
        QMap<QString, QString> reviewedAppInfoTexts;
        QMap<QString, qint64> listingMeasurements;  // by measurement key; the later of two wins
        std::optional<QMap<QString, ListingCheck::Draft>> listingDrafts;
        std::optional<ListingCheck::ConflictReading> listingConflictReading;
        // When the reviews the unanswered-reviews check judged were read.
        std::optional<QDateTime> unansweredReviewsReadAt;
        // Release keys whose low-star share recovered, ascending.
        QStringList recoveredRatingDrops;
        QStringList settledLaunchPlatforms;
    };

    // The whole registry: metric, then listing, then review detectors.
    static const Detectors& allDetectors();
    static const Detectors& listingDetectors();
    static const Detectors& reviewDetectors();

    // The full review passes allDetectors with tracksMilestones; the listing and reviews reviews their
    // own lists without. Given a pool of helpers, a thread on it runs some of the detectors meanwhile
    // (the input is read-only but for its shared cache, which locks); the output is the same either
    // way, each detector's findings taken in the list's order. Cannot fail; no I/O.
    static Output run(const InsightReviewInput& input, const Detectors& detectors, bool tracksMilestones,
                      qsw::WorkerPool* helpers = nullptr);

    // The analytics reports any detector of the registry reads: each name once, sorted.
    static QStringList requiredReports();
    // The breakdowns the registry's detectors read, each once, sorted.
    static QList<BreakdownNeed> breakdownNeeds();

    // Which listing parts the listing as read lets remembered conflicts be judged by, and the conflicts
    // it holds: the listing detectors run over the listing alone (every live version and
    // localisation, nothing counted as reviewed before).
    static ListingCheck::ConflictReading conflictReading(const ListingSnapshot& listing,
                                                         const InsightReviewInput& input);
};

}  // namespace orv
