/*
 * Reduces impressions per day and source to the app-referrer series and makes a card for each
 * recent rise above the usual level. detect passes the series to the spike scan, asks sourceApps
 * which apps explain each run, and gives both to insight, which writes the texts and the chart.
 * sourceApps would rather name nobody than guess: when the attribution doesn't match the totals
 * closely enough it returns nothing, and insight falls back to wording without names.
 */
#include "Services/Insights/AppReferralDetector.h"

#include <QSet>
#include <algorithm>
#include <cmath>

#include "Model/Insights/ListingText.h"
#include "Services/Insights/DetectorText.h"
#include "Services/Insights/MetricReportNames.h"

namespace orv {

const QString AppReferralDetector::attributionReport =
    QStringLiteral("App Store Discovery and Engagement Detailed");
const SourceTrafficSpike::Thresholds AppReferralDetector::thresholds{28, 14, 5.0, 2.0,
                                                                     25, 5,  25,  std::nullopt};

namespace {

// Expects a key made by normalizedApps, which lower-cases names, so an entry added here must be
// lower case to match.
bool isReferralPlaceholder(const QString& key) {
    static const QSet<QString> placeholders = {
        QStringLiteral("unknown"),     QStringLiteral("other"),
        QStringLiteral("redacted"),    QStringLiteral("withheld"),
        QStringLiteral("unavailable"), QStringLiteral("not available"),
        QStringLiteral("n/a"),         QString(QChar(0x2014)),
        QStringLiteral("-"),           QString(),
    };
    return placeholders.contains(key);
}

}  // namespace

// The attribution need has to stay last, because detect picks it out of this list with last().
QList<BreakdownNeed> AppReferralDetector::breakdownNeeds() const {
    return impressionsBySourceNeeds() +
           QList<BreakdownNeed>{BreakdownNeed(attributionReport, BreakdownDimension::sourceInfo,
                                              {QStringLiteral("appReferrerImpressions")})};
}

QList<Insight> AppReferralDetector::detect(const InsightReviewInput& input) const {
    const auto perDay = impressionsBySource(input);
    if (perDay->empty()) return {};
    const SourceTrafficSpike::Series series = sourceSeries(*perDay, [](const QString& source) {
        return source.compare(QLatin1String("App referrer"), Qt::CaseInsensitive) == 0;
    });
    const QString recent = offsetDay(input.today, -30);
    // When the newest day of the series is itself older than 30 days, no run can have begun
    // recently enough, so the scan is skipped.
    if (series.rbegin()->first < recent) return {};
    const auto attribution = input.dailySplits(breakdownNeeds().last());

    QList<Insight> insights;
    for (const auto& run :
         SourceTrafficSpike::scan(series, {}, series.begin()->first, series.rbegin()->first, thresholds)) {
        // The start day decides, not the end: a run that began 31 days ago is dropped even while
        // it is still open. With today at 31 March the cutoff is 1 March, and a run starting that
        // day is kept.
        if (run.start < recent) continue;
        Insight card = insight(run, sourceApps(run, series, attribution.get()), input);
        attachTrendEndingOn(card, run.end, series, run.baseline,
                            InsightRecordTrend::TrafficSource::appReferrer);
        insights.append(std::move(card));
    }
    return insights;
}

// Merges spellings that differ in case or outer blanks. If folding leaves plain letters alone,
// "Foo" with 3 and "foo " with 2 become key "foo" with 5, while forms keeps "Foo" at 3 and "foo"
// at 2. The caller passes the same forms for each day, so those values add up over the run.
std::map<QString, double> AppReferralDetector::normalizedApps(
    const std::map<QString, double>& day, bool recordingForms,
    std::map<QString, std::map<QString, double>>& forms) {
    std::map<QString, double> normalized;
    for (const auto& [name, value] : day) {
        const QString written = name.trimmed();
        const QString key = ListingText::folded(written).toLower();
        normalized[key] += value;
        if (recordingForms) forms[key][written] += value;
    }
    return normalized;
}

// Measures how far each app rose above its own usual level during the run, then names the one or
// two apps that make up enough of the whole rise.
std::optional<QStringList> AppReferralDetector::sourceApps(const SourceTrafficSpike::Run& run,
                                                           const SourceTrafficSpike::Series& series,
                                                           const DailySplits* attribution) {
    static const int minimumBaselineDays = 14;
    static const double aloneShare = 0.75;
    static const double secondShare = 0.2;
    if (!attribution) return std::nullopt;
    const auto perDay = attribution->byDay();
    // Gives a day's apps only when their sum lies less than 0.5 from the series value: for 120, a
    // sum of 119.6 passes and 119.5 doesn't. The pointer reaches into perDay, so it is valid only
    // while that map lives.
    const auto attributed = [&](const QString& day) -> const std::map<QString, double>* {
        const auto value = series.find(day);
        const auto apps = perDay.find(day);
        if (value == series.end() || apps == perDay.end()) return nullptr;
        double sum = 0;
        for (const auto& [name, v] : apps->second) sum += v;
        if (!(std::abs(sum - value->second) < 0.5)) return nullptr;
        return &apps->second;
    };

    std::map<QString, std::map<QString, double>> forms;
    std::vector<std::map<QString, double>> baseline;
    for (const QString& day : DayMath::days(offsetDay(run.start, -28), offsetDay(run.start, -1)))
        if (const auto* apps = attributed(day)) baseline.push_back(normalizedApps(*apps, false, forms));
    // Baseline days that are missing or don't add up are merely left out, but at least 14 of the
    // 28 days before the run must remain for a median to be taken.
    if (std::ssize(baseline) < minimumBaselineDays) return std::nullopt;
    std::vector<std::map<QString, double>> runDays;
    for (const QString& day : DayMath::days(run.start, run.end)) {
        // A run day missing from the series is passed over. One that is in the series but whose
        // attribution doesn't add up ends the search, since the shares would then rest on only
        // part of the rise.
        if (!series.contains(day)) continue;
        const auto* apps = attributed(day);
        if (!apps) return std::nullopt;
        runDays.push_back(normalizedApps(*apps, true, forms));
    }
    if (runDays.empty()) return std::nullopt;

    QSet<QString> keys;
    for (const auto* days : {&baseline, &runDays})
        for (const auto& day : *days)
            for (const auto& [key, value] : day) keys.insert(key);
    std::vector<std::pair<QString, double>> extras;
    double total = 0;
    for (const QString& key : keys) {
        std::vector<double> usualValues;
        // An app absent on a baseline day counts as 0 there, so one seen on fewer than half of the
        // days has a usual level of 0.
        for (const auto& day : baseline) usualValues.push_back(day.contains(key) ? day.at(key) : 0);
        const double usual = SourceTrafficSpike::median(std::move(usualValues));
        double extra = 0;
        // Each day is cut off at zero before adding, so a weak day doesn't cancel a strong one.
        // With a usual level of 10 and run days of 30, 5 and 25, the extra is 20 + 0 + 15 = 35.
        for (const auto& day : runDays) extra += std::max((day.contains(key) ? day.at(key) : 0) - usual, 0.0);
        if (extra > 0) {
            extras.emplace_back(key, extra);
            total += extra;
        }
    }
    if (!(total > 0)) return std::nullopt;
    // Placeholders go only after total is complete, so their part of the rise still counts against
    // the named apps. With "unknown" at 40 and one app at 60, that app's share is 0.6 and it isn't
    // named.
    std::erase_if(extras, [](const auto& entry) { return isReferralPlaceholder(entry.first); });
    // The keys come from a hash set in no fixed order, so equal extras are ordered by key to keep
    // the result the same from run to run.
    std::sort(extras.begin(), extras.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    // Shows the spelling that carried the largest value over the run days. Baseline spellings
    // aren't recorded in forms.
    const auto displayName = [&](const QString& key) {
        QString best;
        double bestValue = -std::numeric_limits<double>::infinity();
        for (const auto& [form, value] : forms[key])
            if (value > bestValue) {  // forms ascend, so ties keep the first
                best = form;
                bestValue = value;
            }
        return best;
    };
    if (extras.empty()) return std::nullopt;
    // One app is enough at three quarters of the rise. Otherwise the second needs a fifth and both
    // together three quarters: 0.5 and 0.3 name both, 0.8 and 0.2 only the first, and 0.6 and 0.18
    // neither.
    if (extras[0].second / total >= aloneShare) return QStringList{displayName(extras[0].first)};
    if (extras.size() >= 2 && extras[1].second / total >= secondShare &&
        (extras[0].second + extras[1].second) / total >= aloneShare)
        return QStringList{displayName(extras[0].first), displayName(extras[1].first)};
    return std::nullopt;
}

Insight AppReferralDetector::insight(const SourceTrafficSpike::Run& run,
                                     const std::optional<QStringList>& apps,
                                     const InsightReviewInput& input) {
    const QString& app = input.appName;
    const QString usualText = run.baseline < 1
                                  ? QStringLiteral("almost none")
                                  : QStringLiteral("about %1/day").arg(wholeNumberText(run.baseline));
    const QString peakText = wholeNumberText(run.peak);
    const QString names = apps ? apps->join(QStringLiteral(" and ")) : QString();
    const QString span =
        run.start == run.end ? mediumDayLabel(run.start) : dayRangeWithYear(run.start, run.end);

    // Names and the app's name go in through one arg call with several arguments, which fills the
    // places in a single pass. Chained calls would treat a "%2" inside a name as a place to fill.
    QString title;
    if (!apps)
        title = run.isOpen ? QStringLiteral("People are finding %1 through other apps").arg(app)
                           : QStringLiteral("People found %1 through other apps").arg(app);
    else if (apps->size() == 1)
        title = run.isOpen ? QStringLiteral("%1 is sending %2 more traffic").arg(names, app)
                           : QStringLiteral("%1 sent %2 more traffic").arg(names, app);
    else
        title = run.isOpen ? QStringLiteral("%1 are sending %2 more traffic").arg(names, app)
                           : QStringLiteral("%1 drove the rise in %2\u2019s referrals").arg(names, app);

    const QString first =
        run.isOpen ? QStringLiteral(
                         "App-referrer impressions rose from %1 on %2 and remain elevated, peaking at "
                         "%3/day so far.")
                         .arg(usualText, mediumDayLabel(run.start), peakText)
                   : QStringLiteral(
                         "App-referrer impressions rose from %1 during %2, peaking at %3/day, then "
                         "returned to normal.")
                         .arg(usualText, span, peakText);
    const QString second =
        apps ? QStringLiteral("Apple attributes most of the increase to %1.").arg(names)
             : QStringLiteral(
                   "An in-app ad, cross-promotion, or shared link may explain the increase. In App Store "
                   "Connect, filter Analytics by App Referrer to see which apps are sending the traffic.");

    InsightChart chart;
    chart.style = InsightChart::Style::comparison;
    chart.title = QStringLiteral("App-referrer impressions per day");
    chart.unit = InsightChart::Unit::count;
    chart.points = {{QStringLiteral("Usual"), run.baseline, std::nullopt},
                    {QStringLiteral("Peak"), run.peak, std::nullopt}};
    chart.caption = dayRangeWithYear(run.start, run.end) + QLatin1Char('.');

    Insight card;
    card.rawKind = Insight::Kind(Insight::Kind::appReferralSurge).rawValue();
    card.severity = Insight::Severity::opportunity;
    card.day = run.start;
    card.title = title;
    card.detail = first + QLatin1Char(' ') + second;
    InsightPresentation presentation;
    presentation.summary =
        (run.isOpen ? QStringLiteral("Traffic from other apps is still elevated. ")
                    : QStringLiteral("Traffic from other apps rose, then returned to normal. ")) +
        (apps ? QStringLiteral("Most of the increase came from %1.").arg(names)
              : QStringLiteral("An ad, cross-promotion or shared link may explain it."));
    presentation.chart = std::move(chart);
    card.presentation = std::move(presentation);
    card.createdAt = input.now;
    return card;
}

}  // namespace orv
