// The "events" tool: a tracked app's timeline in date order, so movements in the figures can be
// lined up with releases, campaigns and the like.
#include <QJsonArray>
#include <algorithm>

#include "Catalog/AppStorePlatform.h"
#include "mcp/MCPQueries.h"
#include "mcp/MCPToolError.h"

namespace orv::mcp {

QJsonObject MCPQueries::eventEntry(const AppEvent& event) {
    // Guards the dereference of the platform below. An event of another type may carry a platform
    // too: its "platform" is still passed on, while the two derived members are null.
    const bool platformed = event.type == EventType::version && event.platform;
    const QJsonValue null(QJsonValue::Null);
    return {{QStringLiteral("date"), event.date},
            {QStringLiteral("label"), event.label},
            {QStringLiteral("type"), AppEvent::rawValue(event.type)},
            {QStringLiteral("typeName"), AppEvent::displayName(event.type)},
            {QStringLiteral("platform"), textOrNull(event.platform)},
            {QStringLiteral("platformName"),
             platformed ? QJsonValue(AppStorePlatform::presentation(*event.platform).displayName) : null},
            {QStringLiteral("platformQualifiedLabel"), platformed ? QJsonValue(event.displayLabel()) : null}};
}

QJsonObject MCPQueries::events(const TrackedApp& app) {
    QList<AppEvent> sorted = app.events;
    // Works on a copy, so the app's own list keeps its order. The sort is stable: two events on
    // the same day stay in the order the app lists them, and repeated calls give the same
    // timeline.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const AppEvent& a, const AppEvent& b) { return a.date < b.date; });
    QJsonArray entries;
    for (const AppEvent& event : sorted) entries.append(eventEntry(event));
    return {{QStringLiteral("appId"), app.id},
            {QStringLiteral("name"), app.name},
            {QStringLiteral("events"), entries}};
}

}  // namespace orv::mcp
