/*
 * Finds the chart request blocks in a report's markdown and swaps them for charts whose values
 * come from the digest input rather than from the request. compile() walks the blocks, decodes the
 * JSON body, looks the metric up in one static table and hands over to chart(), which reads day
 * ranges for line and bar charts or a stored category split for pie and donut. The table's
 * location field decides which aggregation a value is read from. compositionRequests() uses the
 * same pattern and decoder, so the splits it lists cover the ones compile() looks up. An unknown
 * value travels as an empty optional and leaves its point out instead of plotting zero.
 */
#include "Services/Reports/ReportChartCompiler.h"

#include <QMap>
#include <QSet>
#include <algorithm>

#include "Catalog/BreakdownMetric.h"
#include "Catalog/IntegrationProviderDescriptor.h"
#include "Model/Reports/ReportChartMarkup.h"
#include "Services/Aggregation/MetricsAggregator.h"
#include "Services/Aggregation/PeriodBody.h"
#include "platform/DayMath.h"
#include "platform/JsonCoding.h"
#include "platform/ValueFormatting.h"
#include "utils/StringExtras.h"

namespace orv {

namespace {

using Kind = ReportChart::ValueKind;
using Location = ReportChartCompiler::Location;

// One row per metric: key, default title text, value kind, where valueOver() reads it, and the
// columns that prove a total was published. totalDownloads names two such columns, and one of them
// is enough. Rows with an empty list, such as proceeds, skip that proof. The trailing true marks
// integration metrics. Row order matters because availableMetricKeys() returns the keys in it.
const QList<ReportChartCompiler::Metric>& metricTable() {
    static const QList<ReportChartCompiler::Metric> table = {
        {"impressions", "Impressions", Kind::count, Location::total, {"impressions"}},
        {"uniqueImpressions", "Unique impressions", Kind::count, Location::total, {"uniqueImpressions"}},
        {"pageViews", "Unique product page views", Kind::count, Location::total, {"pageViews"}},
        {"totalDownloads",
         "Total downloads",
         Kind::count,
         Location::total,
         {"firstTimeDownloads", "redownloads"}},
        {"firstTimeDownloads", "First-time downloads", Kind::count, Location::total, {"firstTimeDownloads"}},
        {"redownloads", "Redownloads", Kind::count, Location::total, {"redownloads"}},
        {"preOrders", "Pre-orders", Kind::count, Location::total, {}},
        {"units", "Purchases", Kind::count, Location::total, {"units"}},
        {"sales", "Sales", Kind::money, Location::total, {"sales"}},
        {"proceeds", "Proceeds", Kind::money, Location::total, {}},
        {"refunds", "Refunds", Kind::count, Location::column, {}},
        {"refundedSales", "Refunded sales", Kind::money, Location::column, {}},
        {"installations", "Installations", Kind::count, Location::total, {"installations"}},
        {"deletions", "Deletions", Kind::count, Location::total, {"deletions"}},
        {"crashes", "Crashes", Kind::count, Location::total, {"crashes"}},
        {"appStoreSessions", "App Store sessions", Kind::count, Location::total, {"appStoreSessions"}},
        {"crashRate", "Crash rate", Kind::rate, Location::rate, {}},
        {"crashingDevicesPerDay", "Crashing devices per day", Kind::ratio, Location::rate, {}},
        {"uniqueDevicesPerDay", "Unique devices per day", Kind::ratio, Location::rate, {}},
        {"appStoreTimePerSessionSeconds", "Apple time per session", Kind::duration, Location::rate, {}},
        {"appStoreSessionsPerActiveDevice", "Sessions per active device", Kind::ratio, Location::rate, {}},
        {"newUserOptInRate", "New-user opt-in", Kind::rate, Location::rate, {}},
        {"activeSubscriptions", "Active subscriptions", Kind::count, Location::snapshot, {}},
        {"paidSubscriptions", "Paid subscriptions", Kind::count, Location::snapshot, {}},
        {"freeTrials", "Free trials", Kind::count, Location::snapshot, {}},
        {"ratingCount", "App Store ratings", Kind::count, Location::snapshot, {}},
        {"newRatings", "Ratings gained", Kind::count, Location::newRatings, {}},
        {"ratingsPerThousand", "Ratings per 1,000 downloads", Kind::ratio, Location::ratingsPerThousand, {}},
        {"activeUsers", "Daily active users", Kind::count, Location::snapshot, {}, true},
        {"activeUsers7Day", "Weekly active users", Kind::count, Location::snapshot, {}, true},
        {"activeUsers28Day", "Monthly active users", Kind::count, Location::snapshot, {}, true},
        {"tapThroughRate", "Tap-through rate", Kind::rate, Location::rate, {}},
        {"pageConversionRate", "Page conversion rate", Kind::rate, Location::rate, {}},
        {"conversionRate", "Conversion rate", Kind::rate, Location::rate, {}},
        {"payingUsersPerDay", "Paying users per day", Kind::ratio, Location::rate, {}},
        {"salesPerDownload", "Sales per download", Kind::money, Location::rate, {}},
        {"salesPerDay", "Sales per day", Kind::money, Location::rate, {}},
        {"arpu", "ARPU", Kind::money, Location::rate, {}, true},
        {"activationRate", "Activation rate", Kind::rate, Location::rate, {}, true},
        {"sessionsPerUser", "Sessions per user", Kind::ratio, Location::rate, {}, true},
        {"timePerSessionSeconds", "Time per session", Kind::duration, Location::rate, {}, true},
        {"stickiness", "Stickiness", Kind::rate, Location::rate, {}, true},
    };
    return table;
}

// Fixed English names, so chart labels do not change with the machine's locale.
const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The table is zero-based, hence month - 1. A month outside 1 to 12 is shown as its number, which
// keeps the index inside the array.
QString shortMonth(const QString& day) {
    const qint64 month = dayComponents(day).month;
    return month >= 1 && month <= 12 ? QString::fromLatin1(kShortMonths[month - 1]) : QString::number(month);
}

QString dayLabel(const QString& day) {
    return shortMonth(day) + u' ' + QString::number(dayComponents(day).day);
}

// The metric's value over `from` through `through`; nothing when it is unknown.
std::optional<double> valueOver(const ReportChartCompiler::Metric& metric, const DailyMetricsByDay& daily,
                                const QString& from, const QString& through) {
    // Two switches on the same field: the first answers the locations that do not need a
    // PeriodBody, and the second reads the others from the body built between them. A new location
    // added to neither would be looked up among the rates.
    switch (metric.location) {
        case Location::column:
            return PeriodBody::reportedSum(metric.key, daily, from, through);
        case Location::newRatings:
        case Location::ratingsPerThousand: {
            const auto aggregate = MetricsAggregator::aggregate(daily, from, through);
            const PeriodMetrics& m = aggregate.metrics;
            // A gain needs both the count and the baseline it is measured from. With either one
            // absent the gain is unknown, which is different from zero.
            if (!m.ratingCount || !m.ratingCountBaseline) return std::nullopt;
            // With a baseline of 1,200 and a count of 1,240 the gain is 40. It can be negative
            // when the count drops, and the newRatings metric reports it that way.
            const double gain = *m.ratingCount - *m.ratingCountBaseline;
            if (metric.location == Location::newRatings) return gain;
            // Without a day of data or a positive download count there is no rate to state. The
            // last test also keeps the division below away from zero.
            if (aggregate.daysWithData < 1 || !m.ratingWindowDownloads || *m.ratingWindowDownloads <= 0)
                return std::nullopt;
            // A loss of ratings counts as zero here, unlike in newRatings. A gain of 40 over 8,000
            // downloads gives 40 / 8,000 * 1000 = 5. ratingsPerThousand() in ReportDigest.cpp uses
            // the same formula, so change both together or a chart and its digest will disagree.
            return std::max(gain, 0.0) / *m.ratingWindowDownloads * 1000;
        }
        default:
            break;
    }
    const PeriodBody body = PeriodBody::make(daily, from, through);
    switch (metric.location) {
        case Location::total:
            // A total is unknown when none of its columns was published in the range. The
            // isEmpty() test has to come first: none_of over an empty list is true, so without it
            // preOrders, proceeds and the like would come out as unknown.
            if (!metric.reportedKeys.isEmpty() &&
                std::none_of(metric.reportedKeys.begin(), metric.reportedKeys.end(),
                             [&](const QString& key) { return body.reported.value(key); }))
                return std::nullopt;
            return body.totals.value(metric.key);
        case Location::snapshot:
            return body.snapshots.value(metric.key);
        default:
            return body.rates.value(metric.key);
    }
}

// Names used inside default titles. The switch has no default label, so compilers that check enum
// switches can point out a newly added dimension. Until it is handled, such a value would read
// "App version".
QString dimensionName(BreakdownDimension dimension) {
    switch (BreakdownDimension::Value(dimension)) {
        case BreakdownDimension::source:
            return QStringLiteral("Source");
        case BreakdownDimension::pageType:
            return QStringLiteral("Page type");
        case BreakdownDimension::territory:
            return QStringLiteral("Territory");
        case BreakdownDimension::device:
            return QStringLiteral("Device");
        case BreakdownDimension::product:
            return QStringLiteral("Product");
        case BreakdownDimension::sourceInfo:
            return QStringLiteral("App Referrer");
        case BreakdownDimension::appVersion:
            break;
    }
    return QStringLiteral("App version");
}

// Builds the slices of a pie or donut, or nothing if the split cannot stand for the whole period.
// The steps are: find the stored split, check its coverage, add up the days per category, drop
// what cannot be a slice, sort, then let compositionPoints() fold the tail.
std::optional<QList<ReportChart::Point>> compositionOf(const ReportChartCompiler::Metric& metric,
                                                       BreakdownDimension dimension,
                                                       const ReportDigestInput& input) {
    const std::optional<BreakdownMetric> split = BreakdownMetric::named(metric.key);
    // Slices are sums over days and categories, which only makes sense for an additive metric.
    if (!split || split->kind != BreakdownMetric::Kind::additive) return std::nullopt;
    const BreakdownFile* file = input.breakdown(split->reportName, split->columns, dimension);
    if (!file) return std::nullopt;
    const ReportPeriod& period = input.period;
    // A single uncovered day rejects the split. Partial sums would look like a complete
    // composition while leaving out part of the period.
    if (!file->uncoveredDates(dimension, split->columns, period.start, period.end).isEmpty())
        return std::nullopt;
    const auto totals = file->dailyTotals(dimension, split->columns);
    QMap<QString, double> sums;
    // Both ends of the period are included. The walk compares days as strings, so it relies on
    // them sorting in date order.
    for (auto it = totals.lower_bound(period.start); it != totals.end() && it->first <= period.end; ++it)
        for (const auto& [category, value] : it->second) sums[category] += value;
    QList<std::pair<QString, double>> sorted;
    // Zero and negative sums are left out because a slice needs a positive size. The count below
    // is taken afterwards, so a split with one positive category gives no chart.
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        if (it.value() > 0) sorted.append({it.key(), it.value()});
    if (sorted.size() < 2) return std::nullopt;
    // Largest first, as compositionPoints() expects. Equal sums fall back to the category key, so
    // the same data gives the same slices in the same order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second > b.second;
        return a.first < b.first;
    });
    return ReportChartCompiler::compositionPoints(sorted, dimension);
}

}  // namespace

