#pragma once
// Where a running ratings refresh stands: it walks the tracked apps one after another, and the
// application shows "index of total" beside the app being read. Sent by the agent inside its status
// and in the ratingsFetchStateDidChange event.
//
// JSON: {"appID", "index", "total", "fraction"}, all four required on reading.
#include <QJsonObject>
#include <QString>

namespace orv {

namespace json {
class Object;
}

struct RatingsFetchState {
    // App Store identifier of the app being read now.
    QString appID;
    // Position of that app in the sweep, counting from 1.
    qint64 index = 0;
    qint64 total = 0;
    // Progress of the whole sweep, 0 to 1.
    double fraction = 0;

    bool operator==(const RatingsFetchState&) const = default;

    static RatingsFetchState fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
