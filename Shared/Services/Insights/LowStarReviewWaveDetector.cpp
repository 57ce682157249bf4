/*
 * Finds bursts of one- and two-star reviews by comparing each week with the app's own earlier
 * pace. waves() turns the reviews into running daily totals, slides a seven-day window over them
 * and tests it against a baseline of up to 26 weeks using poissonUpperTail(). detect() keeps the
 * recent waves, and insight() words them, adding a version or a country when one dominates. Days
 * are handled as day numbers inside the scan and as day strings in the results.
 */
#include "Services/Insights/LowStarReviewWaveDetector.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Catalog/AppStorePlatform.h"
#include "Services/Insights/DetectorText.h"

namespace orv {

namespace {

bool isLowStar(const CustomerReview& review) {
    return review.rating == 1 || review.rating == 2;
}

qint64 reviewDay(const CustomerReview& review) {
    return DayMath::dayNumber(InsightReviewInput::dayOf(review.createdDate));
}

}  // namespace

// The probability of n or more events when mean are expected. For n = 4 and mean = 1 the terms are
// about 0.0153, 0.0031, 0.0005 and so on, about 0.019 in all. A mean that is zero, negative or not
// a number gives 0 for a positive n.
double LowStarReviewWaveDetector::poissonUpperTail(int n, double mean) {
    if (n <= 0) return 1;
    if (!(mean > 0)) return 0;
    int sign = 0;
    // Worked out in logarithms because the power and the factorial would overflow for large k.
    // lgamma_r writes the sign to a local variable, where lgamma would use a global one shared by
    // threads.
    const auto logTerm = [&](int k) { return -mean + k * std::log(mean) - lgamma_r(k + 1.0, &sign); };
    if (n <= mean) {
        // At or below the mean the tail is near 1: one minus the lower tail, summed downward.
        double term = std::exp(logTerm(n - 1));
        double lower = term;
        for (int k = n - 1; k > 0 && term > 1e-17 * lower; --k) {
            term *= k / mean;
            lower += term;
        }
        return std::clamp(1 - lower, 0.0, 1.0);
    }
    // Here n is above the mean, so each factor mean / k is below 1 and the terms shrink until they
    // no longer matter. If the first term underflows to 0, the loop ends at once.
    double term = std::exp(logTerm(n));
    double sum = term;
    for (int k = n + 1; term > 1e-17 * sum; ++k) {
        term *= mean / k;
        sum += term;
    }
    return std::clamp(sum, 0.0, 1.0);
}

QString LowStarReviewWaveDetector::paceText(double perWeek) {
    // Rounded before the comparison, so 99.96 becomes 100 and is written as a whole number instead
    // of as "100.0".
    const double tenths = std::round(perWeek * 10) / 10;
    if (tenths < 100) return formatNumber(tenths, 1);
    return wholeNumberText(perWeek);
}

// The platform prefix keeps equal version numbers on different platforms apart when labels are
// counted. A review without a platform is labelled like an iOS one, by the bare number.
std::optional<QString> LowStarReviewWaveDetector::versionLabel(const CustomerReview& review) {
    if (!review.versionString) return std::nullopt;
    const QString version = AppEvent::versionNumber(*review.versionString);
    if (review.platform && *review.platform != QLatin1String("IOS"))
        return *review.platform + QLatin1Char(' ') + version;
    return version;
}

QList<LowStarReviewWaveDetector::Wave> LowStarReviewWaveDetector::waves(const QList<CustomerReview>& reviews,
                                                                        const QString& through) {
    QList<Wave> found;
    if (reviews.isEmpty()) return found;
    qint64 first = reviewDay(reviews.first());
    // The reviews may come in any order, so the earliest day has to be searched for.
    for (const CustomerReview& review : reviews) first = std::min(first, reviewDay(review));
    const qint64 last = DayMath::dayNumber(through);
    if (last < first) return found;
    const auto size = static_cast<size_t>(last - first + 1);
    // One slot more than there are days: slot i will hold the total of the first i days, and slot
    // 0 stays 0. A range then costs one subtraction, however long it is.
    std::vector<int> allSums(size + 1, 0);
    std::vector<int> lowSums(size + 1, 0);
    for (const CustomerReview& review : reviews) {
        const qint64 day = reviewDay(review);
        // Later reviews are skipped because their index would lie beyond the arrays.
        if (day > last) continue;
        ++allSums[day - first + 1];
        if (isLowStar(review)) ++lowSums[day - first + 1];
    }
    for (size_t i = 1; i <= size; ++i) {
        allSums[i] += allSums[i - 1];
        lowSums[i] += lowSums[i - 1];
    }
    // Counts over day numbers a..b (inclusive), clipped to the scanned days.
    const auto countIn = [&](const std::vector<int>& sums, qint64 a, qint64 b) {
        a = std::max(a, first);
        b = std::min(b, last);
        return b < a ? 0 : sums[b - first + 1] - sums[a - first];
    };

    // The earliest day with a full baseline: the window covers d-6 to d, and the 56 days from
    // first to first + 55 lie before it.
    qint64 d = first + 62;
    while (d <= last) {
        const int lowW = countIn(lowSums, d - 6, d);
        const int allW = countIn(allSums, d - 6, d);
        // The baseline ends the day before the window, so a burst does not raise its own expected
        // pace. It reaches back to d-188, which makes 182 days at most.
        const qint64 baseStart = std::max(d - 188, first);
        const qint64 baseDays = d - 7 - baseStart + 1;
        if (lowW < 4 || baseDays < 56) {
            ++d;
            continue;
        }
        const int lowB = countIn(lowSums, baseStart, d - 7);
        const int allB = countIn(allSums, baseStart, d - 7);
        // The expected low-star reviews per week. The added 1 keeps it above zero for an app that
        // had none: 25 in 182 days gives 26 * 7 / 182 = 1.
        const double lambda = (lowB + 1) * 7.0 / static_cast<double>(baseDays);
        const double share = static_cast<double>(lowW) / std::max(allW, 1);
        // Guards against a rise in reviews of all ratings. With 25 low of 100 before, the week's
        // share must reach 0.375. The cap at 0.9 matters for poorly rated apps: a usual share of
        // 0.7 would otherwise demand 1.05, which no week can reach.
        const bool shareHigh = allB == 0 || share >= std::min(1.5 * lowB / allB, 0.9);
        // All three tests must hold. With lambda at 1, six low-star reviews have a chance of about
        // 0.0006 and fail, while seven have about 0.00008 and pass.
        if (!(lowW >= 3 * lambda) || !shareHigh || !(poissonUpperTail(lowW, lambda) <= 0.0001)) {
            ++d;
            continue;
        }
        // Extends the wave while the following windows stay high. Lambda stays as it was on day d,
        // so the wave's own reviews do not lift the bar while it runs.
        qint64 runEnd = d;
        qint64 next = d + 1;
        while (next <= last && countIn(lowSums, next - 6, next) >= std::max(3 * lambda, 4.0)) runEnd = next++;

        // Looks for the start within the first window that makes the count up to d least likely.
        // The expected number shrinks with the span: with 4 reviews on d-1, 3 on d and lambda at
        // 1, starting at d-1 expects 2/7 instead of 1, so the wave starts there. Equal chances
        // keep the earlier day.
        qint64 best = d - 6;
        double bestP = 2;
        for (qint64 x = d - 6; x <= d; ++x) {
            const int c = countIn(lowSums, x, d);
            const double p = c < 4 ? 1.0 : poissonUpperTail(c, (d - x + 1) * lambda / 7);
            if (x == d - 6 || p < bestP) {
                best = x;
                bestP = p;
            }
        }
        // The chosen span holds at least four low-star reviews, so this search ends no later than
        // d.
        qint64 start = best;
        while (countIn(lowSums, start, start) == 0) ++start;
        // Windows stay high for days after the last bad review, so runEnd can lie on a quiet day.
        // The last window also holds at least four, which stops the search.
        qint64 end = runEnd;
        while (countIn(lowSums, end, end) == 0) --end;

        Wave wave;
        wave.start = DayMath::dayString(start);
        wave.end = DayMath::dayString(end);
        for (const CustomerReview& review : reviews) {
            const qint64 day = reviewDay(review);
            if (isLowStar(review) && day >= start && day <= end) wave.reviews.append(review);
        }
        // Oldest first, so the searches through these reviews later on find the earliest match.
        std::stable_sort(
            wave.reviews.begin(), wave.reviews.end(),
            [](const CustomerReview& a, const CustomerReview& b) { return a.createdDate < b.createdDate; });
        wave.count = static_cast<int>(wave.reviews.size());
        // Uses the plain count without the added 1, so it can be 0; the card then says how many
        // weeks had none. Those weeks are rounded down: 62 days count as 8.
        wave.usualPerWeek = lowB * 7.0 / static_cast<double>(baseDays);
        wave.baselineWeeks = static_cast<int>(baseDays / 7);
        found.append(std::move(wave));
        if (next > last) break;
        // Goes on with the day that ended the run, so the days inside the run are not tested again
        // and reported twice.
        d = next;
    }
    return found;
}

std::optional<std::pair<QString, int>> LowStarReviewWaveDetector::mostCommon(
    const std::map<QString, int>& counts) {
    // The map is walked in key order and a later value must be strictly more common, so a tie goes
    // to the key that sorts first.
    std::optional<std::pair<QString, int>> best;
    for (const auto& [value, count] : counts)
        if (!best || count > best->second) best = std::make_pair(value, count);
    return best;
}

// Missing values are not counted as candidates, but count still includes them. Two thirds are
// needed: 4 of 6 is enough, while 7 reviews need 5.
std::optional<std::pair<QString, int>> LowStarReviewWaveDetector::dominantValue(
    const QList<std::optional<QString>>& values, int count) {
    std::map<QString, int> counts;
    for (const auto& value : values)
        if (value) ++counts[*value];
    const auto best = mostCommon(counts);
    if (!best || !(static_cast<double>(best->second) >= count * 2.0 / 3.0)) return std::nullopt;
    return best;
}

// The label joins platform and number, so a review with that label is looked up to get the two
// apart again. Its version string is certain to be set, since versionLabel() gives no label
// without one.
std::optional<QString> LowStarReviewWaveDetector::versionSentence(const std::pair<QString, int>& dominant,
                                                                  const Wave& wave) {
    const auto review = std::find_if(wave.reviews.begin(), wave.reviews.end(), [&](const CustomerReview& r) {
        return versionLabel(r) == dominant.first;
    });
    if (review == wave.reviews.end()) return std::nullopt;
    const QString platform = review->platform && *review->platform != QLatin1String("IOS")
                                 ? QStringLiteral("the ") +
                                       AppStorePlatform::presentation(*review->platform).displayName +
                                       QStringLiteral(" app\u2019s ")
                                 : QString();
    return QStringLiteral("%1 of the %2 are on %3version %4.")
        .arg(QString::number(dominant.second), QString::number(wave.count), platform,
             AppEvent::versionNumber(*review->versionString));
}

std::optional<InsightChart> LowStarReviewWaveDetector::weeklyChart(const Wave& wave,
                                                                   const QList<CustomerReview>& reviews) {
    if (reviews.isEmpty()) return std::nullopt;
    qint64 first = reviewDay(reviews.first());
    for (const CustomerReview& review : reviews) first = std::min(first, reviewDay(review));
    InsightChart chart;
    const qint64 end = DayMath::dayNumber(wave.end);
    // Up to twelve adjoining weeks, oldest first, counted back from the end of the wave: the first
    // runs from end - 83 to end - 77, the last from end - 6 to end.
    for (int k = 11; k >= 0; --k) {
        const qint64 periodEnd = end - 7 * k;
        const qint64 periodStart = periodEnd - 6;
        // A week that began before the earliest review is left out, because a partly covered week
        // would look falsely quiet.
        if (periodStart < first) continue;
        const auto low = std::count_if(reviews.begin(), reviews.end(), [&](const CustomerReview& r) {
            const qint64 day = reviewDay(r);
            return isLowStar(r) && day >= periodStart && day <= periodEnd;
        });
        const QString start = DayMath::dayString(periodStart);
        chart.points.append({shortDayLabel(start), static_cast<double>(low), start});
    }
    chart.style = InsightChart::Style::weeklyTrend;
    chart.title = QStringLiteral("1\u20132\u2605 reviews per week");
    chart.unit = InsightChart::Unit::count;
    chart.caption = QStringLiteral("Seven-day periods ending %1.").arg(mediumDayLabel(wave.end));
    if (!chart.isWellFormed()) return std::nullopt;
    return chart;
}

QList<Insight> LowStarReviewWaveDetector::detect(const InsightReviewInput& input) const {
    if (!input.reviews) return {};
    // Days after the reviews were fetched have no data and must not be read as days without
    // reviews, so the scan stops at the fetch day.
    const QString end = std::min(InsightReviewInput::dayOf(input.reviews->fetchedAt), input.today);
    const QString cutoff = offsetDay(input.today, -30);
    QList<Insight> found;
    // The whole history is scanned, but a wave is reported only if it started within the last 30
    // days. One that started earlier and is still running is left out.
    for (const Wave& wave : waves(input.reviews->reviews, end))
        if (wave.start >= cutoff) found.append(insight(wave, input.reviews->reviews, input.now));
    return found;
}

Insight LowStarReviewWaveDetector::insight(const Wave& wave, const QList<CustomerReview>& reviews,
                                           const QDateTime& now) {
    QList<std::optional<QString>> versions;
    QList<std::optional<QString>> territories;
    for (const CustomerReview& review : wave.reviews) {
        versions.append(versionLabel(review));
        territories.append(review.territory);
    }
    const auto version = dominantValue(versions, wave.count);
    const auto territory = dominantValue(territories, wave.count);

    QStringList sentences;
    const QString when = wave.start == wave.end
                             ? QStringLiteral("on ") + mediumDayLabel(wave.start)
                             : QStringLiteral("between ") + dayRangeWithYear(wave.start, wave.end);
    sentences.append(
        QStringLiteral("%1 one- and two-star reviews arrived %2. ").arg(QString::number(wave.count), when) +
        (wave.usualPerWeek > 0
             ? QStringLiteral("Before this, the app got about %1 a week.").arg(paceText(wave.usualPerWeek))
             : QStringLiteral("Before this, the app had none in %1 weeks.").arg(wave.baselineWeeks)));
    // A country is worth naming just when it is unusual for this app. Over the 182 days before the
    // wave, 40 of 100 reviews from it let the sentence through and 50 of 100 do not. With no
    // earlier reviews, it counts as unusual.
    if (territory) {
        const QString from = offsetDay(wave.start, -182);
        int before = 0;
        int same = 0;
        for (const CustomerReview& review : reviews) {
            const QString day = InsightReviewInput::dayOf(review.createdDate);
            if (day < from || day >= wave.start) continue;
            ++before;
            if (review.territory == territory->first) ++same;
        }
        const bool unusual = before == 0 || static_cast<double>(same) / before < 0.5;
        // Always finds a review, because the dominant territory was counted from these same
        // reviews.
        const auto first =
            std::find_if(wave.reviews.begin(), wave.reviews.end(),
                         [&](const CustomerReview& r) { return r.territory == territory->first; });
        const auto place = first->territoryName();
        if (unusual && place)
            sentences.append(
                QStringLiteral("%1 of the %2 are from %3.")
                    .arg(QString::number(territory->second), QString::number(wave.count), *place));
    }
    if (version)
        if (const auto sentence = versionSentence(*version, wave)) sentences.append(*sentence);
    sentences.append(
        QStringLiteral("A sudden wave like this often means something changed outside a release: a server "
                       "problem, a price change, a "
                       "purchase that fails, or a feature changed on your backend. Read these reviews for "
                       "what they have in common."));

    Insight card;
    card.rawKind = Insight::Kind(Insight::Kind::lowStarReviewWave).rawValue();
    card.severity = Insight::Severity::problem;
    // Dated to the start of the wave, not to today, so later runs that find the same start give
    // the card the same day.
    card.day = wave.start;
    if (version) card.subject = version->first;
    card.title = QStringLiteral("A wave of 1\u20132\u2605 reviews");
    card.detail = sentences.join(QLatin1Char(' '));
    InsightPresentation presentation;
    presentation.summary =
        QStringLiteral(
            "%1 one- and two-star reviews since %2, well above the app\u2019s usual pace. Read them "
            "for a common cause.")
            .arg(QString::number(wave.count), shortDayLabel(wave.start));
    presentation.chart = weeklyChart(wave, reviews);
    card.presentation = std::move(presentation);
    card.createdAt = now;
    return card;
}

}  // namespace orv
