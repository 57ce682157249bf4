#pragma once
// One field of a provider's connection form. The entered value is kept in Integration::settings
// under `key`, except for a secret field (`isSecret`): its value belongs to the keychain and never
// enters the configuration file.
#include <QString>
#include <optional>

#include "platform/RecordHashing.h"

namespace orv {

struct CredentialField {
    QString key;
    QString label;
    std::optional<QString> help;
    bool isSecret = false;
    std::optional<QString> placeholder;
    bool isOptional = false;

    bool operator==(const CredentialField&) const = default;
};

inline size_t qHash(const CredentialField& f, size_t seed = 0) {
    using namespace hashing;
    size_t h = combine(seed, qHash(f.key, seed));
    h = combine(h, qHash(f.label, seed));
    h = combine(h, hashOptional(f.help, seed));
    h = combine(h, ::qHash(f.isSecret, seed));
    h = combine(h, hashOptional(f.placeholder, seed));
    return combine(h, ::qHash(f.isOptional, seed));
}

}  // namespace orv
