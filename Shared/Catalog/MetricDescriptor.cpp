/*
 * Turns the rows of the metric catalogue into a compile-time array of descriptors and serves it as
 * a list in row order and as a map by text key. Each row names its source through a small helper,
 * which fixes the source kind, the report and the sales flag together; row() then unpacks that
 * bundle into the descriptor. The map is filled from the list, so both hold the same entries.
 */
#include "Catalog/MetricDescriptor.h"

#include <array>

namespace orv {

namespace {

// The helpers the catalogue rows are written in (see MetricCatalogue.h).
namespace metric_catalogue {

using R = AnalyticsReport;
using C = CanonicalMetric;

// Bundles the descriptor fields that depend on where a metric comes from, so a catalogue row can
// give them as one argument.
struct Source {
    MetricSource source;
    SourceCombination sources;
    std::optional<AnalyticsReport> report;
    bool salesCoverable;
};

constexpr Source report(AnalyticsReport report) {
    return {MetricSource::ascReport(), SourceCombination::single, report, false};
}
// The source stays the analytics report; only the flag differs from report(), and
// ReportSpec::salesCoverableReportNames() picks it up.
constexpr Source reportOrSales(AnalyticsReport report) {
    return {MetricSource::ascReport(), SourceCombination::single, report, true};
}
constexpr Source ratingsSweep() {
    return {MetricSource::ratingsSweep(), SourceCombination::single, std::nullopt, false};
}
// Several providers may be connected; one of them is read, never a sum of them.
constexpr Source integration(CanonicalMetric metric) {
    return {MetricSource::integration(metric), SourceCombination::chooseOne, std::nullopt, false};
}
constexpr Source salesReport() {
    return {MetricSource::salesReport(), SourceCombination::single, std::nullopt, false};
}

constexpr DateCombination sum() {
    return DateCombination::sum();
}
constexpr DateCombination snapshot() {
    return DateCombination::snapshot();
}
constexpr DateCombination dailyAverage() {
    return DateCombination::dailyAverage();
}
constexpr DateCombination rollingUniqueCount(int days) {
    return DateCombination::rollingUniqueCount(days);
}

// The initializer is positional and must follow the member order of MetricDescriptor, not the
// parameter order: availability is second here but sixth there.
constexpr MetricDescriptor row(DailyMetric metric, MetricAvailability availability, const Source& source,
                               DateCombination dates, CategoryCombination categories) {
    return MetricDescriptor{metric,         source.source, dates,         categories,
                            source.sources, availability,  source.report, source.salesCoverable};
}

// `offered` is part of every catalogue row but is not used in this expansion.
#define ORV_METRIC_DESCRIPTOR(name, availability, source, dates, categories, offered) \
    row(DailyMetric::name, MetricAvailability::availability, source, dates, CategoryCombination::categories),
constexpr std::array<MetricDescriptor, DailyMetric::count> kDescriptors = {
    ORV_METRIC_CATALOGUE(ORV_METRIC_DESCRIPTOR)};
#undef ORV_METRIC_DESCRIPTOR

}  // namespace metric_catalogue

}  // namespace

const QList<MetricDescriptor>& MetricDescriptor::all() {
    static const QList<MetricDescriptor> catalogue(metric_catalogue::kDescriptors.begin(),
                                                   metric_catalogue::kDescriptors.end());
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
    if (!sourceReport) return std::nullopt;
    return sourceReport->rawValue();
}

}  // namespace orv
