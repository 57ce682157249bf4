#pragma once
// What every detector is: a small stateless object that looks at one app's review input and returns
// the insights it finds. A detector holds no state between calls, never writes a file and may run on
// any thread; everything it needs comes through the input and everything it finds goes back as
// Insight values.
//
// Besides its insights, a few detectors answer for the bookkeeping the insights file keeps between
// reviews (InsightReview::run asks the first detector of its list that answers each question; the
// others keep the defaults, which answer nothing):
//   downloadMilestoneHighWatermark  the download milestone detector
//   readsReviewsRecently            the unanswered-reviews detector
//   settledLaunchPlatforms          the App Store launch detector
//   recoveredRatingDrops            the rating-drop-after-a-version detector
#include <QList>
#include <QStringList>
#include <optional>
#include <set>

#include "Model/Insights/Insight.h"
#include "Services/Insights/BreakdownNeed.h"
#include "Services/Insights/InsightReviewInput.h"

namespace orv {

class InsightDetector {
public:
    virtual ~InsightDetector() = default;

    // The breakdowns the detector reads, each through InsightReviewInput::dailySplits; the full review
    // reads these and nothing else of the reports.
    virtual QList<BreakdownNeed> breakdownNeeds() const { return {}; }
    // The reports of breakdownNeeds, each once, sorted.
    QStringList requiredReports() const {
        QStringList reports;
        for (const BreakdownNeed& need : breakdownNeeds())
            if (!reports.contains(need.report)) reports.append(need.report);
        reports.sort();
        return reports;
    }
    // Whether the detector is given the input with the sales reports merged in.
    virtual bool usesSalesReports() const { return false; }
    // The insights found; empty when there is nothing to tell.
    virtual QList<Insight> detect(const InsightReviewInput& input) const = 0;
    // The kinds detect() raises, and no other: the run refuses a card of a kind left out, and the
    // registry's tests hold each detector kind of the catalogue to exactly one detector.
    virtual QList<Insight::Kind> kinds() const = 0;

    // The milestone of the last download milestone the input's days cross; nothing when none is
    // crossed or when this detector does not track milestones.
    virtual std::optional<qint64> downloadMilestoneHighWatermark(const InsightReviewInput&) const {
        return std::nullopt;
    }
    // Whether the input's reviews were read recently enough to judge which wait for a reply.
    virtual std::optional<bool> readsReviewsRecently(const InsightReviewInput&) const { return std::nullopt; }
    // The platforms whose App Store launch is settled (told, or too long ago to tell).
    virtual std::optional<QStringList> settledLaunchPlatforms(const InsightReviewInput&) const {
        return std::nullopt;
    }
    // The release keys whose share of low-star reviews has recovered (none without reviews).
    virtual std::optional<std::set<QString>> recoveredRatingDrops(const InsightReviewInput&) const {
        return std::nullopt;
    }
};

}  // namespace orv
