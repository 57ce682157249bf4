#include "Model/Accounts/DiscoveredASCApp.h"

#include "platform/JsonCoding.h"

namespace orv {

namespace {
constexpr auto kDates = json::DateForm::iso8601;
}

DiscoveredASCApp DiscoveredASCApp::fromJson(const json::Object& object) {
    DiscoveredASCApp app;
    app.id = object.get<QString>(QStringLiteral("id"));
    app.accountID = object.get<QUuid>(QStringLiteral("accountID"));
    app.name = object.get<QString>(QStringLiteral("name"));
    app.bundleID = object.getOptional<QString>(QStringLiteral("bundleID"));
    app.discoveredAt = object.getDate(QStringLiteral("discoveredAt"), kDates);
    return app;
}

QJsonObject DiscoveredASCApp::toJson() const {
    return json::ObjectBuilder()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("accountID"), accountID)
        .set(QStringLiteral("name"), name)
        .set(QStringLiteral("bundleID"), bundleID)
        .setDate(QStringLiteral("discoveredAt"), discoveredAt, kDates);
}

}  // namespace orv
