/*
 * Finds lasting shifts in a daily series by comparing recent windows with 28-day blocks before
 * them. dailySeries() lays the values out by day number with gaps kept empty, and scanEpisodes()
 * moves through the days in order, asking reference() for a block to compare with and the start
 * rule for the day the shift began. episodes() takes its rules from a DropRules object, while
 * shiftEpisodes() uses means and changePointStart() in either direction. The pass carries one
 * piece of state, the earliest index the next window may use, so days must be visited oldest
 * first.
 */
#include "Services/Insights/DropScan.h"

#include <algorithm>
#include <cmath>

#include "Services/Insights/DetectorText.h"
#include "Services/Insights/SourceTrafficSpike.h"
#include "platform/DayMath.h"
#include "platform/ValueFormatting.h"

namespace orv {

namespace {

// Blocks are four whole weeks, so each weekday weighs the same in a full block; one with fewer
// than 21 reported days is not used.
constexpr int kBlockDays = 28;
constexpr int kMinimumBlockValues = 21;
constexpr int kHistoryBlocks = 3;

// Lets both public entry points share one scan. The callbacks may hold references to the caller's
// rules, so it must not outlive the call that fills it.
struct ScanRules {
    std::vector<int> windowLengths;
    int requiredBlocks = 3;
    DropScan::Preference preference = DropScan::Preference::slowest;
    DropScan::LevelFunction level;
    std::function<std::optional<DropScan::Start>(const DropScan::Slots&, int, int, int,
                                                 const DropScan::Reference&)>
        start;
    DropScan::SignificanceTest isSignificant;
};

// Counts over [from, to), clipped to the series so that callers may pass bounds outside it.
int reportedCount(const DropScan::Slots& series, int from, int to) {
    from = std::max(from, 0);
    to = std::min(to, static_cast<int>(series.size()));
    int count = 0;
    for (int k = from; k < to; ++k)
        if (series[k]) ++count;
    return count;
}

std::optional<int> firstReported(const DropScan::Slots& series, int from, int to) {
    from = std::max(from, 0);
    to = std::min(to, static_cast<int>(series.size()));
    for (int k = from; k < to; ++k)
        if (series[k]) return k;
    return std::nullopt;
}

// Each reported day is tried as the last day of a window, with the lengths in the order given; the
// first length that passes every check makes the episode. The order of windowLengths therefore
// decides which length wins when several would pass.
std::vector<DropScan::Episode> scanEpisodes(const std::map<QString, double>& values,
                                            const std::map<QString, double>& companions,
                                            const ScanRules& rules) {
    const DropScan::DailySeries series = DropScan::dailySeries(values, companions);
    const DropScan::Slots& s = series.values;
    const auto dayOf = [&](int index) { return DayMath::dayString(series.firstDay + index); };
    std::vector<DropScan::Episode> episodes;
    int earliest = 0;
    for (int i = 0; i < static_cast<int>(s.size()); ++i) {
        if (!s[i]) continue;
        for (const int w : rules.windowLengths) {
            const int l = i - w + 1;
            if (l < earliest) continue;
            const std::vector<double> window = DropScan::reportedValues(s, l, i + 1);
            // At most one missing day per week: 6 of 7, 12 of 14 or 24 of 28 must be reported.
            if (static_cast<int>(window.size()) < w - w / 7) continue;
            auto reference = DropScan::reference(series, l, i, rules.preference, rules.requiredBlocks,
                                                 rules.level, rules.isSignificant);
            if (!reference) continue;
            const auto start = rules.start(s, l, i, earliest, *reference);
            if (!start) continue;
            int p = start->start;
            // The start can lie before the window while the newest reference block ends right
            // before it, so the block may contain days of the shift itself. A new reference is
            // then taken back from the start. If none qualifies, the first one stays and the
            // episode begins at the first reported day inside the window, which does not overlap
            // it.
            if (start->start < reference->start + kBlockDays) {
                if (auto again = DropScan::reference(series, start->start, i, rules.preference,
                                                     rules.requiredBlocks, rules.level, rules.isSignificant))
                    reference = std::move(again);
                else
                    p = start->fallback;
            }
            DropScan::Episode episode;
            episode.start = dayOf(p);
            episode.end = dayOf(i);
            episode.days = w;
            episode.referenceStart = dayOf(reference->start);
            episode.referenceEnd = dayOf(reference->start + kBlockDays - 1);
            episode.reference = reference->level;
            // The level covers the days from the chosen start, not the window, so it matches the
            // dates shown.
            episode.level = rules.level(DropScan::reportedValues(s, p, i + 1));
            episode.referenceIsLatest = reference->isLatest;
            episodes.push_back(std::move(episode));
            // Keeps one shift from being told again: after a start at index 100 the next window
            // may begin at 128, so a 7-day window can end at 134 at the earliest.
            earliest = p + kBlockDays;
            break;
        }
    }
    return episodes;
}

}  // namespace

DropScan::DailySeries DropScan::dailySeries(const std::map<QString, double>& values,
                                            const std::map<QString, double>& companions) {
    DailySeries series;
    if (values.empty()) return series;
    qint64 smallest = 0;
    qint64 largest = 0;
    bool first = true;
    std::vector<std::pair<qint64, double>> numbered;
    numbered.reserve(values.size());
    for (const auto& [day, value] : values) {
        const qint64 number = DayMath::dayNumber(day);
        numbered.emplace_back(number, value);
        smallest = first ? number : std::min(smallest, number);
        largest = first ? number : std::max(largest, number);
        first = false;
    }
    // Unreadable days read as 1970-01-01; a series wider than any history is cut to the last century.
    smallest = std::max(smallest, largest - DayMath::maxSpanDays);
    series.firstDay = smallest;
    series.values.assign(static_cast<size_t>(largest - smallest + 1), std::nullopt);
    // Left empty without companions; reference() takes that as the sign to skip them.
    if (!companions.empty()) series.companions.assign(series.values.size(), std::nullopt);
    for (const auto& [number, value] : numbered) {
        if (number < smallest) continue;
        // Slots with no value stay empty, which keeps a missing day distinct from a day with 0.
        series.values[static_cast<size_t>(number - smallest)] = value;
    }
    if (!companions.empty())
        for (const auto& [day, value] : values) {
            const qint64 number = DayMath::dayNumber(day);
            if (number < smallest) continue;
            if (const auto it = companions.find(day); it != companions.end())
                series.companions[static_cast<size_t>(number - smallest)] = it->second;
        }
    return series;
}

std::vector<double> DropScan::reportedValues(const Slots& series, int from, int to) {
    from = std::max(from, 0);
    to = std::min(to, static_cast<int>(series.size()));
    std::vector<double> values;
    for (int k = from; k < to; ++k)
        if (series[k]) values.push_back(*series[k]);
    return values;
}

// Cuts the days into sevens from the first one on, whatever weekday that is. A week with fewer
// than five reported days is dropped, and so is a short remainder, so the result can be empty.
QList<std::vector<double>> DropScan::weeklyBlocks(std::span<const std::optional<double>> days) {
    static const size_t week = 7;
    static const size_t minimumValues = 5;
    QList<std::vector<double>> blocks;
    for (size_t from = 0; from < days.size(); from += week) {
        std::vector<double> block;
        for (size_t k = from; k < std::min(from + week, days.size()); ++k)
            if (days[k]) block.push_back(*days[k]);
        if (block.size() >= minimumValues) blocks.append(std::move(block));
    }
    return blocks;
}

// Looks at up to three blocks going back from start: for start 100 they begin at 72, 44 and 16. A
// thin or absent block ends the search, and gives nothing at all if it is among the required ones.
// Picking the slowest block means a fall has to undercut even the quietest of them.
std::optional<DropScan::Reference> DropScan::reference(const DailySeries& series, int start, int end,
                                                       Preference preference, int requiredBlocks,
                                                       const LevelFunction& level,
                                                       const SignificanceTest& isSignificant) {
    const Slots& s = series.values;
    std::optional<Reference> choice;
    for (int k = 1; k <= kHistoryBlocks; ++k) {
        const int b = start - kBlockDays * k;
        std::vector<double> values = b < 0 ? std::vector<double>() : reportedValues(s, b, b + kBlockDays);
        if (static_cast<int>(values.size()) < kMinimumBlockValues) {
            if (k <= requiredBlocks) return std::nullopt;
            break;
        }
        const double candidateLevel = level(values);
        // Strict comparison, so on a tie the more recent block stays.
        const bool better = !choice || (preference == Preference::slowest ? candidateLevel < choice->level
                                                                          : candidateLevel > choice->level);
        if (!better) continue;
        Reference candidate;
        candidate.level = candidateLevel;
        candidate.start = b;
        candidate.values = std::move(values);
        // Keeps the gaps, unlike values, because weeklyBlocks() needs the true day positions.
        candidate.days.assign(s.begin() + b, s.begin() + std::min<size_t>(b + kBlockDays, s.size()));
        candidate.isLatest = k == 1;
        // One companion per reported day, 0 where it is absent, so the list lines up with values
        // index by index.
        if (!series.companions.empty())
            for (int d = b; d < b + kBlockDays && d < static_cast<int>(s.size()); ++d)
                if (s[d]) candidate.companions.push_back(series.companions[d].value_or(0));
        choice = std::move(candidate);
    }
    // Callers divide by the level, so a zero or NaN level is refused before the test runs.
    if (!choice || !(choice->level > 0)) return std::nullopt;
    // Only the chosen block is tested; if it fails, the other blocks are not tried.
    if (!isSignificant(reportedValues(s, start, end + 1), *choice)) return std::nullopt;
    return choice;
}

// Finds the first day of the shift with running sums. Each day scores its distance from the
// midpoint between window mean and reference level, positive on the old side. With a fall from 10
// to 4 the midpoint is 7, and days of 10, 11, 9, 4, 4 score 3, 4, 2, -3, -3; the sum peaks after
// the third day, so the shift starts on the fourth.
std::optional<DropScan::Start> DropScan::changePointStart(const Slots& s, int l, int i, int earliest,
                                                          const Reference& reference, bool rising) {
    static const double tolerance = 1e-9;
    static const double persistence = 0.85;
    const std::vector<double> window = reportedValues(s, l, i + 1);
    const double midpoint = (mean(window) + reference.level) * 0.5;
    const auto step = [&](double value) { return rising ? midpoint - value : value - midpoint; };
    // The search may reach 14 days before the window, but not into days held by the previous
    // episode.
    const int b0 = std::max({earliest, l - 14, 0});
    int start = b0;
    int tailEnd = i + 1;
    if (b0 == i) {
        start = i;
    } else {
        double sum = 0;
        double best = 0;
        for (int k = b0; k < i; ++k) {
            if (!s[k]) continue;
            sum += step(*s[k]);
            // The tolerance keeps the earliest peak when later sums differ only by rounding.
            if (sum > best + tolerance) {
                best = sum;
                start = k + 1;
            }
        }
        if (const auto reported = firstReported(s, start, i)) {
            start = *reported;
            double back = 0;
            double bestBack = 0;
            // The same sum run backwards finds a recovery at the end: tailEnd moves to where the
            // last days turn back to the old side, and those days do not count as shifted.
            for (int k = i; k > start; --k) {
                if (!s[k]) continue;
                back += step(*s[k]);
                if (back > bestBack + tolerance) {
                    bestBack = back;
                    tailEnd = k;
                }
            }
        } else {
            start = i;
        }
    }
    const int p = std::max(start, l);
    if (p >= tailEnd) return std::nullopt;
    // At least 85% of the window's reported days must lie in the shifted stretch, which is 6 of 7,
    // 12 of 14 or 24 of 28. A brief dip that pulls the mean down is refused here.
    const int needed = static_cast<int>(std::ceil(persistence * static_cast<double>(window.size())));
    if (reportedCount(s, p, tailEnd) < needed) return std::nullopt;
    return Start{start, firstReported(s, l, i).value_or(i)};
}

std::vector<DropScan::Episode> DropScan::episodes(const std::map<QString, double>& values,
                                                  const std::map<QString, double>& companions,
                                                  const DropRules& rules) {
    ScanRules scan;
    scan.windowLengths = rules.windowLengths();
    scan.requiredBlocks = rules.requiredReferenceBlocks();
    scan.preference = Preference::slowest;
    // These callbacks capture rules by reference, which holds because the scan finishes before
    // this function returns.
    scan.level = [&rules](const std::vector<double>& v) { return rules.level(v); };
    scan.start = [&rules](const Slots& s, int l, int i, int earliest, const Reference& r) {
        return rules.episodeStart(s, l, i, earliest, r);
    };
    scan.isSignificant = [&rules](const std::vector<double>& w, const Reference& r) {
        return rules.isSignificant(w, r);
    };
    return scanEpisodes(values, companions, scan);
}

std::vector<DropScan::Episode> DropScan::shiftEpisodes(const std::map<QString, double>& values,
                                                       const std::map<QString, double>& companions,
                                                       bool rising, const SignificanceTest& isSignificant) {
    ScanRules scan;
    scan.windowLengths = {7, 14, 28};
    scan.requiredBlocks = 3;
    // A rise must beat the best block and a fall must undercut the slowest, so a return to a level
    // seen in the compared months is less likely to count.
    scan.preference = rising ? Preference::best : Preference::slowest;
    scan.level = &DropScan::mean;
    scan.start = [rising](const Slots& s, int l, int i, int earliest, const Reference& r) {
        return changePointStart(s, l, i, earliest, r, rising);
    };
    scan.isSignificant = isSignificant;
    return scanEpisodes(values, companions, scan);
}

double DropScan::mean(const std::vector<double>& values) {
    if (values.empty()) return 0;
    double sum = 0;
    for (const double v : values) sum += v;
    return sum / static_cast<double>(values.size());
}

double DropScan::median(const std::vector<double>& values) {
    return SourceTrafficSpike::median(values);
}

// The flag only picks the word, so it must match the preference the scan used: best for rises,
// slowest for falls. It has no effect when the newest block was chosen.
QString DropScan::Episode::referenceDescription(bool best) const {
    if (referenceIsLatest)
        return QStringLiteral("the four weeks ending %1").arg(mediumDayLabel(referenceEnd));
    return QStringLiteral("its %1 four weeks of the three months before (%2)")
        .arg(best ? QStringLiteral("best") : QStringLiteral("slowest"),
             dayRangeWithYear(referenceStart, referenceEnd));
}

}  // namespace orv
