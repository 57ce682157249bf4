/*
 * Converts a ratings refresh position to and from JSON through one codec, so both directions share
 * the same four keys, and a field added to the struct travels only once it is listed there.
 */
#include "Model/Reviews/RatingsFetchState.h"

#include "platform/JsonRecord.h"

namespace orv {

namespace {

constexpr json::RecordCodec ratingsFetchStateCodec{
    json::field("appID", &RatingsFetchState::appID), json::field("index", &RatingsFetchState::index),
    json::field("total", &RatingsFetchState::total), json::field("fraction", &RatingsFetchState::fraction)};

}  // namespace

RatingsFetchState RatingsFetchState::fromJson(const json::Object& object) {
    return ratingsFetchStateCodec.decode(object);
}

QJsonObject RatingsFetchState::toJson() const {
    return ratingsFetchStateCodec.encode(*this);
}

}  // namespace orv
