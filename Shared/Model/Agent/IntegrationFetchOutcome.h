#pragma once
// The agent's answer to "fetch this integration now": how many apps were fetched and what failed.
//
// JSON: {"fetchedAppCount": integer, "failures": {key: message}}, both written always and required
// on reading. The failure keys are the agent's: "Integration" when the integration itself could not
// be fetched, otherwise one key per app whose fetch failed.
#include <QJsonObject>
#include <QMap>
#include <QString>

namespace orv {

namespace json {
class Object;
}

struct IntegrationFetchOutcome {
    explicit IntegrationFetchOutcome(qint64 fetchedAppCount, QMap<QString, QString> failures = {})
        : fetchedAppCount(fetchedAppCount), failures(std::move(failures)) {}

    qint64 fetchedAppCount;
    QMap<QString, QString> failures;

    bool operator==(const IntegrationFetchOutcome&) const = default;

    static IntegrationFetchOutcome fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
