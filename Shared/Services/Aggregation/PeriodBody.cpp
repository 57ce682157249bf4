/*
 * Condenses one period into named figures ready for JSON and compares two such periods.
 * PeriodBody::make takes the sums and ratios from MetricsAggregator::aggregate, files them under
 * totals, snapshots and rates, and then blanks those that rest on columns still waiting for their
 * analytics reports. An absent optional stands for "not known" throughout and leaves as JSON null,
 * so it stays distinct from a real zero. periodDeltas works on the finished figures of two
 * periods, so a figure blanked in either yields no change entry. jsonObject and periodDeltas both
 * write their numbers through jsonNumber.
 */
#include "Services/Aggregation/PeriodBody.h"

#include <QJsonArray>
#include <cmath>

#include "Catalog/IntegrationProviderDescriptor.h"
#include "Catalog/ReportSpec.h"
#include "Services/Aggregation/MetricsAggregator.h"
#include "platform/DayMath.h"

namespace orv {

namespace {

using Figures = PeriodBody::Figures;

// The daily columns each total is built from. make appends "*" to each list, which stands for zero
// awaiting days, so a total survives only if none of its columns is awaited on any day. A total
// that is not listed here is not blanked by that check.
const QList<std::pair<QString, QStringList>>& totalComponents() {
    static const QList<std::pair<QString, QStringList>> table = {
        {"impressions", {"impressions"}},
        {"uniqueImpressions", {"uniqueImpressions"}},
        {"pageViews", {"pageViews"}},
        {"firstTimeDownloads", {"firstTimeDownloads"}},
        {"redownloads", {"redownloads"}},
        {"totalDownloads", {"firstTimeDownloads", "redownloads"}},
        {"restores", {"restores"}},
        {"preOrders", {"preOrdersPlaced", "preOrdersCanceled"}},
        {"preOrderDownloads", {"preOrderDownloads"}},
        {"units", {"units"}},
        {"sales", {"sales"}},
        {"proceeds", {"proceeds"}},
    };
    return table;
}

// The columns whose awaiting days must match for a rate to make sense; "*" marks a rate divided by
// days with data, which needs columns complete on all of them. A rate without "*" stays when its
// columns are awaited on equally many days, since both sides of the division then lack the same
// number of days.
const QList<std::pair<QString, QStringList>>& rateComponents() {
    static const QList<std::pair<QString, QStringList>> table = {
        {"tapThroughRate", {"pageViews", "uniqueImpressions"}},
        {"pageConversionRate", {"firstTimeDownloads", "redownloads", "pageViews"}},
        {"conversionRate", {"firstTimeDownloads", "redownloads", "uniqueImpressions"}},
        {"payingUsersPerDay", {"payingUsers", "*"}},
        {"salesPerDownload", {"sales", "firstTimeDownloads"}},
        {"salesPerDay", {"sales", "*"}},
    };
    return table;
}

// Rates that are shares, so their change is told in percentage points. Rates not listed here, such
// as salesPerDay, get a plain difference and a relative percentage instead.
const QSet<QString>& percentagePointRates() {
    static const QSet<QString> keys = {"tapThroughRate", "pageConversionRate", "conversionRate",
                                       "crashRate",      "newUserOptInRate",   "activationRate",
                                       "stickiness",     "retentionRate",      "introOfferConversionRate"};
    return keys;
}

// The analytics report that supplies a daily column. Absent means the column belongs to no report,
// so callers can't treat it as pending.
std::optional<QString> reportOf(const QString& key) {
    const auto& byKey = ReportSpec::reportNameByMetricKey();
    const auto it = byKey.constFind(key);
    if (it == byKey.constEnd()) return std::nullopt;
    return *it;
}

std::optional<double> ratio(std::optional<double> numerator, std::optional<double> denominator) {
    // Written as a negated > so that a NaN denominator is refused along with zero and negative
    // ones.
    if (!numerator || !denominator || !(*denominator > 0)) return std::nullopt;
    return *numerator / *denominator;
}

// Every key is kept, with null for an absent figure, so a reader can tell an unknown figure from
// one that does not apply.
QJsonObject figuresJSON(const Figures& figures) {
    QJsonObject object;
    for (auto it = figures.cbegin(); it != figures.cend(); ++it)
        object.insert(it.key(), jsonNumber(it.value()));
    return object;
}

}  // namespace

// Turns a figure into a JSON value: null for absent, NaN or infinite input, a whole number without
// a fraction, and anything else rounded to six decimals, so 0.123456789 becomes 0.123457.
QJsonValue jsonNumber(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) return QJsonValue(QJsonValue::Null);
    const double v = *value;
    // The size limit keeps the cast within the range of qint64, where converting a larger double
    // would be undefined.
    if (v == std::round(v) && std::fabs(v) < 1e15) return QJsonValue(static_cast<qint64>(v));
    // Past about 1.8e302 the scaled value overflows: such a figure is no more finite than infinity.
    const double rounded = std::round(v * 1'000'000.0) / 1'000'000.0;
    if (!std::isfinite(rounded)) return QJsonValue(QJsonValue::Null);
    return QJsonValue(rounded);
}

