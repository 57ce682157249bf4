#include "Catalog/MetricDescriptor.h"

#include "Catalog/ReportSpec.h"

namespace orv {

namespace {

using Dates = DateCombination;
using Categories = CategoryCombination;
using Sources = SourceCombination;
using Availability = MetricAvailability;

MetricDescriptor row(DailyMetric::Value metric, MetricSource source, DateCombination dates,
                     Categories categories, Sources sources, Availability availability) {
    return MetricDescriptor{metric, source, dates, categories, sources, availability};
}

// Report-sourced, single-source rows differ only in how they combine and whether they are always read.
MetricDescriptor report(DailyMetric::Value metric, DateCombination dates, Categories categories,
                        Availability availability) {
    return row(metric, MetricSource::ascReport(), dates, categories, Sources::single, availability);
}

MetricDescriptor provider(DailyMetric::Value metric, CanonicalMetric canonical, DateCombination dates) {
    return row(metric, MetricSource::integration(canonical), dates, Categories::unavailable,
               Sources::chooseOne, Availability::optionalReading);
}

MetricDescriptor sales(DailyMetric::Value metric) {
    return row(metric, MetricSource::salesReport(), Dates::sum(), Categories::unavailable, Sources::single,
               Availability::optionalReading);
}

}  // namespace

const QList<MetricDescriptor>& MetricDescriptor::all() {
    static const QList<MetricDescriptor> catalogue = [] {
        using M = DailyMetric;
        using C = CanonicalMetric;
        const auto sum = Dates::sum();
        const auto snapshot = Dates::snapshot();
        const auto average = Dates::dailyAverage();
        const auto always = Availability::reportedDays;
        const auto optional = Availability::optionalReading;
        QList<MetricDescriptor> list = {
            report(M::impressions, sum, Categories::sum, always),
            report(M::uniqueImpressions, sum, Categories::sum, always),
            report(M::pageViews, sum, Categories::sum, always),
            report(M::firstTimeDownloads, sum, Categories::sum, always),
            report(M::redownloads, sum, Categories::sum, always),
            report(M::restores, sum, Categories::sum, always),
            report(M::preOrderDownloads, sum, Categories::sum, always),
            report(M::preOrdersPlaced, sum, Categories::sum, always),
            report(M::preOrdersCanceled, sum, Categories::sum, always),
            report(M::units, sum, Categories::sum, always),
            report(M::proceeds, sum, Categories::sum, always),
            report(M::sales, sum, Categories::sum, always),
            report(M::refunds, sum, Categories::sum, always),
            report(M::refundedSales, sum, Categories::sum, always),
            report(M::payingUsers, average, Categories::notComparable, always),
            report(M::activeSubscriptions, snapshot, Categories::sum, optional),
            report(M::paidSubscriptions, snapshot, Categories::sum, optional),
            report(M::freeTrials, snapshot, Categories::sum, optional),
            report(M::installations, sum, Categories::sum, optional),
            report(M::installationsExcludingUpdates, sum, Categories::sum, optional),
            report(M::deletions, sum, Categories::sum, optional),
            report(M::crashes, sum, Categories::sum, optional),
            report(M::crashingDevices, average, Categories::notComparable, optional),
            report(M::appStoreSessions, sum, Categories::sum, optional),
            report(M::totalSessionDuration, sum, Categories::sum, optional),
            report(M::uniqueDevices, average, Categories::notComparable, optional),
            report(M::optInDownloadingUsers, sum, Categories::unavailable, optional),
            report(M::usersOptingIn, sum, Categories::unavailable, optional),
            row(M::ratingCount, MetricSource::ratingsSweep(), snapshot, Categories::unavailable,
                Sources::single, optional),
            provider(M::activeUsers, C::dailyActiveUsers, Dates::rollingUniqueCount(1)),
            provider(M::activeUsers7Day, C::weeklyActiveUsers, Dates::rollingUniqueCount(7)),
            provider(M::activeUsers28Day, C::monthlyActiveUsers, Dates::rollingUniqueCount(28)),
            provider(M::newUsers, C::newUsers, sum),
            provider(M::sessions, C::sessions, sum),
            provider(M::engagementDuration, C::engagementDuration, sum),
            sales(M::subscriptionRenewals),
            sales(M::subscriptionRenewalsDue),
            sales(M::introOfferConversions),
            sales(M::introOffersEnded),
        };
        // The table is indexed by the metric's position; a row out of place would mislabel a column.
        for (int i = 0; i < list.size(); ++i) Q_ASSERT(int(list[i].metric) == i);
        Q_ASSERT(list.size() == DailyMetric::count);
        return list;
    }();
    return catalogue;
}

const QHash<QString, MetricDescriptor>& MetricDescriptor::byKey() {
    static const QHash<QString, MetricDescriptor> map = [] {
        QHash<QString, MetricDescriptor> out;
        for (const MetricDescriptor& d : all()) out.insert(d.metric.rawValue(), d);
        return out;
    }();
    return map;
}

std::optional<QString> MetricDescriptor::sourceReportName() const {
    if (source.kind() != MetricSource::Kind::ascReport) return std::nullopt;
    const auto& names = ReportSpec::reportNameByMetricKey();
    const auto it = names.constFind(metric.rawValue());
    if (it == names.constEnd()) return std::nullopt;
    return *it;
}

}  // namespace orv
