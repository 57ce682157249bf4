#pragma once
// An app an App Store Connect key can see, decoded from one "apps" resource object.
#include <QHashFunctions>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace orv {

struct ASCApp {
    QString id;
    QString name;
    // From attributes "bundleId"; absent when missing or not a string.
    std::optional<QString> bundleID;

    bool operator==(const ASCApp&) const = default;

    // Throws ASCError::malformedResponse "app object is missing its id, attributes, or name".
    static ASCApp fromResource(const QJsonObject& resource);
};

size_t qHash(const ASCApp& app, size_t seed = 0);

}  // namespace orv
