/*
 * Converts an integration to and from JSON and hashes it. Both directions pass the settings
 * through the same filter, which drops the provider's secret keys. The overloads without a
 * provider look it up by its id and hand over to those that take one.
 */
#include "Model/Accounts/Integration.h"

#include "Catalog/IntegrationProviderDescriptor.h"
#include "platform/JsonCoding.h"
#include "platform/RecordHashing.h"

namespace orv {

namespace {

// Takes the map by value, so the caller's settings stay as they were. With the keys "host" and
// "token", of which "token" is secret, only "host" is returned; without a provider no key counts
// as secret and the map is returned whole.
QMap<QString, QString> withoutSecrets(QMap<QString, QString> settings,
                                      const IntegrationProviderDescriptor* provider) {
    if (!provider) return settings;
    for (const QString& key : provider->secretCredentialKeys()) settings.remove(key);
    return settings;
}

}  // namespace

Integration Integration::fromJson(const json::Object& object, const IntegrationProviderDescriptor* provider) {
    Integration integration;
    integration.id = object.get<QUuid>(QStringLiteral("id"));
    integration.providerID = object.get<QString>(QStringLiteral("providerID"));
    integration.name = object.get<QString>(QStringLiteral("name"));
    integration.settings =
        withoutSecrets(object.get<QMap<QString, QString>>(QStringLiteral("settings")), provider);
    integration.resourceByAppID = object.get<QMap<QString, QString>>(QStringLiteral("resourceByAppID"));
    return integration;
}

Integration Integration::fromJson(const json::Object& object) {
    // The provider is known only once "providerID" has been read.
    const auto providerID = object.getOptional<QString>(QStringLiteral("providerID"));
    // A missing id is not an error yet: the overload called here reads the same key as a required
    // one, and the decoding fails there.
    return fromJson(object, providerID ? IntegrationProviderDescriptor::lookup(*providerID) : nullptr);
}

QJsonObject Integration::toJson(const IntegrationProviderDescriptor* provider) const {
    return json::ObjectBuilder()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("providerID"), providerID)
        .set(QStringLiteral("name"), name)
        .set(QStringLiteral("settings"), withoutSecrets(settings, provider))
        .set(QStringLiteral("resourceByAppID"), resourceByAppID);
}

QJsonObject Integration::toJson() const {
    return toJson(IntegrationProviderDescriptor::lookup(providerID));
}

size_t qHash(const Integration& integration, size_t seed) {
    using namespace hashing;
    // Folds in the same five fields that operator== compares, so equal integrations hash alike.
    size_t h = combine(seed, qHash(integration.id, seed));
    h = combine(h, qHash(integration.providerID, seed));
    h = combine(h, qHash(integration.name, seed));
    h = combine(h, hashUnorderedMap(integration.settings, seed));
    return combine(h, hashUnorderedMap(integration.resourceByAppID, seed));
}

}  // namespace orv
