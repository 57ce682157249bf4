#pragma once
// An app's listing in the public App Store catalogue, as the agent's public lookup fills it: the
// version the catalogue lists, that version's release time and its platform when given.
#include <QDateTime>
#include <QString>
#include <optional>

namespace orv {

struct AppStoreListing {
    QString version;
    QDateTime releaseDate;
    std::optional<QString> platform;

    // An absent platform equals only an absent platform.
    bool operator==(const AppStoreListing&) const = default;
};

}  // namespace orv
