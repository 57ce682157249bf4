#include "Model/Reviews/RatingsFetchState.h"

#include "platform/JsonCoding.h"

namespace orv {

RatingsFetchState RatingsFetchState::fromJson(const json::Object& object) {
    RatingsFetchState state;
    state.appID = object.get<QString>(QStringLiteral("appID"));
    state.index = object.get<qint64>(QStringLiteral("index"));
    state.total = object.get<qint64>(QStringLiteral("total"));
    state.fraction = object.get<double>(QStringLiteral("fraction"));
    return state;
}

QJsonObject RatingsFetchState::toJson() const {
    return json::ObjectBuilder()
        .set(QStringLiteral("appID"), appID)
        .set(QStringLiteral("index"), index)
        .set(QStringLiteral("total"), total)
        .set(QStringLiteral("fraction"), fraction);
}

}  // namespace orv