// Sums one column over the period, but gives a sum only if the column was really reported on at
// least one day. A reported zero therefore returns 0, and a column that was pending on every day
// returns absent.
std::optional<double> PeriodBody::reportedSum(const QString& key, const DailyMetricsByDay& daily,
                                              const QString& from, const QString& through) {
    const std::optional<QString> report = reportOf(key);
    double sum = 0;
    bool reportedAny = false;
    for (const QString& day : DayMath::days(from, through)) {
        const auto it = daily.find(day);
        if (it == daily.end() || !it->second.hasReportData) continue;
        const DailyMetrics& record = it->second;
        // Added even when the column is pending on this day; whether the sum counts at all is
        // settled separately by reportedAny.
        sum += record.value(key);
        // The sales reports filled this column for the day, so its value stands even while the
        // analytics report is pending.
        const bool bySales = record.salesReportMetrics && record.salesReportMetrics->contains(key);
        // Counts as published when the day lists no pending reports, when the column belongs to no
        // report, or when its report is not among those pending.
        const bool published = !record.pendingReports || !report || record.pendingReports->isEmpty() ||
                               !record.pendingReports->contains(*report);
        if (bySales || published) reportedAny = true;
    }
    if (!reportedAny) return std::nullopt;
    return sum;
}

// Counts, for days on which sales reports stood in for some columns, how many days each other
// column is still waiting for analytics. Returns the number of days with at least one such column,
// and the count per column; a column that waits on no day has no entry.
std::pair<int, QMap<QString, int>> PeriodBody::awaitingAnalytics(const DailyMetricsByDay& daily,
                                                                 const QString& from,
                                                                 const QString& through) {
    int awaitingDays = 0;
    QMap<QString, int> counts;
    for (const QString& day : DayMath::days(from, through)) {
        const auto it = daily.find(day);
        if (it == daily.end()) continue;
        const DailyMetrics& record = it->second;
        // Days on which no column was filled from sales are left out here, even if reports are
        // pending.
        if (!record.hasReportData || !record.salesReportMetrics || record.salesReportMetrics->isEmpty())
            continue;
        // The analytics reports whose columns were filled from sales on this day. A sales report
        // fills some columns of such a report but not the rest, so the rest count as awaiting.
        QSet<QString> salesReports;
        for (const QString& column : *record.salesReportMetrics)
            if (const auto report = reportOf(column)) salesReports.insert(*report);
        bool any = false;
        for (const QString& key : DailyMetrics::requiredKeys()) {
            // This column already has its value from sales, so it waits for nothing.
            if (record.salesReportMetrics->contains(key)) continue;
            const std::optional<QString> report = reportOf(key);
            if (!report) continue;
            const bool pending = record.pendingReports && record.pendingReports->contains(*report);
            // Either sign is enough: the report is listed as pending, or a sibling column of the
            // same report had to be filled from sales.
            if (pending || salesReports.contains(*report)) {
                counts[key] += 1;
                any = true;
            }
        }
        // Counted once per day, however many columns are waiting on it.
        if (any) ++awaitingDays;
    }
    return {awaitingDays, counts};
}

