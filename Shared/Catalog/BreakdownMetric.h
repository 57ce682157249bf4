#pragma once
// A metric that a stored breakdown can split by category: the day columns whose category values are
// summed and the analytics report that carries them. "totalDownloads" stands for first-time downloads
// plus redownloads; any other name is a report column whose categories add up and whose days add up
// (additive) or are read at the last day (snapshot). The MCP server's breakdown tool, the report
// digest and the report chart compiler resolve names here, so they split the same columns.
//
// Constant: the name list is built once, on first use (thread-safe).
#include <QString>
#include <QStringList>
#include <optional>

namespace orv {

struct BreakdownMetric {
    enum class Kind { additive, snapshot };

    QStringList columns;
    QString reportName;
    Kind kind = Kind::additive;

    // "totalDownloads", then every splittable report column, in code-point order.
    static const QStringList& names();
    // Nothing for a name that is not splittable.
    static std::optional<BreakdownMetric> named(const QString& name);
};

}  // namespace orv
