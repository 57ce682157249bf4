#include "Model/Metrics/DailyMetrics.h"

#include <array>
#include <cmath>

#include "Catalog/ReportSpec.h"
#include "Model/Accounts/IntegrationProviderDescriptor.h"
#include "platform/JsonCoding.h"

namespace orv {

namespace {

// One metric column: exactly one of the two member pointers is set.
struct Column {
    double DailyMetrics::*required = nullptr;
    std::optional<double> DailyMetrics::*optional = nullptr;
};

constexpr Column req(double DailyMetrics::*member) {
    return {member, nullptr};
}
constexpr Column opt(std::optional<double> DailyMetrics::*member) {
    return {nullptr, member};
}

// Indexed by DailyMetric, so the record's columns follow the catalogue order and keys.
constexpr std::array<Column, DailyMetric::count> kColumns = {
    req(&DailyMetrics::impressions),
    req(&DailyMetrics::uniqueImpressions),
    req(&DailyMetrics::pageViews),
    req(&DailyMetrics::firstTimeDownloads),
    req(&DailyMetrics::redownloads),
    req(&DailyMetrics::restores),
    req(&DailyMetrics::preOrderDownloads),
    req(&DailyMetrics::preOrdersPlaced),
    req(&DailyMetrics::preOrdersCanceled),
    req(&DailyMetrics::units),
    req(&DailyMetrics::proceeds),
    req(&DailyMetrics::sales),
    req(&DailyMetrics::refunds),
    req(&DailyMetrics::refundedSales),
    req(&DailyMetrics::payingUsers),
    opt(&DailyMetrics::activeSubscriptions),
    opt(&DailyMetrics::paidSubscriptions),
    opt(&DailyMetrics::freeTrials),
    opt(&DailyMetrics::installations),
    opt(&DailyMetrics::installationsExcludingUpdates),
    opt(&DailyMetrics::deletions),
    opt(&DailyMetrics::crashes),
    opt(&DailyMetrics::crashingDevices),
    opt(&DailyMetrics::appStoreSessions),
    opt(&DailyMetrics::totalSessionDuration),
    opt(&DailyMetrics::uniqueDevices),
    opt(&DailyMetrics::optInDownloadingUsers),
    opt(&DailyMetrics::usersOptingIn),
    opt(&DailyMetrics::ratingCount),
    opt(&DailyMetrics::activeUsers),
    opt(&DailyMetrics::activeUsers7Day),
    opt(&DailyMetrics::activeUsers28Day),
    opt(&DailyMetrics::newUsers),
    opt(&DailyMetrics::sessions),
    opt(&DailyMetrics::engagementDuration),
    opt(&DailyMetrics::subscriptionRenewals),
    opt(&DailyMetrics::subscriptionRenewalsDue),
    opt(&DailyMetrics::introOfferConversions),
    opt(&DailyMetrics::introOffersEnded),
};

const Column& column(DailyMetric metric) {
    return kColumns[size_t(int(metric))];
}

QStringList keysOf(const QList<DailyMetric>& metrics) {
    QStringList keys;
    keys.reserve(metrics.size());
    for (DailyMetric m : metrics) keys.append(m.rawValue());
    return keys;
}

const QString kPendingReports = QStringLiteral("pendingReports");
const QString kCoreReportCoverage = QStringLiteral("coreReportCoverage");
const QString kReportCoverage = QStringLiteral("reportCoverage");

}  // namespace

double DailyMetrics::value(DailyMetric metric) const {
    const Column& c = column(metric);
    return c.required ? this->*c.required : (this->*c.optional).value_or(0);
}

double DailyMetrics::value(const QString& forKey) const {
    const auto metric = DailyMetric::fromRawValue(forKey);
    return metric ? value(*metric) : 0;
}

std::optional<double> DailyMetrics::optionalValue(DailyMetric metric) const {
    const Column& c = column(metric);
    return c.required ? std::optional<double>(this->*c.required) : this->*c.optional;
}

std::optional<double> DailyMetrics::optionalValue(const QString& forKey) const {
    const auto metric = DailyMetric::fromRawValue(forKey);
    return metric ? optionalValue(*metric) : std::optional<double>(0);
}

void DailyMetrics::setValue(double value, DailyMetric metric) {
    const Column& c = column(metric);
    if (c.required)
        this->*c.required = value;
    else
        this->*c.optional = value;
}

void DailyMetrics::setValue(double value, const QString& forKey) {
    if (const auto metric = DailyMetric::fromRawValue(forKey)) setValue(value, *metric);
}

bool DailyMetrics::hasAnyActivity() const {
    static const QList<DailyMetric> keyMetrics = [] {
        QList<DailyMetric> out;
        for (const ReportSpec& spec : ReportSpec::all())
            for (const QString& key : spec.dailyMetricKeys)
                if (const auto metric = DailyMetric::fromRawValue(key)) out.append(*metric);
        return out;
    }();
    for (DailyMetric metric : keyMetrics)
        if (value(metric) != 0) return true;  // NaN != 0 holds
    return false;
}

const QStringList& DailyMetrics::requiredKeys() {
    static const QStringList keys = [] {
        QStringList out;
        for (DailyMetric m : DailyMetric::allCases())
            if (column(m).required) out.append(m.rawValue());
        return out;
    }();
    return keys;
}

QList<DailyMetric> DailyMetrics::optionalMetrics(bool includeIntegrationMetrics) {
    QList<DailyMetric> metrics = {
        DailyMetric::installations,
        DailyMetric::deletions,
        DailyMetric::crashes,
        DailyMetric::crashingDevices,
        DailyMetric::appStoreSessions,
        DailyMetric::totalSessionDuration,
        DailyMetric::uniqueDevices,
        DailyMetric::optInDownloadingUsers,
        DailyMetric::usersOptingIn,
        DailyMetric::activeSubscriptions,
        DailyMetric::paidSubscriptions,
        DailyMetric::freeTrials,
        DailyMetric::subscriptionRenewals,
        DailyMetric::subscriptionRenewalsDue,
        DailyMetric::introOfferConversions,
        DailyMetric::introOffersEnded,
        DailyMetric::ratingCount,
    };
    if (includeIntegrationMetrics)
        metrics << DailyMetric::activeUsers << DailyMetric::activeUsers7Day << DailyMetric::activeUsers28Day
                << DailyMetric::newUsers << DailyMetric::sessions << DailyMetric::engagementDuration;
    return metrics;
}

QList<DailyMetric> DailyMetrics::optionalMetrics() {
    return optionalMetrics(!IntegrationProviderDescriptor::available().isEmpty());
}

QStringList DailyMetrics::optionalKeys() {
    return keysOf(optionalMetrics());
}

const QStringList& DailyMetrics::additiveReportKeys() {
    static const QStringList keys = keysOf(DailyMetric::summedReportMetrics());
    return keys;
}

DailyMetrics DailyMetrics::fromJson(const json::Object& object) {
    DailyMetrics day;
    for (DailyMetric metric : DailyMetric::allCases()) {
        if (const auto number = object.getOptional<double>(metric.rawValue())) day.setValue(*number, metric);
    }
    day.pendingReports = object.getOptional<QStringList>(kPendingReports);
    day.coreReportCoverage = object.getOptional<QStringList>(kCoreReportCoverage);
    day.reportCoverage = object.getOptional<QStringList>(kReportCoverage);
    return day;
}

QJsonObject DailyMetrics::toJson() const {
    json::ObjectBuilder builder;
    for (DailyMetric metric : DailyMetric::allCases()) {
        const Column& c = column(metric);
        if (c.required) {
            builder.set(metric.rawValue(), this->*c.required);  // refuses NaN and infinity
        } else if (const auto& reading = this->*c.optional; reading && std::isfinite(*reading)) {
            builder.set(metric.rawValue(), *reading);
        }
    }
    builder.set(kPendingReports, pendingReports);
    builder.set(kCoreReportCoverage, coreReportCoverage);
    builder.set(kReportCoverage, reportCoverage);
    return builder;
}

}  // namespace orv
