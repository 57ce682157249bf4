/*
 * Builds the table of analytics reports and the lookups derived from it, and answers whether a
 * period is covered and whether a metric's value is final. The daily metrics of a report are not
 * listed here but gathered from the metric catalogue, so assigning a metric to another report
 * there changes the specs and lookups together. Each table is a function-local static that pulls
 * in the ones it needs on first use, so no start-up order has to be kept. Reports are matched by
 * their exact names throughout.
 */
#include "Catalog/ReportSpec.h"

#include "Catalog/MetricDescriptor.h"
#include "platform/DayMath.h"
#include "utils/Check.h"

namespace orv {

namespace {

using D = BreakdownDimension;
using R = AnalyticsReport;

// A report row; its daily columns are the catalogue metrics whose row names the report, and its
// metrics are those columns plus `extraMetricKeys`, read by the report's rules but feeding no
// daily column.
ReportSpec row(AnalyticsReport id, const char* shortName, bool gatesBackfill, int calculationVersion,
               QSet<BreakdownDimension> dimensions, const QStringList& extraMetricKeys = {}) {
    ReportSpec spec;
    spec.report = id;
    spec.name = id.rawValue();
    spec.shortName = QString::fromUtf8(shortName);
    spec.gatesBackfill = gatesBackfill;
    spec.calculationVersion = calculationVersion;
    for (const MetricDescriptor& d : MetricDescriptor::all()) {
        // An empty `sourceReport` also compares unequal to `id`, so metrics from integrations,
        // ratings or sales reports are skipped here.
        if (d.sourceReport != id) continue;
        spec.metricKeys.append(d.metric.rawValue());
        spec.dailyMetricKeys.insert(d.metric.rawValue());
    }
    // Added after the loop and to `metricKeys` only, so `dailyMetricKeys` keeps to keys that have
    // a daily column.
    spec.metricKeys += extraMetricKeys;
    spec.breakdownDimensions = std::move(dimensions);
    return spec;
}

}  // namespace

const QList<ReportSpec>& ReportSpec::all() {
    static const QList<ReportSpec> catalogue = [] {
        const QSet<BreakdownDimension> storefront = {D::source, D::pageType, D::territory, D::device};
        auto withProduct = storefront;
        withProduct.insert(D::product);
        auto withAppVersion = storefront;
        withAppVersion.insert(D::appVersion);
        QList<ReportSpec> list = {
            row(R::discoveryAndEngagementStandard, "Discovery & Engagement", true, 2, storefront),
            row(R::discoveryAndEngagementDetailed, "App Referrer Attribution", false, 1, {D::sourceInfo},
                {QStringLiteral("appReferrerImpressions")}),
            row(R::downloadsStandard, "Downloads", true, 1, storefront),
            row(R::installationAndDeletionStandard, "Installs & Deletions", false, 3, storefront),
            row(R::crashes, "Crashes", false, 1, {D::device}),
            row(R::sessionsStandard, "Sessions", false, 1, withAppVersion),
            row(R::optIn, "New-user opt-in", false, 1, {}),
            row(R::preOrdersStandard, "Pre-Orders", false, 1, storefront),
            row(R::purchasesStandard, "Purchases", false, 1, withProduct),
            row(R::subscriptionStateStandard, "Subscriptions", false, 1, withProduct),
        };
        // Indexed by AnalyticsReport (see of()).
        for (qsizetype i = 0; i < list.size(); ++i) QSW_CHECK(int(list[i].report) == i);
        // The loop above cannot notice missing rows at the end of the list; without this check,
        // of() could index past it.
        QSW_CHECK(list.size() == AnalyticsReport::count);
        return list;
    }();
    return catalogue;
}

// Uses the enum value as the list index, which the checks in all() make valid.
const ReportSpec& ReportSpec::of(AnalyticsReport report) {
    return all()[int(report)];
}

const QHash<QString, const ReportSpec*>& ReportSpec::byName() {
    static const QHash<QString, const ReportSpec*> map = [] {
        QHash<QString, const ReportSpec*> out;
        // Points into the static list in all(), which is never changed afterwards; copying the
        // list here instead would leave the pointers dangling.
        for (const ReportSpec& spec : all()) out.insert(spec.name, &spec);
        return out;
    }();
    return map;
}

const QSet<QString>& ReportSpec::backfillGatingNames() {
    static const QSet<QString> names = [] {
        QSet<QString> out;
        for (const ReportSpec& spec : all())
            if (spec.gatesBackfill) out.insert(spec.name);
        return out;
    }();
    return names;
}

// Built from the metric catalogue and not from `metricKeys`, so an extra key such as
// "appReferrerImpressions" does not come from its report's row.
const QHash<QString, QString>& ReportSpec::reportNameByMetricKey() {
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> out;
        for (const MetricDescriptor& d : MetricDescriptor::all())
            if (const auto name = d.sourceReportName()) out.insert(d.metric.rawValue(), *name);
        return out;
    }();
    return map;
}

const QHash<QString, QStringList>& ReportSpec::metricKeysByReportName() {
    static const QHash<QString, QStringList> map = [] {
        QHash<QString, QStringList> out;
        for (const ReportSpec& spec : all()) out.insert(spec.name, spec.metricKeys);
        return out;
    }();
    return map;
}

const QSet<QString>& ReportSpec::salesCoverableReportNames() {
    static const QSet<QString> names = [] {
        QSet<QString> out;
        // One coverable metric is enough to include its report, and the set folds repeats when
        // several metrics share a report.
        for (const MetricDescriptor& d : MetricDescriptor::all())
            if (d.salesCoverable && d.sourceReport) out.insert(d.sourceReport->rawValue());
        return out;
    }();
    return names;
}

// Checks the days in order and stops at the first one that fails. For a weekly cadence and
// `through` 2024-03-13 it tests 03-04 to 03-10; if 03-07 lacks one core report, the result is
// nothing.
std::optional<ReportPeriod> ReportSpec::latestCoveredPeriod(ReportCadence cadence, const QString& through,
                                                            const DayCoverageLookup& daily) {
    const ReportPeriod period = ReportPeriod::lastComplete(cadence, through);
    const QSet<QString>& core = backfillGatingNames();
    for (const QString& day : DayMath::days(period.start, period.end)) {
        const auto coverage = daily(day);
        // A day missing from the map, a day without report data and a day with no recorded
        // coverage all count as uncovered.
        if (!coverage || !coverage->hasReportData || !coverage->coreReportCoverage) return std::nullopt;
        const QSet<QString> covering(coverage->coreReportCoverage->begin(),
                                     coverage->coreReportCoverage->end());
        // The day must cover every core report; further names in its list do no harm.
        if (!covering.contains(core)) return std::nullopt;
    }
    return period;
}

bool ReportSpec::isSettled(const QString& metricKey, const std::optional<QStringList>& pendingReports,
                           const std::optional<QSet<QString>>& salesReportMetrics) {
    // Comes first because a value supplied by the sales reports is final even while the metric's
    // analytics report is still pending.
    if (salesReportMetrics && salesReportMetrics->contains(metricKey)) return true;
    if (!pendingReports) return true;
    const auto& byKey = reportNameByMetricKey();
    const auto it = byKey.constFind(metricKey);
    // With no report to wait for, the pending list cannot concern this metric. An unknown key ends
    // here too and counts as settled.
    if (it == byKey.constEnd()) return true;
    // The pending list holds report names, not metric keys, hence the lookup above. If it names
    // only the downloads report, metrics of that report are unsettled and those of the sessions
    // report are settled.
    return !pendingReports->contains(*it);
}

}  // namespace orv
