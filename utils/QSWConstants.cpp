#include "utils/QSWConstants.h"

#include <cstdio>

namespace qsw {

namespace {

// A Linux executable has no bundle information dictionary to read the app group from.
std::optional<QString> readAppGroupIdentifier() {
    std::fputs("*** Couldn't read Info.plist\n", stderr);
    return std::nullopt;
}

}  // namespace

std::optional<QString> QSWConstants::appGroupIdentifier() {
    // Never freed: the logger may still resolve its file while the process runs its exit handlers.
    static const auto* value = new std::optional<QString>(readAppGroupIdentifier());
    return *value;
}

}  // namespace qsw