// True when all components wait on the same number of days. Counts of 3 and 3 agree, 3 and 0 do
// not, and "*" with a column at 3 does not, because "*" stands for 0. An empty list agrees.
bool PeriodBody::awaitingCountsAgree(const QStringList& components, const QMap<QString, int>& counts) {
    QSet<int> distinct;
    for (const QString& component : components)
        distinct.insert(component == QLatin1String("*") ? 0 : counts.value(component, 0));
    return distinct.size() <= 1;
}

// Builds the body in a fixed order: figures first, then the reported flags, then the blanking of
// figures with awaited columns. The rates are computed from the aggregate and not from
// body.totals, so blanking a total does not affect a rate.
PeriodBody PeriodBody::make(const DailyMetricsByDay& daily, const QString& from, const QString& through) {
    const MetricsAggregator::Aggregate aggregate = MetricsAggregator::aggregate(daily, from, through);
    const PeriodMetrics& m = aggregate.metrics;
    PeriodBody body;
    body.start = from;
    body.end = through;
    body.daysInRange = aggregate.numDays;
    body.daysWithData = aggregate.daysWithData;

    Figures& totals = body.totals;
    totals["impressions"] = m.impressions;
    totals["uniqueImpressions"] = m.uniqueImpressions;
    totals["pageViews"] = m.pageViews;
    totals["firstTimeDownloads"] = m.firstTimeDownloads;
    // Derived, since the aggregate holds downloads as first-time and total: 120 in total with 100
    // first-time leaves 20.
    totals["redownloads"] = m.totalDownloads - m.firstTimeDownloads;
    totals["totalDownloads"] = m.totalDownloads;
    // Summed from the days directly, so that it is absent when no day reported the column;
    // proceeds below does the same. The plain counts around them would show 0 in that case until
    // the blanking at the end.
    totals["restores"] = reportedSum(QStringLiteral("restores"), daily, from, through);
    totals["preOrders"] = m.preOrders;
    totals["preOrderDownloads"] = m.preOrderDownloads;
    totals["units"] = m.units;
    totals["sales"] = m.revenue;
    totals["proceeds"] = reportedSum(QStringLiteral("proceeds"), daily, from, through);
    totals["installations"] = m.installations;
    totals["deletions"] = m.deletions;
    totals["crashes"] = m.crashes;
    totals["appStoreSessions"] = m.appStoreSessions;
    totals["subscriptionRenewals"] = m.subscriptionRenewals;
    totals["subscriptionRenewalsDue"] = m.subscriptionRenewalsDue;
    totals["introOfferConversions"] = m.introOfferConversions;
    totals["introOffersEnded"] = m.introOffersEnded;

    Figures& snapshots = body.snapshots;
    snapshots["activeSubscriptions"] = m.activeSubscriptions;
    snapshots["paidSubscriptions"] = m.paidSubscriptions;
    snapshots["freeTrials"] = m.freeTrials;
    snapshots["ratingCount"] = m.ratingCount;
    snapshots["activeUsers"] = m.activeUsers;
    snapshots["activeUsers7Day"] = m.activeUsers7Day;
    snapshots["activeUsers28Day"] = m.activeUsers28Day;

    // Guards the divisions by daysWithData below, which would otherwise divide by zero in a period
    // without report data.
    const bool hasDays = aggregate.daysWithData >= 1;
    Figures& rates = body.rates;
    rates["tapThroughRate"] = m.imprToPageView;
    rates["pageConversionRate"] = m.pageViewToDownload;
    rates["conversionRate"] = m.conversionRate;
    rates["payingUsersPerDay"] =
        hasDays ? std::optional<double>(m.payingUserDays / aggregate.daysWithData) : std::nullopt;
    rates["salesPerDownload"] = hasDays && m.firstTimeDownloads > 0
                                    ? std::optional<double>(m.revenue / m.firstTimeDownloads)
                                    : std::nullopt;
    rates["salesPerDay"] = m.revenuePerDay;
    rates["crashRate"] = m.crashRate;
    rates["crashingDevicesPerDay"] = m.crashingDevicesPerDay;
    rates["uniqueDevicesPerDay"] = m.uniqueDevicesPerDay;
    rates["appStoreSessionsPerActiveDevice"] = m.appStoreSessionsPerActiveDevice;
    rates["newUserOptInRate"] = m.newUserOptInRate;
    rates["appStoreTimePerSessionSeconds"] =
        m.totalSessionDuration ? ratio(m.totalSessionDuration, m.appStoreSessions) : std::nullopt;
    // Revenue is scaled to 28 days to match the 28-day user count. 140 earned over 14 days with
    // data is 280 per 28 days, and with 1000 active users that gives 0.28.
    rates["arpu"] = hasDays && m.activeUsers28Day && *m.activeUsers28Day > 0
                        ? std::optional<double>(m.revenue * 28 / aggregate.daysWithData / *m.activeUsers28Day)
                        : std::nullopt;
    rates["activationRate"] =
        m.activationNewUsers ? ratio(m.activationNewUsers, m.activationInstalls) : std::nullopt;
    rates["sessionsPerUser"] = m.sessions ? ratio(m.sessions, m.activeUserDays) : std::nullopt;
    rates["timePerSessionSeconds"] = ratio(m.engagementDuration, m.sessions);
    rates["stickiness"] = ratio(m.activeUsers, m.activeUsers28Day);
    // With renewals due but no renewals recorded the rate is 0, not absent; it is absent when
    // nothing was due. The intro offer rate below follows the same rule.
    rates["retentionRate"] = ratio(m.subscriptionRenewals.value_or(0), m.subscriptionRenewalsDue);
    rates["introOfferConversionRate"] = ratio(m.introOfferConversions.value_or(0), m.introOffersEnded);

    // Without any integration provider these figures can't exist, so their keys are removed
    // altogether instead of being left as null.
    if (IntegrationProviderDescriptor::available().isEmpty()) {
        for (const char* key : {"activeUsers", "activeUsers7Day", "activeUsers28Day"}) snapshots.remove(key);
        for (const char* key :
             {"arpu", "activationRate", "sessionsPerUser", "timePerSessionSeconds", "stickiness"})
            rates.remove(key);
    }

    // A column is reported when at least one day with data had it: 7 days with data and 6
    // unreported gives true, 7 and 7 gives false. With no day of data every column is false.
    for (const QString& key : DailyMetrics::requiredKeys())
        body.reported[key] = aggregate.daysWithData - aggregate.unreportedDays.value(key, 0) > 0;
    const std::pair<const char*, std::optional<double>> present[] = {
        {"crashes", m.crashes},
        {"installations", m.installations},
        {"deletions", m.deletions},
        {"appStoreSessions", m.appStoreSessions},
        {"crashingDevicesPerDay", m.crashingDevicesPerDay},
        {"uniqueDevicesPerDay", m.uniqueDevicesPerDay},
        {"appStoreSessionsPerActiveDevice", m.appStoreSessionsPerActiveDevice},
        {"newUserOptInRate", m.newUserOptInRate},
        {"subscriptionRenewals", m.subscriptionRenewals},
        {"subscriptionRenewalsDue", m.subscriptionRenewalsDue},
        {"introOfferConversions", m.introOfferConversions},
        {"introOffersEnded", m.introOffersEnded},
    };
    // Written after the column loop, so for a key in both the presence of the aggregate's value
    // decides.
    for (const auto& [key, value] : present) body.reported[key] = value.has_value();
    // This and the two flags below repeat the conditions under which ratio gives a value, namely a
    // denominator above zero. A change to either side must be made in both.
    body.reported["appStoreTimePerSessionSeconds"] =
        m.totalSessionDuration && m.appStoreSessions && *m.appStoreSessions > 0;
    body.reported["retentionRate"] = m.subscriptionRenewalsDue && *m.subscriptionRenewalsDue > 0;
    body.reported["introOfferConversionRate"] = m.introOffersEnded && *m.introOffersEnded > 0;

    // An unreported sales column sums to 0, and a rate of 0 per day would pass for a real result.
    if (!body.reported.value(QStringLiteral("sales"))) rates["salesPerDay"] = std::nullopt;

    // Must come after the totals and rates are filled, since it overwrites entries with absent
    // values.
    const auto [awaitingDays, counts] = awaitingAnalytics(daily, from, through);
    body.daysAwaitingAnalytics = awaitingDays;
    // A total misses something as soon as one column is awaited on one day: with redownloads
    // awaited on 2 days, the counts for totalDownloads are 0, 2 and 0, so it is blanked.
    for (const auto& [key, components] : totalComponents())
        if (!awaitingCountsAgree(components + QStringList{QStringLiteral("*")}, counts))
            totals[key] = std::nullopt;
    // The contains check matters because assigning through the key would add a rate that is not in
    // the map.
    for (const auto& [key, components] : rateComponents())
        if (rates.contains(key) && !awaitingCountsAgree(components, counts)) rates[key] = std::nullopt;
    return body;
}

