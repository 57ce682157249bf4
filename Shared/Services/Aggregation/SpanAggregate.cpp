#include "Services/Aggregation/SpanAggregate.h"

#include "platform/JsonCoding.h"

namespace orv {

SpanAggregate SpanAggregate::fromJson(const json::Object& object) {
    SpanAggregate span;
    span.metrics = object.get<PeriodMetrics>(QStringLiteral("metrics"));
    span.daysWithData = object.get<int>(QStringLiteral("daysWithData"));
    span.partial = object.get<bool>(QStringLiteral("partial"));
    span.start = object.get<QString>(QStringLiteral("start"));
    span.end = object.get<QString>(QStringLiteral("end"));
    return span;
}

QJsonObject SpanAggregate::toJson() const {
    return json::ObjectBuilder()
        .set(QStringLiteral("metrics"), metrics)
        .set(QStringLiteral("daysWithData"), daysWithData)
        .set(QStringLiteral("partial"), partial)
        .set(QStringLiteral("start"), start)
        .set(QStringLiteral("end"), end);
}

}  // namespace orv
