#pragma once
// The scan behind the page conversion cards: downloads per product-page view over an app's daily
// history, an episode opening when a recent window of two, four or eight weeks differs from the twice
// as long window before it by a large, significant change that no single day carries, and staying open
// until the rate has come back. Window totals come from running sums, so each window test is constant
// time apart from the leave-one-out search. Pure; any thread.
#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "Model/Insights/Insight.h"
#include "Services/Insights/InsightReviewInput.h"
#include "platform/DayMath.h"

namespace orv {

class PageConversionScan {
public:
    PageConversionScan() = delete;

    struct Totals {
        double downloads = 0;  // first-time downloads plus redownloads
        double views = 0;      // product-page views
        double rate() const { return downloads / views; }
        bool operator==(const Totals&) const = default;
    };

    struct Episode {
        QString day;  // the last day of the window that showed the change
        DayMath::DateSpan span;
        QString start;  // the first day of that window
        Totals before;  // the 2 × days days just before start
        Totals after;   // start through day
        int days = 0;   // 14, 28 or 56
        bool operator==(const Episode&) const = default;
    };

    using Readings = std::map<QString, Totals>;

    // One calendar day per entry from the first to the last reading; running sums with one entry more.
    struct Timeline {
        qint64 firstDay = 0;
        std::vector<std::optional<Totals>> days;
        std::vector<Totals> sums;
        std::vector<int> absent;

        int size() const { return static_cast<int>(days.size()); }
        QString dayAt(int index) const { return DayMath::dayString(firstDay + index); }
        // The totals of `length` days from `start`; nothing when the window leaves the timeline, has an
        // absent day, no views or a rate that is no number.
        std::optional<Totals> windowTotals(int start, int length) const;
    };

    struct Rules {
        bool rising = false;
        double minimumChange = 0.25;
        double minimumRateChange = 0.03;
        double recoveryFactor = 0.85;
    };

    // The settled, finite, non-negative days up to three days before today.
    static Readings readings(const InsightReviewInput& input);
    static Timeline timeline(const Readings& readings);
    // The window of `days` ending at index `end` against the twice as long window before it.
    static std::optional<Episode> candidate(const Timeline& timeline, const Rules& rules, int end, int days);
    // Every episode of the history, in order of detection.
    static std::vector<Episode> episodes(const InsightReviewInput& input, const Rules& rules);
    // "one week", "two weeks" ... "nine weeks", then digits: 112 days give "16 weeks".
    static QString weeksText(int days);
    // Downloads per 100 views to a tenth, halves away from zero: 0.0346 gives "3.5", 0.03 gives "3".
    static QString per100Text(const Totals& totals);
    // The card of an episode, worded for a fall or a rise.
    static Insight insight(const Episode& episode, const InsightReviewInput& input, bool rising);
};

}  // namespace orv
