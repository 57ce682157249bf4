#include "mcp/MCPToolCatalog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

#include "Catalog/BreakdownDimension.h"
#include "Catalog/MetricDescriptor.h"
#include "Catalog/ReportSpec.h"
#include "Model/Metrics/DailyMetrics.h"

namespace orv::mcp {

namespace {

QJsonObject columnsSchema() {
    const QStringList keys = MCPToolCatalog::dailyColumnKeys();
    return {
        {QStringLiteral("type"), QStringLiteral("array")},
        {QStringLiteral("items"), QJsonObject{{QStringLiteral("type"), QStringLiteral("string")},
                                              {QStringLiteral("enum"), QJsonArray::fromStringList(keys)}}},
        {QStringLiteral("description"), QStringLiteral("Which columns to return. Omit for all of them: ") +
                                            keys.join(QStringLiteral(", ")) + QStringLiteral(".")}};
}

QJsonObject dimensionSchema() {
    QStringList offered;
    for (const BreakdownDimension d : BreakdownDimension::allCases()) offered.append(d.rawValue());
    return {{QStringLiteral("type"), QStringLiteral("string")},
            {QStringLiteral("enum"), QJsonArray::fromStringList(offered)},
            {QStringLiteral("description"),
             QStringLiteral(
                 "source (App Store Search, Browse, App Referrer, Web Referrer), pageType (the App Store "
                 "surface, such as Product page, Store sheet, In-app event, or No page), territory "
                 "(country/region), device, or product (the in-app purchase, subscription or app that "
                 "was bought; for subscription metrics, the subscription). Only purchase and "
                 "subscription metrics have a product split.")}};
}

QJsonObject metricSchema() {
    return {{QStringLiteral("type"), QStringLiteral("string")},
            {QStringLiteral("enum"), QJsonArray::fromStringList(MCPToolCatalog::breakdownMetricNames())},
            {QStringLiteral("description"),
             QStringLiteral(
                 "Which metric to split. totalDownloads is first-time downloads plus redownloads, the "
                 "headline figure. Subscription metrics are snapshots — see metricKind. Paying users is "
                 "absent on purpose: Apple deduplicates it per segment, so its categories cannot be split "
                 "or stacked.")}};
}

}  // namespace

const QList<MCPToolCatalog::Tool>& MCPToolCatalog::tools() {
    static const QList<Tool> all = [] {
        const QJsonObject root = QJsonDocument::fromJson(QByteArray(catalogueJSON())).object();
        const QJsonObject shared = root.value(QStringLiteral("shared")).toObject();
        QList<Tool> out;
        for (const QJsonValue& entry : root.value(QStringLiteral("tools")).toArray()) {
            const QJsonObject o = entry.toObject();
            Tool tool;
            tool.name = o.value(QStringLiteral("name")).toString();
            tool.title = o.value(QStringLiteral("title")).toString();
            tool.description = o.value(QStringLiteral("description")).toString();
            for (const QJsonValue& r : o.value(QStringLiteral("required")).toArray())
                tool.required.append(r.toString());
            const QJsonObject properties = o.value(QStringLiteral("properties")).toObject();
            for (auto it = properties.begin(); it != properties.end(); ++it) {
                QJsonObject schema = it.value().toObject();
                const QString ref = schema.value(QStringLiteral("$ref")).toString();
                if (ref == QLatin1String("columns"))
                    schema = columnsSchema();
                else if (ref == QLatin1String("dimension"))
                    schema = dimensionSchema();
                else if (ref == QLatin1String("metric"))
                    schema = metricSchema();
                else if (!ref.isEmpty())
                    schema = shared.value(ref).toObject();
                tool.properties.insert(it.key(), schema);
            }
            out.append(tool);
        }
        return out;
    }();
    return all;
}

QJsonObject MCPToolCatalog::toolJSON(const Tool& tool) {
    return {{QStringLiteral("name"), tool.name},
            {QStringLiteral("title"), tool.title},
            {QStringLiteral("description"), tool.description},
            {QStringLiteral("annotations"), QJsonObject{{QStringLiteral("title"), tool.title},
                                                        {QStringLiteral("readOnlyHint"), true},
                                                        {QStringLiteral("destructiveHint"), false},
                                                        {QStringLiteral("idempotentHint"), true},
                                                        {QStringLiteral("openWorldHint"), false}}},
            {QStringLiteral("inputSchema"),
             QJsonObject{{QStringLiteral("type"), QStringLiteral("object")},
                         {QStringLiteral("properties"), tool.properties},
                         {QStringLiteral("required"), QJsonArray::fromStringList(tool.required)},
                         {QStringLiteral("additionalProperties"), false}}}};
}

QJsonObject MCPToolCatalog::toolsListBody() {
    QJsonArray list;
    for (const Tool& tool : tools()) list.append(toolJSON(tool));
    return {{QStringLiteral("tools"), list}};
}

QStringList MCPToolCatalog::dailyColumnKeys() {
    return DailyMetrics::requiredKeys() + DailyMetrics::optionalKeys();
}

namespace {

std::optional<MCPToolCatalog::MetricKind> kindOf(const QString& name) {
    if (name == QLatin1String("totalDownloads")) return MCPToolCatalog::MetricKind::additive;
    const auto& byKey = MetricDescriptor::byKey();
    const auto it = byKey.constFind(name);
    if (it == byKey.constEnd() || !it->sourceReportName() || it->categories != CategoryCombination::sum)
        return std::nullopt;
    switch (it->dates.kind()) {
        case DateCombination::Kind::sum:
            return MCPToolCatalog::MetricKind::additive;
        case DateCombination::Kind::snapshot:
            return MCPToolCatalog::MetricKind::snapshot;
        default:
            return std::nullopt;
    }
}

}  // namespace

const QStringList& MCPToolCatalog::breakdownMetricNames() {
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
        kept.prepend(QStringLiteral("totalDownloads"));
        return kept;
    }();
    return names;
}

std::optional<MCPToolCatalog::BreakdownMetric> MCPToolCatalog::breakdownMetric(const QString& name) {
    const auto kind = kindOf(name);
    if (!kind) return std::nullopt;
    const QStringList columns =
        name == QLatin1String("totalDownloads")
            ? QStringList{QStringLiteral("firstTimeDownloads"), QStringLiteral("redownloads")}
            : QStringList{name};
    const auto descriptor = MetricDescriptor::byKey().constFind(columns.first());
    if (descriptor == MetricDescriptor::byKey().constEnd()) return std::nullopt;
    const auto report = descriptor->sourceReportName();
    if (!report) return std::nullopt;
    return BreakdownMetric{columns, *report, *kind};
}

}  // namespace orv::mcp
