#include "utils/QSWConstants.h"

namespace qsw {

namespace {

// A Linux executable has no bundle information dictionary to read the app group from, and saying so
// on every start would only be noise.
std::optional<QString> readAppGroupIdentifier() {
    return std::nullopt;
}

}  // namespace

std::optional<QString> QSWConstants::appGroupIdentifier() {
    // Never freed: the logger may still resolve its file while the process runs its exit handlers.
    static const auto* value = new std::optional<QString>(readAppGroupIdentifier());
    return *value;
}

}  // namespace qsw
