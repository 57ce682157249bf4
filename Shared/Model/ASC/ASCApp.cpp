/*
 * Decodes an app resource, throwing when a required part is missing, and hashes the result over
 * the fields that equality compares.
 */
#include "Model/ASC/ASCApp.h"

#include "Model/ASC/ASCError.h"

namespace orv {

ASCApp ASCApp::fromResource(const QJsonObject& resource) {
    const QJsonValue id = resource.value(QLatin1String("id"));
    const QJsonValue attributes = resource.value(QLatin1String("attributes"));
    // toObject gives an empty object for any other value, so the name can be read before
    // attributes is checked.
    const QJsonValue name = attributes.toObject().value(QLatin1String("name"));
    if (!id.isString() || !attributes.isObject() || !name.isString())
        throw ASCError::malformedResponse(
            QStringLiteral("app object is missing its id, attributes, or name"));
    ASCApp app{id.toString(), name.toString(), std::nullopt};
    const QJsonValue bundle = attributes.toObject().value(QLatin1String("bundleId"));
    if (bundle.isString()) app.bundleID = bundle.toString();
    return app;
}

size_t qHash(const ASCApp& app, size_t seed) {
    // The has_value flag lets an absent bundle id hash differently from an empty one, as equality
    // tells them apart.
    return qHashMulti(seed, app.id, app.name, app.bundleID.value_or(QString()), app.bundleID.has_value());
}

}  // namespace orv