// Turns a block's body into a request without checking that the metric exists; compile() does that
// through metric(). The title is kept raw here and tidied in chart(). An Error thrown while
// reading the JSON ends in the catch and becomes an empty result, so one bad block does not stop
// the others.
std::optional<ReportChartCompiler::Request> ReportChartCompiler::Request::decode(const QString& body) {
    try {
        const json::Object object = json::Object::parse(body.toUtf8());
        const std::optional<ReportChart::Kind> type =
            ReportChart::kindFromRawValue(object.get<QString>("type"));
        if (!type) return std::nullopt;
        Request request{*type, object.get<QString>("metric"), std::nullopt,
                        object.getOptional<QString>("title")};
        // Leaving the dimension out is allowed, but naming an unknown one refuses the request.
        // Dropping it silently would turn a split the author asked for into a different chart.
        if (const std::optional<QString> dimension = object.getOptional<QString>("dimension")) {
            request.dimension = BreakdownDimension::fromRawValue(*dimension);
            if (!request.dimension) return std::nullopt;
        }
        return request;
    } catch (const Error&) {
        return std::nullopt;
    }
}

// Provider availability is asked on each call, so the offered keys can change while the program
// runs. metric() ignores the integration flag and still resolves a key that is not offered at the
// moment.
QStringList ReportChartCompiler::availableMetricKeys() {
    const bool integrations = !IntegrationProviderDescriptor::available().isEmpty();
    QStringList keys;
    for (const Metric& metric : metricTable())
        if (integrations || !metric.integration) keys.append(metric.key);
    return keys;
}

