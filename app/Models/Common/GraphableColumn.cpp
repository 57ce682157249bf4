/*
 * Answers every question about a metric column from its position in one constant table, kRows. A
 * column object holds just that index: headline metrics come first, derived figures after them,
 * and the conversions between index, MetricKey and Case are plain arithmetic that a compile-time
 * check of the table protects. value() picks or computes a figure from a period's aggregate, and
 * format() turns such a figure into text according to the column's kind. sourceReports() leads
 * from a row to an analytics report, which breakdownDimensions() looks up in the report catalog.
 * fromJson() and toJson() use the tags of the same rows.
 */
#include "app/Models/Common/GraphableColumn.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "Catalog/DailyMetric.h"
#include "Catalog/MetricDescriptor.h"
#include "Catalog/ReportSpec.h"
#include "platform/JsonCoding.h"
#include "platform/ValueFormatting.h"

namespace orv {

namespace {

using Agg = GraphableColumn::Aggregation;
using Case = GraphableColumn::Case;
using M = DailyMetric;

// The JSON tags that name no row of their own: every headline metric is written as "metric" with its
// key, and the older Sales tag reads as the Sales headline.
constexpr std::u16string_view kMetricTag = u"metric";
constexpr std::u16string_view kOldSalesTag = u"salesPerWeek";

// One row per column, in allCases() order: its case, JSON tag, display title, aggregation, value kind
// and the daily metrics (of one analytics report) whose breakdowns add up to it.
struct Row {
    Case columnCase;
    std::u16string_view tag;
    const char16_t* title;
    Agg aggregation;
    MetricKind::Value kind;
    std::array<int, 2> sources;  // DailyMetric values; -1 for none
};

constexpr int none = -1;
using C = Case;
using K = MetricKind;

// clang-format off
constexpr auto kRows = std::to_array<Row>({
    // The headline metrics, in MetricKey order.
    {C::metric, kMetricTag, u"Impressions", Agg::total, K::count, {M::impressions, none}},
    {C::metric, kMetricTag, u"Unique impressions", Agg::total, K::count, {M::uniqueImpressions, none}},
    {C::metric, kMetricTag, u"Unique page views", Agg::total, K::count, {M::pageViews, none}},
    {C::metric, kMetricTag, u"TTR", Agg::average, K::rate, {none, none}},
    {C::metric, kMetricTag, u"Total downloads", Agg::total, K::count, {M::firstTimeDownloads, M::redownloads}},
    {C::metric, kMetricTag, u"First-time downloads", Agg::total, K::count, {M::firstTimeDownloads, none}},
    {C::metric, kMetricTag, u"Redownloads", Agg::total, K::count, {M::redownloads, none}},
    {C::metric, kMetricTag, u"Page CR", Agg::average, K::rate, {none, none}},
    {C::metric, kMetricTag, u"CR", Agg::average, K::rate, {none, none}},
    {C::metric, kMetricTag, u"Sales", Agg::total, K::money, {M::sales, none}},
    {C::metric, kMetricTag, u"Proceeds", Agg::total, K::money, {M::proceeds, none}},
    {C::metric, kMetricTag, u"Refunds", Agg::total, K::count, {M::refunds, none}},
    {C::metric, kMetricTag, u"Refunded sales", Agg::total, K::money, {M::refundedSales, none}},
    // The derived columns, in Case order.
    {C::revenuePerDownload, u"revenuePerDownload", u"Sales per download", Agg::average, K::money, {none, none}},
    {C::activeSubs, u"activeSubs", u"Active subscriptions", Agg::latest, K::count, {none, none}},
    {C::paidSubs, u"paidSubs", u"Paid subscriptions", Agg::latest, K::count, {none, none}},
    {C::freeTrials, u"freeTrials", u"Free trials", Agg::latest, K::count, {none, none}},
    {C::retentionRate, u"retentionRate", u"Retention rate", Agg::average, K::rate, {none, none}},
    {C::introConversionRate, u"introConversionRate", u"Intro offer conversion rate", Agg::average, K::rate, {none, none}},
    {C::payingUsersPerDay, u"payingUsers", u"Paying users per day", Agg::average, K::count, {none, none}},
    {C::ratingCount, u"ratingCount", u"Ratings", Agg::latest, K::count, {none, none}},
    {C::newRatings, u"newRatings", u"New ratings", Agg::total, K::count, {none, none}},
    {C::ratingsPerThousand, u"ratingsPerThousand", u"Ratings per 1,000 downloads", Agg::average, K::ratio, {none, none}},
    {C::crashes, u"crashes", u"Crashes", Agg::total, K::count, {M::crashes, none}},
    {C::crashRate, u"crashRate", u"Crash Rate", Agg::average, K::rate, {none, none}},
    {C::appStoreSessions, u"appStoreSessions", u"Sessions", Agg::total, K::count, {M::appStoreSessions, none}},
    {C::appStoreTimePerSession, u"appStoreTimePerSession", u"Time per session", Agg::average, K::duration, {none, none}},
    {C::appStoreSessionsPerActiveDevice, u"appStoreSessionsPerActiveDevice", u"Sessions per active device", Agg::average, K::ratio, {none, none}},
    {C::uniqueDevicesPerDay, u"uniqueDevicesPerDay", u"Unique devices per day", Agg::average, K::count, {none, none}},
    {C::newUserOptInRate, u"newUserOptInRate", u"New-user opt-in", Agg::average, K::rate, {none, none}},
    {C::installations, u"installations", u"Installations", Agg::total, K::count, {M::installations, none}},
    {C::deletions, u"deletions", u"Deletions", Agg::total, K::count, {M::deletions, none}},
    {C::crashingDevicesPerDay, u"crashingDevicesPerDay", u"Crashing devices per day", Agg::average, K::count, {none, none}},
    {C::activeUsers, u"activeUsers", u"Daily active users", Agg::latest, K::count, {none, none}},
    {C::activeUsers7Day, u"activeUsers7Day", u"Weekly active users", Agg::latest, K::count, {none, none}},
    {C::activeUsers28Day, u"activeUsers28Day", u"Monthly active users", Agg::latest, K::count, {none, none}},
    {C::stickiness, u"stickiness", u"Stickiness (DAU/MAU)", Agg::latest, K::rate, {none, none}},
    {C::activationRate, u"activationRate", u"Activation rate", Agg::average, K::rate, {none, none}},
    {C::sessionsPerUser, u"sessionsPerUser", u"Sessions per user", Agg::average, K::ratio, {none, none}},
    {C::timePerSession, u"timePerSession", u"Time per session", Agg::average, K::duration, {none, none}},
    {C::arpu, u"arpu", u"ARPU (28d)", Agg::average, K::money, {none, none}},
});
// clang-format on

constexpr int kHeadlineCount = MetricKey::count;
constexpr int kColumnCount = int(kRows.size());
// Follows from the table's size, so a new derived row is counted without a change here; with 41
// rows and 13 headline metrics it is 28.
constexpr int kDerivedCount = kColumnCount - kHeadlineCount;

// The headline rows come first, the derived rows follow in Case order, and every derived row's tag is
// its own: the row of a case is found by its position and the row of a tag by a scan, so an
// out-of-place row would show or decode one column as another.
constexpr bool rowsAreConsistent() {
    for (int i = 0; i < kColumnCount; ++i) {
        const Row& row = kRows[size_t(i)];
        if (i < kHeadlineCount) {
            if (row.columnCase != Case::metric || row.tag != kMetricTag) return false;
            continue;
        }
        // Case::metric takes the number 0, so derived cases start at 1: row 13, the first after
        // the 13 headline rows, must hold Case 1, revenuePerDownload.
        if (int(row.columnCase) != i - kHeadlineCount + 1) return false;
        // fromJson() tests these two tags before it scans the derived rows, so a derived row using
        // one of them could never be decoded.
        if (row.tag == kMetricTag || row.tag == kOldSalesTag) return false;
        // Comparing with the later rows is enough, because each earlier derived row has already
        // been compared with this one.
        for (int j = i + 1; j < kColumnCount; ++j)
            if (row.tag == kRows[size_t(j)].tag) return false;
    }
    return true;
}
// A row that is misplaced, missing in the middle or given a duplicate tag stops the build instead
// of shifting columns at run time.
static_assert(rowsAreConsistent());

// No bounds check: the index must lie between 0 and kColumnCount - 1.
const Row& rowAt(int index) {
    return kRows[size_t(index)];
}

// Gives nothing when either side is missing or the denominator is zero or negative, so callers can
// pass optional fields straight in and never show a division by zero.
std::optional<double> ratio(std::optional<double> numerator, std::optional<double> denominator) {
    if (!numerator || !denominator || *denominator <= 0) return std::nullopt;
    return *numerator / *denominator;
}

// Rounds before formatting because std::round takes halves away from zero: 1.25 with one digit
// becomes 12.5, then 13, then 1.3, and -2.5 with none becomes -3.
QString roundedNumber(double value, int fractionDigits) {
    const double scale = std::pow(10.0, fractionDigits);
    return formatNumber(std::round(value * scale) / scale, fractionDigits);
}

}  // namespace

const int GraphableColumn::derivedCount = kDerivedCount;

// The inverse of columnCase(): revenuePerDownload is Case 1 and lands on index 13 + 1 - 1 = 13.
// Case::metric would land on 12, the last headline metric, and so is refused with an exception.
GraphableColumn GraphableColumn::derived(Case derivedCase) {
    if (derivedCase == Case::metric)
        throw std::invalid_argument("GraphableColumn::derived needs a derived case");
    return GraphableColumn(Index{kHeadlineCount + int(derivedCase) - 1});
}

// Built once, on the first call, and kept for the rest of the process, so the returned reference
// stays valid. An entry's position in the list equals its index().
const QList<GraphableColumn>& GraphableColumn::allCases() {
    static const QList<GraphableColumn> cases = [] {
        QList<GraphableColumn> list;
        for (int i = 0; i < kColumnCount; ++i) list.append(GraphableColumn(Index{i}));
        return list;
    }();
    return cases;
}

GraphableColumn::Case GraphableColumn::columnCase() const {
    return m_index < kHeadlineCount ? Case::metric : Case(m_index - kHeadlineCount + 1);
}

// Depends on MetricKey values counting from 0 in the order of the headline rows; reordering one
// without the other would pair a key with another metric's title and kind. The compile-time check
// does not compare them, as headline rows carry no key.
std::optional<MetricKey> GraphableColumn::metric() const {
    if (m_index >= kHeadlineCount) return std::nullopt;
    return MetricKey(MetricKey::Value(m_index));
}

// The headline metrics share one tag, so it identifies a column only together with the metric key.
QString GraphableColumn::tag() const {
    const std::u16string_view tag = rowAt(m_index).tag;
    return QString::fromUtf16(tag.data(), qsizetype(tag.size()));
}

QString GraphableColumn::description() const {
    if (auto key = metric()) return QStringLiteral("metric(%1)").arg(key->rawValue());
    // Every derived case is named like its tag but this one.
    if (columnCase() == Case::payingUsersPerDay) return QStringLiteral("payingUsersPerDay");
    return tag();
}

QString GraphableColumn::title() const {
    return QString::fromUtf16(rowAt(m_index).title);
}

QString GraphableColumn::cardTitle() const {
    if (auto key = metric()) return key->title();
    return title();
}

GraphableColumn::Aggregation GraphableColumn::aggregation() const {
    return rowAt(m_index).aggregation;
}

QString GraphableColumn::rawValue(Aggregation aggregation) {
    switch (aggregation) {
        case Aggregation::total:
            return QStringLiteral("total");
        case Aggregation::average:
            return QStringLiteral("average");
        case Aggregation::latest:
            break;
    }
    return QStringLiteral("latest");
}

MetricKind GraphableColumn::valueKind() const {
    return rowAt(m_index).kind;
}

// The report name comes from the first source alone, so both sources of a row have to belong to
// the same report. Total downloads, for example, yields one report with the keys of first-time
// downloads and redownloads.
std::optional<GraphableColumn::SourceReports> GraphableColumn::sourceReports() const {
    const Row& row = rowAt(m_index);
    // Sources fill the array from the front, so an empty first slot means the column has none.
    // Ratios and per-day averages are such rows: their breakdown parts would not add up to the
    // column.
    if (row.sources[0] == none) return std::nullopt;
    const DailyMetric first = DailyMetric::Value(row.sources[0]);
    const auto report = first.descriptor().sourceReportName();
    if (!report) return std::nullopt;
    SourceReports out{*report, {}};
    for (int source : row.sources)
        if (source != none) out.metricKeys.append(DailyMetric(DailyMetric::Value(source)).rawValue());
    return out;
}

QList<BreakdownDimension> GraphableColumn::breakdownDimensions() const {
    QList<BreakdownDimension> out;
    const auto sources = sourceReports();
    if (!sources) return out;
    const auto& byName = ReportSpec::byName();
    const auto it = byName.constFind(sources->report);
    // A report name that the catalog does not know, or knows with an empty entry, leaves the
    // column without breakdowns rather than failing.
    if (it == byName.constEnd() || !*it) return out;
    // Walking all dimensions and testing each keeps the result in the order of allCases(),
    // whatever order the report lists them in.
    for (BreakdownDimension dimension : BreakdownDimension::allCases())
        if ((*it)->breakdownDimensions.contains(dimension)) out.append(dimension);
    return out;
}

std::optional<double> GraphableColumn::headlineFigure(MetricKey key, const PeriodMetrics& m) {
    switch (key) {
        case MetricKey::impressions:
            return m.impressions;
        case MetricKey::uniqueImpressions:
            return m.uniqueImpressions;
        case MetricKey::pageViews:
            return m.pageViews;
        case MetricKey::imprToPageView:
            return m.imprToPageView;
        case MetricKey::totalDownloads:
            return m.totalDownloads;
        case MetricKey::firstTimeDownloads:
            return m.firstTimeDownloads;
        case MetricKey::redownloads:
            // Calculated here instead of read from a field: 500 total downloads with 420
            // first-time ones give 80.
            return m.totalDownloads - m.firstTimeDownloads;
        case MetricKey::pageViewToDownload:
            return m.pageViewToDownload;
        case MetricKey::conversionRate:
            return m.conversionRate;
        case MetricKey::revenue:
            return m.revenue;
        case MetricKey::proceeds:
            return m.proceeds;
        case MetricKey::refunds:
            return m.refunds;
        case MetricKey::refundedSales:
            return m.refundedSales;
    }
    return std::nullopt;
}

// Headline metrics pass one common check for reported data and are then read by headlineFigure().
// Derived columns each apply their own conditions below, since the fields and divisors they need
// differ.
std::optional<double> GraphableColumn::value(const MetricsAggregator::Aggregate& aggregate) const {
    const PeriodMetrics& m = aggregate.metrics;
    if (auto key = metric()) {
        // Without this check, the figure of a period in which the metric was not reported would be
        // returned like a measured one. daysWithData is tested first, so isReported() is asked
        // only about periods with at least one day.
        if (aggregate.daysWithData < 1 ||
            !MetricsAggregator::isReported(*key, aggregate.unreportedDays, aggregate.daysWithData))
            return std::nullopt;
        return headlineFigure(*key, m);
    }
    switch (columnCase()) {
        case Case::metric:
            break;
        case Case::revenuePerDownload:
            // The divisor is first-time downloads, although the title says just downloads: sales
            // of 50 with 20 first-time downloads and 30 redownloads give 2.5, not 1.
            if (aggregate.daysWithData < 1 || m.firstTimeDownloads <= 0) return std::nullopt;
            return m.revenue / m.firstTimeDownloads;
        case Case::activeSubs:
            return m.activeSubscriptions;
        case Case::paidSubs:
            return m.paidSubscriptions;
        case Case::freeTrials:
            return m.freeTrials;
        case Case::retentionRate:
            // The two sides treat a missing field differently: no renewals recorded counts as 0,
            // so 8 due gives a rate of 0, while a missing or zero number due gives nothing.
            return ratio(m.subscriptionRenewals.value_or(0), m.subscriptionRenewalsDue);
        case Case::introConversionRate:
            // Same rule as the retention rate: missing conversions count as 0, missing ended
            // offers give nothing.
            return ratio(m.introOfferConversions.value_or(0), m.introOffersEnded);
        case Case::payingUsersPerDay: {
            if (aggregate.daysWithData <= 0) return std::nullopt;
            // An absent entry means that no day was unreported.
            const int unreported = aggregate.unreportedDays.value(QStringLiteral("payingUsers"), 0);
            // One reported day is enough: of 10 days with data, 10 unreported ones give nothing, 9
            // still give a value.
            if (aggregate.daysWithData - unreported <= 0) return std::nullopt;
            return m.payingUserDays / aggregate.daysWithData;
        }
        case Case::ratingCount:
            return m.ratingCount;
        case Case::newRatings:
            if (!m.ratingCount || !m.ratingCountBaseline) return std::nullopt;
            // Can be negative when the count has dropped below the baseline: 120 now against 125
            // before gives -5.
            return *m.ratingCount - *m.ratingCountBaseline;
        case Case::ratingsPerThousand:
            if (aggregate.daysWithData < 1 || !m.ratingCount || !m.ratingCountBaseline ||
                !m.ratingWindowDownloads || *m.ratingWindowDownloads <= 0)
                return std::nullopt;
            // Unlike the new ratings column, a drop counts as 0 here. 150 ratings against a
            // baseline of 120, with 6,000 downloads in the rating window, give 30 / 6000 * 1000 =
            // 5.
            return std::max(*m.ratingCount - *m.ratingCountBaseline, 0.0) / *m.ratingWindowDownloads * 1000;
        case Case::crashes:
            return m.crashes;
        case Case::crashRate:
            return m.crashRate;
        case Case::appStoreSessions:
            return m.appStoreSessions;
        case Case::appStoreTimePerSession:
            if (!m.totalSessionDuration) return std::nullopt;
            return ratio(m.totalSessionDuration, m.appStoreSessions);
        case Case::appStoreSessionsPerActiveDevice:
            return m.appStoreSessionsPerActiveDevice;
        case Case::uniqueDevicesPerDay:
            return m.uniqueDevicesPerDay;
        case Case::newUserOptInRate:
            return m.newUserOptInRate;
        case Case::installations:
            return m.installations;
        case Case::deletions:
            return m.deletions;
        case Case::crashingDevicesPerDay:
            return m.crashingDevicesPerDay;
        case Case::activeUsers:
            return m.activeUsers;
        case Case::activeUsers7Day:
            return m.activeUsers7Day;
        case Case::activeUsers28Day:
            return m.activeUsers28Day;
        case Case::stickiness:
            if (!m.activeUsers) return std::nullopt;
            // Daily over 28-day active users: 200 of 1,000 give 0.2, which format() shows as
            // "20.00%".
            return ratio(m.activeUsers, m.activeUsers28Day);
        case Case::activationRate:
            if (!m.activationNewUsers) return std::nullopt;
            return ratio(m.activationNewUsers, m.activationInstalls);
        case Case::sessionsPerUser:
            if (!m.sessions) return std::nullopt;
            // Divided by active user days, not by distinct users, so somebody active on three days
            // weighs three times.
            return ratio(m.sessions, m.activeUserDays);
        case Case::timePerSession:
            if (!m.engagementDuration) return std::nullopt;
            // Shares its title with appStoreTimePerSession but draws on other fields,
            // engagementDuration and sessions, so the two columns can differ for the same period.
            return ratio(m.engagementDuration, m.sessions);
        case Case::arpu:
            if (!m.activeUsers28Day || *m.activeUsers28Day <= 0 || aggregate.daysWithData <= 0)
                return std::nullopt;
            // Scales the revenue to 28 days before dividing, so periods of different length
            // compare: 700 over 7 days becomes 2,800, and with 1,400 active users that is 2 per
            // user.
            return m.revenue * 28 / aggregate.daysWithData / *m.activeUsers28Day;
    }
    return std::nullopt;
}

std::optional<QString> GraphableColumn::format(double value, const QString& currency) const {
    // These columns are of kind count but hold daily averages, which can be fractional. They must
    // be caught before the switch on the kind, which would round 2.4 to 2.
    switch (columnCase()) {
        case Case::payingUsersPerDay:
        case Case::uniqueDevicesPerDay:
        case Case::crashingDevicesPerDay:
            return compactNumber(value);
        default:
            break;
    }
    switch (valueKind()) {
        case MetricKind::count:
            return roundedNumber(value, 0);
        case MetricKind::rate: {
            char buffer[64];
            // Rates are held as fractions and become percentages only here: 0.0312 reads "3.12%".
            std::snprintf(buffer, sizeof buffer, "%.2f%%", value * 100);
            return QString::fromLatin1(buffer);
        }
        case MetricKind::money:
            // The sign is written ahead of the currency symbol, so the number itself is formatted
            // from its absolute value; otherwise the minus would land between symbol and digits.
            return (value < 0 ? QStringLiteral("-") : QString()) + currencySymbol(currency) +
                   roundedNumber(std::abs(value), 2);
        case MetricKind::ratio:
            return roundedNumber(value, 1);
        case MetricKind::duration:
            break;
    }
    // Durations leave the switch and end here, the one path on which the result can be empty.
    return durationLabel(value);
}

GraphableColumn GraphableColumn::fromJson(const json::Object& object) {
    // Taken up front so that the error for an unknown tag, at the end, can name the place in the
    // document.
    const QString path = object.pathOf(QStringLiteral("tag"));
    const QString tag = object.get<QString>(QStringLiteral("tag"));
    if (tag == QStringView(kMetricTag))
        return GraphableColumn(object.get<MetricKey>(QStringLiteral("metric")));
    // Accepted on reading only: the column becomes the Sales headline, which toJson() then writes
    // as "metric" with its key, so saving again replaces the old form.
    if (tag == QStringView(kOldSalesTag)) return GraphableColumn(MetricKey::revenue);
    // Starts after the headline rows, whose common tag was handled above. The derived tags are
    // unique, so the first match is the only one.
    for (int i = kHeadlineCount; i < kColumnCount; ++i)
        if (tag == QStringView(rowAt(i).tag)) return GraphableColumn(Index{i});
    throw json::DecodingError(json::DecodingError::dataCorrupted, path,
                              QStringLiteral("Cannot initialize Tag from invalid String value ") + tag);
}

// Writes what fromJson() reads back to an equal column. Tags are stored data: renaming one in the
// table makes tabs saved with the former name fail to decode, unless fromJson() accepts it as it
// does the old Sales tag.
QJsonObject GraphableColumn::toJson() const {
    json::ObjectBuilder builder;
    builder.set(QStringLiteral("tag"), tag());
    if (auto key = metric()) builder.set(QStringLiteral("metric"), key->rawValue());
    return builder.build();
}

}  // namespace orv