// Adds one entry per figure that has a value in both periods, and skips the others. Entries go
// into the caller's object, so several calls can fill it with different kinds; a key that is
// already there is replaced.
void PeriodBody::periodDeltas(QJsonObject& deltas, DeltaKind kind, const Figures& before,
                              const Figures& after) {
    // Indexed by the numeric value of DeltaKind, so the names must stay in the enum's order.
    static const char* const kindNames[] = {"total", "snapshot", "rate"};
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!it.value() || after.isEmpty()) continue;
        const auto later = after.constFind(it.key());
        if (later == after.cend() || !later.value()) continue;
        const double a = *it.value();
        const double b = *later.value();
        QJsonObject entry{{QStringLiteral("kind"), QString::fromLatin1(kindNames[static_cast<int>(kind)])},
                          {QStringLiteral("before"), jsonNumber(a)},
                          {QStringLiteral("after"), jsonNumber(b)}};
        // A share that goes from 0.04 to 0.05 is written as a change of 1 percentage point and
        // gets no changePercent.
        if (kind == DeltaKind::rate && percentagePointRates().contains(it.key())) {
            entry.insert(QStringLiteral("changePercentagePoints"), jsonNumber((b - a) * 100));
        } else {
            // A total that goes from 80 to 100 has a change of 20 and a changePercent of 25. From
            // zero no percentage exists, so changePercent is null while change is still given.
            entry.insert(QStringLiteral("change"), jsonNumber(b - a));
            entry.insert(QStringLiteral("changePercent"),
                         a == 0 ? QJsonValue(QJsonValue::Null) : jsonNumber((b - a) / a * 100));
        }
        deltas.insert(it.key(), entry);
    }
}

// Writes the whole body, with figures as numbers or null and the reported flags as booleans. The
// flags let a reader tell a zero that was measured from one that merely stands for missing
// reports.
QJsonObject PeriodBody::jsonObject() const {
    QJsonObject reportedJSON;
    for (auto it = reported.cbegin(); it != reported.cend(); ++it) reportedJSON.insert(it.key(), it.value());
    return {{QStringLiteral("start"), start},
            {QStringLiteral("end"), end},
            {QStringLiteral("daysInRange"), daysInRange},
            {QStringLiteral("daysWithData"), daysWithData},
            {QStringLiteral("daysAwaitingAnalytics"), daysAwaitingAnalytics},
            {QStringLiteral("totals"), figuresJSON(totals)},
            {QStringLiteral("snapshots"), figuresJSON(snapshots)},
            {QStringLiteral("rates"), figuresJSON(rates)},
            {QStringLiteral("reported"), reportedJSON}};
}

}  // namespace orv
