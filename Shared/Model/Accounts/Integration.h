#pragma once
// One connection the user made to an outside analytics provider, kept in the "integrations" list of
// config.json (written by the application, read by the agent and the MCP server).
//
// JSON: {"id" (upper-case UUID text), "providerID", "name", "settings" (object of texts),
// "resourceByAppID" (object of texts)}; all five written always and required on reading, unknown
// keys ignored. The value of a secret credential field of the provider never goes through this
// form: such keys are left out of "settings" on writing and dropped on reading (a file from before
// the rule would otherwise keep a secret in the clear); secrets belong to the keychain, under the
// integration's id.
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QUuid>

namespace orv {

namespace json {
class Object;
}
struct IntegrationProviderDescriptor;

struct Integration {
    QUuid id;
    // The IntegrationProviderDescriptor::id of the provider.
    QString providerID;
    QString name;
    // The connection form's non-secret values, by CredentialField::key.
    QMap<QString, QString> settings;
    // Tracked app id -> the IntegrationResource::id the app is bound to.
    QMap<QString, QString> resourceByAppID;

    bool operator==(const Integration&) const = default;

    // The provider's secret fields are those of the registered provider named by `providerID`; an
    // unknown provider has none.
    static Integration fromJson(const json::Object& object);
    QJsonObject toJson() const;
    // The same with the provider given (nullptr: no secret fields).
    static Integration fromJson(const json::Object& object, const IntegrationProviderDescriptor* provider);
    QJsonObject toJson(const IntegrationProviderDescriptor* provider) const;
};

size_t qHash(const Integration& integration, size_t seed = 0);

}  // namespace orv
