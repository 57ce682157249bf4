/*
 * Stores and restores one side of a comparison through a single codec, so both directions share
 * the same keys and members.
 */
#include "Services/Aggregation/SpanAggregate.h"

#include "platform/JsonRecord.h"

namespace orv {

namespace {

// A member added to SpanAggregate needs an entry here as well, or two spans equal in storage could
// differ in memory.
constexpr json::RecordCodec spanAggregateCodec{json::field("metrics", &SpanAggregate::metrics),
                                               json::field("daysWithData", &SpanAggregate::daysWithData),
                                               json::field("partial", &SpanAggregate::partial),
                                               json::field("start", &SpanAggregate::start),
                                               json::field("end", &SpanAggregate::end)};

}  // namespace

SpanAggregate SpanAggregate::fromJson(const json::Object& object) {
    return spanAggregateCodec.decode(object);
}

QJsonObject SpanAggregate::toJson() const {
    return spanAggregateCodec.encode(*this);
}

}  // namespace orv
