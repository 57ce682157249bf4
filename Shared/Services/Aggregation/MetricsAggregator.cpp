/*
 * Condenses a map of daily metrics into one set of figures for a span of days. aggregate()
 * collects pointers to the span's entries once and walks them several times: for sums over
 * reported days, for the newest standing counts, and for sums that do not depend on reports.
 * Ratios are made last, from the period's sums rather than from daily ratios. The rating window
 * goes back to the map itself, because its baseline lies before the span. isReported() then judges
 * from per-column counts of unreported days whether a metric has any data behind it.
 */
#include "Services/Aggregation/MetricsAggregator.h"

#include <algorithm>
#include <vector>

#include "Catalog/DailyMetric.h"
#include "Catalog/ReportSpec.h"
#include "platform/DayMath.h"

namespace orv {

namespace {

// Absent until the first present value, then the running total.
void addOptional(std::optional<double>& sum, const std::optional<double>& value) {
    // A present zero counts as a value: absent, 3, absent gives 3, a lone 0 gives 0, and only
    // absent values leave the sum absent.
    if (value) sum = sum.value_or(0) + *value;
}

// A denominator of zero or less gives no value instead of an infinity or NaN.
std::optional<double> ratio(double numerator, double denominator) {
    if (denominator <= 0) return std::nullopt;
    return numerator / denominator;
}

// The entries of the given days, in their order; null where the map has no entry. The days ascend,
// as the map's keys do, so one walk from the first day finds them all (a lookup per day was most of
// the cost of a timeline's rows).
std::vector<const DailyMetrics*> entriesOf(const DailyMetricsByDay& daily, const QStringList& days) {
    std::vector<const DailyMetrics*> entries;
    entries.reserve(size_t(days.size()));
    auto it = days.isEmpty() ? daily.end() : daily.lower_bound(days.first());
    for (const QString& day : days) {
        while (it != daily.end() && it->first < day) ++it;
        // One slot per day, so positions match `days`: with entries for the first and third of
        // three days the result is pointer, null, pointer. The pointers lead into `daily` and must
        // not outlive it.
        entries.push_back(it != daily.end() && it->first == day ? &it->second : nullptr);
    }
    return entries;
}

}  // namespace

// The report columns each metric is made from, named as in the keys of unreportedDays.
// isReported() treats a metric without a row here as reported.
const QHash<MetricKey, QStringList>& MetricsAggregator::reportedColumnsByMetric() {
    static const QHash<MetricKey, QStringList> table = {
        {MetricKey::impressions, {QStringLiteral("impressions")}},
        {MetricKey::uniqueImpressions, {QStringLiteral("uniqueImpressions")}},
        {MetricKey::pageViews, {QStringLiteral("pageViews")}},
        {MetricKey::totalDownloads, {QStringLiteral("firstTimeDownloads"), QStringLiteral("redownloads")}},
        {MetricKey::firstTimeDownloads, {QStringLiteral("firstTimeDownloads")}},
        {MetricKey::redownloads, {QStringLiteral("redownloads")}},
        {MetricKey::revenue, {QStringLiteral("sales")}},
        {MetricKey::proceeds, {QStringLiteral("proceeds")}},
        {MetricKey::refunds, {QStringLiteral("refunds")}},
        {MetricKey::refundedSales, {QStringLiteral("refundedSales")}},
    };
    return table;
}

MetricsAggregator::Aggregate MetricsAggregator::aggregate(
    const DailyMetricsByDay& daily, const QString& from, const QString& through,
    const std::optional<QString>& latestThrough, const std::optional<RatingCountSeries>& ratingCounts) {
    const QStringList days = DayMath::days(from, through);
    const std::vector<const DailyMetrics*> entries = entriesOf(daily, days);

    Aggregate result;
    // Counts each day of the span, with or without an entry; daysWithData counts only those with
    // report data.
    result.numDays = int(days.size());
    PeriodMetrics& m = result.metrics;

    // Report-data pass: the summed report columns and everything that only counts on reported days.
    DailyMetrics totals;
    // Days differ in which figures they carry, so each average keeps its own day count and each
    // ratio its own pair of sums.
    int sessionDays = 0;
    double crashingDevices = 0;
    double sessionSum = 0;
    int deviceDays = 0;
    double deviceTotal = 0;
    int pairedDays = 0;
    double pairedSessions = 0;
    double pairedDevices = 0;
    int optInDays = 0;
    double optInUsers = 0;
    double optInDownloaders = 0;
    const QList<DailyMetric>& summed = DailyMetric::summedReportMetrics();
    const QHash<QString, QStringList>& keysByReport = ReportSpec::metricKeysByReportName();
    for (const DailyMetrics* day : entries) {
        // A day skipped here adds nothing to unreportedDays either, even if it has pending
        // reports.
        if (!day || !day->hasReportData) continue;
        ++result.daysWithData;
        for (DailyMetric metric : summed) totals.setValue(totals.value(metric) + day->value(metric), metric);
        // A sum of daily counts, not a number of distinct users.
        m.payingUserDays += day->payingUsers;
        addOptional(m.installations, day->installations);
        addOptional(m.deletions, day->deletions);
        // Crashes count only on days that have sessions, so both sides of the crash rate cover the
        // same days. A missing crash count on such a day is taken as zero, which also makes
        // m.crashes present whenever sessionDays is above zero; the crash rate below dereferences
        // it on that ground.
        if (day->appStoreSessions) {
            ++sessionDays;
            crashingDevices += day->crashingDevices.value_or(0);
            addOptional(m.appStoreSessions, day->appStoreSessions);
            m.crashes = m.crashes.value_or(0) + day->crashes.value_or(0);
            sessionSum += *day->appStoreSessions;
        }
        addOptional(m.totalSessionDuration, day->totalSessionDuration);
        if (day->uniqueDevices) {
            ++deviceDays;
            deviceTotal += *day->uniqueDevices;
            // Only days with both figures enter the ratio. With 100 sessions and 50 devices on one
            // day and 80 sessions but no device count on another, it is 100 / 50 = 2, not 180 / 50
            // = 3.6.
            if (day->appStoreSessions) {
                ++pairedDays;
                pairedSessions += *day->appStoreSessions;
                pairedDevices += *day->uniqueDevices;
            }
        }
        if (day->optInDownloadingUsers && day->usersOptingIn) {
            ++optInDays;
            optInDownloaders += *day->optInDownloadingUsers;
            optInUsers += *day->usersOptingIn;
        }
        if (day->pendingReports) {
            for (const QString& report : *day->pendingReports) {
                for (const QString& key : keysByReport.value(report)) {
                    // A column that the day's sales report supplied is not missing, even while
                    // another report that carries it is pending.
                    if (day->salesReportMetrics && day->salesReportMetrics->contains(key)) continue;
                    ++result.unreportedDays[key];
                }
            }
        }
    }

    // Subscriptions are a standing count: the latest day that has one speaks for the period.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const DailyMetrics* day = *it;
        if (!day || !day->activeSubscriptions) continue;
        // All three are taken from this one day, so they belong together; a figure it lacks is not
        // filled in from an older day.
        m.activeSubscriptions = day->activeSubscriptions;
        m.paidSubscriptions = day->paidSubscriptions;
        m.freeTrials = day->freeTrials;
        break;
    }

