/*
 * Converts an open graph or comparison tab to and from a JSON object whose single key tells which
 * of the two it is. Reading checks the key count, then picks the case by its key and decodes the
 * inner object; writing picks the case by the variant's held alternative. Both directions use the
 * same key texts, so a change to one has to be made in the other, and it makes tabs saved earlier
 * unreadable.
 */
#include "app/Models/Shell/RestorableTab.h"

#include "platform/JsonCoding.h"

namespace orv {

namespace {
const QString kGraph = QStringLiteral("graph");
const QString kComparison = QStringLiteral("comparison");
// The comparison snapshot sits one level deeper, under this key, instead of directly under the
// case name.
const QString kUnnamed = QStringLiteral("_0");
}  // namespace

RestorableTab RestorableTab::fromJsonValue(const QJsonValue& value, const QString& path) {
    const json::Object object = json::Object::from(value, path);
    // This has to come before begin().key() below, which needs an entry to read. It also rules out
    // an object with both cases, where the choice would depend on key order.
    if (object.raw().size() != 1)
        throw json::DecodingError(json::DecodingError::typeMismatch, path,
                                  QStringLiteral("Invalid number of keys found, expected one."));
    const QString caseName = object.raw().begin().key();
    if (caseName == kGraph) {
        const json::Object g = object.object(kGraph);
        Graph graph;
        graph.appID = g.get<QString>(QStringLiteral("appID"));
        graph.column = g.get<GraphableColumn>(QStringLiteral("column"));
        graph.start = g.get<QString>(QStringLiteral("start"));
        graph.end = g.get<QString>(QStringLiteral("end"));
        graph.granularity = g.get<GraphGranularity>(QStringLiteral("granularity"));
        graph.fromSelection = g.get<bool>(QStringLiteral("fromSelection"));
        return RestorableTab{graph};
    }
    if (caseName == kComparison)
        return RestorableTab{object.object(kComparison).get<ComparisonSnapshot>(kUnnamed)};
    // The unknown key is joined to the path, so the error points at the key itself and not just at
    // the tab.
    throw json::DecodingError(json::DecodingError::dataCorrupted, json::joinPath(path, caseName),
                              QStringLiteral("Unknown tab kind"));
}

QJsonValue RestorableTab::toJsonValue() const {
    if (const Graph* g = graph()) {
        const QJsonObject inner = json::ObjectBuilder()
                                      .set(QStringLiteral("appID"), g->appID)
                                      .set(QStringLiteral("column"), g->column)
                                      .set(QStringLiteral("start"), g->start)
                                      .set(QStringLiteral("end"), g->end)
                                      .set(QStringLiteral("granularity"), g->granularity)
                                      .set(QStringLiteral("fromSelection"), g->fromSelection);
        return QJsonObject{{kGraph, inner}};
    }
    // The variant has just two alternatives, so a value that is not a graph holds a comparison and
    // the pointer is not null here.
    const QJsonObject inner = json::ObjectBuilder().set(kUnnamed, *comparison());
    return QJsonObject{{kComparison, inner}};
}

}  // namespace orv