std::optional<ReportChartCompiler::Metric> ReportChartCompiler::metric(const QString& key) {
    for (const Metric& metric : metricTable())
        if (metric.key == key) return metric;
    return std::nullopt;
}

// Cuts the period into runs that follow each other without gap or overlap, the last one clipped to
// the period's end. A cadence that is neither monthly nor annual keeps end equal to first, giving
// one bucket per day. The label names the first day of the run, or its month for an annual report.
QList<std::tuple<QString, QString, QString>> ReportChartCompiler::buckets(const ReportPeriod& period) {
    QList<std::tuple<QString, QString, QString>> buckets;
    if (period.end < period.start) return buckets;
    const qint64 last = DayMath::dayNumber(period.end);
    for (qint64 first = DayMath::dayNumber(period.start); first <= last;) {
        const QString firstDay = DayMath::dayString(first);
        qint64 end = first;
        QString label = dayLabel(firstDay);
        if (period.cadence == ReportCadence::monthly) {
            // A 31-day month starting on the 1st gives runs from days 1, 8, 15, 22 and 29. The
            // last one holds three days, so its totals are naturally smaller than its neighbours'.
            end = std::min(first + 6, last);
        } else if (period.cadence == ReportCadence::annual) {
            // The run ends with the calendar month of its first day, so a period that starts
            // mid-month gets a short first bucket and full months after it.
            end = std::min(DayMath::dayNumber(DayMath::lastDayOfMonth(firstDay)), last);
            label = shortMonth(firstDay);
        }
        buckets.append({firstDay, DayMath::dayString(end), label});
        // end is at least first in each branch, so this moves forward and the loop ends.
        first = end + 1;
    }
    return buckets;
}

