#pragma once
// How far one app's report sync has come, as the sync engine reports it through its progress
// callback and the agent forwards it in its events and status. The sync engine names it
// SyncEngine::Progress; it lives here so that the agent's payload records can carry it without
// depending on the engine.
//
// JSON: {"completed": integer, "total": integer}, both written always and required on reading.
#include <QJsonObject>
#include <QtGlobal>

namespace orv {

namespace json {
class Object;
}

struct SyncEngineProgress {
    // Steps done.
    qint64 completed = 0;
    // Steps planned.
    qint64 total = 0;

    bool operator==(const SyncEngineProgress&) const = default;

    static SyncEngineProgress fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
