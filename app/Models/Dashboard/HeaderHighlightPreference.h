#pragma once
// One pinned header highlight of a timeline section: the column and its colour number. JSON form:
// {"id": <column identifier>, "colorIndex": <integer>}, both required.
#include <QJsonObject>
#include <QString>

namespace orv {

namespace json {
class Object;
}

struct HeaderHighlightPreference {
    QString id;
    int colorIndex = 0;

    bool operator==(const HeaderHighlightPreference&) const = default;

    static HeaderHighlightPreference fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