    // Rating counts and active users may be read past the period's end (latestThrough).
    const QStringList ratingDays = latestThrough ? DayMath::days(from, *latestThrough) : days;
    const RatingWindow window = ratingWindow(daily, from, ratingDays, ratingCounts);
    m.ratingCount = window.latest;
    m.ratingCountBaseline = window.baseline;
    m.ratingWindowDownloads = window.downloads;

    // This pass does not skip days without report data: sessions, renewals and introductory offers
    // count there too. Only the activation figures ask for it, because they set new users against
    // installs from the reports.
    for (const DailyMetrics* day : entries) {
        if (!day) continue;
        if (day->hasReportData && day->newUsers) {
            addOptional(m.activationNewUsers, day->newUsers);
            m.activationInstalls += day->firstTimeDownloads + day->redownloads + day->restores;
        }
        // Both are required, so that m.sessions and m.activeUserDays cover the same days.
        if (day->sessions && day->activeUsers) {
            addOptional(m.sessions, day->sessions);
            m.activeUserDays += *day->activeUsers;
            addOptional(m.engagementDuration, day->engagementDuration);
        }
        addOptional(m.subscriptionRenewals, day->subscriptionRenewals);
        addOptional(m.subscriptionRenewalsDue, day->subscriptionRenewalsDue);
        addOptional(m.introOfferConversions, day->introOfferConversions);
        addOptional(m.introOffersEnded, day->introOffersEnded);
    }

    const std::vector<const DailyMetrics*> ratingEntries =
        latestThrough ? entriesOf(daily, ratingDays) : entries;
    for (auto it = ratingEntries.rbegin(); it != ratingEntries.rend(); ++it) {
        if (m.activeUsers && m.activeUsers7Day && m.activeUsers28Day) break;
        const DailyMetrics* day = *it;
        if (!day) continue;
        // Each of the three takes its own newest value, so they may come from different days,
        // unlike the subscription counts above.
        if (!m.activeUsers) m.activeUsers = day->activeUsers;
        if (!m.activeUsers7Day) m.activeUsers7Day = day->activeUsers7Day;
        if (!m.activeUsers28Day) m.activeUsers28Day = day->activeUsers28Day;
    }

