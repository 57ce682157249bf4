#pragma once
// Periods in which a daily amount fell (or, for the proceeds-change detector, rose) clearly away from
// the level of the weeks before. A scan turns its day map into a dense series (index 0 the first day,
// an empty slot for a day without an entry), tries windows of 7, 14 and 28 days ending on each
// reported day, measures each against the slowest (or best) of the three four-week blocks before it
// and keeps the windows the caller's significance test accepts. Each episode carries its reference.
//
// An episode depends only on the days up to its end, so newer days never move one found before.
// The downloads-drop and impressions-drop detectors give their rules as DropRules; the proceeds
// change detector calls shiftEpisodes. Pure functions; any thread.
#include <QList>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace orv {

class DropRules;

class DropScan {
public:
    DropScan() = delete;

    using Slots = std::vector<std::optional<double>>;

    struct DailySeries {
        qint64 firstDay = 0;  // day number of index 0
        Slots values;
        Slots companions;  // empty when the scan has no companion series
    };

    // One four-week block measured as a window's reference.
    struct Reference {
        double level = 0;
        int start = 0;                   // series index of the block's first day
        std::vector<double> values;      // the block's reported values, in day order
        Slots days;                      // the block's 28 slots
        bool isLatest = false;           // the block right before the window
        std::vector<double> companions;  // the companion value of each reported day (0 when missing)
    };

    struct Episode {
        QString start;
        QString end;
        int days = 0;
        QString referenceStart;
        QString referenceEnd;
        double reference = 0;
        double level = 0;
        bool referenceIsLatest = false;

        bool operator==(const Episode&) const = default;

        // "the four weeks ending Mar 3, 2025", or "its slowest (best) four weeks of the three months
        // before (Jan 6 – Feb 2, 2025)".
        QString referenceDescription(bool best) const;
    };

    // Where an episode starts, and where it starts when the reference cannot be chosen again for that
    // start.
    struct Start {
        int start = 0;
        int fallback = 0;
    };

    enum class Preference { slowest, best };

    static DailySeries dailySeries(const std::map<QString, double>& values,
                                   const std::map<QString, double>& companions);
    // The reported values of slots [from, to), the bounds clamped to the series.
    static std::vector<double> reportedValues(const Slots& series, int from, int to);
    // The reported values of each whole-or-partial week of the view, from its first slot, for the
    // weeks holding at least 5 of them.
    static QList<std::vector<double>> weeklyBlocks(std::span<const std::optional<double>> days);

    using LevelFunction = std::function<double(const std::vector<double>&)>;
    using SignificanceTest = std::function<bool(const std::vector<double>& window, const Reference&)>;

    // The reference for the range [start, end]: the slowest (or best) of the blocks of 28 days
    // before it with at least 21 reported days, the first `requiredBlocks` of them required; only
    // when its level is above 0 and the range's values are significant against it.
    static std::optional<Reference> reference(const DailySeries& series, int start, int end,
                                              Preference preference, int requiredBlocks,
                                              const LevelFunction& level,
                                              const SignificanceTest& isSignificant);

    // The change-point start of the window [windowStart, end] against the reference: the day after
    // the high (for a rise: low) part before the shift, when the shifted part persists.
    static std::optional<Start> changePointStart(const Slots& series, int windowStart, int end, int earliest,
                                                 const Reference& reference, bool rising);

    // The falls of the day map under a drop detector's rules, in the order of their end days; the
    // slowest block is the reference.
    static std::vector<Episode> episodes(const std::map<QString, double>& values,
                                         const std::map<QString, double>& companions, const DropRules& rules);
    // Falls (or rises) by change point over windows of 7, 14 and 28 days with three required blocks and
    // the mean as level, measured against the slowest block for falls and the best for rises.
    static std::vector<Episode> shiftEpisodes(const std::map<QString, double>& values,
                                              const std::map<QString, double>& companions, bool rising,
                                              const SignificanceTest& isSignificant);

    static double mean(const std::vector<double>& values);
    static double median(const std::vector<double>& values);
};

// The rules a drop detector scans by (DropScan::episodes).
class DropRules {
public:
    virtual ~DropRules() = default;
    virtual std::vector<int> windowLengths() const { return {7, 14, 28}; }
    virtual int requiredReferenceBlocks() const = 0;
    virtual double level(const std::vector<double>& values) const = 0;
    virtual std::optional<DropScan::Start> episodeStart(const DropScan::Slots& series, int windowStart,
                                                        int end, int earliest,
                                                        const DropScan::Reference& reference) const = 0;
    virtual bool isSignificant(const std::vector<double>& window,
                               const DropScan::Reference& reference) const = 0;
};

}  // namespace orv
