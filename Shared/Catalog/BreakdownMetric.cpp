/*
 * Decides which metric names a breakdown can split and resolves each to its day columns, report
 * and kind. The rules sit in kindOf(), which reads the metric catalogue; names() uses it to filter
 * the report columns and named() to accept or refuse one name, so the list and the lookup follow
 * the same test.
 */
#include "Catalog/BreakdownMetric.h"

#include <algorithm>

#include "Catalog/MetricDescriptor.h"
#include "Catalog/ReportSpec.h"

namespace orv {

namespace {

std::optional<BreakdownMetric::Kind> kindOf(const QString& name) {
    // This name is no catalogue column, so it has to be answered before the lookup, which would
    // refuse it.
    if (name == QLatin1String("totalDownloads")) return BreakdownMetric::Kind::additive;
    const auto& byKey = MetricDescriptor::byKey();
    const auto it = byKey.constFind(name);
    // Categories must add up to the total. payingUsers fails here as notComparable, while crashes
    // passes and becomes additive, and activeSubscriptions passes and becomes a snapshot.
    if (it == byKey.constEnd() || !it->sourceReportName() || it->categories != CategoryCombination::sum)
        return std::nullopt;
    switch (it->dates.kind()) {
        case DateCombination::Kind::sum:
            return BreakdownMetric::Kind::additive;
        case DateCombination::Kind::snapshot:
            return BreakdownMetric::Kind::snapshot;
        default:
            return std::nullopt;
    }
}

}  // namespace

const QStringList& BreakdownMetric::names() {
    static const QStringList names = [] {
        QStringList kept;
        const auto& byKey = MetricDescriptor::byKey();
        for (auto it = ReportSpec::reportNameByMetricKey().cbegin();
             it != ReportSpec::reportNameByMetricKey().cend(); ++it) {
            const auto descriptor = byKey.constFind(it.key());
            if (descriptor == byKey.constEnd() || descriptor->source.kind() != MetricSource::Kind::ascReport)
                continue;
            if (kindOf(it.key())) kept.append(it.key());
        }
        std::sort(kept.begin(), kept.end(), [](const QString& a, const QString& b) {
            return QString::compare(a, b, Qt::CaseSensitive) < 0;
        });
        // Added after the sort to stay in front; by code point it would land just before
        // "totalSessionDuration".
        kept.prepend(QStringLiteral("totalDownloads"));
        return kept;
    }();
    return names;
}

std::optional<BreakdownMetric> BreakdownMetric::named(const QString& name) {
    const auto kind = kindOf(name);
    if (!kind) return std::nullopt;
    const QStringList columns =
        name == QLatin1String("totalDownloads")
            ? QStringList{QStringLiteral("firstTimeDownloads"), QStringLiteral("redownloads")}
            : QStringList{name};
    // The first column can speak for both download columns, because the catalogue gives them the
    // same report.
    const auto descriptor = MetricDescriptor::byKey().constFind(columns.first());
    if (descriptor == MetricDescriptor::byKey().constEnd()) return std::nullopt;
    const auto report = descriptor->sourceReportName();
    if (!report) return std::nullopt;
    return BreakdownMetric{columns, *report, *kind};
}

}  // namespace orv
