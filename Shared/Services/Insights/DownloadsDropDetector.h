#pragma once
// "Downloads dropped": an app's daily downloads fell clearly below the level of the weeks before, the
// fall beginning within the last 60 days. Two passes: first-time downloads plus redownloads from the
// analytics days, then first-time downloads alone from the days with the sales reports merged in,
// reported only where sales-report days take part and the first pass told nothing of the same
// identity. The fall itself is found by DropScan under this detector's rules (mean level, change-point
// start, a count test scaled by the reference weeks' dispersion). Stateless; any thread.
#include <map>

#include "Services/Insights/DropScan.h"
#include "Services/Insights/InsightDetector.h"

namespace orv {

class DownloadsDropDetector : public InsightDetector, public DropRules {
public:
    struct Reading {
        double firstTime = 0;
        double redownloads = 0;  // 0 in the first-time pass
        bool operator==(const Reading&) const = default;
    };
    using Readings = std::map<QString, Reading>;

    struct Averages {
        double firstBefore = 0;
        double firstAfter = 0;
        double redownloadsBefore = 0;
        double redownloadsAfter = 0;
    };
    enum class Loss { firstTime, redownloads, neither };

    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override { return {Insight::Kind::downloadsDropped}; }

    // DropRules
    int requiredReferenceBlocks() const override { return 3; }
    double level(const std::vector<double>& values) const override { return DropScan::mean(values); }
    std::optional<DropScan::Start> episodeStart(const DropScan::Slots& series, int windowStart, int end,
                                                int earliest,
                                                const DropScan::Reference& reference) const override;
    bool isSignificant(const std::vector<double>& window,
                       const DropScan::Reference& reference) const override;

    static QList<Insight> insights(const InsightReviewInput& input, bool firstTimeOnly);
    // The settled days before today with finite downloads.
    static Readings readings(const InsightReviewInput& input, bool firstTimeOnly);
    // Day -> first-time downloads plus redownloads.
    static std::map<QString, double> totals(const Readings& readings);
    static std::vector<DropScan::Episode> episodes(const Readings& readings);
    static Insight insight(const DropScan::Episode& episode, const Readings& readings,
                           const InsightReviewInput& input, bool firstTimeOnly);
    static Averages averages(const DropScan::Episode& episode, const Readings& readings);
    static Loss mainLoss(const Averages& averages);
    // "0" at or below 0; whole and grouped from 100; else one decimal without a trailing ".0".
    static QString amountText(double value);
    // "went from about 20 to 12.5 a day", or "held at about 7 a day" when both read alike.
    static QString changeText(double from, double to);
};

}  // namespace orv
