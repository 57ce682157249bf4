/*
 * Finds lasting falls and rises in daily proceeds and explains each one. detect reduces the daily
 * metrics to readings, then hands proceeds and purchases to DropScan once per direction, with
 * isSignificantShift deciding whether a window counts. For each recent episode, means averages the
 * same readings before and during it, and Explanation splits the change into factors whose
 * logarithms add up, so that causes can rank them by share. sentences words that ranking for the
 * detail and the summary, and insight assembles the card and its chart. Nothing is kept between
 * calls.
 */
#include "Services/Insights/ProceedsChangeDetector.h"

#include <algorithm>
#include <cmath>

#include "Services/Insights/CountShift.h"
#include "Services/Insights/DetectorText.h"

namespace orv {

namespace {

using Cause = ProceedsChangeDetector::Explanation::Cause;

// Units are taken as net of refunds, so refunds are added back: 9 units and 1 refund make 10
// purchases.
double grossPurchases(const ProceedsChangeDetector::Means& m) {
    return m.purchases + m.refunds;
}

// Returns 0 for a period without purchases, which the "No one cause" sentence can meet because it
// is also used when contributions gives up.
double perPurchaseOf(const ProceedsChangeDetector::Means& m) {
    return m.purchases > 0 ? m.proceeds / m.purchases : 0;
}

}  // namespace

QString ProceedsChangeDetector::countText(double value) {
    // The negated comparison also sends NaN to "0".
    if (!(value > 0)) return QStringLiteral("0");
    // Rounding comes before formatting, so 99.96 becomes 100.0 and, with the ending cut below,
    // reads "100".
    QString text = value >= 100 ? wholeNumberText(value) : formatNumber(std::round(value * 10) / 10, 1);
    if (text.endsWith(QLatin1String(".0"))) text.chop(2);
    return text;
}

QString ProceedsChangeDetector::moneyText(double value) {
    if (!(value >= 0)) value = 0;
    if (value >= 100) return QStringLiteral("$") + wholeNumberText(value);
    return currencySymbol(QStringLiteral("USD")) + formatNumber(value, 2);
}

// Keeps the days before today that have report data, settled proceeds and finite numbers. A
// skipped day is simply absent, so later averages divide by the days present and never treat a gap
// as zero.
std::map<QString, ProceedsChangeDetector::Reading> ProceedsChangeDetector::readings(
    const InsightReviewInput& input) {
    std::map<QString, Reading> readings;
    for (auto it = input.daily.begin(); it != input.daily.end() && it->first < input.today; ++it) {
        const DailyMetrics& m = it->second;
        if (!m.hasReportData || !m.isSettled(QStringLiteral("proceeds")) || !std::isfinite(m.proceeds))
            continue;
        if (!std::isfinite(m.units) || !std::isfinite(m.refunds)) continue;
        Reading reading{m.proceeds, m.units, m.refunds, std::nullopt};
        // Missing or unsettled downloads leave only this field empty and the day still counts for
        // proceeds. Testing the sum is enough, since a non-finite part makes the sum non-finite
        // too.
        if (m.isSettled(QStringLiteral("firstTimeDownloads")) && m.isSettled(QStringLiteral("redownloads")) &&
            std::isfinite(m.firstTimeDownloads + m.redownloads))
            reading.downloads = m.firstTimeDownloads + m.redownloads;
        readings.emplace_hint(readings.end(), it->first, reading);
    }
    // Drops the leading days with zero proceeds, so time before the app first earned can't serve
    // as a reference. Zero days after that stay, and if every day is zero the result is empty.
    const auto earning =
        std::find_if(readings.begin(), readings.end(), [](const auto& r) { return r.second.proceeds != 0; });
    readings.erase(readings.begin(), earning);
    return readings;
}

// Averages over the days from `from` through `through`, both included. With no reading in the
// range the amounts stay 0 and downloads stays empty.
ProceedsChangeDetector::Means ProceedsChangeDetector::means(const QString& from, const QString& through,
                                                            const std::map<QString, Reading>& readings) {
    Means sums;
    int days = 0;
    double downloads = 0;
    int downloadDays = 0;
    for (auto it = readings.lower_bound(from); it != readings.end() && it->first <= through; ++it) {
        sums.proceeds += it->second.proceeds;
        sums.purchases += it->second.purchases;
        sums.refunds += it->second.refunds;
        ++days;
        if (it->second.downloads) {
            downloads += *it->second.downloads;
            ++downloadDays;
        }
    }
    if (days > 0) {
        sums.proceeds /= days;
        sums.purchases /= days;
        sums.refunds /= days;
    }
    // Downloads have their own day count: 28 readings of which 20 know their downloads are divided
    // by 20, not 28.
    if (downloadDays > 0) sums.downloads = downloads / downloadDays;
    return sums;
}

// Total proceeds over total purchases, not a mean of daily ratios, so days with few purchases
// don't sway it. The companions are read as purchases. Empty when either total is not above 0,
// which also spares callers a division by zero.
std::optional<double> ProceedsChangeDetector::perPurchase(const DropScan::Reference& reference) {
    double values = 0;
    double purchases = 0;
    for (const double v : reference.values) values += v;
    for (const double c : reference.companions) purchases += c;
    if (!(values > 0) || !(purchases > 0)) return std::nullopt;
    return values / purchases;
}

// Judges whether the window's total is far enough from what the reference level predicts. Money is
// divided by the reference's proceeds per purchase, giving purchase equivalents that can be tested
// like counts. Both size and significance must pass.
bool ProceedsChangeDetector::isSignificantShift(const std::vector<double>& window,
                                                const DropScan::Reference& reference, bool rising) {
    double S = 0;
    for (const double v : window) S += v;
    const double L = reference.level;
    const double E = L * static_cast<double>(window.size());
    // The total must differ by at least 30% in the asked direction, with a tiny allowance for
    // floating-point error. At a level of $50 over 7 days, E is 350, so a fall needs 245 or less.
    // The negated form makes NaN fail.
    if (rising ? !(S >= 1.3 * E - 1e-9) : !(S <= 0.7 * E + 1e-9)) return false;
    const auto u = perPurchase(reference);
    // Needs at least 30 expected purchases: 350 at $5 each is 70 and passes. A level of 0 fails
    // here, so a start from nothing is never reported as a rise.
    if (!u || !(E / *u >= 30)) return false;
    QList<CountShift::Block> blocks;
    for (const auto& block : DropScan::weeklyBlocks(reference.days)) {
        double sum = 0;
        for (const double v : block) sum += v;
        // A week whose refunds push its sum below zero counts as 0, because a count can't be
        // negative.
        blocks.append({(sum > 0 ? sum : 0) / *u, static_cast<double>(block.size())});
    }
    // Measures how much the weekly blocks vary; a larger Q shrinks z, so an erratic reference
    // needs a bigger shift.
    const double Q = CountShift::dispersion(blocks, L / *u);
    const double m = static_cast<double>(window.size()) * L / *u;
    double referenceSum = 0;
    for (const double v : reference.values) referenceSum += v;
    const double T = referenceSum / *u;
    if (!(m > 0) || !(T > 0)) return false;
    // Compares square roots, which gives counts a nearly constant spread; m / T + 1 adds the
    // uncertainty of the reference itself. With 42 purchase equivalents against m = 70, T = 280
    // and Q = 1, z is about -3.36 and the fall counts; with Q = 2 it is about -2.38 and does not.
    const double z =
        2 * (std::sqrt(std::max(S, 0.0) / *u + 0.375) - std::sqrt(m + 0.375)) / std::sqrt(Q * (m / T + 1));
    return rising ? z >= 3 : z <= -3;
}

// Both averages must be above 0, since they are used as divisors and inside logarithms.
bool ProceedsChangeDetector::Explanation::downloadsKnown() const {
    return before.downloads && after.downloads && *before.downloads > 0 && *after.downloads > 0;
}

// Proceeds equal downloads × purchases per download × share not refunded × proceeds per purchase.
// The logarithm of each factor's change therefore adds up to the logarithm of the whole change. If
// downloads halve and the rest holds, downloads gets about -0.69 and the others 0. Empty when
// proceeds or purchases are not above 0 on either side.
std::vector<std::pair<Cause, double>> ProceedsChangeDetector::Explanation::contributions() const {
    const Means& b = before;
    const Means& a = after;
    if (!(b.proceeds > 0) || !(a.proceeds > 0) || !(b.purchases > 0) || !(a.purchases > 0)) return {};
    std::vector<std::pair<Cause, double>> parts;
    if (downloadsKnown()) {
        parts.emplace_back(Cause::downloads, std::log(*a.downloads / *b.downloads));
        parts.emplace_back(Cause::purchases,
                           std::log((grossPurchases(a) / *a.downloads) / (grossPurchases(b) / *b.downloads)));
    } else {
        // Without downloads the first two factors merge into purchases alone, and the sum stays
        // the same.
        parts.emplace_back(Cause::purchases, std::log(grossPurchases(a) / grossPurchases(b)));
    }
    // This factor is the share not refunded, so a positive value means fewer refunds.
    parts.emplace_back(Cause::refunds,
                       std::log((a.purchases / grossPurchases(a)) / (b.purchases / grossPurchases(b))));
    parts.emplace_back(Cause::perPurchase, std::log((a.proceeds / a.purchases) / (b.proceeds / b.purchases)));
    return parts;
}

// Names one cause, two, or none if the change is too spread out. Shares of 0.72 and 0.28 give one,
// 0.5, 0.3 and 0.2 give two, and 0.6, 0.2 and 0.2 give none.
std::vector<Cause> ProceedsChangeDetector::Explanation::causes() const {
    const auto parts = contributions();
    double t = 0;
    for (const auto& [cause, value] : parts) t += value;
    // Also covers an empty list of contributions.
    if (t == 0) return {};
    std::vector<std::pair<Cause, double>> kept;
    double keptSum = 0;
    // Only factors pushing the same way as the total are kept, so the shares below are of that
    // push and not of the net change.
    for (const auto& [cause, value] : parts)
        if (value * t > 0) {
            kept.emplace_back(cause, value);
            keptSum += value;
        }
    // keptSum has the sign of every kept value, so shares come out positive for falls as well.
    for (auto& part : kept) part.second /= keptSum;
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& x, const auto& y) { return x.second > y.second; });
    if (kept.empty()) return {};
    if (kept[0].second >= 0.7) return {kept[0].first};
    if (kept.size() >= 2 && kept[1].second >= 0.25 && kept[0].second + kept[1].second >= 0.7)
        return {kept[0].first, kept[1].first};
    return {};
}