// Expects the list sorted largest first and does not check it. Values 50, 20, 10, 8, 6, 4 and 2
// give five named slices and "Other" with 4 + 2 = 6. With five categories or fewer there is no
// "Other".
QList<ReportChart::Point> ReportChartCompiler::compositionPoints(
    const QList<std::pair<QString, double>>& sorted, BreakdownDimension dimension) {
    QList<ReportChart::Point> points;
    double rest = 0;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        if (i < 5)
            points.append({dimension.displayValue(sorted[i].first), sorted[i].second});
        else
            rest += sorted[i].second;
    }
    if (sorted.size() > 5 && rest > 0) points.append({QStringLiteral("Other"), rest});
    return points;
}

// Pie and donut leave the switch and share the last return, for example "Sales by territory". The
// word "category" stands in when no dimension was passed.
QString ReportChartCompiler::defaultTitle(ReportChart::Kind kind, std::optional<BreakdownDimension> dimension,
                                          const Metric& metric) {
    switch (kind) {
        case ReportChart::Kind::line:
            return metric.label + QStringLiteral(" over the period");
        case ReportChart::Kind::bar:
            return metric.label + QStringLiteral(" compared");
        default:
            break;
    }
    return metric.label + QStringLiteral(" by ") +
           (dimension ? dimensionName(*dimension).toLower() : QStringLiteral("category"));
}

// Computes one chart, or nothing if the request does not fit its kind: line and bar refuse a
// dimension, pie and donut require one. The metric is taken as already looked up. Points whose
// value is unknown are skipped, and the final count decides whether enough is left.
std::optional<ReportChart> ReportChartCompiler::chart(ReportChart::Kind kind,
                                                      std::optional<BreakdownDimension> dimension,
                                                      const std::optional<QString>& title,
                                                      const Metric& metric, const ReportDigestInput& input) {
    ReportChart chart;
    chart.kind = kind;
    chart.metric = metric.key;
    chart.valueKind = metric.kind;
    chart.currency = input.currency;
    if (title) {
        // Line breaks become spaces to keep the title on one line. qsw::index turns the limit of
        // 90 into the position where left() cuts. A title that is blank after trimming stays empty
        // and gets the default below.
        QString text = qsw::trimmed(QString(*title).replace(u'\n', u' '));
        if (!text.isEmpty()) chart.title = text.left(qsw::index(text, maximumTitleLength));
    }
    if (chart.title.isEmpty()) chart.title = defaultTitle(kind, dimension, metric);

    const ReportPeriod& period = input.period;
    switch (kind) {
        case ReportChart::Kind::line:
            if (dimension) return std::nullopt;
            // A bucket without a value adds no point, so the line runs from one known bucket to
            // the next and the gap is not shown as a drop to zero.
            for (const auto& [first, last, label] : buckets(period))
                if (const std::optional<double> value = valueOver(metric, input.daily, first, last))
                    chart.points.append({label, *value});
            break;
        case ReportChart::Kind::bar: {
            if (dimension) return std::nullopt;
            // The older periods are read from the same input.daily as the current one, so the
            // caller must supply days that far back. A period without data just loses its bar.
            QList<std::pair<QString, ReportPeriod>> compared = {
                {QStringLiteral("This period"), period},
                {QStringLiteral("Prior period"), ReportPeriod::endingBefore(period.cadence, period.start)}};
            if (const auto yearAgo = ReportPeriod::yearAgoPeriod(period.cadence, period.start))
                compared.append({QStringLiteral("Year earlier"), *yearAgo});
            for (const auto& [label, range] : compared)
                if (const std::optional<double> value =
                        valueOver(metric, input.daily, range.start, range.end))
                    chart.points.append({label, *value});
            break;
        }
        case ReportChart::Kind::pie:
        case ReportChart::Kind::donut: {
            if (!dimension) return std::nullopt;
            std::optional<QList<ReportChart::Point>> points = compositionOf(metric, *dimension, input);
            if (!points) return std::nullopt;
            chart.points = std::move(*points);
            break;
        }
    }
    // One point shows neither a trend nor a comparison. The test comes after unknown values were
    // skipped, so a bar chart with data for the current period alone is refused here.
    if (chart.points.size() < 2) return std::nullopt;
    return chart;
}

