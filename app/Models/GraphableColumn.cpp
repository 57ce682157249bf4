/*
 * Describes the columns a graph can plot, and computes, formats and stores them around one
 * constant table. A column is an index into that table: headline metrics come first, at the number
 * of their MetricKey, and derived columns follow in Case order. Titles, kinds and source metrics
 * are read from the row at the index, while value() switches on the metric key or the case to take
 * a figure from an aggregate. A ratio computed here comes back empty when its divisor is missing
 * or not positive. Since position carries meaning, a new column needs its row and its Case in
 * matching places.
 */
#include "app/Models/GraphableColumn.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "Catalog/DailyMetric.h"
#include "Catalog/MetricDescriptor.h"
#include "Catalog/ReportSpec.h"
#include "platform/JsonCoding.h"
#include "platform/ValueFormatting.h"

namespace orv {

namespace {

using Agg = GraphableColumn::Aggregation;
using Tag = GraphableColumn::Tag;
using M = DailyMetric;

// Splits the index range: 0 to 12 are headline columns and 13 to 40 derived ones. The conversions
// between index, key and case below all rest on this border.
constexpr int kHeadlineCount = MetricKey::count;
constexpr int kDerivedCount = 28;
constexpr int kColumnCount = kHeadlineCount + kDerivedCount;

// One row per column, in allCases() order: its JSON tag, display title, aggregation, value kind and
// the daily metrics (of one analytics report) whose breakdowns add up to it.
struct Row {
    // Shared by all headline rows as Tag::metric, so only a derived row can be found by its tag.
    Tag tag;
    const char16_t* title;
    Agg aggregation;
    MetricKind::Value kind;
    // Filled from the front: a first entry of -1 means the column has no breakdown at all. Two
    // entries are added together, as first-time downloads and redownloads are for total downloads.
    std::array<int, 2> sources;  // DailyMetric values; -1 for none
};

constexpr int none = -1;

constexpr std::array<Row, kColumnCount> kRows = {{
    // The headline metrics, in MetricKey order.
    {Tag::metric, u"Impressions", Agg::total, MetricKind::count, {M::impressions, none}},
    {Tag::metric, u"Unique impressions", Agg::total, MetricKind::count, {M::uniqueImpressions, none}},
    {Tag::metric, u"Unique page views", Agg::total, MetricKind::count, {M::pageViews, none}},
    {Tag::metric, u"TTR", Agg::average, MetricKind::rate, {none, none}},
    {Tag::metric, u"Total downloads", Agg::total, MetricKind::count, {M::firstTimeDownloads, M::redownloads}},
    {Tag::metric, u"First-time downloads", Agg::total, MetricKind::count, {M::firstTimeDownloads, none}},
    {Tag::metric, u"Redownloads", Agg::total, MetricKind::count, {M::redownloads, none}},
    {Tag::metric, u"Page CR", Agg::average, MetricKind::rate, {none, none}},
    {Tag::metric, u"CR", Agg::average, MetricKind::rate, {none, none}},
    {Tag::metric, u"Sales", Agg::total, MetricKind::money, {M::sales, none}},
    {Tag::metric, u"Proceeds", Agg::total, MetricKind::money, {M::proceeds, none}},
    {Tag::metric, u"Refunds", Agg::total, MetricKind::count, {M::refunds, none}},
    {Tag::metric, u"Refunded sales", Agg::total, MetricKind::money, {M::refundedSales, none}},
    // The derived columns, in Case order.
    {Tag::revenuePerDownload, u"Sales per download", Agg::average, MetricKind::money, {none, none}},
    {Tag::activeSubs, u"Active subscriptions", Agg::latest, MetricKind::count, {none, none}},
    {Tag::paidSubs, u"Paid subscriptions", Agg::latest, MetricKind::count, {none, none}},
    {Tag::freeTrials, u"Free trials", Agg::latest, MetricKind::count, {none, none}},
    {Tag::retentionRate, u"Retention rate", Agg::average, MetricKind::rate, {none, none}},
    {Tag::introConversionRate, u"Intro offer conversion rate", Agg::average, MetricKind::rate, {none, none}},
    {Tag::payingUsers, u"Paying users per day", Agg::average, MetricKind::count, {none, none}},
    {Tag::ratingCount, u"Ratings", Agg::latest, MetricKind::count, {none, none}},
    {Tag::newRatings, u"New ratings", Agg::total, MetricKind::count, {none, none}},
    {Tag::ratingsPerThousand, u"Ratings per 1,000 downloads", Agg::average, MetricKind::ratio, {none, none}},
    {Tag::crashes, u"Crashes", Agg::total, MetricKind::count, {M::crashes, none}},
    {Tag::crashRate, u"Crash Rate", Agg::average, MetricKind::rate, {none, none}},
    {Tag::appStoreSessions, u"Sessions", Agg::total, MetricKind::count, {M::appStoreSessions, none}},
    {Tag::appStoreTimePerSession, u"Time per session", Agg::average, MetricKind::duration, {none, none}},
    {Tag::appStoreSessionsPerActiveDevice,
     u"Sessions per active device",
     Agg::average,
     MetricKind::ratio,
     {none, none}},
    {Tag::uniqueDevicesPerDay, u"Unique devices per day", Agg::average, MetricKind::count, {none, none}},
    {Tag::newUserOptInRate, u"New-user opt-in", Agg::average, MetricKind::rate, {none, none}},
    {Tag::installations, u"Installations", Agg::total, MetricKind::count, {M::installations, none}},
    {Tag::deletions, u"Deletions", Agg::total, MetricKind::count, {M::deletions, none}},
    {Tag::crashingDevicesPerDay, u"Crashing devices per day", Agg::average, MetricKind::count, {none, none}},
    {Tag::activeUsers, u"Daily active users", Agg::latest, MetricKind::count, {none, none}},
    {Tag::activeUsers7Day, u"Weekly active users", Agg::latest, MetricKind::count, {none, none}},
    {Tag::activeUsers28Day, u"Monthly active users", Agg::latest, MetricKind::count, {none, none}},
    {Tag::stickiness, u"Stickiness (DAU/MAU)", Agg::latest, MetricKind::rate, {none, none}},
    {Tag::activationRate, u"Activation rate", Agg::average, MetricKind::rate, {none, none}},
    {Tag::sessionsPerUser, u"Sessions per user", Agg::average, MetricKind::ratio, {none, none}},
    {Tag::timePerSession, u"Time per session", Agg::average, MetricKind::duration, {none, none}},
    {Tag::arpu, u"ARPU (28d)", Agg::average, MetricKind::money, {none, none}},
}};

// Every derived row's tag is unique, and the headline rows come first: the row of a tag is found by
// a scan, so an out-of-place row would decode one column as another.
constexpr bool rowsAreConsistent() {
    for (int i = 0; i < kColumnCount; ++i) {
        // Both directions are checked at once: row 12 must carry Tag::metric and row 13 must not.
        if ((i < kHeadlineCount) != (kRows[size_t(i)].tag == Tag::metric)) return false;
        for (int j = i + 1; j < kColumnCount; ++j)
            if (i >= kHeadlineCount && kRows[size_t(i)].tag == kRows[size_t(j)].tag) return false;
    }
    return true;
}
// Checked at compile time, so a duplicate tag or a headline row in the wrong part stops the build
// instead of misreading saved columns.
static_assert(rowsAreConsistent());
// Derived cases are numbered from 1, so the last one's number equals the count of derived rows.
// This catches a case added without a row, but not two rows swapped: their order against Case has
// to be kept by hand.
static_assert(int(GraphableColumn::Case::arpu) == kDerivedCount);

const Row& rowAt(int index) {
    return kRows[size_t(index)];
}

// Gives nothing for a missing input or a divisor of zero or less, so no infinity or NaN from a
// zero divisor reaches a graph. A numerator of zero is a real result: 0 of 10 gives 0.
std::optional<double> ratio(std::optional<double> numerator, std::optional<double> denominator) {
    if (!numerator || !denominator || *denominator <= 0) return std::nullopt;
    return *numerator / *denominator;
}

QString roundedNumber(double value, int fractionDigits) {
    // Rounds halves away from zero before formatting: 1.25 at one digit becomes 12.5, then 13,
    // then 1.3, and -1.25 becomes -1.3.
    const double scale = std::pow(10.0, fractionDigits);
    return formatNumber(std::round(value * scale) / scale, fractionDigits);
}

}  // namespace

GraphableColumn GraphableColumn::derived(Case derivedCase) {
    // Case::metric does not say which metric is meant, and the formula below would turn it into
    // the last headline column, so it is refused.
    if (derivedCase == Case::metric)
        throw std::invalid_argument("GraphableColumn::derived needs a derived case");
    // The first derived case, 1, lands on 13 + 1 - 1 = 13, the row right after the headline ones.
    return GraphableColumn(Index{kHeadlineCount + int(derivedCase) - 1});
}

const QList<GraphableColumn>& GraphableColumn::allCases() {
    // Built on the first call and shared afterwards; the returned reference stays valid for later
    // callers.
    static const QList<GraphableColumn> cases = [] {
        QList<GraphableColumn> list;
        for (int i = 0; i < kColumnCount; ++i) list.append(GraphableColumn(Index{i}));
        return list;
    }();
    return cases;
}

GraphableColumn::Case GraphableColumn::columnCase() const {
    // The inverse of derived(): index 15 gives case 15 - 13 + 1 = 3. Every headline index gives
    // Case::metric, and metric() tells them apart.
    return m_index < kHeadlineCount ? Case::metric : Case(m_index - kHeadlineCount + 1);
}

std::optional<MetricKey> GraphableColumn::metric() const {
    if (m_index >= kHeadlineCount) return std::nullopt;
    // The index is used as the MetricKey value itself, which is why the headline rows must follow
    // the order of that enum.
    return MetricKey(MetricKey::Value(m_index));
}

QString GraphableColumn::tag() const {
    // Not an identifier on its own: all headline columns answer the same tag, and toJson() adds
    // the metric key to tell them apart.
    return rowAt(m_index).tag.rawValue();
}

QString GraphableColumn::description() const {
    if (auto key = metric()) return QStringLiteral("metric(%1)").arg(key->rawValue());
    // Every derived case is named like its tag but this one.
    if (columnCase() == Case::payingUsersPerDay) return QStringLiteral("payingUsersPerDay");
    return tag();
}

QString GraphableColumn::title() const {
    // Titles are not unique: the store's and the engagement figures both have a "Time per session"
    // column, so a title cannot serve as a key.
    return QString::fromUtf16(rowAt(m_index).title);
}

QString GraphableColumn::cardTitle() const {
    // A headline column takes the wording of its MetricKey here, which is separate from the
    // table's title; derived columns have just the one.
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

// Names the report and the metric keys in it that add up to this column. The report is taken from
// the first source alone, so two sources in one row must come from the same report.
std::optional<GraphableColumn::SourceReports> GraphableColumn::sourceReports() const {
    const Row& row = rowAt(m_index);
    if (row.sources[0] == none) return std::nullopt;
    const DailyMetric first = DailyMetric::Value(row.sources[0]);
    const auto report = first.descriptor().sourceReportName();
    if (!report) return std::nullopt;
    SourceReports out{*report, {}};
    // For a single source the second entry is -1 and must be skipped before the cast to
    // DailyMetric.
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
    // A report name may be absent from the map or map to a null spec; either way there is nothing
    // to break down by.
    if (it == byName.constEnd() || !*it) return out;
    // Walking allCases() rather than the report's own collection gives every column's dimensions
    // the same order.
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
            // There is no separate field read for this one: 100 total downloads with 70 first-time
            // ones leave 30.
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

// Headline columns are answered first, through headlineFigure(), and derived ones by their case.
// An empty answer means there is no figure to show, which differs from a figure of 0.
std::optional<double> GraphableColumn::value(const MetricsAggregator::Aggregate& aggregate) const {
    const PeriodMetrics& m = aggregate.metrics;
    if (auto key = metric()) {
        // A sum over no data would read as a true zero, so at least one day with data is needed,
        // and isReported() must accept the metric given its unreported days.
        if (aggregate.daysWithData < 1 ||
            !MetricsAggregator::isReported(*key, aggregate.unreportedDays, aggregate.daysWithData))
            return std::nullopt;
        return headlineFigure(*key, m);
    }
    switch (columnCase()) {
        case Case::metric:
            break;
        case Case::revenuePerDownload:
            if (aggregate.daysWithData < 1 || m.firstTimeDownloads <= 0) return std::nullopt;
            return m.revenue / m.firstTimeDownloads;
        case Case::activeSubs:
            return m.activeSubscriptions;
        case Case::paidSubs:
            return m.paidSubscriptions;
        case Case::freeTrials:
            return m.freeTrials;
        case Case::retentionRate:
            // A missing renewal count is taken as 0, so 10 renewals due and none recorded give a
            // rate of 0. A missing or zero number due gives nothing. The intro offer rate below
            // works the same way.
            return ratio(m.subscriptionRenewals.value_or(0), m.subscriptionRenewalsDue);
        case Case::introConversionRate:
            return ratio(m.introOfferConversions.value_or(0), m.introOffersEnded);
        case Case::payingUsersPerDay: {
            if (aggregate.daysWithData <= 0) return std::nullopt;
            const int unreported = aggregate.unreportedDays.value(QStringLiteral("payingUsers"), 0);
            if (aggregate.daysWithData - unreported <= 0) return std::nullopt;
            return m.payingUserDays / aggregate.daysWithData;
        }
        case Case::ratingCount:
            return m.ratingCount;
        case Case::newRatings:
            if (!m.ratingCount || !m.ratingCountBaseline) return std::nullopt;
            // The difference from the baseline may be negative when the rating count has dropped;
            // it is not clamped here, unlike in the next case.
            return *m.ratingCount - *m.ratingCountBaseline;
        case Case::ratingsPerThousand:
            if (aggregate.daysWithData < 1 || !m.ratingCount || !m.ratingCountBaseline ||
                !m.ratingWindowDownloads || *m.ratingWindowDownloads <= 0)
                return std::nullopt;
            // Uses the downloads of the rating window, not the period's total. A count of 120
            // against a baseline of 110, over 4000 downloads, gives 10 / 4000 * 1000 = 2.5; a
            // falling count gives 0.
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
            // Daily over monthly active users, as a fraction: 200 of 1000 gives 0.2, which
            // format() shows as 20.00%.
            return ratio(m.activeUsers, m.activeUsers28Day);
        case Case::activationRate:
            if (!m.activationNewUsers) return std::nullopt;
            return ratio(m.activationNewUsers, m.activationInstalls);
        case Case::sessionsPerUser:
            if (!m.sessions) return std::nullopt;
            return ratio(m.sessions, m.activeUserDays);
        case Case::timePerSession:
            if (!m.engagementDuration) return std::nullopt;
            return ratio(m.engagementDuration, m.sessions);
        case Case::arpu:
            if (!m.activeUsers28Day || *m.activeUsers28Day <= 0 || aggregate.daysWithData <= 0)
                return std::nullopt;
            // Scales revenue to 28 days to match the 28-day user count. Revenue of 300 over 14
            // days with data is 600 per 28 days, and 200 users make it 3 each.
            return m.revenue * 28 / aggregate.daysWithData / *m.activeUsers28Day;
    }
    return std::nullopt;
}

std::optional<QString> GraphableColumn::format(double value, const QString& currency) const {
    // These per-day averages have the kind count, so they must be caught before the switch on
    // kind, which would round them to whole numbers.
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
            // Rates are held as fractions, so 0.1234 prints as 12.34%. The doubled percent sign in
            // the format stands for one.
            std::snprintf(buffer, sizeof buffer, "%.2f%%", value * 100);
            return QString::fromLatin1(buffer);
        }
        case MetricKind::money:
            // The sign is written first and the amount formatted from its absolute value, so the
            // minus stands before the currency symbol and not between symbol and digits.
            return (value < 0 ? QStringLiteral("-") : QString()) + currencySymbol(currency) +
                   roundedNumber(std::abs(value), 2);
        case MetricKind::ratio:
            return roundedNumber(value, 1);
        case MetricKind::duration:
            break;
    }
    return durationLabel(value);
}

GraphableColumn GraphableColumn::fromJson(const json::Object& object) {
    const Tag tag = object.get<Tag>(QStringLiteral("tag"));
    // The tag alone is not enough here, so a second field names the metric.
    if (tag == Tag::metric) return GraphableColumn(object.get<MetricKey>(QStringLiteral("metric")));
    // This tag has no row of its own and decodes to the sales metric. Written again by toJson(),
    // such a column carries the metric tag and the revenue key.
    if (tag == Tag::salesPerWeek) return GraphableColumn(MetricKey::revenue);
    // Starts after the headline rows, whose shared tag was handled above; at most one row can
    // match.
    for (int i = kHeadlineCount; i < kColumnCount; ++i)
        if (rowAt(i).tag == tag) return GraphableColumn(Index{i});
    // Every tag but the two above names exactly one derived row (checked at compile time).
    throw json::DecodingError(json::DecodingError::dataCorrupted, object.pathOf(QStringLiteral("tag")),
                              QStringLiteral("No column for the tag ") + tag.rawValue());
}

QJsonObject GraphableColumn::toJson() const {
    json::ObjectBuilder builder;
    builder.set(QStringLiteral("tag"), tag());
    // Written for headline columns only, and read back by fromJson() under the same name; a
    // derived column is complete with its tag.
    if (auto key = metric()) builder.set(QStringLiteral("metric"), key->rawValue());
    return builder.build();
}

}  // namespace orv
