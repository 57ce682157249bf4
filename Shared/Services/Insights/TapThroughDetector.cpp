/*
 * Explains lasting changes in the share of people who saw the app and went on to its page, either
 * by a shift between traffic sources or by a change in one source's own rate. detect turns the
 * splits into checked daily totals, analyses walks the days, and analysis compares 28 days before
 * a day with the 14 days from it. An analysis must persist over its first reported days and then
 * blocks further ones for a while, so one change isn't told on each following day. The insight
 * builders word the result from the finished analysis. Source names are normalised on entry, and
 * later lookups rely on that.
 */
#include "Services/Insights/TapThroughDetector.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Services/Insights/CountShift.h"
#include "Services/Insights/DetectorText.h"
#include "Services/Insights/MetricReportNames.h"
#include "utils/StringExtras.h"

namespace orv {

namespace {

using Totals = TapThroughDetector::Totals;
using Period = TapThroughDetector::Period;
using Case = TapThroughDetector::Outcome::Case;

// Must stay lower-case, because it is compared with keys from normalizedSources.
const QString kSearch = QStringLiteral("app store search");
const QString kFirstTime = QStringLiteral("firstTimeDownloads");
const QString kRedownloads = QStringLiteral("redownloads");

double rateOf(const Totals& totals) {
    // A result of 0 can mean no impressions or no page views, so callers that must tell these
    // apart test the impressions first.
    return totals.impressions > 0 ? totals.pageViews / totals.impressions : 0;
}

bool agrees(double a, double b) {
    // Allows for rounding between a sum of parts and a stored total. The fixed 0.0001 decides up
    // to 1000; above that the relative part takes over, so totals near 10,000,000 may differ by 1.
    return std::abs(a - b) <= std::max(1e-4, 1e-7 * std::max(std::abs(a), std::abs(b)));
}

// |d| / reference, dividing by 1e-6 for a reference at or below it.
double relative(double d, double reference) {
    // The floor makes a move away from a zero rate count as very large instead of dividing by
    // zero: 0.02 against 0 gives 20,000.
    return std::abs(d) / (reference <= 1e-6 ? 1e-6 : reference);
}

bool downloadsSettled(const DailyMetrics& day) {
    // Both download kinds must be settled, because they are added together and one late kind would
    // make the day look low.
    return day.hasReportData && day.isSettled(kFirstTime) && day.isSettled(kRedownloads);
}

std::optional<Totals> sourceIn(const Period& period, const QString& source) {
    const auto it = period.sources.find(source);
    if (it == period.sources.end()) return std::nullopt;
    return it->second;
}

Totals totalOf(const std::map<QString, Totals>& sources) {
    Totals sum;
    for (const auto& [source, totals] : sources) {
        sum.impressions += totals.impressions;
        sum.pageViews += totals.pageViews;
    }
    return sum;
}

// Larger magnitude first; equal magnitudes by key.
std::vector<std::pair<QString, double>> magnitudeOrder(std::vector<std::pair<QString, double>> values) {
    std::sort(values.begin(), values.end(), [](const auto& a, const auto& b) {
        // The tie-break by key makes the leading source the same on each run when two have equal
        // weight.
        if (std::abs(a.second) != std::abs(b.second)) return std::abs(a.second) > std::abs(b.second);
        return a.first < b.first;
    });
    return values;
}

double perDay(double amount, int days) {
    return days >= 1 ? amount / days : 0;
}

}  // namespace

const std::optional<QString>& TapThroughDetector::impressionsReport() {
    return uniqueImpressionsReportName();
}

const std::optional<QString>& TapThroughDetector::downloadsReport() {
    return firstTimeDownloadsReportName();
}

QList<BreakdownNeed> TapThroughDetector::breakdownNeeds() const {
    QList<BreakdownNeed> needs;
    // detect asks for the same needs, with the same dimension and metrics, so a change here has to
    // be made there as well. The two download kinds share one need because only their sum is used.
    if (const auto& report = impressionsReport())
        for (const char* metric : {"uniqueImpressions", "pageViews"})
            needs.append(BreakdownNeed(*report, BreakdownDimension::source, {QString::fromLatin1(metric)}));
    if (const auto& report = downloadsReport())
        needs.append(BreakdownNeed(*report, BreakdownDimension::source, {kFirstTime, kRedownloads}));
    return needs;
}

std::map<QString, double> TapThroughDetector::normalizedSources(const std::map<QString, double>& sources) {
    std::map<QString, double> normalized;
    // Adds rather than assigns, so spellings of one source merge: "Web Referrer " with 3 and "web
    // referrer" with 4 become one entry of 7.
    for (const auto& [source, value] : sources) normalized[source.trimmed().toLower()] += value;
    return normalized;
}

QString TapThroughDetector::sourceName(const QString& normalizedKey) {
    static const std::map<QString, QString> named = {
        {kSearch, QStringLiteral("Search")},
        {QStringLiteral("app store browse"), QStringLiteral("Browse")},
        {QStringLiteral("app referrer"), QStringLiteral("App referrer")},
        {QStringLiteral("web referrer"), QStringLiteral("Web referrer")},
        {QString(), QStringLiteral("Unknown-source traffic")},
    };
    // Sources outside the table are shown with each word capitalised, so "some source" becomes
    // "Some Source".
    if (const auto it = named.find(normalizedKey); it != named.end()) return it->second;
    QStringList words = normalizedKey.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& word : words) word = word.left(1).toUpper() + word.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

QString TapThroughDetector::sourcePhrase(const QString& normalizedKey) {
    static const std::map<QString, QString> phrased = {
        {kSearch, QStringLiteral("in Search")},
        {QStringLiteral("app store browse"), QStringLiteral("in Browse")},
        {QStringLiteral("app referrer"), QStringLiteral("through other apps")},
        {QStringLiteral("web referrer"), QStringLiteral("through web links")},
        {QString(), QStringLiteral("through an unknown source")},
    };
    if (const auto it = phrased.find(normalizedKey); it != phrased.end()) return it->second;
    return QStringLiteral("through ") + sourceName(normalizedKey);
}

TapThroughDetector::SourceTotals TapThroughDetector::sourceTotals(
    const std::map<QString, std::map<QString, double>>& impressions,
    const std::map<QString, std::map<QString, double>>& pageViews, const DailyMetricsByDay& daily,
    const QString& reportName) {
    SourceTotals result;
    // A day must appear in both splits, have report data and not be waiting for this report.
    // Otherwise it is left out altogether, since counting it as zero would distort the averages
    // per day.
    for (const auto& [day, impressionSources] : impressions) {
        const auto views = pageViews.find(day);
        if (views == pageViews.end()) continue;
        const auto metrics = daily.find(day);
        if (metrics == daily.end() || !metrics->second.hasReportData) continue;
        if (metrics->second.pendingReports && metrics->second.pendingReports->contains(reportName)) continue;
        std::map<QString, Totals> sources;
        for (const auto& [source, value] : normalizedSources(impressionSources))
            sources[source].impressions = value;
        for (const auto& [source, value] : normalizedSources(views->second))
            sources[source].pageViews = value;
        const Totals sum = totalOf(sources);
        // The sources must add up to the day's own totals, and page views may not exceed
        // impressions. A partial split would otherwise look like a change in mix. Later steps rely
        // on this when they take the sum over sources as the overall figure.
        if (!agrees(sum.impressions, metrics->second.uniqueImpressions) ||
            !agrees(sum.pageViews, metrics->second.pageViews) || !(sum.pageViews <= sum.impressions + 1e-6))
            continue;
        // Days arrive in ascending order, so the end is the right place for each new entry.
        result.emplace_hint(result.end(), day, std::move(sources));
    }
    return result;
}

TapThroughDetector::SourceDownloads TapThroughDetector::sourceDownloads(const DailySplits* splits,
                                                                        const DailyMetricsByDay& daily) {
    SourceDownloads result;
    // Without download splits the result is empty, which later makes downloads by source not
    // comparable but doesn't stop the analysis.
    if (!splits) return result;
    for (const auto& [day, sources] : splits->byDay()) {
        const auto metrics = daily.find(day);
        if (metrics == daily.end() || !downloadsSettled(metrics->second)) continue;
        auto normalized = normalizedSources(sources);
        double sum = 0;
        for (const auto& [source, value] : normalized) sum += value;
        // Days whose sources don't add up to first-time downloads plus redownloads are dropped, so
        // an incomplete split isn't read as a loss.
        if (!agrees(sum, metrics->second.firstTimeDownloads + metrics->second.redownloads)) continue;
        result.emplace_hint(result.end(), day, std::move(normalized));
    }
    return result;
}

std::optional<Period> TapThroughDetector::period(const QString& from, const QString& through,
                                                 const SourceTotals& totals, const DailyMetricsByDay& daily,
                                                 const SourceDownloads& downloads) {
    Period period;
    period.start = from;
    period.end = through;
    // Every map here is in day (or source) order: the days' metrics and downloads are walked beside
    // the totals, and each day's sources beside the period's, rather than looked up day by day (a
    // review asks this for windows around each of years of days). Most steps meet the same key, which
    // an equality tells apart faster than an ordering.
    const auto advanceTo = [](auto& it, const auto& end, const QString& key) {
        while (it != end && it->first != key && it->first < key) ++it;
        // The position only moves forward, and on a miss it rests on the first later key. This
        // works only because the keys asked for come in ascending order.
        return it != end && it->first == key;
    };
    // Adds one sorted map into another in a single pass. A key not yet present is inserted just
    // before the current position, starting from an empty value, and the position then steps past
    // it.
    const auto addInOrder = [&](auto& into, const auto& from, const auto& add) {
        auto out = into.begin();
        for (const auto& [key, value] : from) {
            if (!advanceTo(out, into.end(), key))
                out = into.emplace_hint(out, key, typename std::decay_t<decltype(into)>::mapped_type{});
            add(out->second, value);
            ++out;
        }
    };
    auto metrics = daily.lower_bound(from);
    auto sources = downloads.lower_bound(from);
    for (auto it = totals.lower_bound(from); it != totals.end() && it->first <= through; ++it) {
        const QString& day = it->first;
        // Counts days with usable totals, not calendar days; the averages per day divide by this.
        ++period.reportedDays;
        addInOrder(period.sources, it->second, [](Totals& sum, const Totals& figures) {
            sum.impressions += figures.impressions;
            sum.pageViews += figures.pageViews;
        });
        // Downloads have day counts of their own, because a day can have usable impressions while
        // its downloads are unsettled or its download split was dropped. Dividing them by
        // reportedDays would understate the average.
        if (advanceTo(metrics, daily.end(), day) && downloadsSettled(metrics->second)) {
            period.downloads += metrics->second.firstTimeDownloads + metrics->second.redownloads;
            ++period.downloadReportedDays;
        }
        if (advanceTo(sources, downloads.end(), day)) {
            addInOrder(period.sourceDownloads, sources->second,
                       [](double& sum, double value) { sum += value; });
            ++period.sourceDownloadReportedDays;
        }
    }
    // Callers get nothing for a window without usable days, so a returned period has at least one.
    if (period.reportedDays == 0) return std::nullopt;
    period.totals = totalOf(period.sources);
    return period;
}

double TapThroughDetector::zScore(const std::vector<Totals>& blocks, double exposure, double observed,
                                  double baselineImpressions, double baselinePageViews) {
    // A result of 0 stands for no evidence, and the callers' tests for a score of 3 or more then
    // fail.
    if (!(baselineImpressions > 0)) return 0;
    const double rate = baselinePageViews / baselineImpressions;
    if (!(rate > 0)) return 0;
    QList<CountShift::Block> counted;
    for (const Totals& block : blocks) counted.append({block.pageViews, block.impressions});
    const double phi = CountShift::dispersion(counted, rate);
    const double expected = exposure * rate;
    if (!(expected > 0) || !(baselinePageViews > 0)) return 0;
    // Compares square roots of the counts, which keeps the spread about equal for small and large
    // counts. The divisor widens for the uncertainty of the baseline rate and for week-to-week
    // scatter. With 1000 views of 10,000 impressions before, 600 of 5000 after and a dispersion of
    // 1, the expected count is 500 and the score about 3.5.
    return 2 * (std::sqrt(observed + 0.375) - std::sqrt(expected + 0.375)) /
           std::sqrt((expected / baselinePageViews + 1) * phi);
}

std::optional<TapThroughDetector::Analysis> TapThroughDetector::analysis(const QString& day,
                                                                         const SourceTotals& totals,
                                                                         const DailyMetricsByDay& daily,
                                                                         const SourceDownloads& downloads) {
    if (!totals.count(day)) return std::nullopt;
    // The baseline covers the days from 28 before up to the day before, the comparison the day
    // itself and the 13 after it, so the two never overlap.
    const auto baseline = period(offsetDay(day, -28), offsetDay(day, -1), totals, daily, downloads);
    const auto comparison = period(day, offsetDay(day, 13), totals, daily, downloads);
    if (!baseline || !comparison) return std::nullopt;
    const Totals& b = baseline->totals;
    const Totals& c = comparison->totals;
    // Thin windows are refused because their rates swing by chance. The limits also guarantee a
    // baseline rate above zero and non-zero impressions for the divisions below.
    if (baseline->reportedDays < 21 || comparison->reportedDays < 10 || b.impressions < 700 ||
        c.impressions < 350 || b.pageViews < 50 || c.pageViews < 25)
        return std::nullopt;
    const double rb = b.pageViews / b.impressions;
    const double rc = c.pageViews / c.impressions;
    const double delta = rc - rb;

    std::vector<Period> weeks;
    // Splits the baseline into four weeks, from days -28 to -22 up to days -7 to -1, as blocks for
    // the dispersion. Only impressions and page views matter here, so empty metrics and downloads
    // are passed.
    for (int k = 0; k < 4; ++k)
        if (auto week = period(offsetDay(day, -28 + 7 * k), offsetDay(day, -22 + 7 * k), totals, {}, {}))
            weeks.push_back(std::move(*week));
    std::vector<Totals> weekTotals;
    for (const Period& week : weeks) weekTotals.push_back(week.totals);
    const double z = zScore(weekTotals, c.impressions, c.pageViews, b.impressions, b.pageViews);

    Analysis result;
    result.day = day;
    result.headlineChange = delta;
    // A change of 15% is needed, and also either 1.5 points or a score of 3 in the same direction.
    // From 5% to 6% is a 20% change but only 1 point, so it counts only with the score.
    result.headlineMaterial =
        relative(delta, rb) >= 0.15 && (std::abs(delta) >= 0.015 || (delta * z > 0 && std::abs(z) >= 3));

    // Collects the sources of both periods. Only the keys are used below; the figures are read
    // from each period again.
    std::map<QString, Totals> keys = baseline->sources;
    for (const auto& [source, figures] : comparison->sources) keys.emplace(source, Totals{});
    double expected = 0;
    double newShare = 0;
    std::vector<std::pair<QString, double>> mixContributions;
    // Splits the change into mix and rates. Take Search at 60% of impressions with a 10% rate and
    // Browse at 40% with 5%, 8% overall. If the shares swap, the old rates give 7%, a mix part of
    // -1 point. If the actual rate is 7.5%, the rates within sources added 0.5 points.
    for (const auto& [source, unused] : keys) {
        const Totals bs = sourceIn(*baseline, source).value_or(Totals{});
        const Totals cs = sourceIn(*comparison, source).value_or(Totals{});
        const double share = cs.impressions / c.impressions;
        if (bs.impressions > 0) {
            const double q = bs.pageViews / bs.impressions;
            // A source that vanished keeps its old rate here, so its loss counts as a mix change
            // and not as a rate change.
            const double q2 = cs.impressions > 0 ? cs.pageViews / cs.impressions : q;
            mixContributions.emplace_back(source, (share - bs.impressions / b.impressions) * q);
            result.sourceContributions[source] = (q2 - q) * share;
            expected += share * q;
        } else {
            // A source without baseline impressions has no old rate, so the overall baseline rate
            // takes its place. Such sources get no entry in the mix contributions and can't become
            // the dominant one.
            const double q2 = cs.impressions > 0 ? cs.pageViews / cs.impressions : rb;
            result.sourceContributions[source] = (q2 - rb) * share;
            expected += share * rb;
            newShare += share;
        }
    }
    // With more than 5% of impressions from new sources, too much of the split would rest on the
    // borrowed rate.
    if (newShare > 0.05) return std::nullopt;
    result.expectedAtCurrentMix = expected;
    result.mixContribution = expected - rb;
    result.withinContribution = rc - expected;
    const double parts = result.mixContribution + result.withinContribution;
    if (std::abs(delta - parts) > std::max(1e-6, 1e-7 * std::max(std::abs(delta), std::abs(parts))))
        return std::nullopt;

    std::vector<std::pair<QString, double>> candidates;
    for (const auto& [source, unused] : keys) {
        const Totals bs = sourceIn(*baseline, source).value_or(Totals{});
        const Totals cs = sourceIn(*comparison, source).value_or(Totals{});
        const bool search = source == kSearch;
        if (!(bs.impressions >= 280 && cs.impressions >= 140)) continue;
        // Search is admitted with fewer page views than the other sources: 20 before and 10 after,
        // against 100 and 50.
        if (!(bs.pageViews >= (search ? 20 : 100) && cs.pageViews >= (search ? 10 : 50))) continue;
        const double q = bs.pageViews / bs.impressions;
        const double d = cs.pageViews / cs.impressions - q;
        if (!(relative(d, q) >= 0.2)) continue;
        std::vector<Totals> blocks;
        for (const Period& week : weeks) blocks.push_back(sourceIn(week, source).value_or(Totals{}));
        const double zs = zScore(blocks, cs.impressions, cs.pageViews, bs.impressions, bs.pageViews);
        // A move of 2 points is enough alone; a smaller one needs a score of 3 that points the
        // same way.
        if (!(std::abs(d) >= 0.02 || (d * zs > 0 && std::abs(zs) >= 3))) continue;
        const double w = result.sourceContributions[source];
        // The source must also matter to the overall rate. At a baseline of 4%, Search must move
        // it by 0.4 points and other sources by 0.8; at 8% the caps of 0.5 and 1 point apply.
        if (!(std::abs(w) >= (search ? std::min(0.1 * rb, 0.005) : std::min(0.2 * rb, 0.01)))) continue;
        candidates.emplace_back(source, w);
    }
    candidates = magnitudeOrder(std::move(candidates));

    const double M = result.mixContribution;
    // The candidates are already ordered by weight, so the first negative one is the fall with the
    // largest effect.
    const auto fell =
        std::find_if(candidates.begin(), candidates.end(), [](const auto& c) { return c.second < 0; });
    // The order of the cases matters. A falling source comes first when the overall rate held or
    // rose, since the total would hide it. A mix case needs a material change of which the mix
    // explains at least 60% in the same direction, such as 0.7 points of 1. Otherwise the
    // weightiest source is named, and without one there is no result.
    if (delta >= 0 && fell != candidates.end())
        result.outcome = {Case::sourceFell, fell->first};
    else if (delta * M > 0 && result.headlineMaterial && std::abs(M) >= 0.6 * std::abs(delta))
        result.outcome = {delta > 0 ? Case::mixRose : Case::mixFell, QString()};
    else if (!candidates.empty())
        result.outcome = {candidates.front().second > 0 ? Case::sourceRose : Case::sourceFell,
                          candidates.front().first};
    else
        return std::nullopt;
    if (!persists(result.outcome, day, *baseline, totals)) return std::nullopt;

    mixContributions = magnitudeOrder(std::move(mixContributions));
    if (!mixContributions.empty()) result.dominantMixSource = mixContributions.front().first;
    if (!candidates.empty()) result.dominantSourceMove = candidates.front().first;
    // Has to run before the baseline is moved into the result just below, because it still reads
    // it.
    result.sustainedMasking = sustainsMasking(result.outcome, *baseline, day, totals);
    result.baseline = std::move(*baseline);
    result.comparison = std::move(*comparison);
    return result;
}

namespace {

// The value an outcome follows on one day (the overall rate or the source's rate) and its baseline
// reference; nothing when either is missing.
std::optional<std::pair<double, double>> dayReading(const TapThroughDetector::Outcome& outcome,
                                                    const std::map<QString, Totals>& day,
                                                    const Period& baseline) {
    // Mix outcomes follow the overall rate and source outcomes the rate of that source, each
    // against its own baseline rate.
    if (outcome.isMix()) {
        const Totals sum = totalOf(day);
        if (!(sum.impressions > 0) || !(baseline.totals.impressions > 0)) return std::nullopt;
        return std::make_pair(sum.pageViews / sum.impressions, rateOf(baseline.totals));
    }
    const auto before = sourceIn(baseline, outcome.source);
    const auto now = day.find(outcome.source);
    if (!before || !(before->impressions > 0) || now == day.end() || !(now->second.impressions > 0))
        return std::nullopt;
    return std::make_pair(now->second.pageViews / now->second.impressions, rateOf(*before));
}

}  // namespace

bool TapThroughDetector::persists(const Outcome& outcome, const QString& day, const Period& baseline,
                                  const SourceTotals& totals) {
    if (!(baseline.totals.impressions > 0)) return false;
    std::vector<const std::map<QString, Totals>*> days;
    // Looks at the day and the four calendar days after it. At least three must be reported, and
    // only the first three reported ones are tested, so up to two missing days are tolerated.
    for (auto it = totals.lower_bound(day); it != totals.end() && it->first <= offsetDay(day, 4); ++it)
        days.push_back(&it->second);
    if (days.size() < 3) return false;
    // episodeEnd uses the same two thresholds to decide when a change is over, so the two places
    // have to stay in step.
    const double threshold = outcome.isMix() ? 0.075 : 0.1;
    for (size_t k = 0; k < 3; ++k) {
        const auto reading = dayReading(outcome, *days[k], baseline);
        if (!reading) return false;
        const double d = reading->first - reading->second;
        // Each tested day must lie on the outcome's side by the full threshold. For a source that
        // fell from 10%, each day must be at about 9% or lower; one day back near normal rejects
        // the analysis.
        if (!(outcome.rose() ? d > 0 : d < 0) || !(relative(d, reading->second) >= threshold)) return false;
    }
    return true;
}

bool TapThroughDetector::sustainsMasking(const Outcome& outcome, const Period& baseline, const QString& day,
                                         const SourceTotals& totals) {
    if (outcome.kind != Case::sourceFell) return false;
    if (!(baseline.totals.impressions > 0)) return false;
    const double rb = rateOf(baseline.totals);
    const auto before = sourceIn(baseline, outcome.source);
    if (!(rb > 0) || !before || !(before->impressions > 0)) return false;
    const double q = rateOf(*before);
    if (!(q > 0)) return false;
    // Both weeks of the comparison must show the pattern by themselves, each with at least four
    // reported days, so one unusual week can't carry the claim.
    for (const int offset : {0, 7}) {
        const auto week = period(offsetDay(day, offset), offsetDay(day, offset + 6), totals, {}, {});
        if (!week || week->reportedDays < 4 || !(week->totals.impressions > 0)) return false;
        const auto source = sourceIn(*week, outcome.source);
        if (!source || !(source->impressions > 0)) return false;
        const double overall = rateOf(week->totals);
        // The overall rate must be up while the source is down. With 8% overall and 12% for the
        // source before, the overall rate has to gain at least 0.6 points and the source has to
        // lose at least 1.
        if (!(overall - rb >= std::min(0.075 * rb, 0.0075))) return false;
        if (!(q - rateOf(*source) >= std::min(0.1 * q, 0.01))) return false;
        // Works out what this week's mix would give at the old rates, using the overall rate for
        // sources without a baseline. If that exceeds the actual rate, the mix lifted the total
        // while the rates within sources pulled it down.
        double atBaselineRates = 0;
        for (const auto& [key, figures] : week->sources) {
            const auto then = sourceIn(baseline, key);
            const double rate = then && then->impressions > 0 ? rateOf(*then) : rb;
            atBaselineRates += figures.impressions / week->totals.impressions * rate;
        }
        if (!(atBaselineRates > overall + 1e-6)) return false;
    }
    return true;
}

std::optional<QString> TapThroughDetector::episodeEnd(const Analysis& analysis, const SourceTotals& totals,
                                                      const QString& lastDay) {
    // The search begins after the comparison window, so an episode lasts at least those 14 days.
    const QString first = offsetDay(analysis.comparison.end, 1);
    if (first > lastDay) return std::nullopt;
    const double threshold = analysis.outcome.isMix() ? 0.075 : 0.1;
    int calm = 0;
    for (auto it = totals.lower_bound(first); it != totals.end() && it->first <= lastDay; ++it) {
        const auto reading = dayReading(analysis.outcome, it->second, analysis.baseline);
        // A day whose rate can't be read breaks the calm streak. A day missing from the totals
        // isn't visited at all and leaves the streak as it is.
        if (!reading) {
            calm = 0;
            continue;
        }
        const double d = reading->first - reading->second;
        if ((analysis.outcome.rose() ? d > 0 : d < 0) && relative(d, reading->second) >= threshold) {
            calm = 0;
            continue;
        }
        // Seven visited days in a row without the change end the episode, and the seventh is
        // returned. A move in the opposite direction also counts as calm.
        if (++calm == 7) return it->first;
    }
    return std::nullopt;
}

std::vector<TapThroughDetector::Analysis> TapThroughDetector::analyses(const SourceTotals& totals,
                                                                       const DailyMetricsByDay& daily,
                                                                       const SourceDownloads& downloads) {
    std::vector<Analysis> found;
    if (totals.empty()) return found;
    const QString firstDay = totals.begin()->first;
    const QString lastDay = totals.rbegin()->first;
    // The last day that still has 14 calendar days of data from it onwards.
    const qint64 last = DayMath::dayNumber(lastDay) - 13;
    qint64 allowed = DayMath::dayNumber(firstDay);
    for (qint64 d = allowed; d <= last; ++d) {
        if (d < allowed) continue;
        auto result = analysis(DayMath::dayString(d), totals, daily, downloads);
        if (!result) continue;
        // The next analysis waits 28 days, or less when the episode ends sooner. For a change on
        // day 100 whose seventh calm day is day 121, the next may start on day 122 instead of 128.
        // An end can only shorten the wait.
        allowed = d + 28;
        if (const auto end = episodeEnd(*result, totals, lastDay))
            allowed = std::min(allowed, DayMath::dayNumber(*end) + 1);
        found.push_back(std::move(*result));
    }
    return found;
}

QString TapThroughDetector::percentText(double rate) {
    // Rates under 10% keep one decimal, where a small change would vanish in rounding: 0.053 gives
    // 5.3%, 0.25 gives 25%.
    return rate < 0.1 ? qsw::cFormatted("%.1f%%", rate * 100) : qsw::cFormatted("%.0f%%", rate * 100);
}

QList<Insight> TapThroughDetector::detect(const InsightReviewInput& input) const {
    const auto& report = impressionsReport();
    if (!report) return {};
    const auto impressionSplits = input.dailySplits(
        BreakdownNeed(*report, BreakdownDimension::source, {QStringLiteral("uniqueImpressions")}));
    const auto viewSplits =
        input.dailySplits(BreakdownNeed(*report, BreakdownDimension::source, {QStringLiteral("pageViews")}));
    // A rate needs both impressions and page views, so either split missing ends the review here.
    // Missing downloads only change the wording and severity of the cards.
    if (!impressionSplits || !viewSplits) return {};
    const auto impressions = impressionSplits->byDay();
    const auto views = viewSplits->byDay();
    if (impressions.empty() || views.empty()) return {};
    const SourceTotals totals = sourceTotals(impressions, views, input.daily, *report);
    std::shared_ptr<const DailySplits> downloadSplits;
    if (const auto& name = downloadsReport())
        downloadSplits =
            input.dailySplits(BreakdownNeed(*name, BreakdownDimension::source, {kFirstTime, kRedownloads}));
    const SourceDownloads downloads = sourceDownloads(downloadSplits.get(), input.daily);

    // Applied after the walk over the whole history. Starting the walk at the cutoff would shift
    // which days are allowed and could move a change to another day.
    const QString cutoff = offsetDay(input.today, -60);
    QList<Insight> found;
    for (const Analysis& analysis : analyses(totals, input.daily, downloads)) {
        if (analysis.day < cutoff) continue;
        const Outcome& outcome = analysis.outcome;
        // A better mix isn't told as a rise when page views per day fell by more than 15%. From
        // 100 a day to 80, which is under 85, the rate may be up only because weaker traffic went
        // away.
        if (outcome.kind == Case::mixRose && analysis.baseline.reportedDays >= 1 &&
            analysis.comparison.reportedDays >= 1 &&
            analysis.comparison.totals.pageViews / analysis.comparison.reportedDays <
                0.85 * (analysis.baseline.totals.pageViews / analysis.baseline.reportedDays))
            continue;
        Insight card = outcome.isMix() ? mixInsight(analysis, outcome.rose(), input)
                                       : sourceInsight(analysis, outcome.source, outcome.rose(), input);

        // Three dated weeks around the analysis day replace the comparison when all are complete.
        if (!takesThreeWeeks(card)) {
            found.append(std::move(card));
            continue;
        }
        QList<InsightChart::Point> points;
        // The weeks begin 7 days before the analysis day, on it and 7 days after it. The first
        // week that isn't fully reported stops the loop, so fewer than three points may be passed
        // on.
        for (const int offset : {-7, 0, 7}) {
            const QString start = offsetDay(analysis.day, offset);
            const auto week = period(start, offsetDay(start, 6), totals, input.daily, downloads);
            if (!week || week->reportedDays != 7) break;
            std::optional<double> value;
            // Each point shows what the card's comparison chart shows: the source's own rate, the
            // dominant source's share of impressions, or the overall rate when no source dominates
            // the mix.
            if (!outcome.isMix()) {
                const auto source = sourceIn(*week, outcome.source);
                if (source && source->impressions > 0) value = rateOf(*source);
            } else if (week->totals.impressions > 0) {
                value = analysis.dominantMixSource
                            ? sourceIn(*week, *analysis.dominantMixSource).value_or(Totals{}).impressions /
                                  week->totals.impressions
                            : rateOf(week->totals);
            }
            if (!value || !std::isfinite(*value) || *value < 0) break;
            points.append({shortDayLabel(start), *value, start});
        }
        attachThreeWeeks(card, std::move(points));
        found.append(std::move(card));
    }
    return found;
}

namespace {

// The share of a source in a period's impressions; 0 without it.
double shareOf(const Period& period, const QString& source) {
    if (!(period.totals.impressions > 0)) return 0;
    return sourceIn(period, source).value_or(Totals{}).impressions / period.totals.impressions;
}

QString countPerDay(double value) {
    return wholeNumberText(value);
}

QString comparisonCaption(const TapThroughDetector::Analysis& analysis) {
    return dayRangeWithYear(analysis.baseline.start, analysis.baseline.end) + QStringLiteral(" vs ") +
           dayRangeWithYear(analysis.comparison.start, analysis.comparison.end) + QStringLiteral(".");
}

Insight tapThroughCard(const TapThroughDetector::Analysis& analysis, Insight::Kind::Value kind,
                       Insight::Severity::Value severity, const InsightReviewInput& input) {
    Insight card;
    card.rawKind = Insight::Kind(kind).rawValue();
    card.severity = severity;
    card.day = analysis.day;
    card.createdAt = input.now;
    return card;
}

// The figures of one source the source card is written from.
struct SourceFigures {
    Totals before;
    Totals after;
    // Starts at a full loss, so without reported comparison days the source counts as weakened.
    double impressionChange = -1;
    double pageViewChange = -1;
    bool comparable = false;
    double downloadsBefore = 0;
    double downloadsAfter = 0;
    bool downloadsDropped = false;
    bool weakened = false;
};

SourceFigures sourceFigures(const TapThroughDetector::Analysis& analysis, const QString& source) {
    SourceFigures f;
    const Period& b = analysis.baseline;
    const Period& c = analysis.comparison;
    f.before = sourceIn(b, source).value_or(Totals{});
    f.after = sourceIn(c, source).value_or(Totals{});
    if (c.reportedDays >= 1) {
        // Compares averages per reported day, since the two windows differ in length. From 200 a
        // day to 160 gives -0.2. The floor avoids dividing by zero for a source with no earlier
        // traffic.
        f.impressionChange = perDay(f.after.impressions, c.reportedDays) /
                                 std::max(1e-6, perDay(f.before.impressions, b.reportedDays)) -
                             1;
        f.pageViewChange = perDay(f.after.pageViews, c.reportedDays) /
                               std::max(1e-6, perDay(f.before.pageViews, b.reportedDays)) -
                           1;
    }
    // Asks the same coverage of source downloads as analysis asks of reported days, 21 before and
    // 10 after.
    f.comparable = b.sourceDownloadReportedDays >= 21 && c.sourceDownloadReportedDays >= 10;
    const auto downloadsPerDay = [&](const Period& p) {
        const auto it = p.sourceDownloads.find(source);
        return it == p.sourceDownloads.end() ? 0.0 : perDay(it->second, p.sourceDownloadReportedDays);
    };
    f.downloadsBefore = downloadsPerDay(b);
    f.downloadsAfter = downloadsPerDay(c);
    // The test for earlier downloads comes first so that the ratio is never taken against zero.
    f.downloadsDropped =
        f.comparable && f.downloadsBefore > 0 && f.downloadsAfter / f.downloadsBefore - 1 < -0.15;
    // One loss of more than 15% in impressions, page views or comparable downloads is enough.
    f.weakened = f.impressionChange < -0.15 || f.pageViewChange < -0.15 || f.downloadsDropped;
    return f;
}

}  // namespace

std::optional<QString> TapThroughDetector::downloadsChange(const Analysis& analysis) {
    const Period& b = analysis.baseline;
    const Period& c = analysis.comparison;
    // Too few settled days give nothing, and the sentences that use this then say so or leave the
    // figures out. The limits also keep both divisors above zero.
    if (b.downloadReportedDays < 21 || c.downloadReportedDays < 10) return std::nullopt;
    return countPerDay(b.downloads / b.downloadReportedDays) + QStringLiteral(" to ") +
           countPerDay(c.downloads / c.downloadReportedDays);
}

QString TapThroughDetector::trafficSentence(const Analysis& analysis) {
    const Period& b = analysis.baseline;
    const Period& c = analysis.comparison;
    QString text = QStringLiteral("Per day, impressions went from about ") +
                   countPerDay(perDay(b.totals.impressions, b.reportedDays)) + QStringLiteral(" to ") +
                   countPerDay(perDay(c.totals.impressions, c.reportedDays));
    if (const auto change = downloadsChange(analysis))
        return text + QStringLiteral(", and downloads from ") + *change + QStringLiteral(".");
    return text + QStringLiteral("; downloads can\u2019t be compared for this period.");
}

Insight TapThroughDetector::mixInsight(const Analysis& analysis, bool rose, const InsightReviewInput& input) {
    const double rb = rateOf(analysis.baseline.totals);
    const double rc = rateOf(analysis.comparison.totals);
    const double delta = analysis.headlineChange;
    const double M = analysis.mixContribution;
    const double W = analysis.withinContribution;
    // The mix's part as a percentage of the whole change. A mix part of 0.8 points in a change of
    // 1 gives 80. Above 100 the rates within sources worked against the shift; values up to 110
    // are still printed, and larger ones get the wording without a number.
    const auto k = static_cast<qint64>(std::round(std::abs(M) / std::max(1e-6, std::abs(delta)) * 100));
    QString explanation =
        k < 111 ? QStringLiteral(
                      "The shift in where your impressions came from explains about %1% of that change")
                      .arg(k)
                : QStringLiteral(
                      "The shift in where your impressions came from explains all of that change and more, "
                      "because rates within sources moved the other way");
    std::optional<QString> dominantName;
    double sb = 0, sc = 0;
    if (analysis.dominantMixSource) {
        dominantName = sourceName(*analysis.dominantMixSource);
        sb = shareOf(analysis.baseline, *analysis.dominantMixSource);
        sc = shareOf(analysis.comparison, *analysis.dominantMixSource);
        explanation += QStringLiteral(": %1 went from %2 to %3 of them")
                           .arg(*dominantName, percentText(sb), percentText(sc));
    }
    // Small in total only: opposite moves in two sources can cancel out, which is why a named
    // source move is considered before this.
    const bool steady = analysis.baseline.totals.impressions > 0 && std::abs(W) < std::min(0.1 * rb, 0.005);
    QString within;
    const auto moved = analysis.dominantSourceMove;
    const auto movedBefore = moved ? sourceIn(analysis.baseline, *moved) : std::nullopt;
    const auto movedAfter = moved ? sourceIn(analysis.comparison, *moved) : std::nullopt;
    if (movedBefore && movedAfter && movedBefore->impressions > 0 && movedAfter->impressions > 0) {
        const double qb = rateOf(*movedBefore);
        const double qc = rateOf(*movedAfter);
        // The product's sign tells whether the source moved with the overall rate. If the total
        // fell by 1 point while the source rose from 10% to 13%, the source offset part of the
        // shift.
        within =
            sourceName(*moved) + QStringLiteral("\u2019s own rate also %1 from %2 to %3, %4.")
                                     .arg(qb < qc ? "rose" : "fell", percentText(qb), percentText(qc),
                                          delta * (qc - qb) > 0
                                              ? QStringLiteral("so the shift doesn\u2019t explain all of it")
                                              : QStringLiteral("offsetting part of the shift"));
    } else if (steady) {
        within = QStringLiteral("Each source\u2019s own rate stayed close to where it was.");
    } else {
        within = QStringLiteral(
            "The shift doesn\u2019t explain all of it; changes within sources explain the rest.");
    }
    Insight card = tapThroughCard(
        analysis, rose ? Insight::Kind::tapThroughRoseFromMix : Insight::Kind::tapThroughDroppedFromMix,
        Insight::Severity::info, input);
    card.title = QStringLiteral("TTR %1 because the traffic mix changed").arg(rose ? "rose" : "fell");
    // All values go in with a single arg call, which replaces the markers in one pass, so a
    // percent sign inside a value can't be taken for a marker.
    card.detail = QStringLiteral(
                      "From %1, %2 of people who saw your app tapped through to its page, %3 from %4 in the "
                      "four weeks before. ")
                      .arg(dayRangeWithYear(analysis.comparison.start, analysis.comparison.end),
                           percentText(rc), rose ? "up" : "down", percentText(rb)) +
                  explanation + QStringLiteral(". ") + within + QStringLiteral(" ") +
                  trafficSentence(analysis);
    InsightPresentation presentation;
    // The claim that rates stayed the same needs both a small total effect and no single source
    // that moved; otherwise the summary would contradict the detail.
    presentation.summary =
        QStringLiteral("The mix of traffic sources is the main reason people tapped through %1 often. ")
            .arg(rose ? "more" : "less") +
        (!moved && steady ? QStringLiteral("Each source\u2019s own rate stayed about the same.")
                          : QStringLiteral("Changes within sources also played a part."));
    InsightChart chart;
    chart.style = InsightChart::Style::comparison;
    chart.title = dominantName ? *dominantName + QStringLiteral("\u2019s share of unique impressions")
                               : QStringLiteral("Overall tap-through rate");
    chart.unit = InsightChart::Unit::percent;
    // The bars follow the chart's title: the dominant source's share when there is one, else the
    // overall rate.
    chart.points = {{InsightPresentation::rangeLabel(analysis.baseline.start, analysis.baseline.end),
                     dominantName ? sb : rb, std::nullopt},
                    {InsightPresentation::rangeLabel(analysis.comparison.start, analysis.comparison.end),
                     dominantName ? sc : rc, std::nullopt}};
    chart.caption = comparisonCaption(analysis);
    presentation.chart = std::move(chart);
    card.presentation = std::move(presentation);
    return card;
}

QString TapThroughDetector::sourceTrafficSentence(const QString& source, const QString& name,
                                                  const Analysis& analysis) {
    const SourceFigures f = sourceFigures(analysis, source);
    const int bd = analysis.baseline.reportedDays;
    const int cd = analysis.comparison.reportedDays;
    const QString impressions = QStringLiteral("Per day, %1 impressions went from about %2 to %3")
                                    .arg(name, countPerDay(perDay(f.before.impressions, bd)),
                                         countPerDay(perDay(f.after.impressions, cd)));
    const QString views =
        QStringLiteral("page views from %1 to %2")
            .arg(countPerDay(perDay(f.before.pageViews, bd)), countPerDay(perDay(f.after.pageViews, cd)));
    // Prefers downloads of this source, then falls back to all downloads with a note, and last
    // says that no comparison is possible. The fallback keeps app-wide figures from being read as
    // this source's.
    if (f.comparable)
        return impressions + QStringLiteral(", ") + views +
               QStringLiteral(", and %1 downloads from %2 to %3.")
                   .arg(name, countPerDay(f.downloadsBefore), countPerDay(f.downloadsAfter));
    if (const auto change = downloadsChange(analysis))
        return impressions + QStringLiteral(", and ") + views +
               QStringLiteral(". Downloads by source aren\u2019t available; all downloads went from ") +
               *change + QStringLiteral(" a day.");
    return impressions + QStringLiteral(", and ") + views +
           QStringLiteral(". Downloads can\u2019t be compared for this period.");
}

QString TapThroughDetector::maskedDeclineSentence(const Analysis& analysis) {
    const Period& b = analysis.baseline;
    const Period& c = analysis.comparison;
    QString shift;
    if (analysis.dominantMixSource)
        shift = QStringLiteral(" %1 went from %2 to %3 of your impressions.")
                    .arg(sourceName(*analysis.dominantMixSource),
                         percentText(shareOf(b, *analysis.dominantMixSource)),
                         percentText(shareOf(c, *analysis.dominantMixSource)));
    // Written for an overall rise with a negative rate part, which sourceInsight checks before
    // calling. The rate at the old rates and new mix is then above the actual one, as the wording
    // says.
    return QStringLiteral(
               "Across all sources, the rate rose from %1 to %2, because where your impressions came from "
               "shifted, and that hid the decline.")
               .arg(percentText(rateOf(b.totals)), percentText(rateOf(c.totals))) +
           shift +
           QStringLiteral(
               " At the old rates, the new mix alone would have given %1; lower rates within sources lowered "
               "it further. Across all sources, impressions went from about %2 to %3 a day.")
               .arg(percentText(analysis.expectedAtCurrentMix),
                    countPerDay(perDay(b.totals.impressions, b.reportedDays)),
                    countPerDay(perDay(c.totals.impressions, c.reportedDays)));
}

Insight TapThroughDetector::sourceInsight(const Analysis& analysis, const QString& source, bool rose,
                                          const InsightReviewInput& input) {
    const SourceFigures f = sourceFigures(analysis, source);
    const QString name = sourceName(source);
    const double qb = rateOf(f.before);
    const double qc = rateOf(f.after);
    const double rb = rateOf(analysis.baseline.totals);
    const double rc = rateOf(analysis.comparison.totals);
    const double M = analysis.mixContribution;
    const double W = analysis.withinContribution;
    // The mix gain must outweigh the loss within sources. A mix part of +2 points and a rate part
    // of -0.8 leave the total 1.2 points up with the decline hidden.
    const bool masked = analysis.sustainedMasking && analysis.outcome.kind == Case::sourceFell &&
                        analysis.headlineMaterial && analysis.headlineChange > 0 && W < -1e-6 && M > -W;
    // A rise without comparable downloads isn't weak by that alone, but a rise with comparable
    // downloads at zero is.
    const bool weakRise = f.weakened || (f.comparable && f.downloadsAfter == 0);

    Insight::Severity::Value severity = Insight::Severity::info;
    // A celebration needs proof in downloads: comparable, above zero and no weakened traffic.
    // Without it the rise stays plain information.
    if (rose && !f.weakened && f.comparable && f.downloadsAfter != 0)
        severity = Insight::Severity::celebration;
    // A fall in impressions alone doesn't raise the severity; page views or downloads must have
    // dropped by more than 15% too.
    if (!rose && f.weakened && (f.pageViewChange < -0.15 || f.downloadsDropped))
        severity = Insight::Severity::opportunity;

    const bool search = source == kSearch;
    const QString advice =
        search ? (rose ? QStringLiteral("Check Search Ads changes to see what drove it.")
                       : QStringLiteral("Check Search Ads changes, then your listing."))
               : (rose ? QStringLiteral("Check what changed in that traffic to see what drove it.")
                       : QStringLiteral("Check what changed in that traffic, then your listing."));
    QString mixSentence;
    if (masked)
        mixSentence = maskedDeclineSentence(analysis);
    else if (analysis.baseline.totals.impressions > 0 && std::abs(M) < std::min(0.1 * rb, 0.005))
        mixSentence = QStringLiteral("The mix of traffic sources wasn\u2019t the main cause.");
    else
        mixSentence = QStringLiteral(
                          "Where your impressions came from also shifted; across all sources, the rate went "
                          "from %1 to %2.")
                          .arg(percentText(rb), percentText(rc));

    Insight card = tapThroughCard(
        analysis, rose ? Insight::Kind::sourceTapThroughRose : Insight::Kind::sourceTapThroughDropped,
        severity, input);
    // Keeps the normalised key, not the display name.
    card.subject = source;
    // The masked case goes first because it is also a fall and would otherwise get the plain
    // title. The summary below tests it first for the same reason.
    if (masked)
        card.title = QStringLiteral("Overall TTR rose, but %1 TTR fell").arg(name);
    else if (rose && weakRise)
        card.title = name + QStringLiteral(" TTR rose while traffic weakened");
    else
        card.title = name + (rose ? QStringLiteral(" TTR improved") : QStringLiteral(" TTR fell"));
    card.detail =
        QStringLiteral(
            "From %1, %2 of people who saw your app %3 tapped through to its page, %4 from %5 in the "
            "four weeks before. ")
            .arg(dayRangeWithYear(analysis.comparison.start, analysis.comparison.end), percentText(qc),
                 sourcePhrase(source), rose ? "up" : "down", percentText(qb)) +
        sourceTrafficSentence(source, name, analysis) + QStringLiteral(" ") + mixSentence +
        QStringLiteral(" ") + advice;
    InsightPresentation presentation;
    if (masked)
        presentation.summary = QStringLiteral(
                                   "People from %1 tapped through less often, even though the overall rate "
                                   "rose. A change in traffic mix hid the decline.")
                                   .arg(name);
    else if (!rose)
        presentation.summary =
            QStringLiteral("People from %1 tapped through less often. ").arg(name) + advice;
    else if (weakRise)
        presentation.summary = QStringLiteral(
                                   "A larger share of %1 traffic tapped through, but traffic weakened. A "
                                   "higher rate alone doesn\u2019t mean more people reached your app.")
                                   .arg(name);
    else if (f.comparable)
        presentation.summary =
            QStringLiteral("People from %1 tapped through more often. ").arg(name) + advice;
    else
        presentation.summary =
            QStringLiteral(
                "A larger share of %1 traffic tapped through. Source downloads aren\u2019t "
                "available to tell whether this led to more installs.")
                .arg(name);
    InsightChart chart;
    chart.style = InsightChart::Style::comparison;
    chart.title = name + QStringLiteral(" tap-through rate");
    chart.unit = InsightChart::Unit::percent;
    chart.points = {
        {InsightPresentation::rangeLabel(analysis.baseline.start, analysis.baseline.end), qb, std::nullopt},
        {InsightPresentation::rangeLabel(analysis.comparison.start, analysis.comparison.end), qc,
         std::nullopt}};
    chart.caption = comparisonCaption(analysis);
    presentation.chart = std::move(chart);
    card.presentation = std::move(presentation);
    return card;
}

}  // namespace orv
