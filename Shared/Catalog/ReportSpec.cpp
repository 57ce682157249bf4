#include "Catalog/ReportSpec.h"

#include "Model/Metrics/DayMath.h"

namespace orv {

namespace {

using D = BreakdownDimension;

// The report's metrics are its daily columns unless `metricKeys` names others.
ReportSpec report(const char* name, const char* shortName, bool gatesBackfill, int calculationVersion,
                  QStringList dailyMetricKeys, QSet<BreakdownDimension> dimensions,
                  std::optional<QStringList> metricKeys = std::nullopt) {
    ReportSpec spec;
    spec.name = QString::fromUtf8(name);
    spec.shortName = QString::fromUtf8(shortName);
    spec.gatesBackfill = gatesBackfill;
    spec.calculationVersion = calculationVersion;
    spec.metricKeys = metricKeys ? *metricKeys : dailyMetricKeys;
    spec.dailyMetricKeys = QSet<QString>(dailyMetricKeys.begin(), dailyMetricKeys.end());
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
        return QList<ReportSpec>{
            report("App Store Discovery and Engagement Standard", "Discovery & Engagement", true, 2,
                   {"impressions", "uniqueImpressions", "pageViews"}, storefront),
            report("App Store Discovery and Engagement Detailed", "App Referrer Attribution", false, 1, {},
                   {D::sourceInfo}, QStringList{"appReferrerImpressions"}),
            report("App Downloads Standard", "Downloads", true, 1,
                   {"firstTimeDownloads", "redownloads", "restores", "preOrderDownloads"}, storefront),
            report("App Store Installation and Deletion Standard", "Installs & Deletions", false, 3,
                   {"installations", "installationsExcludingUpdates", "deletions"}, storefront),
            report("App Crashes", "Crashes", false, 1, {"crashes", "crashingDevices"}, {D::device}),
            report("App Sessions Standard", "Sessions", false, 1,
                   {"appStoreSessions", "totalSessionDuration", "uniqueDevices"}, withAppVersion),
            report("App Opt In", "New-user opt-in", false, 1, {"optInDownloadingUsers", "usersOptingIn"}, {}),
            report("App Store Pre-Orders Standard", "Pre-Orders", false, 1,
                   {"preOrdersPlaced", "preOrdersCanceled"}, storefront),
            report("App Store Purchases Standard", "Purchases", false, 1,
                   {"units", "proceeds", "sales", "payingUsers", "refunds", "refundedSales"}, withProduct),
            report("App Store Subscription State Report Standard", "Subscriptions", false, 1,
                   {"activeSubscriptions", "paidSubscriptions", "freeTrials"}, withProduct),
        };
    }();
    return catalogue;
}

const QHash<QString, const ReportSpec*>& ReportSpec::byName() {
    static const QHash<QString, const ReportSpec*> map = [] {
        QHash<QString, const ReportSpec*> out;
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

const QHash<QString, QString>& ReportSpec::reportNameByMetricKey() {
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> out;
        // In catalogue order, so a key listed by two reports would map to the later one.
        for (const ReportSpec& spec : all())
            for (const QString& key : spec.dailyMetricKeys) out.insert(key, spec.name);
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
        // The metrics the sales-report import can also supply.
        const QStringList salesMetrics = {
            QStringLiteral("firstTimeDownloads"),
            QStringLiteral("units"),
            QStringLiteral("refunds"),
            QStringLiteral("refundedSales"),
            QStringLiteral("sales"),
            QStringLiteral("proceeds"),
            QStringLiteral("activeSubscriptions"),
            QStringLiteral("paidSubscriptions"),
            QStringLiteral("freeTrials"),
        };
        QSet<QString> out;
        const auto& byKey = reportNameByMetricKey();
        for (const QString& key : salesMetrics) {
            const auto it = byKey.constFind(key);
            if (it != byKey.constEnd()) out.insert(*it);
        }
        return out;
    }();
    return names;
}

std::optional<ReportPeriod> ReportSpec::latestCoveredPeriod(ReportCadence cadence, const QString& through,
                                                            const DayCoverageLookup& daily) {
    const ReportPeriod period = ReportPeriod::lastComplete(cadence, through);
    const QSet<QString>& core = backfillGatingNames();
    for (const QString& day : DayMath::days(period.start, period.end)) {
        const auto coverage = daily(day);
        if (!coverage || !coverage->hasReportData || !coverage->coreReportCoverage) return std::nullopt;
        const QSet<QString> covering(coverage->coreReportCoverage->begin(),
                                     coverage->coreReportCoverage->end());
        if (!covering.contains(core)) return std::nullopt;
    }
    return period;
}

std::optional<ReportPeriod> ReportSpec::latestCoveredPeriod(ReportCadence cadence, const QString& through,
                                                            const DailyMetricsByDay& daily) {
    return latestCoveredPeriod(cadence, through, [&daily](const QString& day) -> std::optional<DayCoverage> {
        const auto it = daily.find(day);
        if (it == daily.end()) return std::nullopt;
        return DayCoverage{it->second.hasReportData, it->second.coreReportCoverage};
    });
}

bool ReportSpec::isSettled(const DailyMetrics& day, const QString& metricKey) {
    return isSettled(metricKey, day.pendingReports, day.salesReportMetrics);
}

bool ReportSpec::isSettled(const QString& metricKey, const std::optional<QStringList>& pendingReports,
                           const std::optional<QSet<QString>>& salesReportMetrics) {
    if (salesReportMetrics && salesReportMetrics->contains(metricKey)) return true;
    if (!pendingReports) return true;
    const auto& byKey = reportNameByMetricKey();
    const auto it = byKey.constFind(metricKey);
    if (it == byKey.constEnd()) return true;
    return !pendingReports->contains(*it);
}

}  // namespace orv
