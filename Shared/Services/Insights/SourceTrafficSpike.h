#pragma once
// Spikes in one per-day series of App Store traffic: runs of days on which the impressions of one
// source rose well above their usual level (the median of the 28 days before). The app-referral,
// featuring and press-coverage detectors scan their series with their own thresholds; the median
// serves those and the search, impressions-drop and territory detectors.
//
// A series maps day strings to values; a day without a key is unreported and skipped everywhere, a
// reported 0 counts. Pure functions; any thread.
#include <QList>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace orv {

class SourceTrafficSpike {
public:
    SourceTrafficSpike() = delete;

    using Series = std::map<QString, double>;

    struct Run {
        QString start;
        QString end;          // the last reported day still elevated
        double baseline = 0;  // the usual level of the day the run started on
        double peak = 0;
        double extraImpressions = 0;  // sum of max(value - baseline, 0) over the run's days
        bool isOpen = true;           // still elevated on the last scanned day

        bool operator==(const Run&) const = default;
    };

    struct Thresholds {
        int baselineDays = 28;
        int minimumBaselineDays = 14;
        double startRatio = 0;
        double continueRatio = 0;
        double startMinimum = 0;
        double continueMinimum = 0;
        double minimumExtra = 0;
        // When set, a day whose companion series rose so much more that this share of its rise
        // exceeds the source's rise starts no run.
        std::optional<double> companionShare;
    };

    // The median; 0 for no values.
    static double median(std::vector<double> values);

    // A one-day run when one starts on `day` (a canonical day text), else nothing.
    static std::optional<Run> startingRun(const QString& day, const Series& values, const Series& companions,
                                          const Thresholds& thresholds);
    // Every run from `from` through `through` (both included), in start order, those whose extra
    // stays below the minimum left out.
    static QList<Run> scan(const Series& values, const Series& companions, const QString& from,
                           const QString& through, const Thresholds& thresholds);
};

}  // namespace orv
