/*
 * Writes the plain-text digest of one report period from the day records, breakdowns, events and
 * insights in the input. text() sets the order: header and coverage notes, highlights, comparison
 * with the prior period and, where data exists, with a year earlier, then breakdowns, events and
 * observations. The sections return lists of lines that text() joins at the end, and they draw on
 * shared tables of labelled metrics plus format() and changeText() for the figures. An unknown
 * figure prints as a dash, which the legend explains, so it cannot be taken for zero. The methods
 * keep no state between calls apart from their constant tables.
 */
#include "Services/Reports/ReportDigest.h"

#include <algorithm>
#include <cmath>

#include "Catalog/BreakdownMetric.h"
#include "Catalog/IntegrationProviderDescriptor.h"
#include "Services/Aggregation/MetricsAggregator.h"
#include "Services/Aggregation/PeriodBody.h"
#include "Services/Reports/ReportHighlightsComputation.h"
#include "platform/DayMath.h"
#include "platform/ValueFormatting.h"
#include "utils/StringExtras.h"

namespace orv {

namespace {

using Style = ReportDigest::Style;

// Stands for a figure that is not known. The legend in text() explains this very character, so the
// two must change together.
const QString kDash = QStringLiteral("\u2014");

// A printable line plus a flag saying whether it needs an integration provider. The flag stays
// private here, and callers get plain lines from withoutIntegrations().
struct RateLine {
    ReportDigest::Line line;
    bool integration;
};

// Runs on each call over tables built once, so a change in provider availability shows in the next
// digest. The order of the lines is kept.
QList<ReportDigest::Line> withoutIntegrations(const QList<RateLine>& lines) {
    const bool integrations = !IntegrationProviderDescriptor::available().isEmpty();
    QList<ReportDigest::Line> kept;
    for (const RateLine& entry : lines)
        if (integrations || !entry.integration) kept.append(entry.line);
    return kept;
}

// Rounding -0.3 gives negative zero, which could print with a minus sign. Negative zero compares
// equal to 0, so the assignment replaces it with plain zero.
QString wholeText(double value) {
    double rounded = std::round(value);
    if (rounded == 0) rounded = 0;
    return formatNumber(rounded, 0);
}

// 30 of 120 gives "25.0%". A total of zero or less answers "0%", which avoids dividing by zero and
// printing shares of a negative whole.
QString shareText(double part, double total) {
    return total > 0 ? qsw::cFormatted("%.1f%%", part / total * 100) : QStringLiteral("0%");
}

// Ratings gained per thousand downloads in the window, with a loss counted as zero: a gain of 12
// over 4,000 downloads gives 3. It is unknown without data, a baseline or a positive download
// count. valueOver() in ReportChartCompiler.cpp holds the same rule, and the two must stay equal
// for charts to match the digest.
std::optional<double> ratingsPerThousand(const MetricsAggregator::Aggregate& aggregate) {
    const PeriodMetrics& m = aggregate.metrics;
    if (aggregate.daysWithData < 1 || !m.ratingCount || !m.ratingCountBaseline || !m.ratingWindowDownloads ||
        *m.ratingWindowDownloads <= 0)
        return std::nullopt;
    return std::max(*m.ratingCount - *m.ratingCountBaseline, 0.0) / *m.ratingWindowDownloads * 1000;
}

// Used to keep insights that are themselves reports out of the observations, so a digest does not
// quote an earlier report as a finding.
bool isReportKind(Insight::Kind kind) {
    return kind == Insight::Kind::weeklyReport || kind == Insight::Kind::monthlyReport ||
           kind == Insight::Kind::annualReport;
}

}  // namespace

// Print order of the totals. Each key is looked up in the period's totals, except that
// comparisonSection() sends keys starting with "refund" to a different source, so a new key with
// that prefix would go there too.
const QList<ReportDigest::Line>& ReportDigest::totalLines() {
    static const QList<Line> lines = {
        {"impressions", "Impressions", Style::count},
        {"uniqueImpressions", "Unique device impressions", Style::count},
        {"pageViews", "Unique product page views", Style::count},
        {"firstTimeDownloads", "First-time downloads", Style::count},
        {"redownloads", "Redownloads", Style::count},
        {"totalDownloads", "Total downloads", Style::count},
        {"preOrders", "Pre-orders", Style::count},
        {"units", "Purchases (units)", Style::count},
        {"sales", "Sales (gross)", Style::money},
        {"proceeds", "Proceeds (your share)", Style::money},
        {"refunds", "Refunds (units)", Style::count},
        {"refundedSales", "Refunded sales", Style::money},
        {"installations", "Installations", Style::count},
        {"deletions", "Deletions", Style::count},
        {"crashes", "Crashes", Style::count},
        {"appStoreSessions", "App Store sessions", Style::count},
    };
    return lines;
}

// Lines with the share style expect a fraction, since format() multiplies by 100. Giving that
// style to a value already in percent would print it a hundred times too large. The last field
// marks the lines hidden while no integration provider is available.
QList<ReportDigest::Line> ReportDigest::rateLines() {
    static const QList<RateLine> lines = {
        {{"tapThroughRate", "Tap-through rate (unique impressions \u2192 unique page views)", Style::share},
         false},
        {{"pageConversionRate", "Page conversion rate (unique page views \u2192 downloads)", Style::share},
         false},
        {{"conversionRate", "Conversion rate (unique impressions \u2192 downloads)", Style::share}, false},
        {{"salesPerDownload", "Sales per first-time download", Style::money}, false},
        {{"salesPerDay", "Sales per day", Style::money}, false},
        {{"payingUsersPerDay", "Paying users per day", Style::perDay}, false},
        {{"crashRate", "Crash rate (crashes \u00f7 sessions)", Style::share}, false},
        {{"crashingDevicesPerDay", "Crashing devices per day", Style::perDay}, false},
        {{"uniqueDevicesPerDay", "Unique devices per day", Style::perDay}, false},
        {{"appStoreTimePerSessionSeconds", "Apple time per session", Style::seconds}, false},
        {{"appStoreSessionsPerActiveDevice", "Sessions per active device", Style::ratio}, false},
        {{"newUserOptInRate", "New-user opt-in", Style::share}, false},
        {{"arpu", "ARPU", Style::money}, true},
        {{"activationRate", "Activation rate (installs that opened)", Style::share}, true},
        {{"sessionsPerUser", "Sessions per user", Style::ratio}, true},
        {{"timePerSessionSeconds", "Time per session", Style::seconds}, true},
        {{"stickiness", "Stickiness (daily \u00f7 monthly actives)", Style::share}, true},
    };
    return withoutIntegrations(lines);
}

// Levels read at a point in time, which is why they are kept apart from the totals: adding up
// daily subscription counts would mean nothing.
QList<ReportDigest::Line> ReportDigest::snapshotLines() {
    static const QList<RateLine> lines = {
        {{"activeSubscriptions", "Active subscriptions", Style::count}, false},
        {{"paidSubscriptions", "Paid subscriptions", Style::count}, false},
        {{"freeTrials", "Free trials", Style::count}, false},
        {{"ratingCount", "App Store ratings (total)", Style::count}, false},
        {{"activeUsers", "Daily active users", Style::count}, true},
        {{"activeUsers7Day", "Weekly active users", Style::count}, true},
        {{"activeUsers28Day", "Monthly active users", Style::count}, true},
    };
    return withoutIntegrations(lines);
}

// The splits to print, in order. The first field must name an additive breakdown metric, otherwise
// breakdownSection() passes over the row without a word. The title serves twice: as the heading
// and, in lower case, in the list of splits that are not stored.
const QList<ReportDigest::BreakdownSpec>& ReportDigest::breakdownSpecs() {
    static const QList<BreakdownSpec> specs = {
        {"totalDownloads", "Downloads by source", BreakdownDimension::source, Style::count},
        {"totalDownloads", "Downloads by territory", BreakdownDimension::territory, Style::count},
        {"totalDownloads", "Downloads by device", BreakdownDimension::device, Style::count},
        {"impressions", "Impressions by source", BreakdownDimension::source, Style::count},
        {"sales", "Sales by territory", BreakdownDimension::territory, Style::money},
        {"sales", "Sales by product", BreakdownDimension::product, Style::money},
        {"installations", "Installations by source", BreakdownDimension::source, Style::count},
        {"deletions", "Deletions by territory", BreakdownDimension::territory, Style::count},
        {"crashes", "Crashes by device", BreakdownDimension::device, Style::count},
    };
    return specs;
}

// Turns a value into the text for its style, with the dash for an unknown one. The value is not
// altered beyond rounding, apart from share, which reads it as a fraction: 0.0345 becomes "3.45%".
QString ReportDigest::format(std::optional<double> value, Style style, const QString& currency) {
    if (!value) return kDash;
    const double x = *value;
    switch (style) {
        case Style::count:
            return wholeText(x);
        case Style::money:
            // The sign is written first and the amount formatted without it, so a negative amount
            // reads minus, symbol, number rather than symbol, minus, number.
            return (x < 0 ? QStringLiteral("-") : QString()) + currencySymbol(currency) +
                   formatNumber(std::fabs(x), 2);
        case Style::share:
            return qsw::cFormatted("%.2f%%", x * 100);
        case Style::perDay:
            // Precision follows size: exactly zero prints as "0", 250.4 as "250" and 3.14 as
            // "3.1". Small daily averages keep a decimal, without which 0.4 a day would look like
            // none.
            if (x == 0) return QStringLiteral("0");
            if (x >= 100) return wholeText(x);
            return format(x, Style::ratio, currency);
        case Style::ratio: {
            // Rounds to one decimal first so that a value such as -0.04, which becomes negative
            // zero, can be reset to plain zero before formatting.
            double rounded = std::round(x * 10) / 10;
            if (rounded == 0) rounded = 0;
            return formatNumber(rounded, 1);
        }
        // A duration that has no label falls back to the dash.
        case Style::seconds:
            return durationLabel(x).value_or(kDash);
    }
    return kDash;
}

// The tail that follows a comparison, starting with its own semicolon. It is empty when either
// side is unknown, so a caller can append it without a test.
QString ReportDigest::changeText(std::optional<double> value, std::optional<double> other, Style style) {
    if (!value || !other) return QString();
    const double difference = *value - *other;
    const char* direction = difference > 0 ? "up" : "down";
    // Shares are compared in percentage points, not in percent of each other: 0.031 against 0.025
    // gives "; up 0.60 pp", where a relative change would read 24%.
    if (style == Style::share) {
        const double points = difference * 100;
        // The threshold is half of the last printed digit. Below it the text would say up or down
        // by 0.00. The 0.05 test further down does the same for one decimal.
        if (std::fabs(points) < 0.005) return QStringLiteral("; flat");
        return qsw::cFormatted("; %s %.2f pp", direction, std::fabs(points));
    }
    // There is no percentage from a base of zero. A value that appears where there was none is
    // called new, and zero against zero is flat. This must stay ahead of the division.
    if (*other == 0) return *value == 0 ? QStringLiteral("; flat") : QStringLiteral("; new");
    // 150 against 120 gives 30 / 120 * 100, so "; up 25.0%". The direction comes from the
    // difference and the size from the absolute value, so a negative base does not reverse the
    // wording.
    const double percent = difference / *other * 100;
    if (std::fabs(percent) < 0.05) return QStringLiteral("; flat");
    return qsw::cFormatted("; %s %.1f%%", direction, std::fabs(percent));
}

// Carries an explicit sign because it shows a gain or loss: 40 prints as "+40", and zero as "+0".
QString ReportDigest::signedCount(std::optional<double> value) {
    if (!value) return kDash;
    return (*value < 0 ? QStringLiteral("-") : QStringLiteral("+")) + wholeText(std::fabs(*value));
}

// Tells whether a range holds at least one reported day, both ends included. A record alone is not
// enough, as it may exist without report data. text() uses this to leave out a year-earlier
// section that would have nothing to compare.
bool ReportDigest::hasReportedDay(const DailyMetricsByDay& daily, const QString& from,
                                  const QString& through) {
    for (auto it = daily.lower_bound(from); it != daily.end() && it->first <= through; ++it)
        if (it->second.hasReportData) return true;
    return false;
}

// Adds up each category over the days from through through, both included. Zero and negative sums
// stay in, and a category without an entry in the range is absent from the result; callers read it
// with value(), which gives 0.
QMap<QString, double> ReportDigest::categorySums(
    const std::map<QString, BreakdownFile::Categories>& dailyTotals, const QString& from,
    const QString& through) {
    QMap<QString, double> sums;
    for (auto it = dailyTotals.lower_bound(from); it != dailyTotals.end() && it->first <= through; ++it)
        for (const auto& [category, value] : it->second) sums[category] += value;
    return sums;
}

// Counts calendar days of the period that have report data, so a day without a record lowers the
// first number and not the second: five reported days in a week read "5 of 7". The named missing
// days come from input.missingDays and are not derived from this count.
QString ReportDigest::coverageLine(const Input& input) {
    const QStringList days = DayMath::days(input.period.start, input.period.end);
    int reported = 0;
    for (const QString& day : days) {
        const auto it = input.daily.find(day);
        if (it != input.daily.end() && it->second.hasReportData) ++reported;
    }
    QString line = QStringLiteral("COVERAGE: ") + QString::number(reported) + QStringLiteral(" of ") +
                   QString::number(days.size()) + QStringLiteral(" days reported.");
    if (!input.missingDays.isEmpty()) {
        QStringList labels;
        for (const QString& day : input.missingDays) labels.append(shortDayLabel(day));
        line += QStringLiteral(" Apple had not yet reported ") + labels.join(QStringLiteral(", ")) +
                QStringLiteral(
                    " when this was written, so totals for this period are incomplete and should be "
                    "described as such.");
    }
    return line;
}

// Explains gaps in the rating figures, or returns nothing when the samples reach back to the start
// of the period. The cases go from worst to mildest: no sample at all, none within the period, and
// a first sample after the period began.
std::optional<QString> ReportDigest::ratingsCoverageLine(const Input& input) {
    std::optional<QString> first;
    bool inPeriod = false;
    // Looks through the full day map, not just the period, because the note names the first sample
    // known. The map is ordered by day, so the first hit is the earliest.
    for (const auto& [day, metrics] : input.daily) {
        if (!metrics.ratingCount) continue;
        if (!first) first = day;
        inPeriod = inPeriod || (day >= input.period.start && day <= input.period.end);
    }
    if (!first)
        return QStringLiteral(
            "RATINGS COVERAGE: no rating count has been recorded for this app yet. Orvenna samples the "
            "rating count "
            "itself, once a day, and Apple publishes it as a current total with no history behind it, so "
            "nothing "
            "before the first sample can be filled in. A missing rating figure is our sampling history, "
            "never "
            "Apple withholding ratings.");
    if (!inPeriod)
        return QStringLiteral(
                   "RATINGS COVERAGE: no rating count was recorded during this period. Orvenna samples the "
                   "rating "
                   "count itself, once a day, and its first sample for this app is ") +
               *first +
               QStringLiteral(
                   "; Apple publishes it as a current total with no history behind it. A missing rating "
                   "figure "
                   "here is our sampling history, never Apple withholding ratings.");
    // A sample inside the period exists by now, so a first sample later than the start also falls
    // inside the period. For a period starting on the 1st with a first sample on the 10th, the
    // figures cover the 10th onward.
    if (*first > input.period.start)
        return QStringLiteral("RATINGS COVERAGE: rating counts are recorded from ") + *first +
               QStringLiteral(", so this period's rating figures cover ") + *first +
               QStringLiteral(
                   " onward only. Apple publishes the rating count as a current total with no history "
                   "behind it.");
    return std::nullopt;
}

// Sets the period against another one, which text() calls for the prior period and again for a
// year earlier. word is what introduces the other figure inside the brackets. Both sides are
// computed from input.daily, so it must contain the other period's days as well.
QStringList ReportDigest::comparisonSection(const QString& title, const Input& input,
                                            const ReportPeriod& other, const QString& word) {
    const ReportPeriod& period = input.period;
    const PeriodBody body = PeriodBody::make(input.daily, period.start, period.end);
    const PeriodBody otherBody = PeriodBody::make(input.daily, other.start, other.end);
    QStringList lines = {
        QStringLiteral("== ") + title + QStringLiteral(" (") + other.label() + QStringLiteral(", ") +
            other.start + QStringLiteral(" to ") + other.end + QStringLiteral(") =="),
        QStringLiteral("Days with data: %1 of %2 vs %3 of %4.")
            .arg(body.daysWithData)
            .arg(body.daysInRange)
            .arg(otherBody.daysWithData)
            .arg(otherBody.daysInRange),
    };
    // A line is dropped when both sides are unknown. With one side known it stays, with a dash for
    // the other and no change text. Crashes of 12 against 10 give "  Crashes: 12 (prior 10; up
    // 20.0%)".
    const auto addLine = [&](const Line& line, std::optional<double> value,
                             std::optional<double> comparison) {
        if (!value && !comparison) return;
        lines.append(QStringLiteral("  ") + line.label + QStringLiteral(": ") +
                     format(value, line.style, input.currency) + QStringLiteral(" (") + word + u' ' +
                     format(comparison, line.style, input.currency) +
                     changeText(value, comparison, line.style) + u')');
    };
    lines.append(QStringLiteral("Totals:"));
    for (const Line& line : totalLines()) {
        // Refund figures are read from the day records by reportedSum instead of from the totals.
        // The charts do the same through their column location, which keeps both in agreement.
        if (line.key.startsWith(QLatin1String("refund")))
            addLine(line, PeriodBody::reportedSum(line.key, input.daily, period.start, period.end),
                    PeriodBody::reportedSum(line.key, input.daily, other.start, other.end));
        else
            addLine(line, body.totals.value(line.key), otherBody.totals.value(line.key));
    }
    lines.append(QStringLiteral("Rates:"));
    for (const Line& line : rateLines())
        addLine(line, body.rates.value(line.key), otherBody.rates.value(line.key));
    // The wording tells the reader that these are levels on a day. Without it they could be taken
    // for sums like the totals above.
    lines.append(QStringLiteral("Snapshots (each read at its period's last reported day, not summed):"));
    for (const Line& line : snapshotLines())
        addLine(line, body.snapshots.value(line.key), otherBody.snapshots.value(line.key));

    const auto aggregate = MetricsAggregator::aggregate(input.daily, period.start, period.end);
    const auto otherAggregate = MetricsAggregator::aggregate(input.daily, other.start, other.end);
    // Shown as soon as one of the two periods has a known gain; the other side then prints as a
    // dash. The per-thousand line can still lack a value, since it also needs downloads.
    if (ReportHighlightsComputation::ratingGain(aggregate) ||
        ReportHighlightsComputation::ratingGain(otherAggregate)) {
        const std::optional<double> perThousand = ratingsPerThousand(aggregate);
        const std::optional<double> otherPerThousand = ratingsPerThousand(otherAggregate);
        lines.append(QStringLiteral("Ratings gained: ") +
                     signedCount(ReportHighlightsComputation::ratingGain(aggregate)) + QStringLiteral(" (") +
                     word + u' ' + signedCount(ReportHighlightsComputation::ratingGain(otherAggregate)) +
                     u')');
        lines.append(QStringLiteral("  Ratings per 1,000 first-time downloads: ") +
                     format(perThousand, Style::ratio, input.currency) + QStringLiteral(" (") + word + u' ' +
                     format(otherPerThousand, Style::ratio, input.currency) +
                     changeText(perThousand, otherPerThousand, Style::ratio) + u')');
    }
    return lines;
}

// Prints up to five categories for each stored split, then one line for the remainder. The current
// period must be fully covered, whereas a gap in the prior one merely drops the comparison. Splits
// that fail are collected and named at the end, so the reader knows they are absent rather than
// empty.
QStringList ReportDigest::breakdownSection(const Input& input) {
    const ReportPeriod& period = input.period;
    const ReportPeriod prior = ReportPeriod::endingBefore(period.cadence, period.start);
    QStringList lines = {QStringLiteral(
        "== WHERE THE NUMBERS CAME FROM (this period vs prior; top 5 categories by this period) ==")};
    QStringList missing;
    for (const BreakdownSpec& spec : breakdownSpecs()) {
        const std::optional<BreakdownMetric> metric = BreakdownMetric::named(spec.metric);
        // Rows that are not additive are skipped without being listed as missing, since summing
        // their categories would not give a total.
        if (!metric || metric->kind != BreakdownMetric::Kind::additive) continue;
        const BreakdownFile* file = input.breakdown(metric->reportName, metric->columns, spec.dimension);
        const auto notStored = [&] { missing.append(spec.title.toLower()); };
        // One uncovered day is enough to leave the split out, the same rule the composition charts
        // follow. Partial sums would shift the shares without showing it.
        if (!file ||
            !file->uncoveredDates(spec.dimension, metric->columns, period.start, period.end).isEmpty()) {
            notStored();
            continue;
        }
        // When this is true the prior sums stay empty, and the lines below print neither a
        // comparison nor a change. Otherwise each category would look new.
        const bool priorMissing =
            !file->uncoveredDates(spec.dimension, metric->columns, prior.start, prior.end).isEmpty();
        const auto totals = file->dailyTotals(spec.dimension, metric->columns);
        const QMap<QString, double> sums = categorySums(totals, period.start, period.end);
        const QMap<QString, double> priorSums =
            priorMissing ? QMap<QString, double>() : categorySums(totals, prior.start, prior.end);
        if (sums.isEmpty() && priorSums.isEmpty()) {
            notStored();
            continue;
        }
        QStringList kept;
        // Candidates come from this period's categories. One that sums to zero is kept if it had a
        // value before, which lets a fall to zero be shown. A category known only from the prior
        // period gets no line but still counts in priorTotal.
        for (auto it = sums.cbegin(); it != sums.cend(); ++it)
            if (it.value() != 0 || priorSums.value(it.key()) != 0) kept.append(it.key());
        if (kept.isEmpty()) {
            notStored();
            continue;
        }
        // Ranked by this period's sum, with the category key deciding ties, so the same input
        // gives the same top five.
        std::stable_sort(kept.begin(), kept.end(), [&](const QString& a, const QString& b) {
            if (sums[a] != sums[b]) return sums[a] > sums[b];
            return a < b;
        });
        lines.append(spec.title + (priorMissing
                                       ? QStringLiteral(" (this period only; the prior period predates "
                                                        "this split):")
                                       : QStringLiteral(":")));
        // Totals run over each category in the sums, not just the printed ones, so a share is a
        // share of the whole. With 60 of 200 the line shows 30.0% whatever the other rows hold.
        double total = 0;
        double priorTotal = 0;
        for (const double value : sums) total += value;
        for (const double value : priorSums) priorTotal += value;
        for (qsizetype i = 0; i < std::min<qsizetype>(kept.size(), 5); ++i) {
            const QString& category = kept[i];
            const double sum = sums[category];
            const double priorSum = priorSums.value(category);
            QString line = QStringLiteral("  ") + spec.dimension.displayValue(category) +
                           QStringLiteral(": ") + format(sum, spec.style, input.currency) +
                           QStringLiteral(" (") + shareText(sum, total) + u')';
            if (!priorMissing)
                line += QStringLiteral(" vs ") + format(priorSum, spec.style, input.currency) +
                        QStringLiteral(" (") + shareText(priorSum, priorTotal) + u')' +
                        changeText(sum, priorSum, spec.style);
            lines.append(line);
        }
        // Eight kept categories give "Other (3 more)" with the sums of the sixth to eighth. The
        // line shows both periods but no change text.
        if (kept.size() > 5) {
            double rest = 0;
            double priorRest = 0;
            for (qsizetype i = 5; i < kept.size(); ++i) {
                rest += sums[kept[i]];
                priorRest += priorSums.value(kept[i]);
            }
            QString line = QStringLiteral("  Other (") + QString::number(kept.size() - 5) +
                           QStringLiteral(" more): ") + format(rest, spec.style, input.currency) +
                           QStringLiteral(" (") + shareText(rest, total) + u')';
            if (!priorMissing)
                line += QStringLiteral(" vs ") + format(priorRest, spec.style, input.currency) +
                        QStringLiteral(" (") + shareText(priorRest, priorTotal) + u')';
            lines.append(line);
        }
    }
    // Naming the absent splits, with the request not to guess, keeps the reader from inventing
    // them.
    if (!missing.isEmpty())
        lines.append(QStringLiteral("No breakdown is stored for: ") + missing.join(QStringLiteral("; ")) +
                     QStringLiteral(". Don\u2019t guess at those splits."));
    return lines;
}

// Lists recorded events of this period and of the one before, since an earlier release or campaign
// can bear on the current figures.
QStringList ReportDigest::eventsSection(const Input& input) {
    const ReportPeriod prior = ReportPeriod::endingBefore(input.period.cadence, input.period.start);
    // Keeps events dated inside the period, both ends included, in date order. The sort is stable,
    // so events of the same day stay in the order of the input.
    const auto within = [&](const ReportPeriod& period) {
        QList<AppEvent> events;
        for (const AppEvent& event : input.events)
            if (event.date >= period.start && event.date <= period.end) events.append(event);
        std::stable_sort(events.begin(), events.end(),
                         [](const AppEvent& a, const AppEvent& b) { return a.date < b.date; });
        return events;
    };
    const QList<AppEvent> current = within(input.period);
    const QList<AppEvent> before = within(prior);
    QStringList lines = {QStringLiteral("== EVENTS (releases, campaigns, features the user recorded) ==")};
    // One sentence replaces the two headings when neither period has an event. If only one is
    // empty, its heading gets "none." from addEvents.
    if (current.isEmpty() && before.isEmpty()) {
        lines.append(QStringLiteral("None recorded in this period or the one before."));
        return lines;
    }
    const auto addEvents = [&](const QString& heading, const QList<AppEvent>& events) {
        lines.append(heading + (events.isEmpty() ? QStringLiteral(" none.") : QString()));
        for (const AppEvent& event : events)
            lines.append(QStringLiteral("  ") + mediumDayLabel(event.date) + QStringLiteral(" \u2014 ") +
                         event.displayLabel() + QStringLiteral(" (") + AppEvent::displayName(event.type) +
                         u')');
    };
    addEvents(QStringLiteral("This period:"), current);
    addEvents(QStringLiteral("Prior period:"), before);
    return lines;
}

// Repeats the findings already raised for days of this period, leaving out insights that are
// reports themselves. The section header is printed even when there are none, followed by "None."
QStringList ReportDigest::observationsSection(const Input& input) {
    QStringList lines = {QStringLiteral(
        "== OBSERVATIONS ALREADY RAISED FOR DAYS IN THIS PERIOD (Orvenna's own detectors) ==")};
    // Holds pointers into input.insights to sort without copying. They stay valid because the
    // input is const and the list does not outlive this call.
    QList<const Insight*> taken;
    for (const Insight& insight : input.insights)
        if (!isReportKind(insight.kind()) && insight.day >= input.period.start &&
            insight.day <= input.period.end)
            taken.append(&insight);
    if (taken.isEmpty()) {
        lines.append(QStringLiteral("None."));
        return lines;
    }
    // Newest day first, then the lower severity value, then the id. std::sort does not preserve
    // the order of equal elements, so the id is what settles ties.
    std::sort(taken.begin(), taken.end(), [](const Insight* a, const Insight* b) {
        if (a->day != b->day) return a->day > b->day;
        if (a->severity != b->severity) return int(a->severity) < int(b->severity);
        return a->id() < b->id();
    });
    for (const Insight* insight : taken)
        lines.append(QStringLiteral("  ") + mediumDayLabel(insight->day) + QStringLiteral(" \u2014 ") +
                     insight->title + u' ' + insight->detail);
    return lines;
}

// Puts the sections together. The empty strings appended between them become blank lines after the
// join, and optional parts add their own separator only when they are present.
QString ReportDigest::text(const Input& input) {
    const ReportPeriod& period = input.period;
    QStringList lines = {
        QStringLiteral("APP: ") + input.appName + QStringLiteral(" (prices in ") + input.currency + u')',
        QStringLiteral("REPORT: ") + period.cadence.title() + QStringLiteral(", ") + period.label() +
            QStringLiteral(" (") + period.start + QStringLiteral(" to ") + period.end + u')',
        QStringLiteral("WRITTEN: ") + input.today,
        coverageLine(input),
        QStringLiteral(
            "Legend: \u201c\u2014\u201d means Apple has not reported that figure for the period. It is "
            "not zero."),
    };
    if (const std::optional<QString> ratings = ratingsCoverageLine(input)) lines.append(*ratings);
    lines.append(QString());
    lines.append(ReportHighlightsComputation::compute(input).digestText());
    lines.append(QString());
    lines +=
        comparisonSection(QStringLiteral("THIS PERIOD vs PRIOR PERIOD"), input,
                          ReportPeriod::endingBefore(period.cadence, period.start), QStringLiteral("prior"));
    // Needs both a year-earlier period and at least one reported day in it; otherwise the section
    // would consist of dashes. The prior-period section above has no such test and is printed even
    // without data.
    if (const std::optional<ReportPeriod> yearAgo = ReportPeriod::yearAgoPeriod(period.cadence, period.start);
        yearAgo && hasReportedDay(input.daily, yearAgo->start, yearAgo->end)) {
        lines.append(QString());
        lines += comparisonSection(QStringLiteral("THIS PERIOD vs A YEAR EARLIER"), input, *yearAgo,
                                   QStringLiteral("a year earlier"));
    }
    lines.append(QString());
    lines += breakdownSection(input);
    lines.append(QString());
    lines += eventsSection(input);
    lines.append(QString());
    lines += observationsSection(input);
    return lines.join(u'\n');
}

}  // namespace orv