// Returns the detail sentence and the summary suffix. A non-empty causes() implies that
// contributions found positive purchases and proceeds on both sides, which the clauses rely on
// when they divide.
std::pair<QString, QString> ProceedsChangeDetector::Explanation::sentences(bool rising) const {
    const Means& b = before;
    const Means& a = after;
    const QString moved = rising ? QStringLiteral("rose") : QStringLiteral("fell");
    // Refunds move against proceeds, so their clause needs the opposite verb.
    const QString other = rising ? QStringLiteral("fell") : QStringLiteral("rose");
    const bool known = downloadsKnown();
    const auto clause = [&](Cause cause) -> QString {
        switch (cause) {
            case Cause::downloads:
                return QStringLiteral("downloads %1 from about %2 to %3 a day")
                    .arg(moved, countText(b.downloads.value_or(0)), countText(a.downloads.value_or(0)));
            case Cause::purchases:
                if (known)
                    return QStringLiteral("purchases for every 100 downloads %1 from about %2 to %3")
                        .arg(moved, countText(grossPurchases(b) / *b.downloads * 100),
                             countText(grossPurchases(a) / *a.downloads * 100));
                return QStringLiteral("purchases %1 from about %2 to %3 a day")
                    .arg(moved, countText(grossPurchases(b)), countText(grossPurchases(a)));
            case Cause::refunds:
                return QStringLiteral("refunds for every 100 purchases %1 from about %2 to %3")
                    .arg(other, countText(b.refunds / grossPurchases(b) * 100),
                         countText(a.refunds / grossPurchases(a) * 100));
            case Cause::perPurchase:
                return QStringLiteral("each purchase earned about %1 after Apple\u2019s cut, %2 from %3")
                    .arg(moneyText(perPurchaseOf(a)), rising ? "up" : "down", moneyText(perPurchaseOf(b)));
        }
        return {};
    };
    const std::vector<Cause> found = causes();
    QString sentence;
    if (found.size() == 2) {
        sentence = QStringLiteral("Mostly because %1, and %2.").arg(clause(found[0]), clause(found[1]));
    } else if (found.size() == 1) {
        sentence = QStringLiteral("Mostly because %1.").arg(clause(found[0]));
        if (found[0] == Cause::perPurchase)
            sentence += QStringLiteral(
                " A price change, a sale, a different mix of plans or a change in Apple\u2019s "
                "commission can each do this.");
    } else {
        // Each arg call fills only its own literal, so the numbering restarts at %1 in the last
        // part.
        sentence =
            QStringLiteral("No one cause stands out. ") +
            (known ? QStringLiteral("Downloads went from about %1 to %2 a day, purchases")
                         .arg(countText(*b.downloads), countText(*a.downloads))
                   : QStringLiteral("Purchases went")) +
            QStringLiteral(" from about %1 to %2 a day, and each purchase earned about %3 instead of %4.")
                .arg(countText(grossPurchases(b)), countText(grossPurchases(a)), moneyText(perPurchaseOf(a)),
                     moneyText(perPurchaseOf(b)));
    }
    // With no cause, the summary ends after the percentage.
    if (found.empty()) return {sentence, QString()};
    QStringList phrases;
    bool perPurchase = false;
    // Walks a fixed order rather than the ranking, so the summary always lists causes the same
    // way. Proceeds per purchase is held back because it needs a clause of its own, as in " Mostly
    // fewer downloads, and each purchase earned less."
    for (const Cause cause : {Cause::downloads, Cause::purchases, Cause::refunds, Cause::perPurchase}) {
        if (std::find(found.begin(), found.end(), cause) == found.end()) continue;
        switch (cause) {
            case Cause::downloads:
                phrases.append(rising ? QStringLiteral("more downloads") : QStringLiteral("fewer downloads"));
                break;
            case Cause::purchases:
                phrases.append(
                    (rising ? QStringLiteral("more purchases") : QStringLiteral("fewer purchases")) +
                    (known ? QStringLiteral(" per download") : QString()));
                break;
            case Cause::refunds:
                phrases.append(rising ? QStringLiteral("fewer refunds") : QStringLiteral("more refunds"));
                break;
            case Cause::perPurchase:
                perPurchase = true;
                break;
        }
    }
    const QString earned = rising ? QStringLiteral("more") : QStringLiteral("less");
    QString suffix;
    if (perPurchase)
        suffix = phrases.isEmpty() ? QStringLiteral(" Each purchase earned %1.").arg(earned)
                                   : QStringLiteral(" Mostly %1, and each purchase earned %2.")
                                         .arg(phrases.join(QStringLiteral(" and ")), earned);
    else
        suffix = QStringLiteral(" Mostly %1.").arg(phrases.join(QStringLiteral(" and ")));
    return {sentence, suffix};
}

