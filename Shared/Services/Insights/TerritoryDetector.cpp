/*
 * Watches first-time downloads per territory for two events: a steady territory dropping to zero,
 * and a long-silent one starting to download. detect() copies each territory's column of the daily
 * table into one reused buffer, lets quietRuns() and firstArrival() search it, and builds cards
 * from the events that began within the last 30 days. The searches work on row positions, with
 * values and days side by side, and need the days in ascending order. A territory can yield
 * several quiet cards and one arrival card.
 */
#include "Services/Insights/TerritoryDetector.h"

#include <algorithm>

#include "Catalog/Territories.h"
#include "Services/Insights/DetectorText.h"
#include "Services/Insights/SourceTrafficSpike.h"

namespace orv {

const std::optional<QString>& TerritoryDetector::downloadsReportName() {
    return firstTimeDownloadsReportName();
}

// Empty when there is no report name, so detect() checks the name before it calls first() on this
// list.
QList<BreakdownNeed> TerritoryDetector::breakdownNeeds() const {
    const auto& report = downloadsReportName();
    if (!report) return {};
    return {BreakdownNeed(*report, BreakdownDimension::territory, {QStringLiteral("firstTimeDownloads")})};
}

// Walks the column once, taking each unbroken stretch of zeros as a candidate and judging it
// against the days just before it. values must have an entry for each of days.
std::vector<TerritoryDetector::QuietRun> TerritoryDetector::quietRuns(
    const std::vector<double>& values, const QStringList& days,
    const std::function<std::vector<double>(qsizetype day)>& baselineOf) {
    std::vector<QuietRun> runs;
    const auto valueAt = [&](qsizetype i) { return values[static_cast<size_t>(i)]; };
    qsizetype i = 0;
    while (i < days.size()) {
        if (valueAt(i) != 0) {
            ++i;
            continue;
        }
        // b ends on the last zero of the stretch, and j is the first row after it, or days.size()
        // if the zeros reach the end.
        qsizetype b = i;
        while (b + 1 < days.size() && valueAt(b + 1) == 0) ++b;
        const qsizetype j = b + 1;
        const int quietDays = static_cast<int>(b - i + 1);
        // This local values holds the baseline and hides the parameter; valueAt() still reads the
        // full column it captured.
        const std::vector<double> values = baselineOf(i);
        const double median = SourceTrafficSpike::median(values);
        const auto active = std::count_if(values.begin(), values.end(), [](double v) { return v > 0; });
        // The longer the silence, the smaller the territory that may count: a median of 2 needs 10
        // quiet days to reach 20, and a median of 4 needs 5. Higher medians still need 5. With 28
        // baseline days, 20 must have downloads, as 19 falls short of 19.6.
        if (values.size() >= 21 && median >= 2 &&
            static_cast<double>(active) >= 0.7 * static_cast<double>(values.size()) && quietDays >= 5 &&
            median * quietDays >= 20) {
            QuietRun run{days[i], days[b], median, quietDays, std::nullopt};
            // Left unset when the zeros run to the last day, which is how quietInsight() tells an
            // ongoing silence from a finished pause.
            if (j < days.size()) run.resumed = days[j];
            runs.push_back(std::move(run));
        }
        i = j;
    }
    return runs;
}

// Looks only at the first day ever with downloads in the table, so a territory can arrive once at
// most.
std::optional<TerritoryDetector::Arrival> TerritoryDetector::firstArrival(const std::vector<double>& values,
                                                                          const QStringList& days) {
    qsizetype first = -1;
    for (qsizetype i = 0; i < days.size() && first < 0; ++i)
        if (values[static_cast<size_t>(i)] > 0) first = i;
    // The index equals the number of silent rows before the first download, so 90 or more are
    // needed. It also covers a column with no downloads, where first is still -1.
    if (first < 90) return std::nullopt;
    Arrival arrival;
    arrival.day = days[first];
    arrival.silentDays = static_cast<int>(first);
    // The count takes in 14 calendar days including the first. An arrival can pass before they are
    // over, and its numbers then grow as days are added.
    const QString last = offsetDay(arrival.day, 13);
    for (qsizetype i = first; i < days.size() && days[i] <= last; ++i) {
        const double value = values[static_cast<size_t>(i)];
        arrival.downloads += value;
        if (value > 0) ++arrival.activeDays;
    }
    // Five downloads on one day are not enough; they must fall on at least three different days.
    if (!(arrival.downloads >= 5) || arrival.activeDays < 3) return std::nullopt;
    return arrival;
}

QList<Insight> TerritoryDetector::detect(const InsightReviewInput& input) const {
    const auto& report = downloadsReportName();
    if (!report) return {};
    const auto table = input.dailySplits(breakdownNeeds().first());
    if (!table || table->isEmpty()) return {};
    const QStringList& days = table->days;
    const QString cutoff = offsetDay(input.today, -30);
    QList<Insight> found;
    // Each territory's column, 0 on a day without its entry: its series holds an entry for every
    // day, so a baseline's days are the column's days in its range. The series itself is made only
    // for a card's trend.
    std::vector<double> values(static_cast<size_t>(days.size()));
    // Returns the rows from the 28 calendar days before row i, without row i itself. It reads the
    // shared buffer by reference, so it must be called while that territory's column is loaded.
    // Near the start of the table it returns fewer values, and quietRuns() rejects fewer than 21.
    const auto baselineOf = [&](qsizetype i) {
        const QString from = offsetDay(days[i], -28);
        const auto start = std::lower_bound(days.begin(), days.begin() + i, from) - days.begin();
        return std::vector<double>(values.begin() + start, values.begin() + i);
    };
    for (qsizetype c = 0; c < table->categories.size(); ++c) {
        const QString& code = table->categories[c];
        for (qsizetype d = 0; d < days.size(); ++d)
            values[static_cast<size_t>(d)] = table->hasEntry(d, c) ? table->value(d, c) : 0.0;
        Series series;
        // Built on the first call and reused for this territory's other runs; series is declared
        // inside the loop, so the next territory starts with an empty one.
        const auto seriesOf = [&]() -> const Series& {
            if (series.empty())
                for (qsizetype d = 0; d < days.size(); ++d)
                    series.emplace_hint(series.end(), days[d], values[static_cast<size_t>(d)]);
            return series;
        };
        for (const QuietRun& run : quietRuns(values, days, baselineOf)) {
            // Measured from the first quiet day, so a silence that began before the cutoff is not
            // told even if it still goes on.
            if (run.start < cutoff) continue;
            Insight card = quietInsight(run, code, input);
            // Shows at least two weeks from the start of the silence and a week after its end, as
            // far as the data goes. Quiet from the 1st to the 5th gives the 14th (the 12th is
            // earlier); quiet from the 1st to the 10th gives the 17th.
            QString last = std::max(offsetDay(run.end, 7), offsetDay(run.start, 13));
            last = std::min(last, days.last());
            attachTrendEndingOn(card, last, seriesOf(), run.baseline,
                                InsightRecordTrend::TrafficSource::firstTimeDownloads);
            found.append(std::move(card));
        }
        if (const auto arrival = firstArrival(values, days); arrival && arrival->day >= cutoff)
            found.append(arrivalInsight(*arrival, code, input));
    }
    return found;
}

Insight TerritoryDetector::quietInsight(const QuietRun& run, const QString& territory,
                                        const InsightReviewInput& input) {
    const QString name = territoryNameWithArticle(territory);
    const QString capitalized = name.left(1).toUpper() + name.mid(1);
    Insight card;
    card.rawKind = Insight::Kind(Insight::Kind::territoryWentQuiet).rawValue();
    card.severity = Insight::Severity::problem;
    // The first quiet day does not move as the silence grows or ends, so the card keeps its day.
    card.day = run.start;
    card.subject = territory;
    const QString opening = QStringLiteral("%1 was getting about %2 first-time downloads a day")
                                .arg(capitalized, wholeNumberText(run.baseline));
    InsightPresentation presentation;
    if (run.resumed) {
        // The first four characters are the year. The short label is used when downloads came back
        // in the year the silence ended, the medium one when a new year began in between.
        const QString back = run.resumed->left(4).toInt() == run.end.left(4).toInt()
                                 ? shortDayLabel(*run.resumed)
                                 : mediumDayLabel(*run.resumed);
        card.title = QStringLiteral("Downloads in %1 stopped, then resumed").arg(name);
        // arg() is applied to the middle piece alone, so names and numbers already placed in
        // opening are not searched for placeholders.
        card.detail =
            opening +
            QStringLiteral(", then none from %1, before they came back on %2. ")
                .arg(dayRangeWithYear(run.start, run.end), back) +
            QStringLiteral(
                "When one country drops to zero, it\u2019s usually because the app was removed from sale "
                "there for a while. If you didn\u2019t expect that, check Pricing and Availability in App "
                "Store Connect.");
        presentation.summary =
            QStringLiteral(
                "Downloads came back on %1. If you didn\u2019t expect the pause, check Pricing and "
                "Availability in App Store Connect.")
                .arg(mediumDayLabel(*run.resumed));
    } else {
        card.title = QStringLiteral("Downloads in %1 went to zero").arg(name);
        card.detail =
            opening + QStringLiteral(", then none since %1. ").arg(mediumDayLabel(run.start)) +
            QStringLiteral(
                "When one country drops to zero, it\u2019s usually because the app was removed from sale "
                "there. Check Pricing and Availability in App Store Connect, and look for any messages from "
                "Apple about that country.");
        presentation.summary =
            QStringLiteral(
                "Check that your app is still available in %1 under Pricing and Availability in App Store "
                "Connect.")
                .arg(name);
    }
    presentation.quietPeriod = InsightQuietPeriod{run.start, run.end, run.quietDays, run.baseline};
    card.presentation = std::move(presentation);
    card.createdAt = input.now;
    return card;
}

Insight TerritoryDetector::arrivalInsight(const Arrival& arrival, const QString& territory,
                                          const InsightReviewInput& input) {
    const QString name = territoryNameWithArticle(territory);
    Insight card;
    card.rawKind = Insight::Kind(Insight::Kind::newTerritory).rawValue();
    card.severity = Insight::Severity::opportunity;
    card.day = arrival.day;
    card.subject = territory;
    card.title = QStringLiteral("Your app is catching on in %1").arg(name);
    // All values go in with one arg() call, so a percent sign and digit in the app's name are not
    // taken for a placeholder, and both uses of %1 get the territory.
    card.detail =
        QStringLiteral(
            "Nobody in %1 had downloaded %2 in the %3 days before %4. There have been %5 first-time "
            "downloads since, across %6 days. If your app just went on sale there, check your listing and "
            "price for %1.")
            .arg(name, input.appName, QString::number(arrival.silentDays), mediumDayLabel(arrival.day),
                 wholeNumberText(arrival.downloads), QString::number(arrival.activeDays));
    InsightPresentation presentation;
    presentation.summary =
        QStringLiteral(
            "People in %1 keep downloading your app. This could be a good time to review its local "
            "listing and price.")
            .arg(name);
    // Kept as the unrounded number, while the text above uses its whole-number form.
    presentation.arrivalDownloads = arrival.downloads;
    card.presentation = std::move(presentation);
    card.createdAt = input.now;
    return card;
}

}  // namespace orv