    m.impressions = totals.impressions;
    m.uniqueImpressions = totals.uniqueImpressions;
    m.pageViews = totals.pageViews;
    m.firstTimeDownloads = totals.firstTimeDownloads;
    m.totalDownloads = totals.firstTimeDownloads + totals.redownloads;
    // A net figure, which falls below zero when more pre-orders are canceled than placed.
    m.preOrders = totals.preOrdersPlaced - totals.preOrdersCanceled;
    m.preOrderDownloads = totals.preOrderDownloads;
    m.imprToPageView = ratio(m.pageViews, m.uniqueImpressions);
    m.pageViewToDownload = ratio(m.totalDownloads, m.pageViews);
    // A pre-order counts when it is placed, so the download that later fulfils it is taken out.
    // With 50 downloads, 10 of them from pre-orders, 5 net pre-orders and 1000 unique impressions,
    // the rate is (50 - 10 + 5) / 1000 = 0.045.
    m.conversionRate = ratio(m.totalDownloads - m.preOrderDownloads + m.preOrders, m.uniqueImpressions);
    m.units = totals.units;
    m.revenue = totals.sales;
    // Divided by all days of the span, also those without data: 300 over 30 days is 10 a day even
    // if only 10 days reported. The other per-day averages below divide by the days that carry
    // their figure.
    m.revenuePerDay = result.numDays > 0 ? m.revenue / result.numDays : 0;
    m.proceeds = totals.proceeds;
    m.refunds = totals.refunds;
    m.refundedSales = totals.refundedSales;
    if (sessionDays > 0) {
        m.crashingDevicesPerDay = crashingDevices / sessionDays;
        m.crashRate = ratio(*m.crashes, sessionSum);
    }
    if (pairedDays > 0) m.appStoreSessionsPerActiveDevice = ratio(pairedSessions, pairedDevices);
    if (optInDays > 0) m.newUserOptInRate = ratio(optInUsers, optInDownloaders);
    if (deviceDays > 0) m.uniqueDevicesPerDay = deviceTotal / deviceDays;
    return result;
}

// The ascending order is what the binary search in ratingBaseline() depends on.
MetricsAggregator::RatingCountSeries MetricsAggregator::ratingCountSeries(const DailyMetricsByDay& daily) {
    RatingCountSeries series;
    for (const auto& [day, metrics] : daily)  // the map is already in day order
        if (metrics.ratingCount) series.append({day, *metrics.ratingCount});
    return series;
}

// Finds the last entry strictly before the given day. With entries on the 3rd and the 10th, asking
// for the 10th gives the 3rd's, and asking for the 3rd gives none.
std::optional<MetricsAggregator::RatingCountEntry> MetricsAggregator::ratingBaseline(
    const QString& before, const RatingCountSeries& in) {
    const auto it =
        std::lower_bound(in.begin(), in.end(), before,
                         [](const RatingCountEntry& e, const QString& day) { return e.day < day; });
    if (it == in.begin()) return std::nullopt;
    return *(it - 1);
}

MetricsAggregator::RatingWindow MetricsAggregator::ratingWindow(
    const DailyMetricsByDay& daily, const QString& start, const QStringList& days,
    const std::optional<RatingCountSeries>& ratingCounts) {
    RatingWindow window;
    QString latestDay;
    for (auto it = days.rbegin(); it != days.rend(); ++it) {
        const auto entry = daily.find(*it);
        if (entry == daily.end() || !entry->second.ratingCount) continue;
        window.latest = entry->second.ratingCount;
        latestDay = *it;
        break;
    }

    QString baselineDay;
    // Both branches look for the newest count before `start`. A given series replaces the walk
    // through the map and is final: if it has nothing earlier, the map is not searched, so it must
    // reach back before the span.
    if (ratingCounts) {
        if (const auto baseline = ratingBaseline(start, *ratingCounts)) {
            window.baseline = baseline->count;
            baselineDay = baseline->day;
        }
    } else {
        // A reverse iterator made from lower_bound(start) points at the element before it, so the
        // walk begins with the last day ahead of `start`. If there is none it equals rend() and
        // the loop does not run.
        for (auto it = std::make_reverse_iterator(daily.lower_bound(start)); it != daily.rend(); ++it) {
            if (!it->second.ratingCount) continue;
            window.baseline = it->second.ratingCount;
            baselineDay = it->first;
            break;
        }
    }

    // The baseline day is left out and the latest day included: with counts on the 3rd and the
    // 10th, the first-time downloads of the 4th to the 10th are summed, matching the ratings
    // gained between the two counts.
    if (window.latest && window.baseline && baselineDay < latestDay) {
        double downloads = 0;
        for (auto it = daily.upper_bound(baselineDay); it != daily.end() && it->first <= latestDay; ++it)
            downloads += it->second.firstTimeDownloads;
        window.downloads = downloads;
    }
    return window;
}

// One reported day in any of the metric's columns is enough. Over 7 days, with first-time
// downloads unreported on 7 and redownloads on 5, total downloads has 7 - 7 = 0 and 7 - 5 = 2, so
// it counts as reported. With numDays 0 a metric in the table never does.
bool MetricsAggregator::isReported(MetricKey key, const QMap<QString, int>& unreportedDays, int numDays) {
    const auto row = reportedColumnsByMetric().constFind(key);
    if (row == reportedColumnsByMetric().constEnd()) return true;
    return std::any_of(row->begin(), row->end(),
                       [&](const QString& column) { return numDays - unreportedDays.value(column, 0) > 0; });
}

}  // namespace orv
