#pragma once
// One thing of a provider that an app can be bound to (for an analytics service, a property),
// listed under an optional group. In memory only; Integration::resourceByAppID keeps its `id`.
#include <QString>
#include <optional>

#include "platform/RecordHashing.h"

namespace orv {

struct IntegrationResource {
    QString id;
    QString name;
    std::optional<QString> groupName;

    bool operator==(const IntegrationResource&) const = default;
};

inline size_t qHash(const IntegrationResource& r, size_t seed = 0) {
    using namespace hashing;
    size_t h = combine(seed, qHash(r.id, seed));
    h = combine(h, qHash(r.name, seed));
    return combine(h, hashOptional(r.groupName, seed));
}

}  // namespace orv