QList<Insight> ProceedsChangeDetector::detect(const InsightReviewInput& input) const {
    const auto byDay = readings(input);
    if (byDay.empty()) return {};
    std::map<QString, double> proceeds;
    std::map<QString, double> purchases;
    for (const auto& [day, reading] : byDay) {
        proceeds.emplace_hint(proceeds.end(), day, reading.proceeds);
        purchases.emplace_hint(purchases.end(), day, reading.purchases);
    }
    // An episode that started exactly 60 days ago is still told.
    const QString cutoff = offsetDay(input.today, -60);
    QList<Insight> found;
    // Falls are scanned first, which puts them first in the result.
    for (const bool rising : {false, true}) {
        const auto test = [rising](const std::vector<double>& window, const DropScan::Reference& reference) {
            return isSignificantShift(window, reference, rising);
        };
        for (const DropScan::Episode& episode : DropScan::shiftEpisodes(proceeds, purchases, rising, test)) {
            if (episode.start < cutoff) continue;
            // The causes come from averages over the episode's two day ranges, while the card's
            // headline amounts use the episode's own level and reference.
            const Explanation explanation{means(episode.referenceStart, episode.referenceEnd, byDay),
                                          means(episode.start, episode.end, byDay)};
            found.append(insight(episode, rising, explanation, input.appName, input.now));
        }
    }
    return found;
}

