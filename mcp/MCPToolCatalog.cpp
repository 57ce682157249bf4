/*
 * Parses the catalogue text from catalogueJSON() into Tool values and renders them as the
 * "tools/list" answer. While parsing, tools() swaps each referenced argument for a full schema,
 * taken either from the text's own "shared" block or from a helper that reads the metric and
 * dimension lists in code, so those enums follow the code rather than the text. toolsListBody()
 * then wraps the parsed tools one by one through toolJSON(). The column and metric name functions
 * serve both the schemas and outside callers, which keeps what is offered and what is looked up on
 * one source.
 */
#include "mcp/MCPToolCatalog.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "Catalog/BreakdownDimension.h"
#include "Model/Metrics/DailyMetrics.h"

namespace orv::mcp {

namespace {

// The enum and the sentence listing the columns are made from the same key list, so they cannot
// disagree. This runs while tools() builds its list, so the schema holds the keys
// dailyColumnKeys() gave at that moment.
QJsonObject columnsSchema() {
    const QStringList keys = MCPToolCatalog::dailyColumnKeys();
    return {
        {QStringLiteral("type"), QStringLiteral("array")},
        {QStringLiteral("items"), QJsonObject{{QStringLiteral("type"), QStringLiteral("string")},
                                              {QStringLiteral("enum"), QJsonArray::fromStringList(keys)}}},
        {QStringLiteral("description"), QStringLiteral("Which columns to return. Omit for all of them: ") +
                                            keys.join(QStringLiteral(", ")) + QStringLiteral(".")}};
}

// The enum follows BreakdownDimension::allCases(), but the description is fixed text: a new case
// appears in the enum by itself, while its explanation has to be added here by hand.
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

// The enum holds the names from BreakdownMetric, the same class breakdownMetric() looks names up
// in, so an offered name and its look-up share one source. The description is fixed text and does
// not follow that list.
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

// The returned reference stays valid for the life of the process, because the list is a
// function-local static filled by a lambda that runs on the first call only.
const QList<MCPToolCatalog::Tool>& MCPToolCatalog::tools() {
    static const QList<Tool> all = [] {
        // Parse errors are not reported: malformed text gives a null document, which reads as an
        // empty object, and the result is an empty tool list. A syntax slip in the catalogue
        // therefore shows up as no tools at all.
        const QJsonObject root = QJsonDocument::fromJson(QByteArray(catalogueJSON())).object();
        const QJsonObject shared = root.value(QStringLiteral("shared")).toObject();
        QList<Tool> out;
        for (const QJsonValue& entry : root.value(QStringLiteral("tools")).toArray()) {
            const QJsonObject o = entry.toObject();
            Tool tool;
            tool.name = o.value(QStringLiteral("name")).toString();
            tool.title = o.value(QStringLiteral("title")).toString();
            tool.description = o.value(QStringLiteral("description")).toString();
            // The required names are copied as written and not checked against the properties, so
            // the two lists must be kept in step in the catalogue text.
            for (const QJsonValue& r : o.value(QStringLiteral("required")).toArray())
                tool.required.append(r.toString());
            const QJsonObject properties = o.value(QStringLiteral("properties")).toObject();
            // QJsonObject iterates in key order, not in the order of the text: the arguments of
            // "daily_metrics", written appId, start, end, columns, come out as appId, columns,
            // end, start. The required list is an array and keeps its written order.
            for (auto it = properties.begin(); it != properties.end(); ++it) {
                QJsonObject schema = it.value().toObject();
                // Empty for an argument that spells out its own schema, such as "limit" of
                // "breakdown", which then passes through unchanged. Otherwise the whole object is
                // replaced, so any key written beside "$ref" is lost.
                const QString ref = schema.value(QStringLiteral("$ref")).toString();
                // The three computed names are tested before the shared block, so a shared entry
                // called "columns", "dimension" or "metric" would never be reached.
                if (ref == QLatin1String("columns"))
                    schema = columnsSchema();
                else if (ref == QLatin1String("dimension"))
                    schema = dimensionSchema();
                else if (ref == QLatin1String("metric"))
                    schema = metricSchema();
                else if (!ref.isEmpty())
                    schema = shared.value(ref).toObject();
                // Stored under the argument's own name, not the reference's, so several arguments
                // can use one shared schema. A reference that matches nothing arrives here as an
                // empty object, which in JSON Schema puts no limit on the value.
                tool.properties.insert(it.key(), schema);
            }
            out.append(tool);
        }
        return out;
    }();
    return all;
}

// The annotations are constants, the same for each tool: they describe tools that only read. A
// tool that changes something would need its own values, which Tool has no field for. They are
// hints to the client and enforce nothing here. "additionalProperties" false declares that an
// argument missing from the properties is not accepted.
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

// Builds a new object on each call from the cached list; the array keeps the order in which the
// tools stand in the catalogue text.
QJsonObject MCPToolCatalog::toolsListBody() {
    QJsonArray list;
    for (const Tool& tool : tools()) list.append(toolJSON(tool));
    return {{QStringLiteral("tools"), list}};
}

// Asks DailyMetrics anew on each call, so the result can differ from the enum already fixed in the
// "columns" schema if the optional keys have changed since tools() first ran.
QStringList MCPToolCatalog::dailyColumnKeys() {
    return DailyMetrics::requiredKeys() + DailyMetrics::optionalKeys();
}

const QStringList& MCPToolCatalog::breakdownMetricNames() {
    return BreakdownMetric::names();
}

// The schema's enum only tells the client which names to send and does not stop another one from
// arriving, so the caller has to handle an empty optional.
std::optional<MCPToolCatalog::BreakdownMetric> MCPToolCatalog::breakdownMetric(const QString& name) {
    return BreakdownMetric::named(name);
}

}  // namespace orv::mcp