// Lists more than compile() may use: repeats, unknown metrics and requests beyond the chart limit
// are not filtered out. A caller that prepares splits from this list therefore covers each one
// compile() can ask for.
QList<std::pair<QString, BreakdownDimension>> ReportChartCompiler::compositionRequests(
    const QString& markdown) {
    QList<std::pair<QString, BreakdownDimension>> requests;
    QRegularExpressionMatchIterator it = ReportChartMarkup::blockPattern().globalMatch(markdown);
    while (it.hasNext()) {
        const std::optional<Request> request = Request::decode(it.next().captured(1));
        if (request && request->dimension &&
            (request->type == ReportChart::Kind::pie || request->type == ReportChart::Kind::donut))
            requests.append({request->metric, *request->dimension});
    }
    return requests;
}

ReportChartCompiler::Result ReportChartCompiler::compile(const QString& markdown,
                                                         const ReportDigestInput& input) {
    QRegularExpressionMatchIterator it = ReportChartMarkup::blockPattern().globalMatch(markdown);
    // Markdown without a block comes back exactly as given, without the trimming applied at the
    // end.
    if (!it.hasNext()) return {markdown, {}};
    Result result;
    QSet<QString> requestKeys;
    qsizetype cursor = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result.markdown += markdown.mid(cursor, match.capturedStart() - cursor);
        // The cursor passes the block before any test below can skip it. That is what removes a
        // refused request from the text.
        cursor = match.capturedEnd();
        // Continues instead of breaking, because the blocks after the limit still have to be cut
        // out. The limit counts finished charts, so a refused request does not use up a place.
        if (result.charts.size() >= maximumCharts) continue;
        const std::optional<Request> request = Request::decode(match.captured(1));
        if (!request) continue;
        const std::optional<Metric> found = metric(request->metric);
        if (!found) continue;
        // The title is not part of the key: the same type, metric and dimension under another
        // title counts as a repeat.
        const QString key = ReportChart::rawValue(request->type) + u'|' + request->metric + u'|' +
                            (request->dimension ? request->dimension->rawValue() : QString());
        if (requestKeys.contains(key)) continue;
        // Recorded before the chart is computed, so a repeat of a request that yields no chart is
        // not computed again.
        requestKeys.insert(key);
        const std::optional<ReportChart> chart =
            ReportChartCompiler::chart(request->type, request->dimension, request->title, *found, input);
        if (!chart) continue;
        QByteArray json;
        // The JSON is written before either append below. If writing fails the request is dropped
        // whole, and the chart list stays in step with the blocks in the markdown.
        try {
            json = json::writeDocument(chart->toJson(), false);
        } catch (const Error&) {
            continue;
        }
        result.charts.append(*chart);
        result.markdown +=
            QStringLiteral("```orvenna-chart\n") + QString::fromUtf8(json) + QStringLiteral("\n```");
    }
    result.markdown += markdown.mid(cursor);
    // Blocks removed at the start or end leave blank lines behind, which this clears.
    result.markdown = qsw::trimmed(result.markdown);
    return result;
}

}  // namespace orv