Insight ProceedsChangeDetector::insight(const DropScan::Episode& episode, bool rising,
                                        const Explanation& explanation, const QString& appName,
                                        const QDateTime& now) {
    // A level of $35 against $50 gives 30. The reference must not be 0: the ratio would not be
    // finite and couldn't be converted to an integer.
    const auto percent =
        static_cast<qint64>(std::round(std::abs(episode.level / episode.reference - 1) * 100));
    const auto [sentence, suffix] = explanation.sentences(rising);
    const QString started = mediumDayLabel(episode.start);
    Insight card;
    card.rawKind =
        Insight::Kind(rising ? Insight::Kind::proceedsRose : Insight::Kind::proceedsDropped).rawValue();
    card.severity = rising ? Insight::Severity::celebration : Insight::Severity::problem;
    card.day = episode.start;
    card.title = rising ? QStringLiteral("Proceeds rose") : QStringLiteral("Proceeds dropped");
    // All values go in through one arg call, so a "%1" inside an app name is not replaced again.
    // The last arg reaches only the closing advice.
    card.detail =
        QStringLiteral("From %1, %2 earned about %3 a day in proceeds, %4 %5% from about %6 a day in %7. ")
            .arg(dayRangeWithYear(episode.start, episode.end), appName, moneyText(episode.level),
                 rising ? "up" : "down", QString::number(percent), moneyText(episode.reference),
                 episode.referenceDescription(rising)) +
        sentence + QStringLiteral(" ") +
        (rising
             ? QStringLiteral(
                   "Look at what changed around %1, such as a release, a price change or a campaign, so you "
                   "know what worked.")
             : QStringLiteral(
                   "Check what changed around %1, such as a release, a price change or a campaign that "
                   "ended."))
            .arg(started);
    InsightPresentation presentation;
    presentation.summary =
        QStringLiteral("Proceeds %1 %2%.").arg(rising ? "rose" : "dropped", QString::number(percent)) +
        suffix;
    InsightChart chart;
    chart.style = InsightChart::Style::comparison;
    chart.title = QStringLiteral("Proceeds per day");
    chart.unit = InsightChart::Unit::money;
    // Bars stop at 0, as refunds can make a day range's proceeds negative.
    chart.points = {{InsightPresentation::rangeLabel(episode.referenceStart, episode.referenceEnd),
                     episode.reference >= 0 ? episode.reference : 0, std::nullopt},
                    {InsightPresentation::rangeLabel(episode.start, episode.end),
                     episode.level >= 0 ? episode.level : 0, std::nullopt}};
    chart.caption = QStringLiteral("Change began %1. After Apple\u2019s cut, in US dollars.").arg(started);
    presentation.chart = std::move(chart);
    card.presentation = std::move(presentation);
    card.createdAt = now;
    return card;
}

}  // namespace orv
