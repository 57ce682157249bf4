#pragma once
// Where the values of a daily metric come from. Which analytics report stands behind an `ascReport`
// metric is the catalogue row's (MetricDescriptor::sourceReport).
#include <optional>

#include "Catalog/CanonicalMetric.h"

namespace orv {

class MetricSource {
public:
    enum class Kind { ascReport, integration, ratingsSweep, salesReport };

    constexpr MetricSource() = default;  // ascReport

    // An App Store Connect analytics report.
    static constexpr MetricSource ascReport() { return MetricSource(Kind::ascReport, std::nullopt); }
    // A connected analytics provider, through the named provider-neutral metric.
    static constexpr MetricSource integration(CanonicalMetric metric) {
        return MetricSource(Kind::integration, metric);
    }
    // The daily sweep of App Store rating counts.
    static constexpr MetricSource ratingsSweep() { return MetricSource(Kind::ratingsSweep, std::nullopt); }
    // The daily sales and subscription-event reports.
    static constexpr MetricSource salesReport() { return MetricSource(Kind::salesReport, std::nullopt); }

    constexpr Kind kind() const { return m_kind; }
    // Present exactly for `integration`.
    constexpr std::optional<CanonicalMetric> canonicalMetric() const { return m_canonicalMetric; }

    constexpr bool operator==(const MetricSource& other) const {
        return m_kind == other.m_kind && m_canonicalMetric == other.m_canonicalMetric;
    }

private:
    constexpr MetricSource(Kind kind, std::optional<CanonicalMetric> metric)
        : m_kind(kind), m_canonicalMetric(metric) {}

    Kind m_kind = Kind::ascReport;
    std::optional<CanonicalMetric> m_canonicalMetric;
};

}  // namespace orv
