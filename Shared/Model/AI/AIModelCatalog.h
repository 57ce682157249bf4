#pragma once
// The models of one backend, in the order the tool or service reported them, with the id of the
// backend's default model and when the list was obtained. Model discovery makes it; the settings and
// onboarding keep the last one per backend in the user defaults and fill their model menus from it.
//
// JSON: "models" (array of AIModelChoice objects), "defaultModelID" and "fetchedAt", all required.
// "fetchedAt" is a number of seconds since 2001-01-01T00:00:00Z, the form the cached catalogues have
// always been kept in.
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "Model/AI/AIModelChoice.h"

namespace orv {

namespace json {
class Object;
}

struct AIModelCatalog {
    QList<AIModelChoice> models;
    QString defaultModelID;
    QDateTime fetchedAt;

    bool operator==(const AIModelCatalog&) const = default;

    static AIModelCatalog fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
