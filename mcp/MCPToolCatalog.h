#pragma once
// The static description of the fourteen tools the MCP server offers (the "tools/list" answer and
// the "--tools" output), and the breakdown tool's list of splittable metrics with the look-up from a
// metric name to the day columns and the report behind it. Built once per process on first use
// (thread-safe), read-only after that.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "Catalog/BreakdownMetric.h"

namespace orv::mcp {

class MCPToolCatalog {
public:
    MCPToolCatalog() = delete;

    struct Tool {
        QString name;
        QString title;
        QString description;
        QJsonObject properties;
        QStringList required;
    };

    static const QList<Tool>& tools();
    // {"tools": [toolJSON of each tool, in catalogue order]}
    static QJsonObject toolsListBody();
    static QJsonObject toolJSON(const Tool& tool);

    // The "daily_metrics" columns: the fifteen always-present keys, then the optional ones (the
    // integration columns only while a provider is available).
    static QStringList dailyColumnKeys();

    using MetricKind = orv::BreakdownMetric::Kind;
    using BreakdownMetric = orv::BreakdownMetric;
    // BreakdownMetric::names() and BreakdownMetric::named().
    static const QStringList& breakdownMetricNames();
    static std::optional<BreakdownMetric> breakdownMetric(const QString& name);

private:
    static const char* catalogueJSON();
};

}  // namespace orv::mcp
